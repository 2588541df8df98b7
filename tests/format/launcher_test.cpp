#include "base/format_error.h"
#include "format/launcher/embedded_extract.h"
#include "format/launcher/launcher_file.h"
#include "format/launcher/launcher_writer.h"
#include "format/launcher/payload.h"
#include "format/launcher/skin_manifest.h"
#include "format/stream/component_stream.h"
#include "format/stream/skin_document.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace kelp {
namespace {

using test::Pattern;

// Passed as the IV source so that a trailer does not depend on a fresh IV. The calls that leave it
// out are the ones that expect two trailers to differ.
Block FixedIv() {
    return {1, 2, 3, 4, 5, 6, 7, 8};
}

Bytes ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, ByteView data) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so it is closed and flushed at the end of this statement and a
    // reader opened next sees the whole content.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

// The launcher tests treat the result as plain bytes: ReadSkin has to give back exactly these.
Bytes Skin() {
    StreamObject root;
    root.className = "TuForm";
    root.name = "LoginForm";
    root.Add("Caption", StreamValue::String("登录器"));
    return EncodeSkinDocument(WriteComponentStream(root));
}

class Launcher : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process share the path, so it is emptied first in case an aborted run left files behind.
        dir_ = fs::temp_directory_path() / ("kelp-launcher-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        // fs::is_empty throws for a path that does not exist, so the target folder is made here
        // even for tests that extract nothing into it.
        fs::create_directories(dir_ / "game");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Returns the full path for use in an EmbeddedSource. Extraction uses only its last component
    // as the file name, so src/a.txt stored under "Data" arrives as game/Data/a.txt.
    fs::path Source(const std::string& name, ByteView data) {
        WriteFile(dir_ / "src" / name, data);
        return dir_ / "src" / name;
    }

    // The two flags of each source are zlib, then replace. FixedIv is handed over as a function,
    // not as a value.
    GeneratedLauncher Make(const std::vector<EmbeddedSource>& embedded,
                           std::string_view lists = "http://127.0.0.1/list.txt",
                           const std::string& file = "Kelp.exe") {
        return GenerateLauncher(template_, skin_, embedded, lists, dir_ / file, std::nullopt,
                                FixedIv);
    }

    // A stored path that starts with $ is placed under "Resource\\", so "$Maps" becomes
    // game/Resource/Maps. Log lines are appended to log_, which is not cleared between calls.
    ExtractionReport Extract(const std::string& file = "Kelp.exe") {
        return ExtractEmbeddedFiles(LauncherFile(dir_ / file), GamePathResolver(dir_ / "game"),
                                    "Resource\\",
                                    [this](const std::string& l) { log_.push_back(l); });
    }

    fs::path dir_;
    // GoogleTest builds a new fixture object for each test, so a test starts with fresh copies.
    // The 3000 bytes are also the offset at which the skin starts.
    Bytes template_ = Pattern(3000, 5);
    Bytes skin_ = Skin();
    std::vector<std::string> log_;
};

TEST(PayloadRecord, FieldsAreCutAndPlacedAsStored) {
    PayloadRecord record;
    record.name = std::string(120, 'n');
    record.lists = {"http://a/", std::string(300, 'l'), "http://服务器/列表"};
    record.skinSize = 0x01020304;
    record.skinOffset = 70000;
    const Bytes bytes = EncodeRecord(record);
    ASSERT_EQ(bytes.size(), kRecordSize);
    // Strings are stored as a length byte followed by a fixed field. The name holds at most 100
    // bytes, so the 120 given are cut and the first list's length byte follows at 1 + 100 = 101.
    EXPECT_EQ(bytes[0], 100);
    EXPECT_EQ(bytes[101], 9);
    // A list takes 1 + 255 bytes, so the second starts at 101 + 256 = 357 and its 300 characters
    // are cut to 255. The third starts at 613 and ends at 869.
    EXPECT_EQ(bytes[357], 255);
    // Three zero bytes pad the strings from 869 to 872, so that the two 32-bit numbers are
    // aligned. Both are little-endian: 70000 is 0x00011170, stored as 70 11 01 00.
    EXPECT_EQ(test::ToHex(ByteView(bytes).subspan(869)), "000000"
                                                         "04030201"
                                                         "70110100");
    const PayloadRecord back = DecodeRecord(bytes);
    EXPECT_EQ(back.name, std::string(100, 'n'));
    EXPECT_EQ(back.lists[1], std::string(255, 'l'));
    EXPECT_EQ(back.lists[2], "http://服务器/列表");
    EXPECT_EQ(back.skinOffset, 70000u);

    const Bytes trailer = SealTrailer(record, FixedIv);
    ASSERT_EQ(trailer.size(), kTrailerSize);
    EXPECT_EQ(OpenTrailer(trailer).skinSize, 0x01020304u);
    // Without a given IV source each call seals with a new IV, so the same record gives different
    // bytes.
    EXPECT_NE(SealTrailer(record), SealTrailer(record));
}

