/*
 * Keeps the list of files to download, keyed by upper-cased name so that names differing only in
 * ASCII case are one file, with a lock around each access.
 */
#include "update/file_down_manager.h"

#include "base/file_name.h"

namespace kelp {

bool TFileDownManager::AddFile(const std::string& FileName, const std::string& Url,
                               TupDownKind DownKind, bool Zip, bool MiniServer,
                               const std::string& Path) {
    std::string key = AsciiUpperCase(FileName);
    std::scoped_lock lock(FLock);
    // The first entry for a name wins; a later one changes nothing and returns false.
    if (FItems.contains(key))
        return false;
    auto item = std::make_unique<TFileItem>();
    // Copied here because the key is moved into the map below.
    item->FileName = key;
    item->Url = Url;
    item->Path = Path;
    item->Zip = Zip;
    item->MiniServer = MiniServer;
    item->DownKind = DownKind;
    FItems.emplace(std::move(key), std::move(item));
    return true;
}

std::optional<TFileItem> TFileDownManager::FindFile(const std::string& FileName) const {
    std::scoped_lock lock(FLock);
    const auto found = FItems.find(AsciiUpperCase(FileName));
    if (found == FItems.end())
        return std::nullopt;
    // A copy, so the caller can use it without the lock.
    return *found->second;
}

std::size_t TFileDownManager::Count() const {
    std::scoped_lock lock(FLock);
    return FItems.size();
}

} // namespace kelp
