/*
 * Settles the game folder at start-up: a launcher that already sits in one is answered at once,
 * otherwise a modal dialog lists candidates and the player picks a row, browses or searches the
 * drives. SearchGameFolder fills the list and runs the dialog, and accept turns the selected row
 * into the result. While searching_ is set the dialog refuses to close; the flag falls only in
 * SearchEnded, the last call the worker queues, so stopping a search merely asks the worker to
 * finish.
 */
#include "launcher/core/dir_choose_dialog.h"

#include "launcher/util/message_box.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelp::launcher {
namespace {

const QString kSearch = QStringLiteral("深度搜索...");

QString Text(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

} // namespace

TfrmDirChoose::TfrmDirChoose(std::filesystem::path launcher,
                             std::optional<std::filesystem::path> proposal,
                             std::vector<std::filesystem::path> drives, QWidget* parent)
    : QDialog(parent)
    , LabSearch(QStringLiteral("准备就绪..."))
    , BtnSearch(kSearch)
    , BtnChoose(QStringLiteral("手工选择"))
    , BtnOK(QStringLiteral("确定"))
    , BtnCancel(QStringLiteral("取消"))
    , launcher_(std::move(launcher))
    , proposal_(std::move(proposal))
    , drives_(std::move(drives)) {
    setWindowTitle(QStringLiteral("请选择Quill安装路径"));
    BtnOK.setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&BtnSearch);
    buttons->addWidget(&BtnChoose);
    buttons->addStretch();
    buttons->addWidget(&BtnOK);
    buttons->addWidget(&BtnCancel);
    auto* layout = new QVBoxLayout(this);
    // The widgets are members, yet the layout makes this dialog their parent. Members are
    // destroyed before the QDialog base and leave their parent then, so none is deleted twice.
    layout->addWidget(&LabCaption);
    layout->addWidget(&ListClientDirs);
    layout->addWidget(&LabSearch);
    layout->addLayout(buttons);
    connect(&BtnOK, &QPushButton::clicked, this, &TfrmDirChoose::accept);
    connect(&BtnCancel, &QPushButton::clicked, this, &TfrmDirChoose::reject);
    connect(&BtnSearch, &QPushButton::clicked, this, &TfrmDirChoose::StartOrStopSearch);
    connect(&BtnChoose, &QPushButton::clicked, this, &TfrmDirChoose::ChooseManually);
    resize(520, 320);
}

TfrmDirChoose::~TfrmDirChoose() {
    // search_ is declared last, so it is destroyed first and its jthread joins there, while found_
    // and searchBreak_ still exist. Without the flag that join would wait for the whole disk walk.
    searchBreak_ = true;
}

void TfrmDirChoose::AddFolder(const std::filesystem::path& folder, bool select) {
    const QString text = Text(WithSeparator(folder));
    const auto existing = ListClientDirs.findItems(text, Qt::MatchExactly);
    if (!existing.isEmpty()) {
        if (select)
            ListClientDirs.setCurrentItem(existing.front());
        return;
    }
    ListClientDirs.addItem(text);
    // A new row is selected even when select is false, so during a search the selection moves to
    // the latest find.
    ListClientDirs.setCurrentRow(ListClientDirs.count() - 1);
}

void TfrmDirChoose::ChooseManually() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("请选择正确的Quill路径"), QString(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        AddFolder(folder.toStdString(), true);
}

