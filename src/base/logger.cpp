#include "base/logger.h"

#include "base/text_compare.h"
#include "base/utf.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelp {
namespace {

using namespace std::chrono;

// A queue grown past this, by a very long line or while its writer stopped, is given back
// rather than kept for ever.
constexpr std::size_t kKeepBytes = 2 * TLoggerThread::kMaxQueuedBytes;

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

// The longest LevelMark.
constexpr std::size_t kMarkUnits = 5;

// "[HH:MM:SS]" and the level's mark, in UTF-16LE at out; returns the end.
char* PutPrefix(char* out, seconds ATimeOfDay, TLogLevel ALevel) {
    const hh_mm_ss<seconds> time{ATimeOfDay};
    char text[] = "[00:00:00]";
    const long fields[] = {time.hours().count(), time.minutes().count(), time.seconds().count()};
    for (std::size_t f = 0; f < 3; ++f) {
        text[1 + 3 * f] = static_cast<char>('0' + fields[f] / 10 % 10);
        text[2 + 3 * f] = static_cast<char>('0' + fields[f] % 10);
    }
    out = PutUtf16Le(std::string_view(text, sizeof text - 1), out);
    return PutUtf16Le(LevelMark(ALevel), out);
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

// Log stamps need whole seconds only: the coarse clock, a tick behind at most, costs a fraction
// of the precise one, which a busy logger asks once a line.
system_clock::time_point CoarseSystemNow() {
#ifdef CLOCK_REALTIME_COARSE
    timespec ts{};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &ts) == 0)
        return system_clock::time_point{
            duration_cast<system_clock::duration>(seconds{ts.tv_sec} + nanoseconds{ts.tv_nsec})};
#endif
    return system_clock::now();
}

std::mutex gProcessLock;
std::unique_ptr<TLoggerThread> gProcessWriter;

} // namespace

local_seconds LocalClockNow() {
    // localtime_r takes a process-wide lock; asking it once a second per thread is enough.
    thread_local sys_seconds cachedSystem{};
    thread_local local_seconds cachedLocal{};
    const sys_seconds now = floor<seconds>(CoarseSystemNow());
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

void TLogger::Log(std::string_view AText, TLogLevel ALevel) {
    // names in messages come from lists and micro clients: none may forge a line or drive a
    // terminal that shows the log
    std::string escaped;
    if (HasControlCharacter(AText))
        escaped = EscapeControls(AText);
    const std::string_view AMsg = escaped.empty() ? AText : std::string_view(escaped);
    const local_seconds now = FClock();
    const local_days day = floor<days>(now);
    // The line in its file form, made before taking the lock; on the stack unless it is long.
    const std::size_t most = 2 * (10 + kMarkUnits + AMsg.size() + 2);
    std::array<char, 1024> small;
    std::unique_ptr<char[]> large;
    if (most > small.size())
        large = std::make_unique_for_overwrite<char[]>(most);
    char* const start = large ? large.get() : small.data();
    char* end = start;
    if (WritePrefix())
        end = PutPrefix(end, now - day, ALevel);
    end = PutUtf16Le(AMsg, end);
    end = PutUtf16Le(u"\r\n", end);

    const std::string_view line(start, static_cast<std::size_t>(end - start));

    std::unique_lock lock(FLogsLock);
    if (!FLogs.Fits(line.size())) {
        if (FWriter.load()) {
            // The writer was woken when the queue passed kEarlyWriteBytes. A writer that stops
            // lets go of its loggers and wakes us, so nobody waits for one that is gone.
            FLogsDrained.wait(lock, [&] { return FLogs.Fits(line.size()) || !FWriter.load(); });
        } else {
            lock.unlock();
            WriteLogs();
            lock.lock();
        }
    }
    const std::size_t before = FLogs.Text.size();
    FLogs.Append(day, line);
    // under the queue's lock: the writer lets go of its loggers under the same lock, so it
    // is still there while it is woken
    if (before < TLoggerThread::kEarlyWriteBytes &&
        FLogs.Text.size() >= TLoggerThread::kEarlyWriteBytes)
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
        std::swap(FList, FLogs);
    }
    FLogsDrained.notify_all();
    for (std::size_t i = 0; i < FList.DayStarts.size(); ++i) {
        const auto& [begin, day] = FList.DayStarts[i];
        const std::size_t end =
            i + 1 < FList.DayStarts.size() ? FList.DayStarts[i + 1].first : FList.Text.size();
        try {
            if (day != FLogDate) {
                std::filesystem::path file = LogFileFor(day);
                CloseLogFile();
                FLogDate = day;
                FLogFile = std::move(file);
            }
            WriteLines(begin, end);
        } catch (...) {
            // Only memory can run out here; the day's lines go, the logger carries on.
        }
    }
    FList.Clear();
}

void TLogger::WriteLines(std::size_t ABegin, std::size_t AEnd) {
    const std::vector<std::size_t>& ends = FList.LineEnds;
    for (std::size_t offset = ABegin; offset < AEnd;) {
        if (FLogFileHandle < 0)
            OpenLogFile();
        if (FLogFileHandle >= 0) {
            const ssize_t written =
                ::write(FLogFileHandle, FList.Text.data() + offset, AEnd - offset);
            if (written > 0) {
                offset += static_cast<std::size_t>(written);
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
        }
        // The rest of the line this failure hit is lost; the next line tries again, opening the
        // file first if need be.
        const auto next = std::upper_bound(ends.begin(), ends.end(), offset);
        offset = next == ends.end() ? AEnd : std::min(*next, AEnd);
    }
}

bool TLogger::TQueue::Fits(std::size_t ABytes) const {
    return Text.empty() || Text.size() + ABytes <= TLoggerThread::kMaxQueuedBytes;
}

void TLogger::TQueue::Append(local_days ADay, std::string_view ALine) {
    // Room for a full queue from the start: growing by doubling would copy it, and leave the
    // freed copies in the producers' malloc arenas.
    if (Text.capacity() == 0)
        Text.reserve(TLoggerThread::kMaxQueuedBytes);
    if (DayStarts.empty() || DayStarts.back().second != ADay)
        DayStarts.emplace_back(Text.size(), ADay);
    Text.insert(Text.end(), ALine.begin(), ALine.end());
    LineEnds.push_back(Text.size());
}

void TLogger::TQueue::Clear() {
    if (Text.capacity() > kKeepBytes) {
        *this = TQueue();
        return;
    }
    Text.clear();
    LineEnds.clear();
    DayStarts.clear();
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
        {
            std::scoped_lock queue(owned->FLogsLock);
            owned->FWriter.store(nullptr);
        }
        owned->FLogsDrained.notify_all();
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
