/*
 * Drives the studio's main window through whole tasks: enabling commands, placing, saving,
 * opening, closing and previewing, up to a skin that is built, reopened and run as a launcher
 * whose screenshot is checked. Dialogs are answered from fixture fields, so a test fills saved,
 * opened, answer, lists or embedding before the call that would ask, then reads asked and messages
 * to see what was asked or reported. A file name in saved is used up by the dialog that takes it,
 * so it has to be set again for the next one. Form() and Act() work on the window held at that
 * moment, and pointers taken from a window must not be used once it is replaced.
 */
#include "designer_test_util.h"
#include "format/launcher/launcher_file.h"
#include "format/stream/component_stream.h"
#include "format/stream/skin_document.h"
#include "inspector_test_util.h"
#include "main_window_fixture.h"
#include "skin/form.h"
#include "skin/skin_classes.h"
#include "skin/skin_file.h"
#include "studio/component_list.h"
#include "studio/form_design_container.h"
#include "studio/inspector/picture_property.h"
#include "studio/main_window.h"
#include "studio/palette.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <deque>

namespace kelp::studio {
namespace {

namespace c = skin::classes;
using designer::test::Click;
using designer::test::Press;
using designer::test::Release;

using MainWindowTest = test::MainWindowFixture;

// Walks a single window from no skin through new, saved and changed, so every block depends on the
// state the one before it left.
TEST_F(MainWindowTest, CommandsAreEnabledAsTheSkinAndTheSelectionAllow) {
    // no skin yet: only New, Open, the ruler and Close act
    for (const char* name : {"actNew", "actOpen", "actRuler", "actClose"})
        EXPECT_TRUE(Act(name)->isEnabled()) << name;
    for (const char* name : {"actSave", "actPreview", "actResources", "actTestLauncher",
                             "actReleaseLauncher", "actAlignTop", "actSameHeight"})
        EXPECT_FALSE(Act(name)->isEnabled()) << name;
    EXPECT_EQ(Act("actSave")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(Act("actPreview")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));

    Act("actNew")->trigger();
    EXPECT_EQ(Form().objectName(), QStringLiteral("LoginForm"));
    for (const char* name : {"actPreview", "actResources", "actTestLauncher", "actReleaseLauncher"})
        EXPECT_TRUE(Act(name)->isEnabled()) << name;
    // A new skin counts as unchanged, so there is nothing to save until the first component is
    // placed.
    EXPECT_FALSE(Act("actSave")->isEnabled());

    // the eight align and size commands want more than one item
    const std::vector<const char*> group = {"actAlignTop",   "actAlignBottom",  "actAlignLeft",
                                            "actAlignRight", "actAlignHCenter", "actAlignVCenter",
                                            "actSameWidth",  "actSameHeight"};
    QObject* a = Place(c::TuLable(), {20, 30});
    QObject* b = Place(c::TuImage(), {120, 90});
    ASSERT_TRUE(a && b);
    // One selected item must leave the whole group disabled, since there is nothing to align it
    // with.
    window->FormDesigner().Select({b});
    for (const char* name : group)
        EXPECT_FALSE(Act(name)->isEnabled()) << name;
    window->FormDesigner().Select({a, b});
    for (const char* name : group)
        EXPECT_TRUE(Act(name)->isEnabled()) << name;
    // Saving here marks the point in the undo history that the checks below return to: two
    // placings before it, the alignment after it.
    saved = {dir.filePath(QStringLiteral("aligned.skn"))};
    ASSERT_TRUE(window->Save());
    EXPECT_FALSE(Act("actSave")->isEnabled());
    Act("actAlignLeft")->trigger();
    // The label stands at x 20 and the image at 120, so aligning left moves the image to 20. The
    // label is both the first selected and the leftmost, so the result is the same whichever of
    // the two sets the edge.
    EXPECT_EQ(static_cast<QWidget*>(b)->x(), 20);
    EXPECT_TRUE(Act("actSave")->isEnabled());
    // undone back to what was saved, the skin is unchanged again; redone, changed
    Act("actUndo")->trigger();
    EXPECT_FALSE(window->Changed());
    EXPECT_FALSE(Act("actSave")->isEnabled());
    Act("actRedo")->trigger();
    EXPECT_TRUE(window->Changed());
    Act("actUndo")->trigger();
    // The first undo takes back the alignment and reaches the saved state, the second takes back a
    // placing made before the save. Being changed thus means differing from the file in either
    // direction, not just having steps to undo. The image may be gone after this, so b must not be
    // used any more.
    Act("actUndo")->trigger(); // past the saved step
    EXPECT_TRUE(window->Changed());

    // the ruler toggle names what it does next
    Act("actRuler")->trigger();
    EXPECT_FALSE(window->FormContainer().ShowRuler());
    EXPECT_EQ(Act("actRuler")->toolTip(), QStringLiteral("显示标尺"));
    Act("actRuler")->trigger();
    EXPECT_EQ(Act("actRuler")->toolTip(), QStringLiteral("隐藏标尺"));
}

// A palette choice stays pending until a press on the form uses it or the last palette entry
// clears it, and PendingClass() shows which of these has happened.
TEST_F(MainWindowTest, PaletteChoicesArePlacedByTheNextPressOnly) {
    TComponentPalette& palette = window->Palette();
    ASSERT_EQ(palette.count(), 17);
    EXPECT_EQ(palette.item(0)->text(), QStringLiteral("标签组件"));
    // Entries run from 0 to 16, and the last one stands for no class: it cancels the choice
    // instead of making one.
    EXPECT_EQ(palette.item(16)->text(), QStringLiteral("<<点击取消组件选择>>"));
    // A missing icon yields a null image, which allGray() also reports as gray, so this fails for
    // an absent picture as well as for a colourless one.
    for (int i = 0; i < palette.count(); ++i)
        EXPECT_FALSE(palette.item(i)->icon().pixmap(32).toImage().allGray()) << i;

    Act("actNew")->trigger();
    // a right press places it too, at the cursor
    QObject* button = Place(c::TuStartBtton(), {150, 70}, Qt::RightButton);
    ASSERT_TRUE(button);
    EXPECT_EQ(skin::AsComponent(button)->Class().name, "TuStartBtton");
    EXPECT_EQ(static_cast<QWidget*>(button)->pos(), QPoint(150, 70));
    EXPECT_EQ(window->PendingClass(), nullptr);
    // the choice is used once
    Click(Form(), {300, 200});
    // With nothing pending the press is an ordinary click, so the count stays at the one button.
    EXPECT_EQ(skin::SkinChildren(Form()).size(), 1u);
    // the cancelling entry forgets a choice
    Choose(&c::TuImage());
    EXPECT_EQ(window->PendingClass(), &c::TuImage());
    Choose(nullptr);
    EXPECT_EQ(window->PendingClass(), nullptr);
    Click(Form(), {300, 200});
    EXPECT_EQ(skin::SkinChildren(Form()).size(), 1u);
    // the component list follows
    EXPECT_EQ(window->ComponentList().count(), 2);
}

// Follows one file through repeated saves. The count in asked tells whether a save dialog
// appeared, and rereading the file shows what was really written.
TEST_F(MainWindowTest, SavingAsksForANameOnlyWhenTheSkinHasNone) {
    Act("actNew")->trigger();
    Place(c::TuLable(), {20, 30});
    EXPECT_TRUE(window->Changed());
    const QString first = dir.filePath(QStringLiteral("first.skn"));
    saved = {first};
    EXPECT_TRUE(window->Save());
    EXPECT_FALSE(window->Changed());
    EXPECT_FALSE(Act("actSave")->isEnabled());
    EXPECT_TRUE(window->windowTitle().endsWith(first));
    Place(c::TuImage(), {120, 90});
    EXPECT_TRUE(Act("actSave")->isEnabled());
    EXPECT_TRUE(window->Save());
    EXPECT_EQ(asked.size(), 1u); // the second save wrote the same file
    // the form keeps its own position while the surface hosts it somewhere else
    window->FormDesigner().SetPropertyValue({&Form()}, "Left", std::int64_t{212});
    // Left is a stored property of the skin, not the place of the widget on the design surface.
    // Setting it to 212 must therefore leave the hosted form at the container's origin, while the
    // file receives 212.
    EXPECT_EQ(Form().pos(), window->FormContainer().FormOrigin());
    EXPECT_TRUE(window->Save());
    {
        skin::TuForm stored;
        skin::LoadSkinFromFile(stored, first);
        EXPECT_EQ(stored.WindowPos().x(), 212);
    }
    EXPECT_EQ(window->RecentFiles(), QStringList{first});

    // opened again, hosted, and saved: the position stays the skin's own
    window->FormDesigner().SetPropertyValue({&Form()}, "Top", std::int64_t{99});
    EXPECT_TRUE(window->Save());
    window->Open(first);
    // Toggles the ruler while the form is hosted, before the last save. The file must still hold
    // 212, 99 and not a position taken from the surface.
    Act("actRuler")->trigger();
    EXPECT_TRUE(window->Save());
    {
        skin::TuForm stored;
        skin::LoadSkinFromFile(stored, first);
        EXPECT_EQ(stored.WindowPos(), QPoint(212, 99));
    }
    // after Open then New, Save asks again instead of writing over the opened file
    EXPECT_EQ(skin::SkinChildren(Form()).size(), 2u);
    // The skin was saved just before, so New asks nothing and the count in asked stays at 1.
    Act("actNew")->trigger();
    Place(c::TuLable(), {5, 5});
    EXPECT_FALSE(window->Save()); // no name given
    // The second question is this Save asking for a name. The file name of the skin opened earlier
    // must not carry over to the new one.
    EXPECT_EQ(asked.size(), 2u);
    skin::TuForm check;
    skin::LoadSkinFromFile(check, first);
    // The file still holds the label and the image, so the refused save did not touch it. Had the
    // new skin been written over it, there would be one component.
    EXPECT_EQ(skin::SkinChildren(check).size(), 2u);

    // a file that cannot be written leaves the old one and the changed state
    saved = {dir.filePath(QStringLiteral("missing/folder/x.skn"))};
    EXPECT_FALSE(window->Save());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(window->Changed());
}

// Separates two failures: a path that does not exist is passed over silently, while a file that
// exists but is no skin gives one message. In both cases the current skin stays.
TEST_F(MainWindowTest, OpeningKeepsTheSkinOnBadFilesAndIgnoresMissingOnes) {
    Act("actNew")->trigger();
    Place(c::TuLable(), {20, 30});
    window->Open(dir.filePath(QStringLiteral("gone.skn")));
    EXPECT_TRUE(messages.empty());
    QFile bad(dir.filePath(QStringLiteral("bad.skn")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a skin");
    bad.close();
    opened = {bad.fileName()};
    answer = QMessageBox::No; // the changed skin may go, were the file a skin
    Act("actOpen")->trigger();
    EXPECT_EQ(messages.size(), 1u);
    // Leave to discard the skin was given, yet it may go only after the new file has been read.
    // The label and the changed state show that the old skin is still the one being edited.
    EXPECT_EQ(skin::SkinChildren(Form()).size(), 1u);
    EXPECT_TRUE(window->Changed());
}

TEST_F(MainWindowTest, OpeningSaysWhatCouldNotBeReadAndRemembersTheSkin) {
    // The stream is put together by hand because it needs a property that the label class does not
    // know.
    StreamObject root;
    root.className = "TuForm";
    root.name = "LoginForm";
    StreamObject label;
    label.className = "TuLable";
    label.name = "uLable1";
    label.Add("NoSuchProperty", StreamValue::Integer(5));
    root.children.push_back(label);
    const QString file = dir.filePath(QStringLiteral("odd.skn"));
    {
        const Bytes document = EncodeSkinDocument(WriteComponentStream(root));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(document.data()),
                  static_cast<qsizetype>(document.size()));
    }
    window->Open(file);
    // An unknown property does not stop the opening: the form is there, and a single message names
    // what was skipped.
    ASSERT_TRUE(window->SkinForm());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("NoSuchProperty")))
        << messages[0].toStdString();

