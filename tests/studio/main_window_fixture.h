#pragma once

// The whole SkinStudio window, designer, inspector, component list and palette attached, with
// the questions it asks answered by the test and its settings in a scratch folder.

#include "designer_test_util.h"
#include "skin/form.h"
#include "skin/skin_classes.h"
#include "studio/main_window.h"
#include "studio/palette.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelp::studio::test {

// A main window whose questions the test answers, with its settings in a scratch folder.
class MainWindowFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Make();
    }

    // A new window on the same settings file (the old one closed first).
    void Make() {
        window.reset();
        window = std::make_unique<TFRMSkinStudio>(QStringLiteral(KELP_TEST_LOGIN), Prompts(),
                                                  SettingsFile());
        window->FormDesigner().ShowPopupEditor = false; // a menu would wait for a choice
        window->show();
    }
    QString SettingsFile() const { return dir.filePath(QStringLiteral("SkinStudio.ini")); }

    virtual StudioPrompts Prompts() {
        StudioPrompts p;
        p.openSkin = [this](QWidget*) { return Next(opened); };
        p.saveFile = [this](QWidget*, const QString& caption, const QString&, const QString&) {
            asked.push_back(caption);
            return Next(saved);
        };
        p.askSave = [this](QWidget*) {
            asked.push_back(QStringLiteral("close"));
            return answer;
        };
        p.inform = [this](QWidget*, const QString&, const QString& text) {
            messages.push_back(text);
        };
        p.confirmSources = [this](QWidget*, const QString&, const QString& text) {
            confirmed.push_back(text);
            return allowSources;
        };
        p.listAddresses = [this](QWidget*) { return lists; };
        p.editEmbeddedFiles = [this](skin::TEmbeddedFiles& files, QWidget*) {
            return embedding ? embedding(files) : std::nullopt;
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
    // Chooses the palette entry of cls (nullptr: the cancelling one) with a click.
    void Choose(const skin::ClassInfo* cls) {
        TComponentPalette& palette = window->Palette();
        QListWidgetItem* item = palette.ItemOf(cls);
        ASSERT_TRUE(item);
        QTest::mouseClick(palette.viewport(), Qt::LeftButton, {},
                          palette.visualItemRect(item).center());
    }
    // Chooses cls on the palette and presses on the form at "at": the component placed, or
    // nullptr when none of that class was.
    QObject* Place(const skin::ClassInfo& cls, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Choose(&cls);
        designer::test::Click(Form(), at, button);
        if (window->FormDesigner().SelectionCount() != 1)
            return nullptr;
        QObject* placed = window->FormDesigner().GetSelection(0);
        const skin::TuComponent* component = skin::AsComponent(placed);
        return placed != &Form() && component && &component->Class() == &cls ? placed : nullptr;
    }

    QTemporaryDir dir;
    std::deque<QString> opened, saved;
    std::vector<QString> asked, messages, confirmed;
    bool allowSources = false;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    std::optional<QString> lists;
    std::function<std::optional<EmbeddedFilesChange>(skin::TEmbeddedFiles&)> embedding;
    std::unique_ptr<TFRMSkinStudio> window;
};

} // namespace kelp::studio::test
