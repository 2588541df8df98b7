#pragma once

#include "base/lock_lists.h"
#include "base/spin_lock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kelp {

enum class TLogLevel : std::uint8_t {
    llMessage = 0,
    llFatal = 1,
    llError = 2,
    llWarning = 3,
    llDebug = 4
};

// Local wall-clock time. Loggers take it as a parameter so tests can stand at any moment of any
// day without waiting for it.
using TLogClock = std::function<std::chrono::local_seconds()>;
std::chrono::local_seconds LocalClockNow();

class TLoggerThread;

// One series of daily log files, "<prefix>YYYY-MM-DD(<process id>).log" in UTF-16LE. Any thread
// may Log; the writer thread touches the disk. Without a writer, WriteLogs does, and so does Log
// once its queue is full.
class TLogger {
public:
    // Registers with the process-wide writer thread when one runs, and uses its clock.
    TLogger(std::filesystem::path APath, std::string_view APrefixFileName);
    // AWriter may be null: then lines reach the disk only through WriteLogs. Without AClock the
    // writer's clock is used, or the local clock when there is no writer.
    TLogger(std::filesystem::path APath, std::string_view APrefixFileName, TLoggerThread* AWriter,
            TLogClock AClock);
    // Unregisters, then writes what is still queued rather than dropping it.
    ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    // With the queue full, waits for the writer to empty it, or writes it when there is none.
    void Log(std::string_view AMsg, TLogLevel ALevel = TLogLevel::llMessage);
    // Logs through the process-wide writer thread's default logger; dropped when none runs.
    static void AddLog(std::string_view AMsg, TLogLevel ALevel = TLogLevel::llMessage);

    bool WritePrefix() const { return FWritePrefix.load(std::memory_order_relaxed); }
    void SetWritePrefix(bool Value) { FWritePrefix.store(Value, std::memory_order_relaxed); }

    const std::filesystem::path& Path() const { return FPath; }
    // The file that lines of the given day go to.
    std::filesystem::path LogFileFor(std::chrono::local_days ADay) const;

    // Writes every queued line. The writer thread calls it each tick; safe from any thread.
    void WriteLogs();

private:
    friend class TLoggerThread;

    // Lines as they go to the file, UTF-16LE, with where each ends and where each day starts:
    // enough to split days and to skip only a line whose write failed.
    struct TQueue {
        std::vector<char> Text;
        std::vector<std::size_t> LineEnds;
        std::vector<std::pair<std::size_t, std::chrono::local_days>> DayStarts;

        // Whether a line of ABytes keeps the queue within kMaxQueuedBytes; a longer line
        // always fits an empty one.
        bool Fits(std::size_t ABytes) const;
        void Append(std::chrono::local_days ADay, std::string_view ALine);
        void Clear();
    };

    void OpenLogFile();
    void CloseLogFile();
    // Writes FList's lines in [ABegin, AEnd) to the current file.
    void WriteLines(std::size_t ABegin, std::size_t AEnd);

    std::filesystem::path FPath;
    std::string FPrefixFileName;
    TLogClock FClock;
    std::atomic<TLoggerThread*> FWriter{nullptr};
    std::atomic<bool> FWritePrefix{true};

    // Producers' side: a short lock to copy one line in.
    TSpinLock FLogsLock;
    std::condition_variable_any FLogsDrained;
    TQueue FLogs;

    // Writer's side: swapped with FLogs, written, kept for the next swap.
    std::mutex FWriteLock;
    TQueue FList;
    std::chrono::local_days FLogDate;
    std::filesystem::path FLogFile;
    int FLogFileHandle = -1;
};

// The one thread that writes all loggers' queues to disk, every interval and once more when it
// stops. It owns the default logger that AddLog uses.
class TLoggerThread {
public:
    static constexpr std::chrono::milliseconds kInterval{3000};
    // A queue this large is written at once rather than at the next tick, and producers wait
    // rather than queue past kMaxQueuedBytes, so a burst of lines costs a few MiB, not all of
    // them.
    static constexpr std::size_t kEarlyWriteBytes = std::size_t{512} << 10;
    static constexpr std::size_t kMaxQueuedBytes = std::size_t{1} << 20;

    // Creates the default logger in ALogFolder, deletes its old files and starts writing.
    explicit TLoggerThread(std::filesystem::path ALogFolder, TLogClock AClock = LocalClockNow,
                           std::chrono::milliseconds AInterval = kInterval);
    // Wakes the thread at once; it writes what is queued and ends.
    ~TLoggerThread();
    TLoggerThread(const TLoggerThread&) = delete;
    TLoggerThread& operator=(const TLoggerThread&) = delete;

    TLogger& Default() { return *FDefault; }
    const TLogClock& Clock() const { return FClock; }
    // Writes every registered logger's queue now.
    void FlushAll();
    // Has the thread write every queue now, without waiting for it.
    void WriteSoon();

    // The process-wide writer behind AddLog, from program start to program end. Logging must
    // stay within that span: Stop does not wait for threads still inside AddLog.
    static TLoggerThread* Current() { return FCurrent.load(std::memory_order_acquire); }
    // Creates the process-wide writer, or returns the one already running.
    static TLoggerThread& Start(std::filesystem::path ALogFolder, TLogClock AClock = LocalClockNow,
                                std::chrono::milliseconds AInterval = kInterval);
    // Writes what is queued and ends the process-wide writer.
    static void Stop();

    // Deletes "*.log" files in AFolder whose names start with a date more than 7 whole days
    // away from ANow. Other names are left alone.
    static void DeleteOldLogs(const std::filesystem::path& AFolder,
                              std::chrono::local_seconds ANow);

private:
    friend class TLogger;

    void Register(TLogger* ALogger) { FLogs.Add(ALogger); }
    void Unregister(TLogger* ALogger) { FLogs.Remove(ALogger); }
    void Execute();

    static std::atomic<TLoggerThread*> FCurrent;

    TLogClock FClock;
    std::chrono::milliseconds FInterval;
    TFixedThreadList FLogs; // every registered TLogger
    std::mutex FEventLock;
    std::condition_variable FEvent;
    bool FTerminated = false;
    bool FWriteSoon = false;
    std::unique_ptr<TLogger> FDefault;
    std::thread FThread;
};

} // namespace kelp
