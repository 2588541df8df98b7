/*
 * Runs the rar command in a child process and turns its exit status into a bool.
 */
#include "rar_command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelp::test {

bool MakeRarArchive(const std::string& ARar, const std::filesystem::path& AArchive,
                    const std::filesystem::path& ASource, const std::vector<std::string>& AOptions,
                    const std::vector<std::string>& AFiles) {
    std::vector<std::string> args = {ARar, "a", "-idq", "-y"};
    args.insert(args.end(), AOptions.begin(), AOptions.end());
    args.push_back(AArchive.string());
    args.insert(args.end(), AFiles.begin(), AFiles.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change between here and execv.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        // Changing folder in the child leaves the test's own working folder alone, but makes rar
        // resolve a relative AArchive against ASource.
        if (::chdir(ASource.c_str()) == 0)
            ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kelp::test
