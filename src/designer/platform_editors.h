#pragma once

// Editors of the platform's visual types: colours, cursors, font charsets, and the Char,
// modal result and shortcut types no skin class uses yet.

#include "designer/ordinal_editors.h"

#include <QColor>

#include <optional>

class QWidget;

namespace kelp::designer {

// The designer's own types for values the skin tables do not have.
const skin::TypeInfo& CharType();        // a code from 0 to 255
const skin::TypeInfo& ModalResultType(); // a signed 32-bit button result
const skin::TypeInfo& ShortCutType();    // modifier bits and a virtual key, 16 bits

// The colour dialog; tests put their own answer here. Empty: QColorDialog.
using TColorChooser = std::function<std::optional<QColor>(const QColor& initial)>;
void SetColorChooser(TColorChooser chooser);
// The colour dialog, or what a test put in its place.
std::optional<QColor> ChooseColor(const QColor& initial, QWidget* parent = nullptr);

class TColorProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    static constexpr const char* kClassName = "TColorProperty";
    void Edit() override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;

protected:
    TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;
};

class TCursorProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    static constexpr const char* kClassName = "TCursorProperty";
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;

protected:
    TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;
};

class TFontCharsetProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    static constexpr const char* kClassName = "TFontCharsetProperty";
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;

protected:
    TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;
};

class TModalResultProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    static constexpr const char* kClassName = "TModalResultProperty";
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;

protected:
    TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;
};

// Shortcut values as the platform keeps them: the key's virtual code plus these bits.
inline constexpr std::int64_t scShift = 0x2000;
inline constexpr std::int64_t scCtrl = 0x4000;
inline constexpr std::int64_t scAlt = 0x8000;
QString ShortCutToText(std::int64_t shortCut);
std::optional<std::int64_t> TextToShortCut(const QString& text);

class TShortCutProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    static constexpr const char* kClassName = "TShortCutProperty";
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;

protected:
    TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;
};

} // namespace kelp::designer
