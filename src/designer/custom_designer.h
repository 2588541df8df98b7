#pragma once

#include "designer/components_monitor.h"
#include "designer/design_intf.h"
#include "designer/editor_registry.h"
#include "designer/grab_handle.h"
#include "designer/selections.h"
#include "skin/form.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QRubberBand;

namespace kelp::designer {

class TNVCHandleManager;
class TuPropertiesManager;
enum class MergeKind : int;

enum class TAlignAffect {
    alTop,
    alLeft,
    alBottom,
    alRight,
    alHCenter,
    alVCenter,
    alHSpace,
    alVSpace,
    alHWinCenter,
    alVWinCenter,
    alHSpaceInc,
    alHSpaceDec,
    alHSpaceDel,
    alVSpaceInc,
    alVSpaceDec,
    alVSpaceDel,
    alAlignToGrid,
    alSnapToGrid,
    alSendToBack,
    alBringToFront,
};

enum class TSizeAffect {
    saNothing,
    saHGrow,
    saHShrink,
    saHAbsolute,
    saVGrow,
    saVShrink,
    saVAbsolute,
    saWidths,
    saHeights,
    saWidthHeight,
    saSizeToGrid,
};

// The clipboard formats of designed components: the binary list, and one more of the same
// family that pasting also accepts.
inline constexpr const char* kComponentsMime = "application/x-kelp-components";
inline constexpr const char* kComponentsMimeAlt = "application/x-kelp-components-text";

// The platform's identifiers: a letter or "_", then letters, digits and "_", 255 at most.
bool IsValidIdent(const QString& name);

// The property at path of a designed component ("Font.Name"; "Name" is its name), or nullptr.
const skin::PropInfo* PropertyAt(const QObject& instance, const std::string& path);

// Puts a live form under design: every mouse and key event of its controls reaches the
// designer first, so nothing of the form acts; the designer selects, moves, sizes, inserts,
// aligns, copies, pastes and deletes components, each edit an undoable command.
class TCustomDesigner : public QObject, public IDesigner {
    Q_OBJECT
public:
    explicit TCustomDesigner(QObject* owner = nullptr);
    ~TCustomDesigner() override;

    void Design(skin::TuCustomForm& form);
    void QuitDesign();
    skin::TuCustomForm* DesignForm() const { return FDesignForm; }
    // Stores the form and selects it, without design mode or icons.
    void SetDesignForm(skin::TuCustomForm* form);

    // At the mouse cursor; the second form takes a point in the container's coordinates.
    QObject* InsertNewComponent(const skin::ClassInfo& cls);
    QObject* InsertNewComponent(const skin::ClassInfo& cls, QPoint at);
    void CompelOnAfterAddComponent(QObject* adder);
    QString UniqueName(const QString& baseName) const override;
    // Nor any of alsoTaken (names in lower case), as a batch being pasted takes them.
    QString UniqueName(const QString& baseName, const std::set<QString>& alsoTaken) const;
    void ShowGrabHandle(bool show);
    void Select(const std::vector<QObject*>& items);
    void SelectAll();
    void BuildAllDesignNonVisbleComponent();
    void RegisterComponentsMonitor(IComponentsMonitor& monitor);
    void UnRegisterComponentsMonitor(IComponentsMonitor& monitor);

    QObject* GetSelection(int index) const;
    int SelectionCount() const { return FSelection.Count(); }
    std::vector<QObject*> SelectedComponents() const;
    // A component of a windowed class: one that can hold the focus and other controls.
    bool IsWindowed(const QObject* item) const;
    bool HasChildControls(const QWidget* widget) const;

    bool CanCopyElements() const;
    bool CanCutElements() const { return CanCopyElements(); }
    bool CanDeleteElements() const { return CanCopyElements(); }
    bool CanPasteElements() const;

    // Editing commands.
    void Cut();
    void Copy();
    void Paste();
    void Delete();
    void Align(TAlignAffect affect);
    void Size(TSizeAffect affect, int value = 0);

    // Undo and redo of every edit; clean while the document matches what was saved.
    QUndoStack& UndoStack() { return FUndoStack; }
    bool IsModified() const { return FModified; }

    // The context menu as it would open now; nullptr with nothing selected.
    std::unique_ptr<QMenu> BuildPopupMenu();

    // Settings.
    bool ShowPopupEditor = true;
    bool Locked = false;
    int GridSize = 8;
    int DesingerPointSize = 4;
    QColor SingleSelectedColor = Qt::black;
    QColor MutilSelectedColor = QColor(0x80, 0x80, 0x80); // the workspace grey
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool show);
    bool SnapToGrid() const { return FSnapToGrid; }
    QString ConfigFolder;

    // Asked before an icon is made for a component that is not a control.
    std::function<bool(QObject* component)> OnNonVisbleComponentCreate;
    std::function<void(QString& folder)> OnGetConfigFolder;
    // The dialogs the context menu opens; their entries are disabled while unset.
    std::function<void()> OnTabOrderDialog;
    std::function<void()> OnPositionSizeDialog;

    // Told of every selection change and modification; the designer does not own it.
    void SetPropertiesManager(TuPropertiesManager* manager);
    // While set, edits of one property of the same components are one undo step, as a value
    // typed key by key into an inspector is.
    void SetPropertyTyping(bool typing) {
        if (typing && !FPropertyTyping)
            ++FTypingRun;
        FPropertyTyping = typing;
    }
    bool PropertyTyping() const { return FPropertyTyping; }
    // The run of typing the edits belong to, 0 while none: a value typed again later is a
    // step of its own, not part of the run before.
    int PropertyTypingRun() const { return FPropertyTyping ? FTypingRun : 0; }
    TuPropertiesManager* PropertiesManager() const { return FPropManager; }
    // The framework-wide registrations, as the designer offers them to its host.
    static void RegisterComponentEditor(const skin::ClassInfo& componentClass,
                                        const TComponentEditorClass& editorClass);
    static void RegisterPropertyEditor(const skin::TypeInfo& propertyType,
                                       const skin::ClassInfo* componentClass,
                                       const std::string& propertyName,
                                       const TPropertyEditorClass& editorClass);

