/*
 * Declares editors that turn a stored value into text with ValueText and take typed text back
 * through SetValue. The ordinal ones share TOrdinalProperty, which carries the value as a 64-bit
 * integer through OrdValue and SetOrdValue. TInt64Property and TFloatProperty sit on
 * TPropertyEditor directly, so they bring their own AllEqual. A set is split into members, each
 * with an editor of its own.
 */
#pragma once

// Editors of numbers, enumerations and sets.

#include "designer/property_editor.h"

#include <optional>

namespace kelp::designer {

// Integer text as the platform reads it: decimal, or hexadecimal after "$" or "0x".
struct ParsedInteger {
    std::int64_t value = 0;
    // Keeps which notation was used, since value alone cannot tell "$10" from "16".
    bool hex = false;
};
// An empty result stands for text that is no integer, so that 0 stays an ordinary value.
std::optional<ParsedInteger> ParseInteger(const QString& text);

class TOrdinalProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    // Each class declares its own kClassName, which hides the inherited one; a subclass without it
    // would answer with its parent's name.
    static constexpr const char* kClassName = "TOrdinalProperty";
    bool AllEqual() const override;
    int GetEditLimit() const override { return 63; }

protected:
    std::int64_t OrdValue(int index = 0) const;
    void SetOrdValue(std::int64_t value);
};

class TIntegerProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    static constexpr const char* kClassName = "TIntegerProperty";
    void SetValue(const QString& value) override;

protected:
    QString ValueText() const override;
};

// A character kept as its code; the designer's Char type says which codes it takes.
class TCharProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    static constexpr const char* kClassName = "TCharProperty";
    void SetValue(const QString& value) override;

protected:
    QString ValueText() const override;
};

class TEnumProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    static constexpr const char* kClassName = "TEnumProperty";
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;

protected:
    TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;
};

// An inspector draws it as a check box.
class TBooleanProperty : public TEnumProperty {
public:
    using TEnumProperty::TEnumProperty;
    // Only the name differs from TEnumProperty: values, text and attributes are all inherited.
    static constexpr const char* kClassName = "TBooleanProperty";
};

class TInt64Property : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    static constexpr const char* kClassName = "TInt64Property";
    bool AllEqual() const override;
    void SetValue(const QString& value) override;

protected:
    QString ValueText() const override;
};

class TFloatProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    static constexpr const char* kClassName = "TFloatProperty";
    bool AllEqual() const override;
    void SetValue(const QString& value) override;

protected:
    QString ValueText() const override;
};

// Declares no SetValue, unlike the other ordinal editors here; it overrides GetProperties instead.
class TSetProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    static constexpr const char* kClassName = "TSetProperty";
    bool AllEqual() const override;
    void GetProperties(const TGetPropProc& proc) const override;

protected:
    TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;
};

// One possible member of a set: "True" while the set holds it.
class TSetElementProperty : public TPropertyEditor {
public:
    // Takes the element besides the usual arguments, so the base constructors are not inherited:
    // an editor without an element would have no meaning.
    TSetElementProperty(IDesigner* designer, const std::vector<TInstProp>& pairs, int element);
    static constexpr const char* kClassName = "TSetElementProperty";
    bool AllEqual() const override;
    QString GetName() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const QString& value) override;

protected:
    TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;

private:
    bool Holds(int index) const;
    int FElement;
};

} // namespace kelp::designer
