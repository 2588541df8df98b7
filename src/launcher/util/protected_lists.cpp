#include "launcher/util/protected_lists.h"

#include "platform/process.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kelp::launcher {
namespace {

namespace fs = std::filesystem;

// A record holds a few lines; anything larger is not one we wrote.
constexpr std::size_t kMaxRecordBytes = 64 << 10;
constexpr std::size_t kMaxEntries = 32;
constexpr std::size_t kMaxUsers = 64;

struct Entry {
    fs::path list;
    std::vector<platform::ProcessId> users;
};

std::vector<Entry> ReadRecord(const fs::path& record) {
    std::vector<Entry> entries;
    // the temporary folder is shared: a record someone else put there names nothing of ours
    if (!platform::OwnPrivateFile(record))
        return entries;
    std::ifstream in(record, std::ios::binary);
    std::string text(kMaxRecordBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxRecordBytes)
        return entries;
    std::istringstream lines(text);
    for (std::string line; entries.size() < kMaxEntries && std::getline(lines, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos || tab + 1 == line.size())
            continue;
        Entry entry{line.substr(tab + 1), {}};
        std::istringstream ids(line.substr(0, tab));
        for (platform::ProcessId id = 0; entry.users.size() < kMaxUsers && ids >> id;)
            entry.users.push_back(id);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Under a temporary name first: a launcher ending half-way never leaves half a record.
void WriteRecord(const fs::path& record, const std::vector<Entry>& entries) {
    if (entries.empty()) {
        std::error_code ec;
        if (platform::OwnPrivateFile(record))
            fs::remove(record, ec);
        return;
    }
    std::string text;
    const std::size_t first = entries.size() > kMaxEntries ? entries.size() - kMaxEntries : 0;
    for (std::size_t i = first; i < entries.size(); ++i) {
        for (const platform::ProcessId id : entries[i].users)
            text += std::to_string(id) + ' ';
        text += '\t' + entries[i].list.string() + '\n';
    }
    std::string temporary = record.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return;
    const bool written = WriteAll(fd, text);
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), record.c_str()) != 0)
        ::unlink(temporary.c_str());
}

// Only what CreateTemporaryFile made for a list: ours, tmp*.dat, in the temporary folder itself.
void RemoveList(const fs::path& list) {
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec);
    const std::string name = list.filename().string();
    if (ec || !name.starts_with("tmp") || list.extension() != ".dat" ||
        (folder / name).lexically_normal() != list.lexically_normal() ||
        !platform::OwnPrivateFile(list))
        return;
    fs::remove(list, ec);
}

bool Ended(const Entry& entry) {
    const platform::ProcessId self = platform::CurrentProcess();
    return std::none_of(entry.users.begin(), entry.users.end(), [self](platform::ProcessId id) {
        return id != self && platform::IsRunning(id);
    });
}

} // namespace

fs::path ProtectedListRecord(const std::string& title) {
    return fs::temp_directory_path() / (platform::SafeFileName(title) + ".lists");
}

void RemoveEndedProtectedLists(const fs::path& record) {
    std::vector<Entry> entries = ReadRecord(record);
    if (entries.empty())
        return;
    std::erase_if(entries, [](const Entry& entry) {
        if (!Ended(entry))
            return false;
        RemoveList(entry.list);
        return true;
    });
    WriteRecord(record, entries);
}

void RecordProtectedList(const fs::path& record, const fs::path& list,
                         const std::vector<platform::ProcessId>& users) {
    std::vector<Entry> entries = ReadRecord(record);
    std::erase_if(entries, [&list](const Entry& entry) { return entry.list == list; });
    if (users.empty())
        RemoveList(list);
    else if (list.string().find('\n') == std::string::npos && !list.empty())
        entries.push_back({list,
                           {users.begin(), users.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                               users.size(), kMaxUsers))}});
    WriteRecord(record, entries);
}

} // namespace kelp::launcher
