#include "format/launcher/launcher_writer.h"

#include "base/exclusive_file.h"
#include "base/format_error.h"
#include "base/zlib_stream.h"
#include "format/launcher/payload.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace kelp {
namespace {

// The message the operator sees for a file that cannot be read while generating.
constexpr std::string_view kCannotEmbed = "无法内嵌资源文件被占用:";

struct PreparedEntry {
    Bytes header;
    Bytes data;
    std::string written; // name and stored size, for the report
    std::string skipped; // why nothing is written
};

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

std::optional<Bytes> ReadSource(const fs::path& file) {
    std::error_code ec;
    if (fs::is_directory(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    Bytes data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return data;
}

// Reads one source and compresses it when asked; the skip reason is set instead when the
// file gives nothing to embed.
PreparedEntry Prepare(const EmbeddedSource& source) {
    PreparedEntry entry;
    const fs::path file(source.fileName);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        entry.skipped = source.fileName + ": not found";
        return entry;
    }
    std::optional<Bytes> data = ReadSource(file);
    if (!data) {
        entry.skipped = std::string(kCannotEmbed) + source.fileName;
        return entry;
    }
    if (data->empty()) {
        entry.skipped = source.fileName + ": empty";
        return entry;
    }
    EmbeddedEntryHeader header{source.path, file.filename().string(), source.zlib, source.replace,
                               0};
    entry.data = header.zlib ? ZlibCompressBest(*data) : std::move(*data);
    if (entry.data.size() > UINT32_MAX)
        throw FormatError("embedded file too large: " + source.fileName);
    header.dataSize = static_cast<std::uint32_t>(entry.data.size());
    entry.header = EncodeEntryHeader(header);
    entry.written = header.fileName + " (" + std::to_string(header.dataSize) +
                    (header.zlib ? " bytes compressed)" : " bytes)");
    return entry;
}

} // namespace

GeneratedLauncher GenerateLauncher(ByteView launcherTemplate, ByteView skinDocument,
                                   const std::vector<EmbeddedSource>& embedded,
                                   std::string_view listText, const fs::path& target,
                                   std::optional<std::string> name, const IvSource& iv) {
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
    // Compressing is the slow part: a few entries are prepared ahead on other threads, and
    // written in their order.
    const std::size_t ahead = std::max(2u, std::thread::hardware_concurrency());
    std::deque<std::future<PreparedEntry>> pending;
    std::size_t next = 0;
    while (next < embedded.size() || !pending.empty()) {
        while (next < embedded.size() && pending.size() < ahead)
            pending.push_back(std::async(std::launch::async, Prepare, std::cref(embedded[next++])));
        PreparedEntry entry = pending.front().get();
        pending.pop_front();
        if (!entry.skipped.empty()) {
            result.skipped.push_back(std::move(entry.skipped));
            continue;
        }
        out.Write(entry.header);
        out.Write(entry.data);
        result.written.push_back(std::move(entry.written));
    }
    out.Write(SealTrailer(record, iv));
    out.Commit();
    result.fileSize = fs::file_size(target);
    return result;
}

} // namespace kelp
