#include "base/logger.h"

#include "base/text_compare.h"
#include "base/utf.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelp {
namespace {

using namespace std::chrono;

// Lines gathered before one write system call.
constexpr std::size_t kBufferLimit = std::size_t{256} << 10;
// A working list grown past this by a burst is given back rather than kept for ever.
constexpr std::size_t kKeepEntries = 65536;

std::u16string_view LevelMark(TLogLevel ALevel) {
    switch (ALevel) {
    case TLogLevel::llFatal:
        return u"(致命) ";
    case TLogLevel::llError:
        return u"(错误) ";
    case TLogLevel::llWarning:
        return u"(警告) ";
    case TLogLevel::llDebug:
        return u"(调试) ";
    case TLogLevel::llMessage:
        break;
    }
    return u" ";
}

void AppendTwoDigits(std::u16string& out, long value) {
    out += static_cast<char16_t>(u'0' + value / 10 % 10);
    out += static_cast<char16_t>(u'0' + value % 10);
}

// "yyyy-MM-dd", nothing looser. A date on or before 1899-12-30, day 0 of Windows' date
// numbers, is no day a log was written on: such a file is not the logger's and stays.
bool ParseLogDate(std::string_view text, local_days& result) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return false;
    int fields[3] = {0, 0, 0};
    const std::pair<int, int> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
    for (int f = 0; f < 3; ++f) {
        for (int k = 0; k < spans[f].second; ++k) {
            const char c = text[static_cast<std::size_t>(spans[f].first + k)];
            if (c < '0' || c > '9')
                return false;
            fields[f] = fields[f] * 10 + (c - '0');
        }
    }
    const year_month_day ymd{year{fields[0]}, month{static_cast<unsigned>(fields[1])},
                             day{static_cast<unsigned>(fields[2])}};
    if (!ymd.ok() || local_days{ymd} <= local_days{year{1899} / December / 30})
        return false;
    result = local_days{ymd};
    return true;
}

bool EndsWithLogExtension(std::string_view name) {
    return name.size() >= 4 && SameText(name.substr(name.size() - 4), ".log");
}

std::mutex gProcessLock;
std::unique_ptr<TLoggerThread> gProcessWriter;

} // namespace

local_seconds LocalClockNow() {
    // localtime_r takes a process-wide lock; asking it once a second per thread is enough.
    thread_local sys_seconds cachedSystem{};
    thread_local local_seconds cachedLocal{};
    const sys_seconds now = floor<seconds>(system_clock::now());
    if (now != cachedSystem) {
        const std::time_t t = system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&t, &tm);
        cachedLocal = local_days{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday} +
                      hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
        cachedSystem = now;
    }
    return cachedLocal;
}

// ---------------------------------------------------------------------------------------------
// TLogger

TLogger::TLogger(std::filesystem::path APath, std::string_view APrefixFileName)
    : TLogger(std::move(APath), APrefixFileName, TLoggerThread::Current(), nullptr) {}

TLogger::TLogger(std::filesystem::path APath, std::string_view APrefixFileName,
                 TLoggerThread* AWriter, TLogClock AClock)
    : FPath(std::move(APath))
    , FPrefixFileName(APrefixFileName)
    , FClock(AClock    ? std::move(AClock)
             : AWriter ? AWriter->Clock()
                       : TLogClock(LocalClockNow)) {
    // A folder that cannot be made costs the lines written to it, not the program.
    std::error_code ignored;
    std::filesystem::create_directories(FPath, ignored);
    FLogDate = floor<days>(FClock());
    FLogFile = LogFileFor(FLogDate);
    if (AWriter) {
        FWriter.store(AWriter);
        AWriter->Register(this);
    }
}

TLogger::~TLogger() {
    if (TLoggerThread* writer = FWriter.exchange(nullptr))
        writer->Unregister(this);
    WriteLogs();
    CloseLogFile();
}

std::filesystem::path TLogger::LogFileFor(local_days ADay) const {
    const year_month_day ymd{ADay};
    char name[64];
    std::snprintf(name, sizeof name, "%04d-%02u-%02u(%ld).log", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long>(::getpid()));
    return FPath / (FPrefixFileName + name);
}

