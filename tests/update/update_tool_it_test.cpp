// The update tools and the update pass against a real nginx on loopback, with archives the real
// rar command makes at test time.

#include "album_bitmap.h"
#include "base/game_path.h"
#include "base/md5.h"
#include "file_text.h"
#include "format/serverlist/server_collections.h"
#include "format/serverlist/server_info.h"
#include "ftp_peer.h"
#include "loopback.h"
#include "net/http_session.h"
#include "nginx_server.h"
#include "rar_command.h"
#include "temp_folder.h"
#include "update/album_update_tool.h"
#include "update/digest_cache.h"
#include "update/http_update_tool.h"
#include "update/update_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <list>
#include <map>
#include <thread>

namespace fs = std::filesystem;

namespace kelp {
namespace {

using test::ReadFile;
using test::WriteFile;

using test::NginxServer;
using test::TempFolder;

// Every file below AFolder with its content.
std::map<std::string, std::string> Tree(const fs::path& AFolder) {
    // Keys are paths relative to AFolder, so a whole install can be compared with a literal map in
    // one check. Folders themselves are not entries: an empty folder left behind does not show
    // here.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(AFolder))
        if (entry.is_regular_file())
            out[fs::relative(entry.path(), AFolder).string()] = ReadFile(entry.path());
    return out;
}

// Gives digests in the other letter case, so the tests prove that a Code matches however its hex
// digits are written. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes above 127 are where char is signed.
std::string Lower(std::string AText) {
    for (char& c : AText)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return AText;
}

// What a tool told the player, and its progress reports.
struct TSeen {
    std::vector<std::string> Lines;
    // Each pair is the total first and the position second, in the order OnProgress passes them. A
    // finished 300000-byte download therefore ends with {300000, 300000}.
    std::vector<std::pair<std::int64_t, std::int64_t>> Progress;

    // The handlers capture this, so the TSeen must outlive the tool it watches. Several tools of
    // one test append to the same lists; a test that checks exact lines clears them between tools.
    void Watch(TUpdateTool& ATool) {
        ATool.OnPrint = [this](const TUpdateItem&, const std::string& AValue) {
            Lines.push_back(AValue);
        };
        ATool.OnProgress = [this](const TUpdateItem&, std::int64_t AAll, std::int64_t APosition) {
            Progress.emplace_back(AAll, APosition);
        };
    }
};

// Gives each test its own game folder, nginx site and record of messages. A test publishes content
// with Serve, describes it with Item, and gets from Tool a tool that is already pointed at the
// game folder and watched by seen_.
class UpdateTool : public testing::Test {
protected:
    // Static because it runs in the initialiser of site_, while the fixture is still being built.
    static NginxServer::Options SiteOptions() {
        NginxServer::Options options;
        // The three locations are the misbehaving answers. /empty succeeds with no body. /slow/
        // sends about 2 KB a second, so a 64 KB file needs some 32 seconds. /later/ answers 503
        // for a file that does not exist, where nginx would otherwise say 404, so a client sees a
        // server error it may retry.
        options.serverConfig = R"(
            location = /empty { return 200 ""; }
            location /slow/ { limit_rate 2k; }
            location /later/ { try_files $uri =503; }
        )";
        return options;
    }

    // The game folder sits one level below the temporary folder. A name that climbs out with ".."
    // then lands in folder_.Path(), where a test can look for it and where it is removed with the
    // rest.
    void SetUp() override {
        Game() = folder_.Path() / "game";
        fs::create_directories(Game());
    }

    fs::path& Game() { return game_; }

    // A file served at "/" + AName.
    // Whole at once: a file that appears while a client asks must never be seen half written.
    void Serve(const std::string& AName, std::string_view AContent) {
        const fs::path file = site_.Root() / AName;
        // The += works on a copy, so file keeps its own name. The part file lies in the same
        // folder as the target, which keeps the rename within one file system and lets it replace
        // an older version in one step.
        const fs::path part = fs::path(file) += ".part";
        WriteFile(part, AContent);
        fs::rename(part, file);
    }

    // An item that lives as long as the test.
    TUpdateItem& Item(const std::string& AUrlPath, const std::string& AFileName,
                      const std::string& APath = "", const std::string& ACode = "") {
        // References to earlier items are handed out and must stay valid as more are added. A
        // std::list guarantees that on emplace_back; a vector would move its elements when it
        // grows.
        TUpdateItem& item = items_.emplace_back();
        item.SetUrl(site_.Url(AUrlPath));
        item.SetFileName(AFileName);
        item.SetPath(APath);
        item.SetCode(ACode);
        return item;
    }

    // Tries again after 10 ms, unless the test asks for another delay.
    std::unique_ptr<TUpdateTool> Tool(TUpdateItem& AItem, TUpdateSettings ASettings = {}) {
        // A delay equal to the default counts as not set and becomes 10 ms, so failing downloads
        // do not slow the tests. A test that sets 400 keeps its 400, but one that sets exactly the
        // default value would still get 10.
        if (ASettings.RetryDelayMilliseconds == TUpdateSettings().RetryDelayMilliseconds)
            ASettings.RetryDelayMilliseconds = 10;
        std::unique_ptr<TUpdateTool> tool = TUpdateTool::CreateTool(AItem, ASettings);
        // Target paths are worked out from these two: HomePath is the root of the install, and
        // ResourcePath is what a leading "$" in an item's path stands for. Both are set before the
        // tool is handed out, as FullPath and FullName depend on them.
        tool->HomePath = Game();
        tool->ResourcePath = "Resource\\";
        seen_.Watch(*tool);
        return tool;
    }

