#include "update/staged_set.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp {

namespace {

struct TStep {
    fs::path Target;
    fs::path Kept; // empty: nothing was there
    bool Committed = false;
};

[[noreturn]] void Fail(const std::string& AWhat, const fs::path& APath, int AError) {
    throw FileError(AWhat + " " + APath.string(), std::error_code(AError, std::generic_category()));
}

// Moves ATarget aside under a fresh hidden name beside it, never over a file of that name.
fs::path KeepAside(const fs::path& ATarget, std::random_device& ARandom) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%08x%08x", ARandom(), ARandom());
        const fs::path kept =
            ATarget.parent_path() / ("." + ATarget.filename().string() + "." + hex + ".old");
        if (::renameat2(AT_FDCWD, ATarget.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0)
            return kept;
        if (errno != EEXIST)
            Fail("cannot move aside", ATarget, errno);
    }
    Fail("cannot move aside", ATarget, EEXIST);
}

// Latest first: a target staged twice gets back what the first step put there.
void Undo(const std::vector<TStep>& ASteps) {
    for (auto step = ASteps.rbegin(); step != ASteps.rend(); ++step) {
        if (!step->Kept.empty())
            ::rename(step->Kept.c_str(), step->Target.c_str());
        else if (step->Committed)
            ::unlink(step->Target.c_str());
    }
}

} // namespace

void CommitAll(std::vector<ExclusiveFile>& AFiles) {
    std::random_device random;
    std::vector<TStep> steps;
    steps.reserve(AFiles.size());
    try {
        for (ExclusiveFile& file : AFiles) {
            TStep& step = steps.emplace_back(TStep{file.Target(), {}, false});
            struct stat facts {};
            if (::lstat(step.Target.c_str(), &facts) == 0 && !S_ISDIR(facts.st_mode))
                step.Kept = KeepAside(step.Target, random);
            file.Commit();
            step.Committed = true;
        }
    } catch (...) {
        Undo(steps);
        throw;
    }
    for (const TStep& step : steps)
        if (!step.Kept.empty())
            ::unlink(step.Kept.c_str());
}

} // namespace kelp
