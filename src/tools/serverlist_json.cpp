#include "tools/serverlist_json.h"

#include "base/format_error.h"
#include "format/serverlist/collection.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <sstream>

namespace kelp::cli {
namespace {

using Json = nlohmann::ordered_json;

// The text nlohmann::json's dump(2) gives the document, written as it goes: a list of a hundred
// thousand servers never stands in memory twice.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out)
        : out_(out) {}

    void Object(const TPersistent& object, int indent) {
        const auto properties = object.StoredProperties();
        if (properties.empty()) {
            out_ << "{}";
            return;
        }
        out_ << "{\n";
        bool first = true;
        for (const PropertyInfo& property : properties) {
            if (!first)
                out_ << ",\n";
            first = false;
            Indent(indent + 2);
            out_ << '"' << property.name << "\": ";
            Value(object, property, indent + 2);
        }
        out_ << '\n';
        Indent(indent);
        out_ << '}';
    }

private:
    void Value(const TPersistent& object, const PropertyInfo& property, int indent) {
        switch (property.kind) {
        case PropertyKind::String:
        case PropertyKind::AnsiString:
            // text the document holds need not be valid UTF-8: such bytes show as U+FFFD
            out_ << Json(property.getString(object))
                        .dump(-1, ' ', false, Json::error_handler_t::replace);
            break;
        case PropertyKind::Boolean:
            out_ << (property.getOrdinal(object) != 0 ? "true" : "false");
            break;
        case PropertyKind::Enumeration:
            out_ << '"'
                 << property.identifiers[static_cast<std::size_t>(property.getOrdinal(object))]
                 << '"';
            break;
        case PropertyKind::Integer:
            out_ << property.getOrdinal(object);
            break;
        case PropertyKind::Collection: {
            const TuCollection& collection = property.constCollection(object);
            if (collection.Count() == 0) {
                out_ << "[]";
                break;
            }
            out_ << "[\n";
            for (int i = 0; i < collection.Count(); ++i) {
                if (i > 0)
                    out_ << ",\n";
                Indent(indent + 2);
                Object(collection.GetItem(i), indent + 2);
            }
            out_ << '\n';
            Indent(indent);
            out_ << ']';
            break;
        }
        }
    }
    void Indent(int n) {
        for (int i = 0; i < n; ++i)
            out_.put(' ');
    }

    std::ostream& out_;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw FormatError((where.empty() ? std::string("the document") : where) + ": " + what);
}

const PropertyInfo* FindProperty(const TPersistent& object, std::string_view key) {
    for (const PropertyInfo& property : object.StoredProperties())
        if (property.name == key)
            return &property;
    return nullptr;
}

std::string KnownKeys(const TPersistent& object) {
    std::string keys;
    for (const PropertyInfo& property : object.StoredProperties())
        keys += (keys.empty() ? "" : ", ") + std::string(property.name);
    return keys;
}

void ObjectFromJson(const Json& json, TPersistent& object, const std::string& where);

void PropertyFromJson(const Json& value, const PropertyInfo& property, TPersistent& object,
                      const std::string& where) {
    switch (property.kind) {
    case PropertyKind::String:
    case PropertyKind::AnsiString: {
        if (!value.is_string())
            Fail(where, "expected a string");
        std::string text = value.get<std::string>();
        // Assigning empty to empty changes nothing, except through a setter that turns empty
        // into a default (ResFolder): leave such a value unset, as the document would.
        if (text.empty() && property.getString(object).empty())
            break;
        property.setString(object, text);
        break;
    }
    case PropertyKind::Boolean:
        if (!value.is_boolean())
            Fail(where, "expected true or false");
        property.setOrdinal(object, value.get<bool>() ? 1 : 0);
        break;
    case PropertyKind::Enumeration: {
        std::string choices;
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            for (std::size_t i = 0; i < property.identifiers.size(); ++i) {
                if (property.identifiers[i] == text) {
                    property.setOrdinal(object, static_cast<std::int64_t>(i));
                    return;
                }
            }
        }
        for (const std::string_view identifier : property.identifiers)
            choices += (choices.empty() ? "" : ", ") + std::string(identifier);
        Fail(where, "expected one of " + choices);
    }
    case PropertyKind::Integer: {
        if (!value.is_number_integer())
            Fail(where, "expected a whole number");
        const bool fits =
            value.is_number_unsigned()
                ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(property.maximum)
                : value.get<std::int64_t>() >= property.minimum &&
                      value.get<std::int64_t>() <= property.maximum;
        if (!fits)
            Fail(where, "expected a number from " + std::to_string(property.minimum) + " to " +
                            std::to_string(property.maximum));
        property.setOrdinal(object, value.get<std::int64_t>());
        break;
    }
    case PropertyKind::Collection: {
        if (!value.is_array())
            Fail(where, "expected an array");
        TuCollection& collection = property.collection(object);
        collection.Clear();
        for (std::size_t i = 0; i < value.size(); ++i)
            ObjectFromJson(value[i], collection.Add(), where + "[" + std::to_string(i) + "]");
        break;
    }
    }
}

void ObjectFromJson(const Json& json, TPersistent& object, const std::string& where) {
    if (!json.is_object())
        Fail(where, "expected an object");
    for (const auto& [key, value] : json.items()) {
        const std::string at = where.empty() ? key : where + "." + key;
        const PropertyInfo* property = FindProperty(object, key);
        if (!property)
            Fail(at, "unknown key (known: " + KnownKeys(object) + ")");
        PropertyFromJson(value, *property, object, at);
    }
}

} // namespace

void WriteServerInfoJson(const TServerInfo& info, std::ostream& out) {
    JsonWriter(out).Object(info, 0);
    out << '\n';
}

std::string ServerInfoToJson(const TServerInfo& info) {
    std::ostringstream out;
    WriteServerInfoJson(info, out);
    return std::move(out).str();
}

void ServerInfoFromJson(std::string_view json, TServerInfo& info) {
    Json parsed;
    try {
        parsed = Json::parse(json, nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        throw FormatError(std::string("JSON: ") + e.what());
    }
    ObjectFromJson(parsed, info, "");
}

} // namespace kelp::cli
