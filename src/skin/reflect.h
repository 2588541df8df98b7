#pragma once

// One description of every stored property of the skin classes. The stream writer and reader,
// and the designer's inspector, all read these tables instead of knowing the classes.

#include "base/bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class QObject;

namespace kelp::skin {

class Picture;

struct Ident {
    std::string name;
    bool operator==(const Ident&) const = default;
};

struct SetValue {
    std::vector<std::string> members;
    bool operator==(const SetValue&) const = default;
};

// Strings are UTF-8. Enumerations travel as Ident, colours and cursors as integers.
using Value =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Ident, SetValue, Bytes>;

enum class TypeKind {
    Integer,
    Int64,
    Boolean,
    Enumeration,
    Set,
    Float,
    String,
    Class,
    Collection,
    Binary,
};

struct ClassInfo;

struct TypeInfo {
    std::string name;
    TypeKind kind = TypeKind::Integer;
    std::vector<std::string> identifiers = {}; // enumeration values or set members, by ordinal
    std::vector<std::pair<std::string, std::int64_t>> namedValues = {}; // TColor, TCursor, ...
    std::int64_t min = INT32_MIN;
    std::int64_t max = INT32_MAX;
    const ClassInfo* classType = nullptr; // nested properties, or the collection's item class

    std::optional<std::int64_t> ValueOf(std::string_view identifier) const;
    const std::string* NameOf(std::int64_t value) const;
};

struct CollectionAccess {
    std::function<std::vector<QObject*>(const QObject&)> items = {};
    std::function<QObject*(QObject&)> add = {};
    std::function<void(QObject&)> clear = {};
    std::function<void(QObject&, int index)> remove = {};
    std::function<void(QObject&, int from, int to)> move = {};
};

// Picture properties can be decoded ahead of the component that shows them, off the GUI thread:
// file takes the stored value to the picture file inside it (any thread, raises PropertyError
// as the setter would), assign hands the component a picture decoded from that file.
struct PictureAccess {
    std::function<Bytes(Bytes)> file = {};
    std::function<void(QObject&, Picture&&)> assign = {};
};

struct PropInfo {
    std::string name;
    const TypeInfo* type = nullptr;
    std::function<Value(const QObject&)> get = {};
    std::function<void(QObject&, Value)> set = {};   // by value: pictures move in
    std::optional<Value> defaultValue = {};          // none: always stored
    std::function<bool(const QObject&)> stored = {}; // empty: stored
    CollectionAccess collection = {};                // Collection kind only
    PictureAccess picture = {};                      // pictures only
    bool hasIndex = false; // one of several sharing an indexed accessor: never listed
};

struct ClassInfo {
    std::string name;
    const ClassInfo* parent = nullptr;
    std::vector<PropInfo> props = {};
    // Creates a component owned by owner; empty for classes the stream cannot create.
    std::function<std::unique_ptr<QObject>(QObject* owner)> create = {};
    std::string paletteCaption = {}; // the designer's palette entry, empty when not offered
    bool windowed = true;            // windowed controls are listed after the others

    // Own properties after the ancestors', as the writer walks them.
    std::vector<const PropInfo*> AllProps() const;
    const PropInfo* FindProp(std::string_view name) const; // case-insensitive, as the platform
    bool InheritsFrom(const ClassInfo& other) const;
};

// A property whose value is wrong for its type; the reader skips such values.
class PropertyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Conversions that the property setters share; they raise PropertyError.
bool AsBool(const Value& v);
std::int64_t AsInteger(const Value& v, const TypeInfo& type);
std::string AsString(const Value& v);
const Bytes& AsBinary(const Value& v);
Bytes TakeBinary(Value& v);
std::string AsIdent(const Value& v, const TypeInfo& type); // a valid identifier of type
SetValue AsSet(const Value& v, const TypeInfo& type);

} // namespace kelp::skin
