#pragma once

// The editing commands of one component and of a whole selection: the verbs of the context
// menu, and what a double-click does.

#include "designer/editor_registry.h"

#include <memory>
#include <vector>

namespace kelp::designer {

class TComponentEditor : public IComponentEditor {
public:
    TComponentEditor(QObject* component, IDesigner* designer);
    static constexpr const char* kClassName = "TComponentEditor";

    // Runs the first verb, when there is one.
    void Edit() override;
    void ExecuteVerb(int) override {}
    QString GetVerb(int) const override { return {}; }
    int GetVerbCount() const override { return 0; }
    void PrepareItem(int, QAction&) override {}
    void Copy() override {}
    QObject* GetComponent() const override { return FComponent; }
    IDesigner* GetDesigner() const override { return FDesigner; }

private:
    QObject* FComponent;
    IDesigner* FDesigner;
};

// What a component without an editor of its own gets. A double-click would open the handler
// of its best event, but skin components publish no events, so there is nothing to open.
class TDefaultEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    static constexpr const char* kClassName = "TDefaultEditor";
    void Edit() override {}
};

class TSelectionEditor : public ISelectionEditor {
public:
    explicit TSelectionEditor(IDesigner* designer)
        : FDesigner(designer) {}
    static constexpr const char* kClassName = "TSelectionEditor";

    void ExecuteVerb(int, const IDesignerSelections&) override {}
    QString GetVerb(int) const override { return {}; }
    int GetVerbCount() const override { return 0; }
    void PrepareItem(int, QAction&) override {}
    IDesigner* GetDesigner() const { return FDesigner; }

private:
    IDesigner* FDesigner;
};

template <typename Editor> const TComponentEditorClass& ComponentEditorClassOf() {
    static const TComponentEditorClass c{
        Editor::kClassName, [](QObject* component, IDesigner* designer) {
            return std::unique_ptr<IComponentEditor>(std::make_unique<Editor>(component, designer));
        }};
    return c;
}

template <typename Editor> const TSelectionEditorClass& SelectionEditorClassOf() {
    static const TSelectionEditorClass c{Editor::kClassName, [](IDesigner* designer) {
                                             return std::unique_ptr<ISelectionEditor>(
                                                 std::make_unique<Editor>(designer));
                                         }};
    return c;
}

// The editor of the most derived class registered for component's class; TDefaultEditor for
// a component that is no skin component or has none.
std::unique_ptr<IComponentEditor>
FindComponentEditor(QObject* component, IDesigner* designer,
                    const TEditorRegistry& registry = TEditorRegistry::Default());

// The selection editors that apply to every selected component, newest first.
std::vector<std::unique_ptr<ISelectionEditor>>
GetSelectionEditors(const IDesignerSelections& selection, IDesigner* designer,
                    const TEditorRegistry& registry = TEditorRegistry::Default());

} // namespace kelp::designer
