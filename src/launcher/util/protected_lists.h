#pragma once

// The protected-file lists a launcher writes into the temporary folder for its game clients.
// Each is remembered in a record beside the launcher's settings, with the processes that may
// still read it; one whose processes have all ended goes at the next start or exit, so a
// launcher whose clients outlive it leaves nothing behind for good.

#include "platform/process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kelp::launcher {

// <temporary folder>/<title>.lists
std::filesystem::path ProtectedListRecord(const std::string& title);

// Removes the recorded lists whose processes have all ended, and forgets them. The calling
// process counts as ended: a record naming it is from an earlier run that had its id. Only a
// list of ours named tmp*.dat directly in the temporary folder is ever removed.
void RemoveEndedProtectedLists(const std::filesystem::path& record);

// Records list as read by users, in place of what was recorded for it; without users it is
// removed and forgotten at once.
void RecordProtectedList(const std::filesystem::path& record, const std::filesystem::path& list,
                         const std::vector<platform::ProcessId>& users);

} // namespace kelp::launcher
