/*
 * Gathers the data for a new account, checks the account name and password, and sends two records
 * built from the input over the shared connection. Initializa picks the visible rows from the
 * server info and lays out the dialog again, so it can be called before each showing. A submit
 * disables the button until OnAccountEvent gets the answer: success closes the dialog, refusal
 * leaves the input for another try. done() resets the fields, since the object outlives a single
 * showing.
 */
#include "launcher/account/new_account_dialog.h"

#include "format/account/account_records.h"
#include "format/serverlist/server_info.h"
#include "launcher/account/account_connection.h"
#include "launcher/account/account_texts.h"
#include "launcher/account/dialog_parts.h"
#include "launcher/util/message_box.h"

#include <QRegularExpressionValidator>

#include <initializer_list>

namespace kelp::launcher {
namespace {

constexpr int kGroupTop = 8;
constexpr int kFirstRowTop = 16;
constexpr int kRowGap = 6;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// The birthday shown until the first close; FormClose puts kResetBirthday in its place from then
// on.
const QString kInitialBirthday = QStringLiteral("1999/09/09");
const QString kResetBirthday = QStringLiteral("2000-12-30");

} // namespace

TFrmNewAccount::TFrmNewAccount(TAccountConnection& connection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
    , GroupBox1(QStringLiteral("账号信息"))
    , lbID(QStringLiteral("帐号"))
    , lbPwd(QStringLiteral("密码"))
    , lbPwd1(QStringLiteral("确认密码"))
    , lbName(QStringLiteral("姓名"))
    , lbBtd(QStringLiteral("生日"))
    , lbQ1(QStringLiteral("问题一"))
    , lbA1(QStringLiteral("答案一"))
    , lbQ2(QStringLiteral("问题二"))
    , lbA2(QStringLiteral("答案二"))
    , lbEMail(QStringLiteral("邮箱地址"))
    , lbQQ(QStringLiteral("QQ"))
    , lbPID(QStringLiteral("身份证号码"))
    , lbMobile(QStringLiteral("手机号码"))
    , edBtd(kInitialBirthday)
    , sbOK(QStringLiteral("确定"))
    , BtnCancel(QStringLiteral("取消"))
    , connection_(connection) {
    setWindowTitle(QStringLiteral("注册新帐号"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    GroupBox1.setParent(this);
    for (QLabel* label : {&lbID, &lbPwd, &lbPwd1, &lbName, &lbBtd, &lbQ1, &lbA1, &lbQ2, &lbA2,
                          &lbEMail, &lbQQ, &lbPID, &lbMobile})
        label->setParent(&GroupBox1);
    for (QLineEdit* edit : {&edID, &edPwd, &edPwd1, &edName, &edBtd, &edQ1, &edA1, &edQ2, &edA2,
                            &edEMail, &edQQ, &edPID, &edMobile})
        edit->setParent(&GroupBox1);
    // Longer typed or pasted text is cut to these lengths, so sbOKClick checks only the lower
    // limit.
    edID.setMaxLength(20);
    edPwd.setMaxLength(10);
    edPwd1.setMaxLength(10);
    MaskWithAsterisks(edPwd);
    MaskWithAsterisks(edPwd1);
    // The pattern must match the whole text and also accepts none, so the field may stay empty.
    // The edit owns the validator.
    edQQ.setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &edQQ));
    sbOK.setParent(this);
    BtnCancel.setParent(this);
    sbOK.setDefault(true);
    connect(&sbOK, &QPushButton::clicked, this, &TFrmNewAccount::sbOKClick);
    connect(&BtnCancel, &QPushButton::clicked, this, &TFrmNewAccount::BtnCancelClick);
    // The connection lasts as long as the dialog object, so an answer can also arrive while the
    // dialog is hidden.
    connect(&connection_, &TAccountConnection::AccountEvent, this, &TFrmNewAccount::OnAccountEvent);
    // every row until a document says otherwise
    Initializa(TServerInfo());
}

// Everything is computed afresh from the visible flags, so a repeated call with other server info
// leaves no gaps from the earlier layout. Hidden rows keep their text.
void TFrmNewAccount::Initializa(const TServerInfo& AServerInfo) {
    struct Row {
        QLabel& label;
        QLineEdit& edit;
        bool visible;
    };
    // The table's order is the order on screen. Account, password and its confirmation cannot be
    // hidden, and the four question and answer rows share one switch.
    const Row rows[] = {
        {lbID, edID, true},
        {lbPwd, edPwd, true},
        {lbPwd1, edPwd1, true},
        {lbName, edName, AServerInfo.IDShowName()},
        {lbBtd, edBtd, AServerInfo.IDShowBirth()},
        {lbQ1, edQ1, AServerInfo.IDShowQS()},
        {lbA1, edA1, AServerInfo.IDShowQS()},
        {lbQ2, edQ2, AServerInfo.IDShowQS()},
        {lbA2, edA2, AServerInfo.IDShowQS()},
        {lbEMail, edEMail, AServerInfo.IDShowMail()},
        {lbQQ, edQQ, AServerInfo.IDShowQQ()},
        {lbPID, edPID, AServerInfo.IDShowID()},
        {lbMobile, edMobile, AServerInfo.IDShowMobile()},
    };
    int y = kFirstRowTop;
    for (const Row& row : rows) {
        row.label.setVisible(row.visible);
        row.edit.setVisible(row.visible);
        // Only visible rows move y. With edits 20 high, three rows start at 16, 42 and 68 and
        // leave y at 94; the group box is then 100 high and the buttons sit at 116.
        if (row.visible)
            y += PlaceRow(row.label, row.edit, kLabelLeft, kEditLeft, kEditWidth, y) + kRowGap;
    }
    GroupBox1.setGeometry(8, kGroupTop, kClientWidth - 16, y + 6);
    // Centres both buttons with 15 between them: (365 - 150 - 15) / 2 puts this one at 100 and the
    // other at 190.
    sbOK.setGeometry((kClientWidth - 2 * kButtonWidth - 15) / 2, y + 22, kButtonWidth,
                     kButtonHeight);
    BtnCancel.setGeometry(sbOK.x() + kButtonWidth + 15, y + 22, kButtonWidth, kButtonHeight);
    setFixedSize(kClientWidth, sbOK.y() + sbOK.height() + 8);
    sbOK.setEnabled(true);
    BtnCancel.setEnabled(true);
}

// Focus is set after the message, so the user lands in the field to correct.
void TFrmNewAccount::Refuse(const QString& text, QLineEdit& focus) {
    ShowMessage(this, QMessageBox::Information, QStringLiteral("提示信息"), text);
    focus.setFocus();
}

// Checks run in order and the first failure ends the click. Emptiness and length are judged on the
// trimmed text, so four blanks count as empty, while the records get the text as typed.
void TFrmNewAccount::sbOKClick() {
    const QString account = TrimmedForCheck(edID.text());
    const QString password = TrimmedForCheck(edPwd.text());
    if (account.isEmpty())
        return Refuse(QStringLiteral("账号必须输入！"), edID);
    if (CharacterCount(account) < 4)
        return Refuse(QStringLiteral("账号长度必须大于4位！"), edID);
    if (password.isEmpty())
        return Refuse(QStringLiteral("密码不可为空！"), edPwd);
    if (CharacterCount(password) < 4)
        return Refuse(QStringLiteral("密码长度必须大于4位！"), edPwd);
    // Compares the raw texts, so "abcd" and "abcd " differ although both trim to the same
    // password.
    if (edPwd.text() != edPwd1.text())
        return Refuse(QStringLiteral("两次密码输入不一致！"), edPwd);

    TNewAccountInput input;
    input.Account = edID.text().toStdString();
    input.Password = edPwd.text().toStdString();
    input.RealName = edName.text().toStdString();
    input.Birthday = edBtd.text().toStdString();
    input.Question1 = edQ1.text().toStdString();
    input.Answer1 = edA1.text().toStdString();
    input.Question2 = edQ2.text().toStdString();
    input.Answer2 = edA2.text().toStdString();
    input.EMail = edEMail.text().toStdString();
    input.QQ = edQQ.text().toStdString();
    input.IdentityCard = edPID.text().toStdString();
    input.Mobile = edMobile.text().toStdString();
    const TNewAccountRecords records = FillUserEntries(input);
    // Disabled before sending, so no second request can start while one is pending and an answer
    // handled later finds the button in its waiting state.
    sbOK.setEnabled(false);
    connection_.Client().SendNewAccount(records.Entry, records.AddInfo);
}

void TFrmNewAccount::BtnCancelClick() {
    reject();
}

// accept(), reject() and closing the window all end here, so the reset needs no other caller.
void TFrmNewAccount::done(int result) {
    QDialog::done(result);
    FormClose();
}

void TFrmNewAccount::FormClose() {
    for (QLineEdit* edit : {&edID, &edPwd, &edPwd1, &edName, &edQ1, &edA1, &edQ2, &edA2, &edEMail,
                            &edPID, &edQQ, &edMobile})
        edit->clear();
    // The birthday gets a preset instead of being emptied, because a hidden row is sent as it
    // stands.
    edBtd.setText(kResetBirthday);
    sbOK.setEnabled(true);
    BtnCancel.setEnabled(true);
}

void TFrmNewAccount::OnAccountEvent(const TAccountEvent& event) {
    // Other kinds of event on the shared connection must not close this dialog or enable its
    // button.
    if (event.Kind != TAccountEventKind::Registered &&
        event.Kind != TAccountEventKind::RegisterRefused)
        return;
    // An event without a message shows no box, but the dialog still changes state below.
    if (const auto message = AnswerMessage(event))
        ShowMessage(MessageParent(*this), QMessageBox::Information, message->Caption,
                    message->Text);
    // accept() clears the fields through done(); a refusal keeps them, so the user can change one
    // and submit again.
    if (event.Kind == TAccountEventKind::Registered)
        accept();
    else
        sbOK.setEnabled(true);
}

} // namespace kelp::launcher
