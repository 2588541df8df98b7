/*
 * Reads and writes text properties as UTF-8 strings through the base editor, and narrows that for
 * names, captions and fonts. The variants differ mainly in the attributes they return; the name
 * editor also has the designer check a rename before it is written.
 */
#include "designer/string_editors.h"

#include <QFontDatabase>

namespace kelp::designer {

using A = TPropertyAttribute;

bool TStringProperty::AllEqual() const {
    return AllValuesEqual();
}

// A value of another type than string shows as empty text.
QString TStringProperty::ValueText() const {
    const skin::Value v = ReadValue();
    if (const auto* s = std::get_if<std::string>(&v))
        return QString::fromStdString(*s);
    return {};
}

void TStringProperty::SetValue(const QString& value) {
    WriteValue(value.toStdString());
}

TPropertyAttributes TComponentNameProperty::OwnAttributes() const {
    return {A::paNotNestable};
}

// The check must come first: if it raises, the write below is never reached.
void TComponentNameProperty::SetValue(const QString& value) {
    if (FDesigner)
        FDesigner->ValidateRename(*GetComponent(0), value);
    TStringProperty::SetValue(value);
}

TPropertyAttributes TCaptionProperty::OwnAttributes() const {
    return {A::paMultiSelect, A::paAutoUpdate, A::paRevertable};
}

TPropertyAttributes TFontNameProperty::OwnAttributes() const {
    return {A::paValueList, A::paMultiSelect, A::paSortList, A::paRevertable};
}

void TFontNameProperty::GetValues(const TGetStrProc& proc) const {
    for (const QString& family : QFontDatabase::families())
        proc(family);
}

} // namespace kelp::designer
