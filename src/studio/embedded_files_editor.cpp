#include "studio/embedded_files_editor.h"

#include "studio/embedded_files_delegate.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

namespace kelp::studio {
namespace {

const QString kDefaultHint = QStringLiteral("建议使用RAR压缩需要内嵌的资源,客户端路径为相对路径，"
                                            "KelpResource下的路径可以使用$标记");
const QString kWrongType = QStringLiteral("只允许添加压缩文件及Quill相关的资源文件类型");
const QString kAskSave = QStringLiteral("登陆器内嵌资源已经发生改变，需要保存吗？");
const QString kCaption = QStringLiteral("提示");
const QString kFilter =
    QStringLiteral("Rar压缩文件 (*.rar);;Quill资源文件 (*.data *.wzl *.wzx *.wil *.wix *.mp3 "
                   "*.wav *.map *.lst *.dat);;其他文件 (*.txt *.html)");

struct ColumnText {
    const char16_t* caption;
    int width;
    const char16_t* hint;
};
// Indexed by the Column enum, so the order here must match FileNameColumn, PathColumn, ZLibCol,
// RepColumn.
const ColumnText kColumns[] = {
    {u"资源文件", 359, u"位于登陆器设计机器上的资源文件"},
    {u"客户端路径", 184,
     u"相对路径，如\"Data\"表示客户端下Data文件夹，KelpResource下的路径可以使用$标记，"
     u"如\"$Data\"表示\"KelpResource\\Data\"文件夹"},
    {u"压缩", 70, u"如果是Rar压缩文件，请勾选"},
    {u"强制替换", 70, u"选择此项后，如果客户端文件存在则会删除后重新生成"},
};

QString Hint(int column) {
    return QString::fromUtf16(kColumns[column].hint);
}

// A folder of that name does not count, as only a regular file has contents to embed.
bool ExistingFile(const QString& name) {
    const QFileInfo info(name);
    return !name.isEmpty() && info.exists() && info.isFile();
}

} // namespace

TLoginEmbFilesEditor::Prompts TLoginEmbFilesEditor::DefaultPrompts() {
    return {
        [](QWidget* parent) {
            return QFileDialog::getOpenFileName(parent, QString(), QString(), kFilter);
        },
        [](QWidget* parent, const QString& text) {
            QMessageBox::information(parent, kCaption, text, QMessageBox::Ok);
        },
        [](QWidget* parent, const QString& text) {
            return QMessageBox::question(parent, kCaption, text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        },
    };
}

TLoginEmbFilesEditor::TLoginEmbFilesEditor(skin::TEmbeddedFiles& files, QWidget* parent,
                                           Prompts prompts)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
    , FFiles(files)
    , prompts_(std::move(prompts))
    , opened_(ReadEmbeddedFiles(files))
    , saved_(opened_) {
    setWindowTitle(QStringLiteral("登陆器内嵌资源编辑器"));
    resize(717, 233);

    auto* layout = new QVBoxLayout(this); // owned by the dialog
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolBar = new QToolBar(QStringLiteral("工具条"), this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* s = style();
    BtnSave_ = toolBar->addAction(s->standardIcon(QStyle::SP_DialogSaveButton),
                                  QStringLiteral("保存"), this, [this] { Save(); });
    toolBar->addSeparator();
    BtnAdd_ = toolBar->addAction(s->standardIcon(QStyle::SP_FileDialogNewFolder),
                                 QStringLiteral("添加文件资源"), this, [this] { AddRow(); });
    BtnDel_ = toolBar->addAction(s->standardIcon(QStyle::SP_TrashIcon),
                                 QStringLiteral("删除文件资源"), this, [this] { DeleteRows(); });
    // the order is the order of extraction, so a later file can replace an earlier one
    BtnUp_ = toolBar->addAction(s->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("上移"), this,
                                [this] { MoveRow(-1); });
    BtnDown_ = toolBar->addAction(s->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("下移"),
                                  this, [this] { MoveRow(1); });
    toolBar->addSeparator();
    BtnClose_ = toolBar->addAction(s->standardIcon(QStyle::SP_DialogCloseButton),
                                   QStringLiteral("关闭"), this, [this] { reject(); });
    layout->addWidget(toolBar);

    FilesTree_ = new QTableWidget(0, 4, this);
    FilesTree_->setObjectName(QStringLiteral("FilesTree"));
    FilesTree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    FilesTree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FilesTree_->setSortingEnabled(false);
    FilesTree_->setShowGrid(true);
    FilesTree_->setMouseTracking(true); // hover reaches the status bar's hint
    FilesTree_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    for (int c = 0; c < 4; ++c) {
        auto* header = new QTableWidgetItem(QString::fromUtf16(kColumns[c].caption));
        header->setStatusTip(Hint(c));
        header->setToolTip(Hint(c));
        FilesTree_->setHorizontalHeaderItem(c, header); // owned by the table
        FilesTree_->setColumnWidth(c, kColumns[c].width);
    }
    FilesTree_->horizontalHeader()->setSectionResizeMode(ZLibCol, QHeaderView::Fixed);
    FilesTree_->horizontalHeader()->setSectionResizeMode(RepColumn, QHeaderView::Fixed);
    FilesTree_->horizontalHeader()->setSectionsClickable(false);
    delegate_ = new EmbeddedFilesDelegate( // owned by the table
        {[this](int row) { ChooseFile(row); },
         [this](int column, const QString& text) { return CheckCell(column, text); },
         [this](const QString& message) { prompts_.inform(this, message); }},
        FilesTree_);
    FilesTree_->setItemDelegate(delegate_);
    layout->addWidget(FilesTree_, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    total_ = new QLabel(QStringLiteral("资源文件体积总和：0MB"), status);
    total_->setFixedWidth(170);
    hint_ = new QLabel(kDefaultHint, status);
    hint_->setStyleSheet(QStringLiteral("color: red"));
    // a long hint is cut at the window's edge; it never widens the window
    hint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hint_->setMinimumWidth(1);
    status->addWidget(total_);
    status->addWidget(hint_, 1);
    layout->addWidget(status);

    connect(FilesTree_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_)
            return;
        if (item->column() == FileNameColumn)
            SetRowIcon(item->row());
        MarkChanged();
    });
    // the selection changes before the current row follows it
    connect(FilesTree_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(FilesTree_, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });

    Fill();
    BtnSave_->setEnabled(false);
    UpdateButtons();
}

std::optional<EmbeddedFilesChange> TLoginEmbFilesEditor::Execute(skin::TEmbeddedFiles& files,
                                                                 QWidget* parent) {
    TLoginEmbFilesEditor editor(files, parent);
    editor.exec();
    // The dialog's result code cannot tell whether anything was saved, since closing goes through
    // reject() even after a save; the save count can.
    if (editor.SaveCount() == 0)
        return std::nullopt;
    return editor.Change();
}

QString TLoginEmbFilesEditor::TotalText() const {
    return total_->text();
}
QString TLoginEmbFilesEditor::HintText() const {
    return hint_->text();
}

// Answers from the flag SetRowIcon() stored in the item, without looking at the disk again; a file
// deleted since then still counts as existing until its row is refreshed. A row without an item
// gives false.
bool TLoginEmbFilesEditor::RowFileExists(int row) const {
    const QTableWidgetItem* item = FilesTree_->item(row, FileNameColumn);
    return item && item->data(Qt::UserRole).toBool();
}

// Reads each cell without a null test, so every row must have all four items; InsertRow() is what
// guarantees that.
EmbeddedFileList TLoginEmbFilesEditor::Rows() const {
    EmbeddedFileList rows;
    for (int r = 0; r < FilesTree_->rowCount(); ++r)
        rows.push_back({FilesTree_->item(r, FileNameColumn)->text(),
                        FilesTree_->item(r, PathColumn)->text(),
                        FilesTree_->item(r, ZLibCol)->checkState() == Qt::Checked,
                        FilesTree_->item(r, RepColumn)->checkState() == Qt::Checked});
    return rows;
}

// Rebuilds the table from saved_ with the change handler muted, so loading does not switch the
// save button on. The total is computed once at the end and not per row.
void TLoginEmbFilesEditor::Fill() {
    filling_ = true;
    FilesTree_->setRowCount(0);
    for (const EmbeddedFileEntry& entry : saved_)
        InsertRow(FilesTree_->rowCount(), entry);
    filling_ = false;
    UpdateTotal();
}

void TLoginEmbFilesEditor::InsertRow(int row, const EmbeddedFileEntry& entry) {
    // The old value is put back at the end instead of false: when Fill() calls this, the handler
    // has to stay muted for the rows still to come.
    const bool wasFilling = std::exchange(filling_, true);
    FilesTree_->insertRow(row);
    // every cell below is owned by the table
    FilesTree_->setItem(row, FileNameColumn, new QTableWidgetItem(entry.fileName));
    FilesTree_->setItem(row, PathColumn, new QTableWidgetItem(entry.path));
    for (const auto& [column, on] :
         {std::pair{ZLibCol, entry.zlib}, std::pair{RepColumn, entry.replace}}) {
        auto* box = new QTableWidgetItem;
        // ItemIsEditable is left out, so these cells can be ticked but never open a text editor.
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        FilesTree_->setItem(row, column, box);
    }
    for (int c = 0; c < 4; ++c)
        FilesTree_->item(row, c)->setStatusTip(Hint(c));
    SetRowIcon(row);
    filling_ = wasFilling;
}

// Checks the disk for the row's file and keeps the answer in the item's user role, with a matching
// icon and tooltip. Runs on insertion and after each change of the file name.
void TLoginEmbFilesEditor::SetRowIcon(int row) {
    QTableWidgetItem* item = FilesTree_->item(row, FileNameColumn);
    if (!item)
        return;
    const bool exists = ExistingFile(item->text());
    // Each setter below raises itemChanged for the file name column, whose handler calls this
    // method again; without the mute the first check of a file would re-enter it.
    const bool wasFilling = std::exchange(filling_, true);
    item->setData(Qt::UserRole, exists);
    item->setIcon(
        style()->standardIcon(exists ? QStyle::SP_FileIcon : QStyle::SP_MessageBoxWarning));
    item->setToolTip(exists ? item->text() : QStringLiteral("文件不存在：") + item->text());
    filling_ = wasFilling;
}

void TLoginEmbFilesEditor::MarkChanged() {
    BtnSave_->setEnabled(true);
    UpdateTotal();
}

// Sums the sizes on disk as they are now. Missing files and empty names add nothing, and a file
// listed in two rows counts twice.
void TLoginEmbFilesEditor::UpdateTotal() {
    // 64 bits: a few large archives already pass what 32 bits hold
    qint64 total = 0;
    for (int r = 0; r < FilesTree_->rowCount(); ++r) {
        const QFileInfo info(FilesTree_->item(r, FileNameColumn)->text());
        if (ExistingFile(info.filePath()))
            total += info.size();
    }
    // The division runs in double to keep the fraction: 1572864 bytes show as 1.50MB, where
    // integer division would give 1.
    total_->setText(
        QString::asprintf("资源文件体积总和：%.2fMB", static_cast<double>(total) / 1024 / 1024));
}

// Deleting works on the selected rows, moving on the current row alone. With three rows and row 0
// current, only down is offered; with no current row, currentRow() is -1 and both are off.
void TLoginEmbFilesEditor::UpdateButtons() {
    const QModelIndexList rows = FilesTree_->selectionModel()->selectedRows();
    BtnDel_->setEnabled(!rows.isEmpty());
    const int current = FilesTree_->currentRow();
    BtnUp_->setEnabled(current > 0);
    BtnDown_->setEnabled(current >= 0 && current + 1 < FilesTree_->rowCount());
}

void TLoginEmbFilesEditor::AddRow() {
    const int row = FilesTree_->rowCount();
    // An empty path is the client folder itself; the launcher refuses "\" as an absolute path.
    InsertRow(row, {QString(), QString(), false, false});
    FilesTree_->setCurrentCell(row, FileNameColumn);
    FilesTree_->setFocus();
    // InsertRow() mutes the change handler, so the new row has to be reported as a change by hand.
    MarkChanged();
    UpdateButtons();
}

void TLoginEmbFilesEditor::DeleteRows() {
    // Sorted from the highest row down, because removing a row shifts those below it. With rows 1
    // and 3 selected, 3 goes first and 1 is still the right row; the other way round, the old row
    // 3 would have become row 2.
    std::set<int, std::greater<>> rows;
    for (const QModelIndex& index : FilesTree_->selectionModel()->selectedRows())
        rows.insert(index.row());
    if (rows.empty())
        return;
    for (int row : rows)
        FilesTree_->removeRow(row);
    MarkChanged();
    UpdateButtons();
}

// Moves the current row one place by removing it and inserting a copy. The target needs no
// correction for the removal: moving row 1 down in a table of three gives to = 2, and after the
// removal two rows remain, so inserting at 2 puts it last.
void TLoginEmbFilesEditor::MoveRow(int by) {
    const int from = FilesTree_->currentRow();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= FilesTree_->rowCount())
        return;
    // The entry must be copied before removeRow(), which deletes the row's items.
    const EmbeddedFileEntry entry = Rows()[static_cast<std::size_t>(from)];
    const int column = std::max(0, FilesTree_->currentColumn());
    FilesTree_->removeRow(from);
    InsertRow(to, entry);
    FilesTree_->setCurrentCell(to, column);
    MarkChanged();
    UpdateButtons();
}

// Returns true only when a chosen file went into the cell; a cancelled dialog, a wrong type or an
// unfit name leaves the row as it was.
bool TLoginEmbFilesEditor::ChooseFile(int row) {
    if (row < 0 || row >= FilesTree_->rowCount())
        return false;
    const QString chosen = prompts_.chooseFile(this);
    if (chosen.isEmpty())
        return false;
    if (!AllowedEmbeddedExtension(chosen)) {
        prompts_.inform(this, kWrongType);
        return false;
    }
    if (const QString message = CheckEmbeddedFileName(chosen); !message.isEmpty()) {
        prompts_.inform(this, message);
        return false;
    }
    // The cell holds the absolute path, since the file is looked up on this machine. Setting the
    // text raises itemChanged, which refreshes the icon and the total and enables saving, so none
    // of that is repeated here.
    FilesTree_->item(row, FileNameColumn)->setText(QFileInfo(chosen).absoluteFilePath());
    FilesTree_->setCurrentCell(row, PathColumn);
    return true;
}

// Called by the delegate before typed text reaches the row. An empty file name passes, so a
// freshly added row can be left without a file; the check box columns have nothing to check.
QString TLoginEmbFilesEditor::CheckCell(int column, const QString& text) const {
    if (column == PathColumn)
        return CheckEmbeddedPath(text);
    if (column == FileNameColumn) {
        // typed names obey the same types as chosen ones
        if (!text.isEmpty() && !AllowedEmbeddedExtension(text))
            return kWrongType;
        return CheckEmbeddedFileName(text);
    }
    return {};
}

// Checks every row before writing anything, so a bad row leaves the collection untouched. It stops
// at the first problem and makes that cell current, so the message and the table point to the same
// place.
bool TLoginEmbFilesEditor::Save() {
    // the toolbar takes no focus, so a cell may still be in edit
    if (!delegate_->CommitOpenEditor())
        return false;
    const EmbeddedFileList rows = Rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // rows opened from an older skin may hold what the launcher would refuse
        QString message = CheckEmbeddedPath(rows[r].path);
        int column = PathColumn;
        if (message.isEmpty()) {
            message = CheckEmbeddedFileName(rows[r].fileName);
            column = FileNameColumn;
        }
        if (!message.isEmpty()) {
            FilesTree_->setCurrentCell(static_cast<int>(r), column);
            prompts_.inform(this, message);
            return false;
        }
    }
    // Kept because saved_ is overwritten below while the signal needs both states. Each Saved
    // therefore covers the step since the previous save, whereas Change() spans the whole session.
    const EmbeddedFileList before = saved_;
    WriteEmbeddedFiles(FFiles, rows);
    saved_ = rows;
    BtnSave_->setEnabled(false);
    // Counted before the signal goes out, so a slot that asks SaveCount() already sees this save.
    ++FSaveCount;
    emit Saved(before, saved_);
    return true;
}

bool TLoginEmbFilesEditor::ConfirmLeave() {
    // Has to come before the button is tested: committing the open cell may be the very change
    // that enables it. A refused text keeps the window open.
    if (!delegate_->CommitOpenEditor())
        return false;
    if (!BtnSave_->isEnabled())
        return true;
    // Yes leaves only if the save succeeds, No drops the unsaved rows, and Cancel or closing the
    // question stays in the editor.
    switch (prompts_.askSave(this, kAskSave)) {
    case QMessageBox::Yes:
        return Save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TLoginEmbFilesEditor::reject() {
    // the close box, Escape and the toolbar's close all come here
    if (ConfirmLeave())
        QDialog::reject();
}

// Shows the status tips of columns and cells in the hint label, as a plain QDialog does not
// display them itself. An empty tip means the pointer has left, which brings the default hint
// back.
bool TLoginEmbFilesEditor::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        hint_->setText(tip.isEmpty() ? kDefaultHint : tip);
        return true;
    }
    return QDialog::event(e);
}

} // namespace kelp::studio
