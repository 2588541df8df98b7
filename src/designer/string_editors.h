#pragma once

// Editors of text properties: plain text, captions, the component name, font names.

#include "designer/property_editor.h"

namespace kelp::designer {

class TStringProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    static constexpr const char* kClassName = "TStringProperty";
    bool AllEqual() const override;
    int GetEditLimit() const override { return 4095; }
    void SetValue(const QString& value) override;

protected:
    QString ValueText() const override;
};

// Renames go through the designer's check, so a taken name never reaches the form.
class TComponentNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    static constexpr const char* kClassName = "TComponentNameProperty";
    int GetEditLimit() const override { return 63; }
    void SetValue(const QString& value) override;

protected:
    TPropertyAttributes OwnAttributes() const override;
};

// Applied on every keystroke, so the form shows the caption as it is typed.
class TCaptionProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    static constexpr const char* kClassName = "TCaptionProperty";

protected:
    TPropertyAttributes OwnAttributes() const override;
};

class TFontNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    static constexpr const char* kClassName = "TFontNameProperty";
    void GetValues(const TGetStrProc& proc) const override;

protected:
    TPropertyAttributes OwnAttributes() const override;
};

} // namespace kelp::designer
