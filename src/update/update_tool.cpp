#include "update/update_tool.h"

#include "base/exclusive_file.h"
#include "base/game_path.h"
#include "base/logger.h"
#include "base/md5.h"
#include "base/text_compare.h"
#include "base/utf.h"
#include "net/http_session.h"
#include "platform/process.h"
#include "update/album_update_tool.h"
#include "update/background_md5.h"
#include "update/digest_cache.h"
#include "update/ftp_update_tool.h"
#include "update/http_update_tool.h"
#include "update/rar.h"
#include "update/share_update_tools.h"
#include "update/staged_set.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp {

namespace {

// The digest of nothing: an item that names it expects an empty file.
constexpr std::string_view kEmptyDigest = "D41D8CD98F00B204E9800998ECF8427E";

// A new folder named by 32 random hex digits, as a GUID without braces and hyphens.
fs::path MakeExtractFolder() {
    // Four random values of eight hex digits each make the 32 digits; shift 28 takes the highest
    // digit first. create_directory answers false for a folder that already exists, so a foreign
    // folder is not adopted and another name is tried, eight in all.
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t value = random();
            for (int shift = 28; shift >= 0; shift -= 4)
                name += "0123456789ABCDEF"[(value >> shift) & 15];
        }
        const fs::path folder = fs::temp_directory_path() / name;
        std::error_code ec;
        if (fs::create_directory(folder, ec))
            return folder;
    }
    throw TUpdateError("cannot create an extraction folder in " +
                       fs::temp_directory_path().string());
}

// Writes ASource's bytes beside ATarget; the returned file takes its place on Commit. ADigest,
// when given, receives the MD5 of what was written.
ExclusiveFile Stage(const fs::path& ASource, const fs::path& ATarget,
                    std::string* ADigest = nullptr) {
    std::ifstream in(ASource, std::ios::binary);
    if (!in)
        throw TUpdateError("cannot read " + ASource.string());
    fs::create_directories(ATarget.parent_path());
    // a replaced file keeps its mode: an updated program stays runnable
    struct stat old {};
    const unsigned mode = ::stat(ATarget.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666;
    ExclusiveFile out(ATarget, mode);
    std::vector<char> buffer(std::size_t{1} << 20);
    Md5 md5;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const ByteView piece(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                             static_cast<std::size_t>(in.gcount()));
        out.Write(piece);
        if (ADigest)
            md5.Update(piece);
    }
    if (in.bad())
        throw TUpdateError("cannot read " + ASource.string());
    out.Close();
    if (ADigest) {
        const Md5Digest digest = md5.Final();
        *ADigest = UpperHex(ByteView(digest.data(), digest.size()));
    }
    return out;
}

// Makes the result end in a separator and never be empty: "" becomes "\", "a" becomes "a\" and
// "a/" stays as it is.
std::string WithBackslash(std::string APath) {
    if (APath.empty() || (APath.back() != '\\' && APath.back() != '/'))
        APath += '\\';
    return APath;
}

// Whether two names below the same folder are one file to Windows: either separator, and
// letter case ignored.
bool SameEntry(std::string_view A, std::string_view B) {
    const auto steps = [](std::string_view AName) {
        std::vector<std::string_view> out;
        for (std::size_t at = 0; at <= AName.size();) {
            const std::size_t end = std::min(AName.find_first_of("\\/", at), AName.size());
            const std::string_view step = AName.substr(at, end - at);
            if (!step.empty() && step != ".")
                out.push_back(step);
            at = end + 1;
        }
        return out;
    };
    const std::vector<std::string_view> a = steps(A), b = steps(B);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](std::string_view x, std::string_view y) { return SameText(x, y); });
}

} // namespace

fs::path MakeTempFile() {
    // Callers get a TUpdateError whatever kind of standard exception the platform call raised.
    try {
        return platform::CreateTemporaryFile("");
    } catch (const std::exception& e) {
        throw TUpdateError(e.what());
    }
}

std::unique_ptr<TUpdateTool> TUpdateTool::CreateTool(const TUpdateItem& AUpdateItem,
                                                     const TUpdateSettings& ASettings) {
    // A kind without a tool gives nullptr, which callers must test before use.
    switch (AUpdateItem.DownKind()) {
    case TupDownKind::dkHttp:
        return std::make_unique<THttpUpdateTool>(AUpdateItem, ASettings);
    case TupDownKind::dkBAIDUNetDisk:
        return std::make_unique<TBAIDUStoreUpdateTool>(AUpdateItem, ASettings);
    case TupDownKind::dt360NetDisk:
        return std::make_unique<T360StoreUpdateTool>(AUpdateItem, ASettings);
    case TupDownKind::dkFtp:
        return std::make_unique<TFtpUpdateTool>(AUpdateItem, ASettings);
    case TupDownKind::dkAlbum:
        return std::make_unique<TAlbumUpdateTool>(AUpdateItem, ASettings);
    default:
        return nullptr;
    }
}

