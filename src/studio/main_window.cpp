#include "studio/main_window.h"

#include "format/launcher/skin_manifest.h"
#include "skin/skin_file.h"
#include "studio/component_list.h"
#include "studio/designer_dialogs.h"
#include "studio/embedded_files_command.h"
#include "studio/form_design_container.h"
#include "studio/inspector/property_inspector.h"
#include "studio/inspector/skin_presentation.h"
#include "studio/launcher_generation.h"
#include "studio/palette.h"
#include "studio/preview_close_mark.h"
#include "studio/source_consent.h"
#include "studio/status_panels.h"
#include "studio/studio_settings.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

namespace kelp::studio {
namespace {

// "[*]" is where the window shows that the skin has unsaved changes
const QString kCaption = QStringLiteral("登陆器皮肤编辑[*]");
const QString kCaptionPrefix = QStringLiteral("登陆器皮肤编辑[*] - ");
const QSize kWindowSize(1331, 695);
// how far each preview stands from the designed form, and from the preview before it
constexpr int kPreviewOffset = 48;
constexpr int kPreviewCascade = 28;
const QString kVersion = QStringLiteral("版本: 2020.02.28");

void RegisterNamesOnce() {
    static const bool named = [] {
        RegisterSkinPresentation(designer::TuPresentationRegistry::Default());
        return true;
    }();
    (void)named;
}

QRect KeptOn(QRect area, const QRect& available) {
    area.moveRight(std::min(area.right(), available.right()));
    area.moveBottom(std::min(area.bottom(), available.bottom()));
    area.moveLeft(std::max(area.left(), available.left()));
    area.moveTop(std::max(area.top(), available.top()));
    return area;
}

// area kept on the screen, then moved step cascades on: towards the bottom right where there
// is room, back towards the top left where there is none, so a small screen cascades too.
QRect CascadedOnScreen(QRect area, int step, const QRect& available) {
    area = KeptOn(area, available);
    const int by = kPreviewCascade * step;
    const int dx = area.right() + by <= available.right() ? by : -by;
    const int dy = area.bottom() + by <= available.bottom() ? by : -by;
    return KeptOn(area.translated(dx, dy), available);
}

// The skin file among dropped or dragged data: one local file, or none.
QString DroppedSkin(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

TFRMSkinStudio::TFRMSkinStudio(QString templateFile, StudioPrompts prompts, QString settingsFile,
                               QWidget* parent)
    : QMainWindow(parent)
    , templateFile_(std::move(templateFile))
    , prompts_(std::move(prompts))
    , settingsFile_(settingsFile.isEmpty() ? SkinStudioSettingsPath() : std::move(settingsFile)) {
    setObjectName(QStringLiteral("FRMSkinStudio"));
    setWindowTitle(kCaption);
    RegisterNamesOnce();
    designer_.Locked = false;
    designer_.SetShowGrid(true);
    designer_.GridSize = 8;
    designer_.DesingerPointSize = 6;
    designer_.SingleSelectedColor = Qt::red;
    InstallDesignerDialogs(designer_, this);

    auto* panel = new QFrame(this); // the centre panel "皮肤", owned by the window
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Box);
    panel->setFrameShadow(QFrame::Plain);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    FFormContainer = new TFormDesignContainer(panel);
    FFormContainer->SetColor(Qt::white);
    panelLayout->addWidget(FFormContainer);
    setCentralWidget(panel);

    BuildActions();
    BuildDocks();
    BuildStatusBar();
    ConnectDesigner();
    recent_ = ReadRecentFiles(settingsFile_);
    recentMenu_->setEnabled(!recent_.isEmpty());
    // made when it opens: an entry chosen in it must outlive its own Open
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });

    setAcceptDrops(true);
    resize(kWindowSize);
    const WindowLayout layout = ReadWindowLayout(settingsFile_);
    if (layout.geometry.isEmpty() || !restoreGeometry(layout.geometry))
        FitToScreen(true);
    else
        FitToScreen(false);
    if (!layout.state.isEmpty())
        restoreState(layout.state);
}

TFRMSkinStudio::~TFRMSkinStudio() {
    designer_.QuitDesign();
    FFormContainer->SetForm(nullptr);
    form_.reset();
}

