#pragma once

// Simulated micro clients: each connects to the launcher's resource service as a game client
// does, asks for image-library parts and files, confirms the reloads the service announces, and
// in the end every library and file asked for must be on disk and equal to the original.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kelp::test {

struct MicroClientOptions {
    std::string address = "127.0.0.128";
    std::uint16_t port = 0;
    std::filesystem::path package;  // MiniVer.db, what may be asked for
    std::string password;           // its password
    std::filesystem::path game;     // the folder the launcher fills
    std::filesystem::path original; // the complete game, to compare with
    int clients = 1;
    // Requests per second of each client; 0 for as fast as the socket takes them.
    double rate = 0;
    // Each client asks in its own random order instead of the package's.
    bool randomOrder = false;
    std::uint32_t seed = 1;
    // Requests per client, going round the list again when it is shorter; 0 for the list once.
    std::size_t requests = 0;
    // Every this many requests is an important one (0: none).
    std::size_t importantEvery = 7;
    // Only what the package holds under these names (empty: all of it).
    std::string only;
    // How long everything may take.
    std::chrono::milliseconds duration{60000};
    // Instead of asking: connect, stay connected this long doing nothing, and leave.
    std::chrono::milliseconds idle{0};
};

struct MicroClientResult {
    bool complete = false; // everything asked for is on disk and equal, no broadcast was lost
    std::size_t requestsSent = 0;
    std::size_t broadcasts = 0;
    std::size_t reloads = 0; // 10006 received (and confirmed)
    std::size_t saved = 0;   // 10005 received
    std::size_t libraries = 0;
    std::size_t parts = 0;
    std::size_t files = 0;
    std::size_t missingBroadcasts = 0;
    std::string problem; // the first thing that did not match, when not complete
    double seconds = 0;
    // When the last library update was announced, from the start: the service's own time.
    double lastReloadSeconds = 0;
    // The clients' own processor time (all threads), the final comparison left out.
    double cpuSeconds = 0;

    std::string Summary(const MicroClientOptions& AOptions) const;
};

// Runs the clients until everything is complete or the duration is over. std::runtime_error
// when the package cannot be read or a client cannot connect.
MicroClientResult RunMicroClients(const MicroClientOptions& AOptions);

} // namespace kelp::test
