/*
 * Checks the logger against the exact bytes it leaves on disk: line format, escaping, the choice
 * of day file, the removal of old files and the hand-over to a background writer. The fixture
 * gives each test its own folder and a clock the test sets by hand, so time stamps and file names
 * are predictable. Expected text is written in UTF-8, turned into UTF-16LE and compared with the
 * whole file, byte order mark included. The threaded tests share a pair of helpers, one logging
 * numbered lines from several threads, the other proving that none was lost, doubled or reordered.
 */
#include "base/logger.h"
#include "base/utf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kelp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

const std::string kBom = "\xFF\xFE";

std::string Le(std::string_view utf8) {
    const Bytes bytes = Utf16LeBytes(utf8);
    return std::string(bytes.begin(), bytes.end());
}

// Binary mode keeps CR LF as it is on disk. A file that cannot be opened reads as an empty string,
// so a comparison fails instead of throwing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Local time without a time zone, so the results do not depend on the machine's zone.
local_seconds At(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return local_days{year{y} / m / d} + hours{hh} + minutes{mm} + seconds{ss};
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("kelp-logger-" + std::to_string(::getpid()) + "-" + info->name()) / "Log";
        // Only leftovers are removed; the folder itself is not created, so most tests also rely on
        // the logger making it.
        fs::remove_all(folder.parent_path());
    }
    void TearDown() override { fs::remove_all(folder.parent_path()); }

    // The name carries the process id: with id 4242, FileOf(2024, 5, 17, "svc_") is
    // "svc_2024-05-17(4242).log".
    fs::path FileOf(int y, unsigned m, unsigned d, const std::string& prefix = "") const {
        char name[64];
        std::snprintf(name, sizeof name, "%04d-%02u-%02u(%ld).log", y, m, d,
                      static_cast<long>(::getpid()));
        return folder / (prefix + name);
    }

    fs::path folder;
    local_seconds now = At(2024, 5, 17, 9, 5, 7);
    // Reads now at each call, so assigning now moves the time for loggers that already exist. No
    // lock guards it: change it only while no other thread may be logging or writing.
    TLogClock clock = [this] { return now; };
};

TEST_F(LoggerTest, PrefixesEachLineWithTimeAndLevel) {
    TLogger logger(folder, "", nullptr, clock);
    EXPECT_TRUE(logger.WritePrefix());
    logger.Log("started");
    logger.Log("断开", TLogLevel::llFatal);
    logger.Log("socket error 10054", TLogLevel::llError);
    logger.Log("slow", TLogLevel::llWarning);
    // The time moves before WriteLogs is called, yet the four lines above must keep 09:05:07: the
    // stamp belongs to the Log call, not to the write.
    now = At(2024, 5, 17, 23, 0, 59);
    logger.Log("x=1", TLogLevel::llDebug);
    logger.SetWritePrefix(false);
    logger.Log("bare");
    logger.WriteLogs();

    EXPECT_EQ(logger.LogFileFor(floor<days>(now)), FileOf(2024, 5, 17));
    EXPECT_EQ(ReadFile(FileOf(2024, 5, 17)), kBom + Le("[09:05:07] started\r\n"
                                                       "[09:05:07](致命) 断开\r\n"
                                                       "[09:05:07](错误) socket error 10054\r\n"
                                                       "[09:05:07](警告) slow\r\n"
                                                       "[23:00:59](调试) x=1\r\n"
                                                       "bare\r\n"));
}

TEST_F(LoggerTest, EscapesControlCharactersAndKeepsChineseText) {
    TLogger logger(folder, "", nullptr, clock);
    logger.SetWritePrefix(false);
    const struct {
        // Views with a length, so that a message can hold a NUL: the last case passes 7 bytes, 3 +
        // 1 + 3. The split literals in the C1 case keep "31" from being read as part of the hex
        // escape. U+009B is escaped byte by byte, while U+00A0, just past the control range,
        // stays.
        std::string_view Message, Logged;
    } cases[] = {
        {"服务器\r\n[09:05:07] forged", "服务器\\x0d\\x0a[09:05:07] forged"},
        {"\x1b[2Jname\x7f\t", "\\x1b[2Jname\\x7f\\x09"},
        {"c1 \xc2\x9b"
         "31m \xc2\xa0kept",
         "c1 \\xc2\\x9b"
         "31m \xc2\xa0kept"},
        {std::string_view("nul\0end", 7), "nul\\x00end"},
    };
    std::string expected = kBom;
    for (const auto& c : cases) {
        logger.Log(c.Message);
        // The line's own CR LF stays raw; only those inside a message are escaped, so one message
        // is always one line.
        expected += Le(std::string(c.Logged) + "\r\n");
    }
    logger.WriteLogs();
    EXPECT_EQ(ReadFile(FileOf(2024, 5, 17)), expected);
}

