/*
 * Converts property values to the text an inspector shows and parses typed text back, for
 * integers, characters, enumerations, 64-bit integers, floats and sets. The ordinal editors read
 * through OrdValue, which maps differently stored values to one integer, and write through
 * SetOrdValue, which turns the integer back into the form the type stores. Typed text is parsed
 * and checked before anything is written. A set is shown as one bracketed text and edited through
 * one True or False editor per member, each working on the same entries as the set editor.
 */
#include "designer/ordinal_editors.h"

#include "base/text_compare.h"

#include <algorithm>

namespace kelp::designer {
namespace {

using A = TPropertyAttribute;

bool SetHolds(const skin::SetValue& set, const std::string& member) {
    return std::any_of(set.members.begin(), set.members.end(),
                       [&member](const std::string& m) { return SameText(m, member); });
}

// A value that holds no set counts as the empty set.
skin::SetValue AsSetValue(const skin::Value& v) {
    if (const auto* set = std::get_if<skin::SetValue>(&v))
        return *set;
    return {};
}

} // namespace

// Accepts an optional sign, then an optional "$" or "0x" for hexadecimal, then digits: "-$10"
// gives -16 with hex set. Empty, malformed or too large input gives nullopt.
std::optional<ParsedInteger> ParseInteger(const QString& text) {
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s.remove(0, 1);
    }
    bool hex = false;
    if (s.startsWith(u'$')) {
        hex = true;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        hex = true;
        s.remove(0, 2);
    }
    // The conversion below tolerates leading white space, so a space or a second sign after the
    // prefix is refused here: "- 5" and "--5" are both invalid.
    if (s.isEmpty() || s.startsWith(u'-') || s.startsWith(u'+') || s.front().isSpace())
        return std::nullopt;
    bool ok = false;
    const qulonglong magnitude = s.toULongLong(&ok, hex ? 16 : 10);
    // The negative side reaches one further: -9223372036854775808 is accepted, while the same
    // digits without the sign are not.
    const qulonglong limit = negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
    if (!ok || magnitude > limit)
        return std::nullopt;
    // Negating in unsigned arithmetic avoids the signed overflow that the smallest 64-bit value
    // would cause.
    const auto value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return ParsedInteger{value, hex};
}

