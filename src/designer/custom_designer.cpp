/*
 * Runs a design session on one form: it marks the form and its components as being designed, keeps
 * the selection with its grab handles, and makes property writes undoable. Design opens a session
 * and QuitDesign closes it. Components without a widget are shown by icons, so the selection holds
 * the icon and Represented maps it back to the component. SelectionChanged tells the monitors,
 * then the signal's listeners, then the inspector. A property write is checked, applied and pushed
 * on the undo stack, whose index change leads through AfterUndoStep to the notice that the form
 * was modified.
 */
#include "designer/custom_designer.h"

#include "designer/design_notifications.h"
#include "designer/nonvisual_icon.h"
#include "designer/properties_manager.h"
#include "designer/undo_commands.h"
#include "skin/component.h"
#include "skin/form.h"
#include "skin/skin_classes.h"
#include "skin/skin_stream.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QRubberBand>

#include <algorithm>

namespace kelp::designer {
namespace {

// Name of the dynamic property that keeps an object's id. Property commands carry these ids
// instead of pointers. An object without the property reads as 0, so valid ids start above 0.
constexpr const char* kDesignId = "kelpDesignId";

void SetDesigning(QObject& object, bool designing) {
    if (auto* component = skin::AsComponent(&object))
        component->SetDesigning(designing);
}

} // namespace

// One leading character plus up to 254 more allows 255 in all. Only ASCII letters, digits and
// underscores pass, and an empty name fails.
bool IsValidIdent(const QString& name) {
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,254}$"));
    return ident.match(name).hasMatch();
}

TCustomDesigner::TCustomDesigner(QObject* owner)
    : QObject(owner)
    , FGrabHandleManager(std::make_unique<THandlePointManager>(*this))
    , FNVCHandleManager(std::make_unique<TNVCHandleManager>()) {
    // The stack emits indexChanged for a push, an undo and a redo alike, so this one connection
    // covers all three.
    connect(&FUndoStack, &QUndoStack::indexChanged, this, [this] { AfterUndoStep(); });
}

TCustomDesigner::~TCustomDesigner() {
    if (FDesignForm)
        QuitDesign();
}

void TCustomDesigner::SetDesignForm(skin::TuCustomForm* form) {
    // Set before the selection is rebuilt, because IncludeInSelection compares against it to give
    // the form itself no handles.
    FDesignForm = form;
    ClearSelection();
    if (form)
        AddSelection(form);
}

void TCustomDesigner::Design(skin::TuCustomForm& form) {
    if (FDesignForm)
        QuitDesign();
    SetDesignForm(&form);
    // Installed on the application, the filter sees the events of every widget, not only the
    // form's; QuitDesign takes it off again.
    qApp->installEventFilter(this);
    BuildAllDesignNonVisbleComponent();
    SetDesigning(form, true);
    // fresh ids: a form designed before may carry another designer's
    SetDesignId(form, FNextId);
    // SetDesignId moves FNextId on each time: with FNextId at 5, the form gets 5 and the first two
    // components 6 and 7.
    for (QObject* component : Components()) {
        SetDesigning(*component, true);
        SetDesignId(*component, FNextId);
    }
    StackLikeTheLauncher();
    form.setFocusPolicy(Qt::StrongFocus);
    FUndoStack.clear();
    FUndoStack.setClean();
    form.update();
    for (IDesignNotification* notification : DesignNotifications())
        notification->DesignerOpened(*this, false);
    emit beginDesign();
}

void TCustomDesigner::QuitDesign() {
    if (!FDesignForm)
        return;
    // Sent first, while the form, its selection and its icons still exist for the listeners to
    // look at.
    for (IDesignNotification* notification : DesignNotifications())
        notification->DesignerClosed(*this, false);
    ShowGrabHandle(false);
    for (QObject* component : Components())
        SetDesigning(*component, false);
    SetDesigning(*FDesignForm, false);
    ClearSelection();
    // the inspector and the monitors let go of the form before its owner frees it
    SelectionChanged();
    // The icons go after the selection was cleared, since the selection can hold icons.
    FNVCHandleManager->FreeAll();
    FBand.reset();
    qApp->removeEventFilter(this);
    FDesignForm->update();
    // Set to null before the stack is cleared: AfterUndoStep returns at once without a form, so
    // emptying the stack is not announced as a modification.
    FDesignForm = nullptr;
    FUndoStack.clear();
    emit quitDesign();
}

