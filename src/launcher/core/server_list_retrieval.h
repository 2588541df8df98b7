#pragma once

// Fetching the operator's server list at start-up: the main address, then the two backups,
// or the built-in list. Runs on the start-up worker; nothing here touches a widget, the
// caller shows the result on the GUI thread.

#include "format/serverlist/server_info.h"
#include "launcher/core/message_type.h"
#include "launcher/util/game_settings.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelp::launcher {

// List address 1 with this value (or empty) means the built-in list.
inline constexpr std::string_view kLocalList = "local";

struct ServerListRequest {
    std::array<std::string, 3> lists; // main, first and second backup
    std::filesystem::path gameFolder;
    std::filesystem::path settingsFile;
    std::vector<std::string> screenModes; // what the settings file's resolution may be
    GameSettings settings;                // the values before any document
    const std::atomic<bool>* stop = nullptr;
};

struct ServerListResult {
    std::unique_ptr<TServerInfo> document; // empty when no address delivered one
    GameSettings settings;                 // the document's defaults, then the settings file
    std::string securityListPath;          // the protected-file list for the game client
    std::string resourceSite;              // the fastest micro-client site, empty when none
    bool usable = false;                   // at least one server
};

using StatusPrinter = std::function<void(TMessageType, const std::string&)>;
using LogWriter = std::function<void(const std::string&)>;

ServerListResult RetrieveServerList(const ServerListRequest& request, const StatusPrinter& print,
                                    const LogWriter& log);

// The fastest resource site among the lines of MiniURL: each answers its "Resources/Ping"
// (a 404 counts as an answer); equal times go to the later site. Empty when none answers.
std::string ChooseFastestSite(const std::string& miniUrl, const LogWriter& log,
                              const std::atomic<bool>* stop = nullptr);

// Fills document with the built-in list.
void LoadBuiltInList(TServerInfo& document);

} // namespace kelp::launcher
