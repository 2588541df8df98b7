#pragma once

// The launcher's skin, read beside its start-up: the bytes are read, deciphered, inflated and
// parsed on a thread of its own as soon as the payload record is known, and its plain PNG
// pictures decoded there at once. Other pictures wait until the application object exists: Qt
// settles its main thread and its plugin paths while that object is made, and its image plugins
// read both.

#include "format/launcher/launcher_file.h"
#include "skin/prepared_skin.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kelp::launcher {

class SkinReader {
public:
    struct Result {
        std::string readError; // the skin's bytes could not be read; the skin then has none
        skin::PreparedSkin skin;
    };

    explicit SkinReader(LauncherFile launcher);
    // A reading nobody took ends without decoding its pictures; it is waited for either way.
    ~SkinReader();
    SkinReader(const SkinReader&) = delete;
    SkinReader& operator=(const SkinReader&) = delete;

    // The application object exists: the pictures may be decoded now.
    void ApplicationReady();
    // Waits for the reading to end; once.
    Result Take();

private:
    enum class Pictures { Wait, Decode, Skip };
    void Run(const LauncherFile& launcher);
    void Allow(Pictures next);

    std::mutex mutex_;
    std::condition_variable changed_;
    Pictures pictures_ = Pictures::Wait;
    std::optional<Result> result_;
    std::thread thread_;
};

} // namespace kelp::launcher
