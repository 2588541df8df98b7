#pragma once

// The files the server list marks for fetching when needed, registered at start-up by name.

#include "format/serverlist/server_items.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kelp {

enum class TFileState { ftNormal, ftDowning, ftDowned };

struct TFileItem {
    std::string FileName; // upper case, the registry's key
    TFileState State = TFileState::ftNormal;
    std::string Url;
    std::string Path;
    bool Zip = false;
    bool MiniServer = false;
    TupDownKind DownKind = TupDownKind::dkHttp;
};

class TFileDownManager {
public:
    // Registers the file unless one of the same name, regardless of ASCII case, is registered
    // already: the first registration wins. Answers whether it was added. Any thread.
    bool AddFile(const std::string& FileName, const std::string& Url, TupDownKind DownKind,
                 bool Zip, bool MiniServer, const std::string& Path);
    // The file registered under that name, regardless of ASCII case. Any thread.
    std::optional<TFileItem> FindFile(const std::string& FileName) const;
    std::size_t Count() const;

private:
    mutable std::mutex FLock;
    std::map<std::string, std::unique_ptr<TFileItem>> FItems;
};

} // namespace kelp