TEST_F(Launcher, WithoutEmbeddedFilesItIsTemplateSkinAndTrailer) {
    // The newline at the end closes the first line and does not start a second one: lists[1] stays
    // empty below.
    const GeneratedLauncher made = Make({}, "http://127.0.0.1/list.txt\n");
    EXPECT_EQ(made.fileSize, template_.size() + skin_.size() + kTrailerSize);
    const Bytes file = ReadFile(dir_ / "Kelp.exe");
    EXPECT_TRUE(std::equal(template_.begin(), template_.end(), file.begin()));

    const LauncherFile launcher(dir_ / "Kelp.exe");
    EXPECT_EQ(launcher.Record().name, "Kelp");
    EXPECT_EQ(launcher.Record().lists[0], "http://127.0.0.1/list.txt");
    EXPECT_EQ(launcher.Record().lists[1], "");
    // The skin follows the template directly, so its offset is the template's size, 3000.
    EXPECT_EQ(launcher.Record().skinOffset, template_.size());
    EXPECT_EQ(launcher.ReadSkin(), skin_);
    EXPECT_TRUE(launcher.Entries().entries.empty());
    EXPECT_TRUE(Extract().entries.empty());
    EXPECT_TRUE(fs::is_empty(dir_ / "game"));
}

TEST_F(Launcher, ListLinesNameAndRegeneration) {
    // Both CR LF and a bare LF end a line, and the CR is not kept. The record has room for three
    // lists, so "d" is dropped without an error. The name is the file name without ".exe", cut
    // from 120 to 100 bytes.
    Make({}, "a\r\nb\nc\nd", std::string(120, 'x') + ".exe");
    const LauncherFile launcher(dir_ / (std::string(120, 'x') + ".exe"));
    EXPECT_EQ(launcher.Record().lists, (std::array<std::string, 3>{"a", "b", "c"}));
    EXPECT_EQ(launcher.Record().name, std::string(100, 'x'));

    // two generations: different trailers, the same record
    GenerateLauncher(template_, skin_, {}, "a", dir_ / "one.exe");
    GenerateLauncher(template_, skin_, {}, "a", dir_ / "two.exe");
    const Bytes one = ReadFile(dir_ / "one.exe"), two = ReadFile(dir_ / "two.exe");
    // The trailer is the last kTrailerSize bytes, so both ranges are counted back from the end of
    // the file.
    EXPECT_FALSE(std::equal(one.end() - kTrailerSize, one.end(), two.end() - kTrailerSize));
    EXPECT_EQ(LauncherFile(dir_ / "one.exe").Record().lists,
              LauncherFile(dir_ / "two.exe").Record().lists);
}

TEST_F(Launcher, EmbeddedFilesAreStoredAndLeftOutAsTheyShould) {
    const Bytes text(5000, 'a');
    const fs::path compressible = Source("notes.txt", text);
    const fs::path empty = Source("empty.dat", {});
    fs::create_directories(dir_ / "src" / "folder.dat");
    const std::string longPath = std::string(230, 'p');
    const GeneratedLauncher made = Make({
        {"Data", compressible.string(), true, false},
        {"Data", empty.string(), false, false},
        {"Data", (dir_ / "src" / "missing.dat").string(), false, false},
        {"Data", (dir_ / "src" / "folder.dat").string(), false, false},
        {longPath, compressible.string(), false, true},
    });
    EXPECT_EQ(made.written.size(), 2u);
    ASSERT_EQ(made.skipped.size(), 3u);
    EXPECT_EQ(made.skipped[2], "无法内嵌资源文件被占用:" + (dir_ / "src" / "folder.dat").string());
    EXPECT_EQ(made.unreadable, std::vector<std::string>{made.skipped[2]});

    const auto walk = LauncherFile(dir_ / "Kelp.exe").Entries();
    ASSERT_EQ(walk.entries.size(), 2u);
    EXPECT_TRUE(walk.problem.empty());
    EXPECT_TRUE(walk.entries[0].header.zlib);
    EXPECT_LT(walk.entries[0].header.dataSize, 100u);
    EXPECT_EQ(walk.entries[1].header.path, std::string(200, 'p'));
    EXPECT_EQ(walk.entries[1].header.dataSize, text.size());
}

