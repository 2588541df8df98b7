// The workers' downloads and the merge thread.

#include "base/exclusive_file.h"
#include "base/file_name.h"
#include "base/read_stream.h"
#include "format/resources/image_merge.h"
#include "format/resources/mini_res_paths.h"
#include "format/resources/mini_site.h"
#include "launcher/resources/download_manager_parts.h"
#include "net/http_client.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <system_error>

namespace kelp::launcher {

namespace fs = std::filesystem;

namespace {

// "Data\Prguse.wzl3" -> "Data\Prguse.wzl" and 3: the service appended the part's number.
std::pair<std::string, std::int32_t> SplitPartName(std::string_view AName) {
    const std::size_t digits = AName.find_last_not_of("0123456789") + 1;
    std::int32_t part = -1;
    const auto [end, error] =
        std::from_chars(AName.data() + digits, AName.data() + AName.size(), part);
    if (error != std::errc() || digits == AName.size())
        part = -1;
    return {std::string(AName.substr(0, digits)), part};
}

void WriteWhole(const fs::path& ATarget, ByteView ABytes) {
    fs::create_directories(ATarget.parent_path());
    const ByteView pieces[] = {ABytes};
    WriteFileWhole(ATarget, pieces);
}

} // namespace

void TDownLoaderManager::ProcessDownLoad(TMiniResRequest& ARequest, net::HttpSession& AHttp,
                                         std::stop_token AStop) {
    const bool part = ARequest._Type == static_cast<std::uint8_t>(TMiniResType::ImagePart);
    const std::string url = ResourceUrl(m_sResSite, ARequest.FileName, part);
    net::HttpOptions options;
    options.totalTimeoutSeconds = FSettings.downloadTimeoutSeconds;
    options.maxBody = FSettings.maxDownloadBytes;
    options.progress = [&AStop](std::int64_t, std::int64_t) { return !AStop.stop_requested(); };
    try {
        net::HttpResponse response = AHttp.Get(url, options);
        if (response.status < 200 || response.status > 299) {
            DownloadFailed(ARequest, "HTTP " + std::to_string(response.status));
            return;
        }
        Log("已下载:" + url);
        const std::string& body = response.body;
        DownloadDone(ARequest, Bytes(body.begin(), body.end()));
    } catch (const net::HttpCancelled&) {
        // the service is going
    } catch (const std::exception& e) {
        if (!AStop.stop_requested())
            DownloadFailed(ARequest, e.what());
    }
}

void TDownLoaderManager::DownloadFailed(TMiniResRequest& ARequest, const std::string& AReason) {
    ++ARequest.FailCount;
    if (ARequest.FailCount >= FSettings.maxAttempts) {
        Log("微端资源下载失败 " + std::to_string(ARequest.FailCount) +
                " 次,放弃:" + ARequest.FileName + " " + AReason,
            false);
        // a client that asks again later starts afresh, unless another download of the part
        // (asked for again after 20 s) has got further meanwhile
        const std::shared_ptr<TMiniResFilePackage> package = Package();
        TImageFilePartInfo* info = nullptr;
        if (ARequest._Type != static_cast<std::uint8_t>(TMiniResType::ImagePart)) {
            {
                std::scoped_lock lock(FLock);
                FGivenUp.push_back(ARequest.FileName.substr(0, ARequest.FileName.size() - 2));
                FWoken = true;
            }
            FWake.notify_one();
            return;
        }
        const std::int32_t part = SplitPartName(ARequest.FileName).second;
        if (package->TryGetImagePartInfo(ARequest.FileName, info) &&
            info->GetPartState(part) == TPartState::psDowing)
            info->SetPartStat(part, TPartState::psEmpty);
        return;
    }
    Log("微端资源下载失败,稍后重试:" + ARequest.FileName + " " + AReason);
    auto delay = FSettings.firstRetryDelay * (1LL << std::min<int>(ARequest.FailCount - 1, 20));
    delay = std::min<decltype(delay)>(delay, FSettings.maxRetryDelay);
    {
        std::scoped_lock lock(FLock);
        FRetries.push_back({std::move(ARequest), Clock::now() + delay});
        FWoken = true;
    }
    FWake.notify_one();
}

void TDownLoaderManager::DownloadDone(TMiniResRequest& ARequest, Bytes AData) {
    if (ARequest._Type == static_cast<std::uint8_t>(TMiniResType::ImagePart)) {
        auto item = std::make_unique<TWaitMergeItem>();
        item->Package = Package();
        TImageFilePartInfo* info = nullptr;
        if (!item->Package->TryGetImagePartInfo(ARequest.FileName, info))
            return;
        std::tie(item->Library, item->Part) = SplitPartName(ARequest.FileName);
        if (info->GetPartState(item->Part) == TPartState::PsOk)
            return; // a second download of a part merged meanwhile
        item->FileName = ARequest.FileName;
        item->Stream = std::move(AData);
        info->SetPartStat(item->Part, TPartState::PsMerge);
        {
            std::scoped_lock lock(FMergeLock);
            FMergeAppends.push_back(std::move(item));
            FMergeWoken = true;
        }
        FMergeWake.notify_one();
        return;
    }
    // a ".z" file: saved without its ending, whole or not at all
    std::string name = ARequest.FileName.substr(0, ARequest.FileName.size() - 2);
    try {
        const Bytes plain = DecodeZFile(AData);
        WriteWhole(FGame->Resolve(name), plain);
    } catch (const std::exception& e) {
        DownloadFailed(ARequest, e.what());
        return;
    }
    BoardCastIdent(kFileSaved, name);
}

void TDownLoaderManager::ProcessWaitMergeList(std::stop_token AStop) {
    while (!AStop.stop_requested()) {
        {
            std::unique_lock lock(FMergeLock);
            FMergeWake.wait(lock, AStop, [this] { return FMergeWoken; });
            FMergeWoken = false;
            for (std::unique_ptr<TWaitMergeItem>& item : FMergeAppends) {
                const std::string key = AsciiUpperCase(item->Library);
                FWaitingBytes += item->Stream.size();
                m_WaitMergerFileList[key].push_back(std::move(item));
            }
            FMergeAppends.clear();
        }
        if (AStop.stop_requested())
            break;
        for (auto group = m_WaitMergerFileList.begin(); group != m_WaitMergerFileList.end();) {
            MergeLibraryParts(group->second);
            group = group->second.empty() ? m_WaitMergerFileList.erase(group) : std::next(group);
        }
    }
}

// The parts of one library, newest first. A library that clients have not reloaded since its
// last merge is not written to: its parts wait, on disk rather than in memory.
void TDownLoaderManager::MergeLibraryParts(std::deque<std::unique_ptr<TWaitMergeItem>>& AParts) {
    for (std::size_t i = AParts.size(); i-- > 0;) {
        TWaitMergeItem& item = *AParts[i];
        try {
            if (m_LockFileList.Locked(item.Library)) {
                // the oldest go to disk while those in memory are more than allowed
                for (std::size_t k = 0; k <= i && FWaitingBytes > FSettings.maxWaitingBytes; ++k)
                    if (!AParts[k]->Parked && !AParts[k]->Stream.empty())
                        Park(*AParts[k]);
                return;
            }
            if (item.Parked) {
                std::error_code ec;
                if (fs::is_regular_file(*item.Parked, ec)) {
                    const Bytes data = ReadWholeFile(*item.Parked);
                    MergeDownloadedPart(item, data);
                    fs::remove(*item.Parked, ec);
                }
            } else {
                MergeDownloadedPart(item, item.Stream);
            }
        } catch (const std::exception& e) {
            // the part stays waiting for a merge: asked for again it is not fetched anew
            Log("合并微端资源失败:" + item.FileName + " " + e.what(), false);
        }
        FWaitingBytes -= item.Stream.size();
        AParts.erase(AParts.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Parked parts go to a folder of the service's own rather than beside their library: no
// lookup in the game's folders for each, and nothing left among the game's files. Only parts
// beyond the memory allowed for waiting ones are parked: a file written and read back for each
// would cost more than the merge.
void TDownLoaderManager::Park(TWaitMergeItem& AItem) {
    try {
        if (FParkFolder.empty()) {
            std::string pattern = (fs::temp_directory_path() / "kelp-parts-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw std::system_error(errno, std::generic_category(), "mkdtemp");
            FParkFolder = pattern;
        }
        const fs::path parked = FParkFolder / (std::to_string(++FParkedParts) + ".part");
        WriteWhole(parked, AItem.Stream);
        AItem.Parked = parked;
        FWaitingBytes -= AItem.Stream.size();
        Bytes().swap(AItem.Stream);
    } catch (const std::exception& e) {
        // it waits in memory then
        Log("微端资源暂存失败:" + AItem.FileName + " " + e.what(), false);
    }
}

void TDownLoaderManager::MergeDownloadedPart(TWaitMergeItem& AItem, ByteView AData) {
    if (AItem.Part < 0)
        return;
    TImageFilePartInfo* info = nullptr;
    if (!AItem.Package->TryGetImagePartInfo(AItem.Library, info))
        return;
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (info->GetPartIndex(AItem.Part, first, last)) {
        const ByteView header =
            info->Format() == TWZLDATAFormat::wDATA ? info->DataHeader() : ByteView{};
        // the merge makes the library's folder when it has to
        if (MergeImagePart(*FGame, AItem.Library, first, last, info->ImageCount(), info->Format(),
                           AData, header)) {
            m_LockFileList.Add(AItem.Library, Clock::now());
            Wake(); // its unlock falls due
        }
        Log("已合并:" + AItem.FileName);
    }
    info->SetPartStat(AItem.Part, TPartState::PsOk);
    BoardCastIdent(kLibraryUpdated, AItem.Library);
}

} // namespace kelp::launcher
