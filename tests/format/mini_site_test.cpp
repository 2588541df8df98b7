/*
 * Takes image libraries and loose files through their whole life as a download site: build, strip,
 * fetch and merge, each result read back and compared with its source. Sources are written below a
 * temporary folder first, then BuildMiniSite turns them into numbered image parts, .z files and
 * the package MiniVer.db. Loading that package with the password it was built with yields the part
 * information that MergeImagePart needs to fill a stripped or absent library. The folder tests
 * share one directory, emptied before and after each test, so no test relies on another's files.
 */
#include "base/byte_cursor.h"
#include "base/game_path.h"
#include "base/md5.h"
#include "format/cipher/edcode.h"
#include "format/cipher/fixed_keys.h"
#include "format/resources/image_library_reader.h"
#include "format/resources/image_merge.h"
#include "format/resources/image_part_file.h"
#include "format/resources/mini_res_package.h"
#include "format/resources/mini_site.h"
#include "format/resources/mini_site_builder.h"
#include "image_library_fixture.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp {
namespace {

using test::LibraryImages;
using test::Pattern;
using test::RandomImages;
using test::ReadBytes;
using test::WriteBytes;

TEST(MiniSite, PathsAsTheLauncherAsksForThem) {
    // The extension is split off at the last dot of the file name, its stem becomes an extra
    // folder, and the part number is appended without a separator. The last row has a dot in a
    // folder name, which must not be taken for the extension.
    const std::tuple<const char*, std::int32_t, const char*> parts[] = {
        {"Data\\Prguse.wzl", 3, "Data\\Prguse\\Prguse.wzl3"},
        {"Data\\Hum.data", 12, "Data\\Hum\\Hum.data12"},
        {"Prguse.wzl", 0, "Prguse\\Prguse.wzl0"},
        {"Data\\Sub.1\\Mon.wzl", 1, "Data\\Sub.1\\Mon\\Mon.wzl1"},
    };
    for (const auto& [name, part, path] : parts)
        EXPECT_EQ(SitePartPath(name, part), path);
    EXPECT_EQ(SiteFilePath("Map\\0.map"), "Map\\0.map.z");
    // The extension is lowered here while the stem keeps its case, so the site holds one spelling
    // whatever case the source file used.
    EXPECT_EQ(SiteFilePath("Wav\\Hit.OGG"), "Wav\\Hit.ogg.z");
    EXPECT_EQ(SiteFilePath("Wav\\Hit.wav"), "Wav\\Hit.wav.z");
    EXPECT_EQ(SiteFilePath("Data\\Readme"), "Data\\Readme.z");
}

TEST(MiniSite, ZFilesSkip36BytesBeforeTheZlibStream) {
    const Bytes plain = Pattern(5000);
    const Bytes z = EncodeZFile(plain);
    // The header is a four-byte mark, the plain size in eight bytes little-endian, then the 16 raw
    // bytes of the MD5 of the plain content. These fill bytes 0 to 27.
    EXPECT_EQ(std::string(AsChars(ByteView(z).first(4))), "KLZ1");
    EXPECT_EQ(LoadLe<std::uint64_t>(z.data() + 4), 5000u);
    EXPECT_EQ(UpperHex(ByteView(z).subspan(12, 16)), Md5Hex(plain));
    // The low four bits of a zlib stream's first byte name the compression method, and 8 is
    // deflate.
    EXPECT_EQ(z[36] & 0x0F, 8) << "a zlib stream starts at byte 36";
    EXPECT_EQ(DecodeZFile(z), plain);
    // Empty content still gets a header and a stream, and decodes to empty without an error.
    EXPECT_EQ(DecodeZFile(EncodeZFile({})), Bytes{});
    EXPECT_THROW(DecodeZFile(ByteView(z).first(30)), FormatError);
}

class MiniSiteFolders : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("kelp-site-" + std::to_string(::getpid()));
        // A run that was killed never reached TearDown, and its process id can come round again,
        // so old content is removed first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Pairs the backslash name used in the package with the real file below full/. It only forms
    // the path; the test has to write the file itself before building.
    MiniSiteInput Input(const std::string& name) const {
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return {name, dir_ / "full" / relative};
    }

    fs::path dir_;
};

