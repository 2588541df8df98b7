#pragma once

// One property of one or more selected components, as an inspector row sees it: its value as
// text, the values it offers, how it is set. Editors read and write through the reflection
// tables; with a designer every write is one of its undoable edits.

#include "designer/design_intf.h"
#include "skin/reflect.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace kelp::designer {

enum class TPropertyAttribute {
    paValueList,
    paSubProperties,
    paDialog,
    paMultiSelect,
    paAutoUpdate,
    paSortList,
    paReadOnly,
    paRevertable,
    paFullWidthName,
    paVolatileSubProperties,
    paVCL,
    paNotNestable,
    paDisplayReadOnly,
    paCustomDropDown,
    paValueEditable,
};

// A set of small enumerators kept as bits, the way the platform keeps its sets.
template <typename E> class TSmallSet {
public:
    constexpr TSmallSet() = default;
    constexpr TSmallSet(std::initializer_list<E> items) {
        for (E e : items)
            *this += e;
    }
    constexpr bool Has(E e) const { return (bits_ & Bit(e)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TSmallSet& operator+=(E e) {
        bits_ |= Bit(e);
        return *this;
    }
    constexpr TSmallSet& operator-=(E e) {
        bits_ &= ~Bit(e);
        return *this;
    }
    constexpr TSmallSet operator+(TSmallSet other) const {
        TSmallSet out = *this;
        out.bits_ |= other.bits_;
        return out;
    }
    constexpr bool operator==(const TSmallSet&) const = default;

private:
    static constexpr std::uint32_t Bit(E e) { return 1u << static_cast<unsigned>(e); }
    std::uint32_t bits_ = 0;
};

using TPropertyAttributes = TSmallSet<TPropertyAttribute>;
using TTypeKinds = TSmallSet<skin::TypeKind>;

// Every kind the reflection has.
TTypeKinds AllTypeKinds();

class IProperty;
using TGetPropProc = std::function<void(std::unique_ptr<IProperty>)>;
using TGetStrProc = std::function<void(const QString&)>;

class IProperty {
public:
    virtual ~IProperty() = default;
    virtual void Activate() = 0;
    virtual bool AllEqual() const = 0;
    virtual bool AutoFill() const = 0;
    virtual void Edit() = 0;
    virtual bool HasInstance(const QObject* instance) const = 0;
    virtual TPropertyAttributes GetAttributes() const = 0;
    virtual QObject* GetComponent(int index) const = 0;
    virtual int GetEditLimit() const = 0;
    virtual QString GetName() const = 0;
    virtual void GetProperties(const TGetPropProc& proc) const = 0;
    virtual const skin::PropInfo* GetPropInfo() const = 0;
    virtual const skin::TypeInfo* GetPropType() const = 0;
    // Never raises: a value that cannot be read shows as "(Not available)" or "(message)".
    virtual QString GetValue() const = 0;
    virtual void GetValues(const TGetStrProc& proc) const = 0;
    virtual void Revert() = 0;
    // Raises EDesignPropertyError and leaves the value as it was.
    virtual void SetValue(const QString& value) = 0;
    virtual bool ValueAvailable() const = 0;
};

// A property that names another component of the form.
class IReferenceProperty {
public:
    virtual ~IReferenceProperty() = default;
    virtual QObject* GetComponentReference() const = 0;
};

class TEditorRegistry;
class TPropertyEditor;

// An editor class as registrations name it; one object per class, compared by address.
struct TPropertyEditorClass {
    std::string name;
    std::function<std::unique_ptr<TPropertyEditor>(IDesigner*, int propCount)> create;
};

template <typename Editor> const TPropertyEditorClass& EditorClassOf() {
    static const TPropertyEditorClass c{Editor::kClassName, [](IDesigner* designer, int count) {
                                            return std::unique_ptr<TPropertyEditor>(
                                                std::make_unique<Editor>(designer, count));
                                        }};
    return c;
}

// One (instance, property) pair. For a nested property ("Font.Name") the instance is still the
// component: the nested class's getters take it.
struct TInstProp {
    QObject* instance = nullptr;
    const skin::PropInfo* propInfo = nullptr;
    std::string path;
};

class TPropertyEditor : public IProperty {
public:
    TPropertyEditor(IDesigner* designer, int propCount);

    void SetPropEntry(int index, QObject* instance, const skin::PropInfo& propInfo,
                      std::string path);
    // Called once every pair is set.
    virtual void Initialize() {}
    void SetRegistry(const TEditorRegistry& registry) { FRegistry = &registry; }

    void Activate() override {}
    bool AllEqual() const override;
    bool AutoFill() const override;
    void Edit() override;
    bool HasInstance(const QObject* instance) const override;
    TPropertyAttributes GetAttributes() const final;
    QObject* GetComponent(int index) const override;
    int GetEditLimit() const override { return 255; }
    QString GetName() const override;
    void GetProperties(const TGetPropProc&) const override {}
    const skin::PropInfo* GetPropInfo() const override;
    const skin::TypeInfo* GetPropType() const override;
    QString GetValue() const final;
    void GetValues(const TGetStrProc&) const override {}
    void Revert() override;
    void SetValue(const QString&) override {}
    bool ValueAvailable() const override;

    // Whether any pair holds another value than the property's declared default.
    bool DiffersFromDefault() const;
    IDesigner* Designer() const { return FDesigner; }
    int PropCount() const { return static_cast<int>(FPropList.size()); }
    const std::string& Path() const { return FPropList.front().path; }

protected:
    virtual TPropertyAttributes OwnAttributes() const {
        return {TPropertyAttribute::paMultiSelect, TPropertyAttribute::paRevertable};
    }
    // The text of pair 0's value; may raise.
    virtual QString ValueText() const { return {}; }

    skin::Value ReadValue(int index = 0) const;
    // Every pair gets value: through the designer as one edit, else through the setters.
    void WriteValue(const skin::Value& value);
    bool AllValuesEqual() const;
    bool ReadOnly() const;
    const TEditorRegistry& Registry() const;

    IDesigner* FDesigner;
    std::vector<TInstProp> FPropList;

private:
    const TEditorRegistry* FRegistry = nullptr;
};

// Raises EDesignPropertyError with the platform's texts.
[[noreturn]] void RaiseInvalidInteger(const QString& text);
[[noreturn]] void RaiseOutOfRange(std::int64_t min, std::int64_t max);
[[noreturn]] void RaiseInvalidValue();

} // namespace kelp::designer
