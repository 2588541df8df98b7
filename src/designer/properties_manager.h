#pragma once

// The selection's properties as a tree of records and the rows an attached view shows. The
// event tree stays empty: skin components publish no events.

#include "designer/editor_registry.h"
#include "designer/property_editor.h"
#include "designer/selections.h"

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QWidget;

namespace kelp::designer {

class TuPropertyList;
class TuCustomPropertiesManager;

class TuPropertyRec {
public:
    TuPropertyRec(TuPropertyList& owner, TuPropertyRec* parent, std::unique_ptr<IProperty> property,
                  bool referenceSubProperty);
    ~TuPropertyRec();

    IProperty& Property() const { return *FProperty; }
    TuPropertyRec* ParentProperty() const { return FParentProperty; }
    TuPropertyList& OwnerPropertyList() const { return *FOwnerPropertyList; }
    // Built on the first expansion.
    TuPropertyList* SubProperty() const { return FSubProperty.get(); }
    bool Expanded() const { return FExpand; }
    bool HasChild() const { return FHasChild; }
    bool IsReference() const { return FISReference; }
    bool IsReferenceSubProperty() const { return FISReferenceSubProperty; }
    int Level() const;
    // The names from the root record down, joined by ".".
    QString Path() const;

    // Shows the children after this record (and theirs, where expanded) and remembers the
    // type, so the next selection opens records of this type too.
    void Expand();
    // Hides every descendant row and forgets the type.
    void Collapse();
    // Builds the children anew, after the referenced component changed; expansion is kept.
    void Rebuild();

private:
    friend class TuCustomPropertiesManager;
    void BuildChildren();
    void VisibleDescendants(std::vector<TuPropertyRec*>& out) const;
    bool ReferencesAncestor(const QObject* referenced) const;

    TuPropertyRec* FParentProperty;
    bool FISReferenceSubProperty;
    std::unique_ptr<IProperty> FProperty;
    TuPropertyList* FOwnerPropertyList;
    std::unique_ptr<TuPropertyList> FSubProperty;
    bool FExpand = false;
    bool FHasChild = false;
    std::vector<TuPropertyRec*>* FExpandProp;
    bool FISReference = false;
};

class TuPropertyList {
public:
    TuPropertyList(TuCustomPropertiesManager& manager, TuPropertyRec* owner, int level,
                   bool referenceSubProperty);

    int Count() const { return static_cast<int>(FItems.size()); }
    TuPropertyRec& Items(int index) const { return *FItems.at(static_cast<std::size_t>(index)); }
    TuPropertyRec* OwnerProperty() const { return FOwnerProperty; }
    TuCustomPropertiesManager& Manager() const { return FManager; }
    int Level() const { return FLevel; }
    bool IsReferenceSubProperty() const { return FISReferenceSubProperty; }
    TuPropertyRec* Find(const QString& name) const;

    // Offers property to the manager's filter; the record when it was taken.
    TuPropertyRec* Add(std::unique_ptr<IProperty> property, bool isMethod);
    void Clear() { FItems.clear(); }

private:
    TuPropertyRec* FOwnerProperty;
    TuCustomPropertiesManager& FManager;
    int FLevel;
    bool FISReferenceSubProperty;
    std::vector<std::unique_ptr<TuPropertyRec>> FItems;
};

using TuExpandProperties = std::vector<TuPropertyRec*>;
using TuExpandTypes = std::set<const skin::TypeInfo*>;
using TuOnAddProperty = std::function<void(IProperty& prop, bool& canAdd)>;

// A view of the rows, attached to the manager.
class IuRttiPainter {
public:
    virtual ~IuRttiPainter() = default;
    virtual void RebuildRows() = 0;
    virtual void Refresh() = 0;
    // sameClass: the old and the new selection are one component each, of one class.
    virtual void RestoreFocused(const QString& path, bool sameClass) = 0;
    virtual void ModalEdit(QChar key, QWidget* returnWindow) = 0;
    virtual TuPropertyRec* FocusedRecord() const = 0;
};

class TuCustomPropertiesManager {
public:
    TuCustomPropertiesManager();
    ~TuCustomPropertiesManager();
    TuCustomPropertiesManager(const TuCustomPropertiesManager&) = delete;
    TuCustomPropertiesManager& operator=(const TuCustomPropertiesManager&) = delete;

    void SetDesigner(IDesigner* designer) { FDesigner = designer; }
    IDesigner* Designer() const { return FDesigner; }
    void SetRegistry(const TEditorRegistry& registry) { FRegistry = &registry; }

    // Does nothing for the selection it already shows.
    void SetSelection(const IDesignerSelections& selection);
    void ModalEdit(QChar key, QWidget* returnWindow = nullptr);
    void RefreshPainter();
    // Builds anew the records that reference component, keeping their expansion.
    void ReferenceChanged(const QObject* component);

    void SetPropPainter(IuRttiPainter* painter) { FPropPainter = painter; }
    void SetMethodPainter(IuRttiPainter* painter) { FMethodPainter = painter; }
    void SetActivePainter(IuRttiPainter* painter) { FActivePainter = painter; }

    const TuPropertyList& PropList() const { return *FPropList; }
    const TuPropertyList& MethodList() const { return *FMethodList; }
    const TuExpandProperties& Rows() const { return FExpand; }
    const TuExpandProperties& MethodRows() const { return FExpandMethods; }
    const TuExpandTypes& ExpandTypes() const { return FExpandTypes; }
    const TRDesignderSelections& Selection() const { return FSelection; }

    TuOnAddProperty OnAddProperty;
    TuOnAddProperty OnAddMethod;

private:
    friend class TuPropertyRec;
    friend class TuPropertyList;
    void ApplyExpandTypes(TuPropertyRec& record);
    void RebuildReferences(TuPropertyList& list, const QObject* component);
    const TEditorRegistry& Registry() const;

    IDesigner* FDesigner = nullptr;
    const TEditorRegistry* FRegistry = nullptr;
    TRDesignderSelections FSelection;
    std::unique_ptr<TuPropertyList> FPropList;
    std::unique_ptr<TuPropertyList> FMethodList;
    TuExpandTypes FExpandTypes;
    TuExpandProperties FExpand;
    TuExpandProperties FExpandMethods;
    IuRttiPainter* FPropPainter = nullptr;
    IuRttiPainter* FMethodPainter = nullptr;
    IuRttiPainter* FActivePainter = nullptr;
};

class TuPropertiesManager : public TuCustomPropertiesManager {};

} // namespace kelp::designer
