#pragma once

// The whole main window as the window-level tests see it: the open question is recorded too,
// and what the save dialog was offered.

#include "main_window_fixture.h"
#include "skin/skin_stream.h"

namespace kelp::studio::test {

class StudioWindowTest : public MainWindowFixture {
protected:
    StudioPrompts Prompts() override {
        StudioPrompts p = MainWindowFixture::Prompts();
        p.openSkin = [this](QWidget*) {
            asked.push_back(QStringLiteral("open"));
            return Next(opened);
        };
        p.saveFile = [this, save = p.saveFile](QWidget* parent, const QString& caption,
                                               const QString& filter, const QString& suffix) {
            saveFilter = filter;
            saveSuffix = suffix;
            return save(parent, caption, filter, suffix);
        };
        return p;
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

    QString saveFilter, saveSuffix;
};

} // namespace kelp::studio::test
