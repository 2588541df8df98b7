// The whole window as an operator uses it: a component selected with the inspector showing it,
// then every way it can go, keys on the design surface, and a skin opened and saved again.

#include "format/stream/component_stream.h"
#include "format/stream/component_text.h"
#include "format/stream/skin_document.h"
#include "inspector_test_util.h"
#include "main_window_fixture.h"
#include "skin/component.h"
#include "skin/embedded_files.h"
#include "skin/skin_file.h"
#include "skin/skin_stream.h"
#include "studio/component_list.h"
#include "studio/inspector/inspector_model.h"
#include "studio/inspector/property_inspector.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace kelp::studio {
namespace {

namespace c = skin::classes;
using designer::test::Click;

using MainWindowOperatorTest = test::MainWindowFixture;

// The action of the 编辑 menu whose caption starts with caption, as the menu bar shows it.
QAction* EditMenuAction(TFRMSkinStudio& window, const QString& caption) {
    for (QAction* menu : window.menuBar()->actions()) {
        if (!menu->menu() || !menu->text().remove(QLatin1Char('&')).startsWith(u"编辑"))
            continue;
        for (QAction* item : menu->menu()->actions())
            if (item->text().remove(QLatin1Char('&')).startsWith(caption))
                return item;
    }
    return nullptr;
}

// What the inspector shows as the name of what it inspects.
QString InspectedName(TFRMSkinStudio& window) {
    return window.Inspector().RowValue(QStringLiteral("名称"));
}

// The document's component stream, as text, so a difference reads as the lines that differ.
std::string StreamText(const QString& fileName) {
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    const QByteArray bytes = file.readAll();
    const Bytes stream =
        DecodeSkinDocument(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size())));
    return WriteComponentText(ReadComponentStream(stream));
}

TEST_F(MainWindowOperatorTest, EveryWayAComponentGoesLeavesTheInspectorOnWhatIsLeft) {
    // each case places a component, selects it with a click so the inspector shows it, and frees
    // it; the inspector must then show what is left, never read what was freed
    struct Case {
        const char* name;
        std::function<void(QWidget& placed)> free;
        bool formLeft = true; // the designed form is still there afterwards
    };
    const Case cases[] = {
        {"Delete key", [](QWidget& placed) { QTest::keyClick(&placed, Qt::Key_Delete); }},
        {"Ctrl+X",
         [](QWidget& placed) { QTest::keyClick(&placed, Qt::Key_X, Qt::ControlModifier); }},
        {"menu 删除",
         [this](QWidget&) {
             QAction* remove = EditMenuAction(*window, QStringLiteral("删除"));
             ASSERT_TRUE(remove);
             remove->trigger();
         }},
        {"menu 剪切",
         [this](QWidget&) {
             QAction* cut = EditMenuAction(*window, QStringLiteral("剪切"));
             ASSERT_TRUE(cut);
             cut->trigger();
         }},
        {"undo of the insert", [this](QWidget&) { Act("actUndo")->trigger(); }},
        {"undo of a paste",
         [this](QWidget& placed) {
             QTest::keyClick(&placed, Qt::Key_C, Qt::ControlModifier);
             QTest::keyClick(&placed, Qt::Key_V, Qt::ControlModifier);
             ASSERT_EQ(skin::SkinChildren(Form()).size(), 2u);
             ASSERT_NE(InspectedName(*window), placed.objectName()); // the pasted one
             Act("actUndo")->trigger();
             ASSERT_EQ(skin::SkinChildren(Form()).size(), 1u);
             window->FormDesigner().Select({&placed});
             Act("actUndo")->trigger(); // and the insert, while it is shown
         }},
        {"New",
         [this](QWidget&) {
             answer = QMessageBox::No;
             Act("actNew")->trigger();
         }},
        {"Open",
         [this](QWidget&) {
             const QString other = dir.filePath(QStringLiteral("other.skin"));
             skin::SaveSkinToFile(*skin::NewSkinForm(), other);
             opened = {other};
             answer = QMessageBox::No;
             Act("actOpen")->trigger();
         }},
        {"closing",
         [this](QWidget&) {
             answer = QMessageBox::No;
             window->close();
             window.reset();
         },
         false},
    };
    const skin::ClassInfo* classes[] = {&c::TuLable(), &c::TuStartBtton(), &c::TuWebBrowser()};
    for (const Case& test : cases) {
        for (const skin::ClassInfo* cls : classes) {
            SCOPED_TRACE(std::string(test.name) + " of " + cls->name);
            window.reset();
            SetUp();
            Act("actNew")->trigger();
            auto* placed = qobject_cast<QWidget*>(Place(*cls, {40, 40}));
            ASSERT_TRUE(placed);
            Click(Form());
            Click(*placed, {3, 3});
            // the grid lays its rows out, as it has long done when a person presses a key
            QCoreApplication::processEvents();
            ASSERT_EQ(InspectedName(*window), placed->objectName());
            test.free(*placed);
            if (!test.formLeft) {
                EXPECT_FALSE(window);
                continue;
            }
            EXPECT_EQ(InspectedName(*window), Form().objectName());
            EXPECT_EQ(window->ComponentList().count(),
                      static_cast<int>(skin::SkinChildren(Form()).size()) + 1);
            // what the operator does next reads the rows again
            window->Inspector().Model().RefreshValues();
            Act("actUndo")->trigger();
            Act("actRedo")->trigger();
        }
    }
}

