/*
 * Looks up properties and identifiers by name and turns variant values into the C++ types that
 * properties work with. A TypeInfo maps identifiers to numbers, and a ClassInfo searches its own
 * properties and those of its parents. The As functions raise PropertyError when the value holds
 * another kind; AsIdent and AsSet also return the type's own spelling of a name instead of the one
 * passed in.
 */
#include "skin/reflect.h"

#include "base/text_compare.h"

namespace kelp::skin {

// Named values are tried before identifiers. An identifier's value is its position, so the third
// one gives 2.
std::optional<std::int64_t> TypeInfo::ValueOf(std::string_view identifier) const {
    for (const auto& [name, value] : namedValues)
        if (SameText(name, identifier))
            return value;
    for (std::size_t i = 0; i < identifiers.size(); ++i)
        if (SameText(identifiers[i], identifier))
            return static_cast<std::int64_t>(i);
    return std::nullopt;
}

const std::string* TypeInfo::NameOf(std::int64_t value) const {
    for (const auto& [name, v] : namedValues)
        if (v == value)
            return &name;
    return nullptr;
}

// Ancestors' properties come first. The pointers lead into the props lists, which must not change
// while the result is in use.
std::vector<const PropInfo*> ClassInfo::AllProps() const {
    std::vector<const PropInfo*> out = parent ? parent->AllProps() : std::vector<const PropInfo*>{};
    for (const PropInfo& p : props)
        out.push_back(&p);
    return out;
}

// Starts at the class itself, so a property declared again in a derived class hides its parent's.
const PropInfo* ClassInfo::FindProp(std::string_view propName) const {
    for (const ClassInfo* c = this; c; c = c->parent)
        for (const PropInfo& p : c->props)
            if (SameText(p.name, propName))
                return &p;
    return nullptr;
}

bool ClassInfo::InheritsFrom(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->parent)
        if (c == &other)
            return true;
    return false;
}

bool AsBool(const Value& v) {
    if (const bool* b = std::get_if<bool>(&v))
        return *b;
    throw PropertyError("a Boolean value is needed");
}

std::int64_t AsInteger(const Value& v, const TypeInfo& type) {
    std::int64_t value;
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        value = *i;
    } else if (const auto* ident = std::get_if<Ident>(&v)) {
        const auto named = type.ValueOf(ident->name);
        // A type without named values takes no identifier here, even one that ValueOf finds by
        // position.
        if (!named || type.namedValues.empty())
            throw PropertyError("invalid " + type.name + " identifier " + ident->name);
        value = *named;
    } else {
        throw PropertyError("an integer value is needed for " + type.name);
    }
    // Named values pass through this check too; both limits are allowed values.
    if (value < type.min || value > type.max)
        throw PropertyError(std::to_string(value) + " is out of range for " + type.name);
    return value;
}

std::string AsString(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    throw PropertyError("a string value is needed");
}

const Bytes& AsBinary(const Value& v) {
    if (const auto* b = std::get_if<Bytes>(&v))
        return *b;
    throw PropertyError("binary data is needed");
}

// Moves the bytes out of v, so its content should not be relied on afterwards.
Bytes TakeBinary(Value& v) {
    if (auto* b = std::get_if<Bytes>(&v))
        return std::move(*b);
    throw PropertyError("binary data is needed");
}

std::string AsIdent(const Value& v, const TypeInfo& type) {
    const auto* ident = std::get_if<Ident>(&v);
    if (!ident)
        throw PropertyError("an identifier of " + type.name + " is needed");
    const auto ordinal = type.ValueOf(ident->name);
    if (!ordinal)
        throw PropertyError("invalid " + type.name + " value " + ident->name);
    // ValueOf may answer with a named value, which need not be a position; at() raises instead of
    // reading past the list.
    return type.identifiers.at(static_cast<std::size_t>(*ordinal));
}

SetValue AsSet(const Value& v, const TypeInfo& type) {
    const auto* set = std::get_if<SetValue>(&v);
    if (!set)
        throw PropertyError("a set value is needed for " + type.name);
    SetValue out;
    // One unknown member rejects the whole set. Order and duplicates are kept as they came.
    for (const std::string& member : set->members) {
        const auto ordinal = type.ValueOf(member);
        if (!ordinal)
            throw PropertyError("invalid " + type.name + " member " + member);
        out.members.push_back(type.identifiers.at(static_cast<std::size_t>(*ordinal)));
    }
    return out;
}

} // namespace kelp::skin