// The temporary file exists from here on. TTempWriter relies on that, as it opens the file without
// creating it.
TUpdateTool::TUpdateTool(const TUpdateItem& AUpdateItem, TUpdateSettings ASettings)
    : FUpdateItem(AUpdateItem)
    , FSettings(std::move(ASettings))
    , FTempFileName(MakeTempFile()) {}

TUpdateTool::~TUpdateTool() {
    if (!DeleteTempFile)
        return;
    RemoveExtractPath();
    DeleteFile();
}

std::string TUpdateTool::RelativePath() const {
    return RelativePathOf(FUpdateItem, ResourcePath);
}

std::string TUpdateTool::RelativePathOf(const TUpdateItem& AItem,
                                        const std::string& AResourcePath) {
    // With AResourcePath "res", the path "$maps" becomes "res\maps\"; ".\maps" becomes "maps\",
    // and a lone "\" becomes empty, which means the home folder itself. Reading the first
    // character is valid because WithBackslash returns at least one.
    std::string path = WithBackslash(AItem.Path());
    if (path.front() == '$')
        path = WithBackslash(AResourcePath) + path.substr(1);
    else if (path.size() > 1 && path.starts_with(".\\"))
        path.erase(0, 2);
    // the original put HomePath in front and folded doubled backslashes, so a leading one only
    // joins; doubled ones inside are one step to the resolver
    const std::size_t start = path.find_first_not_of("\\/");
    return start == std::string::npos ? std::string() : path.substr(start);
}

fs::path TUpdateTool::FullPath() const {
    return GamePathResolver(HomePath).Resolve(RelativePath());
}

fs::path TUpdateTool::FullName() const {
    return GamePathResolver(HomePath).Resolve(RelativePath() + FUpdateItem.FileName());
}

bool TUpdateTool::DownloadMatches() const {
    if (!FFileISOk || FDownloadDigest.empty())
        return false;
    // an archive's Code may be that of the file it installs: checked once it is extracted
    return FUpdateItem.Code().empty() || FUpdateItem.Zip() ||
           SameText(FDownloadDigest, FUpdateItem.Code());
}

bool TUpdateTool::ArchiveInstalled() {
    return FUpdateItem.Zip() && DigestCache &&
           DigestCache->ArchiveInstalled(FUpdateItem.Url(), FullPath(), FUpdateItem.Code(),
                                         &FAborted);
}

bool TUpdateTool::CheckNeedUpdate() {
    if (OnCheckNeedUpdateEvent) {
        bool need = false;
        OnCheckNeedUpdateEvent(FUpdateItem, need);
        return need;
    }
    Print(std::string(kChecking) + FUpdateItem.FileName());
    const fs::path file = FullName();
    if (!fs::exists(file))
        return !ArchiveInstalled();
    if (FUpdateItem.Code().empty())
        return false;
    const std::string digest = DigestCache ? DigestCache->Digest(file, &FAborted)
                                           : Md5HexOfFile(file, [this] { return FAborted.load(); });
    return !SameText(digest, FUpdateItem.Code()) && !ArchiveInstalled();
}

bool TUpdateTool::Download() {
    const std::string& name = FUpdateItem.FileName();
    try {
        if (!CheckNeedUpdate())
            return true;
        Print(std::string(kUpdating) + name);
        Prepare();
        if (!DownloadWithRetries()) {
            TLogger::AddLog(name + ": " + FLastError);
            Print(std::string(kUpdateFailed) + name);
            return false;
        }
        if (!DownloadMatches()) {
            Failed(FFileISOk ? "the download's digest " + FDownloadDigest + " is not " +
                                   FUpdateItem.Code()
                             : std::string("nothing was downloaded"));
            TLogger::AddLog(name + ": " + FLastError);
            Print(std::string(kUpdateFailed) + name);
            return false;
        }
        Setup();
        Print(std::string(kUpdated) + name);
        return true;
    } catch (const std::exception& e) {
        FLastError = e.what();
        // a missing library is the caller's to say, once for all its archives
        if (!dynamic_cast<const TRARLibraryMissing*>(&e))
            TLogger::AddLog(name + ": " + FLastError);
        Print(std::string(kUpdateFailed) + name);
        throw;
    }
}