TEST_F(MainWindowOperatorTest, AChangedSkinIsNeverReplacedUnasked) {
    const QString other = dir.filePath(QStringLiteral("other.skin"));
    skin::SaveSkinToFile(*skin::NewSkinForm(), other);
    const QString kept = dir.filePath(QStringLiteral("kept.skin"));
    const std::function<void()> replacers[] = {
        [this] { Act("actNew")->trigger(); },
        [this, other] {
            opened = {other};
            Act("actOpen")->trigger();
        },
    };
    for (const auto& replace : replacers) {
        Act("actNew")->trigger();
        ASSERT_TRUE(Place(c::TuLable(), {40, 40}));
        asked.clear();
        answer = QMessageBox::Cancel;
        replace();
        EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("close")});
        EXPECT_EQ(skin::SkinChildren(Form()).size(), 1u); // still the operator's skin
        answer = QMessageBox::Yes;
        saved = {kept};
        replace();
        EXPECT_TRUE(skin::SkinChildren(Form()).empty());
        EXPECT_FALSE(window->Changed());
        skin::TuForm reread;
        skin::LoadSkinFromFile(reread, kept);
        EXPECT_EQ(skin::SkinChildren(reread).size(), 1u); // saved before it went
    }
}

// The components by name, bottom first, as the form stacks them.
QStringList Stacking(const skin::TuForm& form) {
    QStringList names;
    for (const QObject* child : form.children())
        if (skin::AsComponent(child) && child->isWidgetType())
            names << child->objectName();
    return names;
}

QStringList ListEntries(const TuComponentList& list) {
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.itemText(i);
    return names;
}

TEST_F(MainWindowOperatorTest, WhatTheDesignerStacksASavedSkinKeeps) {
    Act("actNew")->trigger();
    QObject* tree = Place(c::TuTreeView(), {40, 40});
    QObject* picture = Place(c::TuImage(), {300, 40});
    QObject* label = Place(c::TuLable(), {300, 200});
    ASSERT_TRUE(tree && picture && label);
    // a picture cannot lie over a windowed control on the launcher, so it does not here either
    const QStringList stacked = {picture->objectName(), label->objectName(), tree->objectName()};
    EXPECT_EQ(Stacking(Form()), stacked);
    window->FormDesigner().Select({picture});
    window->FormDesigner().Align(designer::TAlignAffect::alBringToFront);
    EXPECT_EQ(Stacking(Form()),
              (QStringList{label->objectName(), picture->objectName(), tree->objectName()}));
    window->FormDesigner().Select({tree});
    window->FormDesigner().Align(designer::TAlignAffect::alSendToBack);
    EXPECT_EQ(Stacking(Form()).back(), tree->objectName());
    const QStringList before = Stacking(Form());
    const QStringList entries = ListEntries(window->ComponentList());
    EXPECT_EQ(entries.mid(1), before);

    const QString file = dir.filePath(QStringLiteral("stacked.skin"));
    saved = {file};
    ASSERT_TRUE(window->Save());
    window->Open(file);
    EXPECT_EQ(Stacking(Form()), before);
    EXPECT_EQ(ListEntries(window->ComponentList()), entries);
}

