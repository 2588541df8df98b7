#pragma once

// The stored properties of the server-list classes, described once: the XML reader and writer
// and the operators' JSON form all walk these tables, so a property added to a class is read,
// written and shown everywhere at once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelp {

class TPersistent;
class TuCollection;

enum class PropertyKind : std::uint8_t {
    String,      // UTF-8 text
    AnsiString,  // text that must fit the ANSI code page; other characters become "?"
    Boolean,     // identifiers False and True
    Enumeration, // identifiers in ordinal order
    Integer,     // decimal text between minimum and maximum
    Collection,  // "(ClassName)" as text, then one element per item
};

struct PropertyInfo {
    std::string_view name;
    PropertyKind kind = PropertyKind::String;
    // Booleans and enumerations: the identifiers, by ordinal.
    std::span<const std::string_view> identifiers;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    // An ordinal equal to this is left out by writers; without it the element is always written.
    std::optional<std::int64_t> declaredDefault;
    // Strings are left out when empty, except where that would bring back a non-empty initial
    // value: then an empty element is written.
    bool writeEmpty = false;

    const std::string& (*getString)(const TPersistent&) = nullptr;
    void (*setString)(TPersistent&, std::string_view) = nullptr;
    std::int64_t (*getOrdinal)(const TPersistent&) = nullptr;
    void (*setOrdinal)(TPersistent&, std::int64_t) = nullptr;
    TuCollection& (*collection)(TPersistent&) = nullptr;
    const TuCollection& (*constCollection)(const TPersistent&) = nullptr;
};

// Base of every object the server-list document stores.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    // In storage order, base classes first.
    virtual std::span<const PropertyInfo> StoredProperties() const = 0;

protected:
    TPersistent() = default;
    TPersistent(const TPersistent&) = default;
    TPersistent& operator=(const TPersistent&) = default;
};

inline constexpr std::string_view kBooleanIdentifiers[] = {"False", "True"};

// Table entries from accessors: Get and Set are member functions of T.
namespace props {

template <class T, auto Get, auto Set>
constexpr PropertyInfo String(std::string_view name, PropertyKind kind = PropertyKind::String,
                              bool writeEmpty = false) {
    PropertyInfo p;
    p.name = name;
    p.kind = kind;
    p.writeEmpty = writeEmpty;
    p.getString = [](const TPersistent& o) -> const std::string& {
        return (static_cast<const T&>(o).*Get)();
    };
    p.setString = [](TPersistent& o, std::string_view v) { (static_cast<T&>(o).*Set)(v); };
    return p;
}

template <class T, auto Get, auto Set, class Value>
constexpr PropertyInfo Ordinal(std::string_view name, PropertyKind kind,
                               std::optional<std::int64_t> declaredDefault) {
    PropertyInfo p;
    p.name = name;
    p.kind = kind;
    p.declaredDefault = declaredDefault;
    p.getOrdinal = [](const TPersistent& o) {
        return static_cast<std::int64_t>((static_cast<const T&>(o).*Get)());
    };
    p.setOrdinal = [](TPersistent& o, std::int64_t v) {
        (static_cast<T&>(o).*Set)(static_cast<Value>(v));
    };
    return p;
}

template <class T, auto Get, auto Set>
constexpr PropertyInfo Boolean(std::string_view name,
                               std::optional<bool> declaredDefault = std::nullopt) {
    PropertyInfo p = Ordinal<T, Get, Set, bool>(
        name, PropertyKind::Boolean,
        declaredDefault ? std::optional<std::int64_t>(*declaredDefault) : std::nullopt);
    p.identifiers = kBooleanIdentifiers;
    p.maximum = 1;
    return p;
}

template <class T, auto Get, auto Set, class Enum>
constexpr PropertyInfo Enumeration(std::string_view name,
                                   std::span<const std::string_view> identifiers) {
    PropertyInfo p = Ordinal<T, Get, Set, Enum>(name, PropertyKind::Enumeration, std::nullopt);
    p.identifiers = identifiers;
    p.maximum = static_cast<std::int64_t>(identifiers.size()) - 1;
    return p;
}

template <class T, auto Get, auto Set, class Int>
constexpr PropertyInfo Integer(std::string_view name, std::int64_t minimum, std::int64_t maximum) {
    PropertyInfo p = Ordinal<T, Get, Set, Int>(name, PropertyKind::Integer, std::nullopt);
    p.minimum = minimum;
    p.maximum = maximum;
    return p;
}

// Field is a data member of T holding the collection through a pointer.
template <class T, auto Field> constexpr PropertyInfo Collection(std::string_view name) {
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::Collection;
    p.collection = [](TPersistent& o) -> TuCollection& { return *(static_cast<T&>(o).*Field); };
    p.constCollection = [](const TPersistent& o) -> const TuCollection& {
        return *(static_cast<const T&>(o).*Field);
    };
    return p;
}

} // namespace props
} // namespace kelp
