#pragma once

// SkinStudio's whole main window, shown, with every question it asks answered by the test and
// its settings in a scratch folder.

#include "designer_test_util.h"
#include "skin/form.h"
#include "skin/skin_classes.h"
#include "skin/skin_stream.h"
#include "studio/main_window.h"
#include "studio/palette.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace kelp::studio::test {

class StudioWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Make();
    }

    // A new window on the same settings file (the old one closed first).
    void Make() {
        window.reset();
        window = std::make_unique<TFRMSkinStudio>(QString(), Prompts(), SettingsFile());
        window->FormDesigner().ShowPopupEditor = false; // a menu would wait for a choice
        window->show();
    }
    QString SettingsFile() const { return dir.filePath(QStringLiteral("SkinStudio.ini")); }

    StudioPrompts Prompts() {
        StudioPrompts p;
        p.openSkin = [this](QWidget*) {
            asked.push_back(QStringLiteral("open"));
            return Next(opened);
        };
        p.saveFile = [this](QWidget*, const QString& caption, const QString& filter,
                            const QString& suffix) {
            asked.push_back(caption);
            saveFilter = filter;
            saveSuffix = suffix;
            return Next(saved);
        };
        p.askSave = [this](QWidget*) {
            asked.push_back(QStringLiteral("close"));
            return answer;
        };
        p.inform = [this](QWidget*, const QString&, const QString& text) {
            messages.push_back(text);
        };
        p.listAddresses = [](QWidget*) { return std::optional<QString>(); };
        p.editEmbeddedFiles = [](skin::TEmbeddedFiles&, QWidget*) {
            return std::optional<EmbeddedFilesChange>();
        };
        return p;
    }
    static QString Next(std::deque<QString>& answers) {
        if (answers.empty())
            return {};
        QString next = answers.front();
        answers.pop_front();
        return next;
    }

    QAction* Act(const char* name) { return window->Action(QString::fromUtf8(name)); }
    skin::TuForm& Form() { return *window->SkinForm(); }
    // Chooses cls on the palette and presses on the form at "at": the component placed.
    QObject* Place(const skin::ClassInfo& cls, QPoint at) {
        TComponentPalette& palette = window->Palette();
        QListWidgetItem* item = palette.ItemOf(&cls);
        if (!item)
            return nullptr;
        QTest::mouseClick(palette.viewport(), Qt::LeftButton, {},
                          palette.visualItemRect(item).center());
        designer::test::Click(Form(), at);
        return window->FormDesigner().SelectionCount() == 1 ? window->FormDesigner().GetSelection(0)
                                                            : nullptr;
    }
    // A new skin with a label, saved as name in the scratch folder: its path.
    QString SavedSkin(const char* name) {
        Act("actNew")->trigger();
        Place(skin::classes::TuLable(), {20, 30});
        const QString file = dir.filePath(QString::fromUtf8(name));
        saved = {file};
        EXPECT_TRUE(window->Save());
        return file;
    }

    QTemporaryDir dir;
    std::deque<QString> opened, saved;
    std::vector<QString> asked, messages;
    QString saveFilter, saveSuffix;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    std::unique_ptr<TFRMSkinStudio> window;
};

} // namespace kelp::studio::test
