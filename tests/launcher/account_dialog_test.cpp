// The account dialogs without a server: layout, validation, reset, and the pieces the
// controller wires them with.

#include "account_test_util.h"
#include "format/serverlist/server_info.h"
#include "launcher/account/account_buttons.h"
#include "launcher/account/account_connection.h"
#include "launcher/account/account_texts.h"
#include "launcher/account/change_password_dialog.h"
#include "launcher/account/get_back_password_dialog.h"
#include "launcher/account/new_account_dialog.h"
#include "launcher/account/socket_error.h"
#include "launcher/util/centre_over.h"
#include "skin/image_button.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <vector>

namespace kelp::launcher {
namespace {

using test::MessageBoxes;

// One row of the registration form. The references point into the dialog given to Rows, so a Row
// must not outlive it.
struct Row {
    const char* name;
    QLabel& label;
    QLineEdit& edit;
};

// The order is that of the form from top to bottom. The layout test relies on it twice: it adds up
// the heights in this order and pairs entry i with visible[i]. A new row in the dialog needs its
// entry here and a value in each visible list.
std::vector<Row> Rows(TFrmNewAccount& d) {
    return {{"ID", d.lbID, d.edID},
            {"Pwd", d.lbPwd, d.edPwd},
            {"Pwd1", d.lbPwd1, d.edPwd1},
            {"Name", d.lbName, d.edName},
            {"Btd", d.lbBtd, d.edBtd},
            {"Q1", d.lbQ1, d.edQ1},
            {"A1", d.lbA1, d.edA1},
            {"Q2", d.lbQ2, d.edQ2},
            {"A2", d.lbA2, d.edA2},
            {"EMail", d.lbEMail, d.edEMail},
            {"QQ", d.lbQQ, d.edQQ},
            {"PID", d.lbPID, d.edPID},
            {"Mobile", d.lbMobile, d.edMobile}};
}

// One dialog goes through all cases, so Initializa must also bring rows back: QQ and PID are
// hidden by the second case and expected again in the third.
TEST(NewAccountDialog, LaysOutTheRowsTheDocumentShows) {
    struct Case {
        const char* what;
        std::function<void(TServerInfo&)> flags;
        std::vector<bool> visible; // per row of the table
    };
    const std::vector<Case> cases = {
        {"all", [](TServerInfo&) {}, std::vector<bool>(13, true)},
        {"no QQ, no identity card",
         [](TServerInfo& s) {
             // These two flags hide entries 10 and 11. SetIDShowID stands for the identity card
             // row, PID; the account row ID at the top stays.
             s.SetIDShowQQ(false);
             s.SetIDShowID(false);
         },
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1}},
        {"no questions",
         [](TServerInfo& s) { s.SetIDShowQS(false); },
         {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"only the first three",
         [](TServerInfo& s) {
             // Seven flags hide ten rows, because SetIDShowQS alone covers Q1, A1, Q2 and A2.
             s.SetIDShowName(false);
             s.SetIDShowBirth(false);
             s.SetIDShowQS(false);
             s.SetIDShowMail(false);
             s.SetIDShowQQ(false);
             s.SetIDShowID(false);
             s.SetIDShowMobile(false);
         },
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    TAccountConnection connection;
    TFrmNewAccount dialog(connection);
    for (const Case& c : cases) {
        TServerInfo info;
        c.flags(info);
        dialog.Initializa(info);
        // Expected top of the next visible row. Hidden rows leave it unchanged, so the rows below
        // them must close up.
        int y = 16;
        const auto rows = Rows(dialog);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            SCOPED_TRACE(std::string(c.what) + ", row " + r.name);
            // isHidden tells whether the widget itself was hidden. isVisible would be false for
            // all rows here, since the dialog is never shown. A mismatch ends the test, as the
            // positions that follow would be wrong as well.
            ASSERT_EQ(!r.edit.isHidden(), c.visible[i]);
            ASSERT_EQ(!r.label.isHidden(), c.visible[i]);
            if (!c.visible[i])
                continue;
            // x and width are fixed, while the height is taken from the edit, because it depends
            // on style and font.
            EXPECT_EQ(r.edit.geometry(), QRect(86, y, 244, r.edit.height()));
            EXPECT_EQ(r.label.x(), 16);
            // The label is centred on its edit: an edit of height 24 and a label of height 14 put
            // the label 5 below the edit's top.
            EXPECT_EQ(r.label.y(), y + (r.edit.height() - r.label.height()) / 2);
            EXPECT_EQ(r.label.buddy(), &r.edit);
            // 6 pixels separate neighbouring rows; the step after the last visible row stays in y
            // for the checks below.
            y += r.edit.height() + 6;
        }
        SCOPED_TRACE(c.what);
        // y is already one gap past the last edit. With three rows of height 20 it is 16 + 3 * 26
        // = 94, so the box is 100 high and the buttons start at 116.
        EXPECT_EQ(dialog.GroupBox1.height(), y + 6);
        EXPECT_EQ(dialog.sbOK.y(), y + 22);
        EXPECT_EQ(dialog.BtnCancel.y(), y + 22);
        EXPECT_EQ(dialog.size(), QSize(365, dialog.sbOK.y() + dialog.sbOK.height() + 8));
        EXPECT_TRUE(dialog.sbOK.isEnabled());
        EXPECT_TRUE(dialog.BtnCancel.isEnabled());
    }
}

TEST(NewAccountDialog, EditsMaskLimitAndFilterAsTheFormSays) {
    TAccountConnection connection;
    TFrmNewAccount dialog(connection);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("注册新帐号"));
    EXPECT_EQ(dialog.GroupBox1.title(), QStringLiteral("账号信息"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog.sbOK.isDefault());
    // The initial text has slashes and differs from the "2000-12-30" that closing the dialog puts
    // in.
    EXPECT_EQ(dialog.edBtd.text(), QStringLiteral("1999/09/09"));
    dialog.show();
    // keyClicks delivers key events, so length limits and input filters act as they do on a typing
    // player.
    QTest::keyClicks(&dialog.edID, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    // 26 letters are typed and the first 20 stay.
    EXPECT_EQ(dialog.edID.text(), QStringLiteral("abcdefghijklmnopqrst"));
    QTest::keyClicks(&dialog.edPwd, QStringLiteral("secret-password"));
    // 15 characters are typed and 10 stay; the mask then shows one asterisk for each.
    EXPECT_EQ(dialog.edPwd.text(), QStringLiteral("secret-pas"));
    EXPECT_EQ(dialog.edPwd.displayText(), QStringLiteral("**********"));
    QTest::keyClicks(&dialog.edPwd1, QStringLiteral("ab"));
    EXPECT_EQ(dialog.edPwd1.displayText(), QStringLiteral("**"));
    QTest::keyClicks(&dialog.edQQ, QStringLiteral("12ab3"));
    // The letters are dropped one by one, and the digit after them is still accepted.
    EXPECT_EQ(dialog.edQQ.text(), QStringLiteral("123"));
}

// The dialog with two optional rows hidden, for the record of how it looks.
TEST(NewAccountDialog, Screenshot) {
    TAccountConnection connection;
    TFrmNewAccount dialog(connection);
    TServerInfo info;
    info.SetIDShowQQ(false);
    info.SetIDShowID(false);
    dialog.Initializa(info);
    dialog.edID.setText(QStringLiteral("player01"));
    dialog.edPwd.setText(QStringLiteral("secret01"));
    dialog.edPwd1.setText(QStringLiteral("secret01"));
    dialog.edName.setText(QStringLiteral("张三"));
    dialog.edEMail.setText(QStringLiteral("player@example.com"));
    dialog.show();
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QPixmap shot = dialog.grab();
    // grab counts device pixels, the dialog logical ones: at a ratio of 2 a 365 wide dialog gives
    // a 730 wide picture.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), dialog.size());
    const QString path = QStringLiteral(KELP_BUILD_DIR "/new_account_dialog.png");
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    std::cout << "[gui] saved " << path.toStdString() << " (" << dialog.width() << "x"
              << dialog.height() << ")" << std::endl;
}

// The dialog checks account, then password, then confirmation, and shows one box for the first
// fault. The cases follow that order, each passing the checks before its own.
TEST(NewAccountDialog, ValidationStopsAtTheFirstFaultWithItsMessageAndFocus) {
    struct Case {
        QString account, password, confirmation;
        const char* message; // nullptr: passes
        const char* focus;
    };
    // Length counts characters after trimming, and four are enough: " abc " has five typed but
    // three that count. It is not bytes either, since "张三李" fails although it takes six in GBK.
    // The confirmation is compared untrimmed, so " abcd" and "abcd" differ.
    const Case cases[] = {
        {"", "abcd", "abcd", "账号必须输入！", "ID"},
        {"   ", "abcd", "abcd", "账号必须输入！", "ID"},
        {"abc", "abcd", "abcd", "账号长度必须大于4位！", "ID"},
        {" abc ", "abcd", "abcd", "账号长度必须大于4位！", "ID"},
        {"张三李", "abcd", "abcd", "账号长度必须大于4位！", "ID"},
        {"abcd", "", "", "密码不可为空！", "Pwd"},
        {"abcd", "    ", "    ", "密码不可为空！", "Pwd"},
        {"abcd", " abc ", " abc ", "密码长度必须大于4位！", "Pwd"},
        {"abcd", "abcd", "abce", "两次密码输入不一致！", "Pwd"},
        {"abcd", " abcd", "abcd", "两次密码输入不一致！", "Pwd"},
        {"abcd", "abcd", "abcd", nullptr, nullptr},
        {"张三李四", " abcd ", " abcd ", nullptr, nullptr},
    };
    TAccountConnection connection; // not connected: a request that passes is dropped
    TFrmNewAccount dialog(connection);
    dialog.show();
    for (const Case& c : cases) {
        SCOPED_TRACE("account \"" + c.account.toStdString() + "\", password \"" +
                     c.password.toStdString() + "\"");
        // A new recorder for each case, so that shown holds this case's boxes alone.
        MessageBoxes boxes;
        dialog.edID.setText(c.account);
        dialog.edPwd.setText(c.password);
        dialog.edPwd1.setText(c.confirmation);
        // The focus starts on a field that validation does not pick, so finding it on edID or
        // edPwd afterwards proves that the click moved it.
        dialog.edName.setFocus();
        dialog.sbOK.click();
        if (!c.message) {
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.Last().toStdString();
            // A request that passes locks the button until an answer arrives. None can arrive
            // here, so the reject below has to unlock it.
            EXPECT_FALSE(dialog.sbOK.isEnabled());
            dialog.reject(); // closing resets and enables the button again
            dialog.show();
            EXPECT_TRUE(dialog.sbOK.isEnabled());
            EXPECT_EQ(dialog.edID.text(), QString());
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1);
        // The recorder keeps a box as its title, a bar and its text.
        EXPECT_EQ(boxes.Last(), QStringLiteral("提示信息|") + QString::fromUtf8(c.message));
        EXPECT_TRUE(dialog.sbOK.isEnabled());
        // A mismatch sends the player back to the first password field, not to the confirmation.
        EXPECT_EQ(dialog.focusWidget(),
                  std::string(c.focus) == "ID" ? &dialog.edID : &dialog.edPwd);
        EXPECT_EQ(dialog.edID.text(), c.account); // the player's input stays
    }
}

TEST(NewAccountDialog, ClosingResetsEveryFieldAndTheBirthday) {
    TAccountConnection connection;
    TFrmNewAccount dialog(connection);
    dialog.show();
    // Filling all rows first makes sure that an empty field afterwards comes from the reset and
    // was not empty all along.
    for (const Row& r : Rows(dialog))
        r.edit.setText(QStringLiteral("1234"));
    // Imitates a request still waiting for its answer; closing must unlock the button as well.
    dialog.sbOK.setEnabled(false);
    dialog.BtnCancel.click();
    EXPECT_FALSE(dialog.isVisible());
    // The birthday row is recognised by the address of its edit. It is the one field that gets a
    // default instead of becoming empty.
    for (const Row& r : Rows(dialog))
        EXPECT_EQ(r.edit.text(),
                  &r.edit == &dialog.edBtd ? QStringLiteral("2000-12-30") : QString())
            << r.name;
    EXPECT_TRUE(dialog.sbOK.isEnabled());
    // the window's own close button and Escape go the same way
    dialog.show();
    // Each further way of closing starts from a shown dialog with new text, so the emptiness left
    // by the previous round cannot pass for a reset.
    dialog.edID.setText(QStringLiteral("x"));
    dialog.close();
    EXPECT_EQ(dialog.edID.text(), QString());
    dialog.show();
    dialog.edID.setText(QStringLiteral("y"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.edID.text(), QString());
}

TEST(ChangePasswordDialog, ValidatesWithoutMovingTheFocus) {
    struct Case {
        QString account, oldPass, newPass, confirmation;
        const char* message;
    };
    // The checks run in this order: account, old password, new password with its confirmation, new
    // against old. Blank and differing new passwords share one message. The confirmation is
    // compared as typed, so "new1 " and "new1" differ, whereas " same " counts as equal to the old
    // "same".
    const Case cases[] = {
        {" ", "old1", "new1", "new1", "帐号必须输入"},
        {"abcd", "  ", "new1", "new1", "旧密码必须输入"},
        {"abcd", "old1", " ", " ", "两次新密码必须输入且必须保持一致"},
        {"abcd", "old1", "new1", "new2", "两次新密码必须输入且必须保持一致"},
        {"abcd", "old1", "new1 ", "new1", "两次新密码必须输入且必须保持一致"},
        {"abcd", "same", "same", "same", "密码修改时新旧密码不能完全一致"},
        {"abcd", "same", " same ", " same ", "密码修改时新旧密码不能完全一致"},
        {"abcd", "old1", "new1", "new1", nullptr},
    };
    TAccountConnection connection;
    TFRMChangePWD dialog(connection);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改密码"));
    EXPECT_EQ(dialog.size(), QSize(309, 164));
    dialog.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "passes");
        MessageBoxes boxes;
        dialog.edtID.setText(c.account);
        dialog.edtOld.setText(c.oldPass);
        dialog.edtNew.setText(c.newPass);
        dialog.edtNew1.setText(c.confirmation);
        // Unlike in the registration dialog, the focus must still be here after a fault, so it is
        // set to a known field before the click.
        dialog.edtNew1.setFocus();
        dialog.btnOK.click();
        EXPECT_EQ(dialog.focusWidget(), &dialog.edtNew1);
        if (!c.message) {
            EXPECT_TRUE(boxes.shown.isEmpty());
            // The passing case has to come last: its button stays locked, and a click on a locked
            // button in a later case would do nothing.
            EXPECT_FALSE(dialog.btnOK.isEnabled());
            continue;
        }
        EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("提示|") + QString::fromUtf8(c.message)});
        EXPECT_TRUE(dialog.btnOK.isEnabled());
    }
    // The fields still hold the last case, so the mask covers the four characters of "old1".
    EXPECT_EQ(dialog.edtOld.displayText(), QStringLiteral("****"));
    // Closing unlocks the button left waiting by the passing case and empties all four fields.
    dialog.BitBtn2.click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.btnOK.isEnabled());
    for (const QLineEdit* e : {&dialog.edtID, &dialog.edtOld, &dialog.edtNew, &dialog.edtNew1})
        EXPECT_EQ(e->text(), QString());
}