TEST_F(Launcher, ExtractionKeepsReplacesAndPlacesResourceFiles) {
    const fs::path a = Source("a.txt", Pattern(4000, 1));
    const fs::path b = Source("b.txt", Pattern(10, 2));
    // Both targets exist beforehand with 7 bytes that differ from the sources, so a kept file can
    // be told from a replaced one.
    WriteFile(dir_ / "game" / "Data" / "a.txt", Pattern(7, 9));
    WriteFile(dir_ / "game" / "Data" / "b.txt", Pattern(7, 9));
    Make({
        {"Data", a.string(), true, false},   // exists, kept
        {"Data\\", b.string(), false, true}, // exists, replaced
        {"$Maps", b.string(), true, false},  // under the resource folder
        {".\\New\\Deep", a.string(), false, false},
    });
    const ExtractionReport report = Extract();
    // An entry that is kept because replace is false does not count against completeness.
    EXPECT_TRUE(report.Complete());
    const auto& outcomes = report.entries;
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].result, ExtractedEntry::Result::Kept);
    EXPECT_EQ(ReadFile(dir_ / "game" / "Data" / "a.txt"), Pattern(7, 9));
    EXPECT_EQ(outcomes[1].result, ExtractedEntry::Result::Written);
    EXPECT_EQ(ReadFile(dir_ / "game" / "Data" / "b.txt"), Pattern(10, 2));
    EXPECT_EQ(ReadFile(dir_ / "game" / "Resource" / "Maps" / "b.txt"), Pattern(10, 2));
    EXPECT_EQ(ReadFile(dir_ / "game" / "New" / "Deep" / "a.txt"), Pattern(4000, 1));
    EXPECT_TRUE(log_.empty());
}

// A hostile or blocked entry is logged and skipped; the entries after it still arrive.
TEST_F(Launcher, ExtractionSkipsHostileAndLockedEntriesOnly) {
    const fs::path f = Source("f.txt", Pattern(50, 3));
    fs::create_directories(dir_ / "outside");
    // The name "link" looks harmless as text; only following it on disk shows that it leads out of
    // the game folder.
    fs::create_directory_symlink(dir_ / "outside", dir_ / "game" / "link");
    fs::create_directories(dir_ / "game" / "Busy" / "f.txt" / "inside"); // cannot be replaced
    // Covers climbing with "..", a rooted path, a drive letter, climbing out after the $ prefix,
    // mixed separators and a symbolic link.
    const std::vector<std::string> hostile = {"..\\..\\x", "/etc",           "C:\\x",
                                              "$..\\x",    "Data/..\\..\\x", "link"};
    std::vector<EmbeddedSource> entries;
    for (const std::string& path : hostile)
        entries.push_back({path, f.string(), false, true});
    entries.push_back({"Busy", f.string(), false, true});
    entries.push_back({"Good", f.string(), true, false});
    Make(entries);

    const ExtractionReport report = Extract();
    EXPECT_FALSE(report.Complete());
    // The walk through the launcher itself went well; it is the single entries that make the
    // report incomplete.
    EXPECT_TRUE(report.problem.empty());
    const auto& outcomes = report.entries;
    ASSERT_EQ(outcomes.size(), hostile.size() + 2);
    for (std::size_t i = 0; i < hostile.size(); ++i)
        EXPECT_EQ(outcomes[i].result, ExtractedEntry::Result::Refused) << hostile[i];
    EXPECT_EQ(outcomes[hostile.size()].result, ExtractedEntry::Result::Locked);
    EXPECT_EQ(outcomes.back().result, ExtractedEntry::Result::Written);
    EXPECT_EQ(ReadFile(dir_ / "game" / "Good" / "f.txt"), Pattern(50, 3));
    EXPECT_TRUE(fs::is_empty(dir_ / "outside"));
    // Each refused entry and the locked one log one line, 6 + 1 = 7; the written one logs nothing.
    // The locked entry's line is therefore at index 6.
    ASSERT_EQ(log_.size(), hostile.size() + 1);
    EXPECT_EQ(log_[hostile.size()], "释放内嵌资源错误:文件被占用无法操作。f.txt");
}

