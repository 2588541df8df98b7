/*
 * Exercises TRAR against real archives: most are packed at test time by the rar command from a
 * source folder, while the older format is assembled byte by byte. The fixture gives each test a
 * temporary folder with a source and a place for targets, and kTree holds the names and contents
 * that listing and extraction are compared with. A typical test builds an archive, hooks callbacks
 * onto a TRAR, calls OpenFile, which lists the entries and closes the archive again, then Extract,
 * and compares the disk with what it expects. Failures are judged by return values, by the codes
 * the callbacks collect, and by what is left on disk.
 */
#include "base/utf.h"
#include "file_text.h"
#include "rar_command.h"
#include "temp_folder.h"
#include "update/rar.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <locale.h>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp {
namespace {

using test::ReadFile;
using test::WriteFile;

// Names as the library gives them on Linux: '/' between folders.
const std::map<std::string, std::string> kTree = {
    {"readme.txt", "Read me first\n"},
    {"数据/地图.txt", "地图数据"},
    {"Data/sub/deep.bin", std::string(3000, '\x5a')},
};
// A fixed modification time, even for the two-second DOS clock.
constexpr time_t kTime = 1700000000;

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Two calls share
// their beginning: the shorter result is a prefix of the longer one.
std::string Incompressible(std::size_t ASize) {
    std::mt19937 random(7);
    std::string out(ASize, '\0');
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}

std::uint32_t Crc32(std::string_view ABytes) {
    return static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(ABytes.data()),
                                              static_cast<uInt>(ABytes.size())));
}

// rar 7 writes RAR5 only, so the older format is made here: stored entries as RAR 2.0 wrote
// them, each header followed by its data. A folder is an entry without data.
struct TRar4Entry {
    std::string Name; // as stored, '\\' between folders
    std::string Data;
    // Chooses the header flags and the attribute byte only; Data is written regardless, so a
    // folder entry has to leave it empty.
    bool Folder = false;
};

// Builds the whole archive in memory: the signature, a main header, then header and data for each
// entry. It stops after the last entry's data and writes no closing block, so a reader has to take
// the end of the file as the end of the archive.
std::string Rar4Archive(const std::vector<TRar4Entry>& AEntries) {
    // Appends the lowest ABytes bytes of AValue, least significant first: 0x8000 in two bytes
    // becomes 00 80. ABytes must not exceed 4, as the shift would otherwise reach the width of the
    // value.
    const auto put = [](std::string& AOut, std::uint32_t AValue, int ABytes) {
        for (int i = 0; i < ABytes; ++i)
            AOut.push_back(static_cast<char>(AValue >> (8 * i)));
    };
    // the header's CRC: the low half of the CRC-32 of everything after it
    const auto header = [&](const std::string& ABody) {
        std::string out;
        put(out, Crc32(ABody) & 0xFFFF, 2);
        return out + ABody;
    };
    // The length is given because the signature ends in a zero byte; built from the bare literal,
    // the string would stop after six bytes.
    std::string out("Rar!\x1a\x07\x00", 7);
    std::string main;
    put(main, 0x73, 1); // archive header
    put(main, 0, 2);    // flags
    // Header sizes count the two CRC bytes that header() puts in front: 2 + 1 + 2 + 2 + 2 + 4 =
    // 13.
    put(main, 13, 2);   // size
    put(main, 0, 2);    // reserved
    put(main, 0, 4);
    out += header(main);
    for (const TRar4Entry& entry : AEntries) {
        std::string file;
        put(file, 0x74, 1);                               // file header
        put(file, 0x8000 | (entry.Folder ? 0xE0 : 0), 2); // long block; folder bits
        // 32 is the fixed part with its CRC: 2 + 1 + 2 + 2 + 4 + 4 + 1 + 4 + 4 + 1 + 1 + 2 + 4.
        // The name follows it, so "Data\map.txt" with 12 characters gives 44. A field added or
        // widened here must change the 32 as well.
        put(file, 32 + static_cast<std::uint32_t>(entry.Name.size()), 2);
        put(file, static_cast<std::uint32_t>(entry.Data.size()), 4); // packed
        put(file, static_cast<std::uint32_t>(entry.Data.size()), 4); // unpacked
        put(file, 2, 1);                                             // Windows
        put(file, Crc32(entry.Data), 4);
        // DOS date and time packed in one value. The high half 0x5621 splits into year 43 (counted
        // from 1980), month 1 and day 1; the low half 0x6000 is hour 12 with no minutes or
        // seconds. ReadsTheOlderFormat expects exactly this time.
        put(file, 0x56216000, 4); // 2023-01-01 12:00:00
        put(file, 20, 1);         // unpack version 2.0
        put(file, 0x30, 1);       // stored
        put(file, static_cast<std::uint32_t>(entry.Name.size()), 2);
        // DOS attributes: 0x10 marks a directory, 0x20 an ordinary file with the archive bit.
        put(file, entry.Folder ? 0x10 : 0x20, 4);
        // The name belongs to the header and so is covered by its CRC; the data comes after it and
        // is covered by the CRC field inside the header.
        out += header(file + entry.Name) + entry.Data;
    }
    return out;
}