    // the recent list opens it again from the menu, built as the menu opens
    window->New();
    // The menu is never shown here, so the signal that would fill it is sent by hand.
    emit window->RecentMenu().aboutToShow();
    ASSERT_EQ(window->RecentMenu().actions().size(), 1);
    window->RecentMenu().actions()[0]->trigger();
    EXPECT_EQ(window->FileName(), QFileInfo(file).absoluteFilePath());

    // a settings file that cannot be read is never rewritten for the list
    const QString settings = dir.filePath(QStringLiteral("SkinStudio.ini"));
    QFile damaged(settings);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The bytes b5 e7 are not valid UTF-8, since b5 can only continue a sequence.
    damaged.write("[Config]\nGameList1=http://\xb5\xe7.example/l.txt\n");
    damaged.close();
    // Opening a skin puts it on the recent list, which would normally be stored in the settings.
    // The old line must survive, because rewriting a file that could not be read would drop the
    // entries it holds.
    window->Open(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_TRUE(damaged.readAll().contains("GameList1"));
}

TEST_F(MainWindowTest, ClosingAChangedSkinAsksFirst) {
    struct Case {
        QMessageBox::StandardButton answer;
        QString saveAs; // what the save dialog answers
        bool closes;
    };
    const QString file = dir.filePath(QStringLiteral("closing.skn"));
    // Four ways out: Cancel stays open, Yes without a file name stays open because nothing was
    // saved, Yes with a name saves and closes, and No closes without saving.
    for (const Case& k : {Case{QMessageBox::Cancel, {}, false}, Case{QMessageBox::Yes, {}, false},
                          Case{QMessageBox::Yes, file, true}, Case{QMessageBox::No, {}, true}}) {
        // Each case gets a window of its own, so a skin left changed by the case before cannot
        // affect the question.
        window = std::make_unique<TFRMSkinStudio>(QString(), Prompts(),
                                                  dir.filePath(QStringLiteral("SkinStudio.ini")));
        window->show();
        Act("actNew")->trigger();
        EXPECT_TRUE(window->close()) << "unchanged closes at once";
        // Closing only hides the window, which the fixture still owns, so it can be shown again
        // for the second half of the case.
        window->show();
        asked.clear();
        Place(c::TuLable(), {20, 30});
        answer = k.answer;
        saved = {k.saveAs};
        EXPECT_EQ(window->close(), k.closes) << k.answer;
        // Has to stop the test here, because front() on an empty list is undefined. The close
        // question must also come first, ahead of any save dialog that a Yes leads to.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), QStringLiteral("close"));
    }
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(MainWindowTest, EveryPreviewIsAWindowOfItsOwn) {
    // Without a skin there is nothing to preview, so the result is null and callers must check it.
    EXPECT_EQ(window->Preview(), nullptr);
    Act("actNew")->trigger();
    Place(c::TuLable(), {20, 30});
    skin::TuForm* one = window->Preview();
    skin::TuForm* two = window->Preview();
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    EXPECT_NE(one->objectName(), two->objectName());
    // The shape of a UUID with underscores for its hyphens and one in front, such as
    // _1a2b3c4d_0011_2233_4455_66778899aabb. That keeps names distinct and still valid as
    // identifiers, which cannot start with a digit or hold a hyphen.
    const QRegularExpression name(QStringLiteral("^_[0-9a-f]{8}(_[0-9a-f]{4}){3}_[0-9a-f]{12}$"));
    EXPECT_TRUE(name.match(one->objectName()).hasMatch()) << one->objectName().toStdString();
    EXPECT_TRUE(one->isWindow() && one->isVisible());
    EXPECT_EQ(skin::SkinChildren(*one).size(), 1u);
    EXPECT_FALSE(one->Designing());
    EXPECT_TRUE(window->SkinForm()->isVisible());
    one->close(); // freed; the other stays
    // A deferred delete is not carried out by ordinary event processing at this level, so it is
    // sent explicitly. Without this the closed preview would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list keeps guarded pointers in their order: the closed preview leaves a null at index 0,
    // and the second one stays at index 1.
    EXPECT_TRUE(window->Previews()[0].isNull());
    EXPECT_FALSE(window->Previews()[1].isNull());
}

TEST_F(MainWindowTest, LaunchersNeedAServerViewAndAStartButton) {
    Act("actNew")->trigger();
    Place(c::TuStartBtton(), {20, 30});
    const QString target = dir.filePath(QStringLiteral("测试.exe"));
    saved = {target};
    // The refusal comes before the save dialog, so the name in saved is not used up and still
    // serves the successful call below.
    EXPECT_TRUE(window->GenerateLauncher(false).isEmpty());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(asked.empty()); // refused before a file was asked for
    // a drop-down list serves as well as a tree
    Place(c::TuServerCombobox(), {20, 90});
    EXPECT_EQ(window->GenerateLauncher(false), target);
    EXPECT_EQ(messages.size(), 1u) << "a launcher made is no message";
    const LauncherFile made(target.toStdString());
    EXPECT_EQ(made.Record().name, "测试");
    // A test launcher carries no list addresses, and none were asked for.
    EXPECT_TRUE(made.Record().lists[0].empty());
    QFile login(QStringLiteral(KELP_TEST_LOGIN));
    // The offset equals the size of the login program, so the skin data begins right behind the
    // program's last byte.
    EXPECT_EQ(made.Record().skinOffset, static_cast<std::uint32_t>(login.size()));
    // a release launcher asks for its addresses first; cancelling there ends it
    saved = {target};
    EXPECT_TRUE(window->GenerateLauncher(true).isEmpty());
    // The file name is still waiting in saved, which shows that the addresses are asked for before
    // the target file.
    EXPECT_EQ(saved.size(), 1u);
}

// Helpers of the end-to-end test.
Bytes ButtonPng() {
    QImage image(120, 36, QImage::Format_ARGB32);
    image.fill(QColor(0xe0, 0x8a, 0x1e));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Start"));
    // The painter has to let go of the image before it is encoded below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(png.begin(), png.end());
}

// Places nothing itself: it types the name into the inspector row of whatever is selected, so the
// component must have been placed just before. It returns the object's real name, which shows
// whether the edit reached it.
QString PlaceAndName(TFRMSkinStudio& window, const QString& name) {
    TcxAdvRTTIInspector& inspector = window.Inspector();
    test::TypeIntoRow(inspector, QStringLiteral("名称"), name);
    return window.FormDesigner().GetSelection(0)->objectName();
}

// One chain from an empty form to a running launcher. The positions and sizes typed here are what
// the pixel checks at the end rely on, so change them together.
TEST_F(MainWindowTest, ASkinBuiltHereBecomesALauncherThatShowsIt) {
    // built through the window: palette choices, presses on the surface, inspector edits
    Act("actNew")->trigger();
    ASSERT_TRUE(Place(c::TuTreeView(), {20, 40}));
    EXPECT_EQ(PlaceAndName(*window, QStringLiteral("ServerTree")), QStringLiteral("ServerTree"));
    test::TypeIntoRow(window->Inspector(), QStringLiteral("宽"), QStringLiteral("200"));
    test::TypeIntoRow(window->Inspector(), QStringLiteral("高"), QStringLiteral("160"));
    {
        const QModelIndex colour = window->Inspector().ValueIndex(QStringLiteral("背景色"));
        window->Inspector().setCurrentIndex(colour);
        // The cell has no combo box until editing starts, so the editor must be opened before it
        // is looked up.
        window->Inspector().edit(colour);
        auto* combo = window->Inspector().indexWidget(colour)->findChild<QComboBox*>();
        ASSERT_TRUE(combo);
        combo->setEditText(QStringLiteral("clLime"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        // Runs whatever the Return key left queued before the next row is edited.
        QCoreApplication::processEvents();
    }
    // the start button's picture through the picture row's dialog
    ASSERT_TRUE(Place(c::TuStartBtton(), {260, 200}));
    // Replaces the picture dialog with a function that hands back the drawn button. It is set
    // outside the window object, so it is cleared after use to keep it from reaching later tests.
    SetPictureDialog(
        [](const QString&, const Bytes&) { return std::optional<Bytes>(ButtonPng()); });
    test::ClickRowDialog(window->Inspector(), QStringLiteral("正常状态图片"));
    SetPictureDialog({});
    test::TypeIntoRow(window->Inspector(), QStringLiteral("宽"), QStringLiteral("120"));
    test::TypeIntoRow(window->Inspector(), QStringLiteral("高"), QStringLiteral("36"));
    ASSERT_TRUE(Place(c::TuLable(), {260, 40}));
    test::TypeIntoRow(window->Inspector(), QStringLiteral("标签内容"), QStringLiteral("欢迎光临"));
    test::TypeIntoRow(window->Inspector(), QStringLiteral("宽"), QStringLiteral("120"));
    // The form, the tree, the start button and the label.
    EXPECT_EQ(window->ComponentList().count(), 4);

    // one file to embed, through the embedded-files editor's own save
    const QString notes = dir.filePath(QStringLiteral("新手指南.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("welcome\n");
    }
    // Stands in for the modal editor by driving the real one: add a row, choose the file for it,
    // set its path, save, then return the change for the window to apply. Save() comes before
    // Change(), and EXPECT is used because ASSERT cannot leave a function that returns a value.
    embedding = [&notes](skin::TEmbeddedFiles& files) -> std::optional<EmbeddedFilesChange> {
        TLoginEmbFilesEditor::Prompts prompts{
            [&notes](QWidget*) { return notes; }, [](QWidget*, const QString&) {},
            [](QWidget*, const QString&) { return QMessageBox::No; }};
        TLoginEmbFilesEditor editor(files, nullptr, prompts);
        editor.BtnAdd()->trigger();
        EXPECT_TRUE(editor.ChooseFile(0));
        editor.FilesTree()
            ->item(0, TLoginEmbFilesEditor::PathColumn)
            ->setText(QStringLiteral("Help"));
        EXPECT_TRUE(editor.Save());
        return editor.Change();
    };
    Act("actResources")->trigger();
    EXPECT_EQ(Form().EmbeddedFiles().Count(), 1);

    const QString skinFile = dir.filePath(QStringLiteral("built.skn"));
    saved = {skinFile};
    Act("actSave")->trigger();
    ASSERT_FALSE(window->Changed());

    // opened again in a fresh window: the same components, and a preview of them
    window = std::make_unique<TFRMSkinStudio>(QStringLiteral(KELP_TEST_LOGIN), Prompts(),
                                              dir.filePath(QStringLiteral("SkinStudio.ini")));
    window->show();
    opened = {skinFile};
    Act("actOpen")->trigger();
    QStringList names;
    for (QObject* child : skin::SkinChildren(Form()))
        names << child->objectName();
    names.sort();
    // The typed name and the two given automatically. Sorting is case-sensitive, so the capital S
    // comes before the small u.
    EXPECT_EQ(names, (QStringList{QStringLiteral("ServerTree"), QStringLiteral("uLable1"),
                                  QStringLiteral("uStartBtton1")}));
    EXPECT_EQ(Form().findChild<QLabel*>(QStringLiteral("uLable1"))->text(),
              QStringLiteral("欢迎光临"));
    skin::TuForm* preview = window->Preview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(skin::SkinChildren(*preview).size(), 3u);

    // a release launcher, which then starts and shows what was placed
    const QString game = dir.filePath(QStringLiteral("game"));
    for (const char* sub : {"Data", "Map", "Wav"})
        QDir().mkpath(game + QLatin1Char('/') + QString::fromUtf8(sub));
    // The temporary file object closes at the end of the statement and leaves an empty file
    // behind.
    QFile(game + QStringLiteral("/Data/Prguse.wzl")).open(QIODevice::WriteOnly);
    lists = QStringLiteral("http://127.0.0.1:9/list.txt\r\n\r\n");
    saved = {game + QStringLiteral("/登录器.exe")};
    const QString launcher = window->GenerateLauncher(true);
    ASSERT_FALSE(launcher.isEmpty()) << (messages.empty() ? "" : messages.back().toStdString());
    const LauncherFile made(launcher.toStdString());
    // The blank lines and line ends of the answer are not stored, just the address.
    EXPECT_EQ(made.Record().lists[0], "http://127.0.0.1:9/list.txt");
    EXPECT_EQ(made.Entries().entries.size(), 1u);

    const QString shot = dir.filePath(QStringLiteral("launcher.png"));
    QProcess run;
    run.setWorkingDirectory(game);
    // Setting a process environment replaces the whole of it, so it starts from a copy of the
    // current one. Otherwise the launcher would lose variables it may need to start, such as the
    // library search path.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELP_LOGIN_NO_DIALOGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("KELP_LOGIN_EXIT_AFTER_SKIN"), QStringLiteral("1"));
    env.insert(QStringLiteral("KELP_LOGIN_SCREENSHOT"), shot);
    run.setProcessEnvironment(env);
    run.start(launcher, {});
    ASSERT_TRUE(run.waitForFinished(60000)) << "the launcher did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    // the tree in lime where it was placed, the button's picture, the caption's ink in the label
    EXPECT_EQ(picture.pixelColor(120, 120).rgb() & 0xffffff, 0x00ff00u);
    // Five pixels in from the button's corner at 260, 200, where the picture shows its plain fill
    // and not the centred text.
    EXPECT_EQ(picture.pixelColor(265, 205).rgb() & 0xffffff, 0xe08a1eu);
    // Covers the left half of the 120 pixel wide label, from x 260 to 319 and y 40 to 55. Both
    // loops stop at the first pixel with a gray value below 96, since glyph shapes depend on the
    // font and no exact pixel can be expected.
    const QRect label(260, 40, 60, 16);
    bool ink = false;
    for (int y = label.top(); y <= label.bottom() && !ink; ++y)
        for (int x = label.left(); x <= label.right() && !ink; ++x)
            ink = qGray(picture.pixel(x, y)) < 96;
    EXPECT_TRUE(ink) << "no caption text in the launcher's picture";
    if (const QByteArray keep = qgetenv("KELP_STUDIO_SHOT_DIR"); !keep.isEmpty()) {
        const QString copy =
            QString::fromLocal8Bit(keep) + QStringLiteral("/generated-launcher.png");
        // QFile::copy() does not overwrite, so a picture kept from an earlier run has to be
        // removed first.
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(shot, copy));
    }
}

} // namespace
} // namespace kelp::studio
