/*
 * Lets the operator confirm three server-list addresses in a modal dialog and returns them as one
 * text joined with CR LF. The constructor fills the fields from the settings file; accept checks
 * them in order, stores them and only then closes the dialog. Execute reads the fields after the
 * modal session has ended with confirmation. CheckListAddress needs no dialog and returns its
 * refusal as a message, so an empty result means the address is taken.
 */
#include "studio/list_addresses_editor.h"

#include "base/ansi_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace kelp::studio {
namespace {

constexpr std::size_t kRecordFieldBytes = 255;
const QString kCaption = QStringLiteral("提示");
const QString kLabels[3] = {QStringLiteral("服务器列表地址:"),
                            QStringLiteral("备用服务器列表地址:"),
                            QStringLiteral("备用服务器列表地址:")};

} // namespace

QString CheckListAddress(const QString& address, bool required) {
    if (address.isEmpty())
        return required ? QStringLiteral("服务器列表地址不能为空") : QString();
    for (const QChar c : address)
        if (c.isSpace() || c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            return QStringLiteral("地址\"%1\"不能含有空格或控制字符").arg(address.left(80));
    // Strict parsing refuses a malformed address that the default mode would try to repair,
    // because the text is stored as typed and not as QUrl would rewrite it. The host test below
    // catches a scheme with no server behind it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return QStringLiteral("地址\"%1\"不是以http://或https://开头的有效网址")
            .arg(address.left(80));
    // the record would cut a longer address or turn a missing character into "?"
    const std::string utf8 = address.toStdString();
    const std::string ansi = ToAnsi(utf8);
    // The limit counts bytes after conversion, not characters: where a character takes two bytes,
    // 128 of them make 256 and are refused.
    if (ansi.size() > kRecordFieldBytes || FromAnsi(ansi) != utf8)
        return QStringLiteral("地址\"%1\"超过255个字符或含有登陆器无法保存的字符")
            .arg(address.left(80));
    return {};
}

TfrmLoginSrvList::TfrmLoginSrvList(QString settingsFile, QWidget* parent, Inform inform)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , settingsFile_(std::move(settingsFile))
    , inform_(std::move(inform)) {
    // Calling an empty std::function throws, so the message box stands in here and accept can call
    // inform_ without testing it.
    if (!inform_)
        inform_ = [](QWidget* p, const QString& text) {
            QMessageBox::information(p, kCaption, text, QMessageBox::Ok);
        };
    setWindowTitle(QStringLiteral("登录器列表地址"));
    resize(661, 119);

    auto* grid = new QGridLayout(this); // owned by the dialog
    const char* names[3] = {"edt_First", "edt_Second", "edt_ThridURL"};
    const char* labelNames[3] = {"lbl_FirstURL", "lbl_SecondURL", "lbl_ThridURL"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(kLabels[i], this);
        label->setObjectName(QLatin1String(labelNames[i]));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(names[i]));
        edit->setMinimumWidth(521);
        label->setBuddy(edit);
        grid->addWidget(label, i, 0, Qt::AlignRight);
        grid->addWidget(edit, i, 1);
        edits_[static_cast<std::size_t>(i)] = edit;
    }
    ok_ = new QPushButton(QStringLiteral("确认"), this);
    ok_->setObjectName(QStringLiteral("btn_OK"));
    // Enter in a field presses this button and so runs the checks in accept.
    ok_->setDefault(true);
    grid->addWidget(ok_, 3, 1, Qt::AlignRight);
    connect(ok_, &QPushButton::clicked, this, &TfrmLoginSrvList::accept);

    const StoredAddresses stored = ReadListAddresses(settingsFile_);
    for (std::size_t i = 0; i < 3; ++i)
        edits_[i]->setText(stored.addresses[i]);
    // A damaged file stays as it is until the operator confirms new addresses; a failure to
    // write here is told when confirming, where it matters.
    if (!stored.damaged)
        WriteListAddresses(settingsFile_, stored.addresses);
}

std::optional<QString> TfrmLoginSrvList::Execute(QWidget* parent) {
    TfrmLoginSrvList dialog(SkinStudioSettingsPath(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog is closed but not yet destroyed, so the fields still hold the text that accept
    // has checked.
    return dialog.ListText();
}

ListAddresses TfrmLoginSrvList::Addresses() const {
    return {edits_[0]->text(), edits_[1]->text(), edits_[2]->text()};
}

QString TfrmLoginSrvList::ListText() const {
    const ListAddresses a = Addresses();
    // Both separators are written even around an empty fall-back, so each address keeps its
    // position: "a", "" and "c" give "a\r\n\r\nc".
    return a[0] + QStringLiteral("\r\n") + a[1] + QStringLiteral("\r\n") + a[2];
}

void TfrmLoginSrvList::accept() {
    const ListAddresses a = Addresses();
    for (std::size_t i = 0; i < 3; ++i) {
        const QString message = CheckListAddress(a[i], i == 0);
        if (!message.isEmpty()) {
            // The two fall-back fields have the same label, so the focus and the selection show
            // which one the message means. Returning without the base call keeps the dialog open.
            edits_[i]->setFocus();
            edits_[i]->selectAll();
            inform_(this, kLabels[i] + QLatin1Char(' ') + message);
            return;
        }
    }
    QString error;
    // the launcher still gets its addresses; only next time's pre-filling is lost
    if (!WriteListAddresses(settingsFile_, a, &error))
        inform_(this, QStringLiteral("无法保存设置文件%1：%2").arg(settingsFile_, error));
    QDialog::accept();
}

} // namespace kelp::studio