// Every file and folder below AFolder, by its name relative to it.
std::set<std::string> Entries(const fs::path& AFolder, bool AFilesOnly = false) {
    // The iterator throws when AFolder does not exist, so a test that expects an empty set also
    // demands that the folder was created. It does not descend into linked folders, and
    // fs::relative resolves links, so a link would appear under the name of what it points to.
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(AFolder))
        if (!AFilesOnly || entry.is_regular_file())
            out.insert(fs::relative(entry.path(), AFolder).string());
    return out;
}

// Gives names in the same form as Entries, so that a whole set can be compared and a missing or
// extra name shows up in the failure message.
std::set<std::string> Keys(const std::map<std::string, std::string>& AMap) {
    std::set<std::string> out;
    for (const auto& [key, value] : AMap)
        out.insert(key);
    return out;
}

// Records what a TRAR reports while it works. Watch stores this object's address in the callbacks,
// so it must neither move nor end before the last call on the watched TRAR.
struct TErrors {
    // In the order reported and with repeats kept, so tests can check how often an error was
    // raised as well as which one.
    std::vector<std::pair<int, TRAROperation>> Errors;
    // Result by entry name in UTF-8, 0 meaning success. A name reported twice keeps only its last
    // result.
    std::map<std::string, int> Processed;

    void Watch(TRAR& ARar) {
        ARar.OnError = [this](TRAR&, int ACode, TRAROperation AOperation) {
            Errors.emplace_back(ACode, AOperation);
        };
        ARar.OnFileProcessed = [this](TRAR&, const std::u16string& AName, TRAROperation,
                                      int AResult) { Processed[Utf16ToUtf8(AName)] = AResult; };
    }
};

class RarArchive : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests need not check for rar
    // themselves. It also skips the test whose archive is made by hand.
    void SetUp() override {
        if (!fs::exists(KELP_RAR))
            GTEST_SKIP() << "the rar command is not installed";
        fs::create_directories(Source());
    }

    fs::path Source() const { return folder_.Path() / "source"; }
    // Only names the path. Extraction has to create the folder, unless a test has put something
    // there first.
    fs::path Target(const std::string& AName) const { return folder_.Path() / "target" / AName; }

    // Writes kTree into the source folder with a fixed time on every file, and adds a folder
    // "empty" that kTree does not know. That folder can therefore show up in Entries after
    // extraction but never among the listed files.
    void MakeTree() const {
        for (const auto& [name, content] : kTree) {
            WriteFile(Source() / name, content);
            // The first value is the access time, the second the modification time, which is the
            // one compared after listing.
            const timespec times[2] = {{kTime, 0}, {kTime, 0}};
            ::utimensat(AT_FDCWD, (Source() / name).c_str(), times, 0);
        }
        fs::create_directories(Source() / "empty");
    }

    // rar run in the source folder: stored names are the ones given, relative to it.
    fs::path MakeArchive(const std::string& AName, std::vector<std::string> AOptions,
                         const std::vector<std::string>& AFiles) const {
        // Kept outside the source folder, so an archive can never be packed into itself or into a
        // later one.
        const fs::path archive = folder_.Path() / AName;
        // A fatal assertion is not possible in a function that returns a value, so the path comes
        // back even when rar failed; the caller's OpenFile then fails too.
        EXPECT_TRUE(test::MakeRarArchive(KELP_RAR, archive, Source(), AOptions, AFiles))
            << "rar failed: " << AName;
        return archive;
    }

    fs::path TreeArchive(std::vector<std::string> AOptions = {}) const {
        MakeTree();
        return MakeArchive("tree.rar", std::move(AOptions),
                           {"readme.txt", "数据", "Data", "empty"});
    }

    test::TempFolder folder_{"kelp-rar-"};
};