// Just failures marked by Interrupted are repeated, and the wait doubles each time. With three
// attempts and a delay of 100 ms it tries, waits 100, tries, waits 200 and tries a last time. A
// limit below 1 still gives one attempt.
bool TUpdateTool::DownloadWithRetries() {
    long delay = FSettings.RetryDelayMilliseconds;
    for (int attempt = 1;; ++attempt) {
        // Reset for each attempt, or an earlier interruption would make a final failure look worth
        // repeating.
        FInterrupted = false;
        if (DoDownload())
            return true;
        if (!FInterrupted || FAborted || attempt >= FSettings.DownloadAttempts)
            return false;
        TLogger::AddLog(FUpdateItem.FileName() + ": " + FLastError + ", 稍后重试");
        if (!PauseUnlessAborted(delay))
            return false;
        delay *= 2;
    }
}

// Sleeps in slices of at most 20 ms so that an abort is noticed soon. The steady clock keeps the
// length right when the system time is changed.
bool TUpdateTool::PauseUnlessAborted(long AMilliseconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMilliseconds);
    while (!FAborted) {
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
    return false;
}

fs::path CurrentProgram() {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : program;
}

void TUpdateTool::RefuseRunningProgram(const fs::path& ATarget) const {
    if (RunningProgram.empty())
        return;
    std::error_code ec, ecRunning;
    const fs::path target = fs::weakly_canonical(ATarget, ec);
    const fs::path running = fs::weakly_canonical(RunningProgram, ecRunning);
    if (!ec && !ecRunning && SameText(target.string(), running.string()))
        throw TUpdateError(FUpdateItem.FileName() + ": " + ATarget.string() +
                           " is the running launcher; only its self-update replaces it");
}

void TUpdateTool::Setup() {
    if (!DownloadMatches() || !fs::exists(FTempFileName))
        throw TUpdateError(FUpdateItem.FileName() + ": the download is incomplete or not the "
                                                    "file the list names");
    const GamePathResolver resolver(HomePath);
    const std::string folder = RelativePath();
    if (!FUpdateItem.Zip()) {
        const fs::path target = resolver.Resolve(folder + FUpdateItem.FileName());
        RefuseRunningProgram(target);
        ExclusiveFile staged = Stage(FTempFileName, target);
        staged.Commit();
        // the next start need not read it again
        if (DigestCache)
            DigestCache->Remember(target, FDownloadDigest);
        return;
    }
    ExtractArchive();
    // every file staged before any replaces its target: a failure leaves the old set
    std::vector<ExclusiveFile> staged;
    std::vector<TDigestCache::TInstalledFile> installed(FFileList.size());
    staged.reserve(FFileList.size());
    for (std::size_t i = 0; i < FFileList.size(); ++i) {
        const std::string entry = Utf16ToUtf8(FFileList[i]);
        RefuseRunningProgram(resolver.Resolve(folder + entry));
        staged.push_back(Stage(FExtractPath / fs::path(entry), resolver.Resolve(folder + entry),
                               &installed[i].Digest));
        installed[i].File = staged.back().Target();
    }
    CommitAll(staged);
    RemoveExtractPath();
    // no file of the archive's own name is left to check: the next start asks the cache
    if (DigestCache) {
        for (const TDigestCache::TInstalledFile& file : installed)
            DigestCache->Remember(file.File, file.Digest);
        DigestCache->RememberArchive(FUpdateItem.Url(), FullPath(), FDownloadDigest, installed);
    }
}

// Lists the files ready to be moved without installing them. They stay the tool's property, so a
// caller that wants to keep them must switch DeleteTempFile off.
void TUpdateTool::ExtractFiles(std::vector<fs::path>& AList) {
    if (!DownloadMatches())
        throw TUpdateError(FUpdateItem.FileName() + ": the download is incomplete or not the "
                                                    "file the list names");
    if (!FUpdateItem.Zip()) {
        FExtractPath = FTempFileName.parent_path();
        // The folder is the shared temporary one here. Were it marked as owned, RemoveExtractPath
        // would delete everything in it.
        FOwnsExtractPath = false;
        AList.push_back(FTempFileName);
        return;
    }
    ExtractArchive();
    for (const std::u16string& name : FFileList)
        AList.push_back(FExtractPath / fs::path(Utf16ToUtf8(name)));
}

