/*
 * Resolves a path to the real file, then puts that file and the folder holding it through the same
 * test of owner and mode. The first problem found comes back as text; an empty string means that
 * both passed.
 */
#include "platform/code_trust.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kelp::platform {
namespace {

namespace fs = std::filesystem;

std::string Problem(const fs::path& path, const struct stat& info) {
    const uid_t me = ::getuid();
    if (info.st_uid != me && info.st_uid != 0)
        return path.string() + " belongs to another user";
    if (info.st_mode & S_IWOTH)
        return path.string() + " may be written by anyone";
    // Group write passes only on what this user owns: mode 0664 is accepted on the user's own file
    // but refused on one of root's, unless the user is root.
    if ((info.st_mode & S_IWGRP) && info.st_uid != me)
        return path.string() + " may be written by its group";
    return {};
}

} // namespace

std::string CodeTrustProblem(const fs::path& file) {
    std::error_code ec;
    const fs::path real = fs::canonical(file, ec);
    if (ec)
        return file.string() + ": " + ec.message();
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return real.string() + " is not a regular file";
    if (std::string problem = Problem(real, info); !problem.empty())
        return problem;
    const fs::path folder = real.parent_path();
    if (::stat(folder.c_str(), &info) != 0)
        return folder.string() + " cannot be read";
    return Problem(folder, info);
}

} // namespace kelp::platform