TEST_F(RarArchive, ListsFileEntriesWithTheirFacts) {
    MakeTree();
    // a Chinese archive name reaches the library as UTF-8
    const fs::path archive = MakeArchive("更新.rar", {}, {"readme.txt", "数据", "Data", "empty"});
    TRAR rar;
    std::map<std::u16string, TRARFileItem> items;
    rar.OnListFile = [&](TRAR& ASender, const TRARFileItem& AItem) {
        // The archive is open during the callback and closed once OpenFile returns, as the check
        // after the call shows.
        EXPECT_TRUE(ASender.isArchiveOpen());
        // A name reported twice would be stored once here; TotalFiles is compared separately.
        items.emplace(AItem.FileNameW, AItem);
    };
    // the program's locale stays "C": the component switches its own thread for the calls
    ASSERT_TRUE(rar.OpenFile(archive));
    // A null second argument only asks for the current locale, so the check itself changes
    // nothing.
    EXPECT_STREQ(::setlocale(LC_CTYPE, nullptr), "C");
    EXPECT_FALSE(rar.isArchiveOpen());

    const TRARArchiveInformation& info = rar.ArchiveInformation();
    EXPECT_EQ(info.FileName, archive);
    // The four are 数据, Data, Data/sub and empty.
    EXPECT_EQ(info.TotalFiles, 3); // the four folders are not counted
    EXPECT_FALSE(info.Solid);
    EXPECT_FALSE(info.Encryption);
    EXPECT_FALSE(info.SFX);
    EXPECT_EQ(info.ArchiverMajorVersion, 5u);
    EXPECT_EQ(info.HostOS, "Unix");

    // Item times are local clock readings without a zone, so the expected value goes through
    // localtime_r and holds in whatever zone the test runs. tm counts years from 1900 and months
    // from 0: 123 and 10 stand for November 2023.
    tm parts{};
    const time_t time = kTime;
    ::localtime_r(&time, &parts);
    using namespace std::chrono;
    const local_seconds expectedTime =
        local_days{year{parts.tm_year + 1900} / (parts.tm_mon + 1) / parts.tm_mday} +
        hours{parts.tm_hour} + minutes{parts.tm_min} + seconds{parts.tm_sec};

    ASSERT_EQ(items.size(), kTree.size());
    std::map<std::string, TRARFileItem> byName;
    for (const auto& [nameW, item] : items)
        byName.emplace(item.FileName, item);
    // Fatal on purpose: the loop below looks names up with at(), which would throw for one that is
    // missing.
    ASSERT_EQ(Keys(kTree), [&] {
        std::set<std::string> names;
        for (const auto& [name, item] : byName)
            names.insert(name);
        return names;
    }());
    for (const auto& [name, content] : kTree) {
        SCOPED_TRACE(name);
        const TRARFileItem& item = byName.at(name);
        EXPECT_EQ(item.UnCompressedSize, static_cast<std::int64_t>(content.size()));
        EXPECT_GT(item.CompressedSize, 0);
        // Room for eight hex digits and the terminator. "%X" does not pad, so a value of
        // 0x00AB12CD is expected as "AB12CD", without leading zeros.
        char crc[9];
        std::snprintf(crc, sizeof crc, "%X", Crc32(content));
        EXPECT_EQ(item.CRC32, crc);
        EXPECT_EQ(item.Time, expectedTime);
        EXPECT_EQ(item.HostOS, "Unix");
        EXPECT_FALSE(item.Encrypted);
    }
    EXPECT_TRUE(items.contains(u"数据/地图.txt"));
}

TEST_F(RarArchive, ReadsTheArchiveFlags) {
    MakeTree();
    WriteFile(folder_.Path() / "comment.txt", "Welcome");
    // With -z rar reads the comment from the named file. That file lies beside the source folder,
    // so it is not packed itself.
    const std::string commentOption = "-z" + (folder_.Path() / "comment.txt").string();
    struct Case {
        std::vector<std::string> Options;
        // Each option below should switch on just its own flag: -s packs solid, -k locks the
        // archive, -rr5% adds a recovery record. The others must stay off.
        bool Solid, Locked, Recovery;
        std::string Comment;
    };
    const Case cases[] = {
        {{}, false, false, false, ""},
        {{"-s"}, true, false, false, ""},
        {{"-k"}, false, true, false, ""},
        {{"-rr5%"}, false, false, true, ""},
        {{commentOption}, false, false, false, "Welcome"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options.empty() ? "plain" : c.Options[0]);
        const fs::path archive = MakeArchive("flags" + std::to_string(n++) + ".rar", c.Options,
                                             {"readme.txt", "数据", "Data"});
        TRAR rar;
        ASSERT_TRUE(rar.OpenFile(archive));
        const TRARArchiveInformation& info = rar.ArchiveInformation();
        EXPECT_EQ(info.Solid, c.Solid);
        EXPECT_EQ(info.Locked, c.Locked);
        EXPECT_EQ(info.Recovery, c.Recovery);
        EXPECT_EQ(info.ArchiveComment, !c.Comment.empty());
        // Compares only the beginning, so extra characters after the comment are accepted. For the
        // cases without a comment it compares nothing, and the ArchiveComment check above does the
        // work.
        EXPECT_EQ(info.Comment.substr(0, c.Comment.size()), c.Comment);
        EXPECT_EQ(info.TotalFiles, 3);
    }
}