void TUpdateTool::DeleteFile() {
    // The error code form does not throw on a failed removal, which matters because the destructor
    // calls this.
    std::error_code ec;
    fs::remove(FTempFileName, ec);
}

void TUpdateTool::ExtractArchive() {
    TRAR rar;
    rar.SetDllName(RARDLLFile);
    FFileList.clear();
    rar.MaxDictionarySize = FSettings.MaxDictionarySize;
    rar.MaxUnpackedSize = FSettings.MaxUnpackedSize;
    std::uint64_t dictionary = 0;
    std::int64_t declared = 0;
    rar.OnListFile = [&, this](TRAR&, const TRARFileItem& AItem) {
        FFileList.push_back(AItem.FileNameW);
        dictionary = std::max(dictionary, AItem.DictionarySize);
        const std::int64_t size = std::max<std::int64_t>(AItem.UnCompressedSize, 0);
        declared = size > FSettings.MaxUnpackedSize - declared ? FSettings.MaxUnpackedSize + 1
                                                               : declared + size;
    };
    bool loaded = true;
    rar.OnError = [&loaded](TRAR&, int, TRAROperation AOperation) {
        loaded = loaded && AOperation != TRAROperation::roLoadDLL;
    };
    if (!rar.OpenFile(FTempFileName)) {
        // the archive is not to blame when the library is not there
        if (!loaded)
            throw TRARLibraryMissing(RARDLLFile);
        throw TUpdateError("not an archive that can be opened");
    }
    // refused on its own word, before a byte of it is unpacked
    if (dictionary > FSettings.MaxDictionarySize)
        throw TUpdateError("the archive needs a dictionary of " + std::to_string(dictionary) +
                           " bytes, more than " + std::to_string(FSettings.MaxDictionarySize));
    if (declared > FSettings.MaxUnpackedSize)
        throw TUpdateError("the archive's files are larger than " +
                           std::to_string(FSettings.MaxUnpackedSize) + " bytes");
    RemoveExtractPath();
    FExtractPath = MakeExtractFolder();
    FOwnsExtractPath = true;
    // a damaged, encrypted or hostile entry fails the whole archive: half a set is not installed
    if (!rar.Extract(FExtractPath, true))
        throw TUpdateError("the archive cannot be extracted whole");
    VerifyArchive();
}

void TUpdateTool::VerifyArchive() const {
    const std::string& code = FUpdateItem.Code();
    if (code.empty() || SameText(FDownloadDigest, code))
        return;
    // the entry installed last over FileName is the one that stays there
    const std::string& name = FUpdateItem.FileName();
    const auto found = std::find_if(FFileList.rbegin(), FFileList.rend(), [&](const auto& AEntry) {
        return SameEntry(Utf16ToUtf8(AEntry), name);
    });
    if (found == FFileList.rend())
        throw TUpdateError("the archive holds no " + name + ", and its digest " + FDownloadDigest +
                           " is not " + code);
    const std::string digest = Md5HexOfFile(FExtractPath / fs::path(Utf16ToUtf8(*found)),
                                            [this] { return FAborted.load(); });
    if (!SameText(digest, code))
        throw TUpdateError("the archive's " + name + " has the digest " + digest + ", not " + code);
}

void TUpdateTool::RemoveExtractPath() {
    // The flag makes a second call harmless and protects a folder the tool did not create.
    if (!FOwnsExtractPath)
        return;
    std::error_code ec;
    fs::remove_all(FExtractPath, ec);
    FOwnsExtractPath = false;
}

void TUpdateTool::Print(const std::string& AValue) {
    if (OnPrint)
        OnPrint(FUpdateItem, AValue);
}

void TUpdateTool::Progress(std::int64_t AAllSize, std::int64_t APosition) {
    if (OnProgress)
        OnProgress(FUpdateItem, AAllSize, APosition);
}

void TUpdateTool::Finished(TTempWriter& AWriter) {
    const std::int64_t written = AWriter.Written();
    FDownloadDigest = AWriter.Finish();
    // Zero bytes pass just when the item's Code is the MD5 of empty input; otherwise an empty
    // answer would count as a file.
    FFileISOk = written > 0 || SameText(FUpdateItem.Code(), kEmptyDigest);
}

// Returns false so that a caller can record the reason and fail in one statement.
bool TUpdateTool::Failed(std::string_view AWhy) {
    FLastError = AWhy;
    return false;
}

