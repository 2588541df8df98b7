/*
 * Runs the address dialog against a real settings file in a temporary folder. Each test fills the
 * line edits, clicks OK or closes the dialog, and then compares the bytes on disk, the dialog's
 * result or what a second dialog reads from the same file. A dialog built with Record() reports
 * its refusals into messages, where they can be counted.
 */
#include "studio/list_addresses_editor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace kelp::studio {
namespace {

// A private XDG_CONFIG_HOME for each test, so the operator's own settings stay untouched.
class ListAddressesEditorTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // The setenv() below may invalidate the pointer from getenv(), so the value is copied. An
        // unset variable leaves saved empty, which TearDown() must tell apart from one set to an
        // empty string.
        if (old)
            saved = old;
        ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
        // Asked for only after the variable points at the temporary folder, because the path is
        // built from it.
        file = SkinStudioSettingsPath();
    }
    void TearDown() override {
        if (saved)
            ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    QByteArray Contents() const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Store(const QByteArray& bytes) const {
        // QFile::open() creates a file but not its folders, and no dialog has made them yet when a
        // test stores its own starting content.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TfrmLoginSrvList::Inform Record() {
        return [this](QWidget*, const QString& text) { messages.push_back(text); };
    }

    QTemporaryDir config;
    std::optional<std::string> saved;
    QString file;
    std::vector<QString> messages;
};

TEST_F(ListAddressesEditorTest, FirstUseCreatesTheKeysInTheConfigFolder) {
    EXPECT_EQ(file, config.path() + QStringLiteral("/kelp/SkinStudio.ini"));
    TfrmLoginSrvList dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("登录器列表地址"));
    EXPECT_EQ(dialog.btn_OK()->text(), QStringLiteral("确认"));
    EXPECT_TRUE(dialog.edt_First()->text().isEmpty());
    EXPECT_TRUE(dialog.edt_ThridURL()->text().isEmpty());
    EXPECT_EQ(Contents(), QByteArray("[Config]\nGameList1=\nGameList2=\nGameList3=\n"));
}