QAction* TFRMSkinStudio::Action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

void TFRMSkinStudio::BuildActions() {
    auto make = [this](const char* name, const char* caption, bool enabled,
                       const std::function<void()>& run) {
        auto* action = new QAction(QString::fromUtf8(caption), this); // owned by the window
        action->setObjectName(QString::fromUtf8(name));
        action->setToolTip(action->text());
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    // a changed skin is never replaced without the question closing asks
    QAction* actNew = make("actNew", "新建皮肤", true, [this] {
        if (MaySetSkinAside())
            New();
    });
    actNew->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    actNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    QAction* actOpen = make("actOpen", "打开皮肤", true, [this] { OpenAsked(); });
    actOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    actOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* actSave = make("actSave", "保存皮肤", false, [this] { Save(); });
    actSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    actSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* actSaveAs = make("actSaveAs", "另存为...", false, [this] { Save(true); });
    actSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QAction* actPreview = make("actPreview", "预览皮肤效果", false, [this] { Preview(); });
    actPreview->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    actPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    QAction* actResources = make("actResources", "附加资源文件", false, [this] { Resources(); });
    actResources->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    QAction* actTest =
        make("actTestLauncher", "生成本地测试登陆器", false, [this] { GenerateLauncher(false); });
    QAction* actRelease =
        make("actReleaseLauncher", "生成正式登陆器", false, [this] { GenerateLauncher(true); });
    QAction* actRuler = make("actRuler", "隐藏标尺", true, [this] { ToggleRuler(); });
    actRuler->setCheckable(true);
    actRuler->setChecked(true);
    QAction* actClose = make("actClose", "关闭", true, [this] { close(); });
    actClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    actClose->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)});

    auto* compileMenu = new QMenu(QStringLiteral("编译"), this); // owned by the window
    compileMenu->addAction(actTest);
    compileMenu->addAction(actRelease);

    QToolBar* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(actNew);
    bar->addAction(actOpen);
    bar->addAction(actSave);
    bar->addSeparator();
    bar->addAction(actPreview);
    bar->addAction(actResources);
    auto* compile = new QToolButton(bar); // owned by the toolbar
    compile->setObjectName(QStringLiteral("btnCompile"));
    compile->setText(compileMenu->title());
    compile->setToolTip(compileMenu->title());
    compile->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    compile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    compile->setMenu(compileMenu);
    compile->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(compile);
    bar->addSeparator();

    using designer::TAlignAffect;
    using designer::TSizeAffect;
    const std::pair<const char*, const char*> names[] = {
        {"actAlignTop", "顶部对齐"},     {"actAlignBottom", "底部对齐"},
        {"actAlignLeft", "左对齐"},      {"actAlignRight", "右对齐"},
        {"actAlignHCenter", "水平居中"}, {"actAlignVCenter", "垂直居中"},
        {"actSameWidth", "相同宽度"},    {"actSameHeight", "相同高度"},
    };
    const std::function<void()> runs[] = {
        [this] { designer_.Align(TAlignAffect::alTop); },
        [this] { designer_.Align(TAlignAffect::alBottom); },
        [this] { designer_.Align(TAlignAffect::alLeft); },
        [this] { designer_.Align(TAlignAffect::alRight); },
        [this] { designer_.Align(TAlignAffect::alHCenter); },
        [this] { designer_.Align(TAlignAffect::alVCenter); },
        [this] { designer_.Size(TSizeAffect::saWidths); },
        [this] { designer_.Size(TSizeAffect::saHeights); },
    };
    for (std::size_t i = 0; i < std::size(names); ++i) {
        QAction* action = make(names[i].first, names[i].second, false, runs[i]);
        selectionCommands_.push_back(action);
        bar->addAction(action);
    }
    bar->addAction(actRuler);
    bar->addSeparator();
    bar->addAction(actClose);

    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(actNew);
    file->addAction(actOpen);
    recentMenu_ = file->addMenu(QStringLiteral("最近打开的皮肤(&R)"));
    file->addAction(actSave);
    file->addAction(actSaveAs);
    file->addSeparator();
    file->addAction(actPreview);
    file->addAction(actResources);
    file->addMenu(compileMenu);
    file->addSeparator();
    file->addAction(actClose);

    // the designer takes the editing keys itself while the form has the focus
    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    QAction* undo = designer_.UndoStack().createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = designer_.UndoStack().createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    // The designer answers Ctrl+X/C/V and Del on the form itself; the menu shows the keys, and
    // takes them only while it has the focus itself, so one press never runs a command twice.
    const auto editing = [&](const char* name, const char* caption, QKeySequence key,
                             const std::function<void()>& run) {
        QAction* action = make(name, caption, false, run);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        edit->addAction(action);
        return action;
    };
    editing("actCut", "剪切(&T)", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { designer_.Cut(); });
    editing("actCopy", "复制(&C)", QKeySequence(Qt::CTRL | Qt::Key_C),
            [this] { designer_.Copy(); });
    editing("actPaste", "粘贴(&P)", QKeySequence(Qt::CTRL | Qt::Key_V),
            [this] { designer_.Paste(); });
    editing("actDelete", "删除(&D)", QKeySequence(Qt::Key_Delete), [this] { designer_.Delete(); });
    editing("actSelectAll", "全选(&A)", QKeySequence(Qt::CTRL | Qt::Key_A),
            [this] { designer_.SelectAll(); });
    // the clipboard changes outside the window too: asked again when the menu opens
    connect(edit, &QMenu::aboutToShow, this, [this] {
        UpdateEditCommands();
        UpdatePasteCommand();
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { UpdatePasteCommand(); });
}

