/*
 * Collects an account name, birthday, two questions with answers and a new password, and passes
 * them to the account client once none is blank. The constructor builds the fixed layout and wires
 * the buttons. Submitting disables the button, and done() empties the fields and enables it again,
 * which matters because the launcher keeps the dialog object for later use.
 */
#include "launcher/account/get_back_password_dialog.h"

#include "launcher/account/account_connection.h"
#include "launcher/account/dialog_parts.h"
#include "launcher/util/message_box.h"

#include <initializer_list>

namespace kelp::launcher {
namespace {

constexpr int kLabelLeft = 56;
constexpr int kEditLeft = 140;
constexpr int kEditWidth = 155;
constexpr int kRowPitch = 27;

} // namespace

TfrmGetBackPwd::TfrmGetBackPwd(TAccountConnection& connection, QWidget* parent)
    : QDialog(parent)
    , lbID(QStringLiteral("帐号"))
    , lbBtd(QStringLiteral("生日"))
    , lbQ1(QStringLiteral("问题一"))
    , lbA1(QStringLiteral("答案一"))
    , lbQ2(QStringLiteral("问题二"))
    , lbA2(QStringLiteral("答案二"))
    , lbPwd(QStringLiteral("新的密码"))
    , btnOK(QStringLiteral("提交"))
    , BitBtn2(QStringLiteral("取消"))
    , connection_(connection) {
    setWindowTitle(QStringLiteral("找回密码"));
    // The widgets are members, so they are destroyed before the QDialog base and detach
    // themselves; the base then finds none of them left to delete.
    for (QWidget* child : std::initializer_list<QWidget*>{
             &Image1, &lbID, &lbBtd, &lbQ1, &lbA1, &lbQ2, &lbA2, &lbPwd, &edtID, &edBtd, &edQ1,
             &edA1, &edQ2, &edA2, &edPwd, &btnOK, &BitBtn2})
        child->setParent(this);
    PlaceDialogPicture(Image1, 12, 12);
    int y = 12;
    for (auto [label, edit] :
         {std::pair{&lbID, &edtID}, std::pair{&lbBtd, &edBtd}, std::pair{&lbQ1, &edQ1},
          std::pair{&lbA1, &edA1}, std::pair{&lbQ2, &edQ2}, std::pair{&lbA2, &edA2},
          std::pair{&lbPwd, &edPwd}}) {
        // Rows advance by the fixed pitch, not by the returned height: seven rows start at 12, 39
        // and so on to 174, above the buttons at 210.
        PlaceRow(*label, *edit, kLabelLeft, kEditLeft, kEditWidth, y);
        y += kRowPitch;
    }
    btnOK.setGeometry(134, 210, 75, 25);
    BitBtn2.setGeometry(222, 210, 75, 25);
    btnOK.setDefault(true);
    resize(309, 246);
    connect(&btnOK, &QPushButton::clicked, this, &TfrmGetBackPwd::btnOKClick);
    connect(&BitBtn2, &QPushButton::clicked, this, &TfrmGetBackPwd::BitBtn2Click);
}

void TfrmGetBackPwd::btnOKClick() {
    const std::pair<const QLineEdit*, QString> checks[] = {
        {&edtID, QStringLiteral("帐号不能为空")},   {&edBtd, QStringLiteral("生日不能为空")},
        {&edQ1, QStringLiteral("问题1不能为空")},   {&edQ2, QStringLiteral("问题2不能为空")},
        {&edA1, QStringLiteral("答案1不能为空")},   {&edA2, QStringLiteral("答案2不能为空")},
        {&edPwd, QStringLiteral("新密码不能为空")},
    };
    // The first blank field stops the submit, in the order of the table: both questions come
    // before the answers. Trimming serves the check only, and the text is sent as typed.
    for (const auto& [edit, text] : checks)
        if (TrimmedForCheck(edit->text()).isEmpty()) {
            ShowMessage(this, QMessageBox::Information, QStringLiteral("提示"), text);
            return;
        }
    btnOK.setEnabled(false);
    // After the birthday the order runs backwards: answer 2, question 2, answer 1, question 1. All
    // are strings, so a swapped pair would still compile.
    connection_.Client().SendGetBackPassWord(edtID.text().toStdString(), edPwd.text().toStdString(),
                                             edBtd.text().toStdString(), edA2.text().toStdString(),
                                             edQ2.text().toStdString(), edA1.text().toStdString(),
                                             edQ1.text().toStdString());
}

void TfrmGetBackPwd::BitBtn2Click() {
    reject();
}

// reject() ends here too. The base call comes first, so slots on finished or rejected still see
// the typed text.
void TfrmGetBackPwd::done(int result) {
    QDialog::done(result);
    FormClose();
}

void TfrmGetBackPwd::FormClose() {
    for (QLineEdit* edit : {&edtID, &edBtd, &edQ1, &edA1, &edQ2, &edA2, &edPwd})
        edit->clear();
    btnOK.setEnabled(true);
    BitBtn2.setEnabled(true);
}

} // namespace kelp::launcher
