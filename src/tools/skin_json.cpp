#include "tools/skin_json.h"

#include "base/format_error.h"
#include "format/cipher/base64.h"

#include <nlohmann/json.hpp>

namespace kelp::cli {
namespace {

using Json = nlohmann::ordered_json;

Json ValueToJson(const StreamValue& v);

Json EntriesToJson(const std::vector<PropertyEntry>& entries) {
    Json out = Json::array();
    for (const PropertyEntry& e : entries) {
        Json entry = ValueToJson(e.value);
        Json named = {{"name", e.name}};
        named.update(entry);
        out.push_back(std::move(named));
    }
    return out;
}

Json ValueToJson(const StreamValue& v) {
    Json out = {{"type", ValueTypeName(v.type)}};
    switch (v.type) {
    case ValueType::vaNull:
    case ValueType::vaFalse:
    case ValueType::vaTrue:
    case ValueType::vaNil:
        break;
    case ValueType::vaInt8:
    case ValueType::vaInt16:
    case ValueType::vaInt32:
    case ValueType::vaInt64:
    case ValueType::vaCurrency:
        out["value"] = v.integer;
        break;
    case ValueType::vaExtended:
    case ValueType::vaSingle:
    case ValueType::vaDate:
    case ValueType::vaDouble:
        out["value"] = v.real;
        break;
    case ValueType::vaString:
    case ValueType::vaLString:
    case ValueType::vaWString:
    case ValueType::vaUTF8String:
    case ValueType::vaIdent:
        out["value"] = v.text;
        break;
    case ValueType::vaBinary:
        out["size"] = v.binary.size();
        out["base64"] = EncodeBase64(v.binary);
        break;
    case ValueType::vaSet:
        out["value"] = v.set;
        break;
    case ValueType::vaList: {
        Json items = Json::array();
        for (const StreamValue& item : v.list)
            items.push_back(ValueToJson(item));
        out["value"] = std::move(items);
        break;
    }
    case ValueType::vaCollection: {
        Json items = Json::array();
        for (const CollectionItem& item : v.items) {
            Json j;
            if (item.index)
                j["index"] = *item.index;
            j["properties"] = EntriesToJson(item.properties);
            items.push_back(std::move(j));
        }
        out["items"] = std::move(items);
        break;
    }
    }
    return out;
}

std::string Line(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void ObjectToText(const StreamObject& o, const std::string& indent, std::string& out) {
    const std::string inner = indent + "  ";
    out += indent + "{\n";
    out += inner + "\"class\": " + Line(o.className) + ",\n";
    out += inner + "\"name\": " + Line(o.name) + ",\n";
    if (o.prefix)
        out += inner + "\"prefix\": " + std::to_string(*o.prefix) + ",\n";
    if (o.childPosition)
        out += inner + "\"childPosition\": " + std::to_string(*o.childPosition) + ",\n";
    const Json entries = EntriesToJson(o.properties);
    out += inner + "\"properties\": [";
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += (i ? ",\n" : "\n") + inner + "  " + Line(entries[i]);
    out += entries.empty() ? "],\n" : "\n" + inner + "],\n";
    out += inner + "\"children\": [";
    for (std::size_t i = 0; i < o.children.size(); ++i) {
        out += i ? ",\n" : "\n";
        ObjectToText(o.children[i], inner + "  ", out);
    }
    out += o.children.empty() ? "]\n" : "\n" + inner + "]\n";
    out += indent + "}";
}

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw FormatError("skin JSON, " + where + ": " + what);
}

template <typename T> T Get(const Json& j, const char* key, const std::string& where) {
    if (!j.contains(key))
        Fail(where, std::string("\"") + key + "\" is missing");
    try {
        return j.at(key).get<T>();
    } catch (const Json::exception&) {
        Fail(where, std::string("\"") + key + "\" has the wrong kind of value");
    }
}

StreamValue ValueFromJson(const Json& j, const std::string& where);

std::vector<PropertyEntry> EntriesFromJson(const Json& j, const std::string& where) {
    if (!j.is_array())
        Fail(where, "properties must be an array");
    std::vector<PropertyEntry> out;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string at = where + ", property " + std::to_string(i);
        out.push_back({Get<std::string>(j[i], "name", at), ValueFromJson(j[i], at)});
    }
    return out;
}

StreamValue ValueFromJson(const Json& j, const std::string& where) {
    StreamValue v;
    const auto typeName = Get<std::string>(j, "type", where);
    const auto type = ValueTypeFromName(typeName);
    if (!type)
        Fail(where, "unknown value type " + typeName);
    v.type = *type;
    switch (v.type) {
    case ValueType::vaNull:
    case ValueType::vaFalse:
    case ValueType::vaTrue:
    case ValueType::vaNil:
        break;
    case ValueType::vaInt8:
    case ValueType::vaInt16:
    case ValueType::vaInt32:
    case ValueType::vaInt64:
    case ValueType::vaCurrency:
        v.integer = Get<std::int64_t>(j, "value", where);
        break;
    case ValueType::vaExtended:
        v = StreamValue::Extended(Get<double>(j, "value", where));
        break;
    case ValueType::vaSingle:
    case ValueType::vaDate:
    case ValueType::vaDouble:
        v.real = Get<double>(j, "value", where);
        break;
    case ValueType::vaString:
    case ValueType::vaLString:
    case ValueType::vaWString:
    case ValueType::vaUTF8String:
    case ValueType::vaIdent:
        v.text = Get<std::string>(j, "value", where);
        break;
    case ValueType::vaBinary:
        v.binary = DecodeBase64(Get<std::string>(j, "base64", where));
        break;
    case ValueType::vaSet:
        v.set = Get<std::vector<std::string>>(j, "value", where);
        break;
    case ValueType::vaList: {
        const Json& items = j.at("value");
        for (std::size_t i = 0; i < items.size(); ++i)
            v.list.push_back(ValueFromJson(items[i], where + ", item " + std::to_string(i)));
        break;
    }
    case ValueType::vaCollection: {
        const Json& items = j.contains("items") ? j.at("items") : Json::array();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string at = where + ", item " + std::to_string(i);
            CollectionItem item;
            if (items[i].contains("index"))
                item.index = Get<std::int64_t>(items[i], "index", at);
            item.properties = EntriesFromJson(items[i].value("properties", Json::array()), at);
            v.items.push_back(std::move(item));
        }
        break;
    }
    }
    return v;
}