void TFRMSkinStudio::BuildDocks() {
    setDockOptions(QMainWindow::AnimatedDocks);
    auto* left = new QDockWidget(QStringLiteral("属性编辑器"), this); // owned by the window
    left->setObjectName(QStringLiteral("dpInspector"));
    left->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* leftBody = new QWidget(left);
    auto* leftLayout = new QVBoxLayout(leftBody);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    componentList_ = new TuComponentList(leftBody);
    componentList_->setObjectName(QStringLiteral("uComponentList1"));
    FRTTIInspector = new TcxAdvRTTIInspector(designer_, leftBody);
    leftLayout->addWidget(componentList_);
    leftLayout->addWidget(FRTTIInspector, 1);
    left->setWidget(leftBody);
    addDockWidget(Qt::LeftDockWidgetArea, left);
    resizeDocks({left}, {305}, Qt::Horizontal);

    auto* right = new QDockWidget(QStringLiteral("组件栏"), this); // owned by the window
    right->setObjectName(QStringLiteral("dpComponents"));
    right->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    palette_ = new TComponentPalette(right);
    right->setWidget(palette_);
    addDockWidget(Qt::RightDockWidgetArea, right);
    resizeDocks({right}, {170}, Qt::Horizontal);
    connect(palette_, &TComponentPalette::componentChosen, this,
            [this](const skin::ClassInfo* cls) { PaletteChosen(cls); });
}

void TFRMSkinStudio::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto* version = new QLabel(kVersion, bar); // the panels are owned by the status bar
    version->setObjectName(QStringLiteral("stVersion"));
    version->setAlignment(Qt::AlignCenter);
    // the panels' widths, or wider where the desktop's font needs more for their texts
    version->setMinimumWidth(120);
    version->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* keys = keyboardPanel_ = new TKeyboardStatePanel(bar);
    keys->setObjectName(QStringLiteral("stKeyboard"));
    statusText_ = new QLabel(bar);
    statusText_->setObjectName(QStringLiteral("stText"));
    statusText_->setFixedWidth(250);
    auto* progress = new QProgressBar(bar);
    progress->setObjectName(QStringLiteral("stProgress"));
    progress->hide();
    bar->addWidget(version);
    bar->addWidget(keys);
    bar->addWidget(statusText_);
    bar->addWidget(progress, 1);
}

