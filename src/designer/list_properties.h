#pragma once

// The properties a selection shares, each with one editor for all the selected components.

#include "designer/editor_registry.h"
#include "designer/property_editor.h"

#include <functional>
#include <string>
#include <vector>

namespace kelp::designer {

using TPropertyEditorFilter = std::function<bool(const IProperty&)>;

// Read-only properties are listed (greyed) unless this is off.
inline bool GShowReadOnlyProps = true;
// A component reference expands into the referenced component's properties.
inline bool GReferenceExpandable = true;

// Nothing for an empty selection. The component name comes first, then each class's
// properties in declaration order; filter may be empty.
void ListComponentProperties(const IDesignerSelections& selection, TTypeKinds kinds,
                             IDesigner* designer, const TPropertyEditorFilter& filter,
                             const TGetPropProc& proc,
                             const TEditorRegistry& registry = TEditorRegistry::Default());

// What a listing walks: a component, or a nested class reached through it ("Font.").
struct TPropTarget {
    QObject* instance = nullptr;
    const skin::ClassInfo* cls = nullptr;
    std::string prefix;
};

// The same rules over targets, for editors that expand: no component name, and nothing that
// refuses to be nested.
void ListNestedProperties(const std::vector<TPropTarget>& targets, IDesigner* designer,
                          const TEditorRegistry& registry, const TGetPropProc& proc);

} // namespace kelp::designer