    // The fixture's members outlive the local tools of a test body, so the item and the handlers a
    // tool uses are still there when its destructor runs.
    std::list<TUpdateItem> items_;
    TempFolder folder_{"kelp-update-"};
    fs::path game_;
    NginxServer site_{SiteOptions()};
    TSeen seen_;
};

TEST_F(UpdateTool, TargetFoldersFollowTheItemPath) {
    const std::vector<std::pair<std::string, fs::path>> cases = {
        {"", ""},          {"\\", ""},        {"$Data", "Resource/Data"},
        {"$", "Resource"}, {".\\Map", "Map"}, {"Data\\\\Sub", "Data/Sub"},
        {"data", "Data"}, // an existing folder is found regardless of letter case
    };
    // Made before the loop so that "data" has an existing "Data" to match. The other expected
    // folders, such as Resource/Data, do not exist at this point.
    fs::create_directories(Game() / "Data");
    for (const auto& [path, expected] : cases) {
        TUpdateItem& item = Item("/x", "f.bin", path);
        auto tool = Tool(item);
        // Only the game folder is made canonical, because fs::canonical fails on a path that does
        // not exist and most of the expected folders do not. It is needed at all because the
        // temporary folder may be reached through a symbolic link.
        const fs::path want =
            expected.empty() ? fs::canonical(Game()) : fs::canonical(Game()) / expected;
        EXPECT_EQ(tool->FullPath(), want) << path;
        EXPECT_EQ(tool->FullName().filename(), "f.bin") << path;
    }
    // Four ways out of the game folder: a plain climb, a climb behind a leading backslash, a climb
    // through the resource folder, and a drive path. In the third, Resource\..\..\out goes up once
    // to the game folder and once more beyond it.
    for (const std::string path : {"..\\out", "\\..\\out", "$..\\..\\out", "C:\\Windows"}) {
        TUpdateItem& item = Item("/x", "f.bin", path);
        EXPECT_THROW(Tool(item)->FullName(), UnsafePathError) << path;
    }
}

TEST_F(UpdateTool, NeedsUpdateWhenMissingOrItsDigestDiffers) {
    WriteFile(Game() / "Data" / "have.bin", "old content");
    // Digest of what have.bin really holds. The rows give it as Md5Hex writes it and in lower
    // case, and both must count as a match.
    const std::string digest = Md5Hex(AsBytes(std::string_view("old content")));
    const struct {
        std::string FileName, Code;
        bool Need;
    } cases[] = {
        {"missing.bin", "", true},
        {"missing.bin", digest, true},
        {"have.bin", "", false}, // no digest: an existing file is never replaced
        {"have.bin", Lower(digest), false},
        {"have.bin", Md5Hex(AsBytes(std::string_view("new"))), true},
        {"HAVE.BIN", digest, false}, // found as Windows would
    };
    for (const auto& c : cases) {
        TUpdateItem& item = Item("/x", c.FileName, "Data", c.Code);
        auto tool = Tool(item);
        EXPECT_EQ(tool->CheckNeedUpdate(), c.Need) << c.FileName << " " << c.Code;
    }
    // The first row asked about missing.bin, so its message is the first one recorded. It shows
    // that the check announces itself before any answer is known.
    EXPECT_EQ(seen_.Lines.front(), "正在检查：missing.bin");

    // the event, when assigned, decides alone and says nothing
    TUpdateItem& item = Item("/x", "missing.bin", "Data");
    auto tool = Tool(item);
    seen_.Lines.clear();
    // ANeed arrives as false and the handler leaves it so. The file is missing, which the tool's
    // own check would answer with true, so the false result can come from nowhere but the handler.
    tool->OnCheckNeedUpdateEvent = [](const TUpdateItem&, bool& ANeed) { EXPECT_FALSE(ANeed); };
    EXPECT_FALSE(tool->CheckNeedUpdate());
    EXPECT_TRUE(seen_.Lines.empty());
}

TEST_F(UpdateTool, DownloadsChecksAndReplacesTheFile) {
    const std::string content(300000, 'k');
    Serve("files/Prguse.wzl", content);
    WriteFile(Game() / "Resource" / "Data" / "Prguse.wzl", "old");
    TUpdateItem& item = Item("/files/Prguse.wzl", "Prguse.wzl", "$Data",
                             Lower(Md5Hex(AsBytes(std::string_view(content)))));
    // Declared outside the block so that the path can still be tested after the tool has been
    // destroyed.
    fs::path temp;
    {
        // The block ends the tool's life on purpose: its temporary file is expected to be gone
        // once the tool is, and the check for that follows the closing brace.
        auto tool = Tool(item);
        temp = tool->TempFileName();
        EXPECT_EQ(temp.parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(temp.filename().string().starts_with("tmp"));
        tool->Download();
        // For a single file Size is its length in bytes. An album tool counts pictures here
        // instead.
        EXPECT_EQ(tool->Size(), static_cast<std::int64_t>(content.size()));
        EXPECT_EQ(tool->LastError(), "");
    }
    EXPECT_FALSE(fs::exists(temp));
    // The whole conversation of one successful update: checking, updating, done. Comparing the
    // full list also catches a message that is sent twice.
    EXPECT_EQ(seen_.Lines, (std::vector<std::string>{"正在检查：Prguse.wzl", "正在更新：Prguse.wzl",
                                                     "更新完成：Prguse.wzl"}));
    ASSERT_FALSE(seen_.Progress.empty());
    EXPECT_EQ(seen_.Progress.back(), std::make_pair(static_cast<std::int64_t>(content.size()),
                                                    static_cast<std::int64_t>(content.size())));
    // nothing but the file: no part file left beside it
    EXPECT_EQ(Tree(Game()),
              (std::map<std::string, std::string>{{"Resource/Data/Prguse.wzl", content}}));

    // now it matches: checked, not fetched again
    seen_.Lines.clear();
    // A new tool for the same item, so nothing is remembered from the first one. It has to find
    // the match by the digest of the installed file, and the single "checking" line shows that it
    // stopped there.
    Tool(item)->Download();
    EXPECT_EQ(seen_.Lines, std::vector<std::string>{"正在检查：Prguse.wzl"});
}

TEST_F(UpdateTool, FailedDownloadsLeaveTheGameFolderAlone) {
    Serve("good.bin", "new content");
    // At the 2 KB a second of /slow/ this takes about 32 seconds, well past the one-second limit
    // that the last case sets.
    Serve("slow/big.bin", std::string(64 * 1024, 's'));
    const std::string wrong = Md5Hex(AsBytes(std::string_view("something else")));
    TUpdateSettings small;
    // "new content" is 11 bytes, so a limit of 5 turns the same good file into one that is too
    // long.
    small.MaxFileSize = 5;
    TUpdateSettings hurried;
    hurried.FileTimeoutSeconds = 1;
    const struct {
        std::string Case;
        std::string Url;
        std::string Code;
        TUpdateSettings Settings;
    } cases[] = {
        {"not found", site_.Url("/missing.bin"), "", {}},
        {"empty answer", site_.Url("/empty"), "", {}},
        {"wrong digest", site_.Url("/good.bin"), wrong, {}},
        {"refused",
         "http://127.0.0.1:" + std::to_string(test::RefusedLoopbackPort()) + "/x",
         "",
         {}},
        {"longer than allowed", site_.Url("/good.bin"), "", small},
        {"past its deadline", site_.Url("/slow/big.bin"), "", hurried},
    };
    for (const auto& c : cases) {
        // Written anew for each case, because a case without a digest removes it below.
        WriteFile(Game() / "Map" / "f.bin", "old");
        TUpdateItem& item = Item("/", "f.bin", ".\\Map", c.Code);
        // Item puts the site's address in front of its path, which does not suit the refused port,
        // so the complete address of the case replaces it.
        item.SetUrl(c.Url);
        seen_.Lines.clear();
        auto tool = Tool(item, c.Settings);
        // a file with a digest is fetched whatever it holds
        if (c.Code.empty())
            fs::remove(Game() / "Map" / "f.bin");
        tool->Download();
        EXPECT_EQ(seen_.Lines.back(), "更新失败：f.bin") << c.Case;
        EXPECT_FALSE(tool->LastError().empty()) << c.Case;
        // With a digest the old file stays in place during the attempt and must survive it.
        // Without one an existing file would count as current and nothing would be fetched, so it
        // was removed, and the folder must then still hold no file.
        const auto expected = c.Code.empty()
                                  ? std::map<std::string, std::string>{}
                                  : std::map<std::string, std::string>{{"Map/f.bin", "old"}};
        EXPECT_EQ(Tree(Game()), expected) << c.Case;
        // Setup after a failed download has nothing valid to install. It must raise an error and
        // not put a partial or rejected file into the game folder.
        EXPECT_THROW(tool->Setup(), TUpdateError) << c.Case;
    }
}

TEST_F(UpdateTool, AHostThatTricklesFailsEachTryOnTheLowSpeedRule) {
    // The server sends a little every 100 ms and so keeps the connection alive. A plain idle
    // timeout would not notice it; the rule on bytes per second has to.
    const test::TricklingServer slow(std::chrono::milliseconds(100));
    TUpdateSettings settings;
    settings.LowSpeedBytesPerSecond = 1024;
    settings.LowSpeedSeconds = 2;
    settings.DownloadAttempts = 2;
    // Set far above the 15 seconds allowed below. If the low-speed rule did not act, the try would
    // run on towards this limit and the time check would fail.
    settings.FileTimeoutSeconds = 60;
    TUpdateItem& item = Item("/", "f.bin");
    item.SetUrl("http://127.0.0.1:" + std::to_string(slow.Port()) + "/f.bin");
    auto tool = Tool(item, settings);
    const auto start = std::chrono::steady_clock::now();
    tool->Download();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(seen_.Lines.back(), "更新失败：f.bin") << tool->LastError();
    // two tries of about two seconds each, not the file's deadline
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_TRUE(Tree(Game()).empty());
}

TEST_F(UpdateTool, TransfersThatBreakOffAreTriedAgain) {
    TUpdateSettings settings;
    settings.RetryDelayMilliseconds = 10;
    // a missing file stays missing: asked once; a server error is asked three times in all
    for (const auto& [path, tries] :
         std::vector<std::pair<std::string, std::size_t>>{{"/gone.bin", 1}, {"/later/a.bin", 3}}) {
        TUpdateItem& item = Item(path, "a.bin");
        Tool(item, settings)->Download();
        EXPECT_EQ(seen_.Lines.back(), "更新失败：a.bin") << path;
        // The expected count is also passed to Requests. For /gone.bin a 404 is final, while the
        // 503 of /later/a.bin is repeated until the tries run out; DownloadAttempts is not set
        // here, so three is its default.
        EXPECT_EQ(site_.Requests(path, tries), tries) << path;
    }
    // the file appears while the tool waits to try again
    settings.RetryDelayMilliseconds = 400;
    TUpdateItem& item = Item("/later/b.bin", "b.bin");
    // The std::jthread asks for a stop and joins when it leaves scope. Without the stop token a
    // download that never reached nginx would leave this loop waiting and the test hanging.
    std::jthread publisher([&](std::stop_token AStop) {
        while (!AStop.stop_requested() && site_.Requests("/later/b.bin") == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Serve("later/b.bin", "at last");
    });
    Tool(item, settings)->Download();
    EXPECT_EQ(seen_.Lines.back(), "更新完成：b.bin");
    // One request answered with 503 and one with the file. A higher count would mean the tool went
    // on asking after it already had the content.
    EXPECT_EQ(site_.Requests("/later/b.bin", 2), 2u);
    EXPECT_EQ(ReadFile(Game() / "b.bin"), "at last");
}

// With the digest cache the files are checked first, all at once; an item that writes a file
// makes the items after it check again, so one that names the same file sees what it now holds.
TEST_F(UpdateTool, CachedPassesCheckAgainWhatAnEarlierItemWrote) {
    Serve("new.bin", "new");
    Serve("old.bin", "old");
    Serve("same.bin", "same");
    WriteFile(Game() / "Data" / "a.bin", "old");
    WriteFile(Game() / "Data" / "same.bin", "same");
    TServerInfo info;
    const struct {
        std::string Url, FileName, Content;
    } items[] = {
        {"/same.bin", "same.bin", "same"}, // current: not fetched
        {"/new.bin", "a.bin", "new"},      // fetched: a.bin now holds "new"
        {"/old.bin", "a.bin", "old"},      // was current before the pass, is not now
    };
    for (const auto& entry : items) {
        // DownType is left at its default, and the dtSystem pass below takes these items up.
        TUpdateItem& item = info.UpdateItems().Add();
        item.SetUrl(site_.Url(entry.Url));
        item.SetFileName(entry.FileName);
        item.SetPath("Data");
        item.SetCode(Md5Hex(AsBytes(std::string_view(entry.Content))));
    }
    std::vector<std::string> lines;
    // Each call builds a new manager, and lines is cleared so that it holds the messages of that
    // pass alone.
    const auto pass = [&] {
        TUpdateManager manager(info);
        manager.HomePath = Game();
        manager.DigestCacheFile = Game() / TDigestCache::kFileName;
        lines.clear();
        manager.OnPrint = [&](const TUpdateItem&, const std::string& AValue) {
            lines.push_back(AValue);
        };
        manager.DownloadBy(TutDownType::dtSystem);
    };
    pass();
    // a.bin appears twice. It holds "old" when the pass begins, which already suits the third
    // item. The second item then writes "new", so the answer from the first check no longer holds,
    // and the third item has to check again and fetch "old" back. A pass that trusted its early
    // answers would end with "new".
    EXPECT_EQ(lines,
              (std::vector<std::string>{"正在检查：same.bin", "正在检查：a.bin", "正在更新：a.bin",
                                        "更新完成：a.bin", "正在检查：a.bin", "正在更新：a.bin",
                                        "更新完成：a.bin"}));
    EXPECT_EQ(ReadFile(Game() / "Data" / "a.bin"), "old");
    // same.bin already has the right digest and must not be requested. The blank after the name
    // ends the match at the full address.
    EXPECT_EQ(ReadFile(site_.AccessLog()).find("GET /same.bin "), std::string::npos);
    // the cache file is no item's file: the game folder holds what it held
    EXPECT_TRUE(fs::exists(Game() / TDigestCache::kFileName));
}

TEST_F(UpdateTool, EmptyFileInstallsOnlyWhenTheDigestAsksForIt) {
    // Md5Hex({}) is the digest of no bytes at all, so here an empty answer is the expected
    // content. The same address with no Code is a failure, as the "empty answer" case of
    // FailedDownloadsLeaveTheGameFolderAlone shows.
    TUpdateItem& item = Item("/empty", "blank.txt", "", Md5Hex({}));
    Tool(item)->Download();
    EXPECT_EQ(seen_.Lines.back(), "更新完成：blank.txt");
    EXPECT_EQ(Tree(Game()), (std::map<std::string, std::string>{{"blank.txt", ""}}));
}

TEST_F(UpdateTool, RefusesNamesOutsideTheGameFolder) {
    Serve("evil.bin", "evil");
    // The climb may come from the path, from the file name, or from a name that starts in the
    // resource folder and needs two steps up. All three lead to the same place, evil.bin beside
    // the game folder, which is why one check after the loop is enough.
    for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
             {"..", "evil.bin"}, {"", "..\\evil.bin"}, {"$", "..\\..\\evil.bin"}}) {
        TUpdateItem& item = Item("/evil.bin", name, path);
        auto tool = Tool(item);
        seen_.Lines.clear();
        // Unlike a failed transfer, which Download reports through its last message and LastError,
        // a name outside the game folder is raised to the caller. The player still gets the
        // failure line first.
        EXPECT_THROW(tool->Download(), UnsafePathError) << path << name;
        EXPECT_EQ(seen_.Lines.back(), "更新失败：" + name);
    }
    EXPECT_FALSE(fs::exists(folder_.Path() / "evil.bin"));
}

TEST_F(UpdateTool, AbortEndsTheDownloadAndThePass) {
    // The slow file comes first in the pass, so the abort happens in the middle of a transfer that
    // would take about 32 seconds if left alone.
    Serve("slow/big.bin", std::string(64 * 1024, 's'));
    Serve("a.bin", "aaa");
    TServerInfo info;
    for (const std::string name : {"slow/big.bin", "a.bin"}) {
        TUpdateItem& item = info.UpdateItems().Add();
        item.SetUrl(site_.Url("/" + name));
        item.SetFileName(fs::path(name).filename().string());
    }
    TUpdateManager manager(info);
    manager.HomePath = Game();
    std::vector<std::string> lines;
    manager.OnPrint = [&](const TUpdateItem&, const std::string& AValue) {
        lines.push_back(AValue);
    };
    // the player closes the window once the first bytes are in
    manager.OnProgress = [&](const TUpdateItem&, std::int64_t, std::int64_t APosition) {
        if (APosition > 0)
            manager.Abort();
    };
    const auto start = std::chrono::steady_clock::now();
    manager.DownloadBy(TutDownType::dtSystem);
    // Well under the 32 seconds that the slow file needs, so a finish in time means that the
    // transfer was really cut off.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The last message is about the first item. a.bin is tiny and ready to be served, so its
    // absence shows that the abort ended the whole pass and not just one file.
    EXPECT_EQ(lines.back(), "更新失败：big.bin");
    EXPECT_TRUE(Tree(Game()).empty());
}

TEST_F(UpdateTool, FtpItemsAreCheckedAsHttpOnes) {
    const std::string content(200000, 'f');
    const std::string digest = Md5Hex(AsBytes(std::string_view(content)));
    const test::FtpPeer server({{"/Data/f.bin", content}});
    // Serves the same file but breaks the transfer off. Its case below has no digest, so the
    // failure has to be noticed from the transfer itself.
    const test::FtpPeer cutShort({{"/Data/f.bin", content}}, true);
    // The same content is on nginx too. The "not ftp" case therefore fails because of its scheme,
    // not because the file is missing.
    Serve("Data/f.bin", content);
    const struct {
        std::string Case, Url, Code;
        bool Installed;
    } cases[] = {
        {"complete", server.Url("/Data/f.bin"), Lower(digest), true},
        {"missing", server.Url("/Data/none.bin"), "", false},
        {"wrong digest", server.Url("/Data/f.bin"), Md5Hex(AsBytes(std::string_view("x"))), false},
        {"cut short", cutShort.Url("/Data/f.bin"), "", false},
        {"refused", "ftp://127.0.0.1:" + std::to_string(test::RefusedLoopbackPort()) + "/f.bin", "",
         false},
        // the FTP tool takes only ftp:// addresses
        {"not ftp", site_.Url("/Data/f.bin"), "", false},
    };
    for (const auto& c : cases) {
        // The first case installs Data/f.bin. Left in place, it would count as current for the
        // later cases without a digest, and they would pass or fail without any transfer.
        fs::remove_all(Game());
        fs::create_directories(Game());
        TUpdateItem& item = Item("/", "f.bin", "Data", c.Code);
        item.SetUrl(c.Url);
        item.SetDownKind(TupDownKind::dkFtp);
        seen_.Lines.clear();
        seen_.Progress.clear();
        auto tool = Tool(item);
        tool->Download();
        EXPECT_EQ(seen_.Lines.back(),
                  (c.Installed ? "更新完成：" : "更新失败：") + std::string("f.bin"))
            << c.Case << ": " << tool->LastError();
        std::map<std::string, std::string> expected;
        if (c.Installed)
            expected["Data/f.bin"] = content;
        EXPECT_EQ(Tree(Game()), expected) << c.Case;
        if (c.Installed) {
            EXPECT_EQ(tool->Size(), static_cast<std::int64_t>(content.size()));
            ASSERT_FALSE(seen_.Progress.empty());
            EXPECT_EQ(seen_.Progress.back().second, static_cast<std::int64_t>(content.size()));
        }
    }
}

// Adds archives made by the rar command to the fixture. ServeArchive packs and publishes a set of
// files and answers the archive's digest, which ArchiveItem then takes as the Code of an item
// marked to be unpacked.
class UpdateArchive : public UpdateTool {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, and googletest then does not run the test body, so a
        // machine without rar reports skipped tests and not failed ones.
        if (!fs::exists(KELP_RAR))
            GTEST_SKIP() << "the rar command is not installed";
        // The override replaces the base version, so it has to be called by hand. Without it
        // Game() would be an empty path.
        UpdateTool::SetUp();
    }

