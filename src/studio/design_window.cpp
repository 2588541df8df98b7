/*
 * Runs the main window of a form editor: one form lies on a sheet inside a scroll area, and the
 * menus pass editing commands to the designer that works on it. A new skin and an opened one are
 * both prepared as a separate form and then given to Show, which ends the old design session
 * before it replaces the form. Resizing the form and changing its embedded files go through the
 * designer's undo stack. That stack's clean state decides the star in the title and whether
 * closing asks to save.
 */
#include "studio/design_window.h"

#include "skin/skin_classes.h"
#include "skin/skin_file.h"
#include "studio/embedded_files_command.h"
#include "studio/embedded_files_editor.h"
#include "studio/inspector/property_inspector.h"
#include "studio/inspector/skin_presentation.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDockWidget>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollArea>

namespace kelp::studio {
namespace {

// Pixels of desk left free on each side of the form, and also the fallback offset for an inserted
// component.
constexpr int kMargin = 16;

} // namespace

DesignWindow::DesignWindow(QWidget* parent)
    : QMainWindow(parent)
    , surface_(new QScrollArea(this))
    , sheet_(new QWidget) {
    surface_->setWidget(sheet_); // the scroll area owns the sheet
    sheet_->setAutoFillBackground(false);
    // a dark desk, so the form's own colour and its grid stand out
    QPalette desk = surface_->palette();
    desk.setColor(QPalette::Window, QColor(0x4a, 0x4e, 0x54));
    surface_->setPalette(desk);
    surface_->setBackgroundRole(QPalette::Window);
    // the form shows as a launcher shows it, with the application's colours, not the desk's
    QPalette plain = QApplication::palette();
    // Colours not marked as set would be inherited from the surface, that is, from the dark desk.
    // Setting every bit marks them all.
    plain.setResolveMask(~QPalette::ResolveMask{0});
    sheet_->setPalette(plain);
    setCentralWidget(surface_);
    // SkinStudio's own choices: larger handles, a single selection in red
    designer_.DesingerPointSize = 6;
    designer_.SingleSelectedColor = Qt::red;
    // the Chinese names of the skin's properties, once for the process
    static const bool named = [] {
        RegisterSkinPresentation(designer::TuPresentationRegistry::Default());
        return true;
    }();
    (void)named;
    auto* dock = new QDockWidget(QStringLiteral("属性编辑器"), this); // owned by the window
    dock->setObjectName(QStringLiteral("Inspector"));
    dock->setWidget(new TcxAdvRTTIInspector(designer_, dock)); // owned by the dock
    dock->setMinimumWidth(305);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    BuildMenus();
    // The signal comes only when the clean state flips: at the first edit after a save, and when
    // undo or redo gets back to the saved state.
    connect(&designer_.UndoStack(), &QUndoStack::cleanChanged, this, [this] { UpdateTitle(); });
    // The menu actions and Form() use form_ without testing it, so a form must be in place before
    // the window is used.
    NewSkin();
    resize(960, 720);
}

// The form is owned by form_ but is also a child of the sheet. Deleting it here takes it off the
// sheet before the window deletes its children, so it is not deleted twice. The designer has to
// let go of it first.
DesignWindow::~DesignWindow() {
    designer_.QuitDesign();
    form_.reset();
}

// The actions look up form_ when they are triggered, not when they are built, so one set of menus
// serves every form shown later.
void DesignWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("新建"), QKeySequence::New, this, [this] { NewSkin(); });
    file->addAction(QStringLiteral("打开..."), QKeySequence::Open, this, [this] { OpenAsked(); });
    file->addAction(QStringLiteral("保存"), QKeySequence::Save, this, [this] { Save(false); });
    file->addAction(QStringLiteral("另存为..."), QKeySequence::SaveAs, this,
                    [this] { Save(true); });
    file->addSeparator();
    file->addAction(QStringLiteral("退出"), QKeySequence::Quit, this, [this] { close(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑"));
    // An action made by the stack enables and disables itself as steps become available.
    QAction* undo = designer_.UndoStack().createUndoAction(this, QStringLiteral("撤销"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = designer_.UndoStack().createRedoAction(this, QStringLiteral("重做"));
    // Ctrl+Y works beside the platform's standard redo key, which may be a different one.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    edit->addAction(QStringLiteral("剪切"), QKeySequence::Cut, this, [this] { designer_.Cut(); });
    edit->addAction(QStringLiteral("复制"), QKeySequence::Copy, this, [this] { designer_.Copy(); });
    edit->addAction(QStringLiteral("粘贴"), QKeySequence::Paste, this,
                    [this] { designer_.Paste(); });
    edit->addAction(QStringLiteral("删除"), this, [this] { designer_.Delete(); });
    edit->addAction(QStringLiteral("全选"), QKeySequence::SelectAll, this,
                    [this] { designer_.SelectAll(); });
    edit->addSeparator();
    edit->addAction(QStringLiteral("附加资源文件..."), this, [this] { EditEmbeddedFiles(); });

    QMenu* insert = menuBar()->addMenu(QStringLiteral("插入"));
    // A registered class gets its entry by having a palette caption; there is no list to extend
    // here. The action keeps the pointer to the class info, which must therefore outlive the menu.
    for (const skin::ClassInfo* cls : skin::classes::Registered()) {
        if (cls->paletteCaption.empty())
            continue;
        insert->addAction(QString::fromStdString(cls->paletteCaption), this, [this, cls] {
            // at the mouse when it is over the form, else near the top left corner
            const QPoint at = form_->mapFromGlobal(QCursor::pos());
            // The position is in the form's coordinates. On a 640 by 480 form, a mouse at (700,
            // 100) is outside, so the component goes to (16, 16).
            designer_.InsertNewComponent(
                *cls, form_->rect().contains(at) ? at : QPoint(kMargin, kMargin));
        });
    }

    using designer::TAlignAffect;
    QMenu* align = menuBar()->addMenu(QStringLiteral("对齐"));
    const std::pair<const char*, TAlignAffect> aligns[] = {
        {"左对齐", TAlignAffect::alLeft},
        {"右对齐", TAlignAffect::alRight},
        {"顶端对齐", TAlignAffect::alTop},
        {"底端对齐", TAlignAffect::alBottom},
        {"水平居中", TAlignAffect::alVCenter},
        {"垂直居中", TAlignAffect::alHCenter},
        {"水平等间距", TAlignAffect::alHSpace},
        {"垂直等间距", TAlignAffect::alVSpace},
        {"窗口水平居中", TAlignAffect::alHWinCenter},
        {"窗口垂直居中", TAlignAffect::alVWinCenter},
        {"对齐到网格", TAlignAffect::alAlignToGrid},
    };
    // The capture copies the value, as the action outlives the local table.
    for (const auto& [text, affect] : aligns)
        align->addAction(QString::fromUtf8(text), this,
                         [this, affect = affect] { designer_.Align(affect); });
}

// Callers set fileName_ before calling, since the title is built from it at the end. The designer
// must leave the old form first, because the assignment to form_ destroys it.
void DesignWindow::Show(std::unique_ptr<skin::TuForm> form) {
    designer_.QuitDesign();
    form_ = std::move(form);
    form_->setParent(sheet_);
    form_->move(kMargin, kMargin);
    // the sheet follows the form's size, however it changes (undo included)
    auto fit = [this] {
        // A form of 640 by 480 gets a sheet of 672 by 512.
        sheet_->resize(form_->width() + 2 * kMargin, form_->height() + 2 * kMargin);
    };
    connect(form_.get(), &skin::TuCustomForm::WindowPosChanged, sheet_, fit);
    // The signal reports later changes only, so the present size is applied by hand.
    fit();
    // setParent hides a widget, so the form has to be shown explicitly.
    form_->show();
    designer_.Design(*form_);
    UpdateTitle();
}

// Works through the designer's properties because a plain resize() would leave nothing to undo.
// The macro joins width and height, so one undo restores both.
void DesignWindow::ResizeForm(QSize size) {
    designer_.UndoStack().beginMacro(QStringLiteral("窗体大小"));
    designer_.SetPropertyValue({form_.get()}, "ClientWidth", std::int64_t{size.width()});
    designer_.SetPropertyValue({form_.get()}, "ClientHeight", std::int64_t{size.height()});
    designer_.UndoStack().endMacro();
}

void DesignWindow::EditEmbeddedFiles() {
    skin::TEmbeddedFiles& files = form_->EmbeddedFiles();
    // No result, or contents equal to those before, pushes nothing: the title gets no star and the
    // steps waiting for redo are kept.
    if (std::optional<EmbeddedFilesChange> change = TLoginEmbFilesEditor::Execute(files, this);
        change && change->before != change->after)
        designer_.UndoStack().push(
            new EmbeddedFilesCommand(files, std::move(change->before), std::move(change->after)));
}

void DesignWindow::NewSkin() {
    auto form = skin::NewSkinForm();
    form->SetDesigning(true);
    form->resize(640, 480);
    // With no name, the next save asks for one and the title shows the text for a new skin.
    fileName_.clear();
    Show(std::move(form));
}

// The file is read into a form of its own before any member changes. If reading throws, that form
// is freed and both form_ and fileName_ stay as they were.
void DesignWindow::Open(const QString& fileName) {
    auto form = std::make_unique<skin::TuForm>();
    form->SetDesigning(true);
    skin::LoadSkinFromFile(*form, fileName);
    fileName_ = fileName;
    Show(std::move(form));
}

// Turns the exceptions of Open into a message, as they must not escape from a menu action into
// Qt's event loop.
void DesignWindow::OpenAsked() {
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("打开皮肤"), QString(),
                                                      QStringLiteral("皮肤文件 (*.skn *.*)"));
    if (name.isEmpty())
        return;
    try {
        Open(name);
    } catch (const std::exception& e) {
        QMessageBox::warning(
            this, QStringLiteral("打开皮肤"),
            QStringLiteral("无法打开 %1：%2").arg(name, QString::fromUtf8(e.what())));
    }
}

// True only once the file is written; a cancelled dialog and a failed write both give false, which
// closeEvent relies on. A skin without a name gets the dialog even when askName is false.
bool DesignWindow::Save(bool askName) {
    QString name = fileName_;
    if (askName || name.isEmpty())
        name = QFileDialog::getSaveFileName(this, QStringLiteral("保存皮肤"), name,
                                            QStringLiteral("皮肤文件 (*.skn)"));
    if (name.isEmpty())
        return false;
    try {
        SaveTo(name);
        return true;
    } catch (const std::exception& e) {
        QMessageBox::warning(
            this, QStringLiteral("保存皮肤"),
            QStringLiteral("无法保存 %1：%2").arg(name, QString::fromUtf8(e.what())));
        return false;
    }
}

void DesignWindow::SaveTo(const QString& fileName) {
    // written beside the old file and renamed over it, so a failed save leaves the old skin
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    // If this throws, file is destroyed without a commit and the temporary file is discarded.
    skin::SaveSkinToStream(*form_, file);
    // An error during the earlier writes also surfaces here, so this one test covers them.
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    fileName_ = fileName;
    designer_.UndoStack().setClean();
    // Called directly because setClean sends no signal when the stack was clean already, as when
    // an unchanged skin is saved under another name.
    UpdateTitle();
}

void DesignWindow::UpdateTitle() {
    const QString name = fileName_.isEmpty() ? QStringLiteral("新皮肤") : fileName_;
    // Both values are filled in by one arg call, so a "%2" inside a file name stays as it is.
    setWindowTitle(
        QStringLiteral("SkinStudio - %1%2")
            .arg(name, designer_.UndoStack().isClean() ? QString() : QStringLiteral(" *")));
}

void DesignWindow::closeEvent(QCloseEvent* event) {
    if (designer_.UndoStack().isClean()) {
        event->accept();
        return;
    }
    const auto answer = QMessageBox::question(
        this, QStringLiteral("SkinStudio"), QStringLiteral("皮肤已修改，是否保存？"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Choosing to save closes the window only if the save succeeds. If the file dialog is
    // cancelled or writing fails, the window stays open with its changes.
    if (answer == QMessageBox::Discard || (answer == QMessageBox::Save && Save(false)))
        event->accept();
    else
        event->ignore();
}

} // namespace kelp::studio
