// The launcher's own update against a real nginx: the check by the running executable's
// digest, the download checked before anything is replaced, and the script really run: it
// waits for a stand-in launcher process to end, puts the new files in place and starts the
// new launcher.

#include "base/md5.h"
#include "file_text.h"
#include "format/serverlist/server_info.h"
#include "nginx_server.h"
#include "rar_command.h"
#include "temp_folder.h"
#include "update/failed_self_update.h"
#include "update/self_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp {
namespace {

using test::ReadFile;
using test::WriteFile;

std::string Md5(std::string_view AText) {
    return Md5Hex(AsBytes(AText));
}

template <class Condition> bool Eventually(Condition ACondition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The new launcher: says where it was started, then ends. The answer appears whole (renamed
// into place) so that a test never reads it half written.
constexpr std::string_view kNewLauncher =
    "#!/bin/sh\npwd > started.part && mv started.part started\n";

class SelfUpdate : public testing::Test {
protected:
    void SetUp() override {
        game_ = folder_.Path() / "game";
        WriteFile(Running(), "the old launcher");
    }

    void TearDown() override { EndRunning(); }

    fs::path Running() const { return game_ / "login"; }

    // A process standing for the running launcher, until EndRunning.
    long long StartRunning() {
        running_ = ::fork();
        if (running_ == 0) {
            ::pause();
            ::_exit(0);
        }
        return running_;
    }

    void EndRunning() {
        if (running_ <= 0)
            return;
        ::kill(running_, SIGTERM);
        ::waitpid(running_, nullptr, 0);
        running_ = 0;
    }

    void List(const std::string& AUrlPath, const std::string& ACode, bool AZip = false) {
        info_.SetLoginVerURL(site_.Url(AUrlPath));
        info_.SetLoginVerFile("login");
        info_.SetLoginVerMD5(ACode);
        info_.SetLoginVerZip(AZip);
    }

    TSelfUpdateContext Context(bool ARunScript) {
        TSelfUpdateContext context;
        context.RunningExecutable = Running();
        context.GameFolder = game_;
        context.Process = StartRunning();
        context.Settings.RetryDelayMilliseconds = 10;
        context.OnPrint = [this](const std::string& ALine) { lines_.push_back(ALine); };
        if (!ARunScript)
            context.StartScript = [this](const platform::ReplacementPlan&) { ++scripts_; };
        return context;
    }

    // A request awaited may take a moment to show in the log; one not awaited is looked for once.
    bool Requested(const std::string& APath, bool AAwaited = true) const {
        return site_.Requests(APath, AAwaited ? 1 : 0) > 0;
    }

    test::TempFolder folder_{"kelp-selfupdate-"};
    fs::path game_;
    test::NginxServer site_;
    TServerInfo info_;
    std::vector<std::string> lines_;
    int scripts_ = 0;
    pid_t running_ = 0;
};

TEST_F(SelfUpdate, ReplacesThePlainFileOnceTheLauncherHasEnded) {
    WriteFile(site_.Root() / "v2" / "login", kNewLauncher);
    List("/v2/login", Md5(kNewLauncher));
    TSelfUpdate update(info_, Context(true));
    ASSERT_TRUE(update.UpdateMySelf());
    const platform::ReplacementPlan& plan = update.Plan();
    EXPECT_EQ(plan.targets, std::vector<fs::path>{fs::canonical(game_) / "login"});
    EXPECT_EQ(plan.programToStart, fs::canonical(game_) / "login");
    // a plain file is unpacked nowhere: the temporary folder stays
    EXPECT_EQ(plan.extractFolder, plan.temporaryFolder);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ReadFile(Running()), "the old launcher") << "replaced while it still ran";
    EXPECT_FALSE(fs::exists(game_ / "started"));
    EndRunning();
    ASSERT_TRUE(Eventually([&] { return fs::exists(game_ / "started"); }));
    EXPECT_EQ(ReadFile(Running()), kNewLauncher);
    EXPECT_EQ(
        fs::path(ReadFile(game_ / "started").substr(0, ReadFile(game_ / "started").size() - 1)),
        fs::canonical(game_));
    EXPECT_TRUE(Eventually([&] { return !fs::exists(plan.sources.front()); }));
    EXPECT_EQ(lines_.back(), "新版登录器已下载，正在重新启动...");
    // runnable, and the next start finds itself current
    EXPECT_NE(fs::status(Running()).permissions() & fs::perms::owner_exec, fs::perms::none);
    TSelfUpdate again(info_, Context(false));
    EXPECT_FALSE(again.UpdateMySelf());
    EXPECT_EQ(scripts_, 0);
}

TEST_F(SelfUpdate, ReplacesEveryFileOfAnArchive) {
    if (std::string(KELP_RAR).empty())
        GTEST_SKIP() << "the rar command is not installed";
    const fs::path source = folder_.Path() / "release";
    WriteFile(source / "login", kNewLauncher);
    WriteFile(source / "Data" / "readme.txt", "what is new");
    ASSERT_TRUE(test::MakeRarArchive(KELP_RAR, site_.Root() / "login.rar", source, {},
                                     {"login", "Data/readme.txt"}));
    // the digest is the launcher's, not the archive's
    List("/login.rar", Md5(kNewLauncher), true);
    WriteFile(game_ / "data" / "readme.txt", "old notes");
    TSelfUpdate update(info_, Context(true));
    ASSERT_TRUE(update.UpdateMySelf());
    const platform::ReplacementPlan plan = update.Plan();
    // the existing folder's spelling is kept, as Windows would
    const fs::path game = fs::canonical(game_);
    EXPECT_EQ(plan.targets, (std::vector<fs::path>{game / "login", game / "data" / "readme.txt"}));
    EXPECT_NE(plan.extractFolder, plan.temporaryFolder);
    EndRunning();
    ASSERT_TRUE(Eventually([&] { return fs::exists(game_ / "started"); }));
    EXPECT_EQ(ReadFile(Running()), kNewLauncher);
    EXPECT_EQ(ReadFile(game_ / "data" / "readme.txt"), "what is new");
    EXPECT_TRUE(Eventually([&] { return !fs::exists(plan.extractFolder); }));
    // the next start is the version asked for: nothing is fetched again
    lines_.clear();
    TSelfUpdate again(info_, Context(false));
    EXPECT_FALSE(again.UpdateMySelf());
    EXPECT_EQ(scripts_, 0);
}

// The launcher is replaced only by the one the list names: an archive must hold it, and it
// must match; nothing else in the download can stand in for it.
TEST_F(SelfUpdate, ArchivesMustHoldTheNamedLauncher) {
    if (std::string(KELP_RAR).empty())
        GTEST_SKIP() << "the rar command is not installed";
    const fs::path source = folder_.Path() / "release";
    WriteFile(source / "login", "a launcher built by someone else");
    WriteFile(source / "Data" / "readme.txt", "what is new");
    ASSERT_TRUE(test::MakeRarArchive(KELP_RAR, site_.Root() / "other.rar", source, {},
                                     {"login", "Data/readme.txt"}));
    ASSERT_TRUE(test::MakeRarArchive(KELP_RAR, site_.Root() / "nologin.rar", source, {},
                                     {"Data/readme.txt"}));
    for (const std::string archive : {"/other.rar", "/nologin.rar"}) {
        List(archive, Md5(kNewLauncher), true);
        TSelfUpdate update(info_, Context(false));
        EXPECT_FALSE(update.UpdateMySelf()) << archive;
        EndRunning();
        EXPECT_EQ(scripts_, 0) << archive;
        EXPECT_TRUE(Requested(archive)) << archive;
        EXPECT_EQ(ReadFile(Running()), "the old launcher") << archive;
        EXPECT_FALSE(fs::exists(game_ / "Data")) << archive;
    }
}

TEST_F(SelfUpdate, NothingIsReplacedUnlessTheDownloadMatches) {
    WriteFile(site_.Root() / "v2" / "login", kNewLauncher);
    const std::string current = Md5("the old launcher");
    const struct {
        std::string Case, Url, Code;
        bool Fetched;
    } cases[] = {
        // the running launcher is the version asked for, in either letter case
        {"up to date", "/v2/login", current, false},
        {"up to date, lower case", "/v2/login", "", false},
        {"wrong digest", "/v2/login", Md5("another build"), true},
        {"not found", "/v3/login", Md5(kNewLauncher), true},
        // a launcher that cannot be checked is not run
        {"no digest", "/v2/login", "", false},
        {"no address", "", Md5(kNewLauncher), false},
    };
    int index = 0;
    for (auto c : cases) {
        if (c.Case == "up to date, lower case")
            for (char& x : c.Code = current)
                x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
        // a query of its own tells this case's requests apart in the log
        if (!c.Url.empty())
            c.Url += "?" + std::to_string(++index);
        List(c.Url, c.Code);
        if (c.Url.empty())
            info_.SetLoginVerURL("");
        scripts_ = 0;
        TSelfUpdate update(info_, Context(false));
        EXPECT_FALSE(update.UpdateMySelf()) << c.Case;
        EndRunning();
        EXPECT_EQ(scripts_, 0) << c.Case;
        EXPECT_EQ(ReadFile(Running()), "the old launcher") << c.Case;
        if (!c.Url.empty()) {
            EXPECT_EQ(Requested(c.Url, c.Fetched), c.Fetched) << c.Case;
        }
    }
}

// A list whose LoginVerMD5 is wrong costs one download, not one at every start, until the list
// names another address or digest.
TEST_F(SelfUpdate, AVersionThatFailedItsDigestIsNotFetchedAgain) {
    WriteFile(site_.Root() / "v2" / "login", kNewLauncher);
    const fs::path remembered = folder_.Path() / "failed-launcher";
    const std::string wrong = Md5("another build");
    const auto start = [&] {
        TSelfUpdateContext context = Context(false);
        context.FailedVersionFile = remembered;
        TSelfUpdate update(info_, std::move(context));
        const bool replaced = update.UpdateMySelf();
        EndRunning();
        return std::pair(replaced, update.Failure());
    };
    List("/v2/login?wrong", wrong);
    const auto [replaced, failure] = start();
    EXPECT_FALSE(replaced);
    EXPECT_NE(failure.find(wrong), std::string::npos) << failure;
    EXPECT_EQ(site_.Requests("/v2/login?wrong", 1), 1u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(start(), std::pair(false, std::string())) << "start " << i;
        EXPECT_EQ(site_.Requests("/v2/login?wrong"), 1u) << "start " << i;
    }
    // another address, or the right digest, is fetched
    List("/v2/login?moved", wrong);
    start();
    EXPECT_EQ(site_.Requests("/v2/login?moved", 1), 1u);
    List("/v2/login?moved", Md5(kNewLauncher));
    EXPECT_TRUE(start().first);
    EXPECT_EQ(site_.Requests("/v2/login?moved", 2), 2u);
    EXPECT_EQ(scripts_, 1);
    // a record someone else could have written is not believed
    List("/v2/login?wrong", wrong);
    TFailedSelfUpdate{site_.Url("/v2/login?wrong"), wrong, 5}.Write(remembered);
    fs::permissions(remembered, fs::perms::others_write, fs::perm_options::add);
    start();
    EXPECT_EQ(site_.Requests("/v2/login?wrong", 2), 2u);
}

} // namespace
} // namespace kelp
