#include "platform/process.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp::platform {
namespace {

// Called in the forked child only. errno is copied before write can change it and goes to the
// parent as a raw int; _exit then skips the exit handlers and stdio buffers copied from the
// parent.
[[noreturn]] void ChildFail(int pipeFd) {
    const int error = errno;
    [[maybe_unused]] const auto n = ::write(pipeFd, &error, sizeof error);
    ::_exit(127);
}

void QuietStdio() {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // If one of the three streams was closed, open may have returned its number; that
        // descriptor is now the stream itself and has to stay open.
        if (null > 2)
            ::close(null);
    }
}

} // namespace

ProcessId StartProcess(const fs::path& program, const std::vector<std::string>& args,
                       const fs::path& workingFolder) {
    // exec errors come back through a pipe that closes on a successful exec
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot start ") + program.string() + ": " +
                                 std::strerror(errno));
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // raw points into the strings of argv, so argv must not change from here on. Both are built
    // before the fork, which spares the child any allocation: a lock held by another thread at the
    // fork would never be released there.
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        if (::chdir(workingFolder.c_str()) != 0)
            ChildFail(report[1]);
        ::execv(program.c_str(), raw.data());
        ChildFail(report[1]);
    }
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        throw std::runtime_error(std::string("cannot start ") + program.string() + ": " +
                                 std::strerror(errno));
    }
    int error = 0;
    // Waits until the child execs or fails. A successful exec closes the write end and read gives
    // 0; a failed chdir or exec delivers a whole int. The parent's own write end must be closed by
    // now, or the end of the pipe would never be seen.
    const auto n = ::read(report[0], &error, sizeof error);
    ::close(report[0]);
    if (n == sizeof error) {
        ::waitpid(pid, nullptr, 0);
        throw std::runtime_error(std::string("cannot start ") + program.string() + ": " +
                                 std::strerror(error));
    }
    return pid;
}

bool IsRunning(ProcessId process) {
    // To waitpid and kill, zero and negative numbers mean process groups or any child, not one
    // process.
    if (process <= 0)
        return false;
    int status = 0;
    // A result of 0 means still running. When the child has ended, this call also reaps it, so a
    // later call for the same id gets ECHILD and goes to kill.
    const pid_t done = ::waitpid(static_cast<pid_t>(process), &status, WNOHANG);
    if (done == 0)
        return true;
    if (done < 0 && errno == ECHILD)
        return ::kill(static_cast<pid_t>(process), 0) == 0; // not our child: ask the system
    return false;
}

ProcessId CurrentProcess() {
    return ::getpid();
}

void StartDetachedScript(const fs::path& script) {
    // double fork: the script is nobody's child, so it never lingers as a zombie
    const pid_t first = ::fork();
    if (first == 0) {
        ::setsid();
        // The middle child leaves at once, so the waitpid below is short. The one that goes on is
        // in the new session but does not lead it, and so gains no controlling terminal by opening
        // one.
        if (::fork() != 0)
            ::_exit(0);
        QuietStdio();
        ::execl("/bin/sh", "sh", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (first < 0)
        throw std::system_error(errno, std::generic_category(), "cannot start " + script.string());
    ::waitpid(first, nullptr, 0);
}

fs::path CreateTemporaryFile(const std::string& extension) {
    std::string pattern = (fs::temp_directory_path() / "tmpXXXXXX").string() + extension;
    // mkstemps replaces the six X's in place and needs the length of what follows them: for ".sh"
    // that is 3. pattern then holds the real name.
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (fd < 0)
        throw std::runtime_error(std::string("no temporary file: ") + std::strerror(errno));
    ::close(fd);
    return pattern;
}

std::string SafeFileName(std::string title) {
    for (char& c : title)
        if (c == '/' || c == '\0')
            c = '_';
    // An empty title becomes "_" and ".." becomes "_..", so neither names a folder.
    if (title.empty() || title.front() == '.')
        title.insert(title.begin(), '_');
    return title;
}

bool OwnPrivateFile(const fs::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & S_IWOTH) == 0;
}

void CreatePrivateFile(const fs::path& file) {
    const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
    if (handle >= 0)
        ::close(handle);
    else if (errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), "cannot create " + file.string());
}

fs::path DesktopFolder() {
    const char* home = std::getenv("HOME");
    const fs::path homeFolder = home ? home : "/";
    if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop && *desktop)
        return desktop;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path dirs =
        (config && *config ? fs::path(config) : homeFolder / ".config") / "user-dirs.dirs";
    std::ifstream in(dirs);
    for (std::string line; std::getline(in, line);) {
        constexpr std::string_view key = "XDG_DESKTOP_DIR=\"";
        // An empty line fails the first test, so back() is not reached for it.
        if (line.rfind(key, 0) != 0 || line.back() != '"')
            continue;
        // Cuts off the key and the closing quote. For XDG_DESKTOP_DIR="$HOME/Desk" that is 28 - 17
        // - 1 = 10 characters, "$HOME/Desk", and with HOME=/home/u the result is "/home/u/Desk".
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = homeFolder.string() + value.substr(5);
        return value;
    }
    return homeFolder / "Desktop";
}

void AddFirewallException(const std::string& name, const fs::path& executable,
                          const std::function<void(const std::string&)>& log) {
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    // log is tested first, so a call without one does not use up the single message, which is
    // shared by all names.
    if (log && !said.test_and_set())
        log("防火墙例外 " + name + " (" + executable.string() + "): Linux 上不需要，未作更改");
}

} // namespace kelp::platform
