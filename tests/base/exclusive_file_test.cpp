#include "base/exclusive_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp {
namespace {

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

class ExclusiveFileTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("kelp-exclusive-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "game");
        fs::create_directories(root_ / "outside");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path Game(const std::string& name) const { return root_ / "game" / name; }
    fs::path root_;
};

TEST_F(ExclusiveFileTest, TheTargetChangesOnlyWhenTheNewFileIsWhole) {
    const fs::path target = Game("Prguse.wzl");
    WriteText(target, "old");
    {
        ExclusiveFile file(target);
        file.Write(AsBytes("new "));
        const ByteView pieces[] = {AsBytes("and"), AsBytes(""), AsBytes(" whole")};
        file.Write(pieces);
        EXPECT_EQ(ReadText(target), "old");
        EXPECT_EQ(file.Path().parent_path(), target.parent_path());
        EXPECT_EQ(file.Path().filename().string().rfind(".Prguse.wzl.", 0), 0u)
            << "hidden, and named for its target: " << file.Path();
        EXPECT_EQ(Listing(root_ / "game").size(), 2u);
        file.Commit();
    }
    EXPECT_EQ(ReadText(target), "new and whole");
    EXPECT_EQ(Listing(root_ / "game"), std::set<std::string>{"Prguse.wzl"});

    // a new file's mode is the one asked for, less the umask, as for any other new file
    for (const unsigned mode : {0666u, 0777u}) {
        const fs::path file = Game("mode" + std::to_string(mode));
        const ByteView pieces[] = {AsBytes("x")};
        WriteFileWhole(file, pieces, mode);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode & ~CurrentUmask()) << std::oct << mode;
    }
}

// Links another user may plant: at the names older versions wrote through, and at the target
// itself. None is followed; the target becomes a file of its own.
TEST_F(ExclusiveFileTest, NeverWritesThroughAPlantedLink) {
    const fs::path victim = root_ / "outside" / "victim.txt";
    WriteText(victim, "precious");
    const fs::path target = Game("新手指南.txt");
    for (const char* suffix : {".partial", ".kelp-new", ".part"}) {
        fs::path link = target;
        link += suffix;
        fs::create_symlink(victim, link);
    }
    fs::create_symlink(victim, target);

    const ByteView pieces[] = {AsBytes("guide")};
    WriteFileWhole(target, pieces);
    EXPECT_EQ(ReadText(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadText(target), "guide");
    EXPECT_EQ(Listing(root_ / "game").size(), 4u) << "the target and the three links only";
}

TEST_F(ExclusiveFileTest, AFailureLeavesNoTemporaryFile) {
    WriteText(Game("kept.txt"), "old");
    fs::create_directories(Game("folder") / "inside"); // cannot be replaced by a file
    struct Case {
        const char* what;
        fs::path target;
        bool commits;
        int error; // the code FileError carries; 0: the file is dropped before Commit
    };
    const Case cases[] = {
        {"dropped before commit", Game("kept.txt"), false, 0},
        {"a folder stands at the target", Game("folder"), true, EISDIR},
        {"no such folder", Game("missing") / "a.txt", true, ENOENT},
        {"no file name", root_ / "game" / "", true, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ExclusiveFile file(c.target);
            file.Write(AsBytes("new"));
            if (c.commits)
                file.Commit();
            EXPECT_EQ(c.error, 0) << "no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(e.code().value(), c.error) << e.what();
        }
        EXPECT_EQ(Listing(root_ / "game"), (std::set<std::string>{"folder", "kept.txt"}));
        EXPECT_EQ(ReadText(Game("kept.txt")), "old");
        EXPECT_TRUE(fs::exists(Game("folder") / "inside"));
    }
}

// The temporary name stays within the 255 bytes a file system allows even when the target's
// own name nearly fills them.
TEST_F(ExclusiveFileTest, ATargetWithALongNameCanBeWritten) {
    std::string utf8 = std::string(81, 'a');
    for (int i = 0; i < 55; ++i)
        utf8 += "说";
    utf8 += ".txt"; // 250 bytes; the temporary name cuts it before a whole character
    const ByteView pieces[] = {AsBytes("long")};
    WriteFileWhole(Game(utf8), pieces);
    EXPECT_EQ(ReadText(Game(utf8)), "long");
    EXPECT_EQ(Listing(root_ / "game"), std::set<std::string>{utf8});
}

} // namespace
} // namespace kelp
