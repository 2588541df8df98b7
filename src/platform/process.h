#pragma once

// Starting programs the way the launcher needs: the game client with a working folder, and
// its own scripts detached and hidden.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kelp::platform {

using ProcessId = long long;

// Starts program with args in workingFolder; raises std::runtime_error when it cannot.
ProcessId StartProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& workingFolder);

// Whether a process this launcher started is still running; an unknown one counts as ended.
bool IsRunning(ProcessId process);

// This process.
ProcessId CurrentProcess();

// Runs a shell script on its own, with no terminal; does not wait for it. std::system_error
// when no process can be made for it; what the script then does is its own affair. Not at
// idle priority: the launcher copy a script starts would inherit it.
void StartDetachedScript(const std::filesystem::path& script);

// A fresh empty file made for us alone in the temporary folder: prefix "tmp", then the
// extension. Nothing else can have put a link there first.
std::filesystem::path CreateTemporaryFile(const std::string& extension);

// A launcher title as one file name: path separators and NUL become "_", and a leading dot is
// kept from making it hidden or a step upwards.
std::string SafeFileName(std::string title);

// Whether file is a regular file of this user that not everyone may write: what a shared
// folder such as /tmp must offer before we read settings from it or write through it. Write
// access for the user's group is what a umask of 002 gives the user's own files; it is taken.
bool OwnPrivateFile(const std::filesystem::path& file);

// Creates file empty, readable and writable by this user only, unless something is there
// already (which is left as it is).
void CreatePrivateFile(const std::filesystem::path& file);

// The user's desktop folder (XDG_DESKTOP_DIR, else ~/Desktop).
std::filesystem::path DesktopFolder();

// What stands for the Windows Firewall exception: nothing to do on Linux, said once in log.
void AddFirewallException(const std::string& name, const std::filesystem::path& executable,
                          const std::function<void(const std::string&)>& log);

} // namespace kelp::platform
