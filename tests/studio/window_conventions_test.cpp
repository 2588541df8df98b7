// What a desktop program is expected to do where the designer's own rules say nothing: fit the
// screen and come back as it was left, keys and mnemonics, the modified marker, dropped files,
// one skin extension, an editing menu that follows the selection, a preview that can be seen
// and closed, and colours that follow the theme.

#include "studio/component_list.h"
#include "studio/form_design_container.h"
#include "studio/studio_settings.h"
#include "studio_window_fixture.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>

namespace kelp::studio {
namespace {

using test::StudioWindowTest;
namespace c = skin::classes;

QPalette DarkPalette() {
    QPalette dark;
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, QColor(0x20, 0x22, 0x25));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xe8, 0xe8, 0xe8));
    return dark;
}

TEST_F(StudioWindowTest, TheWindowFitsItsScreenAndComesBackAsItWasLeft) {
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on "
        << available.width() << "x" << available.height();
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - available.center().x()), 1);

    window->resize(640, 480);
    window->move(available.topLeft() + QPoint(30, 20));
    window->findChild<QDockWidget*>(QStringLiteral("dpComponents"))->setFloating(true);
    const QRect left = window->geometry();
    ASSERT_TRUE(window->close());
    Make();
    EXPECT_EQ(window->geometry(), left);
    EXPECT_TRUE(window->findChild<QDockWidget*>(QStringLiteral("dpComponents"))->isFloating());
    // the list addresses and recent skins beside it stay as they were
    EXPECT_TRUE(WriteListAddresses(SettingsFile(), {QStringLiteral("http://a/1.txt")}));
    ASSERT_TRUE(window->close());
    Make();
    EXPECT_EQ(window->geometry(), left);
    EXPECT_EQ(ReadListAddresses(SettingsFile()).addresses[0], QStringLiteral("http://a/1.txt"));
}

TEST_F(StudioWindowTest, FileCommandsAnswerTheirKeysAndTheMenusTheirMnemonics) {
    QStringList menus;
    for (QAction* menu : window->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus.mid(0, 2),
              (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("编辑(&E)")}));
    EXPECT_EQ(Act("actSaveAs")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_TRUE(Act("actClose")->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
    EXPECT_TRUE(Act("actClose")->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));

    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(window->SkinForm());
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("open")});
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(asked.size(), 2u);
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(StudioWindowTest, TheTitleMarksUnsavedChangesAndSkinsAreSavedAsDotSkin) {
    Act("actNew")->trigger();
    EXPECT_FALSE(window->isWindowModified());
    Place(c::TuLable(), {20, 30});
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("[*]")));
    saved = {dir.filePath(QStringLiteral("first.skin"))};
    ASSERT_TRUE(window->Save());
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(saveSuffix, QStringLiteral("skin"));
    EXPECT_TRUE(saveFilter.contains(QStringLiteral("*.skin"))) << saveFilter.toStdString();
    EXPECT_TRUE(saveFilter.contains(QStringLiteral("*.skn"))) << saveFilter.toStdString();
}

