/*
 * Collects a password change, checks it locally and sends it through the shared account
 * connection. The answer comes back later as an AccountEvent: success closes the dialog, a refusal
 * lets the player submit again, and both show a message. Every way of finishing the dialog passes
 * through done, which clears the fields for the next use.
 */
#include "launcher/account/change_password_dialog.h"

#include "launcher/account/account_connection.h"
#include "launcher/account/account_texts.h"
#include "launcher/account/dialog_parts.h"
#include "launcher/util/message_box.h"

#include <initializer_list>

namespace kelp::launcher {
namespace {

constexpr int kLabelLeft = 56;
constexpr int kEditLeft = 140;
constexpr int kEditWidth = 155;
constexpr int kRowPitch = 28;

} // namespace

TFRMChangePWD::TFRMChangePWD(TAccountConnection& connection, QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , lbID(QStringLiteral("帐号"))
    , lbOld(QStringLiteral("旧密码"))
    , lbNew(QStringLiteral("新密码"))
    , lbNew1(QStringLiteral("确认新密码"))
    , btnOK(QStringLiteral("提交"))
    , BitBtn2(QStringLiteral("取消"))
    , connection_(connection) {
    setWindowTitle(QStringLiteral("修改密码"));
    // The children are members, not heap objects. They are destroyed before the QDialog base and
    // detach themselves then, so the parent does not delete them again.
    for (QWidget* child :
         std::initializer_list<QWidget*>{&Image1, &lbID, &lbOld, &lbNew, &lbNew1, &edtID, &edtOld,
                                         &edtNew, &edtNew1, &btnOK, &BitBtn2})
        child->setParent(this);
    PlaceDialogPicture(Image1, 12, 12);
    // The rows land at 12, 40, 68 and 96, which leaves the buttons at 128 clear.
    int y = 12;
    for (auto [label, edit] : {std::pair{&lbID, &edtID}, std::pair{&lbOld, &edtOld},
                               std::pair{&lbNew, &edtNew}, std::pair{&lbNew1, &edtNew1}}) {
        PlaceRow(*label, *edit, kLabelLeft, kEditLeft, kEditWidth, y);
        y += kRowPitch;
    }
    for (QLineEdit* secret : {&edtOld, &edtNew, &edtNew1}) {
        secret->setMaxLength(10);
        MaskWithAsterisks(*secret);
    }
    btnOK.setGeometry(134, 128, 75, 25);
    BitBtn2.setGeometry(222, 128, 75, 25);
    btnOK.setDefault(true);
    setFixedSize(309, 164);
    connect(&btnOK, &QPushButton::clicked, this, &TFRMChangePWD::btnOKClick);
    connect(&BitBtn2, &QPushButton::clicked, this, &TFRMChangePWD::BitBtn2Click);
    connect(&connection_, &TAccountConnection::AccountEvent, this, &TFRMChangePWD::OnAccountEvent);
}

void TFRMChangePWD::Refuse(const QString& text) {
    ShowMessage(this, QMessageBox::Information, QStringLiteral("提示"), text);
}

void TFRMChangePWD::btnOKClick() {
    // These forms serve the checks only; the request carries the text exactly as typed.
    const QString oldPass = TrimmedForCheck(edtOld.text());
    const QString newPass = TrimmedForCheck(edtNew.text());
    if (TrimmedForCheck(edtID.text()).isEmpty())
        return Refuse(QStringLiteral("帐号必须输入"));
    if (oldPass.isEmpty())
        return Refuse(QStringLiteral("旧密码必须输入"));
    // The repeated password is compared as typed, so even a difference in spaces is refused.
    if (newPass.isEmpty() || edtNew.text() != edtNew1.text())
        return Refuse(QStringLiteral("两次新密码必须输入且必须保持一致"));
    if (oldPass == newPass)
        return Refuse(QStringLiteral("密码修改时新旧密码不能完全一致"));
    // Blocks a second request while the answer is pending; a refusal or closing the dialog enables
    // it again.
    btnOK.setEnabled(false);
    connection_.Client().SendChangePassWord(edtID.text().toStdString(), edtOld.text().toStdString(),
                                            edtNew.text().toStdString());
}

void TFRMChangePWD::BitBtn2Click() {
    reject();
}

// accept, reject, Escape and the window's close button all arrive here, so no password stays in
// the hidden dialog.
void TFRMChangePWD::done(int result) {
    QDialog::done(result);
    FormClose();
}

void TFRMChangePWD::FormClose() {
    for (QLineEdit* edit : {&edtID, &edtOld, &edtNew, &edtNew1})
        edit->clear();
    btnOK.setEnabled(true);
    BitBtn2.setEnabled(true);
}

// The signal carries the answers to other account requests too, so other kinds are ignored.
void TFRMChangePWD::OnAccountEvent(const TAccountEvent& event) {
    if (event.Kind == TAccountEventKind::PasswordChanged)
        accept();
    else if (event.Kind == TAccountEventKind::PasswordRefused)
        btnOK.setEnabled(true);
    else
        return;
    // By now a success has already closed the dialog, so MessageParent picks the box's parent
    // rather than the dialog being used directly.
    if (const auto message = AnswerMessage(event))
        ShowMessage(MessageParent(*this), QMessageBox::Information, message->Caption,
                    message->Text);
}

} // namespace kelp::launcher