StreamObject ObjectFromJson(const Json& j, const std::string& where, int depth) {
    if (depth > kMaxStreamDepth)
        Fail(where, "objects nested too deeply");
    if (!j.is_object())
        Fail(where, "an object must be a JSON object");
    StreamObject o;
    o.className = Get<std::string>(j, "class", where);
    o.name = j.value("name", "");
    const std::string at = where + " " + (o.name.empty() ? o.className : o.name);
    if (j.contains("prefix"))
        o.prefix = Get<std::uint8_t>(j, "prefix", at);
    if (j.contains("childPosition"))
        o.childPosition = Get<std::int64_t>(j, "childPosition", at);
    o.properties = EntriesFromJson(j.value("properties", Json::array()), at);
    for (const Json& child : j.value("children", Json::array()))
        o.children.push_back(ObjectFromJson(child, at + " >", depth + 1));
    return o;
}

} // namespace

std::string StreamToJson(const StreamObject& root) {
    std::string out;
    ObjectToText(root, "", out);
    return out + "\n";
}

StreamObject StreamFromJson(std::string_view json) {
    Json j;
    try {
        j = Json::parse(json);
    } catch (const Json::parse_error& e) {
        throw FormatError(std::string("skin JSON: ") + e.what());
    }
    return ObjectFromJson(j, "object", 0);
}

} // namespace kelp::cli