void TLogger::Log(std::string_view AMsg, TLogLevel ALevel) {
    const local_seconds now = FClock();
    const local_days day = floor<days>(now);
    const std::u16string_view mark = LevelMark(ALevel);
    std::u16string text;
    text.reserve(10 + mark.size() + AMsg.size() + 2);
    if (WritePrefix()) {
        const hh_mm_ss<seconds> time{now - day};
        text += u'[';
        AppendTwoDigits(text, time.hours().count());
        text += u':';
        AppendTwoDigits(text, time.minutes().count());
        text += u':';
        AppendTwoDigits(text, time.seconds().count());
        text += u']';
        text += mark;
    }
    AppendUtf16(text, AMsg);
    text += u"\r\n";
    const std::size_t bytes = text.size() * sizeof(char16_t) + sizeof(TLogEntry);
    std::scoped_lock lock(FLogsLock);
    FLogs.push_back({day, ALevel, std::move(text)});
    const bool crossed = FQueuedBytes < TLoggerThread::kEarlyWriteBytes &&
                         FQueuedBytes + bytes >= TLoggerThread::kEarlyWriteBytes;
    FQueuedBytes += bytes;
    // under the queue's lock: the writer lets go of its loggers under the same lock, so it
    // is still there while it is woken
    if (crossed)
        if (TLoggerThread* writer = FWriter.load())
            writer->WriteSoon();
}

void TLogger::AddLog(std::string_view AMsg, TLogLevel ALevel) {
    if (TLoggerThread* writer = TLoggerThread::Current())
        writer->Default().Log(AMsg, ALevel);
}

void TLogger::WriteLogs() {
    std::scoped_lock writing(FWriteLock);
    {
        std::scoped_lock lock(FLogsLock);
        FList.swap(FLogs);
        FQueuedBytes = 0;
    }
    for (const TLogEntry& entry : FList) {
        try {
            if (entry.LogDate != FLogDate) {
                WriteBuffer();
                FLogDate = entry.LogDate;
                FLogFile = LogFileFor(FLogDate);
                CloseLogFile();
            }
            if (FLogFileHandle < 0) {
                OpenLogFile();
                if (FLogFileHandle < 0)
                    continue; // this line is lost; the next one tries again
            }
            if constexpr (std::endian::native == std::endian::little) {
                FBuffer.append(reinterpret_cast<const char*>(entry.Text.data()),
                               entry.Text.size() * 2);
            } else {
                for (const char16_t unit : entry.Text) {
                    FBuffer += static_cast<char>(unit & 0xFF);
                    FBuffer += static_cast<char>(unit >> 8);
                }
            }
            FLineEnds.push_back(FBuffer.size());
            if (FBuffer.size() >= kBufferLimit)
                WriteBuffer();
        } catch (...) {
            // Only memory can run out here; the line goes, the logger carries on.
        }
    }
    WriteBuffer();
    if (FList.capacity() > kKeepEntries)
        std::vector<TLogEntry>().swap(FList);
    else
        FList.clear();
}

