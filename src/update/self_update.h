#pragma once

// The launcher's own update: when the server list names a launcher version whose digest differs
// from the running executable's, fetch it, check it against that digest, unpack it, and hand
// over to a script that puts it in place once this launcher has ended and starts it.

#include "platform/replacement_script.h"
#include "update/update_tool.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kelp {

class TServerInfo;

struct TSelfUpdateContext {
    std::filesystem::path RunningExecutable;
    std::filesystem::path GameFolder;
    // This launcher's process; the script waits for it to end.
    long long Process = 0;
    std::string RARDLLFile = "libunrar.so.5";
    TUpdateSettings Settings;
    // Where a version that failed its digest is remembered; empty: it is fetched at every start.
    std::filesystem::path FailedVersionFile;
    std::function<void(const std::string&)> OnPrint;
    TProgressEvent OnProgress;
    // Starts the script; the platform's StartReplacement unless a test watches instead.
    std::function<void(const platform::ReplacementPlan&)> StartScript;
};

class TSelfUpdate {
public:
    TSelfUpdate(const TServerInfo& AServerInfo, TSelfUpdateContext AContext);

    // True when the new version is downloaded, its launcher (the file itself, or the one named
    // LoginVerFile in the archive) matches LoginVerMD5, and the script that installs it has been
    // started: the launcher must end now. False when there is nothing to do or it
    // failed (the reason is logged); the launcher then goes on as it is.
    bool UpdateMySelf();
    // Any thread: a running download fails.
    void Abort();

    // What the script was told, once UpdateMySelf answered True.
    const platform::ReplacementPlan& Plan() const { return FPlan; }
    // Why the last UpdateMySelf failed; empty when it did not (nothing to do counts as done).
    const std::string& Failure() const { return FFailure; }
    // It failed because the UnRAR library cannot be loaded.
    bool LibraryMissing() const { return FLibraryMissing; }

private:
    bool Replace(TUpdateTool& ATool);
    // Where each unpacked file goes. TUpdateError unless the launcher to start is among them,
    // matches LoginVerMD5, and no target is a folder.
    platform::ReplacementPlan MakePlan(const TUpdateTool& ATool,
                                       std::vector<std::filesystem::path> ASources) const;
    void Print(const std::string& AText) const;
    // Logs and keeps the reason; answers false for the caller to return.
    bool Fail(const std::string& AReason);
    // The download is not the version the list names: it is not fetched again until the list
    // names another.
    void RememberMismatch(std::int64_t ASize) const;

    const TServerInfo& FServerInfo;
    TSelfUpdateContext FContext;
    platform::ReplacementPlan FPlan;
    std::mutex FToolLock;
    TUpdateTool* FTool = nullptr; // while it runs, for Abort
    bool FAborted = false;
    std::string FFailure;
    bool FLibraryMissing = false;
};

} // namespace kelp