TEST_F(MainWindowOperatorTest, TheComponentListsPickTakesTheDesignersKeys) {
    Act("actNew")->trigger();
    QObject* picture = Place(c::TuImage(), {60, 60});
    ASSERT_TRUE(picture);
    Click(Form(), {400, 300});
    TuComponentList& list = window->ComponentList();
    list.setFocus();
    list.setCurrentIndex(list.IndexOf(picture));
    emit list.activated(list.currentIndex()); // as a choice from the drop-down sends it
    ASSERT_EQ(window->FormDesigner().GetSelection(0), picture);
    QTest::keyClick(&list, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(skin::SkinChildren(Form()).empty());
    EXPECT_EQ(Act("actUndo")->text(), QStringLiteral("撤销 剪切"));
    Act("actUndo")->trigger();
    ASSERT_EQ(skin::SkinChildren(Form()).size(), 1u);
    picture = skin::SkinChildren(Form()).front();
    list.setCurrentIndex(list.IndexOf(picture));
    emit list.activated(list.currentIndex());
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_TRUE(skin::SkinChildren(Form()).empty());
    EXPECT_EQ(Act("actUndo")->text(), QStringLiteral("撤销 删除"));
}

TEST_F(MainWindowOperatorTest, ANewPreviewNeverLandsOnOneStillOpen) {
    Act("actNew")->trigger();
    skin::TuForm* first = window->Preview();
    skin::TuForm* second = window->Preview();
    ASSERT_TRUE(first && second);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    skin::TuForm* third = window->Preview();
    ASSERT_TRUE(third);
    EXPECT_NE(third->pos(), second->pos());
}

TEST_F(MainWindowOperatorTest, KeysOnTheDesignSurfaceStayTheDesigners) {
    Act("actNew")->trigger();
    auto* label = qobject_cast<QWidget*>(Place(c::TuLable(), {40, 40}));
    ASSERT_TRUE(label);
    const QString name = label->objectName();
    Click(Form());
    Click(*label, {2, 2});
    QApplication::clipboard()->clear();
    // chords, control keys and plain letters: none of them opens or fills a row of the grid
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_A, {}},
        {Qt::Key_Tab, {}},
        {Qt::Key_Return, {}},
        {Qt::Key_Escape, {}},
        {Qt::Key_Backspace, {}},
        {Qt::Key_V, Qt::ControlModifier},
    };
    for (const auto& [key, mods] : keys) {
        QTest::keyClick(label, key, mods);
        EXPECT_TRUE(window->Inspector().findChildren<QLineEdit*>().isEmpty())
            << QKeySequence(key | mods).toString().toStdString();
    }
    // Ctrl+C then Ctrl+V pasted a component, and the name was never typed over
    EXPECT_EQ(skin::SkinChildren(Form()).size(), 2u);
    EXPECT_EQ(label->objectName(), name);
    // the next click commits nothing and asks nothing
    Click(Form(), {300, 200});
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(label->objectName(), name);
    // Ctrl+A on the surface selects every component
    QTest::keyClick(&Form(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->FormDesigner().SelectionCount(), 2);
    window->FormDesigner().Select({label});
    // typing into the grid still works once it has the focus
    test::TypeIntoRow(window->Inspector(), QStringLiteral("名称"), QStringLiteral("Pasted"));
    EXPECT_EQ(InspectedName(*window), QStringLiteral("Pasted"));
}

TEST_F(MainWindowOperatorTest, OpeningAndSavingASkinLosesNothing) {
    // the sample, and a skin holding every class of the palette with an embedded file
    const QString every = dir.filePath(QStringLiteral("every.skin"));
    {
        Act("actNew")->trigger();
        window->ResizeForm({1400, 1040}); // room for each at its own place
        int placed = 0;
        for (const PaletteEntry& entry : PaletteEntries()) {
            if (!entry.componentClass)
                continue;
            const QPoint at(4 + placed % 4 * 340, 4 + placed / 4 * 256);
            ASSERT_TRUE(Place(*entry.componentClass, at)) << entry.componentClass->name;
            ++placed;
        }
        skin::TEmbeddedFileItem* item = Form().EmbeddedFiles().Add();
        item->FileName = QStringLiteral("/data/patch.rar");
        item->Path = QStringLiteral("$Data");
        item->ZLib = true;
        saved = {every};
        ASSERT_TRUE(window->Save());
    }
    for (const QString& original : {QStringLiteral(KELP_DEMO_SKIN), every}) {
        SCOPED_TRACE(original.toStdString());
        window->Open(original);
        ASSERT_EQ(window->FileName(), QFileInfo(original).absoluteFilePath());
        const std::string before = StreamText(original);
        // what the operator sees of the root before saving
        const std::string rootName = ReadComponentTexts(before).front().name;
        EXPECT_EQ(Form().objectName().toStdString(), rootName);
        EXPECT_EQ(window->ComponentList().itemText(0).toStdString().find(rootName), 0u);
        window->FormDesigner().Select({&Form()});
        EXPECT_EQ(InspectedName(*window).toStdString(), rootName);

        const QString again = dir.filePath(QStringLiteral("again.skin"));
        saved = {again};
        ASSERT_TRUE(window->Save(true));
        EXPECT_EQ(StreamText(again), before);
    }
}

} // namespace
} // namespace kelp::studio