// When a field is tested, those before it hold "x" and pass. A check made out of order would
// therefore show another field's message. Both questions are checked before both answers.
TEST(GetBackPasswordDialog, ChecksTheSevenFieldsInOrderAndStaysWaiting) {
    TAccountConnection connection;
    TfrmGetBackPwd dialog(connection);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("找回密码"));
    EXPECT_EQ(dialog.size(), QSize(309, 246));
    dialog.show();
    // filled one by one in the order of the checks; each step shows the next message
    const std::pair<QLineEdit*, const char*> order[] = {
        {&dialog.edtID, "帐号不能为空"},   {&dialog.edBtd, "生日不能为空"},
        {&dialog.edQ1, "问题1不能为空"},   {&dialog.edQ2, "问题2不能为空"},
        {&dialog.edA1, "答案1不能为空"},   {&dialog.edA2, "答案2不能为空"},
        {&dialog.edPwd, "新密码不能为空"},
    };
    for (const auto& [edit, message] : order) {
        MessageBoxes boxes;
        // Blanks and tabs alone count as empty.
        edit->setText(QStringLiteral(" \t"));
        dialog.btnOK.click();
        EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("提示|") + QString::fromUtf8(message)});
        // One character is enough to pass; this dialog applies no minimum length, not even to the
        // new password.
        edit->setText(QStringLiteral("x"));
    }
    // The new password is readable here, unlike in the other two dialogs.
    EXPECT_EQ(dialog.edPwd.echoMode(), QLineEdit::Normal);
    MessageBoxes boxes;
    dialog.btnOK.click();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(dialog.btnOK.isEnabled()); // no answer ever comes
    // Since no answer unlocks the button, closing is what makes the dialog usable again; it also
    // clears the fields.
    dialog.reject();
    EXPECT_TRUE(dialog.btnOK.isEnabled());
    EXPECT_EQ(dialog.edQ2.text(), QString());
}

