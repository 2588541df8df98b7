#pragma once

// Editors of properties that stand for other objects: nested classes such as Font and
// Margins, and references to other components.

#include "designer/font_dialog.h"
#include "designer/property_editor.h"

#include <optional>

namespace kelp::designer {

class TClassProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    static constexpr const char* kClassName = "TClassProperty";
    void GetProperties(const TGetPropProc& proc) const override;

protected:
    TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;
};

// The font dialog; tests put their own answer here. Empty: TFontColorDialog.
using TFontChooser = std::function<std::optional<TFontChoice>(const TFontChoice& initial)>;
void SetFontChooser(TFontChooser chooser);

class TFontProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    static constexpr const char* kClassName = "TFontProperty";
    void Edit() override;

protected:
    TPropertyAttributes OwnAttributes() const override;

private:
    // The font and text colour of the pair at index.
    TFontChoice CurrentChoice(int index) const;
    void WriteSub(const char* name, const skin::Value& value);
};

// A reference kept as the referenced component's name, or nil.
class TComponentProperty : public TPropertyEditor, public IReferenceProperty {
public:
    using TPropertyEditor::TPropertyEditor;
    static constexpr const char* kClassName = "TComponentProperty";
    bool AllEqual() const override;
    void GetProperties(const TGetPropProc& proc) const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;
    QObject* GetComponentReference() const override;

protected:
    TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;

private:
    QString ReferencedName(int index) const;
};

} // namespace kelp::designer
