/*
 * Checks how the files a skin embeds are judged before they go into a launcher. The fixture gives
 * each test a fresh scratch tree with a skin folder and a home folder beside it, so a source can
 * lie inside or outside the skin. One test passes sources straight to ReviewSources; another
 * encodes a whole skin and shows that GenerateSkinLauncher stops until the consent covers every
 * refused file. The last checks names alone and touches no disk.
 */
#include "format/launcher/launcher_file.h"
#include "format/launcher/skin_manifest.h"
#include "format/launcher/source_review.h"
#include "format/stream/component_stream.h"
#include "format/stream/skin_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp {
namespace {

class SourceReview : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests within one
        // process share the path, so it is emptied before use.
        dir_ = fs::temp_directory_path() / ("kelp-sources-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "skin" / "Data");
        fs::create_directories(dir_ / "home" / ".ssh");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Creates no folders, so the parent must exist already. The temporary stream closes at the end
    // of its statement, so the full size is on disk before the path is returned.
    fs::path Write(const fs::path& relative, std::string_view text) {
        std::ofstream(dir_ / relative, std::ios::binary) << text;
        return dir_ / relative;
    }
    // A skin a launcher can be made of, embedding the given files.
    static Bytes Skin(const std::vector<fs::path>& files) {
        StreamObject root;
        root.className = "TuForm";
        root.name = "LoginForm";
        std::vector<CollectionItem> items;
        for (const fs::path& file : files) {
            CollectionItem item;
            // Path is the same for every item; the full source path travels in FileName, which is
            // what a refusal reports back.
            item.properties = {{"Path", StreamValue::String("Data")},
                               {"FileName", StreamValue::String(file.string())}};
            items.push_back(item);
        }
        root.Add("EmbeddedFiles", StreamValue::Collection(items));
        for (const char* cls : {"TuTreeView", "TuStartBtton"}) {
            StreamObject child;
            child.className = cls;
            child.name = std::string(cls) + "1";
            root.children.push_back(child);
        }
        return EncodeSkinDocument(WriteComponentStream(root));
    }
    fs::path dir_;
};

TEST_F(SourceReview, JudgesEachSourceByWhereItLeadsAndItsKind) {
    const fs::path key = Write("home/.ssh/id_rsa", "secret");
    const fs::path outsideTxt = Write("home/notes.txt", "hi");
    const fs::path map = Write("skin/Data/0.map", "map!");
    Write("skin/run.sh", "#!/bin/sh");
    fs::create_symlink(key, dir_ / "skin" / "Data" / "key.wzl");
    fs::create_symlink(outsideTxt, dir_ / "skin" / "notes.txt");
    struct Case {
        fs::path file;
        bool outside;
        bool otherKind;
        std::optional<std::uint64_t> size;
    };
    // Links and dots are followed before judging: Data/../0.MAP lands in skin, so it is inside
    // though missing, while key.wzl leads to id_rsa and counts as outside and of another kind.
    // Sizes are those of the text written, so "map!" gives 4 and the key link gives the 6 of
    // "secret".
    const std::vector<Case> cases{
        {map, false, false, 4},
        {dir_ / "skin" / "Data" / ".." / "0.MAP", false, false, std::nullopt}, // missing
        {dir_ / "skin" / "run.sh", false, true, 9},
        {key, true, true, 6},
        {dir_ / "skin" / ".." / "home" / "notes.txt", true, false, 2},
        {dir_ / "skin" / "Data" / "key.wzl", true, true, 6}, // a link to the key
        {dir_ / "skin" / "notes.txt", true, false, 2},       // a link out of the folder
        {dir_ / "skin", true, true, std::nullopt},           // the folder itself
        {"/etc/shadow", true, true, std::nullopt},
        // the system stops at the NUL: the name's ".wzl" is not what would be read
        {(dir_ / "skin" / "run.sh").string() + std::string("\0.wzl", 5), false, true, 9},
    };
    std::vector<EmbeddedSource> sources;
    for (const Case& c : cases)
        sources.push_back({"Data", c.file.string(), false, false});
    // Appending an empty path leaves a trailing separator, which must not change what counts as
    // inside.
    const std::vector<ReviewedSource> reviewed = ReviewSources(sources, dir_ / "skin" / "");
    // Stops here on a mismatch, because the loop indexes both lists in step.
    ASSERT_EQ(reviewed.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file.string());
        EXPECT_EQ(reviewed[i].outsideFolder, cases[i].outside);
        EXPECT_EQ(reviewed[i].otherKind, cases[i].otherKind);
        if (cases[i].file != "/etc/shadow") { // readable or not, depending on who runs this
            EXPECT_EQ(reviewed[i].size, cases[i].size);
        }
        // The name comes back as it was spelled, not resolved, even with a NUL inside.
        EXPECT_EQ(reviewed[i].fileName, cases[i].file.string());
    }
    // a skin never saved has no folder: everything is outside
    for (const ReviewedSource& r : ReviewSources(sources, std::nullopt))
        EXPECT_TRUE(r.outsideFolder) << r.fileName;
}