// As Failed, but tells DownloadWithRetries that another attempt may help.
bool TUpdateTool::Interrupted(std::string_view AWhy) {
    FInterrupted = true;
    return Failed(AWhy);
}

net::HttpOptions
TUpdateTool::FileOptions(std::function<void(std::int64_t, std::int64_t)> AProgress) {
    net::HttpOptions options;
    options.connectTimeoutSeconds = FSettings.ConnectTimeoutSeconds;
    options.stallTimeoutSeconds = FSettings.StallTimeoutSeconds;
    options.totalTimeoutSeconds = FSettings.FileTimeoutSeconds;
    options.lowSpeedBytesPerSecond = FSettings.LowSpeedBytesPerSecond;
    options.lowSpeedSeconds = FSettings.LowSpeedSeconds;
    const std::int64_t max = FSettings.MaxFileSize;
    options.progress = [this, max, AProgress = std::move(AProgress)](std::int64_t AReceived,
                                                                     std::int64_t ATotal) {
        if (ATotal > max)
            throw TUpdateError("the server announces " + std::to_string(ATotal) +
                               " bytes, more than " + std::to_string(max));
        if (AProgress)
            AProgress(AReceived, ATotal);
        return !FAborted;
    };
    return options;
}

// Pages are held in memory, so besides the timeouts the body size is limited too.
net::HttpOptions TUpdateTool::PageOptions() {
    net::HttpOptions options;
    options.connectTimeoutSeconds = FSettings.ConnectTimeoutSeconds;
    options.stallTimeoutSeconds = FSettings.StallTimeoutSeconds;
    options.totalTimeoutSeconds = FSettings.PageTimeoutSeconds;
    options.maxBody = FSettings.MaxPageSize;
    options.progress = [this](std::int64_t, std::int64_t) { return !FAborted; };
    return options;
}

// Each call starts from nothing: the writer empties the temporary file and the position returns to
// 0, so a retry does not continue a partial file.
bool TUpdateTool::FetchFile(const std::string& AUrl, bool AFtp) {
    FPosition = 0;
    try {
        TTempWriter writer(FTempFileName, FSettings.MaxFileSize);
        // A total of 0 or less leaves the last known size standing, and a call that reports no new
        // bytes raises no progress event.
        net::HttpOptions options = FileOptions([this](std::int64_t AReceived, std::int64_t ATotal) {
            if (ATotal > 0)
                FAllSize = ATotal;
            if (AReceived == FPosition)
                return;
            FPosition = AReceived;
            Progress(FAllSize, FPosition);
        });
        options.allowFtp = AFtp;
        const net::HttpResponse response = net::HttpSession().GetToSink(
            AUrl, [&writer](std::string_view ABytes) { writer.Write(ABytes); }, options);
        // an FTP transfer ends with 226
        if (response.status < 200 || response.status >= 300) {
            // PassingStatus sorts the answers: a status it accepts may be retried, any other ends
            // the download.
            const std::string why = "GET " + AUrl + ": status " + std::to_string(response.status);
            return PassingStatus(response.status) ? Interrupted(why) : Failed(why);
        }
        // libcurl already fails a body cut short; a longer one is never read past the length
        if (response.contentLength >= 0 && writer.Written() != response.contentLength)
            return Interrupted("GET " + AUrl + ": " + std::to_string(writer.Written()) + " of " +
                               std::to_string(response.contentLength) + " bytes");
        // Closes the file and sets FFileISOk, so the test below must follow it.
        Finished(writer);
        if (!FFileISOk)
            return Failed("GET " + AUrl + ": the answer is empty");
        return true;
    } catch (const net::HttpError& e) {
        // Caught before the general handler because transport errors are worth another attempt;
        // others, such as a temporary file that cannot be opened, are not.
        return Interrupted(e.what());
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}

// Accepts status 200 alone. The reason for an empty result is in LastError, so callers can simply
// return.
std::optional<std::string> TUpdateTool::FetchPage(const std::string& AUrl) {
    try {
        net::HttpResponse response = net::HttpSession().Get(AUrl, PageOptions());
        if (response.status == 200)
            return std::move(response.body);
        Failed("GET " + AUrl + ": status " + std::to_string(response.status));
    } catch (const std::exception& e) {
        Failed(e.what());
    }
    return std::nullopt;
}

std::string TUpdateTool::ServiceHost(const std::string& AHost) const {
    if (!AHost.empty())
        return AHost;
    const std::string& url = FUpdateItem.Url();
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    return url.substr(0, url.find('/', scheme + 3));
}

// Returns the text between marker and end. AFrom moves to the end mark on success and stays put on
// failure: in "id='7'," the marker "id='" and end "'" give "7" and set AFrom to 5.
std::optional<std::string> TUpdateTool::TextAfter(std::string_view AText, std::string_view AMarker,
                                                  std::string_view AEnd, std::size_t& AFrom) {
    const std::size_t marker = AText.find(AMarker, AFrom);
    if (marker == std::string_view::npos)
        return std::nullopt;
    const std::size_t start = marker + AMarker.size();
    const std::size_t end = AText.find(AEnd, start);
    if (end == std::string_view::npos)
        return std::nullopt;
    AFrom = end;
    return std::string(AText.substr(start, end - start));
}

// AWhat must not be empty, as an empty text would be found at the same place for ever. The search
// resumes where it erased, so five backslashes with a pair as AWhat leave one.
std::string TUpdateTool::WithoutAll(std::string AText, std::string_view AWhat) {
    for (std::size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at))
        AText.erase(at, AWhat.size());
    return AText;
}