void TFRMSkinStudio::ConnectDesigner() {
    componentList_->SetDesigner(&designer_);
    connect(&designer_, &designer::TCustomDesigner::mouseDown, this,
            [this](QWidget* sender, QMouseEvent* event) { DesignerMouseDown(sender, event); });
    // the designer takes the form's keys before anyone else sees them
    connect(&designer_, &designer::TCustomDesigner::keyDown, this,
            [this](QWidget*, QKeyEvent* event) { keyboardPanel_->NoteKey(*event); });
    connect(&designer_, &designer::TCustomDesigner::selectionChange, this, [this] {
        UpdateSelectionCommands();
        UpdateEditCommands();
    });
    connect(&designer_, &designer::TCustomDesigner::formSizeChange, this, [this] {
        if (!FFormContainer->IsDragging()) {
            FFormContainer->AdjustScroll();
            FFormContainer->viewport()->update();
        }
    });
    // every edit is a step of the history: the document is changed while it differs from the
    // step last saved
    connect(&designer_, &designer::TCustomDesigner::modified, this,
            [this] { SetChanged(!designer_.UndoStack().isClean()); });
    connect(&designer_.UndoStack(), &QUndoStack::cleanChanged, this,
            [this](bool clean) { SetChanged(!clean); });
    connect(FRTTIInspector, &TcxAdvRTTIInspector::editValueChanged, this,
            [this] { SetChanged(!designer_.UndoStack().isClean()); });
    FFormContainer->OnFormResized = [this](QSize size) { ResizeForm(size); };
}

void TFRMSkinStudio::PaletteChosen(const skin::ClassInfo* cls) {
    FCompnentCls = cls;
    statusText_->setText(cls ? QStringLiteral("在设计区按下鼠标放置: %1")
                                   .arg(QString::fromStdString(cls->paletteCaption))
                             : QString());
}

void TFRMSkinStudio::DesignerMouseDown(QWidget*, QMouseEvent* event) {
    const skin::ClassInfo* cls = std::exchange(FCompnentCls, nullptr);
    palette_->clearSelection();
    statusText_->clear();
    if (!cls || !form_)
        return;
    designer_.InsertNewComponent(*cls, form_->mapFromGlobal(event->globalPosition().toPoint()));
}

void TFRMSkinStudio::Show(std::unique_ptr<skin::TuForm> form) {
    designer_.QuitDesign();
    FFormContainer->SetForm(nullptr);
    form_ = std::move(form);
    FFormContainer->SetForm(form_.get());
    designer_.UndoStack().clear();
    designer_.Design(*form_);
    componentList_->ClearComponents();
    componentList_->LoadComponents();
    FFormContainer->AdjustScroll();
    FFormContainer->viewport()->update();
    SetChanged(false);
    for (const char* name :
         {"actPreview", "actResources", "actTestLauncher", "actReleaseLauncher", "actSaveAs"})
        Action(QString::fromUtf8(name))->setEnabled(true);
    UpdateSelectionCommands();
    UpdatePasteCommand();
    UpdateTitle();
}

void TFRMSkinStudio::New() {
    auto form = skin::NewSkinForm();
    form->SetDesigning(true);
    FFileName.clear();
    Show(std::move(form));
}

void TFRMSkinStudio::Open(const QString& fileName) {
    if (!QFileInfo(fileName).isFile())
        return;
    // the skin under design stays as it was when the file cannot be read
    if (QFile file(fileName); !file.open(QIODevice::ReadOnly)) {
        prompts_.inform(this, QStringLiteral("打开皮肤"),
                        QStringLiteral("无法读取文件 %1：%2").arg(fileName, file.errorString()));
        return;
    }
    auto form = std::make_unique<skin::TuForm>();
    form->SetDesigning(true);
    skin::LoadReport report;
    try {
        report = skin::LoadSkinFromFile(*form, fileName);
    } catch (const std::exception&) {
        // what the reader stumbled on ("zlib: data error") tells the operator nothing
        prompts_.inform(this, QStringLiteral("打开皮肤"),
                        QStringLiteral("%1 不是登陆器皮肤文件，或者文件已经损坏。").arg(fileName));
        return;
    }
    FFileName = QFileInfo(fileName).absoluteFilePath();
    const QString outside =
        OutsideNotice(ReviewSources(SourcesOf(form->EmbeddedFiles()), SkinFolder(FFileName)));
    Show(std::move(form));
    Remember(FFileName);
    if (!outside.isEmpty())
        prompts_.inform(this, QStringLiteral("打开皮肤"), outside);
    if (!report.skipped.empty()) {
        QStringList lines;
        for (const std::string& line : report.skipped)
            lines.append(QString::fromStdString(line));
        prompts_.inform(this, QStringLiteral("打开皮肤"),
                        QStringLiteral("皮肤中以下内容无法读取，保存时将不再包含：\n") +
                            lines.join(QLatin1Char('\n')));
    }
}

