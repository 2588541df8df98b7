#include "platform/code_trust.h"
#include "platform/display.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/replacement_script.h"
#include "platform/scripts.h"
#include "platform/shortcut.h"
#include "scoped_env.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
extern char** environ;

namespace kelp::platform {
namespace {

using test::ScopedEnv;

bool Eventually(const std::function<bool()>& done) {
    // generous for slow, loaded machines: it returns as soon as done() holds
    for (int i = 0; i < 3000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// Whether another process can take the lock of name: 0 it could, 1 it could not, 2 it could not
// even try.
int OtherProcessAcquires(const std::string& name) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            ::_exit(InstanceLock::Acquire(name) ? 0 : 1);
        } catch (const std::system_error&) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WEXITSTATUS(status);
}

TEST(InstanceLock, OneHolderPerNameAcrossProcesses) {
    const std::string name = "_Kelp_LOGIN_test-" + std::to_string(::getpid()) + " 登录器";
    {
        auto lock = InstanceLock::Acquire(name);
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(OtherProcessAcquires(name), 1);
        EXPECT_EQ(OtherProcessAcquires(name + "-other title"), 0);

        std::atomic_int raised = 0;
        lock->Listen([&raised] { ++raised; });
        EXPECT_TRUE(InstanceLock::RaiseRunningInstance(name));
        EXPECT_EQ(InstanceLock::RaiseRunningInstances("_Kelp_LOGIN_test-"), 1);
        EXPECT_TRUE(Eventually([&raised] { return raised == 2; }));
    }
    EXPECT_EQ(OtherProcessAcquires(name), 0);
    EXPECT_FALSE(InstanceLock::RaiseRunningInstance(name));
}

// Without a runtime folder of the user's own the lock goes to the user's cache, never to a
// shared folder; a lock that cannot be opened is told apart from one that is held.
TEST(InstanceLock, LivesInAFolderOfTheUsersAlone) {
    const fs::path root = fs::temp_directory_path() / ("kelp-lock-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "shared");
    fs::permissions(root / "shared", fs::perms::all); // as /tmp is
    const ScopedEnv runtime("XDG_RUNTIME_DIR", (root / "shared").string());
    const ScopedEnv cache("XDG_CACHE_HOME", (root / "cache").string());
    const fs::path folder = root / "cache" / "kelp-run";
    EXPECT_EQ(InstanceFolder(), folder.string());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    const std::string name = "_Kelp_LOGIN_lock-test";
    fs::create_directory(folder / (name + ".lock")); // stands where the lock file must go
    EXPECT_THROW(InstanceLock::Acquire(name), std::system_error);
    EXPECT_EQ(OtherProcessAcquires(name), 2);
    fs::remove(folder / (name + ".lock"));
    fs::create_symlink(root / "elsewhere", folder / (name + ".lock"));
    EXPECT_THROW(InstanceLock::Acquire(name), std::system_error);
    EXPECT_FALSE(fs::exists(root / "elsewhere"));
    fs::remove(folder / (name + ".lock"));
    EXPECT_NE(InstanceLock::Acquire(name), nullptr);

    // a cache folder others may write is no home for it either
    fs::permissions(folder, fs::perms::all);
    EXPECT_THROW(InstanceFolder(), std::system_error);
    fs::remove_all(root);
}

TEST(Scripts, QuoteEveryPathAndRefuseWhatCannotBeQuoted) {
    EXPECT_EQ(ShellQuote("/games/传奇 $HOME `x`"), "'/games/传奇 $HOME `x`'");
    EXPECT_EQ(ShellQuote("/games/it's \"100%\""), "'/games/it'\\''s \"100%\"'");
    for (const char* bad : {"a\nb", "a\rb", "a\x7f"})
        EXPECT_THROW(ShellQuote(bad), std::invalid_argument) << bad;
    const std::string script = RelocationScript("/old/登录器", "/game dir/登录器", 4321);
    EXPECT_EQ(script, "#!/bin/sh\n"
                      "while kill -0 4321 2>/dev/null; do sleep 0.2; done\n"
                      "cd '/game dir' && '/game dir/登录器' >/dev/null 2>&1 &\n"
                      "while [ -e '/old/登录器' ]; do rm -f -- '/old/登录器' || sleep 1; done\n"
                      "rm -f -- \"$0\"\n");
    EXPECT_THROW(RelocationScript("/old/a\nb", "/new/x", 1), std::invalid_argument);
}

// The relocation script waits for the old launcher, starts the copy, removes the old file and
// itself; the script is the user's alone from the moment it exists.
TEST(Scripts, RelocationRunsInATemporaryFolder) {
    // quotes and a percent sign, as a player's folder may have them
    const std::string kGame = "it's \"100%\" game";
    const fs::path dir =
        fs::temp_directory_path() / ("kelp-relocate-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "old");
    fs::create_directories(dir / kGame);
    const fs::path old = dir / "old" / "launcher";
    const fs::path copy = dir / kGame / "launcher";
    std::ofstream(old) << "old";
    std::ofstream(copy) << "#!/bin/sh\npwd > started.part && mv started.part started\n";
    fs::permissions(copy, fs::perms::owner_all);

    const pid_t running = ::fork(); // stands for the launcher that is ending
    if (running == 0) {
        ::usleep(300 * 1000);
        ::_exit(0);
    }
    const std::string text = RelocationScript(old, copy, running);
    const fs::path script = RunScript(text);
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(dir / kGame / "started")); // not while the old one runs
    ::waitpid(running, nullptr, 0);
    EXPECT_TRUE(Eventually([&] { return fs::exists(dir / kGame / "started"); }));
    EXPECT_TRUE(Eventually([&] { return !fs::exists(old); }));
    EXPECT_TRUE(Eventually([&] { return !fs::exists(script); }));
    std::ifstream started(dir / kGame / "started");
    std::string where;
    std::getline(started, where);
    EXPECT_EQ(fs::path(where), fs::canonical(dir / kGame));
    fs::remove_all(dir);
}

TEST(Process, StartsInItsFolderAndIsWatched) {
    const fs::path dir = fs::temp_directory_path();
    const ProcessId child = StartProcess("/bin/sh", {"-c", "sleep 0.3; pwd > /dev/null"}, dir);
    EXPECT_TRUE(IsRunning(child));
    EXPECT_TRUE(Eventually([child] { return !IsRunning(child); }));
    EXPECT_THROW(StartProcess("/nonexistent/program", {}, dir), std::runtime_error);
    EXPECT_THROW(StartProcess("/bin/true", {}, "/nonexistent/folder"), std::runtime_error);
    EXPECT_FALSE(IsRunning(0));
}

TEST(Process, TheDesktop) {
    ::setenv("XDG_DESKTOP_DIR", "/home/player/桌面", 1);
    EXPECT_EQ(DesktopFolder(), fs::path("/home/player/桌面"));
    ::unsetenv("XDG_DESKTOP_DIR");
}

TEST(Process, FilesInTheSharedTemporaryFolder) {
    const fs::path made = CreateTemporaryFile(".dat");
    EXPECT_EQ(made.extension(), ".dat");
    EXPECT_TRUE(OwnPrivateFile(made));
    EXPECT_NE(CreateTemporaryFile(".dat"), made);
    const fs::path link = made.string() + ".link";
    fs::create_symlink(made, link);
    // what a umask of 002 makes of the user's own file
    fs::permissions(made, fs::perms::group_write, fs::perm_options::add);
    EXPECT_TRUE(OwnPrivateFile(made));
    fs::permissions(made, fs::perms::others_write, fs::perm_options::add);
    // a link, a folder, a file everyone may write, a missing file: none is trusted
    for (const fs::path& p : {link, made, fs::temp_directory_path(), fs::path("/nonexistent")})
        EXPECT_FALSE(OwnPrivateFile(p)) << p;
    fs::remove(link);
    fs::remove(made);
    EXPECT_EQ(SafeFileName("a/b"), "a_b");
    EXPECT_EQ(SafeFileName(".."), "_..");
    EXPECT_EQ(SafeFileName(""), "_");
}

TEST(Shortcut, WrittenOnceWithTheLauncherQuoted) {
    const fs::path desktop =
        fs::temp_directory_path() / ("kelp-desktop-" + std::to_string(::getpid()));
    fs::remove_all(desktop);
    const fs::path launcher = "/games/传奇 \"$HOME\" 100%/登录器";
    ASSERT_TRUE(CreateDesktopShortcut(desktop, "登录器", launcher));
    std::ifstream in(desktop / "登录器.desktop");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Exec=\"/games/传奇 \\\\\"\\\\$HOME\\\\\" 100%%/登录器\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Path=/games/传奇 \"$HOME\" 100%\n"), std::string::npos) << text;
    // a title never leads out of the desktop folder, a line break never into the file
    EXPECT_TRUE(CreateDesktopShortcut(desktop, "../x/登录器", launcher));
    EXPECT_TRUE(fs::exists(desktop / "_.._x_登录器.desktop"));
    EXPECT_THROW(CreateDesktopShortcut(desktop, "新", "/games/a\nb"), std::runtime_error);
    EXPECT_FALSE(fs::exists(desktop / "新.desktop"));
    // the player's own edits stay
    std::ofstream(desktop / "登录器.desktop") << "mine";
    EXPECT_FALSE(CreateDesktopShortcut(desktop, "登录器", launcher));
    std::ifstream again(desktop / "登录器.desktop");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), "mine");
    fs::remove_all(desktop);
}