TEST_F(MiniSiteFolders, BuildWritesPackagePartsAndZFiles) {
    // A part holds 100 images here, so 250 images make parts 0, 1 and 2, the last with 50, and 120
    // images make two.
    const LibraryImages wzl = RandomImages(250, 1, 300);
    const LibraryImages data = RandomImages(120, 2, 300);
    test::WriteCompleteWzl(dir_ / "full/Data/Prguse.wzl", wzl);
    test::WriteCompleteData(dir_ / "full/Data/Hum.data", data, 1, "lib");
    WriteBytes(dir_ / "full/Map/0.map", Pattern(1000, 4));
    WriteBytes(dir_ / "full/Wav/Hit.OGG", Pattern(700, 5));
    // The .wzx index is listed like any other file but yields no entry of its own: five inputs
    // give two libraries and two files, and the package does not list it.
    const std::vector<MiniSiteInput> inputs = {Input("Data\\Prguse.wzl"), Input("Data\\Prguse.wzx"),
                                               Input("Data\\Hum.data"), Input("Map\\0.map"),
                                               Input("Wav\\Hit.OGG")};
    const fs::path site = dir_ / "site";
    const MiniSiteSummary summary = BuildMiniSite(inputs, site, "密码");
    ASSERT_EQ(summary.libraries.size(), 2u);
    ASSERT_EQ(summary.files.size(), 2u);
    EXPECT_EQ(summary.libraries[0].partCount, 3);
    EXPECT_EQ(summary.libraries[1].partCount, 2);
    EXPECT_EQ(summary.files[1].sitePath, "Wav\\Hit.ogg.z");

    TMiniResFilePackage package;
    package.LoadPackageFromFile(site / "MiniVer.db", "密码");
    ASSERT_TRUE(package.Inited());
    // The question names the .wav, and the answer is the format in which the sound is really
    // present, here only .OGG.
    EXPECT_EQ(package.IncludeSoundFile("Wav\\Hit.wav"), TSoundFormat::sfOgg);
    // The package keys its files by upper-case name, so a lookup in this map must use that form.
    EXPECT_EQ(package.Files().at("MAP\\0.MAP"), Md5Hex(Pattern(1000, 4)));
    EXPECT_FALSE(package.IncludeFile("Data\\Prguse.wzx"));
    // Filled in by TryGetImagePartInfo. The assertion on its result ends the test before the
    // pointer would be read unset.
    TImageFilePartInfo* prguse = nullptr;
    ASSERT_TRUE(package.TryGetImagePartInfo("Data\\Prguse.wzl", prguse));
    EXPECT_EQ(prguse->MD5(), Md5HexOfFile(dir_ / "full/Data/Prguse.wzl"));
    EXPECT_EQ(prguse->ImageCount(), 250);
    TImageFilePartInfo* hum = nullptr;
    ASSERT_TRUE(package.TryGetImagePartInfo("Data\\Hum.data", hum));
    EXPECT_EQ(hum->Format(), TWZLDATAFormat::wDATA);
    // The package carries a header for .data libraries, because a merge into a folder without the
    // library has to create the file from it.
    const TPackDataHeader header = TWMPackageImages::ReadFileHeader(hum->DataHeader());
    EXPECT_EQ(header.IndexOffSet, 0) << "a new file has no index yet";
    EXPECT_EQ(header.ImageCount, 120);
    EXPECT_EQ(header.XVersion, 1);
    // This is the library's own password, kept apart from the one that opens the package.
    EXPECT_EQ(ReadShortString(header.Password), "lib");

    // Part 2 covers images 200 to 249, so record i of the part is image 200 + i of the library.
    const Bytes part2 = ReadBytes(site / "Data/Prguse/Prguse.wzl2");
    const std::vector<ByteView> records = ReadImagePart(part2, 50);
    ASSERT_EQ(records.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i)
        EXPECT_TRUE(std::ranges::equal(records[i], wzl[200 + i])) << i;
    EXPECT_TRUE(fs::exists(site / "Data/Hum/Hum.data1"));
    EXPECT_FALSE(fs::exists(site / "Data/Hum/Hum.data2"));
    EXPECT_EQ(DecodeZFile(ReadBytes(site / "Map/0.map.z")), Pattern(1000, 4));
    EXPECT_EQ(DecodeZFile(ReadBytes(site / "Wav/Hit.ogg.z")), Pattern(700, 5));
    // No input stands for this file; the builder adds it to every site built here.
    EXPECT_TRUE(fs::exists(site / "Resources/Ping"));
    EXPECT_EQ(fs::file_size(site / "MiniVer.db"), summary.packageSize);
}