// Another user of the machine may plant links at the names older versions wrote through; the
// generated launcher and the extracted files never write through them.
TEST_F(Launcher, PlantedLinksBesideTheTargetsAreNeverWrittenThrough) {
    const fs::path victim = dir_ / "outside" / "victim.txt";
    WriteFile(victim, Pattern(10, 8));
    fs::create_directories(dir_ / "game" / "Data");
    fs::create_symlink(victim, dir_ / "Kelp.exe.partial");
    fs::create_symlink(victim, dir_ / "game" / "Data" / "新手指南.txt.partial");
    const fs::path guide = Source("新手指南.txt", Pattern(3000, 4));
    Make({{"Data", guide.string(), true, true}});
    const auto outcomes = Extract().entries;

    EXPECT_EQ(ReadFile(victim), Pattern(10, 8));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].result, ExtractedEntry::Result::Written);
    EXPECT_EQ(ReadFile(dir_ / "game" / "Data" / "新手指南.txt"), Pattern(3000, 4));
    EXPECT_EQ(LauncherFile(dir_ / "Kelp.exe").Entries().entries.size(), 1u);
    // The planted link is left in place, neither followed nor removed.
    EXPECT_TRUE(fs::is_symlink(dir_ / "game" / "Data" / "新手指南.txt.partial"));
    // The two names are the extracted file and the planted link; a leftover temporary file would
    // make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "game" / "Data"), {}), 2);
}

// The entry's stream turns out bad only at its end, after every byte went out: the file it
// would replace keeps its old bytes and nothing is left beside it.
TEST_F(Launcher, AnEntryThatFailsPartWayLeavesTheOldFileAlone) {
    WriteFile(dir_ / "game" / "Data" / "a.txt", Pattern(7, 9));
    // The entry is zlib-compressed, so its stream ends in a checksum over the data, and that is
    // checked only after all of it has been inflated.
    Make({{"Data", Source("a.txt", Pattern(400000, 1)).string(), true, true}});
    const LauncherFile::Entry entry = LauncherFile(dir_ / "Kelp.exe").Entries().entries.at(0);
    Bytes file = ReadFile(dir_ / "Kelp.exe");
    // Flipping all bits of the last byte is certain to change the checksum while the sizes and the
    // header stay valid, so the entry is still found and extraction starts.
    file[entry.dataOffset + entry.header.dataSize - 1] ^= 0xFF; // the stream's checksum
    WriteFile(dir_ / "Kelp.exe", file);

    const auto outcomes = Extract().entries;
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].result, ExtractedEntry::Result::Failed);
    EXPECT_EQ(ReadFile(dir_ / "game" / "Data" / "a.txt"), Pattern(7, 9));
    // Only a.txt itself is counted, so the partly written output has been removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "game" / "Data"), {}), 1);
}

