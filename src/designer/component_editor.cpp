/*
 * Chooses the editors that supply commands for one component or for a selection. Both lookups turn
 * objects into skin classes, ask the registry for matching editor classes and create fresh
 * editors, which the caller owns.
 */
#include "designer/component_editor.h"

#include "skin/component.h"

namespace kelp::designer {

TComponentEditor::TComponentEditor(QObject* component, IDesigner* designer)
    : FComponent(component)
    , FDesigner(designer) {}

// The base class reports no verbs, so this acts only in subclasses that override GetVerbCount and
// ExecuteVerb.
void TComponentEditor::Edit() {
    if (GetVerbCount() > 0)
        ExecuteVerb(0);
}

std::unique_ptr<IComponentEditor> FindComponentEditor(QObject* component, IDesigner* designer,
                                                      const TEditorRegistry& registry) {
    const skin::TuComponent* c = skin::AsComponent(component);
    const TComponentEditorClass* editorClass =
        c ? registry.FindComponentEditorClass(c->Class()) : nullptr;
    if (!editorClass)
        editorClass = &ComponentEditorClassOf<TDefaultEditor>();
    return editorClass->create(component, designer);
}

std::vector<std::unique_ptr<ISelectionEditor>>
GetSelectionEditors(const IDesignerSelections& selection, IDesigner* designer,
                    const TEditorRegistry& registry) {
    std::vector<const skin::ClassInfo*> classes;
    for (int i = 0; i < selection.Count(); ++i) {
        const skin::TuComponent* c = skin::AsComponent(selection.Get(i));
        // One item that is no skin component rules out every editor, since an editor must apply to
        // the whole selection.
        if (!c)
            return {};
        classes.push_back(&c->Class());
    }
    std::vector<std::unique_ptr<ISelectionEditor>> editors;
    // With nothing selected the registry is not asked.
    if (classes.empty())
        return editors;
    for (const TSelectionEditorClass* editorClass : registry.SelectionEditorClasses(classes))
        editors.push_back(editorClass->create(designer));
    return editors;
}

} // namespace kelp::designer