TEST_F(MiniSiteFolders, BuildRefusesWhatThePackageCannotHold) {
    test::WriteCompleteWzl(dir_ / "full/Data/A.wzl", RandomImages(10, 1, 20));
    test::WriteCompleteData(dir_ / "full/Data/A.data", RandomImages(10, 1, 20));
    // One source file serves two names below: x.txt and X.TXT differ only in case, and the
    // package's upper-case keys would make them one entry.
    WriteBytes(dir_ / "full/x.txt", Pattern(10));
    // a micro library: stripped, so its records are missing
    StripImageLibrary(dir_ / "full/Data/A.data", dir_ / "full/Data/B.data");
    const fs::path site = dir_ / "site";
    // Refused are two names that differ only in case, two libraries that differ only in extension,
    // and a stripped library, which has no images to cut into parts.
    const std::vector<std::vector<MiniSiteInput>> refused = {
        {Input("x.txt"), Input("X.TXT")},
        {Input("Data\\A.wzl"), Input("Data\\A.data")},
        {Input("Data\\B.data")},
    };
    for (const auto& inputs : refused)
        EXPECT_THROW(BuildMiniSite(inputs, site, ""), FormatError) << inputs.back().name;
    // The name climbs one level out of the site, so the .z file would land beside it in dir_. This
    // is told apart from content errors by its own exception type.
    const std::vector<MiniSiteInput> outside = {{"..\\x.txt", dir_ / "full/x.txt"}};
    EXPECT_THROW(BuildMiniSite(outside, site, ""), UnsafePathError);
    EXPECT_FALSE(fs::exists(dir_ / "x.txt.z"));
    EXPECT_THROW(BuildMiniSite({}, site, "", 0), FormatError);
}

// Every file below folder and the digest of its bytes; hidden files, as temporary files are,
// included.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // Folders are not recorded themselves, so two snapshots are equal even when one tree has an
    // extra empty folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).string()] = Md5HexOfFile(entry.path());
    return files;
}