std::string TUpdateTool::UrlEncoded(std::string_view AText) {
    std::string out;
    for (const char c : AText) {
        // A plain char may be negative for bytes from 0x80 up, which isalnum does not allow and
        // which would spoil the digit index below. Byte 0xE4 becomes "%E4", a space "%20".
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += "0123456789ABCDEF"[byte >> 4];
            out += "0123456789ABCDEF"[byte & 15];
        }
    }
    return out;
}

// Opens the existing file and cuts it to zero length; the flags do not include O_CREAT, so a file
// that has vanished is an error.
TUpdateTool::TTempWriter::TTempWriter(const fs::path& AFile, std::int64_t AMaxSize)
    : FFile(AFile)
    , FDescriptor(::open(AFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC))
    , FMd5(std::make_unique<TBackgroundMd5>())
    , FMaxSize(AMaxSize) {
    if (FDescriptor < 0)
        throw TUpdateError("cannot write " + AFile.string());
    FPending = FMd5->Spare();
}

TUpdateTool::TTempWriter::~TTempWriter() {
    // Covers the writer that is dropped after a failure; after Finish the descriptor is -1 and
    // nothing is left to close.
    if (FDescriptor >= 0)
        ::close(FDescriptor);
}

void TUpdateTool::TTempWriter::Write(std::string_view ABytes) {
    // Tested before the bytes are taken, so neither the file nor the buffer goes past the limit.
    if (FWritten + static_cast<std::int64_t>(ABytes.size()) > FMaxSize)
        throw TUpdateError("the download grows past " + std::to_string(FMaxSize) + " bytes");
    // gathered into pieces of a MiB: one write each, and the piece itself goes to the digest
    FPending.append(ABytes);
    FWritten += static_cast<std::int64_t>(ABytes.size());
    if (FPending.size() >= TBackgroundMd5::kPiece)
        Flush();
}

void TUpdateTool::TTempWriter::Flush() {
    // write may take fewer bytes than offered, so the loop goes on from where it stopped. A signal
    // merely repeats the call; a result of 0 is reported as EIO, since repeating it might not end.
    for (std::size_t done = 0; done < FPending.size();) {
        const ssize_t n = ::write(FDescriptor, FPending.data() + done, FPending.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw TUpdateError("cannot write " + FFile.string() + ": " +
                               std::strerror(n < 0 ? errno : EIO));
        done += static_cast<std::size_t>(n);
    }
    // The buffer is given away after it is on file, and Spare supplies the one for the next piece.
    FMd5->Push(std::move(FPending));
    FPending = FMd5->Spare();
}

// To be called once, after the last Write: it pushes the remaining bytes, closes the file and only
// then asks for the digest, which thus covers the whole download.
std::string TUpdateTool::TTempWriter::Finish() {
    Flush();
    // a file system that writes late (NFS, a full quota) may only tell now
    const int descriptor = std::exchange(FDescriptor, -1);
    // The member is already -1 here, so the destructor will not close the same number again, which
    // another thread may have been given by then.
    if (::close(descriptor) != 0 && errno != EINTR)
        throw TUpdateError("cannot write " + FFile.string() + ": " + std::strerror(errno));
    return FMd5->FinalHex();
}

} // namespace kelp