// The same file is written by a logger that is then destroyed, by a second one that reopens it,
// and again while it is open. The mark may appear only at the very front.
TEST_F(LoggerTest, MarksOnlyNewFilesAndAppendsToTheDaysFile) {
    {
        TLogger first(folder, "svc_", nullptr, clock);
        first.Log("one");
    } // destruction writes what is queued
    {
        TLogger second(folder, "svc_", nullptr, clock);
        second.Log("two");
        second.WriteLogs();
        second.Log("three");
        second.WriteLogs(); // the file stayed open
    }
    EXPECT_EQ(ReadFile(FileOf(2024, 5, 17, "svc_")),
              kBom + Le("[09:05:07] one\r\n[09:05:07] two\r\n[09:05:07] three\r\n"));
}

TEST_F(LoggerTest, LinesGoToTheFileOfTheDayTheyWereLogged) {
    now = At(2024, 1, 6, 12, 0, 0); // the logger's day, with nothing logged on it
    TLogger logger(folder, "", nullptr, clock);
    now = At(2024, 1, 7, 23, 59, 59);
    logger.Log("before midnight");
    now = At(2024, 1, 8, 0, 0, 1);
    logger.Log("after midnight");
    // One call has to split the queue between two files, as both lines were logged before it.
    logger.WriteLogs();

    EXPECT_FALSE(fs::exists(FileOf(2024, 1, 6)));
    EXPECT_EQ(ReadFile(FileOf(2024, 1, 7)), kBom + Le("[23:59:59] before midnight\r\n"));
    EXPECT_EQ(ReadFile(FileOf(2024, 1, 8)), kBom + Le("[00:00:01] after midnight\r\n"));
}

TEST_F(LoggerTest, AFileThatCannotBeWrittenLosesItsLinesOnly) {
    struct Case {
        const char* name;
        void (*sabotage)(const fs::path&);
    };
    // A folder standing at the file's name makes the open fail; /dev/full opens normally but
    // refuses every write for lack of space.
    const Case cases[] = {
        {"open fails", [](const fs::path& file) { fs::create_directories(file); }},
        {"every write fails", [](const fs::path& file) { fs::create_symlink("/dev/full", file); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        now = At(2024, 2, 1, 10, 0, 0);
        TLogger logger(folder, "", nullptr, clock);
        // Must follow the logger's construction: the symlink can only be made once the log folder
        // exists.
        c.sabotage(FileOf(2024, 2, 1));
        logger.SetWritePrefix(false);
        logger.Log("lost 1");
        logger.Log("lost 2");
        // The next day's file is intact, so the same WriteLogs must carry on to it after the first
        // file failed.
        now = At(2024, 2, 2, 10, 0, 0);
        logger.Log("kept");
        logger.WriteLogs();
        EXPECT_EQ(ReadFile(FileOf(2024, 2, 2)), kBom + Le("kept\r\n")) << c.name;
    }
}

TEST_F(LoggerTest, DeletesFilesMoreThanSevenWholeDaysOldAtStart) {
    struct Case {
        local_seconds today;
        std::vector<std::string> kept;
    };
    // Age is counted in calendar days. On January 9 the file of January 1 is 8 days old and goes,
    // that of January 2 is 7 and stays; on January 8, even at 23:59:59, January 1 is only 7 days
    // back. Month 13 is no date, so that file stays, while the upper-case .LOG file goes in both
    // cases.
    const Case cases[] = {
        {At(2024, 1, 9, 10, 0, 0),
         {"2024-01-02(9).log", "2024-01-01.txt", "notes.log", "2023-13-01(1).log"}},
        {At(2024, 1, 8, 23, 59, 59),
         {"2024-01-01(123).log", "2024-01-02(9).log", "2024-01-01.txt", "notes.log",
          "2023-13-01(1).log"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* name : {"2024-01-01(123).log", "2024-01-02(9).log", "2024-01-01.txt",
                                 "notes.log", "2023-13-01(1).log", "2023-12-01(7).LOG"})
            std::ofstream(folder / name) << "x";
        now = c.today;
        { TLoggerThread writer(folder, clock, hours{1}); }
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(folder))
            kept.push_back(entry.path().filename().string());
        // Directory order is unspecified, so both lists are sorted before they are compared.
        std::sort(kept.begin(), kept.end());
        std::vector<std::string> expected = c.kept;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected);
    }
}

// "<thread>:<line><padding>" from each of threads, lines apiece.
void LogFromThreads(TLogger& logger, int threads, int lines, const std::string& padding) {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&logger, &padding, t, lines] {
            for (int i = 0; i < lines; ++i)
                logger.Log(std::to_string(t) + ":" + std::to_string(i) + padding);
        });
    // The threads hold references to logger and padding, so they must end before this returns.
    for (auto& thread : running)
        thread.join();
}

// Every line of LogFromThreads once, each thread's in the order it logged them.
void ExpectEveryLineInOrder(const fs::path& file, int threads, int lines,
                            const std::string& padding) {
    // Drops the two bytes of the mark. With a missing or empty file substr throws, which fails the
    // test.
    const std::string text = Utf8FromUtf16Le(AsBytes(ReadFile(file).substr(2)));
    std::vector<int> next(static_cast<std::size_t>(threads), 0);
    std::size_t count = 0;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos;
         at = end + 2, ++count) {
        const std::string line = text.substr(at, end - at);
        // stoi stops at the colon: "3:17xxx" gives thread 3.
        const int t = std::stoi(line);
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        int& expected = next[static_cast<std::size_t>(t)];
        // Threads may interleave freely, but each one's numbers must run 0, 1, 2 and so on; a gap,
        // a repeat or a swap shows up here.
        ASSERT_EQ(line, std::to_string(t) + ":" + std::to_string(expected) + padding);
        ++expected;
    }
    // Catches lines missing from the end of a thread's run, which the order check cannot notice.
    EXPECT_EQ(count, static_cast<std::size_t>(threads) * static_cast<std::size_t>(lines));
}

