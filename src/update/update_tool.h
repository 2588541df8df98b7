#pragma once

// One update item of the server list: decide whether it is needed, fetch it, check it against
// the item's digest and install it into the game folder.
//
// Nothing reaches the game folder unless the whole download arrived with a success status and,
// when the item gives a Code, its MD5 is that Code. Files are written beside their targets and
// renamed over them, an archive's files only once all of them are staged, so a failure at any
// point leaves the old files. Every name is resolved below the game folder or refused.

#include "format/serverlist/server_items.h"
#include "net/http_client.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

class TBackgroundMd5;
class TDigestCache;

// A download that cannot be used or installed; the text says why.
class TUpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The UnRAR library cannot be loaded: no archive can be read, whatever it holds.
class TRARLibraryMissing : public TUpdateError {
public:
    explicit TRARLibraryMissing(const std::string& ALibrary)
        : TUpdateError("RAR 解压库 " + ALibrary + " 未安装") {}
};

// A new empty file in the temporary folder, named as GetTempFileName names them ("tmp...");
// TUpdateError when the folder cannot take it.
std::filesystem::path MakeTempFile();

// The executable of this process; empty when the system does not say.
std::filesystem::path CurrentProgram();

// The first argument is always the item concerned.
using TUpdateEvent = std::function<void(const TUpdateItem& UpdateItem)>;
using TProgressEvent = std::function<void(const TUpdateItem& UpdateItem, std::int64_t AllSize,
                                          std::int64_t APosition)>;
using TPrintEvent = std::function<void(const TUpdateItem& UpdateItem, const std::string& Value)>;
using TCheckNeedUpdateEvent = std::function<void(const TUpdateItem& UpdateItem, bool& Need)>;
using TUpdateItemEvent = std::function<void(const TUpdateItem& UpdateItem, std::int64_t AllSize)>;

// Bounds on every network wait and every download, and the hosts of the outside services.
struct TUpdateSettings {
    long ConnectTimeoutSeconds = 10;
    // no byte for this long fails the transfer
    long StallTimeoutSeconds = 30;
    // one file, from request to last byte
    long FileTimeoutSeconds = 30 * 60;
    // a share or album page, or a share service's answer
    long PageTimeoutSeconds = 30;
    std::int64_t MaxFileSize = std::int64_t{2} << 30;
    // An archive is refused when an entry needs a larger dictionary (memory to unpack it) or
    // its files together, as declared or as they come out, are larger.
    std::uint64_t MaxDictionarySize = std::uint64_t{256} << 20;
    std::int64_t MaxUnpackedSize = std::int64_t{2} << 30;
    // a transfer that broke off (network error, 5xx, cut short) is tried this often in all,
    // waiting RetryDelayMilliseconds before the second try and twice as long before each next
    int DownloadAttempts = 3;
    long RetryDelayMilliseconds = 1000;
    std::size_t MaxPageSize = 4 << 20;
    // an album item: its pictures together stay within MaxFileSize, and there are at most this
    // many (each is a temporary file until the item is put together)
    std::size_t MaxAlbumPictures = 4096;
    // one pass over the list, all its items and tries together; 0 for no bound
    long PassTimeoutSeconds = 2 * 60 * 60;
    // a transfer below this many bytes a second for LowSpeedSeconds fails the try
    long LowSpeedBytesPerSecond = 4096;
    long LowSpeedSeconds = 30;
    // "scheme://host[:port]" of the 360 share service and of the album service, in front of
    // "/share/downloadfile" and "/picture/detail/"; empty: the host of the item's Url.
    std::string Share360Host;
    std::string AlbumHost;
};

class TUpdateTool {
public:
    // The status line's prefixes: checking, updating, updated, failed.
    static constexpr std::string_view kChecking = "正在检查：";
    static constexpr std::string_view kUpdating = "正在更新：";
    static constexpr std::string_view kUpdated = "更新完成：";
    static constexpr std::string_view kUpdateFailed = "更新失败：";

    // The tool for the item's DownKind; null for a kind no tool serves.
    static std::unique_ptr<TUpdateTool> CreateTool(const TUpdateItem& AUpdateItem,
                                                   const TUpdateSettings& ASettings = {});

