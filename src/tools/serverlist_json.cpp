#include "tools/serverlist_json.h"

#include "base/format_error.h"
#include "format/serverlist/collection.h"

#include <nlohmann/json.hpp>

namespace kelp::cli {
namespace {

using Json = nlohmann::ordered_json;

Json ObjectToJson(const TPersistent& object) {
    Json out = Json::object();
    for (const PropertyInfo& property : object.StoredProperties()) {
        const std::string name(property.name);
        switch (property.kind) {
        case PropertyKind::String:
        case PropertyKind::AnsiString:
            out[name] = property.getString(object);
            break;
        case PropertyKind::Boolean:
            out[name] = property.getOrdinal(object) != 0;
            break;
        case PropertyKind::Enumeration:
            out[name] = std::string(
                property.identifiers[static_cast<std::size_t>(property.getOrdinal(object))]);
            break;
        case PropertyKind::Integer:
            out[name] = property.getOrdinal(object);
            break;
        case PropertyKind::Collection: {
            const TuCollection& collection = property.constCollection(object);
            Json items = Json::array();
            for (int i = 0; i < collection.Count(); ++i)
                items.push_back(ObjectToJson(collection.GetItem(i)));
            out[name] = std::move(items);
            break;
        }
        }
    }
    return out;
}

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

std::string ServerInfoToJson(const TServerInfo& info) {
    // Text the document holds need not be valid UTF-8; show such bytes as U+FFFD.
    return ObjectToJson(info).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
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
