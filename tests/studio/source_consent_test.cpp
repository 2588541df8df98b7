#include "format/launcher/launcher_file.h"
#include "format/stream/component_stream.h"
#include "format/stream/skin_document.h"
#include "main_window_fixture.h"
#include "skin/embedded_files.h"
#include "studio/embedded_file_rules.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelp::studio {
namespace {

// A skin as traded: a launcher can be made of it, and its embedded files name what they like.
void WriteTradedSkin(const QString& skinFile, const QStringList& sources) {
    StreamObject root;
    root.className = "TuForm";
    root.name = "LoginForm";
    std::vector<CollectionItem> items;
    for (const QString& source : sources) {
        CollectionItem item;
        item.properties = {{"Path", StreamValue::String("Data")},
                           {"FileName", StreamValue::String(source.toStdString())}};
        items.push_back(item);
    }
    root.Add("EmbeddedFiles", StreamValue::Collection(items));
    for (const char* cls : {"TuTreeView", "TuStartBtton"}) {
        StreamObject child;
        child.className = cls;
        child.name = std::string(cls) + "1";
        root.children.push_back(child);
    }
    const Bytes document = EncodeSkinDocument(WriteComponentStream(root));
    QFile out(skinFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(document.data()), static_cast<qint64>(document.size()));
}

class SourceConsentTest : public test::MainWindowFixture {
protected:
    QString Write(const QString& relative, const QByteArray& data) {
        const QString file = dir.filePath(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        return file;
    }
};

TEST_F(SourceConsentTest, ATradedSkinsOutsideFilesAreNamedAtOpenAndShipOnlyWhenAllowed) {
    const QString map = Write(QStringLiteral("skin/Data/0.map"), "map!");
    const QString key = Write(QStringLiteral("home/.ssh/id_rsa"), "secret");
    const QString skinFile = dir.filePath(QStringLiteral("skin/traded.skin"));
    WriteTradedSkin(skinFile, {map, key});

    opened = {skinFile};
    Act("actOpen")->trigger();
    ASSERT_EQ(Form().EmbeddedFiles().Count(), 2);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.front().contains(key)) << messages.front().toStdString();
    EXPECT_FALSE(messages.front().contains(map));
    messages.clear();

    // refused: no file asked for, none made
    const QString target = dir.filePath(QStringLiteral("out/登录器.exe"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    saved = {target};
    EXPECT_TRUE(window->GenerateLauncher(false).isEmpty());
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_TRUE(confirmed[0].contains(key + QStringLiteral("（6 字节）")))
        << confirmed[0].toStdString();
    EXPECT_TRUE(confirmed[0].contains(QStringLiteral("共 2 个内嵌文件，合计 10 字节")));
    EXPECT_FALSE(confirmed[0].contains(map));
    EXPECT_TRUE(QDir(QFileInfo(target).absolutePath()).isEmpty());
    EXPECT_EQ(saved.size(), 1u);

    allowSources = true;
    const QString made = window->GenerateLauncher(false);
    ASSERT_EQ(made, target) << (messages.empty() ? "" : messages.back().toStdString());
    EXPECT_EQ(LauncherFile(target.toStdString()).Entries().entries.size(), 2u);
    EXPECT_EQ(confirmed.size(), 2u);
}

TEST_F(SourceConsentTest, ASkinNeverSavedHasNoFolderSoEverySourceIsAsked) {
    const QString map = Write(QStringLiteral("skin/Data/0.map"), "map!");
    const QString skinFile = dir.filePath(QStringLiteral("skin/inside.skin"));
    WriteTradedSkin(skinFile, {map});
    opened = {skinFile};
    Act("actOpen")->trigger();
    EXPECT_TRUE(messages.empty()); // nothing outside its folder
    const QString target = dir.filePath(QStringLiteral("inside.exe"));
    saved = {target};
    ASSERT_EQ(window->GenerateLauncher(false), target);
    EXPECT_TRUE(confirmed.empty()); // inside and of a resource kind: nothing to ask

    // the same file in a skin built here and never saved
    const EmbeddedFileList files = ReadEmbeddedFiles(Form().EmbeddedFiles());
    answer = QMessageBox::No;
    Act("actNew")->trigger();
    ASSERT_TRUE(Place(skin::classes::TuTreeView(), {20, 40}));
    ASSERT_TRUE(Place(skin::classes::TuStartBtton(), {260, 200}));
    WriteEmbeddedFiles(Form().EmbeddedFiles(), files);
    saved = {dir.filePath(QStringLiteral("new.exe"))};
    EXPECT_TRUE(window->GenerateLauncher(false).isEmpty());
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_TRUE(
        confirmed[0].contains(map + QStringLiteral("（4 字节）：不在皮肤文件所在的文件夹内")))
        << confirmed[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("new.exe"))));
}

} // namespace
} // namespace kelp::studio
