#pragma once

// Editors of properties that stand for other objects: nested classes such as Font and
// Margins, and references to other components.

#include "designer/property_editor.h"

#include <QFont>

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

// The font dialog; tests put their own answer here. Empty: QFontDialog.
using TFontChooser = std::function<std::optional<QFont>(const QFont& initial)>;
void SetFontChooser(TFontChooser chooser);

class TFontProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    static constexpr const char* kClassName = "TFontProperty";
    void Edit() override;

protected:
    TPropertyAttributes OwnAttributes() const override;

private:
    QFont CurrentFont() const;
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