    // IDesigner
    QObject* GetRoot() const override;
    void Modified() override;
    void GetSelections(IDesignerSelections& out) const override;
    void SetSelections(const IDesignerSelections& items) override;
    QStringList GetComponentNames(const skin::ClassInfo& cls, bool descendants) const override;
    QObject* GetComponent(const QString& name) const override;
    QString GetComponentName(const QObject& component) const override;
    QString GetPrivateDirectory() const override;
    QString GetConfigDirectory() const override;
    void ValidateRename(const QObject& component, const QString& newName) const override;
    void SetPropertyValue(const std::vector<QObject*>& instances, const std::string& path,
                          const skin::Value& value) override;
    void BeginEditGroup(const QString& text) override { FUndoStack.beginMacro(text); }
    void EndEditGroup() override { FUndoStack.endMacro(); }
    void Revert(QObject& instance, const std::string& path) override;

    // Handles report their mouse here.
    void HandlePress(THandlePoint& handle, QMouseEvent& event);
    void HandleMove(THandlePoint& handle, QMouseEvent& event);
    void HandleRelease(THandlePoint& handle, QMouseEvent& event);

    // For the undo commands: components by design id.
    int DesignId(QObject* component);
    QObject* FindById(int id) const;
    // The widget that shows a component on the form: itself, or its icon.
    QWidget* ControlFor(QObject* component) const;
    void SetDesignId(QObject& component, int id);
    // stack: false while a batch is made, which is stacked once at its end
    void AfterComponentMade(QObject& component, bool stack = true);
    void BeforeComponentDestroyed(QObject& component);
    void AfterUndoStep();

signals:
    void mouseDown(QWidget* sender, QMouseEvent* event);
    void mouseMove(QWidget* sender, QMouseEvent* event);
    void mouseUp(QWidget* sender, QMouseEvent* event);
    void keyDown(QWidget* sender, QKeyEvent* event);
    void keyPress(QWidget* sender, QKeyEvent* event);
    void keyUp(QWidget* sender, QKeyEvent* event);
    void beginDesign();
    void quitDesign();
    void afterAddComponent(QObject* component);
    void elementSelected(QWidget* sender);
    void modified();
    void selectionChange();
    void formSizeChange(QWidget* form);
    void componentNameChanged(QObject* component);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TNVCHandleManager;

    QWidget* DesignedSender(QWidget* widget) const;
    bool IsDesigned(const QWidget* widget) const;
    bool IsSelected(const QObject* item) const;
    QWidget* Container() const; // where pasted and inserted controls go
    QWidget* AlignContainer() const;
    std::vector<QObject*> Components() const;
    std::vector<QWidget*> SelectedControls() const;
    QObject* Represented(QObject* item) const; // an icon's component, else item

    void AddSelection(QObject* item);
    // Adds without telling anyone: a command that selects many tells once, at its end.
    bool IncludeInSelection(QObject* item);
    void RemoveSelection(QObject* item);
    void ClearSelection();
    void SelectionChanged();

    void MousePress(QWidget& sender, QMouseEvent& event);
    void MouseMove(QWidget& sender, QMouseEvent& event);
    void MouseRelease(QWidget& sender, QMouseEvent& event);
    void KeyDown(QWidget& sender, QKeyEvent& event);
    void PaintGrid(QPaintEvent& event);
    void ShowPopup(QPoint global);
    void WindowPosChanged(QWidget& widget);

    // Deletes the selection as one step of the history named step.
    void Remove(const QString& step);
    void SendModified();
    void PushGeometry(const QString& text, const std::vector<QPointer<QWidget>>& controls,
                      const std::vector<QRect>& before, MergeKind merge);
    // Records a move drag in progress as done, so what follows comes after it in the history.
    void EndDrag();
    void PushZOrder(const QString& text, const std::function<void()>& change);
    std::vector<int> StackingOrder() const;
    void StackLikeTheLauncher();
    void ApplyStackingOrder(const std::vector<int>& order);
    friend class ZOrderCommand;
    friend class ComponentsCommand;

    bool FModified = false;
    std::vector<IComponentsMonitor*> FComponentsMonitor;
    TRDesignderSelections FSelection;
    bool FSnapToGrid = false;
    bool FShowGrid = true;
    std::unique_ptr<THandlePointManager> FGrabHandleManager;
    std::unique_ptr<TNVCHandleManager> FNVCHandleManager;
    QPointer<skin::TuCustomForm> FDesignForm;
    QPointer<QWidget> FDraggingControl;
    bool FDragging = false;
    bool FHandleDragging = false;
    QPoint FBeforDragPos;
    std::vector<QPointer<QWidget>> FDragControls;
    std::vector<QRect> FDragStart;
    bool FSelecting = false;
    QPoint FPointStart;
    std::unique_ptr<QRubberBand> FBand;
    TuPropertiesManager* FPropManager = nullptr;
    QUndoStack FUndoStack;
    int FNextId = 1;
    bool FPropertyTyping = false;
    int FTypingRun = 0;
};

// The designer the host places on its main window.
class TuFormDesigner : public TCustomDesigner {
    Q_OBJECT
public:
    using TCustomDesigner::TCustomDesigner;
};

} // namespace kelp::designer
