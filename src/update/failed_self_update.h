#pragma once

// A new launcher version that did not match its digest. It is remembered beside the settings
// so that a list with a wrong LoginVerMD5 does not make every start fetch the whole launcher
// again; a list that names another address or digest is tried afresh.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kelp {

struct TFailedSelfUpdate {
    std::string Url;
    std::string Md5;       // LoginVerMD5 as the list gave it
    std::int64_t Size = 0; // what the download held

    // Whether this record is about the version the list names now.
    bool Names(const std::string& AUrl, const std::string& AMd5) const;

    // nullopt when there is none, it is not this user's own or it is not a record.
    static std::optional<TFailedSelfUpdate> Read(const std::filesystem::path& AFile);
    // Written whole and readable by this user only; throws when the folder cannot take it.
    void Write(const std::filesystem::path& AFile) const;
    static void Forget(const std::filesystem::path& AFile);
};

} // namespace kelp
