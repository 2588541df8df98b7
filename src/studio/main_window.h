#pragma once

#include "designer/custom_designer.h"
#include "skin/form.h"
#include "studio/studio_prompts.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;

namespace kelp::studio {

class TComponentPalette;
class TFormDesignContainer;
class TKeyboardStatePanel;
class TuComponentList;
class TcxAdvRTTIInspector;

// SkinStudio's window: the skin under design in the middle, the component list and the
// property inspector on the left, the palette on the right, the commands on the toolbar.
class TFRMSkinStudio : public QMainWindow {
    Q_OBJECT
public:
    // templateFile overrides where the launcher template is looked for; settingsFile holds the
    // list addresses and the recent skins.
    explicit TFRMSkinStudio(QString templateFile = {},
                            StudioPrompts prompts = StudioPrompts::Interactive(),
                            QString settingsFile = {}, QWidget* parent = nullptr);
    ~TFRMSkinStudio() override;

    // The commands, as the toolbar runs them.
    void New();
    // A file that does not exist is ignored; one that cannot be read is reported.
    void Open(const QString& fileName);
    void OpenAsked();
    // False when no file was chosen or it could not be written; the old file then stays.
    bool Save(bool askName = false);
    // The new preview window, or nullptr without a skin.
    skin::TuForm* Preview();
    void Resources();
    // release: ask for the list addresses first. The launcher written, or empty.
    QString GenerateLauncher(bool release);
    void ToggleRuler();
    // The form's client size as an operator's drag of its edge sets it: one undoable step.
    void ResizeForm(QSize clientSize);

    bool Changed() const { return FChanged; }
    const QString& FileName() const { return FFileName; }
    skin::TuForm* SkinForm() const { return form_.get(); }
    const skin::ClassInfo* PendingClass() const { return FCompnentCls; }
    designer::TuFormDesigner& FormDesigner() { return designer_; }
    TFormDesignContainer& FormContainer() const { return *FFormContainer; }
    TcxAdvRTTIInspector& Inspector() const { return *FRTTIInspector; }
    TComponentPalette& Palette() const { return *palette_; }
    TuComponentList& ComponentList() const { return *componentList_; }
    QAction* Action(const QString& objectName) const;
    const std::vector<QPointer<skin::TuForm>>& Previews() const { return previews_; }
    QStringList RecentFiles() const { return recent_; }
    QMenu& RecentMenu() const { return *recentMenu_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // a skin file dropped on the window opens, as Open would
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildActions();
    void BuildDocks();
    void BuildStatusBar();
    void ConnectDesigner();
    void Show(std::unique_ptr<skin::TuForm> form);
    void SetChanged(bool changed);
    void UpdateSelectionCommands();
    void UpdateEditCommands();
    void UpdatePasteCommand();
    void UpdateTitle();
    // Never larger than the available part of the screen; centred on it when asked, or when
    // it stands partly off it.
    void FitToScreen(bool centre);
    // True when the changed skin may be replaced: saved, or the operator let it go.
    bool MaySetSkinAside();
    void OpenRecent(const QString& fileName);
    void Remember(const QString& fileName);
    void FillRecentMenu();
    QString Generate(bool release, const QString& title);
    void PaletteChosen(const skin::ClassInfo* cls);
    void DesignerMouseDown(QWidget* sender, QMouseEvent* event);

    QString templateFile_;
    StudioPrompts prompts_;
    QString settingsFile_;
    designer::TuFormDesigner designer_;
    bool FChanged = false;
    QString FFileName;
    const skin::ClassInfo* FCompnentCls = nullptr;
    TFormDesignContainer* FFormContainer = nullptr; // owned by the central panel
    TcxAdvRTTIInspector* FRTTIInspector = nullptr;  // owned by its dock
    TComponentPalette* palette_ = nullptr;          // owned by its dock
    TuComponentList* componentList_ = nullptr;      // owned by the inspector's dock
    QMenu* recentMenu_ = nullptr;                   // owned by the menu bar
    QLabel* statusText_ = nullptr;                  // the status bar's panels, owned by it
    TKeyboardStatePanel* keyboardPanel_ = nullptr;
    bool generating_ = false;
    bool shownOnce_ = false;
    std::vector<QAction*> selectionCommands_; // owned by the window
    QStringList recent_;
    std::vector<QPointer<skin::TuForm>> previews_; // owned by the window, freed when closed
    std::unique_ptr<skin::TuForm> form_;
};

} // namespace kelp::studio
