// SkinStudio speaks Chinese throughout: Qt's own dialogs, and the messages of our own wording.

#include "designer/design_intf.h"
#include "skin/qt_translations.h"
#include "studio_window_fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

namespace kelp::studio {
namespace {

using test::StudioWindowTest;
namespace c = skin::classes;

// One character from the block 4E00 to 9FFF is enough, so a mixed text such as "是(&Y)" passes; an
// empty text does not.
bool HasHan(const QString& text) {
    for (const QChar ch : text)
        if (ch.unicode() >= 0x4e00 && ch.unicode() <= 0x9fff)
            return true;
    return false;
}

TEST(QtTranslations, StandardButtonsAndFileDialogsAreChinese) {
    // The translator comes back to the caller, who has to remove and delete it at the end. Widgets
    // made from here on pick up the Chinese texts, so the box and the dialog below are built after
    // this call.
    QTranslator* translator = skin::InstallQtTranslations(*QCoreApplication::instance());
    ASSERT_TRUE(translator) << "Qt's Chinese catalogue (qt6-translations-l10n) is missing";
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel |
                         QDialogButtonBox::Ok);
    for (const auto button : {QDialogButtonBox::Yes, QDialogButtonBox::No, QDialogButtonBox::Cancel,
                              QDialogButtonBox::Ok}) {
        const QString text = box.button(button)->text();
        EXPECT_TRUE(HasHan(text)) << text.toStdString();
    }
    QFileDialog dialog;
    // Qt's own widget dialog is needed here: a native one has no QLabel children for findChild to
    // return.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        const auto* label = dialog.findChild<QLabel*>(QString::fromUtf8(name));
        ASSERT_TRUE(label) << name;
        EXPECT_TRUE(HasHan(label->text())) << name << ": " << label->text().toStdString();
    }
    // the other tests see Qt as it was
    QCoreApplication::removeTranslator(translator);
    delete translator;
    // A new box is made because a button takes its text when it is created; "&Yes" shows that the
    // catalogue is gone again.
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Yes).buttons().front()->text(),
              QStringLiteral("&Yes"));
}

TEST_F(StudioWindowTest, ANameThatIsNoIdentifierIsRefusedAsSuchNotAsTaken) {
    Act("actNew")->trigger();
    QObject* label = Place(c::TuLable(), {20, 30});
    QObject* image = Place(c::TuImage(), {120, 30});
    ASSERT_TRUE(label && image);
    designer::TuFormDesigner& designer = window->FormDesigner();
    // Turns the outcome into text: the message of the thrown error, or an empty string when the
    // name was accepted. The checks below can then compare refusals and success alike.
    const auto refusal = [&](QObject* component, const char* name) -> std::string {
        try {
            designer.SetPropertyValue({component}, "Name", std::string(name));
        } catch (const designer::EDesignPropertyError& e) {
            return e.what();
        }
        return {};
    };
    // Three ways to fail as an identifier: letters outside ASCII, a digit in front, and a space
    // inside. The word "exists" belongs to the message for a taken name, so it must not turn up
    // here.
    for (const char* invalid : {"标签一", "1label", "my label"}) {
        const QString why = QString::fromStdString(refusal(label, invalid));
        EXPECT_TRUE(why.contains(QStringLiteral("不是有效的组件名称"))) << why.toStdString();
        EXPECT_FALSE(why.contains(QStringLiteral("exists"))) << why.toStdString();
    }
    // a name really taken keeps its own words
    EXPECT_EQ(refusal(label, image->objectName().toUtf8().constData()),
              "A component named " + image->objectName().toStdString() + " already exists");
    // An underscore may lead and a digit may follow, so nothing is thrown and the empty string
    // comes back; the object name then proves that the new name was really set.
    EXPECT_EQ(refusal(label, "_Title2"), "");
    EXPECT_EQ(label->objectName(), QStringLiteral("_Title2"));
}

TEST_F(StudioWindowTest, AFileThatIsNoSkinIsNamedAsSuch) {
    Act("actNew")->trigger();
    Place(c::TuLable(), {20, 30});
    answer = QMessageBox::No; // the changed skin may go, were the file a skin
    // Short text, a longer run of one byte, and four bytes that begin like zlib data. The last
    // gets as far as looking compressed, yet the user must still read the same plain message
    // without the library's name in it.
    for (const QByteArray& content : {QByteArray("not a skin at all"), QByteArray(4096, 'x'),
                                      QByteArray::fromHex("789c0000")}) {
        // Cleared on each pass, so that the count of one below belongs to this file alone.
        messages.clear();
        QFile bad(dir.filePath(QStringLiteral("bad.skin")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(content);
        bad.close();
        opened = {bad.fileName()};
        Act("actOpen")->trigger();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("不是登陆器皮肤文件")))
            << messages[0].toStdString();
        EXPECT_FALSE(messages[0].contains(QStringLiteral("zlib"))) << messages[0].toStdString();
        // The label placed at the start is still the one child, so a failed open has not emptied
        // or replaced the form.
        EXPECT_EQ(skin::SkinChildren(Form()).size(), 1u); // the skin under design stays
    }
}

TEST_F(StudioWindowTest, UndoAndRedoNameThePropertyAsTheInspectorShowsIt) {
    Act("actNew")->trigger();
    QObject* label = Place(c::TuLable(), {20, 30});
    ASSERT_TRUE(label);
    window->FormDesigner().SetPropertyValue({label}, "Left", std::int64_t{64});
    EXPECT_EQ(Act("actUndo")->text(), QStringLiteral("撤销 左边距"));
    // Undoing moves the step to the redo side, where it has to carry the same property name behind
    // the other verb.
    Act("actUndo")->trigger();
    EXPECT_EQ(Act("actRedo")->text(), QStringLiteral("重做 左边距"));
    // the form's own rows, and the class's own name where two classes share a property
    window->FormDesigner().SetPropertyValue({&Form()}, "AlphaBlend", true);
    EXPECT_EQ(Act("actUndo")->text(), QStringLiteral("撤销 透明显示"));
    window->FormDesigner().SetPropertyValue({label}, "Caption", std::string("欢迎"));
    EXPECT_EQ(Act("actUndo")->text(), QStringLiteral("撤销 标签内容"));
}

} // namespace
} // namespace kelp::studio