    // An archive of AFiles served at "/" + AName; answers its digest.
    std::string ServeArchive(const std::string& AName,
                             const std::map<std::string, std::string>& AFiles,
                             std::vector<std::string> AOptions = {}) {
        // The files to pack lie beside the game folder and not in it, so they do not show up in
        // Tree(Game()). The archive's name is part of the folder's name, which keeps the sources
        // of different archives apart.
        const fs::path source = folder_.Path() / ("source-" + AName);
        std::vector<std::string> names;
        for (const auto& [name, content] : AFiles) {
            WriteFile(source / name, content);
            names.push_back(name);
        }
        // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion returns without a value and
        // does not compile in a function that returns a string.
        EXPECT_TRUE(test::MakeRarArchive(KELP_RAR, site_.Root() / AName, source, AOptions, names))
            << "rar failed: " << AName;
        return Md5HexOfFile(site_.Root() / AName);
    }

    TUpdateItem& ArchiveItem(const std::string& AName, const std::string& APath,
                             const std::string& ACode) {
        // The item's file name is the archive's own name, so the Code to pass here is normally the
        // digest of the archive. A test that wants a file inside it checked changes the name
        // afterwards.
        TUpdateItem& item = Item("/" + AName, AName, APath, ACode);
        item.SetZip(true);
        return item;
    }
};