// Names as a hostile generator may store them: control characters are refused and shown
// escaped, names too long for the file system fail saying so, and the other entries go in.
TEST_F(Launcher, ControlCharactersAndOverlongNamesAreReportedForWhatTheyAre) {
    std::string overlong;
    for (int i = 0; i < 90; ++i)
        overlong += "说"; // 180 bytes in the launcher, 270 on this file system
    // With the extension the name is 184 bytes in the launcher, within its field, but 274 in
    // UTF-8, above the usual limit of 255 for one name.
    overlong += ".txt";
    const fs::path a = Source("a.txt", Pattern(50, 3));
    fs::create_directories(dir_ / "game" / "Data");
    const struct {
        std::string path, fileName;
        ExtractedEntry::Result result;
        std::string says;
    } cases[] = {
        {"Data", "\x1b]0;owned\x07\x1b[31mred.txt", ExtractedEntry::Result::Refused,
         "\\x1b]0;owned\\x07\\x1b[31mred.txt"},
        {"Data\x7f", "a.txt", ExtractedEntry::Result::Refused, "Data\\x7f"},
        {"Data", "tab\there.txt", ExtractedEntry::Result::Refused, "tab\\x09here.txt"},
        {"Data", overlong, ExtractedEntry::Result::Failed, "File name too long"},
        {"New", overlong, ExtractedEntry::Result::Failed, "File name too long"},
        {"Good", "a.txt", ExtractedEntry::Result::Written, ""},
    };
    // The paths go through the generator. The file names cannot, since they are taken from the
    // source file, so a.txt is embedded each time and the names are patched in afterwards.
    std::vector<EmbeddedSource> sources;
    for (const auto& c : cases)
        sources.push_back({c.path, a.string(), false, true});
    Make(sources);
    const fs::path launcher = dir_ / "Kelp.exe";
    Bytes file = ReadFile(launcher);
    const auto walk = LauncherFile(launcher).Entries();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Encoded headers have a fixed size, so the new one can be written over the old one
        // without moving the data that follows.
        EmbeddedEntryHeader header = walk.entries[i].header;
        header.fileName = cases[i].fileName;
        const Bytes encoded = EncodeEntryHeader(header);
        std::copy(encoded.begin(), encoded.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(walk.entries[i].headerOffset));
    }
    WriteFile(launcher, file);

    const ExtractionReport report = Extract();
    EXPECT_FALSE(report.Complete());
    ASSERT_EQ(report.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ExtractedEntry& entry = report.entries[i];
        SCOPED_TRACE(entry.message);
        EXPECT_EQ(entry.result, cases[i].result);
        EXPECT_NE(entry.message.find(cases[i].says), std::string::npos);
        // Refusals for control characters and failures for length have to give their own reason,
        // not that of a path leading outside.
        EXPECT_EQ(entry.message.find("outside"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(dir_ / "game" / "Good" / "a.txt"), Pattern(50, 3));
    EXPECT_TRUE(fs::is_empty(dir_ / "game" / "Data"));
    // The folder New did not exist before: extraction creates the folder first and then fails on
    // the name, leaving the folder empty.
    EXPECT_TRUE(fs::is_empty(dir_ / "game" / "New"));
    ASSERT_EQ(log_.size(), std::size(cases) - 1);
    for (const std::string& line : log_)
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
            // Plain char may be signed, and then the bytes of Chinese text would be negative and
            // count as control characters without the cast.
            return static_cast<unsigned char>(c) < 0x20;
        })) << line;
}

TEST_F(Launcher, DamagedLaunchersAreRecognised) {
    // 500 bytes cannot hold a trailer. The 5000 bytes below are long enough, but their end does
    // not open as one. A missing file gives the same exception type.
    WriteFile(dir_ / "short.exe", Pattern(500));
    EXPECT_THROW(LauncherFile(dir_ / "short.exe"), FormatError);
    WriteFile(dir_ / "plain.exe", Pattern(5000));
    EXPECT_THROW(LauncherFile(dir_ / "plain.exe"), FormatError);
    EXPECT_THROW(LauncherFile(dir_ / "none.exe"), FormatError);

    // an entry whose size runs into the trailer ends the walk; the ones before it stay usable
    const fs::path f = Source("f.txt", Pattern(50, 3));
    Make({{"A", f.string(), false, false}, {"B", f.string(), false, false}});
    Bytes file = ReadFile(dir_ / "Kelp.exe");
    // Without compression the first entry takes its header plus 50 data bytes, so the second
    // header starts right after them.
    const std::size_t second = template_.size() + skin_.size() + kEntryHeaderSize + 50;
    // The data size is a little-endian number at offset 404 of the header. Setting its top byte
    // turns 50 into 0x7F000032, far beyond the file.
    file[second + 404 + 3] = 0x7F;
    WriteFile(dir_ / "Kelp.exe", file);
    const auto walk = LauncherFile(dir_ / "Kelp.exe").Entries();
    EXPECT_EQ(walk.entries.size(), 1u);
    EXPECT_FALSE(walk.problem.empty());
    const ExtractionReport report = Extract();
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].result, ExtractedEntry::Result::Written);
    // The problem found by the walk is carried over into the report, so a caller sees the loss
    // although each reported entry was written.
    EXPECT_FALSE(report.problem.empty());
    EXPECT_FALSE(report.Complete()) << "the second entry is lost";
    EXPECT_FALSE(log_.empty());
}

