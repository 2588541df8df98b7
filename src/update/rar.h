#pragma once

// Update archives read and unpacked through the UnRAR library, which is loaded at run time from
// DllName on first use.
//
// Entry names are untrusted: an entry whose name would leave the extraction folder (absolute,
// a drive letter, "..", or through a link already in that folder) and an entry the library
// would write as a link are skipped and reported as failures. The library writes each file
// under a fixed name in a private folder of its own inside Path; the finished file is then
// renamed onto its place, so a link planted at or below Path is never written through.

#include "update/rar_types.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct RARHeaderDataEx;

namespace kelp {

class TUnRARLibrary;

class TRAR {
public:
    // The library file on Linux; on Windows it is "unrar.dll".
    static constexpr const char* kDefaultDllName = "libunrar.so.5";
    // The oldest interface version whose calls and records are the ones used here.
    static constexpr int kMinimumDllVersion = 4;

    TRAR();
    // Closes an open archive, then unloads the library.
    ~TRAR();
    TRAR(const TRAR&) = delete;
    TRAR& operator=(const TRAR&) = delete;

    const std::string& DllName() const { return FDllName; }
    // A library already loaded from another file is unloaded.
    void SetDllName(std::string AValue);

    bool ReadMultiVolumeToEnd = true;
    bool AutoNextVolumeOnList = true;
    bool ForceTestToEnd = true;
    // Bounds on what Extract lets an archive cost: an entry whose dictionary (the memory the
    // library takes to unpack it) is larger, or an archive whose files, declared or as they come
    // out, grow past MaxUnpackedSize, stops the extraction at once and it fails.
    std::uint64_t MaxDictionarySize = std::uint64_t{256} << 20;
    std::int64_t MaxUnpackedSize = std::int64_t{2} << 30;

    const TRARArchiveInformation& ArchiveInformation() const { return FArchiveInformation; }
    static std::string_view Version() { return "2.0"; }

    // Lists FileName: reads its information, raises OnListFile for every file entry, closes it.
    bool OpenFile(const std::filesystem::path& FileName);
    // Extracts the archive of the last OpenFile below Path (made when missing). RestoreFolder
    // keeps the entries' folders, else only their file names are used. Files, when not empty,
    // limits extraction to entries whose path or file name it holds or matches as a mask
    // ('*', '?', letter case ignored, '\' and '/' alike). An existing file is kept unless
    // OnReplace says otherwise. True only when every step succeeded.
    bool Extract(const std::filesystem::path& Path, bool RestoreFolder,
                 const std::vector<std::string>& Files = {});
    // The running loop stops before the next entry and the library stops within the current one.
    void Abort() { FAbort = true; }
    bool isArchiveOpen() const;

    // Events; the first argument is always this component.
    // ErrorCode: the library's result code, or 99 when the library could not be loaded.
    std::function<void(TRAR& Sender, int ErrorCode, TRAROperation Operation)> OnError;
    std::function<void(TRAR& Sender, const TRARFileItem& Item)> OnListFile;
    std::function<void(TRAR& Sender, bool HeaderPassword, const std::u16string& FileName,
                       std::string& NewPassword, bool& Cancel)>
        OnPasswordRequired;
    std::function<void(TRAR& Sender, const std::string& RequiredFileName, std::string& NewFileName,
                       bool& Cancel)>
        OnNextVolumeRequired;
    std::function<void(TRAR& Sender, const std::u16string& FileName, std::int64_t ArchiveBytesTotal,
                       std::int64_t ArchiveBytesDone, std::int64_t FileBytesTotal,
                       std::int64_t FileBytesDone)>
        OnProgress;
    std::function<void(TRAR& Sender, const TRARReplaceData& ExistingData,
                       const TRARReplaceData& NewData, TRARReplaceAction& Action)>
        OnReplace;
    std::function<void(TRAR& Sender, const std::string& NewVolumeName)> OnVolumeChanged;
    std::function<void(TRAR& Sender, const std::u16string& FileName, TRAROperation Operation,
                       int Result)>
        OnFileProcessed;
    // The library is older than kMinimumDllVersion; work goes on. This layer has no GUI: a
    // program that wants to tell the user assigns this. The log gets a line either way.
    std::function<void(TRAR& Sender, int DllVersion)> OnLibraryTooOld;

private:
    struct TArchiveHandle;
    struct TExtractTarget;
    struct TProgress {
        std::int64_t FileDone = 0;
        std::int64_t FileTotal = 0;
        std::int64_t ArchiveDone = 0;
        std::int64_t ArchiveTotal = 0;
    };
    enum class TLoop { List, Extract };

    bool LoadLibrary();
    bool OpenArchive(unsigned AMode);
    // False when the library reported an error on closing.
    bool CloseArchive();
    bool ProcessEntries(TLoop ALoop, TExtractTarget* ATarget);
    void ListEntry(const RARHeaderDataEx& AHeader);
    bool ExtractEntry(const RARHeaderDataEx& AHeader, TExtractTarget& ATarget);
    bool ExtractFile(const std::filesystem::path& ADestination, TExtractTarget& ATarget);
    int Process(int AOperation, const std::filesystem::path* ADestination);
    // Reports the current entry as failed and lets the library pass over it; answers false.
    bool Refuse(std::string_view AWhy);
    // The archive goes past a bound: nothing more of it is read, not even to pass over an entry
    // (in a solid archive that unpacks it); answers false.
    bool Halt(int AErrorCode, const std::string& AWhy);
    // Halts unless the entry stays within the bounds.
    bool WithinBounds(const RARHeaderDataEx& AHeader);
    bool SkipEntry();
    void DoError(int AErrorCode, TRAROperation AOperation);
    void DoFileProcessed(TRAROperation AOperation, int AResult);

    static int LibraryCallback(unsigned AMessage, long AUserData, long AP1, long AP2) noexcept;
    int Callback(unsigned AMessage, long AP1, long AP2);

    std::string FDllName = kDefaultDllName;
    std::unique_ptr<TUnRARLibrary> FLibrary;
    // declared after the library: closed before it is unloaded
    std::unique_ptr<TArchiveHandle> FArchive;
    std::filesystem::path FFileName;
    TRARArchiveInformation FArchiveInformation;
    std::vector<char> FComment; // the library's comment buffer, made on first use
    std::string FPassword;
    std::u16string FFirstName;
    std::u16string FCurrentName;
    TProgress FProgress;
    std::int64_t FDeclared = 0; // unpacked sizes of the entries extracted so far
    std::atomic<bool> FAbort = false;
    bool FListing = false;
    bool FOpening = false;
};

} // namespace kelp