TEST_F(StudioWindowTest, ASkinDroppedOnTheWindowOpensOnceTheChangedOneIsSetAside) {
    const QString first = SavedSkin("dropped.skin");
    Act("actNew")->trigger();
    Place(c::TuImage(), {50, 50});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(first)});
    QWidget* target = window->FormContainer().viewport();
    const QPoint at(5, 5);
    const auto drop = [&] {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        QCoreApplication::processEvents(); // asked once the drop is over
    };
    answer = QMessageBox::Cancel;
    drop();
    EXPECT_EQ(asked.back(), QStringLiteral("close"));
    EXPECT_TRUE(window->FileName().isEmpty());
    answer = QMessageBox::No;
    drop();
    EXPECT_EQ(window->FileName(), QFileInfo(first).absoluteFilePath());
    EXPECT_FALSE(window->Changed());

    // not a file: not taken
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(at, Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(StudioWindowTest, TheEditMenuFollowsTheSelectionAndLeavesItsKeysToTheDesigner) {
    const char* const selectionCommands[] = {"actCut", "actCopy", "actDelete"};
    for (const char* name : selectionCommands)
        EXPECT_FALSE(Act(name)->isEnabled()) << name;
    Act("actNew")->trigger();
    for (const char* name : selectionCommands)
        EXPECT_FALSE(Act(name)->isEnabled()) << name << " with only the form";
    QObject* label = Place(c::TuLable(), {20, 30});
    ASSERT_TRUE(label);
    for (const char* name : selectionCommands)
        EXPECT_TRUE(Act(name)->isEnabled()) << name;
    const std::pair<const char*, QKeySequence> keys[] = {
        {"actCut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"actCopy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"actPaste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"actDelete", QKeySequence(Qt::Key_Delete)},
        {"actSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const auto& [name, key] : keys)
        EXPECT_EQ(Act(name)->shortcut(), key) << name;

    // the designer's own keys on the form run each command once
    QApplication::setActiveWindow(window.get());
    Form().setFocus();
    QTest::keyClick(&Form(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Act("actPaste")->isEnabled());
    QTest::keyClick(&Form(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(skin::SkinChildren(Form()).size(), 2u);
    // and the menu's entries do what they say
    Act("actCopy")->trigger();
    Act("actPaste")->trigger();
    EXPECT_EQ(skin::SkinChildren(Form()).size(), 3u);
}

TEST_F(StudioWindowTest, ARecentSkinThatHasGoneSaysSoAndLeavesTheList) {
    const QString gone = SavedSkin("gone.skin");
    const QString kept = SavedSkin("kept.skin");
    ASSERT_EQ(window->RecentFiles(), (QStringList{kept, gone}));
    ASSERT_TRUE(QFile::remove(gone));
    emit window->RecentMenu().aboutToShow();
    QAction* entry = nullptr;
    for (QAction* action : window->RecentMenu().actions())
        if (action->text() == gone)
            entry = action;
    ASSERT_TRUE(entry);
    entry->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(gone) && messages[0].contains(QStringLiteral("不存在")))
        << messages[0].toStdString();
    EXPECT_EQ(window->RecentFiles(), QStringList{kept});
    EXPECT_EQ(ReadRecentFiles(SettingsFile()), QStringList{kept});
    EXPECT_EQ(window->FileName(), kept); // the skin under design stays
}

TEST_F(StudioWindowTest, APreviewStandsApartFromTheDesignerAndClosesByEscOrItsMark) {
    Act("actNew")->trigger();
    Place(c::TuCloseButton(), {20, 30});
    skin::TuForm* one = window->Preview();
    skin::TuForm* two = window->Preview();
    ASSERT_TRUE(one && two);
    const QPoint designed = Form().mapToGlobal(QPoint(0, 0));
    EXPECT_NE(one->pos(), designed);
    EXPECT_NE(two->pos(), one->pos());
    EXPECT_TRUE(one->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->screen()->availableGeometry().contains(two->frameGeometry()));

    auto* mark = one->findChild<QToolButton*>(QStringLiteral("previewClose"));
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_LE(one->width() - mark->geometry().right(), 12);
    EXPECT_LE(mark->geometry().top(), 8);
    // above every component of the skin
    EXPECT_EQ(one->childAt(mark->geometry().center()), mark);
    QTest::mouseClick(mark, Qt::LeftButton);
    EXPECT_FALSE(one->isVisible());

    // the newest takes the keys at once
    EXPECT_TRUE(QTest::qWaitForWindowActive(two));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : two,
                    Qt::Key_Escape);
    EXPECT_FALSE(two->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->Previews()[0].isNull() && window->Previews()[1].isNull());
}

TEST_F(StudioWindowTest, RulersAndPaletteIconsStayReadableOnADarkTheme) {
    Act("actNew")->trigger();
    window->FormContainer().setPalette(DarkPalette());
    const QImage shot = window->FormContainer().viewport()->grab().toImage();
    const QPoint band(2, 2); // where the rulers meet
    EXPECT_LT(qGray(shot.pixel(band)), 96);
    // the top ruler's ticks: light ink on the dark band
    bool ink = false;
    for (int x = window->FormContainer().RulerWidth().x(); x < 200 && !ink; ++x)
        ink = qGray(shot.pixel(x, 15)) > 160;
    EXPECT_TRUE(ink);

    TComponentPalette& palette = window->Palette();
    palette.setPalette(DarkPalette());
    const QImage icon = palette.ItemOf(&c::TuLable())->icon().pixmap(32, 32).toImage();
    bool light = false;
    for (int y = 0; y < icon.height() && !light; ++y)
        for (int x = 0; x < icon.width() && !light; ++x)
            light = qAlpha(icon.pixel(x, y)) > 200 && qGray(icon.pixel(x, y)) > 160;
    EXPECT_TRUE(light) << "the label's glyph is lost on a dark list";
}

} // namespace
} // namespace kelp::studio

namespace kelp::studio {
namespace {

TEST(StudioStatusBar, PanelsHoldTheirTextsInALargeDesktopFont) {
    QFont large = QApplication::font();
    large.setPointSize(20);
    const QFont before = QApplication::font();
    QApplication::setFont(large);
    {
        QTemporaryDir dir;
        TFRMSkinStudio window(QString(), StudioPrompts(), dir.filePath(QStringLiteral("s.ini")));
        window.show();
        QCoreApplication::processEvents();
        const QFontMetrics metrics(large);
        auto* version = window.statusBar()->findChild<QLabel*>(QStringLiteral("stVersion"));
        ASSERT_TRUE(version);
        EXPECT_GE(version->width(), metrics.horizontalAdvance(version->text()));
        EXPECT_GE(version->width(), 120);
        auto* keys = window.statusBar()->findChild<QWidget*>(QStringLiteral("stKeyboard"));
        ASSERT_TRUE(keys);
        int needed = 0;
        for (const QLabel* caption : keys->findChildren<QLabel*>())
            needed += metrics.horizontalAdvance(caption->text());
        EXPECT_GE(keys->width(), needed);
    }
    QApplication::setFont(before);
}

} // namespace
} // namespace kelp::studio