TEST_F(LoggerTest, WriterStopsAtOnceAndWritesEveryQueuedLine) {
    {
        // An hour between ticks: only the stop can bring these lines to disk in time.
        TLoggerThread writer(folder, clock, hours{1});
        // Set before the threads start, because the check expects each line to begin with its
        // thread number.
        writer.Default().SetWritePrefix(false);
        LogFromThreads(writer.Default(), 4, 2000, "");
    }
    ExpectEveryLineInOrder(FileOf(2024, 5, 17), 4, 2000, "");
}

// Several times what a queue may hold, from several threads: producers wait for a running
// writer, write themselves without one, and wait for none that has stopped or is stopping.
TEST_F(LoggerTest, ABurstPastTheQueueBoundKeepsEveryLineAndBlocksNobody) {
    enum class Writer { Running, None, Gone, Stopping };
    const std::string padding(150, 'x');
    constexpr int kThreads = 4;
    constexpr int kLines = 3000;
    // 150 padding characters take 300 bytes in UTF-16, so the lines come to at least 4 * 3000 *
    // 300 = 3,600,000 bytes.
    static_assert(kThreads * kLines * 300 > 3 * TLoggerThread::kMaxQueuedBytes);
    for (const Writer mode : {Writer::Running, Writer::None, Writer::Gone, Writer::Stopping}) {
        SCOPED_TRACE(static_cast<int>(mode));
        fs::remove_all(folder);
        auto writer = mode == Writer::None
                          ? nullptr
                          : std::make_unique<TLoggerThread>(folder, clock, hours{1});
        // Declared after writer, so it is destroyed first when the writer still runs. In the Gone
        // and Stopping modes it outlives the writer it was given.
        TLogger logger(folder, "burst_", writer.get(), clock);
        logger.SetWritePrefix(false);
        if (mode == Writer::Gone)
            writer.reset();
        std::thread stopper;
        // The writer is torn down on its own thread while the producers log, so the stop can meet
        // a producer at any point.
        if (mode == Writer::Stopping)
            stopper = std::thread([&writer] { writer.reset(); });
        LogFromThreads(logger, kThreads, kLines, padding);
        if (stopper.joinable())
            stopper.join();
        logger.WriteLogs();
        ExpectEveryLineInOrder(FileOf(2024, 5, 17, "burst_"), kThreads, kLines, padding);
    }
}

// A burst is written as soon as its queue passes the bound, not at the next tick.
TEST_F(LoggerTest, ABurstIsWrittenBeforeTheTick) {
    TLoggerThread writer(folder, clock, hours{1});
    const std::string line(100, 'x');
    std::size_t queued = 0;
    while (queued < TLoggerThread::kEarlyWriteBytes) {
        writer.Default().Log(line);
        // Here 11 + 100 + 2 = 113 characters, 226 bytes a line.
        queued += (11 + line.size() + 2) * 2; // "[09:05:07] ", the text, CR LF in UTF-16
    }
    bool written = false;
    for (int i = 0; i < 500 && !written; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::error_code ec;
        written =
            std::filesystem::file_size(FileOf(2024, 5, 17), ec) >= TLoggerThread::kEarlyWriteBytes;
    }
    EXPECT_TRUE(written);
}

TEST_F(LoggerTest, AddLogGoesThroughTheProcessWideWriter) {
    TLogger::AddLog("nobody listens"); // no writer yet: dropped, no harm

    TLoggerThread& writer = TLoggerThread::Start(folder, clock, hours{1});
    EXPECT_EQ(TLoggerThread::Current(), &writer);
    // Given no clock, yet its line is expected at 09:05:07: it takes the time from the running
    // writer.
    TLogger extra(folder, "extra_"); // registers with the running writer
    TLogger::AddLog("下载失败", TLogLevel::llError);
    extra.Log("side");
    // Must reach extra as well as the default logger, as its file is read right after.
    writer.FlushAll();
    EXPECT_EQ(ReadFile(FileOf(2024, 5, 17, "extra_")), kBom + Le("[09:05:07] side\r\n"));
    TLogger::AddLog("last words");
    // Has to write "last words" before it returns; nothing else flushes that line before the file
    // is read.
    TLoggerThread::Stop();
    EXPECT_EQ(TLoggerThread::Current(), nullptr);

    EXPECT_EQ(ReadFile(FileOf(2024, 5, 17)),
              kBom + Le("[09:05:07](错误) 下载失败\r\n[09:05:07] last words\r\n"));
    extra.Log("after the writer"); // written by the logger's own destruction
}

} // namespace
} // namespace kelp