TEST(AccountDialogs, CentreOverTruncatesTowardZero) {
    struct Case {
        QRect window;
        QSize dialog;
        QPoint expected;
    };
    // Half the difference in size is added to the window's corner. First case: 100 + (800 - 365) /
    // 2 = 100 + 217 = 317 across and 50 + 150 = 200 down. Last case: the dialog is higher than the
    // window, so y is -20 + (40 - 100) / 2 = -50.
    const Case cases[] = {
        {{100, 50, 800, 600}, {365, 300}, {317, 200}},
        {{0, 0, 801, 601}, {300, 200}, {250, 200}},
        // wider than the window by an odd amount: -51 div 2 is -25, not -26
        {{10, 10, 100, 100}, {151, 151}, {-15, -15}},
        {{-500, -20, 300, 40}, {100, 100}, {-400, -50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentredPosition(QRect(QPoint(0, 0), c.dialog), c.window), c.expected);

    QWidget window;
    window.setGeometry(100, 80, 800, 600);
    window.show();
    TAccountConnection connection;
    TFRMChangePWD dialog(connection, &window);
    QPoint shownAt;
    // ExecCentredOver blocks until the dialog closes, so the timer is set beforehand and fires
    // inside its event loop. It notes the position while the dialog is open, then closes it;
    // without the reject the test would hang.
    QTimer::singleShot(0, &dialog, [&] {
        shownAt = dialog.frameGeometry().topLeft();
        dialog.reject();
    });
    EXPECT_EQ(ExecCentredOver(dialog, window), QDialog::Rejected);
    // Frames are measured on both sides, window decorations included, to match the frame position
    // noted in the timer.
    const QRect outer = window.frameGeometry();
    const QSize size = dialog.frameGeometry().size();
    EXPECT_EQ(shownAt, outer.topLeft() + QPoint((outer.width() - size.width()) / 2,
                                                (outer.height() - size.height()) / 2));
}

TEST(AccountDialogs, ButtonsSwitchTogetherAndNoOthers) {
    QWidget window;
    // Two of the buttons sit in this panel, one level deeper, so the switch must reach nested
    // children too. window owns the panel; the buttons on the stack are declared later and so are
    // destroyed first, which removes them from their parents before those delete their children.
    auto* panel = new QWidget(&window);
    skin::TuStartBtton start(panel);
    skin::TuRegisterButton reg(&window);
    skin::TuChangePassButton change(&window);
    skin::TuGetBackPassButton getBack(panel);
    skin::TuCloseButton close(&window);
    const std::vector<QWidget*> account = {&start, &reg, &change, &getBack};
    SetAccountButtonsEnabled(window, false);
    for (QWidget* b : account)
        EXPECT_FALSE(b->isEnabled()) << b->metaObject()->className();
    // The close button belongs to the same window and must stay usable while the account buttons
    // are locked.
    EXPECT_TRUE(close.isEnabled());
    SetAccountButtonsEnabled(window, true);
    for (QWidget* b : account)
        EXPECT_TRUE(b->isEnabled()) << b->metaObject()->className();
}

TEST(AccountTexts, StatusLinesAndAnswerBoxes) {
    // An operation on something that is not a socket yields no status text. A timeout and a
    // refusal read the same to the player, while an unknown host has wording of its own.
    EXPECT_EQ(AccountStatusTexts::ConnectionFailed(kWsaNotSocket), QString());
    EXPECT_EQ(AccountStatusTexts::ConnectionFailed(kWsaTimedOut),
              AccountStatusTexts::ConnectionFailed(kWsaConnectionRefused));
    EXPECT_NE(AccountStatusTexts::ConnectionFailed(kWsaHostNotFound),
              AccountStatusTexts::ConnectionFailed(kWsaTimedOut));
    EXPECT_FALSE(AccountStatusTexts::ConnectionFailed(kWsaHostNotFound).isEmpty());
    EXPECT_NE(AccountStatusTexts::Disconnected(true), AccountStatusTexts::Disconnected(false));

    // The box for a refused registration names the account and has exactly one line break.
    TAccountEvent taken{TAccountEventKind::RegisterRefused, 0, 0, "张三01"};
    const auto takenBox = AnswerMessage(taken);
    ASSERT_TRUE(takenBox);
    EXPECT_TRUE(takenBox->Text.contains(QStringLiteral("张三01")));
    EXPECT_EQ(takenBox->Text.count(QLatin1Char('\n')), 1);
    // 42 stands for a reason without wording of its own; its number then ends the text.
    TAccountEvent odd{TAccountEventKind::PasswordRefused, 42, 0, {}};
    ASSERT_TRUE(AnswerMessage(odd));
    EXPECT_TRUE(AnswerMessage(odd)->Text.endsWith(QStringLiteral("42")));
    // every named reason has its own wording, apart from that of unknown reasons
    const std::pair<TAccountEventKind, std::vector<int>> named[] = {
        {TAccountEventKind::RegisterRefused, {-2, 0, 1}},
        {TAccountEventKind::PasswordRefused, {-2, -1, 0}},
    };
    for (const auto& [kind, numbers] : named) {
        // The list starts with the text for an unknown reason, 7. If each named reason has its own
        // wording, removing duplicates removes nothing, and three reasons leave four texts. The
        // account is "a" so that the digit 7 can come from the reason number alone.
        QStringList texts{AnswerMessage({kind, 7, 0, "a"})->Text};
        for (int number : numbers)
            texts << AnswerMessage({kind, number, 0, "a"})->Text;
        texts.removeDuplicates();
        EXPECT_EQ(texts.size(), static_cast<qsizetype>(numbers.size() + 1));
        EXPECT_EQ(texts.filter(QStringLiteral("7")).size(), 1);
    }
    // A new session key is handled without telling the player, so there is no box for it.
    EXPECT_FALSE(AnswerMessage({TAccountEventKind::SessionKey, 0, 5, {}}));
}

TEST(AccountConnection, SocketErrorsAndServerKeys) {
    // Qt's socket errors are mapped to the Winsock numbers that the status texts are chosen by.
    EXPECT_EQ(WinSockError(QAbstractSocket::ConnectionRefusedError), 10061);
    EXPECT_EQ(WinSockError(QAbstractSocket::SocketTimeoutError), 10060);
    EXPECT_EQ(WinSockError(QAbstractSocket::OperationError), 10038);
    EXPECT_EQ(WinSockError(QAbstractSocket::HostNotFoundError), 11001);

    struct Case {
        const char* key;
        std::optional<std::uint16_t> expected;
    };
    // Leading blanks and one sign are accepted; a trailing blank, a second sign or a hex prefix is
    // not. The number is then reduced to 16 bits: 70000 gives 4464 and -1 gives 0xFFFF.
    // 99999999999 does not fit into 32 bits and is refused instead of being reduced.
    const Case cases[] = {
        {"", std::nullopt},     {"4660", 4660},
        {"  4660", 4660},       {"+7", 7},
        {"65536", 0},           {"70000", 70000 - 65536},
        {"-1", 0xFFFF},         {"12ab", std::nullopt},
        {"0x10", std::nullopt}, {"4660 ", std::nullopt},
        {"+-3", std::nullopt},  {"99999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerSessionKey(c.key), c.expected) << c.key;
}

} // namespace
} // namespace kelp::launcher