void TFRMSkinStudio::OpenAsked() {
    const QString name = prompts_.openSkin(this);
    if (QFileInfo(name).isFile() && MaySetSkinAside())
        Open(name);
}

bool TFRMSkinStudio::Save(bool askName) {
    if (!form_)
        return false;
    QString name = FFileName;
    if (askName || name.isEmpty())
        name =
            prompts_.saveFile(this, QStringLiteral("保存皮肤"), SkinFileFilter(), SkinFileSuffix());
    if (name.isEmpty())
        return false;
    // written beside the old file and renamed over it, so a failed save leaves the old skin
    QSaveFile file(name);
    QString error;
    try {
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(file.errorString().toStdString());
        skin::SaveSkinToStream(*form_, file);
        if (!file.commit())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (const std::exception& e) {
        file.cancelWriting();
        prompts_.inform(
            this, QStringLiteral("保存皮肤"),
            QStringLiteral("无法保存皮肤 %1：%2").arg(name, QString::fromUtf8(e.what())));
        return false;
    }
    FFileName = QFileInfo(name).absoluteFilePath();
    designer_.UndoStack().setClean();
    SetChanged(false);
    UpdateTitle();
    Remember(FFileName);
    return true;
}

skin::TuForm* TFRMSkinStudio::Preview() {
    if (!form_)
        return nullptr;
    auto preview = std::make_unique<skin::TuForm>(this);
    preview->setWindowFlag(Qt::Window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    try {
        skin::LoadSkin(*preview, skin::SaveSkin(*form_));
    } catch (const std::exception& e) {
        prompts_.inform(this, QStringLiteral("预览皮肤效果"), QString::fromUtf8(e.what()));
        return nullptr;
    }
    preview->setObjectName(QLatin1Char('_') + QUuid::createUuid()
                                                  .toString(QUuid::WithoutBraces)
                                                  .replace(QLatin1Char('-'), QLatin1Char('_')));
    // Beside the designed form, each new one a step further, so that a preview is seen to
    // open; the skin's own centring would put every one exactly over the last.
    preview->SetPosition("poDesigned");
    new TPreviewCloseMark(*preview); // owned by the preview
    // counted over every preview made, so a new one never lands on one still open
    const auto open = previews_.size();
    QRect area(form_->mapToGlobal(QPoint(kPreviewOffset, kPreviewOffset)), preview->size());
    if (const QScreen* screen = this->screen())
        area = CascadedOnScreen(area, static_cast<int>(open % 8), screen->availableGeometry());
    else
        area.translate(QPoint(kPreviewCascade, kPreviewCascade) * static_cast<int>(open % 8));
    preview->move(area.topLeft());
    preview->show();
    // Esc is for the window just opened
    preview->raise();
    preview->activateWindow();
    skin::TuForm* shown = preview.release(); // owned by the window, freed when closed
    previews_.emplace_back(shown);
    return shown;
}

void TFRMSkinStudio::Resources() {
    if (!form_)
        return;
    skin::TEmbeddedFiles& files = form_->EmbeddedFiles();
    if (std::optional<EmbeddedFilesChange> change = prompts_.editEmbeddedFiles(files, this);
        change && change->before != change->after)
        designer_.UndoStack().push(
            new EmbeddedFilesCommand(files, std::move(change->before), std::move(change->after)));
}

QString TFRMSkinStudio::GenerateLauncher(bool release) {
    if (!form_ || generating_)
        return {};
    const QString title =
        release ? QStringLiteral("生成正式登陆器") : QStringLiteral("生成本地测试登陆器");
    try {
        return Generate(release, title);
    } catch (const std::exception& e) {
        prompts_.inform(this, title,
                        QStringLiteral("无法生成登陆器：%1").arg(QString::fromUtf8(e.what())));
        return {};
    }
}

QString TFRMSkinStudio::Generate(bool release, const QString& title) {
    QString listText;
    if (release) {
        const std::optional<QString> lists = prompts_.listAddresses(this);
        if (!lists)
            return {};
        listText = *lists;
    }
    const Bytes document = skin::SaveSkin(*form_);
    const SkinManifest manifest = ReadSkinDocumentManifest(document);
    if (!manifest.CanMakeLauncher()) {
        prompts_.inform(this, title,
                        QStringLiteral("皮肤中至少要有一个游戏列表组件或下拉游戏列表组件，"
                                       "以及一个开始游戏按钮，才能生成登陆器。"));
        return {};
    }
    const QString templateFile = FindLoginTemplate(templateFile_);
    if (templateFile.isEmpty()) {
        prompts_.inform(this, title,
                        templateFile_.isEmpty()
                            ? QStringLiteral("找不到登陆器模板程序 login，请重新安装 SkinStudio。")
                            : QStringLiteral("找不到登陆器模板 %1。").arg(templateFile_));
        return {};
    }
    // the very files reviewed are the ones allowed: generation checks them again
    SourceConsent consent{SkinFolder(FFileName), {}, false};
    const std::vector<ReviewedSource> reviewed =
        ReviewSources(manifest.embedded, consent.skinFolder);
    if (const QString question = ConsentQuestion(reviewed); !question.isEmpty()) {
        if (!prompts_.confirmSources(this, title, question))
            return {};
        for (const ReviewedSource& source : reviewed)
            if (source.NeedsConsent())
                consent.allowed.push_back(source.resolved);
    }
    const QString target =
        prompts_.saveFile(this, title, QStringLiteral("可执行文件 (*.exe)"), QStringLiteral("exe"));
    if (target.isEmpty())
        return {};
    // nothing else runs while the worker writes: no other command, no closing
    generating_ = true;
    const QList<QWidget*> parts = {centralWidget(), menuBar(), findChild<QToolBar*>(),
                                   findChild<QDockWidget*>(QStringLiteral("dpInspector")),
                                   findChild<QDockWidget*>(QStringLiteral("dpComponents"))};
    for (QWidget* part : parts)
        part->setEnabled(false);
    const auto restore = qScopeGuard([this, &parts] {
        for (QWidget* part : parts)
            part->setEnabled(true);
        generating_ = false;
    });
    const GenerationResult result =
        GenerateWithProgress(this, templateFile, document, listText, target, consent);
    if (!result.made) {
        if (!result.error.isEmpty())
            prompts_.inform(this, title,
                            QStringLiteral("无法生成登陆器 %1：%2").arg(target, result.error));
        return {};
    }
    // a file that exists but could not be read is named; missing and empty ones are left out
    QStringList unreadable;
    for (const std::string& line : result.made->unreadable)
        unreadable.append(QString::fromStdString(line));
    if (!unreadable.isEmpty())
        prompts_.inform(this, title, unreadable.join(QLatin1Char('\n')));
    statusText_->setText(QStringLiteral("已生成 %1").arg(QFileInfo(target).fileName()));
    return target;
}

void TFRMSkinStudio::ToggleRuler() {
    const bool show = !FFormContainer->ShowRuler();
    FFormContainer->SetShowRuler(show);
    QAction* ruler = Action(QStringLiteral("actRuler"));
    ruler->setChecked(show);
    ruler->setToolTip(show ? QStringLiteral("隐藏标尺") : QStringLiteral("显示标尺"));
    ruler->setText(ruler->toolTip());
    FFormContainer->AdjustScroll();
    FFormContainer->viewport()->update();
}

void TFRMSkinStudio::ResizeForm(QSize clientSize) {
    if (!form_)
        return;
    designer_.UndoStack().beginMacro(QStringLiteral("窗体大小"));
    designer_.SetPropertyValue({form_.get()}, "ClientWidth", std::int64_t{clientSize.width()});
    designer_.SetPropertyValue({form_.get()}, "ClientHeight", std::int64_t{clientSize.height()});
    designer_.UndoStack().endMacro();
}

void TFRMSkinStudio::SetChanged(bool changed) {
    FChanged = changed;
    Action(QStringLiteral("actSave"))->setEnabled(changed && form_);
    UpdateTitle();
}

void TFRMSkinStudio::UpdateSelectionCommands() {
    const bool group = designer_.SelectionCount() > 1;
    for (QAction* action : selectionCommands_)
        action->setEnabled(group);
}

void TFRMSkinStudio::UpdateEditCommands() {
    const bool copy = form_ && designer_.CanCopyElements();
    for (const char* name : {"actCut", "actCopy", "actDelete"})
        Action(QString::fromUtf8(name))->setEnabled(copy);
    Action(QStringLiteral("actSelectAll"))->setEnabled(form_ != nullptr);
}

void TFRMSkinStudio::UpdatePasteCommand() {
    // asks the clipboard's owner, which may be another program: not at every selection change
    Action(QStringLiteral("actPaste"))->setEnabled(form_ && designer_.CanPasteElements());
}

void TFRMSkinStudio::UpdateTitle() {
    setWindowTitle(FFileName.isEmpty() ? kCaption : kCaptionPrefix + FFileName);
    setWindowModified(FChanged);
}

void TFRMSkinStudio::Remember(const QString& fileName) {
    recent_ = RememberRecentFile(settingsFile_, fileName);
    recentMenu_->setEnabled(!recent_.isEmpty());
}

void TFRMSkinStudio::FillRecentMenu() {
    recentMenu_->clear();
    for (const QString& name : recent_)
        recentMenu_->addAction(name, this, [this, name] { OpenRecent(name); });
}

void TFRMSkinStudio::OpenRecent(const QString& fileName) {
    if (QFileInfo(fileName).isFile()) {
        if (MaySetSkinAside())
            Open(fileName);
        return;
    }
    recent_ = ForgetRecentFile(settingsFile_, fileName);
    recentMenu_->setEnabled(!recent_.isEmpty());
    prompts_.inform(
        this, QStringLiteral("打开皮肤"),
        QStringLiteral("皮肤文件 %1 已经不存在，已从最近打开的皮肤中移除。").arg(fileName));
}

bool TFRMSkinStudio::MaySetSkinAside() {
    if (!FChanged)
        return true;
    switch (prompts_.askSave(this)) {
    case QMessageBox::Yes:
        return Save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TFRMSkinStudio::FitToScreen(bool centre) {
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // the window system's frame is known once the window is shown; showEvent fits again then
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize room = available.size() - frame;
    const QSize fitted = size().boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room));
    if (fitted != size())
        resize(fitted);
    QRect area(frameGeometry().topLeft(), fitted + frame);
    if (centre || !available.contains(area)) {
        area.moveCenter(available.center());
        move(area.topLeft());
    }
}

void TFRMSkinStudio::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // the window system's frame is known now: the whole window, title bar and all, must fit
    if (!shownOnce_) {
        shownOnce_ = true;
        const QScreen* screen = this->screen();
        if (screen && !screen->availableGeometry().contains(frameGeometry()))
            FitToScreen(false);
    }
}

void TFRMSkinStudio::dragEnterEvent(QDragEnterEvent* event) {
    if (!generating_ && !DroppedSkin(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TFRMSkinStudio::dropEvent(QDropEvent* event) {
    const QString file = DroppedSkin(event->mimeData());
    if (generating_ || file.isEmpty())
        return;
    event->acceptProposedAction();
    // the question waits until the drop is over: the program it came from is not kept waiting
    QTimer::singleShot(0, this, [this, file] {
        if (QFileInfo(file).isFile() && !generating_ && MaySetSkinAside())
            Open(file);
    });
}

void TFRMSkinStudio::closeEvent(QCloseEvent* event) {
    if (generating_) {
        event->ignore();
        return;
    }
    if (!MaySetSkinAside()) {
        event->ignore();
        return;
    }
    event->accept();
    WriteWindowLayout(settingsFile_, {saveGeometry(), saveState()});
}

} // namespace kelp::studio
