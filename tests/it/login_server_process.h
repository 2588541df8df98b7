/*
 * Starts the login server on a free port, with its standard output on a pipe and its standard
 * error appended to a log file. The constructor returns only once the child has printed its port,
 * so a test can connect at once. The destructor ends the child and waits for it. A test usually
 * declares the scratch folder first, so that it outlives the process using its files.
 */
#pragma once

// kelp-loginserver as a child process of a test, and a scratch folder for its files.
// KELP_LOGINSERVER names the program.

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kelp::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "kelp-it-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string, which then
        // holds the real path.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// kelp-loginserver as a child process; its log goes to a file, its port comes on stdout.
class LoginServerProcess {
public:
    LoginServerProcess(const fs::path& accounts, const fs::path& log,
                       std::vector<std::string> extra = {})
        : log_(log) {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> args{KELP_LOGINSERVER, "--port", "0", "--accounts",
                                      accounts.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change from here until the spawn.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The pipe becomes the child's stdout before the read end is closed in the child.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            throw std::runtime_error("cannot start " + args[0]);
        }
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        char ch = 0;
        // Reads byte by byte up to the first newline, waiting at most ten seconds for each byte. A
        // child that exits early ends the loop too, because the parent has closed its own write
        // end.
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) == 1 &&
               ::read(out[0], &ch, 1) == 1)
            line += ch;
        ::close(out[0]);
        port_ = static_cast<std::uint16_t>(std::atoi(line.c_str()));
        // atoi gives 0 for an empty or non-numeric line. Stop is called by hand because a throwing
        // constructor does not run the destructor.
        if (port_ == 0) {
            Stop();
            throw std::runtime_error("kelp-loginserver printed no port: " + Log());
        }
    }
    ~LoginServerProcess() { Stop(); }

    void Stop() {
        // Makes a second call harmless, and keeps kill from getting -1, which would signal every
        // process the user may signal.
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    std::uint16_t Port() const { return port_; }
    std::string Log() const {
        std::ifstream in(log_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    fs::path log_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace kelp::test