    // Creates TempFileName, empty; TUpdateError when the temporary folder cannot take it.
    explicit TUpdateTool(const TUpdateItem& AUpdateItem, TUpdateSettings ASettings = {});
    // Deletes TempFileName and the extraction folder unless DeleteTempFile was cleared: a caller
    // that keeps the download (the launcher's own update) moves the extracted files later.
    virtual ~TUpdateTool();
    TUpdateTool(const TUpdateTool&) = delete;
    TUpdateTool& operator=(const TUpdateTool&) = delete;

    const TUpdateItem& UpdateItem() const { return FUpdateItem; }

    // The game folder.
    std::filesystem::path HomePath;
    // The document's ResFolder, Windows-style and relative to the game folder.
    std::string ResourcePath;
    std::string RARDLLFile = "libunrar.so.5";
    // Only the self-update may replace this file; an item that would is refused.
    std::filesystem::path RunningProgram = CurrentProgram();
    bool DeleteTempFile = true;
    // Digests of the files already in the game folder; not owned; none: every check hashes.
    TDigestCache* DigestCache = nullptr;

    TUpdateEvent OnBegin;
    TUpdateEvent OnEnd;
    TProgressEvent OnProgress;
    TPrintEvent OnPrint;
    // When assigned it decides, starting from Need = false, instead of the digest rule.
    TCheckNeedUpdateEvent OnCheckNeedUpdateEvent;

    // The item's target folder, Windows-style and relative to the game folder: "$" stands for
    // ResourcePath, a leading ".\" is dropped.
    std::string RelativePath() const;
    static std::string RelativePathOf(const TUpdateItem& AItem, const std::string& AResourcePath);
    // RelativePath and the item's file below HomePath; UnsafePathError for a name that would
    // leave the game folder.
    std::filesystem::path FullPath() const;
    std::filesystem::path FullName() const;

    virtual std::int64_t Size() const = 0;
    const std::filesystem::path& TempFileName() const { return FTempFileName; }
    const std::filesystem::path& ExtractPath() const { return FExtractPath; }
    // The download step put at least one byte (or the empty file the Code asks for) in
    // TempFileName.
    bool FileISOk() const { return FFileISOk; }
    // Names (with their folders) of the files the archive holds, once Setup or ExtractFiles
    // listed it.
    const std::vector<std::u16string>& FileList() const { return FFileList; }
    // MD5 of what the download step wrote, 32 upper-case hex digits; empty before.
    const std::string& DownloadDigest() const { return FDownloadDigest; }
    // The download is complete and, when the item gives a Code, its digest is that Code. An
    // archive's Code names the file FileName that it installs (or, as our own lists had it, the
    // archive itself): that file is checked once the archive is extracted, before anything of it
    // is installed.
    bool DownloadMatches() const;
    // Why the last step failed, for the log and the tests.
    const std::string& LastError() const { return FLastError; }

    // Answers whether the item must be fetched: its file is missing, or the item gives a Code
    // that the file's digest differs from. An archive the digest cache knows as installed here,
    // with that Code and its files unchanged, is current as well.
    bool CheckNeedUpdate();
    // The whole cycle; answers whether the item's file is now the one the list names. A failure
    // of any step is told through OnPrint, LastError says why, and the game folder keeps what it
    // held; errors other than download failures (a refused name, a file that cannot be
    // installed, TRARLibraryMissing) are then raised as well.
    bool Download();
    virtual void Prepare() {}
    // Fetches into TempFileName; answers whether the download succeeded.
    virtual bool DoDownload() = 0;
    // DoDownload, tried again after an interruption as the settings allow.
    bool DownloadWithRetries();
    // Installs a matching download into FullPath; TUpdateError otherwise, or when a file cannot
    // be installed.
    void Setup();
    // Unpacks a matching archive (or takes the plain file) into ExtractPath without installing
    // anything, and appends the full path of every file to AList.
    void ExtractFiles(std::vector<std::filesystem::path>& AList);
    void DeleteFile();
    // Any thread: the running transfer ends as failed.
    void Abort() { FAborted = true; }

protected:
    // TempFileName opened afresh: every byte written is counted and hashed as it passes.
    class TTempWriter {
    public:
        TTempWriter(const std::filesystem::path& AFile, std::int64_t AMaxSize);
        ~TTempWriter();
        TTempWriter(const TTempWriter&) = delete;
        TTempWriter& operator=(const TTempWriter&) = delete;
        // TUpdateError when the file cannot take the bytes or grows past the bound.
        void Write(std::string_view ABytes);
        std::int64_t Written() const { return FWritten; }
        // Closes the file; the digest of everything written.
        std::string Finish();