TEST_F(RarArchive, ExtractsWithOrWithoutTheArchiveFolders) {
    const fs::path archive = TreeArchive();
    struct Case {
        bool RestoreFolder;
        std::string Path; // a trailing separator is allowed
        // Without RestoreFolder each file lands directly in the target under its bare name, and
        // folders, including the empty one, are not created.
        std::set<std::string> Entries;
        std::map<std::string, std::string> Files;
    };
    const Case cases[] = {
        {true,
         Target("restored").string(),
         {"readme.txt", "数据", "数据/地图.txt", "Data", "Data/sub", "Data/sub/deep.bin", "empty"},
         kTree},
        {false,
         Target("flat").string() + "/",
         {"readme.txt", "地图.txt", "deep.bin"},
         {{"readme.txt", kTree.at("readme.txt")},
          {"地图.txt", kTree.at("数据/地图.txt")},
          {"deep.bin", kTree.at("Data/sub/deep.bin")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        TRAR rar;
        TErrors errors;
        errors.Watch(rar);
        ASSERT_TRUE(rar.OpenFile(archive));
        ASSERT_TRUE(rar.Extract(c.Path, c.RestoreFolder));
        // nothing else, the private folder the library wrote into included
        EXPECT_EQ(Entries(c.Path), c.Entries);
        for (const auto& [name, content] : c.Files)
            EXPECT_EQ(ReadFile(fs::path(c.Path) / name), content) << name;
        EXPECT_TRUE(errors.Errors.empty());
    }

    // An empty target path must be refused, even though the archive itself opens.
    TRAR rar;
    ASSERT_TRUE(rar.OpenFile(archive));
    EXPECT_FALSE(rar.Extract("", true));
}

TEST_F(RarArchive, ExtractsOnlyTheNamedFiles) {
    const fs::path archive = TreeArchive();
    struct Case {
        std::vector<std::string> Files;
        // The cases pin down the matching: letter case is ignored, '\\' and '/' are the same, a
        // name without a folder finds the file at any depth, and naming just a folder ("sub") does
        // not select what is in it.
        std::set<std::string> Extracted;
    };
    const Case cases[] = {
        {{"*.txt"}, {"readme.txt", "数据/地图.txt"}},
        {{"DATA\\SUB\\*"}, {"Data/sub/deep.bin"}},
        {{"readme.txt", "地图.txt"}, {"readme.txt", "数据/地图.txt"}},
        {{"Data/sub/deep.bin"}, {"Data/sub/deep.bin"}},
        {{"d?ta/*/deep.*"}, {"Data/sub/deep.bin"}},
        {{"nothing*", "sub"}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Files[0]);
        const fs::path target = Target(std::to_string(n++));
        TRAR rar;
        ASSERT_TRUE(rar.OpenFile(archive));
        // Selecting nothing still counts as success, and the target folder must exist afterwards,
        // or Entries would throw in the last case.
        ASSERT_TRUE(rar.Extract(target, true, c.Files));
        EXPECT_EQ(Entries(target, true), c.Extracted);
    }
}

TEST_F(RarArchive, KeepsExistingFilesUnlessReplaceSaysSo) {
    const fs::path archive = TreeArchive();
    struct Case {
        const char* Name;
        // Empty means OnReplace is left unset, which must act like a skip.
        std::optional<TRARReplaceAction> Action;
        bool Result;
        bool Replaced;
    };
    const Case cases[] = {
        {"no handler", std::nullopt, true, false},
        {"skip", TRARReplaceAction::rrSkip, true, false},
        {"overwrite", TRARReplaceAction::rrOverwrite, true, true},
        {"cancel", TRARReplaceAction::rrCancel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path target = Target(c.Name);
        WriteFile(target / "readme.txt", "mine");
        // a link in the way, dangling, to outside: replaced or kept, never written through
        const fs::path nowhere = folder_.Path() / "nowhere.txt";
        fs::create_directories(target / "数据");
        // Opening this link for writing would create nowhere.txt, so that file's absence
        // afterwards shows that nothing was written through the link.
        fs::create_symlink(nowhere, target / "数据" / "地图.txt");

        TRAR rar;
        std::set<std::string> asked;
        if (c.Action)
            rar.OnReplace = [&](TRAR&, const TRARReplaceData& AExisting,
                                const TRARReplaceData& ANew, TRARReplaceAction& AAction) {
                // Only the two files already in the way may be asked about. deep.bin has nothing
                // to replace, so the comparison below would fail if it turned up here.
                asked.insert(ANew.FileName);
                EXPECT_EQ(ANew.Size, static_cast<std::int64_t>(kTree.at(ANew.FileName).size()));
                EXPECT_TRUE(fs::path(AExisting.FileName).is_absolute());
                AAction = *c.Action;
            };
        ASSERT_TRUE(rar.OpenFile(archive));
        EXPECT_EQ(rar.Extract(target, true), c.Result);

        EXPECT_FALSE(fs::exists(nowhere));
        if (c.Replaced) {
            EXPECT_EQ(asked, (std::set<std::string>{"readme.txt", "数据/地图.txt"}));
            EXPECT_EQ(ReadFile(target / "readme.txt"), kTree.at("readme.txt"));
            EXPECT_FALSE(fs::is_symlink(target / "数据" / "地图.txt"));
            EXPECT_EQ(ReadFile(target / "数据" / "地图.txt"), kTree.at("数据/地图.txt"));
        } else {
            EXPECT_EQ(ReadFile(target / "readme.txt"), "mine");
            EXPECT_TRUE(fs::is_symlink(target / "数据" / "地图.txt"));
        }
        // After a cancel it is left open whether the remaining entries were extracted, so deep.bin
        // is checked only for runs that succeed.
        if (c.Result) {
            EXPECT_EQ(ReadFile(target / "Data" / "sub" / "deep.bin"),
                      kTree.at("Data/sub/deep.bin"));
        }
    }
}

TEST_F(RarArchive, RefusesEntriesThatWouldLeaveThePath) {
    MakeTree();
    WriteFile(Source() / "f.txt", "escaped");
    fs::create_symlink("readme.txt", Source() / "link");
    const fs::path outside = folder_.Path() / "outside";
    fs::create_directories(outside);
    struct Case {
        const char* Name;
        std::vector<std::string> Options;
        std::vector<std::string> Files;
        // Must match the stored name exactly, as it is looked up both in the listing and among the
        // processed results.
        std::string Refused;  // the entry reported as failed
        bool PlantFolderLink; // Data in the target leads outside
    };
    // -ap puts a path in front of the stored names and -ol stores a link as a link.
    // "a/../../f.txt" starts harmlessly but resolves to "../f.txt", so checking only the first
    // part of a name would not catch it.
    const Case cases[] = {
        {"dot-dot", {"-ap../"}, {"f.txt"}, "../f.txt", false},
        {"dot-dot inside", {"-apa/../../"}, {"f.txt"}, "a/../../f.txt", false},
        {"link entry", {"-ol"}, {"link", "readme.txt"}, "link", false},
        {"folder link in the target", {}, {"readme.txt", "Data"}, "Data/sub/deep.bin", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path archive =
            MakeArchive("escape" + std::to_string(n++) + ".rar", c.Options, c.Files);
        // The extra level "inner" keeps an escaped file within the temporary folder, where the
        // checks on the parent folders can find it.
        const fs::path target = Target(c.Name) / "inner";
        fs::create_directories(target);
        if (c.PlantFolderLink)
            fs::create_directory_symlink(outside, target / "Data");

        TRAR rar;
        std::set<std::string> listed;
        rar.OnListFile = [&](TRAR&, const TRARFileItem& AItem) { listed.insert(AItem.FileName); };
        TErrors errors;
        errors.Watch(rar);
        ASSERT_TRUE(rar.OpenFile(archive));
        // Proves that rar really stored the awkward name; had it tidied the name, the refusal
        // below would be testing nothing.
        EXPECT_TRUE(listed.contains(c.Refused)) << "listed " << listed.size() << " entries";
        EXPECT_FALSE(rar.Extract(target, true));

        ASSERT_TRUE(errors.Processed.contains(c.Refused));
        EXPECT_NE(errors.Processed.at(c.Refused), 0);
        EXPECT_FALSE(fs::exists(target.parent_path() / "f.txt"));
        EXPECT_FALSE(fs::exists(folder_.Path() / "target" / "f.txt"));
        // symlink_status looks at the link itself. Plain exists() would follow it and miss a link
        // whose target is absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(target / "link")));
        EXPECT_TRUE(fs::is_empty(outside));
        // the other entries still come out
        if (std::count(c.Files.begin(), c.Files.end(), "readme.txt")) {
            EXPECT_EQ(ReadFile(target / "readme.txt"), kTree.at("readme.txt"));
        }
    }
}

TEST_F(RarArchive, ReadsTheOlderFormat) {
    const fs::path archive = folder_.Path() / "old.rar";
    WriteFile(
        archive,
        Rar4Archive({{"Data", "", true}, {"Data\\map.txt", "map data"}, {"..\\evil.txt", "evil"}}));
    TRAR rar;
    TErrors errors;
    errors.Watch(rar);
    std::vector<std::int64_t> sizes;
    rar.OnListFile = [&](TRAR&, const TRARFileItem& AItem) {
        sizes.push_back(AItem.UnCompressedSize);
        EXPECT_EQ(AItem.Time, std::chrono::local_days{std::chrono::year{2023} / 1 / 1} +
                                  std::chrono::hours{12});
    };
    ASSERT_TRUE(rar.OpenFile(archive));
    // The lengths of "map data" and "evil". The folder entry is not listed, while the entry that
    // will be refused still is.
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{8, 4}));
    EXPECT_EQ(rar.ArchiveInformation().TotalFiles, 2);
    EXPECT_EQ(rar.ArchiveInformation().HostOS, "Windows");
    EXPECT_EQ(rar.ArchiveInformation().ArchiverMajorVersion, 2u);

    const fs::path target = Target("old") / "inner";
    // One refused entry makes the whole result false, yet map.txt must still be extracted.
    EXPECT_FALSE(rar.Extract(target, true));
    EXPECT_EQ(ReadFile(target / "Data" / "map.txt"), "map data");
    EXPECT_FALSE(fs::exists(target.parent_path() / "evil.txt"));
    EXPECT_EQ(Entries(target), (std::set<std::string>{"Data", "Data/map.txt"}));
    // Counts failures without naming the entry, so the test does not depend on how the refused
    // name is spelled in the callback.
    EXPECT_EQ(std::count_if(errors.Processed.begin(), errors.Processed.end(),
                            [](const auto& AResult) { return AResult.second != 0; }),
              1);
}

TEST_F(RarArchive, DamagedArchivesAnswerFalse) {
    MakeTree();
    // With readme.txt only a few bytes long, the data of big.bin fills nearly all of the archive.
    // The middle, where it is cut or flipped, therefore falls inside that data and not in a
    // header.
    const std::string big = Incompressible(200000);
    WriteFile(Source() / "big.bin", big);
    const fs::path good = MakeArchive("good.rar", {}, {"readme.txt", "big.bin"});
    const std::string bytes = ReadFile(good);
    std::string flipped = bytes;
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
        flipped[i] = static_cast<char>(~flipped[i]);
    struct Case {
        const char* Name;
        std::string Content;
    };
    const Case cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"damaged", flipped},
        {"not an archive", "just some text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path archive = folder_.Path() / (std::string(c.Name) + ".rar");
        WriteFile(archive, c.Content);
        const fs::path target = Target(c.Name);
        TRAR rar;
        TErrors errors;
        errors.Watch(rar);
        // Starting extracted at true means that a throwing Extract cannot pass for one that
        // answered false.
        bool listed = false, extracted = true;
        EXPECT_NO_THROW(listed = rar.OpenFile(archive));
        // Called even when OpenFile has failed: it must then answer false rather than throw.
        EXPECT_NO_THROW(extracted = rar.Extract(target, true));
        EXPECT_FALSE(listed && extracted);
        EXPECT_FALSE(extracted);
        // Either callback will do, since where the damage is noticed depends on the kind of
        // damage.
        EXPECT_FALSE(errors.Errors.empty() && errors.Processed.empty());
        EXPECT_FALSE(fs::exists(target / "big.bin"));
    }

    TRAR rar;
    TErrors errors;
    errors.Watch(rar);
    EXPECT_FALSE(rar.OpenFile(folder_.Path() / "missing.rar"));
    ASSERT_EQ(errors.Errors.size(), 1u);
    EXPECT_EQ(errors.Errors[0].second, TRAROperation::roOpenArchive);
}

TEST_F(RarArchive, LibraryThatCannotServeCountsAsNotLoaded) {
    const fs::path archive = TreeArchive();
    // nothing there; a library without the twelve entry points
    for (const std::string dll : {"/nonexistent/libunrar.so.5", "libc.so.6"}) {
        SCOPED_TRACE(dll);
        TRAR rar;
        rar.SetDllName(dll);
        TErrors errors;
        errors.Watch(rar);
        EXPECT_FALSE(rar.OpenFile(archive));
        EXPECT_FALSE(rar.Extract(Target("never"), true));
        // Two equal pairs, one from OpenFile and one from Extract: each call reports the failed
        // load again.
        const std::vector<std::pair<int, TRAROperation>> expected(2,
                                                                  {99, TRAROperation::roLoadDLL});
        EXPECT_EQ(errors.Errors, expected);
        EXPECT_FALSE(fs::exists(Target("never")));
    }
}

TEST_F(RarArchive, LibraryTooOldIsToldAndStillUsed) {
    const fs::path archive = TreeArchive();
    TRAR rar;
    rar.SetDllName(KELP_OLD_UNRAR);
    std::vector<int> told;
    rar.OnLibraryTooOld = [&](TRAR&, int AVersion) { told.push_back(AVersion); };
    TErrors errors;
    errors.Watch(rar);
    EXPECT_FALSE(rar.OpenFile(archive));
    EXPECT_FALSE(rar.OpenFile(archive));
    // told once, on loading; the stand-in opens nothing, so the failure is the open's
    EXPECT_EQ(told, std::vector<int>{3});
    const std::vector<std::pair<int, TRAROperation>> expected(2,
                                                              {15, TRAROperation::roOpenArchive});
    EXPECT_EQ(errors.Errors, expected);
}

TEST_F(RarArchive, EncryptedArchivesNeedThePassword) {
    MakeTree();
    struct Case {
        const char* Name;
        std::string Option;
        std::optional<std::string> Password; // what the handler gives
        // -p encrypts only the contents, so names can be listed without a password; -hp encrypts
        // the headers too, and then even listing needs it.
        bool Listed, Extracted;
    };
    const Case cases[] = {
        {"data, no handler", "-psecret", std::nullopt, true, false},
        {"data, wrong password", "-psecret", "guess", true, false},
        {"data, password", "-psecret", "secret", true, true},
        {"headers, no handler", "-hpsecret", std::nullopt, false, false},
        {"headers, password", "-hpsecret", "secret", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path archive =
            MakeArchive("secret" + std::to_string(n++) + ".rar", {c.Option}, {"readme.txt"});
        const fs::path target = Target(c.Name);
        TRAR rar;
        bool askedForHeaders = false;
        if (c.Password)
            rar.OnPasswordRequired = [&](TRAR&, bool AHeaderPassword, const std::u16string&,
                                         std::string& ANewPassword, bool&) {
                // Stays true once set, because the handler may be asked again during Extract after
                // OpenFile has already asked.
                askedForHeaders = askedForHeaders || AHeaderPassword;
                ANewPassword = *c.Password;
            };
        EXPECT_EQ(rar.OpenFile(archive), c.Listed);
        EXPECT_EQ(rar.Extract(target, true), c.Extracted);
        EXPECT_EQ(fs::exists(target / "readme.txt"), c.Extracted);
        if (c.Extracted) {
            EXPECT_EQ(ReadFile(target / "readme.txt"), kTree.at("readme.txt"));
        }
        if (c.Listed) {
            // Either flag is enough, as this test does not settle which one each option sets. An
            // archive that could not be listed has no facts to check.
            EXPECT_TRUE(rar.ArchiveInformation().Encryption ||
                        rar.ArchiveInformation().HeaderEncrypted);
        }
        EXPECT_EQ(askedForHeaders, c.Option == "-hpsecret" && c.Password.has_value());
    }
}

TEST_F(RarArchive, AbortFromProgressStopsExtraction) {
    WriteFile(Source() / "one.bin", Incompressible(4 << 20));
    WriteFile(Source() / "two.bin", Incompressible(1 << 20));
    // -m0 stores the files unpacked, so the 4 MiB of one.bin pass through in full and there is
    // progress to report before the file is done.
    const fs::path archive = MakeArchive("big.rar", {"-m0"}, {"one.bin", "two.bin"});
    TRAR rar;
    int progress = 0;
    rar.OnProgress = [&](TRAR& ASender, const std::u16string& AName, std::int64_t, std::int64_t,
                         std::int64_t AFileTotal, std::int64_t AFileDone) {
        ++progress;
        EXPECT_EQ(AName, u"one.bin");
        EXPECT_EQ(AFileTotal, 4 << 20);
        EXPECT_GT(AFileDone, 0);
        ASender.Abort();
    };
    ASSERT_TRUE(rar.OpenFile(archive));
    const fs::path target = Target("aborted");
    EXPECT_FALSE(rar.Extract(target, true));
    // A single call shows that Abort took effect at once: neither more of one.bin nor two.bin was
    // reported.
    EXPECT_EQ(progress, 1);
    // The partly written one.bin must be gone too, while the target folder itself remains.
    EXPECT_TRUE(Entries(target).empty());

    // the flag is the run's: the next one goes through
    rar.OnProgress = nullptr;
    EXPECT_TRUE(rar.Extract(target, true));
    EXPECT_EQ(Entries(target), (std::set<std::string>{"one.bin", "two.bin"}));
}

// A bomb: zeros that pack to almost nothing. Past a bound nothing of the entry is unpacked and
// the extraction stops there.
TEST_F(RarArchive, ExtractionStopsAtItsBounds) {
    WriteFile(Source() / "a.txt", "small");
    WriteFile(Source() / "zeros.bin", std::string(8 << 20, '\0'));
    const struct {
        std::string Case;
        std::vector<std::string> Options;
        std::uint64_t MaxDictionary;
        // The first case allows 8 << 20 | 5 bytes, exactly the 8388608 zeros plus the five of
        // "small". The total over all files is thus what counts, and reaching the bound is still
        // allowed.
        std::int64_t MaxUnpacked;
        int Error; // the library's code: 11 out of memory, 19 a write error; 0 none
        // Checked only for cases with an error. A dictionary over the bound already stops a.txt,
        // so nothing is left; the size bound lets its five bytes through and stops at zeros.bin.
        std::set<std::string> Left;
    } cases[] = {
        {"within both", {"-md1g"}, 16 << 20, 8 << 20 | 5, 0, {}},
        // rar sizes the dictionary to the whole archive's data: a.txt has the same
        {"dictionary", {"-md1g"}, 4 << 20, std::int64_t{1} << 40, 11, {}},
        {"unpacked size", {"-md1g"}, 1 << 30, 4 << 20, 19, {"a.txt"}},
        {"solid", {"-md1g", "-s"}, 4 << 20, std::int64_t{1} << 40, 11, {}},
    };
    for (const auto& c : cases) {
        const fs::path archive = MakeArchive(c.Case + ".rar", c.Options, {"a.txt", "zeros.bin"});
        TRAR rar;
        rar.MaxDictionarySize = c.MaxDictionary;
        rar.MaxUnpackedSize = c.MaxUnpacked;
        std::int64_t zerosDone = 0;
        rar.OnProgress = [&](TRAR&, const std::u16string& AName, std::int64_t, std::int64_t,
                             std::int64_t, std::int64_t AFileDone) {
            if (AName == u"zeros.bin")
                zerosDone = AFileDone;
        };
        std::vector<int> errors;
        rar.OnError = [&](TRAR&, int ACode, TRAROperation) { errors.push_back(ACode); };
        ASSERT_TRUE(rar.OpenFile(archive)) << c.Case;
        const fs::path target = Target(c.Case);
        const bool whole = rar.Extract(target, true);
        if (c.Error == 0) {
            EXPECT_TRUE(whole) << c.Case;
            EXPECT_EQ(fs::file_size(target / "zeros.bin"), 8u << 20) << c.Case;
            continue;
        }
        EXPECT_FALSE(whole) << c.Case;
        // Exactly one error: the run ends at the first entry over a bound and does not go on to
        // report the next.
        EXPECT_EQ(errors, std::vector<int>{c.Error}) << c.Case;
        // No progress for zeros.bin means it was refused before unpacking, not cut off once the
        // bound had been reached.
        EXPECT_EQ(zerosDone, 0) << c.Case;
        EXPECT_EQ(Entries(target), c.Left) << c.Case;
    }
}

} // namespace
} // namespace kelp