TEST_F(UpdateArchive, InstallsEveryFileWithItsFolder) {
    // One file in a folder, one at the top, and one whose folder and name are not ASCII, so names
    // have to come through the archive and onto the disk unharmed.
    const std::map<std::string, std::string> files = {
        {"Map/0.map", "map zero"}, {"readme.txt", "read me"}, {"数据/地图.txt", "地图"}};
    const std::string digest = ServeArchive("patch.rar", files);
    WriteFile(Game() / "Resource" / "Data" / "readme.txt", "old readme");
    WriteFile(Game() / "Resource" / "Data" / "keep.txt", "untouched");
    TUpdateItem& item = ArchiveItem("patch.rar", "$Data", digest);
    auto tool = Tool(item);
    tool->Download();
    EXPECT_EQ(seen_.Lines.back(), "更新完成：patch.rar") << tool->LastError();
    // Starts with the file the archive does not hold. An install adds and replaces, but leaves
    // other files in the same folder alone.
    std::map<std::string, std::string> expected = {{"Resource/Data/keep.txt", "untouched"}};
    for (const auto& [name, content] : files)
        expected["Resource/Data/" + name] = content;
    EXPECT_EQ(Tree(Game()), expected);
    EXPECT_EQ(tool->FileList().size(), 3u);
    // the extraction folder has gone with the install
    EXPECT_FALSE(fs::exists(tool->ExtractPath()));
}

// The digests are correct, so the refusal must come from the rule on RunningProgram. The item says
// login.exe, the archive holds LOGIN.EXE and the disk has Login.exe: all three must be taken for
// the same file, as they would be on Windows.
TEST_F(UpdateArchive, OnlyTheSelfUpdateReplacesTheRunningLauncher) {
    Serve("login.exe", "new launcher");
    const std::string digest = ServeArchive("patch.rar", {{"LOGIN.EXE", "x"}, {"a.txt", "a"}});
    TUpdateItem& plain =
        Item("/login.exe", "login.exe", "", Md5Hex(AsBytes(std::string_view("new launcher"))));
    TUpdateItem& archive = ArchiveItem("patch.rar", "", digest);
    for (TUpdateItem* item : {&plain, &archive}) {
        WriteFile(Game() / "Login.exe", "running");
        auto tool = Tool(*item);
        tool->RunningProgram = Game() / "Login.exe";
        seen_.Lines.clear();
        EXPECT_THROW(tool->Download(), TUpdateError);
        EXPECT_EQ(seen_.Lines.back(), "更新失败：" + item->FileName());
        EXPECT_NE(tool->LastError().find("running launcher"), std::string::npos)
            << tool->LastError();
        // For the archive this also means that a.txt was not installed: one forbidden entry
        // refuses the whole set.
        EXPECT_EQ(Tree(Game()), (std::map<std::string, std::string>{{"Login.exe", "running"}}));
    }
}