TEST_F(ListAddressesEditorTest, ConfirmedAddressesOpenTheNextDialog) {
    {
        TfrmLoginSrvList dialog(file, nullptr, Record());
        dialog.edt_First()->setText(QStringLiteral("http://list.example.com/服务器.txt"));
        dialog.edt_ThridURL()->setText(QStringLiteral("https://backup.example.com:8443/l.txt"));
        dialog.btn_OK()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The three addresses are joined by CR LF and the empty second one keeps its line. With
        // the last two empty, the text further down still ends in both separators.
        EXPECT_EQ(dialog.ListText(), QStringLiteral("http://list.example.com/服务器.txt\r\n\r\n"
                                                    "https://backup.example.com:8443/l.txt"));
    }
    TfrmLoginSrvList next(file, nullptr, Record());
    EXPECT_EQ(next.Addresses(),
              (ListAddresses{QStringLiteral("http://list.example.com/服务器.txt"), QString(),
                             QStringLiteral("https://backup.example.com:8443/l.txt")}));
    next.edt_Second()->clear();
    next.edt_ThridURL()->clear();
    next.btn_OK()->click();
    EXPECT_EQ(next.ListText(), QStringLiteral("http://list.example.com/服务器.txt\r\n\r\n"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ListAddressesEditorTest, ClosingWithoutConfirmingForgetsTheEdits) {
    WriteListAddresses(file, {QStringLiteral("http://a.example/l.txt"), QString(), QString()});
    const QByteArray before = Contents();
    TfrmLoginSrvList dialog(file, nullptr, Record());
    // A QDialog turns close() into reject() only while it is visible. Rejected is also its initial
    // result, so the unchanged bytes are the stronger check.
    dialog.show();
    dialog.edt_First()->setText(QStringLiteral("http://b.example/l.txt"));
    dialog.close();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Contents(), before);
}

TEST_F(ListAddressesEditorTest, OtherSettingsSurviveAWrite) {
    Store("; kept\r\n[Window]\r\nLeft=10\r\n\r\n[config]\r\ngamelist2=http://old/\r\nTheme=dark\r\n"
          "\r\n[Tail]\r\nX=1\r\n");
    TfrmLoginSrvList dialog(file, nullptr, Record());
    EXPECT_EQ(dialog.edt_Second()->text(), QStringLiteral("http://old/"));
    dialog.edt_First()->setText(QStringLiteral("http://new.example/"));
    dialog.btn_OK()->click();
    // Section and key match without regard to case. gamelist2 is rewritten in place as GameList2,
    // the two missing keys go after Theme and before the section's blank line, and CR LF turns
    // into LF throughout. The comment line and the other sections keep their content and order.
    EXPECT_EQ(Contents(),
              QByteArray("; kept\n[Window]\nLeft=10\n\n[config]\nGameList2=http://old/\n"
                         "Theme=dark\nGameList1=http://new.example/\nGameList3=\n\n"
                         "[Tail]\nX=1\n"));
}

TEST_F(ListAddressesEditorTest, DamagedOrMissingFileGivesEmptyFields) {
    // not text at all: left as it is until the operator confirms new addresses
    const QByteArray damaged("\xff\xfe[\0C\0o\0n\0f\0i\0g\0]\0", 18);
    // The data contains zero bytes, so its length is given: 2 leading bytes and 8 characters of 2
    // bytes each make 18. Without it QByteArray would stop at the first zero.
    Store(damaged);
    {
        TfrmLoginSrvList dialog(file, nullptr, Record());
        EXPECT_EQ(dialog.Addresses(), ListAddresses{});
        EXPECT_EQ(Contents(), damaged);
        dialog.edt_First()->setText(QStringLiteral("http://a.example/"));
        dialog.btn_OK()->click();
        EXPECT_EQ(Contents(), QByteArray("[Config]\nGameList1=http://a.example/\nGameList2=\n"
                                         "GameList3=\n"));
    }
    QFile::remove(file);
    TfrmLoginSrvList fresh(file, nullptr, Record());
    EXPECT_EQ(fresh.Addresses(), ListAddresses{});
}

TEST_F(ListAddressesEditorTest, OnlyAddressesALauncherCanFetchAreConfirmed) {
    struct Case {
        QString address;
        int field;
        bool accepted;
    };
    // The first address is required, the others may be empty, and the scheme may be in capitals.
    // The length limit counts the whole address: 13 characters before the padding plus 242 make
    // 255, while 243 make 256 and are refused.
    const Case cases[] = {
        {QStringLiteral("https://example.com/list.txt"), 0, true},
        {QStringLiteral("HTTP://EXAMPLE.COM/l"), 1, true},
        {QString(), 2, true},
        {QString(), 0, false},
        {QStringLiteral("ftp://example.com/list.txt"), 0, false},
        {QStringLiteral("file:///etc/passwd"), 1, false},
        {QStringLiteral("example.com/list.txt"), 0, false},
        {QStringLiteral("http://"), 2, false},
        {QStringLiteral(" http://example.com/"), 0, false},
        {QStringLiteral("http://example.com/a b"), 1, false},
        {QStringLiteral("http://e.com/") + QString(242, u'a'), 0, true}, // 255 characters
        {QStringLiteral("http://e.com/") + QString(243, u'a'), 0, false},
        {QStringLiteral("http://e.com/\U0001F600"), 0, false}, // not in the code page
    };
    // The cases share one settings file, so an accepted case leaves its addresses for the next.
    // The first field gets a good address before the tested one is set, so a refusal in field 1 or
    // 2 cannot come from an empty first field.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        messages.clear();
        TfrmLoginSrvList dialog(file, nullptr, Record());
        dialog.edt_First()->setText(QStringLiteral("http://main.example/"));
        QLineEdit* edits[] = {dialog.edt_First(), dialog.edt_Second(), dialog.edt_ThridURL()};
        edits[c.field]->setText(c.address);
        dialog.btn_OK()->click();
        EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(messages.size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            // A refused address must not have reached the file. This works for the empty first
            // address too, since the accepted cases before it stored one that is not empty.
            EXPECT_NE(ReadListAddresses(file).addresses[static_cast<std::size_t>(c.field)],
                      c.address);
        }
    }
}

} // namespace
} // namespace kelp::studio