// Code is loaded only from what no other user could have written: the file and its folder.
TEST(CodeTrust, NobodyElseMayHaveWrittenTheFileOrItsFolder) {
    const fs::path root = fs::temp_directory_path() / ("kelp-trust-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path safe = root / "safe", open = root / "open";
    fs::create_directories(safe);
    fs::create_directories(open);
    fs::permissions(safe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::permissions(open, fs::perms::all);
    std::ofstream(safe / "module.so") << "x";
    std::ofstream(safe / "anyone.so") << "x";
    fs::permissions(safe / "anyone.so", fs::perms::others_write, fs::perm_options::add);
    std::ofstream(open / "module.so") << "x";
    fs::create_symlink(open / "module.so", safe / "link.so");
    fs::permissions(safe / "module.so", fs::perms::group_write, fs::perm_options::add);

    const std::pair<const char*, const char*> cases[] = {
        {"safe/module.so", ""}, // the user's own, group-writable as under umask 002
        {"safe/anyone.so", "may be written by anyone"},
        {"open/module.so", "may be written by anyone"}, // the folder
        {"safe/link.so", "may be written by anyone"},   // what the link leads to
        {"safe/missing.so", "No such file"},
        {"safe", "not a regular file"},
    };
    for (const auto& [name, problem] : cases) {
        const std::string found = CodeTrustProblem(root / name);
        if (*problem == '\0')
            EXPECT_EQ(found, "") << name;
        else
            EXPECT_NE(found.find(problem), std::string::npos) << name << ": " << found;
    }
    if (::getuid() == 0) { // only root can give a file away
        ASSERT_EQ(::chown((safe / "module.so").c_str(), 65534, 65534), 0);
        EXPECT_NE(CodeTrustProblem(safe / "module.so").find("another user"), std::string::npos);
    }
    fs::remove_all(root);
}

// A program run for a test, ended with it.
class Helper {
public:
    explicit Helper(std::vector<std::string> command, int out = -1) {
        std::vector<char*> argv;
        for (std::string& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (out >= 0)
            posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Helper() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

// A private X server: a 24-bit screen, as true-colour displays report themselves. It must not
// reset when our probe's connection closes, or the compositing manager finds no server.
TEST(Display, AlphaNeedsACompositingManager) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::fcntl(pipe[0], F_SETFD, FD_CLOEXEC); // the server gets the writing end only
    const Helper server({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                         "320x240x24", "-nolisten", "tcp", "-noreset"});
    ::close(pipe[1]);
    std::string number;
    pollfd ready{pipe[0], POLLIN, 0};
    for (char c = 0; ::poll(&ready, 1, 10000) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n';)
        number += c;
    ::close(pipe[0]);
    ASSERT_TRUE(server.Started());
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    ScopedEnv display("DISPLAY", ":" + number);

    EXPECT_FALSE(X11CompositingActive());
    {
        const Helper manager({"xcompmgr"});
        ASSERT_TRUE(manager.Started());
        EXPECT_TRUE(Eventually([] { return X11CompositingActive(); }));
    }
    EXPECT_TRUE(Eventually([] { return !X11CompositingActive(); }));
    ::setenv("DISPLAY", ":kelp-no-such-display", 1);
    EXPECT_FALSE(X11CompositingActive());
}

// The Windows launcher's replacement script, line by line: delete loops that wait for the old
// launcher, one delete and one move loop per file, the extraction folder removed only when it
// is a folder of its own.
TEST(Scripts, BatchReplacementAsWindowsRunsIt) {
    ReplacementPlan archive;
    archive.runningExecutable = "C:\\Users\\p\\Desktop\\Login.exe";
    archive.gameCopy = "D:\\传奇\\Login.exe";
    archive.programToStart = "D:\\传奇\\Login.exe";
    archive.targets = {"D:\\传奇\\Login.exe", "D:\\传奇\\Data\\新.txt"};
    archive.sources = {"C:\\Temp\\0A1B\\Login.exe", "C:\\Temp\\0A1B\\Data\\新.txt"};
    archive.extractFolder = "C:\\Temp\\0A1B";
    archive.temporaryFolder = "C:\\Temp\\";
    EXPECT_EQ(BatchReplacementScript(archive),
              ":DelMySelf\r\n"
              "del \"C:\\Users\\p\\Desktop\\Login.exe\"\r\n"
              "if exist \"C:\\Users\\p\\Desktop\\Login.exe\" goto DelMySelf\r\n"
              ":DelMyOldExe\r\n"
              "del \"D:\\传奇\\Login.exe\"\r\n"
              "if exist \"D:\\传奇\\Login.exe\" goto DelMyOldExe\r\n"
              ":DeleteDest0\r\n"
              "del \"D:\\传奇\\Login.exe\"\r\n"
              "if exist \"D:\\传奇\\Login.exe\" goto DeleteDest0\r\n"
              ":DeleteDest1\r\n"
              "del \"D:\\传奇\\Data\\新.txt\"\r\n"
              "if exist \"D:\\传奇\\Data\\新.txt\" goto DeleteDest1\r\n"
              ":moveFile0\r\n"
              "move \"C:\\Temp\\0A1B\\Login.exe\" \"D:\\传奇\\Login.exe\"\r\n"
              "if exist \"C:\\Temp\\0A1B\\Login.exe\" goto moveFile0\r\n"
              ":moveFile1\r\n"
              "move \"C:\\Temp\\0A1B\\Data\\新.txt\" \"D:\\传奇\\Data\\新.txt\"\r\n"
              "if exist \"C:\\Temp\\0A1B\\Data\\新.txt\" goto moveFile1\r\n"
              "rd/s/q \"C:\\Temp\\0A1B\"\r\n"
              "\"D:\\传奇\\Login.exe\"\r\n"
              "del %0\r\n");

    ReplacementPlan plain;
    plain.runningExecutable = "D:\\game\\Login.exe";
    plain.programToStart = "D:\\game\\Login2.exe";
    plain.targets = {"D:\\game\\Login2.exe"};
    plain.sources = {"C:\\Temp\\tmp1A.tmp"};
    plain.extractFolder = "C:\\Temp";
    plain.temporaryFolder = "C:\\Temp\\";
    EXPECT_EQ(BatchReplacementScript(plain),
              ":DelMySelf\r\n"
              "del \"D:\\game\\Login.exe\"\r\n"
              "if exist \"D:\\game\\Login.exe\" goto DelMySelf\r\n"
              ":DeleteDest0\r\n"
              "del \"D:\\game\\Login2.exe\"\r\n"
              "if exist \"D:\\game\\Login2.exe\" goto DeleteDest0\r\n"
              ":moveFile0\r\n"
              "move \"C:\\Temp\\tmp1A.tmp\" \"D:\\game\\Login2.exe\"\r\n"
              "if exist \"C:\\Temp\\tmp1A.tmp\" goto moveFile0\r\n"
              "\"D:\\game\\Login2.exe\"\r\n"
              "del %0\r\n");

    // what cmd would expand or end a quote with is refused, in any path
    for (const char* bad :
         {"D:\\100%\\a.exe", "D:\\\"x\"\\a.exe", "D:\\a!b\\a.exe", "D:\\a\r\nb"}) {
        ReplacementPlan hostile = plain;
        hostile.targets = {bad};
        EXPECT_THROW(BatchReplacementScript(hostile), std::invalid_argument) << bad;
    }
    // sh quotes those, but not a line break; and it needs a process to wait for
    ReplacementPlan waitsForNothing = plain;
    EXPECT_THROW(ShellReplacementScript(waitsForNothing), std::invalid_argument);
    ReplacementPlan broken = plain;
    broken.process = 1;
    broken.sources = {"/tmp/a\nb"};
    EXPECT_THROW(ShellReplacementScript(broken), std::invalid_argument);
    broken.sources = {};
    EXPECT_THROW(ShellReplacementScript(broken), std::invalid_argument);
}

// A file that cannot be put in place changes no target: the copies made so far go, the
// script goes, and nothing is started.
TEST(Scripts, AFailedCopyReplacesNothing) {
    const test::TempFolder dir("kelp-replace-");
    const fs::path game = dir.Path() / "game";
    fs::create_directories(game);
    std::ofstream(game / "login") << "old";
    std::ofstream(game / "Data") << "a file where the archive has a folder";
    std::ofstream(dir.Path() / "new-login") << "#!/bin/sh\ntouch started\n";
    std::ofstream(dir.Path() / "readme") << "new";
    ReplacementPlan plan;
    plan.runningExecutable = game / "login";
    plan.programToStart = game / "login";
    plan.targets = {game / "login", game / "Data" / "readme"};
    plan.sources = {dir.Path() / "new-login", dir.Path() / "readme"};
    plan.extractFolder = dir.Path();
    plan.temporaryFolder = fs::temp_directory_path();
    const pid_t running = ::fork();
    if (running == 0)
        ::_exit(0);
    ::waitpid(running, nullptr, 0);
    plan.process = running;
    const fs::path script = RunScript(ShellReplacementScript(plan));
    EXPECT_TRUE(Eventually([&] { return !fs::exists(script); }));
    std::ifstream old(game / "login");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
    EXPECT_FALSE(fs::exists(game / ".login.kelp-new"));
    EXPECT_TRUE(fs::exists(dir.Path() / "new-login"));
    EXPECT_FALSE(fs::exists(game / "started"));
}

} // namespace
} // namespace kelp::platform