TEST_F(UpdateArchive, FailedArchivesLeaveTheOldSet) {
    const std::map<std::string, std::string> files = {{"a.txt", "new a"}, {"sub/b.txt", "new b"}};
    const std::string digest = ServeArchive("set.rar", files);
    // Packed with a password. The digest is the right one for this archive, so it passes that
    // check and has to fail when it is opened or unpacked.
    const std::string locked = ServeArchive("locked.rar", files, {"-psecret"});
    const std::string onFolder = ServeArchive("folder.rar", {{"a.txt", "new a"}, {"sub", "new"}});
    // The two starting states mirror each other: here "sub" is a file where set.rar needs a
    // folder, and in the other one it is a folder where folder.rar brings a file.
    const std::map<std::string, std::string> before = {{"a.txt", "old a"}, {"sub", "a file"}};
    const std::map<std::string, std::string> folder = {{"a.txt", "old a"}, {"sub/b.txt", "b"}};
    const struct {
        std::string Case, Name, Code;
        const std::map<std::string, std::string>& Before;
    } cases[] = {
        // "sub" is a file, so sub/b.txt cannot be staged after a.txt was
        {"an entry cannot be staged", "set.rar", digest, before},
        // staged whole, but "sub" is a folder: its rename fails after the one of a.txt
        {"an entry cannot be renamed", "folder.rar", onFolder, folder},
        {"wrong digest", "set.rar", Md5Hex(AsBytes(std::string_view("x"))), before},
        {"encrypted", "locked.rar", locked, before},
    };
    // Every case begins from its own old set, since the rule under test is all or nothing:
    // whatever step fails, a.txt must again read "old a".
    for (const auto& c : cases) {
        fs::remove_all(Game());
        for (const auto& [name, content] : c.Before)
            WriteFile(Game() / name, content);
        TUpdateItem& item = ArchiveItem(c.Name, "", c.Code);
        seen_.Lines.clear();
        try {
            Tool(item)->Download();
        } catch (const std::exception&) {
            // the install errors are raised too; the line below is what the player sees
        }
        EXPECT_EQ(seen_.Lines.back(), "更新失败：" + c.Name) << c.Case;
        EXPECT_EQ(Tree(Game()), c.Before) << c.Case;
        // nothing is left under a hidden name either
        EXPECT_EQ(std::distance(fs::directory_iterator(Game()), {}), 2) << c.Case;
    }
}

// Bombs: zeros that pack to almost nothing, past the bounds the settings give. They are refused
// on what the archive declares, before anything is unpacked, for the launcher's own update
// (ExtractFiles) as for the game's.
TEST_F(UpdateArchive, ArchivesPastTheirBoundsAreNotUnpacked) {
    // 64 << 20 is 67108864 zero bytes, and -md1g asks rar for a dictionary of up to 1 GB. One
    // archive thus breaks either of the bounds below, which are tested one at a time.
    const std::string digest =
        ServeArchive("bomb.rar", {{"zeros.bin", std::string(64 << 20, '\0')}}, {"-md1g"});
    TUpdateSettings dictionary;
    dictionary.MaxDictionarySize = 16 << 20;
    TUpdateSettings unpacked;
    // 16 << 20 is 16777216, the number that the expected message quotes.
    unpacked.MaxUnpackedSize = 16 << 20;
    const struct {
        std::string Case;
        TUpdateSettings Settings;
        bool Install;
        std::string Error;
    } cases[] = {
        {"dictionary, install", dictionary, true, "the archive needs a dictionary of"},
        {"dictionary, launcher", dictionary, false, "the archive needs a dictionary of"},
        {"unpacked, install", unpacked, true, "the archive's files are larger than 16777216"},
        {"unpacked, launcher", unpacked, false, "the archive's files are larger than 16777216"},
    };
    for (const auto& c : cases) {
        fs::remove_all(Game());
        WriteFile(Game() / "zeros.bin", "old");
        TUpdateItem& item = ArchiveItem("bomb.rar", "", digest);
        auto tool = Tool(item, c.Settings);
        std::string error;
        try {
            std::vector<fs::path> list;
            if (c.Install) {
                tool->Download();
            } else {
                // Fetching has to succeed, because the packed archive is small and its digest is
                // right. The refusal is expected from ExtractFiles, so a failure here would be a
                // different fault.
                ASSERT_TRUE(tool->DoDownload()) << tool->LastError();
                tool->ExtractFiles(list);
            }
        } catch (const TUpdateError& e) {
            error = e.what();
        }
        // rfind with position 0 looks at the start of the text alone, so it asks whether error
        // begins with c.Error. If nothing was thrown, error is empty and the check fails.
        EXPECT_EQ(error.rfind(c.Error, 0), 0u) << c.Case << ": " << error;
        // no extraction folder was made
        EXPECT_TRUE(tool->ExtractPath().empty()) << c.Case;
        EXPECT_EQ(Tree(Game()), (std::map<std::string, std::string>{{"zeros.bin", "old"}}));
    }
    // within the bounds the same archive installs
    auto tool = Tool(ArchiveItem("bomb.rar", "", digest));
    // The default settings allow this archive, so the refusals above came from the lowered bounds
    // and not from anything wrong with it. It replaces the "old" file that the last case left.
    EXPECT_TRUE(tool->Download()) << tool->LastError();
    EXPECT_EQ(fs::file_size(Game() / "zeros.bin"), 64u << 20);
}

// Without the library no archive opens, and it is the library that is named, not the archive.
TEST_F(UpdateArchive, AMissingLibraryIsNamed) {
    const std::string digest = ServeArchive("patch.rar", {{"a.txt", "new a"}});
    WriteFile(Game() / "a.txt", "old a");
    TUpdateItem& item = ArchiveItem("patch.rar", "", digest);
    auto tool = Tool(item);
    // Set before Download, as the library is needed when the archive is opened. The name is one
    // that no system is expected to have.
    tool->RARDLLFile = "libunrar-missing.so.9";
    // A type of its own lets a caller tell a missing library from a bad archive. The archive here
    // is good and its digest matches.
    EXPECT_THROW(tool->Download(), TRARLibraryMissing);
    EXPECT_EQ(tool->LastError(), "RAR 解压库 libunrar-missing.so.9 未安装");
    EXPECT_EQ(seen_.Lines.back(), "更新失败：patch.rar");
    EXPECT_EQ(ReadFile(Game() / "a.txt"), "old a");
}

// The launcher's own update works in two calls: DoDownload fetches and checks, and ExtractFiles
// unpacks and lists the files without touching the game folder. The caller moves them into place
// itself.
TEST_F(UpdateArchive, ExtractFilesInstallsNothing) {
    const std::string digest =
        ServeArchive("self.rar", {{"login", "new launcher"}, {"Data/helper.dll", "helper"}});
    TUpdateItem& item = ArchiveItem("self.rar", "", digest);
    auto tool = Tool(item);
    ASSERT_TRUE(tool->DoDownload()) << tool->LastError();
    std::vector<fs::path> list;
    tool->ExtractFiles(list);
    ASSERT_EQ(list.size(), 2u);
    // Each listed file must begin with the extraction folder's path, so the caller gets full paths
    // that it can use as they are.
    for (const fs::path& file : list)
        EXPECT_EQ(file.string().rfind(tool->ExtractPath().string(), 0), 0u) << file;
    EXPECT_EQ(ReadFile(tool->ExtractPath() / "Data" / "helper.dll"), "helper");
    EXPECT_TRUE(Tree(Game()).empty());
    // the launcher's own update moves the files after the tool has gone
    tool->DeleteTempFile = false;
    // Both paths are copied while the tool exists, since after the reset there is nothing left to
    // ask.
    const fs::path extracted = tool->ExtractPath();
    const fs::path archive = tool->TempFileName();
    tool.reset();
    EXPECT_TRUE(fs::exists(extracted / "login"));
    // With DeleteTempFile off nobody else removes these, so the test cleans up after itself.
    fs::remove_all(extracted);
    fs::remove(archive);

    // a plain file is handed over where it was downloaded
    Serve("login", "plain launcher");
    TUpdateItem& plain = Item("/login", "login");
    auto plainTool = Tool(plain);
    plainTool->DeleteTempFile = false;
    ASSERT_TRUE(plainTool->DoDownload());
    list.clear();
    plainTool->ExtractFiles(list);
    EXPECT_EQ(list, std::vector<fs::path>{plainTool->TempFileName()});
    // For a plain file ExtractPath is the system's temporary folder itself. A caller must
    // therefore not delete it as a whole, the way the extraction folder of an archive was deleted
    // above.
    EXPECT_EQ(plainTool->ExtractPath(), fs::temp_directory_path());
    const fs::path kept = plainTool->TempFileName();
    plainTool.reset();
    EXPECT_EQ(ReadFile(kept), "plain launcher");
    fs::remove(kept);
}