// The search goes through all levels below the form. The form itself is not in the result, so
// callers that need it handle it separately.
std::vector<QObject*> TCustomDesigner::Components() const {
    std::vector<QObject*> out;
    if (!FDesignForm)
        return out;
    for (QObject* child : FDesignForm->findChildren<QObject*>())
        if (skin::AsComponent(child))
            out.push_back(child);
    return out;
}

QObject* TCustomDesigner::Represented(QObject* item) const {
    if (auto* icon = qobject_cast<TNonVisibleComponentDesgn*>(item))
        return icon->ContainComponent();
    return item;
}

// An index out of range gives null, while an item that represents nothing gives the form.
QObject* TCustomDesigner::GetSelection(int index) const {
    if (index < 0 || index >= FSelection.Count())
        return nullptr;
    QObject* item = Represented(FSelection.Get(index));
    return item ? item : FDesignForm.data();
}

std::vector<QObject*> TCustomDesigner::SelectedComponents() const {
    std::vector<QObject*> out = FSelection.Items(); // one pass: GetSelection(i) walks it each time
    for (QObject*& item : out)
        if (QObject* represented = Represented(item); represented)
            item = represented;
        else
            item = FDesignForm.data();
    return out;
}

// Icons are widgets too and stay in the result as icons, not mapped to their components. The form
// is left out.
std::vector<QWidget*> TCustomDesigner::SelectedControls() const {
    std::vector<QWidget*> out;
    for (QObject* item : FSelection.Items())
        if (auto* w = qobject_cast<QWidget*>(item); w && w != FDesignForm)
            out.push_back(w);
    return out;
}

bool TCustomDesigner::IsSelected(const QObject* item) const {
    return FSelection.IndexOf(item) >= 0;
}

bool TCustomDesigner::IsWindowed(const QObject* item) const {
    const skin::TuComponent* component = skin::AsComponent(item);
    return component && component->Class().windowed;
}

// Looks at direct children only. A child counts when it is both a skin component and a widget, so
// plain widgets and components without a widget do not.
bool TCustomDesigner::HasChildControls(const QWidget* widget) const {
    for (const QObject* child : widget->children())
        if (skin::AsComponent(child) && qobject_cast<const QWidget*>(child))
            return true;
    return false;
}

QWidget* TCustomDesigner::Container() const {
    // only the form holds controls among the classes designed here
    return FDesignForm;
}

QWidget* TCustomDesigner::AlignContainer() const {
    // the first selected item when it is a windowed control, else the parent that holds it
    QObject* first = GetSelection(0);
    if (auto* control = qobject_cast<QWidget*>(first); control && IsWindowed(control))
        return control;
    if (auto* control = qobject_cast<QWidget*>(first);
        control && control->parentWidget() && IsDesigned(control->parentWidget()))
        return control->parentWidget();
    // Reached when nothing is selected, when the first item is no widget, or when its parent is
    // not being designed.
    return FDesignForm;
}

QWidget* TCustomDesigner::ControlFor(QObject* component) const {
    if (!component)
        return nullptr;
    // Asked before the cast, because a component shown by an icon is no widget itself. One with
    // neither gives null.
    if (TNonVisibleComponentDesgn* icon = FNVCHandleManager->IconOf(component))
        return icon;
    return qobject_cast<QWidget*>(component);
}

void TCustomDesigner::AddSelection(QObject* item) {
    if (IncludeInSelection(item))
        SelectionChanged();
}

