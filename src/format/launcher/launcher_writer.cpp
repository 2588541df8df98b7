#include "format/launcher/launcher_writer.h"

#include "base/exclusive_file.h"
#include "base/format_error.h"
#include "base/zlib_parallel.h"
#include "format/launcher/payload.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp {
namespace {

// The message the operator sees for a file that cannot be read while generating.
constexpr std::string_view kCannotEmbed = "无法内嵌资源文件被占用:";

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// One embedded file, appended to out: its header, then its bytes, read in blocks and
// compressed on the way when asked; the header's size is filled in once the bytes are written.
// A file that gives nothing to embed leaves out as it was and says why.
void Unreadable(GeneratedLauncher& result, const EmbeddedSource& source) {
    result.skipped.push_back(std::string(kCannotEmbed) + source.fileName);
    result.unreadable.push_back(result.skipped.back());
}

// Counts the bytes read for the progress, and stops when asked to.
class ProgressCount {
public:
    ProgressCount(const GenerateProgress& report, std::uint64_t total)
        : report_(report)
        , total_(total) {}
    void Add(std::uint64_t n) {
        done_ += n;
        if (report_ && !report_(std::min(done_, total_), total_))
            throw GenerationCancelled();
    }

private:
    const GenerateProgress& report_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
};

std::uint64_t SourceBytes(const std::vector<EmbeddedSource>& embedded) {
    std::uint64_t total = 0;
    for (const EmbeddedSource& source : embedded) {
        std::error_code ec;
        if (const auto size = fs::file_size(source.fileName, ec); !ec)
            total += size;
    }
    return total;
}

void AppendEntry(ExclusiveFile& out, const EmbeddedSource& source, GeneratedLauncher& result,
                 ProgressCount& progress) {
    const fs::path file(source.fileName);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        result.skipped.push_back(source.fileName + ": not found");
        return;
    }
    std::ifstream in;
    if (!fs::is_directory(file, ec))
        in.open(file, std::ios::binary);
    if (!in.is_open() || !in) {
        Unreadable(result, source);
        return;
    }
    if (in.peek() == std::char_traits<char>::eof() && !in.bad()) {
        result.skipped.push_back(source.fileName + ": empty");
        return;
    }
    EmbeddedEntryHeader header{source.path, file.filename().string(), source.zlib, source.replace,
                               0};
    const off_t start = ::lseek(out.Descriptor(), 0, SEEK_CUR);
    out.Write(EncodeEntryHeader(header));
    const ChunkReader read = [&in, &progress](std::span<std::uint8_t> buffer) -> std::size_t {
        in.read(reinterpret_cast<char*>(buffer.data()),
                static_cast<std::streamsize>(buffer.size()));
        if (in.bad())
            throw std::ios_base::failure("read");
        const auto n = static_cast<std::size_t>(in.gcount());
        progress.Add(n);
        return n;
    };
    std::uint64_t size = 0;
    try {
        if (header.zlib) {
            size = ZlibCompressParallel(
                read, [&out](ByteView piece) { out.Write(piece); }, 9,
                std::max(2u, std::thread::hardware_concurrency()));
        } else {
            Bytes buffer(std::size_t{1} << 20);
            for (std::size_t n; (n = read(buffer)) > 0; size += n)
                out.Write(ByteView(buffer).first(n));
        }
    } catch (const std::ios_base::failure&) {
        // unreadable part-way: what was written of it goes again
        if (::ftruncate(out.Descriptor(), start) != 0 ||
            ::lseek(out.Descriptor(), start, SEEK_SET) != start)
            throw FileError("cannot take back an entry of " + out.Path().string(),
                            std::error_code(errno, std::generic_category()));
        Unreadable(result, source);
        return;
    }
    if (size > UINT32_MAX)
        throw FormatError("embedded file too large: " + source.fileName);
    header.dataSize = static_cast<std::uint32_t>(size);
    const Bytes encoded = EncodeEntryHeader(header);
    if (::pwrite(out.Descriptor(), encoded.data(), encoded.size(), start) !=
        static_cast<ssize_t>(encoded.size()))
        throw FileError("cannot write " + out.Path().string(),
                        std::error_code(errno, std::generic_category()));
    result.written.push_back(header.fileName + " (" + std::to_string(header.dataSize) +
                             (header.zlib ? " bytes compressed)" : " bytes)"));
}

} // namespace

GeneratedLauncher GenerateLauncher(ByteView launcherTemplate, ByteView skinDocument,
                                   const std::vector<EmbeddedSource>& embedded,
                                   std::string_view listText, const fs::path& target,
                                   std::optional<std::string> name, const IvSource& iv,
                                   const GenerateProgress& report) {
    GeneratedLauncher result;
    result.templateSize = launcherTemplate.size();
    result.skinSize = skinDocument.size();
    if (launcherTemplate.size() > UINT32_MAX || skinDocument.size() > UINT32_MAX)
        throw FormatError("the template and the skin must each stay below 4 GiB");

    PayloadRecord record;
    const std::vector<std::string> lines = SplitLines(listText);
    for (std::size_t i = 0; i < 3 && i < lines.size(); ++i)
        record.lists[i] = lines[i];
    record.name = name.value_or(target.stem().string());
    record.skinSize = static_cast<std::uint32_t>(skinDocument.size());
    record.skinOffset = static_cast<std::uint32_t>(launcherTemplate.size());
    result.name = DecodeRecord(EncodeRecord(record)).name; // as stored, cut to its field

    // Written beside the target and renamed over it, so a failure leaves no half launcher.
    ExclusiveFile out(target, 0777);
    out.Write(launcherTemplate);
    out.Write(skinDocument);
    // each file goes through in blocks, compressed on every core: memory stays flat
    ProgressCount progress(report, SourceBytes(embedded));
    for (const EmbeddedSource& source : embedded)
        AppendEntry(out, source, result, progress);
    out.Write(SealTrailer(record, iv));
    out.Commit();
    result.fileSize = fs::file_size(target);
    return result;
}

} // namespace kelp