TEST_F(UpdateArchive, ArchivesAreCheckedByTheFileTheyInstall) {
    const std::map<std::string, std::string> files = {{"Data/Prguse.wzl", "wzl"},
                                                      {"Data/Prguse.wzx", "wzx"}};
    // Code may be the digest of the archive or of the file in it that FileName names, and the
    // cases go through both. The digest of some other file in the archive is not enough.
    const std::string archive = ServeArchive("patch.rar", files);
    // The content of Prguse.wzl is the text "wzl". The case that names Prguse.wzx with this digest
    // must fail although the archive does hold a file with that digest.
    const std::string wzl = Md5Hex(AsBytes(std::string_view("wzl")));
    const struct {
        std::string Case, FileName, Code;
        bool Installed;
    } cases[] = {
        {"the file it installs", "Data\\Prguse.wzl", wzl, true},
        {"the same file, spelt as Windows would", "data\\prguse.WZL", Lower(wzl), true},
        {"the archive itself", "patch.rar", archive, true},
        {"the archive itself, under a file it holds", "Data\\Prguse.wzl", archive, true},
        {"the file it installs has another digest", "Data\\Prguse.wzl",
         Md5Hex(AsBytes(std::string_view("old wzl"))), false},
        {"another file of it has the digest", "Data\\Prguse.wzx", wzl, false},
        {"it holds no such file", "Data\\Missing.wzl", wzl, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(Game());
        fs::create_directories(Game());
        TUpdateItem& item = ArchiveItem("patch.rar", "", c.Code);
        // Replaces the archive's name with the one under test, while the address still points at
        // patch.rar.
        item.SetFileName(c.FileName);
        seen_.Lines.clear();
        auto tool = Tool(item);
        try {
            tool->Download();
        } catch (const std::exception&) {
            // an archive that is not the one named is raised too
        }
        EXPECT_EQ(seen_.Lines.back(), (c.Installed ? "更新完成：" : "更新失败：") + c.FileName)
            << c.Case << ": " << tool->LastError();
        const std::map<std::string, std::string> none;
        // A success installs both files and not just the one that was checked; a failure installs
        // neither.
        EXPECT_EQ(Tree(Game()), c.Installed ? files : none) << c.Case;
    }
}

// Modification times too: a pass that rewrites a file with the same bytes shows here.
std::map<std::string, std::pair<std::string, fs::file_time_type>>
Snapshot(const fs::path& AFolder) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> out;
    // Tree supplies the names and contents, and the time is added per file. Comparing two
    // snapshots thus needs no extra code, as maps and pairs compare by value.
    for (const auto& [name, content] : Tree(AFolder))
        out[name] = {content, fs::last_write_time(AFolder / name)};
    return out;
}

TEST_F(UpdateArchive, CurrentArchivesAreNotFetchedAgain) {
    Serve("mark", "mark");
    // Lives outside the loop over the layouts because the access log is not emptied between them.
    // The count of /mark requests has to keep growing with the log.
    std::size_t marks = 0;
    // Requests for APath once nginx has logged all earlier ones: those of a request made after
    // them.
    const auto requests = [&](const std::string& APath) {
        // The request for /mark comes after everything the pass sent. Once it is in the log, a
        // request for APath that is still not there was not made, so a low count is not just a log
        // that lags behind.
        net::HttpSession().Get(site_.Url("/mark"));
        site_.Requests("/mark", ++marks);
        return site_.Requests(APath);
    };
    const struct {
        std::string Case, Archive, FileName;
        bool ArchiveDigest; // Code: the archive's own digest, else that of FileName
    } layouts[] = {
        {"Code of the file it installs", "file.rar", "Data\\Prguse.wzl", false},
        {"Code of the archive", "patch.rar", "patch.rar", true},
    };
    // The layouts use different archive names, so the request count of each starts from zero
    // without a new server.
    for (const auto& layout : layouts) {
        fs::remove_all(Game());
        fs::create_directories(Game());
        TServerInfo info;
        TUpdateItem& item = info.UpdateItems().Add();
        item.SetUrl(site_.Url("/" + layout.Archive));
        item.SetFileName(layout.FileName);
        item.SetZip(true);
        const auto publish = [&](const std::string& AVersion) {
            // The old archive is removed first, so that the new version is made from nothing and
            // not on top of the one before.
            fs::remove(site_.Root() / layout.Archive);
            const std::map<std::string, std::string> files = {
                {"Data/Prguse.wzl", "wzl " + AVersion}, {"Data/Prguse.wzx", "wzx " + AVersion}};
            const std::string archive = ServeArchive(layout.Archive, files);
            // A std::map is sorted, so begin() is Data/Prguse.wzl, the file that the first layout
            // names. Adding a file that sorts before it would make this the digest of the wrong
            // one.
            item.SetCode(layout.ArchiveDigest
                             ? archive
                             : Md5Hex(AsBytes(std::string_view(files.begin()->second))));
            return files;
        };
        std::vector<std::string> lines;
        // A new manager each time stands for a new start of the launcher. What one pass knows of
        // the one before it can come from the game folder and the cache file in it.
        const auto pass = [&] {
            TUpdateManager manager(info);
            manager.HomePath = Game();
            manager.DigestCacheFile = Game() / TDigestCache::kFileName;
            lines.clear();
            manager.OnPrint = [&](const TUpdateItem&, const std::string& AValue) {
                lines.push_back(AValue);
            };
            manager.DownloadBy(TutDownType::dtSystem);
        };
        const std::vector<std::string> fetched = {"正在检查：" + layout.FileName,
                                                  "正在更新：" + layout.FileName,
                                                  "更新完成：" + layout.FileName};
        const std::vector<std::string> current = {"正在检查：" + layout.FileName};
        const std::string path = "/" + layout.Archive;
        for (const std::string version : {"1", "2"}) {
            std::map<std::string, std::string> files = publish(version);
            pass();
            EXPECT_EQ(lines, fetched) << layout.Case << ", version " << version;
            // The version number doubles as the expected count: one request after version 1, two
            // after version 2. The check is repeated after the second pass, where the count must
            // not have moved.
            EXPECT_EQ(requests(path), std::stoul(version))
                << layout.Case << ", version " << version;
            std::map<std::string, std::string> installed = Tree(Game());
            // The cache file lies in the game folder but belongs to no archive, so it is taken out
            // before the comparison.
            installed.erase(TDigestCache::kFileName);
            EXPECT_EQ(installed, files) << layout.Case << ", version " << version;
            // the next start finds it current: nothing fetched, nothing written
            const auto before = Snapshot(Game());
            pass();
            EXPECT_EQ(lines, current) << layout.Case << ", version " << version;
            EXPECT_EQ(requests(path), std::stoul(version))
                << layout.Case << ", version " << version;
            EXPECT_EQ(Snapshot(Game()), before) << layout.Case << ", version " << version;
        }
    }
}

TEST_F(UpdateTool, APassEndsAtItsDeadline) {
    // a.bin comes from this server and does not finish in time, which uses up the whole second
    // that the pass is given.
    const test::TricklingServer slow(std::chrono::milliseconds(100));
    Serve("b.bin", "bbb");
    TServerInfo info;
    for (const auto& [url, name] : std::vector<std::pair<std::string, std::string>>{
             {"http://127.0.0.1:" + std::to_string(slow.Port()) + "/a.bin", "a.bin"},
             {site_.Url("/b.bin"), "b.bin"}}) {
        TUpdateItem& item = info.UpdateItems().Add();
        item.SetUrl(url);
        item.SetFileName(name);
        item.SetDownType(TutDownType::dtSystem);
        item.SetDownKind(TupDownKind::dkHttp);
    }
    TUpdateSettings settings; // the trickle passes the low-speed rule, not the pass's deadline
    settings.LowSpeedBytesPerSecond = 1;
    settings.PassTimeoutSeconds = 1;
    TUpdateManager manager(info, settings);
    manager.HomePath = Game();
    const auto start = std::chrono::steady_clock::now();
    manager.DownloadBy(TutDownType::dtSystem);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Both items count as failed: a.bin was cut off, and b.bin had no time left although nginx
    // could have served it at once. The reason given for it must name the deadline.
    ASSERT_EQ(manager.Failures().size(), 2u);
    EXPECT_EQ(manager.Failures()[1].FileName, "b.bin");
    EXPECT_NE(manager.Failures()[1].Reason.find("deadline"), std::string::npos);
    EXPECT_TRUE(Tree(Game()).empty());
    // the next pass starts afresh
    info.UpdateItems()[0].SetEnable(false);
    manager.DownloadBy(TutDownType::dtSystem);
    EXPECT_TRUE(manager.Failures().empty());
    EXPECT_EQ(Tree(Game()), (std::map<std::string, std::string>{{"b.bin", "bbb"}}));
}

