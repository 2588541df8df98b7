/*
 * Lists and unpacks RAR archives through the UnRAR library, which is loaded at run time, and
 * reports to its owner through optional handlers. OpenFile must come first, because it stores the
 * archive's name that Extract opens again. Both load the library, open the archive, let
 * ProcessEntries walk the headers and close it. An entry's header is followed by a skip or an
 * extraction before the next header is read, unless the walk ends there. The library calls back
 * into Callback while it works, so FAbort, FCurrentName, FOpening and FProgress carry state
 * between the loop and the callback.
 */
#include "update/rar.h"

#include "base/format_error.h"
#include "base/game_path.h"
#include "base/logger.h"
#include "base/text_compare.h"
#include "base/utf.h"
#include "update/unrar_library.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <system_error>
#include <time.h>
#include <utility>

namespace fs = std::filesystem;

namespace kelp {

// Owns one open library handle. CloseArchive sets Handle to null to see the result of closing, and
// the destructor then does nothing; on other paths the destructor closes it. It refers to the
// library, so it must be destroyed before FLibrary is.
struct TRAR::TArchiveHandle {
    const TUnRARLibrary& Library;
    HANDLE Handle;

    TArchiveHandle(const TUnRARLibrary& ALibrary, HANDLE AHandle)
        : Library(ALibrary)
        , Handle(AHandle) {}
    ~TArchiveHandle() {
        if (Handle)
            Library.RARCloseArchive(Handle);
    }
    TArchiveHandle(const TArchiveHandle&) = delete;
    TArchiveHandle& operator=(const TArchiveHandle&) = delete;
};

namespace {

constexpr int kLoadError = 99;
constexpr std::size_t kCommentSize = 65536;
// What the 8-bit volume-name buffer holds at least, in every version of the library.
constexpr std::size_t kVolumeNameSize = 1024;

// The library converts names between wchar_t and 8-bit text with the thread's LC_CTYPE;
// under anything but UTF-8 non-ASCII names come back empty. This switches the calling thread,
// and only it, to UTF-8 for the duration, leaving the program's locale alone.
class TUtf8Locale {
public:
    TUtf8Locale() {
        const char* codeset = ::nl_langinfo(CODESET);
        if (codeset && (SameText(codeset, "UTF-8") || SameText(codeset, "utf8")))
            return;
        // uselocale with null only asks for the current locale. The copy serves as the base, so
        // that newlocale replaces LC_CTYPE and leaves the thread's other categories as they were.
        const locale_t base = ::duplocale(::uselocale(static_cast<locale_t>(nullptr)));
        if (!base)
            return;
        FLocale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
        // newlocale takes over the base only when it succeeds; after a failure the copy is still
        // ours to free. FLocale stays null then, which tells the destructor that nothing was
        // switched.
        if (!FLocale) {
            ::freelocale(base);
            return;
        }
        FPrevious = ::uselocale(FLocale);
    }
    ~TUtf8Locale() {
        // The old locale goes back first, because a locale must not be freed while a thread still
        // uses it.
        if (FLocale) {
            ::uselocale(FPrevious);
            ::freelocale(FLocale);
        }
    }
    TUtf8Locale(const TUtf8Locale&) = delete;
    TUtf8Locale& operator=(const TUtf8Locale&) = delete;

private:
    locale_t FLocale = nullptr;
    locale_t FPrevious = nullptr;
};

// A folder of our own, mode 0700, in which the library writes each file before it is moved
// onto its place: nobody else can have put anything in it.
class TStagingFolder {
public:
    explicit TStagingFolder(const fs::path& AParent) {
        // mkdtemp writes the final name over the X's, hence a string of our own that can be
        // changed. The folder lies inside AParent, so that the rename onto the destination
        // normally stays within one file system; AParent must exist already.
        std::string pattern = (AParent / ".rar-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw FileError("cannot make a folder in " + AParent.string(),
                            std::error_code(errno, std::generic_category()));
        FPath = pattern;
    }
    ~TStagingFolder() {
        // A destructor must not throw, so a folder that cannot be removed is left behind without a
        // word.
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    TStagingFolder(const TStagingFolder&) = delete;
    TStagingFolder& operator=(const TStagingFolder&) = delete;

    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

// wchar_t is UTF-32 here.
std::u16string FromWide(const wchar_t* AText, std::size_t AMax) {
    std::u16string out;
    // AMax bounds the read, since a name that fills its whole field may have no terminating zero.
    for (std::size_t i = 0; i < AMax && AText[i] != 0; ++i) {
        const auto c = static_cast<char32_t>(AText[i]);
        // Characters above U+FFFF become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
        // upper bits give 0x3D and its lower ten 0x200, so D83D DE00 is written. Values past
        // U+10FFFF become U+FFFD.
        if (c > 0xFFFF && c <= 0x10FFFF) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(c > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(c));
        }
    }
    return out;
}

std::wstring ToWide(std::string_view AUtf8) {
    const std::u16string units = Utf8ToUtf16(AUtf8);
    std::wstring out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // The reverse of FromWide: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is
        // U+1F600. The increment inside the expression consumes the low half; a surrogate without
        // its partner is passed on as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

std::int64_t Size64(unsigned ALow, unsigned AHigh) {
    // AHigh is widened before the shift, which would otherwise lose it: high 1 and low 0 give
    // 4294967296. A high part with its top bit set comes out negative, and WithinBounds turns such
    // a size away.
    return static_cast<std::int64_t>((std::uint64_t{AHigh} << 32) | ALow);
}

std::string HostOSName(unsigned AHostOS) {
    switch (AHostOS) {
    case 0:
        return "DOS";
    case 1:
        return "IBM OS/2";
    case 2:
        return "Windows";
    case 3:
        return "Unix";
    default:
        return "unknown";
    }
}

std::chrono::local_seconds FromDosTime(unsigned ADosTime) {
    using namespace std::chrono;
    // The upper half holds the date as 7 bits of year since 1980, 4 of month and 5 of day; the
    // lower half holds hours, minutes and seconds halved. 0x58CF6DAF is 2024-06-15 13:45:30. Odd
    // seconds cannot be expressed.
    const unsigned date = ADosTime >> 16;
    const year_month_day day{year{static_cast<int>(date >> 9) + 1980}, month{(date >> 5) & 15},
                             std::chrono::day{date & 31}};
    // A zero field has month 0 and day 0, which is no date; it and other impossible dates give the
    // epoch value instead.
    if (!day.ok())
        return {};
    return local_days{day} + hours{(ADosTime >> 11) & 31} + minutes{(ADosTime >> 5) & 63} +
           seconds{(ADosTime & 31) * 2};
}

std::chrono::local_seconds FromUnixTime(time_t ATime) {
    using namespace std::chrono;
    // Gives local wall-clock time, the same kind of value as FromDosTime, so that OnReplace can
    // compare the two files. tm counts years from 1900 and months from 0.
    tm parts{};
    if (!::localtime_r(&ATime, &parts))
        return {};
    return local_days{year{parts.tm_year + 1900} / (parts.tm_mon + 1) / parts.tm_mday} +
           hours{parts.tm_hour} + minutes{parts.tm_min} + seconds{parts.tm_sec};
}

// The flags are the library's own summary (RHDF_*), not the archive's raw header flags, in
// which bit 0x20 belonged to the dictionary size.
// The library gives the window size itself; the bits are what older ones left in the flags.
std::uint64_t DictionaryOf(const RARHeaderDataEx& AHeader) {
    // DictSize is in KiB and is widened first, as 4 GiB would not fit in 32 bits. Without it, flag
    // bits 5 to 7 are a shift of 64 KiB: a value of 3 means 512 KiB.
    return AHeader.DictSize != 0 ? std::uint64_t{AHeader.DictSize} * 1024
                                 : std::uint64_t{64 * 1024} << ((AHeader.Flags >> 5) & 7);
}

bool IsFolder(const RARHeaderDataEx& AHeader) {
    return (AHeader.Flags & RHDF_DIRECTORY) != 0 || AHeader.FileAttr == 16;
}

// Symbolic and hard links, junctions and copies of other entries: the library would make them
// point wherever the archive says.
bool IsLink(const RARHeaderDataEx& AHeader) {
    // FileAttr holds Unix mode bits only for entries made on a Unix host; elsewhere the same bits
    // mean something else, so the host is tested along with S_ISLNK.
    constexpr unsigned kUnixHost = 3;
    return AHeader.RedirType != 0 || (AHeader.HostOS == kUnixHost && S_ISLNK(AHeader.FileAttr));
}

// A Windows program: what the system's executable-type test looks at first.
bool IsWindowsProgram(const fs::path& AFileName) {
    std::ifstream file(AFileName, std::ios::binary);
    char magic[2] = {};
    return file.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

std::string Slashed(std::string_view AName) {
    std::string out(AName);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// '*' any run of characters, '?' one; ASCII letter case ignored.
bool MatchesMask(std::string_view AName, std::string_view AMask) {
    // On a mismatch the scan returns to the last '*' and lets it take one character more. With
    // "data.pak" and "*a.pak", the star first tries to end before "ata.pak", fails at 't', then
    // grows until "a.pak" fits. Only the last star needs remembering, so there is no recursion.
    std::size_t n = 0, m = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < AName.size()) {
        if (m < AMask.size() && (AMask[m] == '?' || AsciiLower(AMask[m]) == AsciiLower(AName[n]))) {
            ++n;
            ++m;
        } else if (m < AMask.size() && AMask[m] == '*') {
            star = m++;
            resume = n;
        } else if (star != std::string_view::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up; what remains of the mask may only be stars, which match nothing as
    // well.
    while (m < AMask.size() && AMask[m] == '*')
        ++m;
    return m == AMask.size();
}

bool Selected(const std::vector<std::string>& AFiles, std::string_view AName) {
    if (AFiles.empty())
        return true;
    // Both sides are brought to forward slashes, so "docs/readme.txt" selects "Docs\README.TXT". A
    // mask without a slash is also tried on the last part of the name: "readme.txt" selects
    // "docs/readme.txt" too.
    const std::string name = Slashed(AName);
    const std::string_view fileName = WindowsFileName(name);
    return std::any_of(AFiles.begin(), AFiles.end(), [&](const std::string& AItem) {
        const std::string mask = Slashed(AItem);
        return MatchesMask(name, mask) ||
               (mask.find('/') == std::string::npos && MatchesMask(fileName, mask));
    });
}

// Errors raised while loading, opening or inside the loop end the call with False and stay
// inside the component.
bool Guarded(const std::string& AWhat, const std::function<bool()>& AWork) {
    try {
        return AWork();
    } catch (const std::exception& e) {
        // What is raised ends up in the log only; OnError is not called for it.
        TLogger::AddLog(AWhat + " failed: " + e.what());
    } catch (...) {
        TLogger::AddLog(AWhat + " failed");
    }
    return false;
}

} // namespace

// Lives for one Extract call. Leaving the call's work, by return or by exception, destroys Staging
// and so removes the staging folder with whatever is left in it. Files refers to the caller's
// list.
struct TRAR::TExtractTarget {
    GamePathResolver Resolver;
    bool RestoreFolder;
    const std::vector<std::string>& Files;
    TStagingFolder Staging;
};

TRAR::TRAR() = default;

TRAR::~TRAR() {
    // the archive before the library whose code closes it
    FArchive.reset();
    FLibrary.reset();
}

void TRAR::SetDllName(std::string AValue) {
    if (AValue == FDllName)
        return;
    // The archive goes before the library whose code closes it, as in the destructor. The library
    // of the new name is loaded by the next OpenFile or Extract.
    FArchive.reset();
    FLibrary.reset();
    FDllName = std::move(AValue);
}

bool TRAR::isArchiveOpen() const {
    // OpenFile and Extract both drop FArchive before they return, so this can be of use during a
    // call, as from inside a handler.
    std::error_code ec;
    return FArchive && FArchive->Handle && fs::exists(FFileName, ec);
}

bool TRAR::OpenFile(const fs::path& FileName) {
    const TUtf8Locale utf8;
    FAbort = false;
    // Cleared here and not in OpenArchive, so that what the listing found survives the second
    // opening by Extract.
    FArchiveInformation = {};
    FArchiveInformation.FileName = FileName;
    FFileName = FileName;
    const bool listed = Guarded("RAR listing of " + FileName.string(), [&] {
        if (!LoadLibrary())
            return false;
        if (!OpenArchive(ReadMultiVolumeToEnd ? RAR_OM_LIST_INCSPLIT : RAR_OM_LIST)) {
            // OpenArchive can fail with a handle already held, for instance when the comment
            // cannot be read, so the failing path closes as well.
            CloseArchive();
            return false;
        }
        const bool succeeded = ProcessEntries(TLoop::List, nullptr);
        // Closing stands first in the condition: the archive is closed, and an error in closing
        // reported, even after a failed listing.
        return CloseArchive() && succeeded;
    });
    // still open only when something was raised
    FArchive.reset();
    return listed;
}

bool TRAR::Extract(const fs::path& Path, bool RestoreFolder,
                   const std::vector<std::string>& Files) {
    if (Path.empty())
        return false;
    const TUtf8Locale utf8;
    FAbort = false;
    const bool extracted = Guarded("RAR extraction of " + FFileName.string(), [&] {
        if (!LoadLibrary())
            return false;
        if (!OpenArchive(RAR_OM_EXTRACT)) {
            CloseArchive();
            return false;
        }
        // The folder must exist before the target is built, since the staging folder is made
        // inside it.
        fs::create_directories(Path);
        TExtractTarget target{GamePathResolver(Path), RestoreFolder, Files, TStagingFolder(Path)};
        const bool succeeded = ProcessEntries(TLoop::Extract, &target);
        return CloseArchive() && succeeded;
    });
    FArchive.reset();
    return extracted;
}

bool TRAR::LoadLibrary() {
    if (!FLibrary) {
        FLibrary = TUnRARLibrary::Load(FDllName);
        if (FLibrary) {
            // Asked once for each loaded library, as one kept from an earlier call skips this
            // block. A version below the minimum is logged and reported, but does not end the call
            // by itself.
            const int version = FLibrary->RARGetDllVersion();
            if (version < kMinimumDllVersion) {
                TLogger::AddLog("RAR library " + FDllName + " is too old (interface version " +
                                std::to_string(version) + "); a newer one is needed");
                if (OnLibraryTooOld)
                    OnLibraryTooOld(*this, version);
            }
        }
    }
    if (!FLibrary) {
        DoError(kLoadError, TRAROperation::roLoadDLL);
        return false;
    }
    return true;
}

bool TRAR::OpenArchive(unsigned AMode) {
    FArchive.reset();
    FProgress = {};
    FDeclared = 0;
    FFirstName.clear();
    FCurrentName.clear();
    if (FComment.empty())
        FComment.resize(kCommentSize);
    // The library takes plain pointers to characters, so the name and the comment buffer must stay
    // alive until RAROpenArchiveEx returns.
    std::string name = FFileName.string();
    RAROpenArchiveDataEx data{};
    data.ArcName = name.data();
    data.OpenMode = AMode;
    data.CmtBuf = FComment.data();
    data.CmtBufSize = static_cast<unsigned>(FComment.size());
    // handed over at once so that a password for encrypted headers can be asked for
    data.Callback = &TRAR::LibraryCallback;
    data.UserData = reinterpret_cast<LPARAM>(this);
    // A password request that arrives while this is set concerns the archive's headers and not one
    // entry; Callback tells the two apart by it.
    FOpening = true;
    HANDLE handle = FLibrary->RAROpenArchiveEx(&data);
    FOpening = false;
    // Owned before the result is looked at, so that a handle that comes together with an error is
    // still closed.
    if (handle)
        FArchive = std::make_unique<TArchiveHandle>(*FLibrary, handle);
    if (data.OpenResult != ERAR_SUCCESS)
        DoError(static_cast<int>(data.OpenResult), TRAROperation::roOpenArchive);
    if (data.OpenResult != ERAR_SUCCESS || !handle)
        return false;
    FLibrary->RARSetCallback(handle, &TRAR::LibraryCallback, reinterpret_cast<LPARAM>(this));
    if (!FPassword.empty())
        FLibrary->RARSetPassword(handle, FPassword.data());

    TRARArchiveInformation& info = FArchiveInformation;
    // The flags are only ever added to here: a second opening by Extract must not take back what
    // ListEntry learned from single entries.
    info.Locked = info.Locked || (data.Flags & ROADF_LOCK) != 0;
    info.Signed = info.Signed || (data.Flags & ROADF_SIGNED) != 0;
    info.Recovery = info.Recovery || (data.Flags & ROADF_RECOVERY) != 0;
    info.Solid = info.Solid || (data.Flags & ROADF_SOLID) != 0;
    info.ArchiveComment = info.ArchiveComment || (data.Flags & ROADF_COMMENT) != 0;
    info.HeaderEncrypted = info.HeaderEncrypted || (data.Flags & ROADF_ENCHEADERS) != 0;
    info.SFX = IsWindowsProgram(FFileName);
    switch (data.CmtState) {
    case 0:
        return true;
    case 1: {
        // The reported size is held to the buffer's, and strnlen stops at an earlier terminator,
        // so the copy does not read past FComment.
        const std::size_t size = std::min<std::size_t>(data.CmtSize, FComment.size());
        info.Comment.assign(FComment.data(), ::strnlen(FComment.data(), size));
        return true;
    }
    default:
        DoError(static_cast<int>(data.CmtState), TRAROperation::roOpenArchive);
        return false;
    }
}

bool TRAR::CloseArchive() {
    if (!FArchive)
        return true;
    // The handle is taken out of its owner before closing, so the reset below cannot close it a
    // second time.
    const int result = FLibrary->RARCloseArchive(std::exchange(FArchive->Handle, nullptr));
    FArchive.reset();
    if (result != ERAR_SUCCESS)
        DoError(result, TRAROperation::roCloseArchive);
    return result == ERAR_SUCCESS;
}

bool TRAR::ProcessEntries(TLoop ALoop, TExtractTarget* ATarget) {
    // Clears FListing on every way out, exceptions included; Callback reads it when a volume is
    // missing.
    struct TListing {
        bool& Flag;
        ~TListing() { Flag = false; }
    } listing{FListing};
    FListing = ALoop == TLoop::List;
    FProgress.ArchiveTotal = FArchiveInformation.UnCompressedSize;
    const auto header = std::make_unique<RARHeaderDataEx>();
    bool succeeded = true;
    while (!FAbort) {
        *header = RARHeaderDataEx{};
        const int read = FLibrary->RARReadHeaderEx(FArchive->Handle, header.get());
        if (read == ERAR_END_ARCHIVE)
            break;
        if (read != ERAR_SUCCESS) {
            DoError(read, TRAROperation::roListFiles);
            succeeded = false;
            break;
        }
        FCurrentName = FromWide(header->FileNameW, std::size(header->FileNameW));
        if (FFirstName.empty())
            FFirstName = FCurrentName;
        FProgress.FileDone = 0;
        FProgress.FileTotal = Size64(header->UnpSize, header->UnpSizeHigh);
        bool entryOk = true;
        if (ALoop == TLoop::List) {
            ListEntry(*header);
            // The library moves on to the next header only after the current entry was processed,
            // so even a mere listing has to skip it.
            const int result = Process(RAR_SKIP, nullptr);
            if (result != ERAR_SUCCESS) {
                DoError(result, TRAROperation::roListFiles);
                entryOk = false;
            }
        } else {
            entryOk = ExtractEntry(*header, *ATarget);
        }
        // With ForceTestToEnd the walk goes on after a bad entry, but the result stays false.
        // FAbort ends the loop in either case.
        if (!entryOk) {
            succeeded = false;
            if (!ForceTestToEnd)
                break;
        }
    }
    // work cut short is not done
    return succeeded && !FAbort;
}

void TRAR::ListEntry(const RARHeaderDataEx& AHeader) {
    if (IsFolder(AHeader))
        return;
    TRARArchiveInformation& info = FArchiveInformation;
    ++info.TotalFiles;
    info.DictionarySize = DictionaryOf(AHeader);
    info.HostOS = HostOSName(AHeader.HostOS);
    info.CompressedSize = Size64(AHeader.PackSize, AHeader.PackSizeHigh);
    info.UnCompressedSize = Size64(AHeader.UnpSize, AHeader.UnpSizeHigh);
    // one encrypted or split entry makes the archive so; the first entry of a solid archive
    // has no solid flag of its own
    info.Encryption = info.Encryption || (AHeader.Flags & RHDF_ENCRYPTED) != 0;
    info.Solid = info.Solid || (AHeader.Flags & RHDF_SOLID) != 0;
    info.MultiVolume =
        info.MultiVolume || (AHeader.Flags & (RHDF_SPLITBEFORE | RHDF_SPLITAFTER)) != 0;
    info.FileComment = info.FileComment || AHeader.CmtState == 1;
    // Versions are packed as ten times major plus minor, and the highest one needed is kept: after
    // an entry with 29 (2.9), one with 50 makes it 5.0, and a later 29 changes nothing.
    const unsigned version =
        std::max(info.ArchiverMajorVersion * 10 + info.ArchiverMinorVersion, AHeader.UnpVer);
    info.ArchiverMajorVersion = version / 10;
    info.ArchiverMinorVersion = version % 10;
    if (!OnListFile)
        return;
    TRARFileItem item;
    item.FileName.assign(AHeader.FileName, ::strnlen(AHeader.FileName, sizeof AHeader.FileName));
    item.FileNameW = FCurrentName;
    item.CompressedSize = info.CompressedSize;
    item.UnCompressedSize = info.UnCompressedSize;
    item.HostOS = info.HostOS;
    // Eight hex digits and the terminator. Leading zeros are not written: 0x0012AB34 becomes
    // "12AB34".
    char crc[9];
    std::snprintf(crc, sizeof crc, "%X", AHeader.FileCRC);
    item.CRC32 = crc;
    item.Attributes = AHeader.FileAttr;
    item.Time = FromDosTime(AHeader.FileTime);
    item.CompressionStrength = AHeader.Method;
    item.ArchiverVersion = AHeader.UnpVer;
    item.DictionarySize = info.DictionarySize;
    item.Encrypted = (AHeader.Flags & RHDF_ENCRYPTED) != 0;
    OnListFile(*this, item);
}

bool TRAR::ExtractEntry(const RARHeaderDataEx& AHeader, TExtractTarget& ATarget) {
    const std::string name = Utf16ToUtf8(FCurrentName);
    const bool folder = IsFolder(AHeader);
    // before anything of it is unpacked, passing over included
    if (!folder && !WithinBounds(AHeader))
        return false;
    // An entry nobody asked for is passed over and counts as success, unless the skipping itself
    // fails.
    if (!Selected(ATarget.Files, name) || (folder && !ATarget.RestoreFolder))
        return SkipEntry();
    if (IsLink(AHeader))
        return Refuse("a link");
    // Without RestoreFolder only the last part of the name is used: "maps/a/b.dat" lands as
    // "b.dat" directly in the target folder.
    const std::string_view relative = ATarget.RestoreFolder ? name : WindowsFileName(name);
    fs::path destination;
    try {
        destination = ATarget.Resolver.Resolve(relative);
    } catch (const FormatError& e) {
        return Refuse(e.what());
    }
    // A name that resolves to the target folder itself leaves nothing to create or to rename onto.
    if (destination == ATarget.Resolver.GameFolder())
        return Refuse("no name");
    if (folder) {
        std::error_code ec;
        fs::create_directories(destination, ec);
        // Judged by what is there afterwards, so a folder that already existed is a success.
        const int result = fs::is_directory(destination, ec) ? ERAR_SUCCESS : ERAR_ECREATE;
        DoFileProcessed(TRAROperation::roExtract, result);
        // SkipEntry stands first so that the library gets past the entry even when the folder
        // could not be made.
        return SkipEntry() && result == ERAR_SUCCESS;
    }
    std::error_code ec;
    // Does not follow links, so a link pointing nowhere also counts as existing and is put to
    // OnReplace.
    const fs::file_status existing = fs::symlink_status(destination, ec);
    if (fs::exists(existing)) {
        // Without a handler, or when it leaves the action alone, the existing file stays and the
        // entry still counts as success.
        TRARReplaceAction action = TRARReplaceAction::rrSkip;
        if (OnReplace) {
            struct stat facts {};
            const bool known = ::lstat(destination.c_str(), &facts) == 0;
            const TRARReplaceData existingData{destination.string(), known ? facts.st_size : 0,
                                               known ? FromUnixTime(facts.st_mtime)
                                                     : std::chrono::local_seconds{}};
            const TRARReplaceData newData{name, Size64(AHeader.UnpSize, AHeader.UnpSizeHigh),
                                          FromDosTime(AHeader.FileTime)};
            OnReplace(*this, existingData, newData, action);
        }
        // The entry is still skipped below; then the loop sees FAbort, and the whole extraction
        // answers false.
        if (action == TRARReplaceAction::rrCancel)
            FAbort = true;
        if (action != TRARReplaceAction::rrOverwrite)
            return SkipEntry();
    }
    return ExtractFile(destination, ATarget);
}

bool TRAR::ExtractFile(const fs::path& ADestination, TExtractTarget& ATarget) {
    // One name serves every entry, because the file is moved away or removed before the next one
    // is unpacked.
    const fs::path staged = ATarget.Staging.Path() / "entry";
    std::error_code ec;
    // An error here is not examined: without the folder the rename below fails and reports the
    // entry.
    fs::create_directories(ADestination.parent_path(), ec);
    int result = Process(RAR_EXTRACT, &staged);
    if (result == ERAR_SUCCESS) {
        // only a plain file may come out, and without set-id bits from the archive
        const fs::file_status status = fs::symlink_status(staged, ec);
        if (ec || !fs::is_regular_file(status))
            result = ERAR_ECREATE;
        else
            fs::permissions(staged, status.permissions() & fs::perms::all, ec);
    }
    // the rename replaces a link at the destination rather than following it
    if (result == ERAR_SUCCESS) {
        fs::rename(staged, ADestination, ec);
        if (ec)
            result = ERAR_ECREATE;
    }
    // Frees the staging name for the next entry when the walk goes on.
    if (result != ERAR_SUCCESS)
        fs::remove(staged, ec);
    DoFileProcessed(TRAROperation::roExtract, result);
    return result == ERAR_SUCCESS;
}

int TRAR::Process(int AOperation, const fs::path* ADestination) {
    // The library wants a writable wide string, hence the local copy. The path is passed as the
    // full destination name, so the entry's own name from the archive does not decide where the
    // file is written.
    std::wstring destination = ADestination ? ToWide(ADestination->string()) : std::wstring();
    return FLibrary->RARProcessFileW(FArchive->Handle, AOperation, nullptr,
                                     ADestination ? destination.data() : nullptr);
}

bool TRAR::SkipEntry() {
    const int result = Process(RAR_SKIP, nullptr);
    if (result != ERAR_SUCCESS)
        DoError(result, TRAROperation::roExtract);
    return result == ERAR_SUCCESS;
}

bool TRAR::Refuse(std::string_view AWhy) {
    TLogger::AddLog("RAR entry \"" + EscapeControls(Utf16ToUtf8(FCurrentName)) +
                    "\" skipped: " + std::string(AWhy));
    DoError(ERAR_ECREATE, TRAROperation::roExtract);
    DoFileProcessed(TRAROperation::roExtract, ERAR_ECREATE);
    // Skipped so that the walk can go on to the next header under ForceTestToEnd. Its result does
    // not matter, as a refused entry is a failure anyway.
    SkipEntry();
    return false;
}

bool TRAR::WithinBounds(const RARHeaderDataEx& AHeader) {
    const std::uint64_t dictionary = DictionaryOf(AHeader);
    if (dictionary > MaxDictionarySize)
        return Halt(ERAR_NO_MEMORY, "its dictionary of " + std::to_string(dictionary) +
                                        " bytes is larger than " +
                                        std::to_string(MaxDictionarySize));
    // Folders aside, every entry counts, selected or not. FDeclared stays within the limit, so the
    // subtraction gives the room left: with a limit of 100 and 70 declared, a size of 30 passes
    // and 31 halts.
    const std::int64_t size = Size64(AHeader.UnpSize, AHeader.UnpSizeHigh);
    // the size is the archive's word: kept apart from the total so that it cannot overflow it
    if (size < 0 || size > MaxUnpackedSize - FDeclared)
        return Halt(ERAR_EWRITE, "the archive's files would grow past " +
                                     std::to_string(MaxUnpackedSize) + " bytes");
    FDeclared += size;
    return true;
}

bool TRAR::Halt(int AErrorCode, const std::string& AWhy) {
    TLogger::AddLog("RAR archive " + FFileName.string() + " stopped at \"" +
                    EscapeControls(Utf16ToUtf8(FCurrentName)) + "\": " + AWhy);
    // Unlike Refuse, this ends the walk even under ForceTestToEnd, and the entry is not skipped,
    // since skipping in a solid archive would unpack it.
    FAbort = true;
    DoError(AErrorCode, TRAROperation::roExtract);
    DoFileProcessed(TRAROperation::roExtract, AErrorCode);
    return false;
}

void TRAR::DoError(int AErrorCode, TRAROperation AOperation) {
    if (OnError)
        OnError(*this, AErrorCode, AOperation);
}

void TRAR::DoFileProcessed(TRAROperation AOperation, int AResult) {
    if (OnFileProcessed)
        OnFileProcessed(*this, FCurrentName, AOperation, AResult);
}

int TRAR::LibraryCallback(unsigned AMessage, long AUserData, long AP1, long AP2) noexcept {
    // an exception must not cross the library's C frames
    try {
        // AUserData is the object's own address as OpenArchive handed it over. A handler that
        // throws thus stops the library's operation through the -1 below, and Guarded does not see
        // the exception.
        return reinterpret_cast<TRAR*>(AUserData)->Callback(AMessage, AP1, AP2);
    } catch (...) {
        return -1;
    }
}

int TRAR::Callback(unsigned AMessage, long AP1, long AP2) {
    constexpr int kStop = -1;
    constexpr int kGoOn = 0;
    switch (AMessage) {
    case UCM_PROCESSDATA:
        // AP2 is the number of bytes in the block just unpacked. ProcessEntries restarts the
        // file's count at each header; the archive's count runs on until the next OpenArchive.
        FProgress.FileDone += AP2;
        FProgress.ArchiveDone += AP2;
        // the declared sizes may lie: what comes out is counted as well
        if (AP2 < 0 || FProgress.ArchiveDone > MaxUnpackedSize) {
            if (!FAbort)
                TLogger::AddLog("RAR archive " + FFileName.string() +
                                " stopped: it unpacks to "
                                "more than " +
                                std::to_string(MaxUnpackedSize) + " bytes");
            FAbort = true;
            return kStop;
        }
        if (OnProgress)
            OnProgress(*this, FCurrentName, FProgress.ArchiveTotal, FProgress.ArchiveDone,
                       FProgress.FileTotal, FProgress.FileDone);
        // Read after OnProgress, so an abort set during the handler takes effect with this block.
        return FAbort ? kStop : kGoOn;
    case UCM_NEEDPASSWORD: {
        auto* buffer = reinterpret_cast<char*>(AP1);
        const auto size = static_cast<std::size_t>(AP2);
        if (!buffer || size == 0)
            return kStop;
        const bool headerPassword = FOpening;
        if (headerPassword)
            FArchiveInformation.HeaderEncrypted = true;
        const std::u16string fileName = headerPassword
                                            ? Utf8ToUtf16(FFileName.string())
                                            : (!FCurrentName.empty() ? FCurrentName : FFirstName);
        std::string password;
        bool cancel = false;
        if (OnPasswordRequired) {
            OnPasswordRequired(*this, headerPassword, fileName, password, cancel);
            // Kept for later openings: a password given while listing is set again by OpenArchive
            // when Extract runs.
            FPassword = password;
        }
        // AP2 is the buffer's size, and one byte is kept for the terminator: a buffer of 128 takes
        // at most 127 bytes, and a longer password is cut.
        const std::size_t length = std::min(password.size(), size - 1);
        std::memcpy(buffer, password.data(), length);
        buffer[length] = '\0';
        return (FAbort || cancel) ? kStop : kGoOn;
    }
    case UCM_CHANGEVOLUME: {
        auto* name = reinterpret_cast<char*>(AP1);
        const std::string volume = name ? std::string(name) : std::string();
        // A notice says that the next volume was found, and needs no answer. Otherwise the volume
        // is missing, and its name must be supplied or the operation stops.
        if (AP2 == RAR_VOL_NOTIFY) {
            if (OnVolumeChanged)
                OnVolumeChanged(*this, volume);
            return kGoOn;
        }
        if ((AutoNextVolumeOnList && FListing) || !OnNextVolumeRequired || !name)
            return kStop;
        std::string next;
        bool cancel = false;
        OnNextVolumeRequired(*this, volume, next, cancel);
        if (cancel)
            return kStop;
        // The library does not pass this buffer's size, so the name is held to the assumed
        // minimum: 1023 bytes and the terminator.
        const std::size_t length = std::min(next.size(), kVolumeNameSize - 1);
        std::memcpy(name, next.data(), length);
        name[length] = '\0';
        return kGoOn;
    }
    default:
        // the UTF-16 forms of the messages: "go on" makes the library ask again in 8-bit text
        return kGoOn;
    }
}

} // namespace kelp