// Adds without telling anyone, so that Select can add many items and announce them once;
// AddSelection announces each item.
bool TCustomDesigner::IncludeInSelection(QObject* item) {
    if (!item)
        return false;
    // The icon takes the component's place in the selection, which gives the handles a widget to
    // sit on.
    if (TNonVisibleComponentDesgn* icon = FNVCHandleManager->IconOf(item))
        item = icon;
    FSelection.Add(item);
    if (auto* control = qobject_cast<QWidget*>(item); control && control != FDesignForm)
        FGrabHandleManager->Create(*control, DesingerPointSize);
    return true;
}

void TCustomDesigner::RemoveSelection(QObject* item) {
    // The same exchange as in IncludeInSelection; without it a component shown by an icon would
    // not be found in the selection.
    if (TNonVisibleComponentDesgn* icon = FNVCHandleManager->IconOf(item))
        item = icon;
    FGrabHandleManager->Free(qobject_cast<QWidget*>(item));
    FSelection.Remove(item);
    SelectionChanged();
}

void TCustomDesigner::SelectionChanged() {
    // the monitors learn of a shrinking selection as a change of selection, not a deletion,
    // so a component list keeps every entry
    QObject* single = FSelection.Count() == 1 ? GetSelection(0) : nullptr;
    for (IComponentsMonitor* monitor : FComponentsMonitor)
        monitor->ComponentSelected(single);
    emit selectionChange();
    if (FPropManager) {
        // GetSelections maps icons to their components, so the inspector never receives an icon.
        TRDesignderSelections components;
        GetSelections(components);
        FPropManager->SetSelection(components);
    }
}

// Tells nobody: a caller that wants the monitors and the inspector to know must call
// SelectionChanged afterwards. The handles are hidden and freed before the list is emptied.
void TCustomDesigner::ClearSelection() {
    ShowGrabHandle(false);
    FGrabHandleManager->FreeAll();
    FSelection.Clear();
}

// Colour, size, cursor and place are refreshed even when the handles are being hidden. A single
// control shows all its handles; with two or more selected only the corner ones show, and
// UpdateCursor gets false, as it does when Locked is set.
void TCustomDesigner::ShowGrabHandle(bool show) {
    const int count = FSelection.Count();
    const QColor color = count < 2 ? SingleSelectedColor : MutilSelectedColor;
    FGrabHandleManager->ForEach([&](THandlePoint& handle) {
        handle.SetColor(color);
        handle.SetPointSize(DesingerPointSize);
        handle.UpdateCursor(!Locked && count < 2);
        handle.Place();
        const bool visible = show && (count == 1 || (count >= 2 && IsCorner(handle.Direct())));
        handle.setVisible(visible);
    });
}

void TCustomDesigner::Select(const std::vector<QObject*>& items) {
    // the inspector and the monitors hear of the whole selection once: told per item, each
    // telling rebuilds rows for all the items so far
    ClearSelection();
    for (QObject* item : items)
        IncludeInSelection(item);
    // each new handle waits for its polish in the event queue, and a widget freed with an
    // event queued searches the whole queue: polished now, thousands are freed in one pass
    if (items.size() > 1)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    SelectionChanged();
    ShowGrabHandle(true);
}

// The form is not among Components, so it is not selected, and a form without components ends with
// an empty selection.
void TCustomDesigner::SelectAll() {
    Select(Components());
}

void TCustomDesigner::BuildAllDesignNonVisbleComponent() {
    if (!FDesignForm)
        return;
    // icons join the form's children: walk a copy
    const QObjectList children = FDesignForm->children();
    for (QObject* child : children) {
        // A component that already has an icon is skipped, so a repeated call adds no second one.
        // Only direct children of the form are considered.
        if (!skin::AsComponent(child) || child->isWidgetType() || FNVCHandleManager->IconOf(child))
            continue;
        // The callback can refuse an icon by returning false; with no callback set, each remaining
        // component gets one.
        if (OnNonVisbleComponentCreate && !OnNonVisbleComponentCreate(child))
            continue;
        FNVCHandleManager->Create(*child, *FDesignForm);
    }
}

