#pragma once

// Fetching the operator's server list at start-up: the main address, then the two backups,
// or the built-in list. Runs as a job on the start-up worker; nothing here touches a widget,
// the caller shows the result on the GUI thread.

#include "format/serverlist/server_info.h"
#include "launcher/job/job.h"
#include "launcher/util/game_settings.h"

#include <array>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace kelp::launcher {

// List address 1 with this value (or empty) means the built-in list.
inline constexpr std::string_view kLocalList = "local";
// A list is small: an address that has not delivered it by then gives way to the next one,
// however slowly it keeps sending.
inline constexpr long kListTimeoutSeconds = 20;

struct ServerListRequest {
    std::array<std::string, 3> lists; // main, first and second backup
    std::filesystem::path gameFolder;
    std::filesystem::path settingsFile;
    std::vector<std::string> screenModes;      // what the settings file's resolution may be
    GameSettings settings;                     // the values before any document
    long timeoutSeconds = kListTimeoutSeconds; // per address, the whole transfer
};

struct ServerListResult {
    // Read-only from here on, shared by the GUI thread and the later start-up steps; an empty
    // document when no address delivered one.
    std::shared_ptr<const TServerInfo> document;
    GameSettings settings;        // the document's defaults, then the settings file
    std::string securityListPath; // the protected-file list for the game client
    bool usable = false;          // at least one server
};

// The list from the first address that delivers one, with the status lines the player sees on
// the way. A launcher without a list still opens, so the job succeeds either way and the
// result says whether the list is usable; it fails only when stopped.
class ServerListJob : public Job {
public:
    explicit ServerListJob(ServerListRequest request);
    const ServerListResult& Result() const { return result_; }

protected:
    void Execute(JobContext& context) override;

private:
    ServerListRequest request_;
    ServerListResult result_;
};

using StatusPrinter = std::function<void(TMessageType, const std::string&)>;
using LogWriter = std::function<void(const std::string&)>;

// ServerListJob run on the calling thread.
ServerListResult RetrieveServerList(const ServerListRequest& request, const StatusPrinter& print,
                                    const LogWriter& log, std::stop_token stop = {});

// The fastest resource site among the lines of MiniURL: all are asked for their
// "Resources/Ping" at once (a 404 counts as an answer) and the first to answer wins; the rest
// are cancelled. A site that has not answered within timeoutSeconds is out. Empty when none
// answers. Only the first kMaxResourceSites lines are asked.
inline constexpr std::size_t kMaxResourceSites = 8;
std::string ChooseFastestSite(const std::string& miniUrl, const LogWriter& log,
                              std::stop_token stop = {}, long timeoutSeconds = 3);

// Fills document with the built-in list.
void LoadBuiltInList(TServerInfo& document);

} // namespace kelp::launcher