// Compares every component with the first. A value that cannot be read counts as a difference
// instead of passing the exception on.
bool TOrdinalProperty::AllEqual() const {
    try {
        for (int i = 1; i < PropCount(); ++i)
            if (OrdValue(i) != OrdValue(0))
                return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Booleans give 0 or 1 and identifiers their ordinal in the type. An identifier unknown to the
// type, or a value of another sort, gives 0.
std::int64_t TOrdinalProperty::OrdValue(int index) const {
    const skin::Value v = ReadValue(index);
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (const auto* ident = std::get_if<skin::Ident>(&v))
        if (const auto ordinal = GetPropType()->ValueOf(ident->name))
            return *ordinal;
    if (const auto* set = std::get_if<skin::SetValue>(&v)) {
        std::int64_t bits = 0;
        const auto& members = GetPropType()->identifiers;
        // Each member sets the bit of its position in the type: holding the first and third gives
        // 1 + 4 = 5. Stopping at 63 members keeps the sign bit clear.
        for (std::size_t m = 0; m < members.size() && m < 63; ++m)
            if (SetHolds(*set, members[m]))
                bits |= std::int64_t{1} << m;
        return bits;
    }
    return 0;
}

// Writes the form that the type's kind stores: a bool, an identifier or the plain integer. For an
// enumeration the value is an index into the identifiers, so it is checked before it is used.
void TOrdinalProperty::SetOrdValue(std::int64_t value) {
    const skin::TypeInfo& type = *GetPropType();
    switch (type.kind) {
    case skin::TypeKind::Boolean:
        WriteValue(value != 0);
        return;
    case skin::TypeKind::Enumeration:
        if (value < 0 || value >= static_cast<std::int64_t>(type.identifiers.size()))
            RaiseInvalidValue();
        WriteValue(skin::Ident{type.identifiers[static_cast<std::size_t>(value)]});
        return;
    default:
        WriteValue(value);
    }
}

QString TIntegerProperty::ValueText() const {
    return QString::number(OrdValue());
}

void TIntegerProperty::SetValue(const QString& value) {
    const auto parsed = ParseInteger(value);
    if (!parsed)
        RaiseInvalidInteger(value);
    const skin::TypeInfo& type = *GetPropType();
    // The wrap applies to hexadecimal input for a type whose minimum is negative and fits 32 bits:
    // "$FF000019" is 4278190105 and becomes -16777191. The same number typed in decimal is left
    // alone and meets the range check as it is.
    std::int64_t v = parsed->value;
    // "$FF000019" is how a signed 32-bit value such as a system colour is shown
    if (parsed->hex && type.min < 0 && type.min >= INT32_MIN && v > INT32_MAX && v <= UINT32_MAX)
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    // Checked after the wrap, so that a wrapped value is judged by its signed meaning.
    if (v < type.min || v > type.max)
        RaiseOutOfRange(type.min, type.max);
    SetOrdValue(v);
}

QString TCharProperty::ValueText() const {
    const std::int64_t code = OrdValue();
    // Codes 33 to 127 are shown as the character itself, the rest by number, so 65 reads "A" and a
    // space reads "#32".
    if (code >= 33 && code <= 127)
        return QString(QChar(static_cast<char16_t>(code)));
    return QStringLiteral("#%1").arg(code);
}

void TCharProperty::SetValue(const QString& value) {
    std::int64_t code = 0;
    // A single character stands for itself, so "5" means code 53 and a lone "#" means 35. Longer
    // text needs the "#" form, where "#65" and "#$41" both give 65. Empty text gives code 0, which
    // still has to pass the range check.
    if (value.size() == 1) {
        code = value.front().unicode();
    } else if (value.size() > 1 && value.front() == u'#') {
        const auto parsed = ParseInteger(value.mid(1));
        if (!parsed)
            RaiseInvalidInteger(value);
        code = parsed->value;
    } else if (!value.isEmpty()) {
        RaiseInvalidValue();
    }
    const skin::TypeInfo& type = *GetPropType();
    if (code < type.min || code > type.max)
        RaiseOutOfRange(type.min, type.max);
    SetOrdValue(code);
}

TPropertyAttributes TEnumProperty::OwnAttributes() const {
    return {A::paValueList, A::paMultiSelect, A::paSortList, A::paRevertable};
}

// A type without identifiers shows the number. An ordinal outside the list shows the last
// identifier, so 7 in a list of three reads as the third.
QString TEnumProperty::ValueText() const {
    const auto& ids = GetPropType()->identifiers;
    if (ids.empty())
        return QString::number(OrdValue());
    const std::int64_t ordinal = OrdValue();
    if (ordinal < 0 || ordinal >= static_cast<std::int64_t>(ids.size()))
        return QString::fromStdString(ids.back());
    return QString::fromStdString(ids[static_cast<std::size_t>(ordinal)]);
}

void TEnumProperty::GetValues(const TGetStrProc& proc) const {
    const skin::TypeInfo& type = *GetPropType();
    // types whose values start below zero list only their first two
    const std::size_t count =
        type.min < 0 ? std::min<std::size_t>(2, type.identifiers.size()) : type.identifiers.size();
    for (std::size_t i = 0; i < count; ++i)
        proc(QString::fromStdString(type.identifiers[i]));
}

// The position of the matching identifier is the ordinal written. Numbers are not accepted in
// place of a name.
void TEnumProperty::SetValue(const QString& value) {
    const skin::TypeInfo& type = *GetPropType();
    const std::string text = value.toStdString();
    for (std::size_t i = 0; i < type.identifiers.size(); ++i)
        if (SameText(type.identifiers[i], text)) {
            SetOrdValue(static_cast<std::int64_t>(i));
            return;
        }
    RaiseInvalidValue();
}

bool TInt64Property::AllEqual() const {
    return AllValuesEqual();
}

QString TInt64Property::ValueText() const {
    const skin::Value v = ReadValue();
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return QString::number(*i);
    return {};
}

// No minimum or maximum of the type is applied, only the signed 64-bit limits of ParseInteger.
// "$FFFFFFFFFFFFFFFF" is therefore refused and not read as -1.
void TInt64Property::SetValue(const QString& value) {
    const auto parsed = ParseInteger(value);
    if (!parsed)
        RaiseInvalidInteger(value);
    WriteValue(parsed->value);
}

// Ordinals would not do for this comparison, as OrdValue gives 0 for every double.
bool TFloatProperty::AllEqual() const {
    return AllValuesEqual();
}

QString TFloatProperty::ValueText() const {
    const skin::Value v = ReadValue();
    // Fifteen significant digits hide the binary rounding of a double, so 0.1 reads "0.1".
    if (const auto* d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 15);
    return {};
}

void TFloatProperty::SetValue(const QString& value) {
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    if (!ok)
        RaiseInvalidValue();
    WriteValue(d);
}

// The bracketed text is marked read-only because changes are made through the member editors from
// GetProperties.
TPropertyAttributes TSetProperty::OwnAttributes() const {
    return {A::paSubProperties, A::paMultiSelect, A::paReadOnly, A::paRevertable};
}

// Comparing bits makes the order in which each component lists its members irrelevant.
bool TSetProperty::AllEqual() const {
    return TOrdinalProperty::AllEqual();
}

// With a type of a, b, c, a value listing c then a reads "[a,c]", and an empty set reads "[]". A
// name the type does not know is not shown.
QString TSetProperty::ValueText() const {
    const skin::SetValue set = AsSetValue(ReadValue());
    QStringList members;
    // in the type's order, whatever order the value lists them in
    for (const std::string& id : GetPropType()->identifiers)
        if (SetHolds(set, id))
            members.append(QString::fromStdString(id));
    return QLatin1Char('[') + members.join(QLatin1Char(',')) + QLatin1Char(']');
}

void TSetProperty::GetProperties(const TGetPropProc& proc) const {
    const int count = static_cast<int>(GetPropType()->identifiers.size());
    for (int i = 0; i < count; ++i)
        proc(std::make_unique<TSetElementProperty>(FDesigner, FPropList, i));
}

// Takes the set editor's own entries, so ReadValue here returns the whole set and Holds picks this
// member out of it.
TSetElementProperty::TSetElementProperty(IDesigner* designer, const std::vector<TInstProp>& pairs,
                                         int element)
    : TPropertyEditor(designer, static_cast<int>(pairs.size()))
    , FElement(element) {
    FPropList = pairs;
}

TPropertyAttributes TSetElementProperty::OwnAttributes() const {
    return {A::paValueList, A::paMultiSelect, A::paSortList};
}

QString TSetElementProperty::GetName() const {
    return QString::fromStdString(
        GetPropType()->identifiers.at(static_cast<std::size_t>(FElement)));
}

bool TSetElementProperty::Holds(int index) const {
    return SetHolds(AsSetValue(ReadValue(index)),
                    GetPropType()->identifiers.at(static_cast<std::size_t>(FElement)));
}

// Only this member counts: the sets [a,b] and [a,c] agree on a although the sets themselves
// differ.
bool TSetElementProperty::AllEqual() const {
    for (int i = 1; i < PropCount(); ++i)
        if (Holds(i) != Holds(0))
            return false;
    return true;
}

QString TSetElementProperty::ValueText() const {
    return Holds(0) ? QStringLiteral("True") : QStringLiteral("False");
}

void TSetElementProperty::GetValues(const TGetStrProc& proc) const {
    proc(QStringLiteral("False"));
    proc(QStringLiteral("True"));
}

void TSetElementProperty::SetValue(const QString& value) {
    const std::string& member = GetPropType()->identifiers.at(static_cast<std::size_t>(FElement));
    // Any text other than "True", in whatever case, removes the member.
    const bool add = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    // every component keeps its other members, and their sets may differ
    std::vector<skin::SetValue> sets;
    for (int i = 0; i < PropCount(); ++i) {
        skin::SetValue set = AsSetValue(ReadValue(i));
        // Removing the member before adding it leaves it in the set exactly once, even if it was
        // there already.
        std::erase_if(set.members, [&member](const std::string& m) { return SameText(m, member); });
        if (add)
            set.members.push_back(member);
        sets.push_back(std::move(set));
    }
    if (std::all_of(sets.begin(), sets.end(), [&sets](const auto& s) { return s == sets[0]; })) {
        WriteValue(sets[0]); // one edit for the whole selection
        return;
    }
    // Differing sets need a write for each component: adding c to [a] and [b] gives [a,c] and
    // [b,c]. Writes go through the designer if there is one, otherwise straight to the property's
    // setter.
    for (int i = 0; i < PropCount(); ++i) {
        const TInstProp& p = FPropList[static_cast<std::size_t>(i)];
        try {
            if (FDesigner)
                FDesigner->SetPropertyValue({p.instance}, p.path,
                                            sets[static_cast<std::size_t>(i)]);
            else
                p.propInfo->set(*p.instance, sets[static_cast<std::size_t>(i)]);
        } catch (const skin::PropertyError& e) {
            // Passes the message on as the designer's own error type, so a caller need not handle
            // skin::PropertyError from this loop.
            throw EDesignPropertyError(e.what());
        }
    }
}

} // namespace kelp::designer
