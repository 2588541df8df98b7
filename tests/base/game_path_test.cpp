/*
 * Builds a small game folder in the temporary directory and checks how Windows-style names are
 * turned into paths below it. The fixture lays out the tree afresh for each test. Tests then add
 * links or files, resolve names through GamePathResolver, and compare the path or the exception
 * with what they expect. The case-insensitive lookup and the extraction of the last step of a name
 * are also called directly, without a resolver.
 */
#include "base/game_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace kelp {
namespace {

class GamePath : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at once out of each other's folders; what an
        // earlier run left under the same id is removed before the tree is built.
        root_ = fs::temp_directory_path() / ("kelp-game-path-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "game" / "data");
        fs::create_directories(root_ / "outside");
        // Upper case on disk in a lower-case folder, so "Data\Prguse.wzl" matches only if both
        // steps ignore case.
        std::ofstream(root_ / "game" / "data" / "PRGUSE.WZL") << "x";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Canonical because resolved paths are compared whole: a temporary directory reached through a
    // link would otherwise make equal places differ.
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
    // The empty name gives the folder itself; Game() / "" would end in a separator and compare
    // unequal.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(game.Resolve(name), expected.empty() ? Game() : Game() / expected) << name;
}

TEST_F(GamePath, RefusesNamesThatLeaveTheGameFolder) {
    const GamePathResolver game(root_ / "game");
    // A ".." step is refused even where the result would stay inside, as in "Data\..\x".
    for (const char* name : {"..\\..\\x", "/etc/x", "\\x", "C:\\x", "c:x", "\\\\server\\share\\x",
                             "Data/..\\..\\x", "Data\\..\\x", "a\\b:stream", ".."})
        EXPECT_THROW(game.Resolve(name), UnsafePathError) << name;
    // The length is given because a plain C string would end at the NUL and test only "a".
    EXPECT_THROW(game.Resolve(std::string_view("a\0b", 3)), UnsafePathError);
}

// What a terminal or a log viewer would take as a command never names a file; the refusal
// shows the name escaped.
TEST_F(GamePath, RefusesControlCharactersAndShowsThemEscaped) {
    const GamePathResolver game(root_ / "game");
    // The literal with U+009B is split because a hex escape would swallow the digits of "31m".
    const std::pair<const char*, const char*> refused[] = {
        {"Data\\\x1b[2Ja.txt", "Data\\\\x1b[2Ja.txt"},
        {"tab\tname", "tab\\x09name"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b"
         "31m",
         "csi\\xc2\\x9b"
         "31m"}, // U+009B, a C1 control
        {"line\nbreak", "line\\x0abreak"},
    };
    for (const auto& [name, shown] : refused) {
        try {
            game.Resolve(name);
            ADD_FAILURE() << shown << " resolved";
        } catch (const UnsafePathError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(shown), std::string::npos) << what;
            // The cast matters where char is signed: UTF-8 bytes would be negative and count as
            // below 0x20.
            EXPECT_TRUE(std::none_of(what.begin(), what.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
            })) << shown;
            // The check above lets bytes from 0x80 up pass, so the raw C1 pair is searched for
            // separately.
            EXPECT_EQ(what.find("\xc2\x9b"), std::string::npos) << shown;
        }
    }
    // U+00A0 follows the C1 block and is a plain character
    EXPECT_EQ(game.Resolve("nbsp\xc2\xa0.txt"), Game() / "nbsp\xc2\xa0.txt");
}

// Names the system cannot look up are not called names that lead outside: the error is the
// system's own.
TEST_F(GamePath, ANameTheSystemCannotLookUpFailsWithItsReason) {
    // A link to itself, so following it never ends.
    fs::create_symlink(root_ / "game" / "loop", root_ / "game" / "loop");
    const GamePathResolver game(root_ / "game");
    const std::pair<std::string, std::errc> cases[] = {
        {"data\\" + std::string(300, 'n'), std::errc::filename_too_long},
        {"loop\\x.txt", std::errc::too_many_symbolic_link_levels},
    };
    for (const auto& [name, error] : cases) {
        try {
            game.Resolve(name);
            ADD_FAILURE() << name << " resolved";
        } catch (const FileError& e) {
            EXPECT_EQ(e.code(), error) << e.what();
            EXPECT_EQ(std::string(e.what()).find("outside"), std::string::npos) << e.what();
        }
    }
}

TEST_F(GamePath, FollowsLinksOnlyWhenTheyStayInside) {
    fs::create_directory_symlink(root_ / "outside", root_ / "game" / "escape");
    fs::create_directory_symlink(root_ / "game" / "data", root_ / "game" / "alias");
    const GamePathResolver game(root_ / "game");
    EXPECT_THROW(game.Resolve("escape\\x.txt"), UnsafePathError);
    // Were case not ignored for links too, this would pass as a new name.
    EXPECT_THROW(game.Resolve("ESCAPE"), UnsafePathError);
    // The answer keeps the link's name instead of its target, "data".
    EXPECT_EQ(game.Resolve("alias\\prguse.wzl"), Game() / "alias" / "PRGUSE.WZL");
}

TEST_F(GamePath, FindsAnEntryByItsOwnSpellingFirst) {
    const fs::path data = root_ / "game" / "data";
    std::ofstream(data / "prguse.wzl") << "y"; // beside PRGUSE.WZL
    std::ofstream(data / "Map.txt") << "z";
    // With both spellings present each name finds its own file; a trailing space is not trimmed.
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
    // A name ending in a separator has an empty last step, not the folder's name.
    EXPECT_EQ(WindowsFileName("dir\\"), "");
}

} // namespace
} // namespace kelp