// A second registration is ignored, so a monitor hears each event once. Only the pointer is kept:
// a monitor must unregister before it is destroyed.
void TCustomDesigner::RegisterComponentsMonitor(IComponentsMonitor& monitor) {
    if (std::find(FComponentsMonitor.begin(), FComponentsMonitor.end(), &monitor) ==
        FComponentsMonitor.end())
        FComponentsMonitor.push_back(&monitor);
}

void TCustomDesigner::UnRegisterComponentsMonitor(IComponentsMonitor& monitor) {
    std::erase(FComponentsMonitor, &monitor);
}

QString TCustomDesigner::UniqueName(const QString& baseName) const {
    return UniqueName(baseName, {});
}

// A leading T is dropped and the first free number appended: TLabel gives Label1, or Label2 when
// Label1 exists. A base of just T stays, giving T1. Entries of alsoTaken must be lower case, as
// the candidate is lowered before the lookup.
QString TCustomDesigner::UniqueName(const QString& baseName,
                                    const std::set<QString>& alsoTaken) const {
    QString base = baseName;
    if (base.size() > 1 && (base[0] == QLatin1Char('T') || base[0] == QLatin1Char('t')))
        base.remove(0, 1);
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!GetComponent(candidate) && !alsoTaken.count(candidate.toLower()))
            return candidate;
    }
}

void TCustomDesigner::CompelOnAfterAddComponent(QObject* adder) {
    emit afterAddComponent(adder);
}

// Returns the object's id, giving it one if it has none. An id already present pushes FNextId past
// it: finding 7 makes the next at least 8. Otherwise SetDesignId has moved FNextId on, so with
// FNextId at 5 the object gets 5, FNextId becomes 6, and 6 - 1 is returned.
int TCustomDesigner::DesignId(QObject* component) {
    component = Represented(component);
    const int id = component->property(kDesignId).toInt();
    if (id > 0) {
        FNextId = std::max(FNextId, id + 1);
        return id;
    }
    SetDesignId(*component, FNextId);
    return FNextId - 1;
}

void TCustomDesigner::SetDesignId(QObject& component, int id) {
    component.setProperty(kDesignId, id);
    // The maximum matters when an id below FNextId is set again: the counter must not fall back,
    // or a later object would share an id.
    FNextId = std::max(FNextId, id + 1);
}

QObject* TCustomDesigner::FindById(int id) const {
    // Zero must be refused, because an object without an id also reads as 0 and would match.
    if (!FDesignForm || id <= 0)
        return nullptr;
    if (FDesignForm->property(kDesignId).toInt() == id)
        return FDesignForm;
    for (QObject* component : Components())
        if (component->property(kDesignId).toInt() == id)
            return component;
    return nullptr;
}

// With stack false the stacking order is left alone, so a caller that makes several widgets can
// restack once at the end.
void TCustomDesigner::AfterComponentMade(QObject& component, bool stack) {
    SetDesigning(component, true);
    if (stack && component.isWidgetType())
        StackLikeTheLauncher();
    // The icon is made before the monitors are told, so a monitor that selects the new component
    // in response already finds its icon.
    if (!component.isWidgetType() && FDesignForm &&
        (!OnNonVisbleComponentCreate || OnNonVisbleComponentCreate(&component)))
        FNVCHandleManager->Create(component, *FDesignForm);
    for (IComponentsMonitor* monitor : FComponentsMonitor)
        monitor->ComponentInserted(&component);
}

