#include "base/game_path.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace kelp {
namespace {

class GamePath : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("kelp-game-path-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "game" / "data");
        fs::create_directories(root_ / "outside");
        std::ofstream(root_ / "game" / "data" / "PRGUSE.WZL") << "x";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path Game() const { return fs::weakly_canonical(root_ / "game"); }
    fs::path root_;
};

TEST_F(GamePath, ResolvesWindowsNamesBelowTheGameFolder) {
    const GamePathResolver game(root_ / "game");
    const std::pair<const char*, fs::path> cases[] = {
        {"Data\\Prguse.wzl", "data/PRGUSE.WZL"}, // existing names match regardless of case
        {".\\Map\\0.map", "Map/0.map"},          // new names keep their spelling
        {"data/sub\\\\x.txt", "data/sub/x.txt"}, // mixed and doubled separators
        {"补丁\\说明.txt", "补丁/说明.txt"},     {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(game.Resolve(name), expected.empty() ? Game() : Game() / expected) << name;
}

TEST_F(GamePath, RefusesNamesThatLeaveTheGameFolder) {
    const GamePathResolver game(root_ / "game");
    for (const char* name : {"..\\..\\x", "/etc/x", "\\x", "C:\\x", "c:x", "\\\\server\\share\\x",
                             "Data/..\\..\\x", "Data\\..\\x", "a\\b:stream", ".."})
        EXPECT_THROW(game.Resolve(name), UnsafePathError) << name;
    EXPECT_THROW(game.Resolve(std::string_view("a\0b", 3)), UnsafePathError);
}

TEST_F(GamePath, FollowsLinksOnlyWhenTheyStayInside) {
    fs::create_directory_symlink(root_ / "outside", root_ / "game" / "escape");
    fs::create_directory_symlink(root_ / "game" / "data", root_ / "game" / "alias");
    const GamePathResolver game(root_ / "game");
    EXPECT_THROW(game.Resolve("escape\\x.txt"), UnsafePathError);
    EXPECT_THROW(game.Resolve("ESCAPE"), UnsafePathError);
    EXPECT_EQ(game.Resolve("alias\\prguse.wzl"), Game() / "alias" / "PRGUSE.WZL");
}

TEST_F(GamePath, FindsAnEntryByItsOwnSpellingFirst) {
    const fs::path data = root_ / "game" / "data";
    std::ofstream(data / "prguse.wzl") << "y"; // beside PRGUSE.WZL
    std::ofstream(data / "Map.txt") << "z";
    const std::pair<const char*, std::optional<fs::path>> cases[] = {
        {"prguse.wzl", data / "prguse.wzl"}, {"PRGUSE.WZL", data / "PRGUSE.WZL"},
        {"MAP.TXT", data / "Map.txt"},       {"map.txt ", std::nullopt},
        {"nothing", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(FindIgnoringCase(data, name), expected) << name;
    EXPECT_EQ(FindIgnoringCase(root_ / "no such folder", "x"), std::nullopt);
}

TEST(WindowsFileName, TakesTheLastStep) {
    EXPECT_EQ(WindowsFileName("Data\\a.wzl"), "a.wzl");
    EXPECT_EQ(WindowsFileName("C:/x/b.txt"), "b.txt");
    EXPECT_EQ(WindowsFileName("c.txt"), "c.txt");
    EXPECT_EQ(WindowsFileName("dir\\"), "");
}

} // namespace
} // namespace kelp
