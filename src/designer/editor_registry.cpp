/*
 * Chooses the editor class for a property, a component class or a whole selection from lists of
 * registrations. New entries go to the front of their list, and a search replaces its best match
 * only for a more specific one, so among equals the latest registration wins. For properties,
 * mappers are asked first, then the registered records, and last a fallback by kind of type. The
 * free functions at the end all work on one shared registry, which fills in its defaults on first
 * use.
 */
#include "designer/editor_registry.h"

#include "base/text_compare.h"
#include "designer/class_editors.h"
#include "designer/component_editor.h"
#include "designer/ordinal_editors.h"
#include "designer/platform_editors.h"
#include "designer/string_editors.h"
#include "skin/skin_classes.h"
#include "skin/types.h"

#include <algorithm>

namespace kelp::designer {
namespace {

// A type can have the class kind without a classType, so callers must pass this test before they
// dereference it.
bool IsClassType(const skin::TypeInfo& t) {
    return t.kind == skin::TypeKind::Class && t.classType;
}

// A registration for registered serves a property of type actual.
bool TypeServes(const skin::TypeInfo& registered, const skin::TypeInfo& actual) {
    // Types are compared by address: apart from class types, a registration serves only the very
    // same TypeInfo object, not another one of the same kind.
    if (&registered == &actual)
        return true;
    return IsClassType(registered) && IsClassType(actual) &&
           actual.classType->InheritsFrom(*registered.classType);
}

// The inequality test keeps two types with the same class from counting as ancestor and
// descendant.
bool StrictAncestorType(const skin::TypeInfo& ancestor, const skin::TypeInfo& type) {
    return IsClassType(ancestor) && IsClassType(type) && ancestor.classType != type.classType &&
           type.classType->InheritsFrom(*ancestor.classType);
}

bool StrictDescendant(const skin::ClassInfo& cls, const skin::ClassInfo& ancestor) {
    return &cls != &ancestor && cls.InheritsFrom(ancestor);
}

// Whether candidate takes the place of best: best must be at least as specific in every
// respect, unless candidate names a more derived component class.
bool Replaces(const TPropertyClassRec& candidate, const TPropertyClassRec& best,
              const skin::TypeInfo& type) {
    const bool bestAsSpecific = (best.ComponentClass || !candidate.ComponentClass) &&
                                (!best.PropertyName.empty() || candidate.PropertyName.empty()) &&
                                (best.PropertyType == &type || candidate.PropertyType != &type) &&
                                !StrictAncestorType(*best.PropertyType, *candidate.PropertyType);
    if (!bestAsSpecific)
        return true;
    // Reached when best is at least as specific everywhere above; a registration for a more
    // derived component class still overrules it.
    return best.ComponentClass && candidate.ComponentClass &&
           StrictDescendant(*candidate.ComponentClass, *best.ComponentClass);
}

// Used when no registration fits. A boolean or enumerated type without its own record gets
// TEnumProperty, while collections and binary data give null, which GetEditorClass passes on to
// its caller.
const TPropertyEditorClass* KindEditor(skin::TypeKind kind) {
    using K = skin::TypeKind;
    switch (kind) {
    case K::Integer:
        return &EditorClassOf<TIntegerProperty>();
    case K::Int64:
        return &EditorClassOf<TInt64Property>();
    case K::Boolean:
    case K::Enumeration:
        return &EditorClassOf<TEnumProperty>();
    case K::Set:
        return &EditorClassOf<TSetProperty>();
    case K::Float:
        return &EditorClassOf<TFloatProperty>();
    case K::String:
        return &EditorClassOf<TStringProperty>();
    case K::Class:
        return &EditorClassOf<TClassProperty>();
    case K::Collection:
    case K::Binary:
        break;
    }
    return nullptr;
}

} // namespace

TEditorRegistry& TEditorRegistry::Default() {
    // Built on the first call, so code registering during static initialisation finds it ready.
    // The defaults are added to the local r through its member function; going through the free
    // functions here would enter this initialisation again.
    static TEditorRegistry registry = [] {
        TEditorRegistry r;
        r.RegisterDefaults();
        return r;
    }();
    return registry;
}

// The record stores addresses, so the type, component class and editor class must outlive the
// registry. A property name counts only together with a component class; without one it is dropped
// and the record serves properties of any name.
void TEditorRegistry::RegisterPropertyEditor(const skin::TypeInfo& propertyType,
                                             const skin::ClassInfo* componentClass,
                                             const std::string& propertyName,
                                             const TPropertyEditorClass& editorClass) {
    FPropertyEditors.insert(FPropertyEditors.begin(),
                            TPropertyClassRec{&propertyType, componentClass,
                                              componentClass ? propertyName : std::string(),
                                              &editorClass});
}

// The newest mapper is asked first and can therefore override older ones.
void TEditorRegistry::AddPropertyMapper(TPropertyMapper mapper) {
    FMappers.insert(FMappers.begin(), std::move(mapper));
}

void TEditorRegistry::RegisterComponentEditor(const skin::ClassInfo& componentClass,
                                              const TComponentEditorClass& editorClass) {
    FComponentEditors.insert(FComponentEditors.begin(),
                             TComponentClassRec{&componentClass, &editorClass});
}

void TEditorRegistry::AddSelectionEditor(const skin::ClassInfo* componentClass,
                                         const TSelectionEditorClass& editorClass) {
    FSelectionEditors.insert(FSelectionEditors.begin(),
                             TSelectionEditorRec{componentClass, &editorClass});
}

// Finds the editor for one property: the first mapper with an answer decides, otherwise the best
// fitting record, otherwise the kind. The result can be null.
const TPropertyEditorClass* TEditorRegistry::GetEditorClass(const skin::PropInfo& prop,
                                                            const skin::ClassInfo& instanceClass,
                                                            const QObject* instance) const {
    for (const TPropertyMapper& mapper : FMappers)
        if (const TPropertyEditorClass* mapped = mapper(instance, instanceClass, prop))
            return mapped;
    const skin::TypeInfo& type = *prop.type;
    const TPropertyClassRec* best = nullptr;
    for (const TPropertyClassRec& r : FPropertyEditors) {
        // These three tests must all pass. A record without a component class or property name
        // accepts any, and names are compared without regard to case.
        if (!TypeServes(*r.PropertyType, type))
            continue;
        if (r.ComponentClass && !instanceClass.InheritsFrom(*r.ComponentClass))
            continue;
        if (!r.PropertyName.empty() && !SameText(r.PropertyName, prop.name))
            continue;
        // With the defaults, the Name property of TFont first meets the record for that class and
        // name. The general string record comes later, names neither class nor property, and does
        // not replace it.
        if (!best || Replaces(r, *best, type))
            best = &r;
    }
    return best ? best->EditorClass : KindEditor(type.kind);
}

// Picks the registration for the most derived class that cls inherits from, whatever order they
// were made in. Two registrations for the same class leave the newer one, and null means there is
// none.
const TComponentEditorClass*
TEditorRegistry::FindComponentEditorClass(const skin::ClassInfo& cls) const {
    const TComponentClassRec* best = nullptr;
    for (const TComponentClassRec& r : FComponentEditors) {
        if (!cls.InheritsFrom(*r.ComponentClass))
            continue;
        if (!best || StrictDescendant(*r.ComponentClass, *best->ComponentClass))
            best = &r;
    }
    return best ? best->EditorClass : nullptr;
}

// Collects the editors that suit the whole selection: a registration applies when each class
// inherits from its component class, or when it names none. For an empty list of classes all_of is
// true, so every registration applies.
std::vector<const TSelectionEditorClass*>
TEditorRegistry::SelectionEditorClasses(const std::vector<const skin::ClassInfo*>& classes) const {
    std::vector<const TSelectionEditorClass*> out;
    for (const TSelectionEditorRec& r : FSelectionEditors) {
        const bool applies =
            !r.ComponentClass ||
            std::all_of(classes.begin(), classes.end(), [&r](const skin::ClassInfo* c) {
                return c->InheritsFrom(*r.ComponentClass);
            });
        // An editor class registered for several component classes appears once, at the place of
        // its newest matching registration.
        if (applies && std::find(out.begin(), out.end(), r.EditorClass) == out.end())
            out.push_back(r.EditorClass);
    }
    return out;
}

// The calls here resolve to the member functions, so they fill this object and not the shared
// registry.
void TEditorRegistry::RegisterDefaults() {
    namespace t = skin::types;
    RegisterPropertyEditor(t::String(), nullptr, {}, EditorClassOf<TStringProperty>());
    RegisterPropertyEditor(t::Integer(), nullptr, {}, EditorClassOf<TIntegerProperty>());
    RegisterPropertyEditor(CharType(), nullptr, {}, EditorClassOf<TCharProperty>());
    RegisterPropertyEditor(t::Boolean(), nullptr, {}, EditorClassOf<TBooleanProperty>());
    RegisterPropertyEditor(t::ComponentRef(), nullptr, {}, EditorClassOf<TComponentProperty>());
    RegisterPropertyEditor(t::Caption(), nullptr, {}, EditorClassOf<TCaptionProperty>());
    RegisterPropertyEditor(t::ComponentName(), nullptr, {},
                           EditorClassOf<TComponentNameProperty>());
    // the skin keeps a font's name as plain text: the name on the font class picks the editor
    RegisterPropertyEditor(t::String(), &skin::classes::TFont(), "Name",
                           EditorClassOf<TFontNameProperty>());
    RegisterPropertyEditor(t::FontCharset(), nullptr, {}, EditorClassOf<TFontCharsetProperty>());
    // Matching goes by address or class type, so the type is taken from the form's own Font
    // property. FindProp must find that property, since its result is dereferenced at once.
    RegisterPropertyEditor(*skin::classes::TForm().FindProp("Font")->type, nullptr, {},
                           EditorClassOf<TFontProperty>());
    RegisterPropertyEditor(ModalResultType(), nullptr, {}, EditorClassOf<TModalResultProperty>());
    RegisterPropertyEditor(ShortCutType(), nullptr, {}, EditorClassOf<TShortCutProperty>());
    RegisterPropertyEditor(t::Color(), nullptr, {}, EditorClassOf<TColorProperty>());
    RegisterPropertyEditor(t::Cursor(), nullptr, {}, EditorClassOf<TCursorProperty>());
    // Registered without a component class, so it applies to any selection.
    AddSelectionEditor(nullptr, SelectionEditorClassOf<TSelectionEditor>());
}

// Adds to the shared registry only; a TEditorRegistry created separately does not see it.
void RegisterPropertyEditor(const skin::TypeInfo& propertyType,
                            const skin::ClassInfo* componentClass, const std::string& propertyName,
                            const TPropertyEditorClass& editorClass) {
    TEditorRegistry::Default().RegisterPropertyEditor(propertyType, componentClass, propertyName,
                                                      editorClass);
}

void AddPropertyMapper(TPropertyMapper mapper) {
    TEditorRegistry::Default().AddPropertyMapper(std::move(mapper));
}

void RegisterComponentEditor(const skin::ClassInfo& componentClass,
                             const TComponentEditorClass& editorClass) {
    TEditorRegistry::Default().RegisterComponentEditor(componentClass, editorClass);
}

void AddSelectionEditor(const skin::ClassInfo* componentClass,
                        const TSelectionEditorClass& editorClass) {
    TEditorRegistry::Default().AddSelectionEditor(componentClass, editorClass);
}

// Asks the shared registry, so it creates it with its defaults if nothing has done so yet.
const TPropertyEditorClass* GetEditorClass(const skin::PropInfo& prop,
                                           const skin::ClassInfo& instanceClass,
                                           const QObject* instance) {
    return TEditorRegistry::Default().GetEditorClass(prop, instanceClass, instance);
}

} // namespace kelp::designer