// Must run while the component is still alive: its icon is looked up and the monitors receive a
// reference to it.
void TCustomDesigner::BeforeComponentDestroyed(QObject& component) {
    if (FHandleDragging && !FDragControls.empty() &&
        FDragControls.front() == ControlFor(&component))
        FHandleDragging = false; // its handles go with it; no release will come
    // For a component shown by an icon the selection holds the icon, so IsSelected on the
    // component alone would miss it.
    if (IsSelected(&component) || FNVCHandleManager->IconOf(&component)) {
        ShowGrabHandle(false);
        RemoveSelection(&component);
        if (FSelection.Count() == 0 && FDesignForm)
            AddSelection(FDesignForm); // as after a deletion: the form is what is left
    } else if (FPropManager && FPropManager->Selection().IndexOf(&component) >= 0) {
        SelectionChanged(); // whoever cleared the selection did not say so; the inspector must
    }
    // Freed after RemoveSelection, which needs the icon to find the entry in the selection.
    FNVCHandleManager->Free(&component);
    for (IComponentsMonitor* monitor : FComponentsMonitor)
        monitor->ComponentDeleted(&component);
}

void TCustomDesigner::AfterUndoStep() {
    if (!FDesignForm)
        return;
    // An undone step may have moved controls, and this call places the handles anew. During a drag
    // they stay hidden.
    ShowGrabHandle(!FDragging && !FHandleDragging);
    SendModified();
}

void TCustomDesigner::SendModified() {
    FModified = true;
    if (FPropManager)
        FPropManager->RefreshPainter();
    for (IDesignNotification* notification : DesignNotifications())
        notification->ItemsModified(*this);
    emit modified();
}

// IDesigner

QObject* TCustomDesigner::GetRoot() const {
    return FDesignForm;
}

void TCustomDesigner::Modified() {
    SendModified();
}

// Adds to out without emptying it first, so the caller passes an empty list to get just the
// selection.
void TCustomDesigner::GetSelections(IDesignerSelections& out) const {
    for (QObject* item : SelectedComponents())
        out.Add(item);
}

void TCustomDesigner::SetSelections(const IDesignerSelections& items) {
    std::vector<QObject*> list;
    for (int i = 0; i < items.Count(); ++i)
        list.push_back(items.Get(i));
    Select(list);
}

// With descendants false only the exact class matches; with true, classes derived from it do as
// well.
QStringList TCustomDesigner::GetComponentNames(const skin::ClassInfo& cls, bool descendants) const {
    QStringList names;
    for (QObject* component : Components()) {
        const skin::ClassInfo& own = skin::AsComponent(component)->Class();
        if (&own == &cls || (descendants && own.InheritsFrom(cls)))
            names << GetComponentName(*component);
    }
    return names;
}