// A rebuild over a live site that fails while writing (a folder where a new file must go, a
// file where a new folder must go) leaves the previous site as it was, file for file; once the
// obstacle is gone the rebuild replaces it whole.
TEST_F(MiniSiteFolders, AFailedRebuildLeavesThePreviousSite) {
    const fs::path site = dir_ / "site";
    test::WriteCompleteWzl(dir_ / "full/Data/Prguse.wzl", RandomImages(250, 1, 300));
    WriteBytes(dir_ / "full/Map/0.map", Pattern(1000, 4));
    BuildMiniSite(std::vector{Input("Data\\Prguse.wzl"), Input("Map\\0.map")}, site, "pw");
    const std::map<std::string, std::string> before = Snapshot(site);

    // the next version: every library and file changed, one of each added after them
    test::WriteCompleteWzl(dir_ / "full/Data/Prguse.wzl", RandomImages(240, 2, 300));
    WriteBytes(dir_ / "full/Map/0.map", Pattern(900, 5));
    test::WriteCompleteWzl(dir_ / "full/Data/New.wzl", RandomImages(20, 3, 300));
    WriteBytes(dir_ / "full/Map/1.map", Pattern(10, 6));
    // Both obstacles stand in the way of the added entries, which come last, so the changed
    // library and map ahead of them are also at stake when the build fails.
    const std::vector<MiniSiteInput> next = {Input("Data\\Prguse.wzl"), Input("Map\\0.map"),
                                             Input("Data\\New.wzl"), Input("Map\\1.map")};
    // A case puts its obstacle inside the live site; folder chooses between making a directory and
    // writing a small file there.
    struct Case {
        const char* what;
        fs::path obstacle;
        bool folder;
    };
    const Case cases[] = {{"a folder where a .z file goes", site / "Map/1.map.z", true},
                          {"a file where a part folder goes", site / "Data/New", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(c.obstacle); // an empty folder the case before made
        // The inner folder keeps the obstacle from being empty, since fs::remove would delete an
        // empty directory and so clear the way.
        if (c.folder)
            fs::create_directories(c.obstacle / "inside");
        else
            WriteBytes(c.obstacle, Pattern(3));
        // The exception type is left open, as the failure may come from the file system; what
        // counts is the state of the site afterwards.
        EXPECT_ANY_THROW(BuildMiniSite(next, site, "pw"));
        // The obstacle has to go before the comparison, because a file put there by the test would
        // itself appear in the snapshot.
        fs::remove_all(c.obstacle);
        EXPECT_EQ(Snapshot(site), before);
    }

    BuildMiniSite(next, site, "pw");
    // A name with a leading dot marks a temporary file, and none may outlive a successful build.
    for (const auto& [name, digest] : Snapshot(site))
        EXPECT_NE(fs::path(name).filename().string().front(), '.') << name << " left behind";
    EXPECT_EQ(DecodeZFile(ReadBytes(site / "Map/0.map.z")), Pattern(900, 5));
    TMiniResFilePackage package;
    package.LoadPackageFromFile(site / "MiniVer.db", "pw");
    TImageFilePartInfo* prguse = nullptr;
    ASSERT_TRUE(package.TryGetImagePartInfo("Data\\Prguse.wzl", prguse));
    EXPECT_EQ(prguse->ImageCount(), 240);
    EXPECT_EQ(prguse->MD5(), Md5HexOfFile(dir_ / "full/Data/Prguse.wzl"));
    // The new library has 240 images, so part 2 now holds 200 to 239; a part left from the earlier
    // build would hold 50.
    EXPECT_EQ(ReadImagePart(ReadBytes(site / "Data/Prguse/Prguse.wzl2"), 40).size(), 40u);
}

TEST_F(MiniSiteFolders, StripKeepsHeadersAndMarksEveryImageMissing) {
    const LibraryImages images = RandomImages(40, 3, 50);
    test::WriteCompleteWzl(dir_ / "full/a.wzl", images);
    test::WriteCompleteData(dir_ / "full/b.data", images, 1, "pw");
    // The target folder does not exist yet and is created by the call. For a .wzl the matching
    // .wzx is found and written as well, though only the .wzl is named.
    StripImageLibrary(dir_ / "full/a.wzl", dir_ / "game/Data/a.wzl");
    StripImageLibrary(dir_ / "full/b.data", dir_ / "game/Data/b.data");

    const Bytes wzl = ReadBytes(dir_ / "game/Data/a.wzl");
    const Bytes full = ReadBytes(dir_ / "full/a.wzl");
    // What is left of the .wzl is its 64-byte header, byte for byte.
    EXPECT_EQ(wzl, Bytes(full.begin(), full.begin() + 64));
    const Bytes fullIndex = ReadBytes(dir_ / "full/a.wzx");
    const Bytes wzx = ReadBytes(dir_ / "game/Data/a.wzx");
    // A 48-byte header is followed by one four-byte entry for each of the 40 images: 40 * 4 = 160.
    ASSERT_EQ(wzx.size(), 48u + 160);
    EXPECT_TRUE(std::equal(fullIndex.begin(), fullIndex.begin() + 48, wzx.begin()));
    // An index entry with all bits set marks an image as missing, while the number of entries
    // still tells how many images there should be.
    EXPECT_TRUE(std::all_of(wzx.begin() + 48, wzx.end(), [](auto b) { return b == 0xFF; }));

    const ImageLibraryReader data(dir_ / "game/Data/b.data");
    // A .data library keeps its index in the same file: 80 bytes of header, then 160 of index, so
    // IndexOffSet points right behind the header.
    EXPECT_EQ(data.LibrarySize(), 80u + 160);
    EXPECT_EQ(data.DataHeader()->IndexOffSet, 80);
    EXPECT_EQ(data.DataHeader()->XVersion, 1);
    EXPECT_EQ(data.Counts().missing, 40u);
    EXPECT_EQ(data.Counts().present, 0u);
}

// The whole pipeline: complete libraries of both kinds become a site; a stripped game folder
// and an empty one take every part in random order, as the service hands them over; every
// record then equals the complete library's.
TEST_F(MiniSiteFolders, RoundTripThroughSiteStripAndMerge) {
    struct Library {
        std::string name;
        LibraryImages images;
    };
    // At 100 images to a part these make 30, 25 and 5 parts. The 401 images leave a last part with
    // a single image.
    const std::vector<Library> libraries = {{"Data\\Prguse.wzl", RandomImages(3000, 11, 3000)},
                                            {"Data\\Hum.data", RandomImages(2500, 12, 3000, 7)},
                                            {"Data\\Mon\\Mon3.wzl", RandomImages(401, 13, 500)}};
    std::vector<MiniSiteInput> inputs;
    for (const Library& library : libraries) {
        const MiniSiteInput input = Input(library.name);
        if (input.file.extension() == ".data")
            test::WriteCompleteData(input.file, library.images, 1, "x");
        else
            test::WriteCompleteWzl(input.file, library.images);
        inputs.push_back(input);
    }
    const fs::path site = dir_ / "site";
    BuildMiniSite(inputs, site, "pw");
    for (const MiniSiteInput& input : inputs)
        StripImageLibrary(input.file, GamePathResolver(dir_ / "stripped").Resolve(input.name));
    // The folder exists but holds no library, so the first part merged for each library has to
    // create its files.
    fs::create_directories(dir_ / "empty");

    TMiniResFilePackage package;
    package.LoadPackageFromFile(site / "MiniVer.db", "pw");
    ASSERT_TRUE(package.Inited());
    struct Part {
        // Points into the loaded package, which must therefore outlive the list of parts.
        TImageFilePartInfo* info;
        std::int32_t part;
    };
    std::vector<Part> parts;
    std::uint64_t images = 0;
    package.EachImage([&](const std::string&, TImageFilePartInfo& info) {
        images += static_cast<std::uint64_t>(info.ImageCount());
        for (std::int32_t p = 0; p < info.PartCount(); ++p)
            parts.push_back({&info, p});
    });
    const GamePathResolver siteFiles(site);
    // A fixed seed gives the same random numbers on each run, so a failure can be repeated.
    std::mt19937 random(2024);
    for (const char* folder : {"stripped", "empty"}) {
        const GamePathResolver game(dir_ / folder);
        std::shuffle(parts.begin(), parts.end(), random);
        // The second pass merges the same parts again and expects false for each, as their records
        // are already there.
        for (const bool again : {false, true}) {
            for (const Part& part : parts) {
                std::int32_t first = 0, last = 0;
                // Turns the part number into the range of image numbers that the merge needs, and
                // fails for a part it does not know.
                ASSERT_TRUE(part.info->GetPartIndex(part.part, first, last));
                const Bytes data =
                    ReadBytes(siteFiles.Resolve(SitePartPath(part.info->FileName(), part.part)));
                // True means that the part was newly merged. The answer must come from the library
                // on disk, since the call gets no part state: in the second folder the parts are
                // already marked PsOk, yet the first merge must still return true.
                EXPECT_EQ(MergeImagePart(game, part.info->FileName(), first, last,
                                         part.info->ImageCount(), part.info->Format(), data,
                                         part.info->DataHeader()),
                          !again)
                    << folder << " " << part.info->FileName() << " part " << part.part;
                part.info->SetPartStat(part.part, TPartState::PsOk);
            }
        }
        // The comparison comes after both passes, so it also shows that a repeated merge changed
        // no record.
        for (const MiniSiteInput& input : inputs) {
            const ImageLibraryReader original(input.file);
            const ImageLibraryReader merged(game.Resolve(input.name));
            // These two checks end the test early, so the loop below does not ask for records that
            // are missing or out of range.
            ASSERT_EQ(merged.Counts().missing, 0u) << folder << " " << input.name;
            ASSERT_EQ(merged.ImageCount(), original.ImageCount());
            for (std::int32_t i = 0; i < original.ImageCount(); ++i)
                ASSERT_EQ(merged.ReadRecord(i), original.ReadRecord(i))
                    << folder << " " << input.name << " image " << i;
        }
    }
    std::cout
        << "round trip: " << libraries.size() << " libraries, " << images << " images, "
        << parts.size() << " parts merged in random order into a stripped and an empty "
        << "game folder; every record equals the complete library's, and every part merged again "
        << "answers already present\n";
}

} // namespace
} // namespace kelp
