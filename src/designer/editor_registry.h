#pragma once

// Which editor a property, a component or a selection gets. Registrations are kept newest
// first; the process has one registry that the default registrations fill, and tests make
// their own.

#include "designer/property_editor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelp::designer {

struct TComponentEditorClass {
    std::string name;
    std::function<std::unique_ptr<IComponentEditor>(QObject* component, IDesigner* designer)>
        create;
};

struct TSelectionEditorClass {
    std::string name;
    std::function<std::unique_ptr<ISelectionEditor>(IDesigner* designer)> create;
};

// May answer an editor class before the registrations are consulted; nullptr passes.
using TPropertyMapper = std::function<const TPropertyEditorClass*(
    const QObject* instance, const skin::ClassInfo& instanceClass, const skin::PropInfo& prop)>;

struct TPropertyClassRec {
    const skin::TypeInfo* PropertyType = nullptr;
    const skin::ClassInfo* ComponentClass = nullptr; // nullptr: any class
    std::string PropertyName;                        // empty: any name
    const TPropertyEditorClass* EditorClass = nullptr;
};

struct TComponentClassRec {
    const skin::ClassInfo* ComponentClass = nullptr;
    const TComponentEditorClass* EditorClass = nullptr;
};

struct TSelectionEditorRec {
    const skin::ClassInfo* ComponentClass = nullptr; // nullptr: any class
    const TSelectionEditorClass* EditorClass = nullptr;
};

class TEditorRegistry {
public:
    // The process-wide registry, with the default registrations made on first use.
    static TEditorRegistry& Default();

    // The name is kept only with a component class, as the platform keeps it.
    void RegisterPropertyEditor(const skin::TypeInfo& propertyType,
                                const skin::ClassInfo* componentClass,
                                const std::string& propertyName,
                                const TPropertyEditorClass& editorClass);
    void AddPropertyMapper(TPropertyMapper mapper);
    void RegisterComponentEditor(const skin::ClassInfo& componentClass,
                                 const TComponentEditorClass& editorClass);
    void AddSelectionEditor(const skin::ClassInfo* componentClass,
                            const TSelectionEditorClass& editorClass);
    void RegisterDefaults();

    // nullptr when the property gets no editor and is not listed. instanceClass is the class
    // that declares the property: the component's, or the nested class for "Font.Name".
    const TPropertyEditorClass* GetEditorClass(const skin::PropInfo& prop,
                                               const skin::ClassInfo& instanceClass,
                                               const QObject* instance = nullptr) const;
    // The most derived registered class that cls inherits from, newest among equals.
    const TComponentEditorClass* FindComponentEditorClass(const skin::ClassInfo& cls) const;
    // Every selection editor that applies to all of classes, newest first, each class once.
    std::vector<const TSelectionEditorClass*>
    SelectionEditorClasses(const std::vector<const skin::ClassInfo*>& classes) const;

private:
    std::vector<TPropertyClassRec> FPropertyEditors;
    std::vector<TPropertyMapper> FMappers;
    std::vector<TComponentClassRec> FComponentEditors;
    std::vector<TSelectionEditorRec> FSelectionEditors;
};

// The process-wide entry points the designer's own registration methods call as well.
void RegisterPropertyEditor(const skin::TypeInfo& propertyType,
                            const skin::ClassInfo* componentClass, const std::string& propertyName,
                            const TPropertyEditorClass& editorClass);
void AddPropertyMapper(TPropertyMapper mapper);
void RegisterComponentEditor(const skin::ClassInfo& componentClass,
                             const TComponentEditorClass& editorClass);
void AddSelectionEditor(const skin::ClassInfo* componentClass,
                        const TSelectionEditorClass& editorClass);
const TPropertyEditorClass* GetEditorClass(const skin::PropInfo& prop,
                                           const skin::ClassInfo& instanceClass,
                                           const QObject* instance = nullptr);

} // namespace kelp::designer