TEST_F(SourceReview, GenerationRefusesUnconfirmedSourcesAndWritesNothing) {
    const fs::path key = Write("home/.ssh/id_rsa", "secret");
    const fs::path map = Write("skin/Data/0.map", "map!");
    const Bytes skin = Skin({map, key});
    const Bytes launcherTemplate(64, 0x4d);
    const fs::path target = dir_ / "out" / "Kelp.exe";
    // Made up front because is_empty below throws on a folder that does not exist.
    fs::create_directories(target.parent_path());
    SourceConsent consent{dir_ / "skin", {}, false};
    try {
        GenerateSkinLauncher(launcherTemplate, skin, "", target, consent);
        FAIL() << "generated with an unconfirmed source";
    } catch (const SourcesNotAllowed& e) {
        // The map lies in the skin folder and has an accepted kind, so only the key is refused.
        ASSERT_EQ(e.refused.size(), 1u);
        EXPECT_EQ(e.refused[0].fileName, key.string());
        EXPECT_NE(std::string(e.what()).find(key.string()), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(target.parent_path()));

    // allowed by another spelling of the same file, or all at once
    consent.allowed = {dir_ / "home" / "." / ".ssh" / "id_rsa"};
    EXPECT_EQ(GenerateSkinLauncher(launcherTemplate, skin, "", target, consent).written.size(), 2u);
    EXPECT_EQ(LauncherFile(target).Entries().entries.size(), 2u);
    // With the list empty, allowAll alone has to let the key through.
    consent.allowed.clear();
    consent.allowAll = true;
    EXPECT_EQ(GenerateSkinLauncher(launcherTemplate, skin, "", target, consent).written.size(), 2u);
    // without a folder even the map needs consent
    fs::remove(target);
    EXPECT_THROW(GenerateSkinLauncher(launcherTemplate, Skin({map}), "", target, {}),
                 SourcesNotAllowed);
    // The earlier launcher was removed first, so a file here could only come from the refused
    // call.
    EXPECT_FALSE(fs::exists(target));
}

TEST(EmbeddedKinds, FollowTheLaunchersResourceTypes) {
    // Case is ignored, both slash styles work, and the last extension decides: d.tar.data counts
    // as .data.
    for (const char* name : {"a.wzl", "A.WIL", "C:\\x\\b.Html", "dir/c.rar", "d.tar.data"})
        EXPECT_TRUE(AllowedEmbeddedKind(name)) << name;
    // A trailing slash leaves no file name, so a.txt/ fails, and x.txt.sh is judged by .sh.
    for (const char* name : {"id_rsa", "shadow", "a.exe", "a.txt/", "x.txt.sh", ".", ""})
        EXPECT_FALSE(AllowedEmbeddedKind(name)) << name;
}

} // namespace
} // namespace kelp
