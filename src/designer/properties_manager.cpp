/*
 * Builds the tree of property records for the selected components and keeps FExpand, the flat list
 * of rows now visible. SetSelection fills the top level; deeper levels are built when a record is
 * first expanded, and Expand and Collapse add or remove their rows. FExpandTypes remembers the
 * opened property types, so that they open again after a new selection. FExpand holds plain
 * pointers to records owned by the lists, so rows must leave it before their records are
 * destroyed.
 */
#include "designer/properties_manager.h"

#include "designer/list_properties.h"
#include "skin/component.h"

#include <algorithm>

namespace kelp::designer {
namespace {

using A = TPropertyAttribute;

// Gives null both for a property that is no reference and for a reference that is not set.
QObject* Reference(const IProperty& property) {
    const auto* reference = dynamic_cast<const IReferenceProperty*>(&property);
    return reference ? reference->GetComponentReference() : nullptr;
}

const skin::ClassInfo* ClassOf(const QObject* object) {
    const skin::TuComponent* component = skin::AsComponent(object);
    return component ? &component->Class() : nullptr;
}

} // namespace

TuPropertyRec::TuPropertyRec(TuPropertyList& owner, TuPropertyRec* parent,
                             std::unique_ptr<IProperty> property, bool referenceSubProperty)
    : FParentProperty(parent)
    , FISReferenceSubProperty(referenceSubProperty)
    , FProperty(std::move(property))
    , FOwnerPropertyList(&owner)
    , FExpandProp(&owner.Manager().FExpand) {
    // The parent, owner list and property must be in place by now, because ReferencesAncestor
    // walks them.
    QObject* referenced = Reference(*FProperty);
    FISReference = referenced != nullptr;
    FHasChild = FProperty->GetAttributes().Has(A::paSubProperties);
    // a reference back to a component above would expand without end
    if (FISReference && ReferencesAncestor(referenced))
        FHasChild = false;
}

TuPropertyRec::~TuPropertyRec() = default;

// Looks for the component among the selected ones, then in each record above, either as the object
// edited there or as the one referred to. With A selected and A.Link pointing to B, a property of
// B that points back to A is found here and gets no children.
bool TuPropertyRec::ReferencesAncestor(const QObject* referenced) const {
    const TuCustomPropertiesManager& manager = FOwnerPropertyList->Manager();
    if (manager.Selection().IndexOf(referenced) >= 0)
        return true;
    for (const TuPropertyRec* r = FParentProperty; r; r = r->FParentProperty)
        if (r->Property().HasInstance(referenced) || Reference(r->Property()) == referenced)
            return true;
    return false;
}

int TuPropertyRec::Level() const {
    return FOwnerPropertyList->Level();
}

// Joins the names from the top down, as in "Font.Name". As plain text it outlives the record,
// which lets SetSelection carry the focus over to new records.
QString TuPropertyRec::Path() const {
    return FParentProperty ? FParentProperty->Path() + QLatin1Char('.') + FProperty->GetName()
                           : FProperty->GetName();
}

// Does its work once: the children survive Collapse, and only Rebuild discards them.
void TuPropertyRec::BuildChildren() {
    if (FSubProperty)
        return;
    // Everything below a reference is marked too, however deep, since the flag is handed on from
    // list to list.
    const bool referenceSub = FISReferenceSubProperty || FISReference;
    FSubProperty = std::make_unique<TuPropertyList>(FOwnerPropertyList->Manager(), this,
                                                    Level() + 1, referenceSub);
    FProperty->GetProperties(
        [this](std::unique_ptr<IProperty> p) { FSubProperty->Add(std::move(p), false); });
}

// Adds open descendants in display order, a child before its own children. If B holds b1 and is
// open, and C follows it, the result is B, b1, C; with B closed it is B, C.
void TuPropertyRec::VisibleDescendants(std::vector<TuPropertyRec*>& out) const {
    if (!FExpand || !FSubProperty)
        return;
    for (int i = 0; i < FSubProperty->Count(); ++i) {
        TuPropertyRec& child = FSubProperty->Items(i);
        out.push_back(&child);
        child.VisibleDescendants(out);
    }
}

void TuPropertyRec::Expand() {
    if (!FHasChild || FExpand)
        return;
    BuildChildren();
    // Must be set before the rows are gathered, as VisibleDescendants returns nothing for a closed
    // record.
    FExpand = true;
    FOwnerPropertyList->Manager().FExpandTypes.insert(FProperty->GetPropType());
    auto& rows = *FExpandProp;
    const auto at = std::find(rows.begin(), rows.end(), this);
    if (at == rows.end())
        return; // a hidden record opens when its parent shows it
    std::vector<TuPropertyRec*> shown;
    VisibleDescendants(shown);
    // The new rows go straight after this one, including those of nested records that were left
    // open earlier.
    rows.insert(at + 1, shown.begin(), shown.end());
}

void TuPropertyRec::Collapse() {
    if (!FExpand)
        return;
    std::vector<TuPropertyRec*> shown;
    // The rows are gathered while the record still counts as open; after FExpand is cleared
    // nothing would be found to remove. Nested records keep their own open state for the next
    // Expand.
    VisibleDescendants(shown);
    FExpand = false;
    FOwnerPropertyList->Manager().FExpandTypes.erase(FProperty->GetPropType());
    auto& rows = *FExpandProp;
    std::erase_if(rows, [&shown](TuPropertyRec* r) {
        return std::find(shown.begin(), shown.end(), r) != shown.end();
    });
}

// Discards the children and reads the reference anew, then reopens the record if it was open and
// can still have children.
void TuPropertyRec::Rebuild() {
    const bool wasExpanded = FExpand;
    // Has to come before the reset: it takes the child rows out of FExpand while their records
    // still exist.
    Collapse();
    FSubProperty.reset();
    QObject* referenced = Reference(*FProperty);
    FISReference = referenced != nullptr;
    FHasChild = FProperty->GetAttributes().Has(A::paSubProperties) &&
                !(FISReference && ReferencesAncestor(referenced));
    if (!wasExpanded)
        return;
    Expand();
    // Expand builds nothing when the new reference is empty or leads back to an ancestor, so the
    // list may be missing. New children start closed, and those of remembered types are opened
    // here.
    if (FSubProperty)
        for (int i = 0; i < FSubProperty->Count(); ++i)
            FOwnerPropertyList->Manager().ApplyExpandTypes(FSubProperty->Items(i));
}

TuPropertyList::TuPropertyList(TuCustomPropertiesManager& manager, TuPropertyRec* owner, int level,
                               bool referenceSubProperty)
    : FOwnerProperty(owner)
    , FManager(manager)
    , FLevel(level)
    , FISReferenceSubProperty(referenceSubProperty) {}

// Searches this level only, without regard to case; nested records are not looked at.
TuPropertyRec* TuPropertyList::Find(const QString& name) const {
    for (const auto& r : FItems)
        if (r->Property().GetName().compare(name, Qt::CaseInsensitive) == 0)
            return r.get();
    return nullptr;
}

// Lets the matching handler turn the property down. In that case the property is destroyed and
// null is returned; without a handler it is accepted.
TuPropertyRec* TuPropertyList::Add(std::unique_ptr<IProperty> property, bool isMethod) {
    bool canAdd = true;
    const TuOnAddProperty& offer = isMethod ? FManager.OnAddMethod : FManager.OnAddProperty;
    if (offer)
        offer(*property, canAdd);
    if (!canAdd)
        return nullptr;
    // Each record is allocated on its own, so pointers to it in FExpand and in its children stay
    // valid when FItems grows.
    FItems.push_back(std::make_unique<TuPropertyRec>(*this, FOwnerProperty, std::move(property),
                                                     FISReferenceSubProperty));
    return FItems.back().get();
}

TuCustomPropertiesManager::TuCustomPropertiesManager()
    : FPropList(std::make_unique<TuPropertyList>(*this, nullptr, 0, false))
    , FMethodList(std::make_unique<TuPropertyList>(*this, nullptr, 0, false)) {}

TuCustomPropertiesManager::~TuCustomPropertiesManager() = default;

const TEditorRegistry& TuCustomPropertiesManager::Registry() const {
    return FRegistry ? *FRegistry : TEditorRegistry::Default();
}

// Opens the record if its type is remembered, then does the same for its children. It stops at a
// reference to an ancestor, because such a record cannot expand and so has no children to visit.
void TuCustomPropertiesManager::ApplyExpandTypes(TuPropertyRec& record) {
    if (!FExpandTypes.contains(record.Property().GetPropType()))
        return;
    record.Expand();
    if (const TuPropertyList* children = record.SubProperty())
        for (int i = 0; i < children->Count(); ++i)
            ApplyExpandTypes(children->Items(i));
}

void TuCustomPropertiesManager::SetSelection(const IDesignerSelections& selection) {
    if (FSelection.Equals(selection))
        return;
    // Compared before FSelection is replaced, as is the focused path below; both describe the old
    // state.
    const bool sameClass = FSelection.Count() == 1 && selection.Count() == 1 &&
                           ClassOf(FSelection.Get(0)) == ClassOf(selection.Get(0));
    auto focused = [](const IuRttiPainter* painter) {
        const TuPropertyRec* r = painter ? painter->FocusedRecord() : nullptr;
        return r ? r->Path() : QString();
    };
    const QString propPath = focused(FPropPainter);
    const QString methodPath = focused(FMethodPainter);

    // The new selection must be set before any record is made, because the record's constructor
    // checks references against it.
    FSelection = TRDesignderSelections(selection);
    // The rows are dropped before the lists that own the records.
    FExpand.clear();
    FExpandMethods.clear();
    FPropList->Clear();
    FMethodList->Clear();

    ListComponentProperties(
        FSelection, AllTypeKinds(), FDesigner, {},
        [this](std::unique_ptr<IProperty> p) {
            // A property that was turned down gives null and gets no row.
            if (TuPropertyRec* r = FPropList->Add(std::move(p), false))
                FExpand.push_back(r);
        },
        Registry());
    // the types opened before open again
    for (int i = 0; i < FPropList->Count(); ++i)
        ApplyExpandTypes(FPropList->Items(i));

    // The rows are rebuilt before the focus is restored, since the old records are gone.
    if (FPropPainter) {
        FPropPainter->RebuildRows();
        FPropPainter->RestoreFocused(propPath, sameClass);
    }
    if (FMethodPainter) {
        FMethodPainter->RebuildRows();
        FMethodPainter->RestoreFocused(methodPath, sameClass);
    }
}

void TuCustomPropertiesManager::ModalEdit(QChar key, QWidget* returnWindow) {
    if (FActivePainter)
        FActivePainter->ModalEdit(key, returnWindow);
}

void TuCustomPropertiesManager::RefreshPainter() {
    if (FPropPainter)
        FPropPainter->Refresh();
    if (FMethodPainter)
        FMethodPainter->Refresh();
}

void TuCustomPropertiesManager::RebuildReferences(TuPropertyList& list, const QObject* component) {
    for (int i = 0; i < list.Count(); ++i) {
        TuPropertyRec& r = list.Items(i);
        // the referenced component changed, or the component that holds the reference
        const bool references =
            dynamic_cast<const IReferenceProperty*>(&r.Property()) &&
            (Reference(r.Property()) == component || r.Property().HasInstance(component));
        if (references) {
            // Rebuild replaces the whole subtree, so there is no need to go down into the children
            // afterwards.
            r.Rebuild();
            continue;
        }
        if (TuPropertyList* children = r.SubProperty())
            RebuildReferences(*children, component);
    }
}

// The painter is told once, after the walk, because each rebuilt record may have changed FExpand.
void TuCustomPropertiesManager::ReferenceChanged(const QObject* component) {
    RebuildReferences(*FPropList, component);
    if (FPropPainter)
        FPropPainter->RebuildRows();
}

} // namespace kelp::designer
