#pragma once

// The designer as property and component editors see it, and the small interfaces the designer
// and its observers share. Components are the live QObjects of a designed form; what is stored
// of them is described by the skin reflection tables.

#include "skin/reflect.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QAction;
class QObject;

namespace kelp::designer {

class IProperty;

// An editor's refusal of a value; the text is shown to the operator as it stands.
class EDesignPropertyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A selection: the designed components in the order they were selected.
class IDesignerSelections {
public:
    virtual ~IDesignerSelections() = default;
    virtual int Add(QObject* item) = 0;
    virtual QObject* Get(int index) const = 0;
    virtual int Count() const = 0;
    virtual bool Equals(const IDesignerSelections& other) const = 0;
};

class IDesigner {
public:
    virtual ~IDesigner() = default;

    virtual QObject* GetRoot() const = 0;
    // A change the editors made outside the designer's own commands.
    virtual void Modified() = 0;
    virtual void GetSelections(IDesignerSelections& out) const = 0;
    virtual void SetSelections(const IDesignerSelections& items) = 0;
    virtual QString UniqueName(const QString& baseName) const = 0;
    // Names of the root's components of type cls: exact class only, or with descendants (then
    // each name is prefixed by its owners' names up to the root, joined by ".").
    virtual QStringList GetComponentNames(const skin::ClassInfo& cls, bool descendants) const = 0;
    virtual QObject* GetComponent(const QString& name) const = 0;
    virtual QString GetComponentName(const QObject& component) const = 0;
    virtual QString GetPrivateDirectory() const = 0;
    virtual QString GetConfigDirectory() const = 0;

    // Raises EDesignPropertyError "A component named %s already exists" for an invalid or
    // taken name; an empty name passes.
    virtual void ValidateRename(const QObject& component, const QString& newName) const = 0;
    // Gives every instance the value of the property at path ("Left", "Font.Name"; "Name" is
    // the component name) as one undoable edit; raises what the setter raises, changing nothing.
    virtual void SetPropertyValue(const std::vector<QObject*>& instances, const std::string& path,
                                  const skin::Value& value) = 0;
    // Edits made between the two are one step of the history, named text.
    virtual void BeginEditGroup(const QString& text) { static_cast<void>(text); }
    virtual void EndEditGroup() {}
    // What a property editor's Revert hands over for each instance and property.
    virtual void Revert(QObject& instance, const std::string& path) = 0;
};

// Editing commands of one component: its verbs in the context menu, its double-click.
class IComponentEditor {
public:
    virtual ~IComponentEditor() = default;
    virtual void Edit() = 0;
    virtual void ExecuteVerb(int index) = 0;
    virtual QString GetVerb(int index) const = 0;
    virtual int GetVerbCount() const = 0;
    virtual void PrepareItem(int index, QAction& item) = 0;
    virtual void Copy() = 0;
    virtual QObject* GetComponent() const = 0;
    virtual IDesigner* GetDesigner() const = 0;
};

class ISelectionEditor {
public:
    virtual ~ISelectionEditor() = default;
    virtual void ExecuteVerb(int index, const IDesignerSelections& selection) = 0;
    virtual QString GetVerb(int index) const = 0;
    virtual int GetVerbCount() const = 0;
    virtual void PrepareItem(int index, QAction& item) = 0;
    // Whether the editor removes properties from the list a selection shows.
    virtual bool FiltersProperties() const { return false; }
    // Removes what the selection should not show; asked only when FiltersProperties holds.
    virtual void FilterProperties(const IDesignerSelections&,
                                  std::vector<std::unique_ptr<IProperty>>&) {}
};

// Observers of every designer of the process.
class IDesignNotification {
public:
    virtual ~IDesignNotification() = default;
    virtual void ItemDeleted(IDesigner& designer, QObject* item) = 0;
    virtual void ItemInserted(IDesigner& designer, QObject* item) = 0;
    virtual void ItemsModified(IDesigner& designer) = 0;
    virtual void SelectionChanged(IDesigner& designer, const IDesignerSelections& selection) = 0;
    virtual void DesignerOpened(IDesigner& designer, bool resurrecting) = 0;
    virtual void DesignerClosed(IDesigner& designer, bool goingDormant) = 0;
};

} // namespace kelp::designer