TEST_F(UpdateTool, ManagerRunsTheEnabledItemsOfOneKindInOrder) {
    Serve("a.bin", "aaa");
    Serve("c.bin", "ccc");
    TServerInfo info;
    // The folder behind "$" comes from the server's information here. The first item therefore
    // lands in Res/a.bin, where the Tool helper of this fixture would give Resource.
    info.SetResFolder("Res\\");
    const struct {
        std::string Url, FileName, Path;
        bool Enable;
        TutDownType Type;
        TupDownKind Kind = TupDownKind::dkHttp;
    } items[] = {
        {"/a.bin", "a.bin", "$", true, TutDownType::dtSystem},
        {"/missing.bin", "b.bin", "", true, TutDownType::dtSystem}, // fails; the pass goes on
        {"/a.bin", "off.bin", "", false, TutDownType::dtSystem},
        {"/a.bin", "later.bin", "", true, TutDownType::dtBackground},
        {"/a.bin", "evil.bin", "..", true, TutDownType::dtSystem}, // refused; the pass goes on
        {"/c.bin", "c.bin", ".\\Map", true, TutDownType::dtSystem},
    };
    for (const auto& entry : items) {
        TUpdateItem& item = info.UpdateItems().Add();
        item.SetUrl(site_.Url(entry.Url));
        item.SetFileName(entry.FileName);
        item.SetPath(entry.Path);
        item.SetEnable(entry.Enable);
        item.SetDownType(entry.Type);
        item.SetDownKind(entry.Kind);
    }
    TUpdateManager manager(info);
    manager.HomePath = Game();
    std::vector<std::string> events;
    manager.OnFileBegin = [&](TUpdateManager&) { events.push_back("begin"); };
    manager.OnFileEnd = [&](TUpdateManager&) { events.push_back("end"); };
    manager.OnPrint = [&](const TUpdateItem&, const std::string& AValue) {
        // Drops the "checking" and "updating" lines, which both start with these two characters,
        // and keeps one outcome for each item between its begin and end.
        if (!AValue.starts_with("正在"))
            events.push_back(AValue);
    };
    int progress = 0;
    manager.OnProgress = [&](const TUpdateItem&, std::int64_t, std::int64_t) { ++progress; };
    manager.DownloadBy(TutDownType::dtSystem);
    // Four of the six items run, in the order of the list. off.bin is disabled and later.bin is of
    // the other kind, so they cause no begin or end at all. The failed and the refused item each
    // still get their end, and the next one follows.
    EXPECT_EQ(events,
              (std::vector<std::string>{"begin", "更新完成：a.bin", "end", "begin",
                                        "更新失败：b.bin", "end", "begin", "更新失败：evil.bin",
                                        "end", "begin", "更新完成：c.bin", "end"}));
    EXPECT_GT(progress, 0);
    EXPECT_EQ(Tree(Game()),
              (std::map<std::string, std::string>{{"Res/a.bin", "aaa"}, {"Map/c.bin", "ccc"}}));
    // the pass knows which items failed and why
    const std::vector<TUpdateFailure>& failures = manager.Failures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].FileName, "b.bin");
    // The reason carries the server's status, so a missing file can be told from a network
    // failure.
    EXPECT_NE(failures[0].Reason.find("404"), std::string::npos) << failures[0].Reason;
    EXPECT_EQ(failures[1].FileName, "evil.bin");
    // a pass that goes well forgets the failures of the one before
    Serve("missing.bin", "bbb");
    // Of the six items later.bin is the only enabled one of this kind, and its address, /a.bin, is
    // served.
    manager.DownloadBy(TutDownType::dtBackground);
    EXPECT_TRUE(manager.Failures().empty());
}

// Share pages and album pages as the outside services write them, served by nginx.
class UpdateShare : public UpdateTool {
protected:
    std::string Host() const {
        const std::string root = site_.Url("/");
        // Cuts the final "/" off, so that a path such as "/service" can be added without doubling
        // it.
        return root.substr(0, root.size() - 1);
    }
    // An address as the share pages escape it: every "/" after a backslash.
    std::string Escaped(const std::string& APath, const std::string& ABackslashes) const {
        std::string out;
        for (const char c : site_.Url(APath)) {
            if (c == '/')
                out += ABackslashes;
            out += c;
        }
        return out;
    }
    // The item's address is that of the page and not of the file. AKind decides how the tool gets
    // from one to the other.
    TUpdateItem& ShareItem(const std::string& APage, TupDownKind AKind, const std::string& ACode) {
        TUpdateItem& item = Item(APage, "f.bin", "", ACode);
        item.SetDownKind(AKind);
        return item;
    }
};

TEST_F(UpdateShare, BaiduPageNamesTheDownload) {
    const std::string content = "from the share";
    Serve("files/f.bin", content);
    // The page holds JSON inside a script string, so it is escaped twice: quotes are written \"
    // and each slash has two backslashes before it. Undoing one level alone would leave
    // backslashes in the address.
    Serve("s/baidu.html", "<script>yunData.setData(\"{\\\"size\\\":14,\\\"dlink\\\":\\\"" +
                              Escaped("/files/f.bin", "\\\\") + "\\\",\\\"x\\\":1}\");</script>");
    TUpdateItem& item = ShareItem("/s/baidu.html", TupDownKind::dkBAIDUNetDisk,
                                  Md5Hex(AsBytes(std::string_view(content))));
    Tool(item)->Download();
    EXPECT_EQ(seen_.Lines.back(), "更新完成：f.bin");
    EXPECT_EQ(Tree(Game()), (std::map<std::string, std::string>{{"f.bin", content}}));
    // the document may be on screen: the tool leaves it as it is
    EXPECT_EQ(item.Url(), site_.Url("/s/baidu.html"));
}

TEST_F(UpdateShare, Share360AsksTheServiceForTheDownload) {
    const std::string content = "from the 360 share";
    Serve("files/f.bin", content);
    // The page gives no address, just the two identifiers, surl and nid, that the service is asked
    // with. They return in the query checked below as shorturl=Qx7z and nid=15501.
    Serve("s/360.html", "var rootFile = { surl : 'Qx7z', nid : '15501', name : 'f.bin', };");
    Serve("service/share/downloadfile",
          R"({"errno":0,"data":{"downloadurl":")" + Escaped("/files/f.bin", "\\") + R"("}})");
    TUpdateItem& item = ShareItem("/s/360.html", TupDownKind::dt360NetDisk,
                                  Md5Hex(AsBytes(std::string_view(content))));
    TUpdateSettings settings;
    // Sends the question to nginx in place of the real service. The value may carry a path, and
    // "/share/downloadfile" is added behind it.
    settings.Share360Host = Host() + "/service";
    Tool(item, settings)->Download();
    EXPECT_EQ(seen_.Lines.back(), "更新完成：f.bin");
    EXPECT_EQ(Tree(Game()), (std::map<std::string, std::string>{{"f.bin", content}}));
    // nginx serves the prepared answer whatever the query says, so a wrong query would go
    // unnoticed without this look at the log.
    EXPECT_NE(ReadFile(site_.AccessLog())
                  .find("GET /service/share/downloadfile?nid=15501&shorturl=Qx7z "),
              std::string::npos);
    EXPECT_EQ(item.Url(), site_.Url("/s/360.html"));
}

