/*
 * Holds the behaviour property editors share. An editor is built for a number of instance and
 * property pairs, which SetPropEntry fills in. Reads then go through the getters, while writes go
 * to the designer or, without one, straight to the setters. Pair 0 speaks for the whole row: name,
 * type and path come from it, so it must be filled before they are asked for. GetValue and the
 * yes-or-no queries turn a failed read into text or false, whereas a refused write reaches the
 * caller as EDesignPropertyError.
 */
#include "designer/property_editor.h"

#include "designer/editor_registry.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace kelp::designer {

using A = TPropertyAttribute;

// The list is kept by hand: a kind added to skin::TypeKind is not in the set until it is named
// here too.
TTypeKinds AllTypeKinds() {
    using K = skin::TypeKind;
    return {K::Integer, K::Int64,  K::Boolean, K::Enumeration, K::Set,
            K::Float,   K::String, K::Class,   K::Collection,  K::Binary};
}

void RaiseInvalidInteger(const QString& text) {
    throw EDesignPropertyError(
        QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

void RaiseOutOfRange(std::int64_t min, std::int64_t max) {
    throw EDesignPropertyError(
        QStringLiteral("Value must be between %1 and %2").arg(min).arg(max).toStdString());
}

void RaiseInvalidValue() {
    throw EDesignPropertyError("Invalid property value");
}

// Makes at least one slot even for a propCount of 0, because GetPropInfo and Path take the front
// pair without a check.
TPropertyEditor::TPropertyEditor(IDesigner* designer, int propCount)
    : FDesigner(designer)
    , FPropList(static_cast<std::size_t>(std::max(propCount, 1))) {}

// Only the address of propInfo is kept, so the table entry must outlive the editor. An index
// outside the pairs raises std::out_of_range.
void TPropertyEditor::SetPropEntry(int index, QObject* instance, const skin::PropInfo& propInfo,
                                   std::string path) {
    FPropList.at(static_cast<std::size_t>(index)) = TInstProp{instance, &propInfo, std::move(path)};
}

const TEditorRegistry& TPropertyEditor::Registry() const {
    return FRegistry ? *FRegistry : TEditorRegistry::Default();
}

// Compares no values, so several pairs count as different until an editor overrides this, as
// TStringProperty does.
bool TPropertyEditor::AllEqual() const {
    return FPropList.size() == 1;
}

bool TPropertyEditor::AutoFill() const {
    return static_cast<bool>(GetPropInfo()->set);
}

// Steps to the value after the current one and wraps at the end: with A, B and C, a current "c" is
// found at 2, and (2 + 1) % 3 gives 0, so A is set.
void TPropertyEditor::Edit() {
    if (!AutoFill() || !GetAttributes().Has(A::paValueList))
        return;
    QStringList values;
    GetValues([&values](const QString& v) { values.append(v); });
    if (values.isEmpty())
        return;
    // Sorting has to come before the search, since "next" means next in the sorted order.
    if (GetAttributes().Has(A::paSortList))
        values.sort(Qt::CaseInsensitive);
    const QString current = GetValue();
    // Stays 0 when the current text is not among the values, so the first one is set.
    int next = 0;
    for (int i = 0; i < values.size(); ++i)
        if (values[i].compare(current, Qt::CaseInsensitive) == 0) {
            next = (i + 1) % static_cast<int>(values.size());
            break;
        }
    SetValue(values[next]);
}

bool TPropertyEditor::HasInstance(const QObject* instance) const {
    return std::any_of(FPropList.begin(), FPropList.end(),
                       [instance](const TInstProp& p) { return p.instance == instance; });
}

bool TPropertyEditor::ReadOnly() const {
    // nested classes have no setter of their own: their properties are set one by one
    const skin::PropInfo& prop = *GetPropInfo();
    return !prop.set && prop.type->kind != skin::TypeKind::Class;
}

// Adds the read-only marks to whatever OwnAttributes returns, so an editor that overrides
// OwnAttributes need not look at the setter itself.
TPropertyAttributes TPropertyEditor::GetAttributes() const {
    TPropertyAttributes attributes = OwnAttributes();
    if (ReadOnly()) {
        attributes += A::paReadOnly;
        attributes += A::paDisplayReadOnly;
    }
    return attributes;
}

QObject* TPropertyEditor::GetComponent(int index) const {
    if (index < 0 || index >= PropCount())
        return nullptr;
    return FPropList[static_cast<std::size_t>(index)].instance;
}

QString TPropertyEditor::GetName() const {
    return QString::fromStdString(GetPropInfo()->name);
}

const skin::PropInfo* TPropertyEditor::GetPropInfo() const {
    return FPropList.front().propInfo;
}

const skin::TypeInfo* TPropertyEditor::GetPropType() const {
    return GetPropInfo()->type;
}

// Shows the text of pair 0 only. Class properties may lack a getter and still go on to ValueText.
QString TPropertyEditor::GetValue() const {
    if (!GetPropInfo()->get && GetPropType()->kind != skin::TypeKind::Class)
        return QStringLiteral("(Not available)");
    try {
        return ValueText();
    } catch (const std::exception& e) {
        return QStringLiteral("(%1)").arg(QString::fromUtf8(e.what()));
    }
}

void TPropertyEditor::Revert() {
    if (!FDesigner)
        return;
    for (const TInstProp& p : FPropList)
        FDesigner->Revert(*p.instance, p.path);
}

// One unreadable pair is enough to make the whole row unavailable.
bool TPropertyEditor::ValueAvailable() const {
    if (GetPropType()->kind == skin::TypeKind::Class)
        return true;
    try {
        for (int i = 0; i < PropCount(); ++i)
            ReadValue(i);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Measures each pair against the default declared by pair 0's property, and stops at the first
// that differs. Without a declared default or a getter the answer is false.
bool TPropertyEditor::DiffersFromDefault() const {
    const skin::PropInfo& prop = *GetPropInfo();
    if (!prop.defaultValue || !prop.get)
        return false;
    try {
        for (int i = 0; i < PropCount(); ++i)
            if (ReadValue(i) != *prop.defaultValue)
                return true;
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

skin::Value TPropertyEditor::ReadValue(int index) const {
    const TInstProp& p = FPropList.at(static_cast<std::size_t>(index));
    if (!p.propInfo->get)
        throw EDesignPropertyError("the property cannot be read");
    return p.propInfo->get(*p.instance);
}

void TPropertyEditor::WriteValue(const skin::Value& value) {
    if (!GetPropInfo()->set)
        return;
    try {
        if (FDesigner) {
            std::vector<QObject*> instances;
            for (const TInstProp& p : FPropList)
                instances.push_back(p.instance);
            // Pair 0's path stands for all the instances, so the pairs of one editor must share
            // it.
            FDesigner->SetPropertyValue(instances, Path(), value);
            return;
        }
        for (const TInstProp& p : FPropList)
            p.propInfo->set(*p.instance, value);
    } catch (const skin::PropertyError& e) {
        // the inspector shows one kind of refusal
        throw EDesignPropertyError(e.what());
    }
}

bool TPropertyEditor::AllValuesEqual() const {
    if (PropCount() == 1)
        return true;
    try {
        const skin::Value first = ReadValue(0);
        for (int i = 1; i < PropCount(); ++i)
            if (ReadValue(i) != first)
                return false;
        return true;
    } catch (const std::exception&) {
        return false; // the row shows the read error instead
    }
}

} // namespace kelp::designer
