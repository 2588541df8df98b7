#pragma once

// The resource service's inner records, shared by its source files only.

#include "launcher/resources/download_manager.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QTcpSocket;

namespace kelp::launcher {

// The package's name on the site and in the game's resource folder.
inline constexpr const char* kMiniVerFileName = "MiniVer.db";

struct TDownLoaderManager::TClientSession {
    TClientSession(QTcpSocket* ASocket, std::uint32_t AClientNumber, TMiniResFrameParser AParser)
        : Socket(ASocket)
        , ClientNumber(AClientNumber)
        , SocektData(std::move(AParser)) {}

    QTcpSocket* Socket; // owned by the server
    std::uint32_t ClientNumber;
    TMiniResFrameParser SocektData; // received, not yet parsed
};

// A downloaded part on its way into its library.
struct TDownLoaderManager::TWaitMergeItem {
    std::shared_ptr<TMiniResFilePackage> Package; // the one the part was asked of
    std::string Library;                          // Data\Prguse.wzl
    std::int32_t Part = 0;
    std::string FileName; // the part's: Data\Prguse.wzl3
    Bytes Stream;         // empty once parked on disk
    std::optional<std::filesystem::path> Parked;
};

} // namespace kelp::launcher