// Ignores case and returns the first match. The form is not searched, so its own name finds
// nothing.
QObject* TCustomDesigner::GetComponent(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    for (QObject* component : Components())
        if (component->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    return nullptr;
}

// Joins the names of the owners that are skin components, without the form: Edit1 inside Panel1
// gives Panel1.Edit1, while Edit1 directly on the form gives Edit1.
QString TCustomDesigner::GetComponentName(const QObject& component) const {
    QStringList path{component.objectName()};
    for (const QObject* owner = component.parent(); owner && owner != FDesignForm;
         owner = owner->parent())
        if (skin::AsComponent(owner))
            path.prepend(owner->objectName());
    return path.join(QLatin1Char('.'));
}

QString TCustomDesigner::GetPrivateDirectory() const {
    return QCoreApplication::applicationDirPath();
}

QString TCustomDesigner::GetConfigDirectory() const {
    QString folder = ConfigFolder;
    // The callback may replace the folder. A relative result is taken from the application's
    // directory; an absolute one is used as it is.
    if (OnGetConfigFolder)
        OnGetConfigFolder(folder);
    return QDir(QCoreApplication::applicationDirPath()).filePath(folder);
}

void TCustomDesigner::ValidateRename(const QObject& component, const QString& newName) const {
    if (newName.isEmpty())
        return;
    // a name that is not an identifier is not "taken": the operator must hear what is wrong
    if (!IsValidIdent(newName))
        throw EDesignPropertyError(
            QStringLiteral(
                "“%1”不是有效的组件名称：名称须以字母或下划线开头，只含字母、数字和下划线")
                .arg(newName)
                .toStdString());
    const QObject* other = GetComponent(newName);
    // Finding the component itself is no conflict, so changing only the case of its name, button1
    // to Button1, is allowed.
    if (other && other != &component)
        throw EDesignPropertyError(
            QStringLiteral("A component named %1 already exists").arg(newName).toStdString());
}

// Name is handled apart from the class's stored properties. Null means that the instance has no
// such property.
const skin::PropInfo* PropertyAt(const QObject& instance, const std::string& path) {
    if (path == "Name")
        return &skin::classes::NameProperty();
    const skin::TuComponent* component = skin::AsComponent(&instance);
    return component ? skin::StoredProperty(component->Class(), path) : nullptr;
}

void TCustomDesigner::SetPropertyValue(const std::vector<QObject*>& instances,
                                       const std::string& path, const skin::Value& value) {
    std::vector<int> ids;
    std::vector<skin::Value> before;
    std::vector<const skin::PropInfo*> props;
    // All instances are checked and their old values read before the first one is set, so a failed
    // check leaves everything untouched.
    for (QObject* instance : instances) {
        const skin::PropInfo* p = PropertyAt(*instance, path);
        if (!p || !p->set || !p->get)
            throw EDesignPropertyError("Invalid property value");
        if (path == "Name") {
            const auto* name = std::get_if<std::string>(&value);
            if (!name)
                throw EDesignPropertyError("Invalid property value");
            ValidateRename(*instance, QString::fromStdString(*name));
        }
        props.push_back(p);
        ids.push_back(DesignId(instance));
        before.push_back(p->get(*instance));
    }
    // Counts the instances set so far. If the third of three refuses the value, done is 2 and the
    // first two get their old values back.
    std::size_t done = 0;
    try {
        for (; done < instances.size(); ++done)
            props[done]->set(*instances[done], value);
    } catch (const std::exception& e) {
        // what was set goes back, so a refused value changes nothing
        for (std::size_t i = 0; i < done; ++i)
            props[i]->set(*instances[i], before[i]);
        throw EDesignPropertyError(e.what());
    }
    // push runs the command's redo at once, at a moment when the value is already set, so redo has
    // to tolerate a value that is in place.
    FUndoStack.push(new PropertyCommand(*this, std::move(ids), path, std::move(before), value));
    if (path == "Name")
        for (QObject* instance : instances)
            Revert(*instance, path);
}

// Puts no value back: it refreshes what displays a name outside the inspector, the icon's caption
// and whoever listens to the signal. Other paths need nothing here.
void TCustomDesigner::Revert(QObject& instance, const std::string& path) {
    if (path != "Name")
        return;
    if (TNonVisibleComponentDesgn* icon = FNVCHandleManager->IconOf(&instance))
        icon->UpdateCaption();
    emit componentNameChanged(&instance);
}

void TCustomDesigner::SetShowGrid(bool show) {
    FShowGrid = show;
    if (FDesignForm)
        FDesignForm->update();
}

void TCustomDesigner::SetPropertiesManager(TuPropertiesManager* manager) {
    // Stored first, because SelectionChanged passes the current selection to FPropManager. The
    // monitors are told of the selection again too.
    FPropManager = manager;
    if (manager) {
        manager->SetDesigner(this);
        SelectionChanged();
    }
}

void TCustomDesigner::RegisterComponentEditor(const skin::ClassInfo& componentClass,
                                              const TComponentEditorClass& editorClass) {
    // The namespace is needed: the bare name would find this member function and call it without
    // end.
    designer::RegisterComponentEditor(componentClass, editorClass);
}

void TCustomDesigner::RegisterPropertyEditor(const skin::TypeInfo& propertyType,
                                             const skin::ClassInfo* componentClass,
                                             const std::string& propertyName,
                                             const TPropertyEditorClass& editorClass) {
    designer::RegisterPropertyEditor(propertyType, componentClass, propertyName, editorClass);
}

} // namespace kelp::designer