// The search walks the disks on a thread of its own; what it finds comes back to this window
// through queued calls, so the dialog stays responsive without pumping messages.
void TfrmDirChoose::StartOrStopSearch() {
    if (searching_) {
        // searching_ stays true, since the worker may still be inside DeepSearch; the other
        // buttons return only with SearchEnded.
        searchBreak_ = true;
        BtnSearch.setText(kSearch);
        return;
    }
    searching_ = true;
    searchBreak_ = false;
    LabSearch.setText(QStringLiteral("正在搜索中..."));
    BtnChoose.setEnabled(false);
    BtnOK.setEnabled(false);
    BtnCancel.setEnabled(false);
    BtnSearch.setText(QStringLiteral("停止搜索"));
    LabCaption.setText(QStringLiteral("以下是从您系统中查找到的Quill路径："));
    ListClientDirs.clear();
    for (const auto& folder : CandidateFolders(drives_))
        AddFolder(folder, false);
    std::vector<std::filesystem::path> order = drives_;
    if (order.size() > 1)
        std::rotate(order.begin(), order.begin() + 1, order.end()); // second to last, then first
    search_ = std::jthread([this, order] {
        for (const auto& drive : order)
            DeepSearch(
                drive,
                [this](const std::filesystem::path& at) {
                    // The text is built on the worker and captured by value, because the reference
                    // at may be gone when the dialog runs the call.
                    found_.Post([this, text = Text(at)] { LabSearch.setText(text); });
                },
                [this](const std::filesystem::path& found) {
                    found_.Post([this, found] { AddFolder(found, false); });
                },
                searchBreak_);
        found_.Post([this] { SearchEnded(); });
    });
}

void TfrmDirChoose::SearchEnded() {
    // Queuing this call was the worker's last act, so the join is short and does not freeze the
    // window.
    if (search_.joinable())
        search_.join();
    LabSearch.setText(QStringLiteral("搜索完毕！"));
    BtnSearch.setText(kSearch);
    searching_ = false;
    BtnChoose.setEnabled(true);
    BtnOK.setEnabled(true);
    BtnCancel.setEnabled(true);
    emit SearchFinished();
}

void TfrmDirChoose::accept() {
    if (searching_)
        return;
    // A proposed folder may not exist yet, so it is made before the selected row is validated.
    // Errors land in ec instead of throwing.
    std::error_code ec;
    if (proposal_ && !std::filesystem::exists(*proposal_, ec))
        std::filesystem::create_directories(*proposal_, ec);
    const QListWidgetItem* item = ListClientDirs.currentItem();
    try {
        // With no row selected result_ stays empty and the second message appears; either message
        // leaves the dialog open for another choice.
        if (item)
            result_ = ValidateGameFolder(item->text().toStdString(), launcher_);
    } catch (const UnusableFolder&) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("提示"),
                    QStringLiteral("　　选择目录的路径中含有换行等控制字符，登录器无法在\r\n"
                                   "那里启动，请选择或新建其他目录"));
        return;
    }
    if (!result_) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("提示"),
                    QStringLiteral("　　选择目录不是有效的Quill根目录，请选择列表中\r\n"
                                   "的Quill目录或者点击“深度搜索...”或“手工选择”\r\n"
                                   "进行Quill目录查找"));
        return;
    }
    QDialog::accept();
}

void TfrmDirChoose::reject() {
    // Esc and the window's close button also end up here, so disabling BtnCancel alone would not
    // keep the dialog open during a search.
    if (searching_)
        return;
    QDialog::reject();
}

std::optional<ChosenFolder> SearchGameFolder(const std::filesystem::path& launcher,
                                             const std::string& title) {
    const std::filesystem::path own = launcher.parent_path();
    if (IsGameFolder(own) || HasDataAndMap(own))
        return ChosenFolder{WithSeparator(own), false};
    const std::vector<std::filesystem::path> drives = GameDrives();
    const auto proposal = ProposeFolder(drives, title);
    TfrmDirChoose dialog(launcher, proposal, drives);
    if (proposal)
        dialog.AddFolder(*proposal, true);
    if (const auto registry = RegistryGamePath())
        dialog.AddFolder(*registry, false);
    for (const auto& folder : CandidateFolders(drives))
        dialog.AddFolder(folder, false);
    dialog.LabCaption.setText(QStringLiteral("以下是从您系统中查找到的Quill安装路径："));
    // Adding folders moved the selection, so it returns to the first row, which is the proposal
    // when there is one.
    dialog.ListClientDirs.setCurrentRow(0);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Result();
}

} // namespace kelp::launcher
