/*
 * Unpacks the files embedded in a launcher file into the folders their entries name and reports
 * what became of each. ExtractEmbeddedFiles walks the entries, has TargetFolder expand a leading
 * "$", resolves the result through the GamePathResolver and lets WriteEntry copy or inflate the
 * data into an ExclusiveFile. An exception in one entry becomes that entry's result and message,
 * and the loop goes on with the next. A problem met by the walk itself is reported after the
 * entries it did deliver.
 */
#include "format/launcher/embedded_extract.h"

#include "base/exclusive_file.h"
#include "base/format_error.h"
#include "base/utf.h"
#include "base/zlib_stream.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace kelp {
namespace {

constexpr std::string_view kLocked = "释放内嵌资源错误:文件被占用无法操作。";
constexpr std::string_view kFailed = "释放内嵌资源失败:";
constexpr std::string_view kRefused = "释放内嵌资源被拒绝:";
// Counts bytes, not characters, and covers the kLocked text together with the file name.
constexpr std::size_t kLockedLogBytes = 237;

// "$Data" -> "<resource folder>\Data"; the folder's own separators are kept as given.
std::string TargetFolder(std::string_view path, std::string_view resourceFolder) {
    if (path.empty() || path.front() != '$')
        return std::string(path);
    std::string folder(resourceFolder);
    // With "res/" the path "$Data" becomes "res/Data", with "res" it becomes "res\Data". An empty
    // folder gets no separator, which would turn the relative path into a rooted one.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder + std::string(path.substr(1));
}

void CopyData(std::ifstream& in, std::uint64_t size, ExclusiveFile& out) {
    std::vector<char> buffer(std::size_t{1} << 20);
    while (size > 0) {
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(size, buffer.size()));
        // read fails when fewer than n bytes are left, so a launcher file that ends before the
        // entry's declared size throws instead of giving a short file.
        if (!in.read(buffer.data(), n))
            throw FormatError("the launcher file cannot be read");
        out.Write(AsBytes(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
        size -= static_cast<std::uint64_t>(n);
    }
}

// Written to a fresh file beside the target and renamed onto it: a failure leaves no partial
// file where the game would load it, and the old file stays until the new one is whole.
void WriteEntry(const LauncherFile& launcher, const LauncherFile::Entry& entry,
                const fs::path& target) {
    std::ifstream in(launcher.Path(), std::ios::binary);
    if (!in)
        throw FormatError("cannot open " + launcher.Path().string());
    // Each entry opens its own stream and seeks to its own data, so a failed read in one entry
    // cannot disturb the next.
    in.seekg(static_cast<std::streamoff>(entry.dataOffset));
    ExclusiveFile out(target);
    if (entry.header.zlib)
        ZlibDecompress(in, entry.header.dataSize, [&out](ByteView piece) { out.Write(piece); });
    else
        CopyData(in, entry.header.dataSize, out);
    // Reached only once all data has been written; an exception above leaves without committing.
    out.Commit();
}

} // namespace

std::string_view ResultName(ExtractedEntry::Result result) {
    switch (result) {
    case ExtractedEntry::Result::Written:
        return "written";
    case ExtractedEntry::Result::Kept:
        return "kept";
    case ExtractedEntry::Result::Refused:
        return "refused";
    case ExtractedEntry::Result::Locked:
        return "locked";
    case ExtractedEntry::Result::Failed:
        // Failed leaves the switch and shares the return below it. With no default label,
        // compilers can warn when a new enumerator is not handled.
        break;
    }
    return "failed";
}

// A file kept on purpose counts as success. Entries without data are not in the list, and an empty
// list with no problem is complete.
bool ExtractionReport::Complete() const {
    return problem.empty() && std::all_of(entries.begin(), entries.end(), [](const auto& entry) {
               return entry.result == ExtractedEntry::Result::Written ||
                      entry.result == ExtractedEntry::Result::Kept;
           });
}

ExtractionReport ExtractEmbeddedFiles(const LauncherFile& launcher, const GamePathResolver& game,
                                      std::string_view resourceFolder, const LogLine& log) {
    // Names come from the launcher file: whatever they hold, the log gets no control character.
    auto note = [&log](const std::string& line) {
        std::string escaped = EscapeControls(line);
        if (log)
            log(escaped);
        return escaped;
    };
    const LauncherFile::Walk walk = launcher.Entries();
    ExtractionReport report;
    for (const LauncherFile::Entry& entry : walk.entries) {
        if (entry.header.dataSize == 0)
            continue;
        ExtractedEntry outcome;
        outcome.fileName = entry.header.fileName;
        try {
            const std::string folder = TargetFolder(entry.header.path, resourceFolder);
            const std::string name(WindowsFileName(entry.header.fileName));
            // An empty name would make the joined path point at the folder itself.
            if (name.empty())
                throw UnsafePathError("an embedded file has no name");
            const fs::path folderPath = game.Resolve(folder);
            // The full path is resolved again with the name attached, so the resolver judges the
            // file name as well as the folder.
            const fs::path target = game.Resolve(folder + "\\" + name);
            // Set before the disk is touched, so an entry that fails later still says where it was
            // going; one refused while resolving has no target.
            outcome.target = target.string();
            fs::create_directories(folderPath);
            std::error_code ec;
            // symlink_status looks at the link and not at what it points to, so a dangling link
            // counts as existing. If the status cannot be read, the target counts as absent and
            // WriteEntry is tried.
            const bool exists = fs::exists(fs::symlink_status(target, ec));
            if (exists && !entry.header.replace) {
                outcome.result = ExtractedEntry::Result::Kept;
            } else if (exists && fs::is_directory(target, ec)) {
                // A directory stands where the file should go. is_directory follows links, so a
                // link to a directory ends here too.
                outcome.result = ExtractedEntry::Result::Locked;
                outcome.message =
                    note(CutUtf8(std::string(kLocked) + entry.header.fileName, kLockedLogBytes));
            } else {
                WriteEntry(launcher, entry, target);
                outcome.result = ExtractedEntry::Result::Written;
            }
        } catch (const UnsafePathError& e) {
            // This handler has to stay ahead of the general one, or a refused path would be
            // reported as Failed.
            outcome.result = ExtractedEntry::Result::Refused;
            outcome.message = note(std::string(kRefused) + e.what());
        } catch (const std::exception& e) {
            // Takes in whatever else went wrong, from creating the folder to reading, inflating
            // and writing the data.
            outcome.result = ExtractedEntry::Result::Failed;
            outcome.message =
                note(std::string(kFailed) + e.what() + "(" + entry.header.fileName + ")");
        }
        report.entries.push_back(std::move(outcome));
    }
    if (!walk.problem.empty()) {
        note(std::string(kFailed) + walk.problem);
        // Makes Complete() false even when every listed entry was written. The log line carries
        // the kFailed prefix, the report only the problem.
        report.problem = EscapeControls(walk.problem);
    }
    return report;
}

} // namespace kelp