TEST_F(UpdateShare, SharesWithoutAnAddressFail) {
    Serve("s/plain.html", "<html>no marker here</html>");
    Serve("s/no-nid.html", "surl : 'Qx7z', name : 'f.bin',");
    Serve("s/no-url.html", "surl : 'Qx7z', nid : '1',");
    Serve("share/downloadfile", R"({"errno":1})");
    const struct {
        std::string Page;
        TupDownKind Kind;
    } cases[] = {
        {"/s/plain.html", TupDownKind::dkBAIDUNetDisk},
        {"/s/missing.html", TupDownKind::dkBAIDUNetDisk},
        {"/s/no-nid.html", TupDownKind::dt360NetDisk},
        {"/s/no-url.html", TupDownKind::dt360NetDisk},
    };
    for (const auto& c : cases) {
        TUpdateItem& item = ShareItem(c.Page, c.Kind, "");
        seen_.Lines.clear();
        Tool(item)->Download();
        // A share that yields no address adds a line of its own before the usual failure line, and
        // nothing is thrown.
        EXPECT_EQ(seen_.Lines, (std::vector<std::string>{"正在检查：f.bin", "正在更新：f.bin",
                                                         "f.bin下载失败", "更新失败：f.bin"}))
            << c.Page;
        EXPECT_TRUE(Tree(Game()).empty()) << c.Page;
    }
}

// Builds the two pages an album needs. The album page carries a sign, and the detail page, found
// under that sign, lists names and picture addresses; the tool has to read the first to find the
// second.
class UpdateAlbum : public UpdateShare {
protected:
    // An album page with sign S, and its detail page listing AEntries as name and picture path;
    // an entry with an empty path has no picture.
    void ServeAlbum(const std::vector<std::pair<std::string, std::string>>& AEntries) {
        Serve("album/page.html", "<script>var album = { picSign: 'S-1', title: 'x' };</script>");
        std::string detail = R"({"data":{"list":[)";
        for (const auto& [name, path] : AEntries) {
            detail += R"({"picture_name":")" + name + R"(","width":100)";
            // An entry without a picture keeps its name but has no img_src_ac, so the page then
            // holds more names than pictures.
            if (!path.empty())
                detail += R"(,"img_src_ac":")" + Escaped(path, "\\") + R"(")";
            detail += "},";
        }
        Serve("picture/detail/S-1", detail + "]}}");
    }
};

TEST_F(UpdateAlbum, JoinsThePicturesInTheOrderOfTheirNames) {
    std::string content;
    // As 13 and 256 have no common factor, the bytes run through all 256 values, zero included.
    // Code that treated the content as text would damage it.
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>(i * 13);
    // Not quite half of the 5000 bytes: the parts are 2100 and 2900 long, and the two bitmaps
    // differ in size as well.
    const std::size_t half = 2100;
    // The first part is in b.bmp and is listed second, as "part1". Joining by list order or by
    // picture file would be wrong, and so would a comparison by letter case, which puts "Part2"
    // before "part1".
    Serve("pics/b.bmp", test::AlbumBitmap(content.substr(0, half), 40));
    Serve("pics/a.bmp", test::AlbumBitmap(content.substr(half), 33));
    // listed out of order; names compare regardless of letter case
    ServeAlbum({{"Part2", "/pics/a.bmp"}, {"part1", "/pics/b.bmp"}});
    TUpdateItem& item = ShareItem("/album/page.html", TupDownKind::dkAlbum,
                                  Md5Hex(AsBytes(std::string_view(content))));
    item.SetPath("$");
    auto tool = Tool(item);
    std::vector<std::string> events;
    tool->OnBegin = [&](const TUpdateItem&) { events.push_back("begin"); };
    tool->OnEnd = [&](const TUpdateItem&) { events.push_back("end"); };
    tool->Download();
    EXPECT_EQ(seen_.Lines.back(), "更新完成：f.bin") << tool->LastError();
    // An album counts in pictures: its size is two, and the progress below is {2, 1} and then {2,
    // 2}, not bytes.
    EXPECT_EQ(tool->Size(), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(seen_.Progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 1}, {2, 2}}));
    EXPECT_EQ(Tree(Game()), (std::map<std::string, std::string>{{"Resource/f.bin", content}}));
    // the pictures' files go once they are joined
    for (const auto& picture : dynamic_cast<TAlbumUpdateTool&>(*tool).Items())
        EXPECT_FALSE(fs::exists(picture->FileName()));
}

TEST_F(UpdateAlbum, BoundsThePicturesTogether) {
    // 12 KB pictures that carry four bytes each: only the pictures are big
    Serve("pics/a.bmp", test::AlbumBitmap("tiny", 40, 100, 4));
    Serve("pics/b.bmp", test::AlbumBitmap("tiny", 40, 100, 4));
    Serve("pics/c.bmp", test::AlbumBitmap("tiny", 40, 100, 4));
    ServeAlbum({{"1", "/pics/a.bmp"}, {"2", "/pics/b.bmp"}, {"3", "/pics/c.bmp"}});
    TUpdateSettings roomy; // each picture fits, all of them do not
    // One picture of about 12000 bytes fits within 20000, but two already need about 24000. The
    // limit must therefore apply to the running sum and not to each picture.
    roomy.MaxFileSize = 20000;
    TUpdateSettings few;
    // The second bound, on the number of pictures: the album has three. MaxFileSize stays at its
    // default here, so the sum is not what stops it.
    few.MaxAlbumPictures = 2;
    for (const TUpdateSettings& settings : {roomy, few}) {
        TUpdateItem& item = ShareItem("/album/page.html", TupDownKind::dkAlbum, "");
        seen_.Lines.clear();
        auto tool = Tool(item, settings);
        tool->Download();
        // The settings' picture limit is printed on failure to tell the two runs apart.
        EXPECT_EQ(seen_.Lines.back(), "更新失败：f.bin") << settings.MaxAlbumPictures;
        EXPECT_TRUE(Tree(Game()).empty());
        EXPECT_LE(dynamic_cast<TAlbumUpdateTool&>(*tool).Items().size(), 3u);
    }
}

TEST_F(UpdateAlbum, BrokenAlbumsFail) {
    Serve("pics/a.bmp", test::AlbumBitmap("payload", 8));
    Serve("pics/not.bmp", "not a bitmap at all, but long enough to hold the headers of one......");
    const std::vector<std::vector<std::pair<std::string, std::string>>> albums = {
        {{"1", "/pics/a.bmp"}, {"2", ""}}, // two names, one picture
        {{"1", "/pics/a.bmp"}, {"2", "/pics/missing.bmp"}},
        {{"1", "/pics/not.bmp"}},
        {},
    };
    // Each round publishes the album and detail pages again under the same names, so the tool sees
    // just the current list.
    for (const auto& album : albums) {
        ServeAlbum(album);
        TUpdateItem& item = ShareItem("/album/page.html", TupDownKind::dkAlbum, "");
        seen_.Lines.clear();
        auto tool = Tool(item);
        // Not wrapped in a try: a broken album is reported through the message and LastError, and
        // an exception here would fail the test.
        tool->Download();
        EXPECT_EQ(seen_.Lines.back(), "更新失败：f.bin") << album.size();
        EXPECT_FALSE(tool->LastError().empty());
        // In the first two albums one picture is good. It must not be installed on its own when
        // the rest of the file cannot be had.
        EXPECT_TRUE(Tree(Game()).empty()) << album.size();
    }
}

} // namespace
} // namespace kelp
