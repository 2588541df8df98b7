/*
 * Works out which properties a set of targets has in common and hands one ready editor for each to
 * a callback. Each target is first reduced to its own list of acceptable properties, then the
 * lists are intersected in the order of the first, and a combined editor is built over all
 * targets. Listing a selection adds the component name and lets selection editors filter the
 * result; listing nested properties runs the same steps without either.
 */
#include "designer/list_properties.h"

#include "base/text_compare.h"
#include "designer/component_editor.h"
#include "skin/component.h"
#include "skin/skin_classes.h"

namespace kelp::designer {
namespace {

using A = TPropertyAttribute;

struct Entry {
    const skin::PropInfo* prop = nullptr;
    const TPropertyEditorClass* editorClass = nullptr;
};

// The settings of one listing call. The pointers are borrowed and have to stay valid until
// ListTargets returns.
struct Listing {
    bool withName = false;
    bool nested = false;
    TTypeKinds kinds;
    IDesigner* designer = nullptr;
    const TPropertyEditorFilter* filter = nullptr;
    const TEditorRegistry* registry = nullptr;
};

// targets and props run in parallel: props[i] is the property as found on targets[i]. The registry
// and all entries are set before Initialize, so an editor can rely on them there.
std::unique_ptr<TPropertyEditor> MakeEditor(const TPropertyEditorClass& editorClass,
                                            const Listing& listing,
                                            const std::vector<TPropTarget>& targets,
                                            const std::vector<const skin::PropInfo*>& props) {
    std::unique_ptr<TPropertyEditor> editor =
        editorClass.create(listing.designer, static_cast<int>(targets.size()));
    editor->SetRegistry(*listing.registry);
    for (std::size_t i = 0; i < targets.size(); ++i)
        editor->SetPropEntry(static_cast<int>(i), targets[i].instance, *props[i],
                             targets[i].prefix + props[i]->name);
    editor->Initialize();
    return editor;
}

// The properties of one target that pass every test, each with the editor class the registry chose
// for it.
std::vector<Entry> PropertiesOf(const TPropTarget& target, bool multi, const Listing& listing) {
    std::vector<const skin::PropInfo*> props;
    if (listing.withName)
        props.push_back(&skin::classes::NameProperty());
    for (const skin::PropInfo* p : target.cls->AllProps())
        props.push_back(p);
    std::vector<Entry> out;
    for (const skin::PropInfo* p : props) {
        // a nested class has no value of its own to read or write
        const bool isClass = p->type->kind == skin::TypeKind::Class;
        if (!listing.kinds.Has(p->type->kind) || p->hasIndex || (!p->get && !isClass))
            continue;
        if (!p->set && !isClass && !GShowReadOnlyProps)
            continue;
        const TPropertyEditorClass* editorClass =
            listing.registry->GetEditorClass(*p, *target.cls, target.instance);
        if (!editorClass)
            continue;
        // Attributes and availability can only be asked of an editor, so a trial one is made for
        // this target alone. Only its class is kept.
        const auto editor = MakeEditor(*editorClass, listing, {target}, {p});
        const TPropertyAttributes attributes = editor->GetAttributes();
        if (multi && !attributes.Has(A::paMultiSelect))
            continue;
        if (listing.nested && attributes.Has(A::paNotNestable))
            continue;
        if (!editor->ValueAvailable())
            continue;
        // The pointer may be set and still lead to an empty function, which means no filtering, so
        // both are tested.
        if (listing.filter && *listing.filter && !(*listing.filter)(*editor))
            continue;
        out.push_back({p, editorClass});
    }
    return out;
}

// Types are compared by address, so two targets match only when they use the same type object.
const Entry* Match(const std::vector<Entry>& list, const Entry& wanted) {
    for (const Entry& e : list)
        if (e.prop->type == wanted.prop->type && SameText(e.prop->name, wanted.prop->name))
            return &e;
    return nullptr;
}

// Targets listing Name, Left, Caption and Name, Left yield Name and Left. A single target yields
// its whole list, since there is nothing to compare it with.
void ListTargets(const std::vector<TPropTarget>& targets, const Listing& listing,
                 const TGetPropProc& proc) {
    if (targets.empty())
        return;
    const bool multi = targets.size() > 1;
    std::vector<std::vector<Entry>> lists;
    for (const TPropTarget& t : targets)
        lists.push_back(PropertiesOf(t, multi, listing));
    // what every list holds, in the first list's order
    for (const Entry& first : lists.front()) {
        std::vector<const skin::PropInfo*> props{first.prop};
        bool shared = true;
        for (std::size_t i = 1; i < lists.size() && shared; ++i) {
            const Entry* other = Match(lists[i], first);
            // Targets of the first one's class need only the matching property. Those of another
            // class must also have been given the same editor class, because the first target's
            // editor will serve them all.
            shared = other && (targets[i].cls == targets.front().cls ||
                               other->editorClass == first.editorClass);
            if (shared)
                props.push_back(other->prop);
        }
        if (!shared)
            continue;
        auto editor = MakeEditor(*first.editorClass, listing, targets, props);
        // Asked again because the earlier check saw one target at a time, while this editor spans
        // all of them.
        if (editor->ValueAvailable())
            proc(std::move(editor));
    }
}

} // namespace

void ListComponentProperties(const IDesignerSelections& selection, TTypeKinds kinds,
                             IDesigner* designer, const TPropertyEditorFilter& filter,
                             const TGetPropProc& proc, const TEditorRegistry& registry) {
    std::vector<TPropTarget> targets;
    for (int i = 0; i < selection.Count(); ++i) {
        QObject* item = selection.Get(i);
        const skin::TuComponent* component = skin::AsComponent(item);
        // One item that is not a component ends the whole listing with no properties, rather than
        // being left out.
        if (!component)
            return;
        targets.push_back({item, &component->Class(), {}});
    }
    if (targets.empty())
        return;
    std::vector<std::unique_ptr<ISelectionEditor>> filters;
    if (designer)
        for (auto& editor : GetSelectionEditors(selection, designer, registry))
            if (editor->FiltersProperties())
                filters.push_back(std::move(editor));
    const Listing listing{true, false, kinds, designer, &filter, &registry};
    // Without filters each editor goes to the callback as soon as it is made. Filters need the
    // complete list, so then the editors are collected first.
    if (filters.empty()) {
        ListTargets(targets, listing, proc);
        return;
    }
    std::vector<std::unique_ptr<IProperty>> collected;
    ListTargets(targets, listing,
                [&collected](std::unique_ptr<IProperty> p) { collected.push_back(std::move(p)); });
    for (const auto& f : filters)
        f->FilterProperties(selection, collected);
    for (auto& p : collected)
        if (p)
            proc(std::move(p));
}

void ListNestedProperties(const std::vector<TPropTarget>& targets, IDesigner* designer,
                          const TEditorRegistry& registry, const TGetPropProc& proc) {
    // An empty filter that accepts everything; it lives until ListTargets has returned, as Listing
    // only points to it.
    const TPropertyEditorFilter none;
    const Listing listing{false, true, AllTypeKinds(), designer, &none, &registry};
    ListTargets(targets, listing, proc);
}

} // namespace kelp::designer