TEST_F(Launcher, ProgressCountsTheEmbeddedBytesAndCancellingLeavesNoFile) {
    const fs::path big = Source("big.dat", Pattern(3 << 20, 7));
    const fs::path small = Source("small.dat", Pattern(1000, 3));
    const std::vector<EmbeddedSource> embedded = {{"Data", big.string(), true, false},
                                                  {"Data", small.string(), false, false}};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    GenerateLauncher(template_, skin_, embedded, "", dir_ / "Kelp.exe", std::nullopt, FixedIv,
                     [&seen](std::uint64_t done, std::uint64_t total) {
                         seen.emplace_back(done, total);
                         return true;
                     });
    ASSERT_GE(seen.size(), 3u);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1].first, seen[i].first);
    EXPECT_EQ(seen.back(),
              std::make_pair(std::uint64_t{(3 << 20) + 1000}, std::uint64_t{(3 << 20) + 1000}));

    // a stop part-way through the first file: no launcher, and the old one stays as it was
    const auto before = fs::file_size(dir_ / "Kelp.exe");
    int calls = 0;
    EXPECT_THROW(GenerateLauncher(template_, skin_, embedded, "", dir_ / "Kelp.exe", std::nullopt,
                                  FixedIv,
                                  [&calls](std::uint64_t, std::uint64_t) { return ++calls < 2; }),
                 GenerationCancelled);
    EXPECT_EQ(fs::file_size(dir_ / "Kelp.exe"), before);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_))
        ++files;
    EXPECT_EQ(files, 3u); // game, src and the launcher: no temporary left behind
}

TEST_F(Launcher, SkinLaunchersNeedAServerViewAndAStartButton) {
    EXPECT_THROW(GenerateSkinLauncher(template_, skin_, "", dir_ / "Kelp.exe", {}), FormatError);
    EXPECT_FALSE(fs::exists(dir_ / "Kelp.exe"));
    StreamObject root;
    root.className = "TuForm";
    root.name = "LoginForm";
    for (const char* cls : {"TuServerCombobox", "TuStartBtton"}) {
        StreamObject child;
        child.className = cls;
        child.name = std::string(cls) + "1";
        root.children.push_back(child);
    }
    const Bytes skin = EncodeSkinDocument(WriteComponentStream(root));
    const GeneratedLauncher made = GenerateSkinLauncher(template_, skin, "", dir_ / "Kelp.exe", {});
    EXPECT_EQ(made.skinSize, skin.size());
    EXPECT_EQ(LauncherFile(dir_ / "Kelp.exe").Record().skinOffset, template_.size());
}

TEST(SkinManifest, FindsTheViewsAndTheEmbeddedFiles) {
    StreamObject root;
    root.className = "TuForm";
    CollectionItem item;
    item.properties = {{"Path", StreamValue::String("$Data")},
                       {"FileName", StreamValue::String("C:\\资源\\a.wil")},
                       {"ZLib", StreamValue::Boolean(true)},
                       {"Replace", StreamValue::Boolean(false)}};
    root.Add("EmbeddedFiles", StreamValue::Collection({item}));
    StreamObject start;
    start.className = "TuStartBtton";
    root.children.push_back(start);
    SkinManifest manifest = ReadSkinManifest(root);
    // The start button alone is not enough; adding the server combo box below makes the same skin
    // usable.
    EXPECT_FALSE(manifest.CanMakeLauncher());
    ASSERT_EQ(manifest.embedded.size(), 1u);
    // The manifest keeps the full source path as stored, because the file has to be read from
    // there.
    EXPECT_EQ(manifest.embedded[0].fileName, "C:\\资源\\a.wil");
    EXPECT_TRUE(manifest.embedded[0].zlib);
    StreamObject combo;
    combo.className = "TuServerCombobox";
    root.children.push_back(combo);
    EXPECT_TRUE(ReadSkinManifest(root).CanMakeLauncher());
}

} // namespace
} // namespace kelp