    private:
        void Flush();

        std::filesystem::path FFile;
        int FDescriptor;
        std::string FPending;
        std::unique_ptr<TBackgroundMd5> FMd5;
        std::int64_t FWritten = 0;
        std::int64_t FMaxSize;
    };

    const TUpdateSettings& Settings() const { return FSettings; }
    bool Aborted() const { return FAborted; }
    void Print(const std::string& AValue);
    void Progress(std::int64_t AAllSize, std::int64_t APosition);
    // Records a finished download: FileISOk and DownloadDigest.
    void Finished(TTempWriter& AWriter);
    // Whether an answer with this status may come out otherwise soon (a server error, an
    // overloaded server); a missing file will not.
    static bool PassingStatus(long AStatus) {
        return AStatus >= 500 || AStatus == 408 || AStatus == 429;
    }
    // Records why the download failed; answers false for the caller to return. Such a failure
    // is final: trying again would fetch the same.
    bool Failed(std::string_view AWhy);
    // The same for a transfer that broke off: it is tried again.
    bool Interrupted(std::string_view AWhy);
    // Options for a file: its deadlines, the abort flag, progress through OnProgress.
    net::HttpOptions FileOptions(std::function<void(std::int64_t, std::int64_t)> AProgress);
    // Options for a page fetched into memory.
    net::HttpOptions PageOptions();
    // GETs AUrl into TempFileName with progress through OnProgress. Fails on anything but a 2xx
    // answer, on a body shorter or longer than announced, and on an empty body unless the item's
    // Code is the digest of an empty file.
    bool FetchFile(const std::string& AUrl, bool AFtp = false);
    // A page into memory; nullopt (with LastError) unless it came with status 200.
    std::optional<std::string> FetchPage(const std::string& AUrl);
    // AHost, or when it is empty the scheme and host of the item's Url.
    std::string ServiceHost(const std::string& AHost) const;
    // The text after the next AMarker at or after AFrom, up to the next AEnd; AFrom moves past
    // it. nullopt when either is missing.
    static std::optional<std::string> TextAfter(std::string_view AText, std::string_view AMarker,
                                                std::string_view AEnd, std::size_t& AFrom);
    // AText less every AWhat in it.
    static std::string WithoutAll(std::string AText, std::string_view AWhat);
    // A text from an outside page made safe for a path or a query: only unreserved characters
    // stay as they are.
    static std::string UrlEncoded(std::string_view AText);
    // The length the server announced for the last fetch; 0 while unknown.
    std::int64_t AnnouncedSize() const { return FAllSize; }

private:
    // Opens the archive, collecting FileList, and unpacks it into a fresh ExtractPath.
    void ExtractArchive();
    // TUpdateError when ATarget is the running program, whatever the letter case.
    void RefuseRunningProgram(const std::filesystem::path& ATarget) const;
    // TUpdateError unless the archive is the one the Code names, or holds FileName with it.
    void VerifyArchive() const;
    // The digest cache records this archive as installed into FullPath, current.
    bool ArchiveInstalled();
    void RemoveExtractPath();
    // Waits AMilliseconds; false when aborted meanwhile.
    bool PauseUnlessAborted(long AMilliseconds) const;

    const TUpdateItem& FUpdateItem;
    TUpdateSettings FSettings;
    std::filesystem::path FTempFileName;
    std::filesystem::path FExtractPath;
    std::vector<std::u16string> FFileList;
    std::string FDownloadDigest;
    std::string FLastError;
    std::int64_t FAllSize = 0;
    std::int64_t FPosition = 0;
    bool FFileISOk = false;
    bool FOwnsExtractPath = false;
    bool FInterrupted = false;
    std::atomic<bool> FAborted = false;
};

} // namespace kelp