void TLogger::WriteBuffer() {
    std::size_t offset = 0;
    std::size_t line = 0;
    while (FLogFileHandle >= 0 && offset < FBuffer.size()) {
        const ssize_t written =
            ::write(FLogFileHandle, FBuffer.data() + offset, FBuffer.size() - offset);
        if (written > 0) {
            offset += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // Skip the rest of the line the failure hit and try the next one.
        while (line < FLineEnds.size() && FLineEnds[line] <= offset)
            ++line;
        if (line == FLineEnds.size())
            break;
        offset = FLineEnds[line++];
    }
    FBuffer.clear();
    FLineEnds.clear();
}

void TLogger::OpenLogFile() {
    const char* name = FLogFile.c_str();
    int handle = ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle >= 0) {
        static constexpr char kByteOrderMark[] = {'\xFF', '\xFE'};
        if (::write(handle, kByteOrderMark, 2) != 2) {
            // Leave no file without its mark behind; the next line creates it again.
            ::close(handle);
            ::unlink(name);
            return;
        }
    } else if (errno == EEXIST) {
        handle = ::open(name, O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (handle < 0)
        return;
    // Keep other writers out: a second launcher in this folder would interleave its lines with
    // ours, so it writes no log file at all.
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(handle);
        return;
    }
    FLogFileHandle = handle;
}

void TLogger::CloseLogFile() {
    if (FLogFileHandle >= 0) {
        ::close(FLogFileHandle);
        FLogFileHandle = -1;
    }
}

// ---------------------------------------------------------------------------------------------
// TLoggerThread

std::atomic<TLoggerThread*> TLoggerThread::FCurrent{nullptr};

TLoggerThread::TLoggerThread(std::filesystem::path ALogFolder, TLogClock AClock,
                             std::chrono::milliseconds AInterval)
    : FClock(AClock ? std::move(AClock) : TLogClock(LocalClockNow))
    , FInterval(AInterval) {
    FDefault = std::make_unique<TLogger>(std::move(ALogFolder), "", this, FClock);
    DeleteOldLogs(FDefault->Path(), FClock());
    FThread = std::thread([this] { Execute(); });
}

TLoggerThread::~TLoggerThread() {
    {
        std::scoped_lock lock(FEventLock);
        FTerminated = true;
    }
    FEvent.notify_all();
    if (FThread.joinable())
        FThread.join();
    // Loggers owned elsewhere outlive the thread and write their own queues from now on.
    std::vector<void*>& loggers = FLogs.LockList();
    for (void* logger : loggers) {
        auto* owned = static_cast<TLogger*>(logger);
        std::scoped_lock queue(owned->FLogsLock);
        owned->FWriter.store(nullptr);
    }
    loggers.clear();
    FLogs.UnlockList();
    FDefault.reset();
}

void TLoggerThread::Execute() {
    std::unique_lock lock(FEventLock);
    for (;;) {
        FEvent.wait_for(lock, FInterval, [this] { return FTerminated || FWriteSoon; });
        FWriteSoon = false;
        const bool last = FTerminated;
        lock.unlock();
        FlushAll();
        if (last)
            return;
        lock.lock();
    }
}

void TLoggerThread::WriteSoon() {
    {
        std::scoped_lock lock(FEventLock);
        FWriteSoon = true;
    }
    FEvent.notify_all();
}

void TLoggerThread::FlushAll() {
    // WriteLogs swallows its own failures, so nothing leaves the list locked.
    std::vector<void*>& loggers = FLogs.LockList();
    for (void* logger : loggers)
        static_cast<TLogger*>(logger)->WriteLogs();
    FLogs.UnlockList();
}

TLoggerThread& TLoggerThread::Start(std::filesystem::path ALogFolder, TLogClock AClock,
                                    std::chrono::milliseconds AInterval) {
    std::scoped_lock lock(gProcessLock);
    if (!gProcessWriter) {
        gProcessWriter =
            std::make_unique<TLoggerThread>(std::move(ALogFolder), std::move(AClock), AInterval);
        FCurrent.store(gProcessWriter.get(), std::memory_order_release);
    }
    return *gProcessWriter;
}

void TLoggerThread::Stop() {
    std::unique_ptr<TLoggerThread> writer;
    {
        std::scoped_lock lock(gProcessLock);
        FCurrent.store(nullptr, std::memory_order_release);
        writer = std::move(gProcessWriter);
    }
    writer.reset();
}

void TLoggerThread::DeleteOldLogs(const std::filesystem::path& AFolder, local_seconds ANow) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(AFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        local_days date;
        std::error_code ignored;
        if (!EndsWithLogExtension(name) || !ParseLogDate(name, date) ||
            !it->is_regular_file(ignored))
            continue;
        const seconds apart = ANow > date ? ANow - date : date - ANow;
        if (floor<days>(apart).count() > 7)
            fs::remove(it->path(), ignored);
    }
}

} // namespace kelp
