/*
 * Tests how parts, each a run of consecutive images, are merged into .wzl and .data libraries on
 * disk. Each test builds images, encodes some of them with PartOf, merges them in a scratch game
 * folder and reads the files back to check offsets and bytes. An index entry is -1 while its image
 * is missing, 0 for an empty slot, and otherwise the file offset of the record. The last tests
 * stop a merge after each possible number of written bytes and require that a second run completes
 * it.
 */
#include "base/byte_cursor.h"
#include "format/cipher/edcode.h"
#include "format/cipher/fixed_keys.h"
#include "format/resources/image_library.h"
#include "format/resources/image_library_reader.h"
#include "format/resources/image_merge.h"
#include "format/resources/image_part_file.h"
#include "format/resources/library_file.h"
#include "image_library_fixture.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp {
namespace {

using test::LibraryImages;
using test::Pattern;
using test::RandomImages;
using test::ReadBytes;
using test::WriteBytes;

// Reads four bytes, low byte first, without looking at the size, so callers must have made sure
// that the file reaches at + 4.
std::int32_t EntryAt(ByteView file, std::uint64_t at) {
    return LoadLe<std::int32_t>(file.data() + at);
}

// Both ends are included, hence the + 1: 0 and 99 give a part of 100 images. The views only borrow
// the records, so images must outlive the encoding.
Bytes PartOf(const LibraryImages& images, std::size_t first, std::size_t last) {
    const std::vector<ByteView> views(images.begin() + static_cast<std::ptrdiff_t>(first),
                                      images.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    return EncodeImagePart(views);
}

// Every field gets a value of its own, so that a field written at the wrong offset shows up in the
// layout test.
TPackDataHeader SampleHeader(std::int32_t imageCount, std::int32_t indexOffSet = 0) {
    TPackDataHeader header;
    WriteShortString(header.Title, "Hum");
    header.ImageCount = imageCount;
    header.IndexOffSet = indexOffSet;
    header.XVersion = 1;
    WriteShortString(header.Password, "secret");
    return header;
}

Bytes SealedHeader(std::int32_t imageCount, std::int32_t indexOffSet = 0) {
    const auto sealed = TWMPackageImages::SealHeader(SampleHeader(imageCount, indexOffSet));
    return Bytes(sealed.begin(), sealed.end());
}

// The envelope adds its 8-byte vector to the 72 plain bytes, which gives the 80 bytes a .data file
// starts with.
TEST(PackDataHeader, SealedUnderTheImageHeaderPasswordAt72PlainBytes) {
    const TPackDataHeader header = SampleHeader(1000, 4321);
    const auto sealed = TWMPackageImages::SealHeader(header);
    EXPECT_EQ(sealed.size(), 80u);
    const Bytes plain = DecryptBuffer(sealed, keys::kImageHeaderPassword);
    ASSERT_EQ(plain.size(), 72u);
    EXPECT_EQ(plain[0], 3);
    EXPECT_EQ(std::string(AsChars(ByteView(plain).subspan(1, 3))), "Hum");
    // Fixed positions inside the plain header: image count at 44, index offset at 48, version at
    // 52, and the password in the last 18 bytes from 54.
    EXPECT_EQ(LoadLe<std::int32_t>(plain.data() + 44), 1000);
    EXPECT_EQ(LoadLe<std::int32_t>(plain.data() + 48), 4321);
    EXPECT_EQ(LoadLe<std::uint16_t>(plain.data() + 52), 1);
    EXPECT_EQ(ReadShortString(ByteView(plain).subspan(54, 18)), "secret");

    const TPackDataHeader back = TWMPackageImages::ReadFileHeader(sealed);
    // Compared in encoded form, which covers all the encoded fields at once.
    EXPECT_EQ(back.Encode(), header.Encode());
    // One byte short of a full header must be refused, not read as far as it goes.
    EXPECT_THROW(TWMPackageImages::ReadFileHeader(ByteView(sealed).first(79)), FormatError);

    // on streams: written over the first 80 bytes, read from them
    std::stringstream stream(std::string(100, 'x'));
    TWMPackageImages::WriteHeader(stream, header);
    EXPECT_EQ(stream.str().size(), 100u);
    EXPECT_EQ(stream.str().substr(80), std::string(20, 'x'));
    stream.seekg(0);
    EXPECT_EQ(TWMPackageImages::ReadFileHeader(stream).Encode(), header.Encode());
    std::istringstream shortStream(stream.str().substr(0, 50));
    EXPECT_THROW(TWMPackageImages::ReadFileHeader(shortStream), FormatError);
}

class ImageMerge : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = test::ScratchFolder("kelp-merge-" + std::to_string(::getpid()));
        // An earlier process with the same id may have died before TearDown, and its files would
        // look like an existing library.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "game");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Game(const std::string& relative = "") const { return dir_ / "game" / relative; }

    // Takes the name with backslashes, as the tests write game paths, and resolves it below the
    // game folder. The result is true when the part was written and false when its images were
    // already there; bad input throws.
    bool Merge(std::string_view name, std::int32_t first, std::int32_t last,
               std::int32_t imageCount, TWZLDATAFormat format, ByteView part,
               ByteView header = {}) {
        return MergeImagePart(GamePathResolver(Game()), name, first, last, imageCount, format, part,
                              header);
    }

    fs::path dir_;
};

// Part 0 of a new 1000-image .data library, then part 1: the layout header | part 0 | index |
// part 1, the table written once and then only changed in place.
TEST_F(ImageMerge, DataLibraryLayout) {
    const LibraryImages images = RandomImages(1000, 7, 60);
    // The offset 123456 is deliberately wrong for this file: the merge has to replace it with the
    // real place of the index.
    const Bytes header = SealedHeader(1000, 123456);
    ASSERT_TRUE(
        Merge("Data\\Hum.data", 0, 99, 1000, TWZLDATAFormat::wDATA, PartOf(images, 0, 99), header));
    Bytes file = ReadBytes(Game("Data/Hum.data"));
    // Sum of the record sizes in part 0. Records start at 80, so the index must start at 80 +
    // records.
    std::uint64_t records = 0;
    for (std::size_t i = 0; i < 100; ++i)
        records += images[i].size();
    const TPackDataHeader written = TWMPackageImages::ReadFileHeader(file);
    EXPECT_EQ(static_cast<std::uint64_t>(written.IndexOffSet), 80 + records);
    EXPECT_EQ(written.ImageCount, 1000);
    EXPECT_EQ(written.XVersion, 1);
    EXPECT_EQ(ReadShortString(written.Password), "secret");
    // The index has room for all 1000 images from the start, 4 bytes each, although only 100 are
    // in.
    ASSERT_EQ(file.size(), 80 + records + 4000);
    std::uint64_t at = 80;
    for (std::size_t i = 0; i < 100; ++i) {
        // Walks the entries with a running offset: each record must begin where the one before it
        // ended, and an empty image leaves the offset alone.
        const std::int32_t e = EntryAt(file, written.IndexOffSet + 4 * i);
        if (images[i].empty()) {
            EXPECT_EQ(e, 0) << i;
            continue;
        }
        EXPECT_EQ(static_cast<std::uint64_t>(e), at) << i;
        EXPECT_TRUE(std::equal(images[i].begin(), images[i].end(), file.begin() + e)) << i;
        at += images[i].size();
    }
    // Images of parts not merged yet are marked -1, which keeps them apart from empty slots with
    // 0.
    for (std::size_t i = 100; i < 1000; ++i)
        ASSERT_EQ(EntryAt(file, written.IndexOffSet + 4 * i), -1) << i;

    ASSERT_TRUE(Merge("Data\\Hum.data", 100, 199, 1000, TWZLDATAFormat::wDATA,
                      PartOf(images, 100, 199), header));
    const Bytes second = ReadBytes(Game("Data/Hum.data"));
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 80, second.begin()))
        << "the header is not rewritten";
    // The second part goes behind the index, because the index cannot move without rewriting the
    // header.
    const std::uint64_t tableEnd = 80 + records + 4000;
    std::uint64_t tail = tableEnd;
    for (std::size_t i = 100; i < 200; ++i) {
        const std::int32_t e = EntryAt(second, written.IndexOffSet + 4 * i);
        if (images[i].empty()) {
            EXPECT_EQ(e, 0);
            continue;
        }
        EXPECT_EQ(static_cast<std::uint64_t>(e), tail) << i;
        tail += images[i].size();
    }
    EXPECT_EQ(second.size(), tail);
    // The records of part 0 stay byte for byte where they were, so their old entries remain valid.
    EXPECT_TRUE(
        std::equal(file.begin() + 80, file.begin() + written.IndexOffSet, second.begin() + 80));
    EXPECT_EQ(EntryAt(second, written.IndexOffSet + 4 * 200), -1);

    // again: present, nothing written
    EXPECT_FALSE(Merge("Data\\Hum.data", 100, 199, 1000, TWZLDATAFormat::wDATA,
                       PartOf(images, 100, 199), header));
    EXPECT_EQ(ReadBytes(Game("Data/Hum.data")), second);
}

TEST_F(ImageMerge, WzlLibraryCreatedWithBothHeaders) {
    const LibraryImages images = RandomImages(30, 9, 40);
    ASSERT_TRUE(
        Merge("Data\\Prguse.wzl", 10, 19, 30, TWZLDATAFormat::wWZL, PartOf(images, 10, 19)));
    const Bytes wzl = ReadBytes(Game("Data/Prguse.wzl"));
    const Bytes wzx = ReadBytes(Game("Data/Prguse.wzx"));
    // A short string starts with its length, so the 26 characters of the title occupy bytes 1 to
    // 26 and the rest of the field up to 44 is zero.
    EXPECT_EQ(wzl[0], 26);
    EXPECT_EQ(std::string(AsChars(ByteView(wzl).subspan(1, 26))), "KelpGameEngineMiniResource");
    EXPECT_TRUE(std::all_of(wzl.begin() + 27, wzl.begin() + 44, [](auto b) { return b == 0; }));
    EXPECT_EQ(EntryAt(wzl, 44), 30);
    EXPECT_TRUE(std::all_of(wzl.begin() + 48, wzl.begin() + 64, [](auto b) { return b == 0; }));
    // A 48-byte header plus 30 entries of 4 bytes; the .wzl itself has a 64-byte header, where the
    // first record starts.
    ASSERT_EQ(wzx.size(), 48u + 120);
    EXPECT_TRUE(std::all_of(wzx.begin(), wzx.begin() + 44, [](auto b) { return b == 0; }));
    EXPECT_EQ(EntryAt(wzx, 44), 30);
    std::uint64_t at = 64;
    for (std::size_t i = 0; i < 30; ++i) {
        const std::int32_t e = EntryAt(wzx, 48 + 4 * i);
        // Only images 10 to 19 were merged. Among them image 12 is empty, since RandomImages
        // leaves every 13th slot empty, so both kinds of entry occur.
        if (i < 10 || i >= 20) {
            EXPECT_EQ(e, -1) << i;
        } else if (images[i].empty()) {
            EXPECT_EQ(e, 0) << i;
        } else {
            EXPECT_EQ(static_cast<std::uint64_t>(e), at) << i;
            at += images[i].size();
        }
    }
    EXPECT_EQ(wzl.size(), at);
}

TEST_F(ImageMerge, WzlWithoutItsIndexGetsANewOneAndKeepsItsRecords) {
    // These bytes form no valid header, which shows that the merge keeps an existing .wzl without
    // rewriting its start.
    const Bytes existing = Pattern(500, 4);
    WriteBytes(Game("Data/Prguse.wzl"), existing);
    const LibraryImages images = RandomImages(20, 5, 30, 0);
    ASSERT_TRUE(Merge("Data\\Prguse.wzl", 0, 9, 20, TWZLDATAFormat::wWZL, PartOf(images, 0, 9)));
    const Bytes wzl = ReadBytes(Game("Data/Prguse.wzl"));
    const Bytes wzx = ReadBytes(Game("Data/Prguse.wzx"));
    EXPECT_TRUE(std::equal(existing.begin(), existing.end(), wzl.begin()));
    // The first new record is appended at the old end, 500. Entry 10, at 48 + 40, belongs to the
    // next part and stays -1.
    EXPECT_EQ(EntryAt(wzx, 48), 500);
    EXPECT_EQ(EntryAt(wzx, 48 + 40), -1);
    EXPECT_EQ(wzx.size(), 48u + 80);
}

// Entries a short .wzx lacks read as empty slots: a part touching them is present; a part
// within the entries it holds is merged and the index grows to its full length.
TEST_F(ImageMerge, ShortWzxCountsItsMissingEntriesAsPresent) {
    const LibraryImages images = RandomImages(20, 6, 30, 0);
    WriteBytes(Game("Data/Prguse.wzl"), Pattern(64));
    Bytes wzx = EncodeWzxHeader("", 20);
    for (int i = 0; i < 12; ++i)
        AppendLe(wzx, std::int32_t{-1});
    WriteBytes(Game("Data/Prguse.wzx"), wzx);
    // The part covers entries 10 to 19, but the index ends after entry 11. The absent ones read as
    // 0 and count as present, so the whole part is turned down and the index stays as it was.
    EXPECT_FALSE(
        Merge("Data\\Prguse.wzl", 10, 19, 20, TWZLDATAFormat::wWZL, PartOf(images, 10, 19)));
    EXPECT_EQ(ReadBytes(Game("Data/Prguse.wzx")), wzx);
    ASSERT_TRUE(Merge("Data\\Prguse.wzl", 0, 9, 20, TWZLDATAFormat::wWZL, PartOf(images, 0, 9)));
    const Bytes grown = ReadBytes(Game("Data/Prguse.wzx"));
    ASSERT_EQ(grown.size(), 48u + 80);
    // After the growth, entries 10 and 11 keep their -1, while 12 to 19 are filled with 0, the
    // value they were read as before.
    EXPECT_EQ(EntryAt(grown, 48), 64);
    EXPECT_EQ(EntryAt(grown, 48 + 4 * 10), -1);
    EXPECT_EQ(EntryAt(grown, 48 + 4 * 12), 0);
    EXPECT_EQ(EntryAt(grown, 48 + 4 * 19), 0);
}

TEST_F(ImageMerge, EmptyAndShortPartsGiveEmptySlots) {
    // Five views of no bytes, so the part holds five images of length zero.
    const std::vector<ByteView> zeros(5);
    ASSERT_TRUE(Merge("a.wzl", 0, 4, 10, TWZLDATAFormat::wWZL, EncodeImagePart(zeros)));
    Bytes wzx = ReadBytes(Game("a.wzx"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(EntryAt(wzx, 48 + 4 * i), 0);
    // Empty images add no record, so the library is just its 64-byte header.
    EXPECT_EQ(fs::file_size(Game("a.wzl")), 64u);
    // Entries of 0 count as present, so the same part is not merged twice.
    EXPECT_FALSE(Merge("a.wzl", 0, 4, 10, TWZLDATAFormat::wWZL, EncodeImagePart(zeros)));

    // a part that ends after two of its five images, one with half a length field
    const Bytes two[] = {Pattern(7), Pattern(9)};
    const std::vector<ByteView> views(std::begin(two), std::end(two));
    Bytes part = EncodeImagePart(views);
    part.push_back(1);
    ASSERT_TRUE(Merge("a.wzl", 5, 9, 10, TWZLDATAFormat::wWZL, part));
    wzx = ReadBytes(Game("a.wzx"));
    // The record of 7 bytes lands at 64 and the next at 64 + 7 = 71. Images 7 to 9 are not in the
    // part and become empty slots, not missing ones, so they will not be merged later.
    EXPECT_EQ(EntryAt(wzx, 48 + 20), 64);
    EXPECT_EQ(EntryAt(wzx, 48 + 24), 71);
    for (int i = 7; i < 10; ++i)
        EXPECT_EQ(EntryAt(wzx, 48 + 4 * i), 0);
}

// A bad part is refused before any file or folder is made.
TEST_F(ImageMerge, BadPartsTouchNothing) {
    Bytes badMagic = PartOf(RandomImages(5, 1, 10), 0, 4);
    badMagic[0] ^= 1;
    try {
        Merge("New\\a.data", 0, 4, 5, TWZLDATAFormat::wDATA, badMagic, SealedHeader(5));
        FAIL() << "a part without its magic was merged";
    } catch (const FormatError& e) {
        // The message is compared in full, so changing its wording breaks this test.
        EXPECT_EQ(std::string(e.what()), "校验失败 Part !");
    }
    // Three more malformed parts: a negative length, a length of 10 with only 9 bytes behind it,
    // and two stray bytes.
    Bytes negative;
    AppendLe(negative, kImagePartMagic);
    AppendLe(negative, std::int32_t{-4});
    Bytes pastEnd;
    AppendLe(pastEnd, kImagePartMagic);
    AppendLe(pastEnd, std::int32_t{10});
    Append(pastEnd, Pattern(9));
    for (const Bytes& part : {negative, pastEnd, Bytes{0xDD, 0xEE}}) {
        EXPECT_THROW(Merge("New\\a.wzl", 0, 4, 5, TWZLDATAFormat::wWZL, part), FormatError);
        EXPECT_THROW(Merge("New\\a.data", 0, 4, 5, TWZLDATAFormat::wDATA, part, SealedHeader(5)),
                     FormatError);
    }
    // a new .data library needs its header
    EXPECT_THROW(Merge("New\\a.data", 0, 4, 5, TWZLDATAFormat::wDATA,
                       PartOf(RandomImages(5, 1, 10), 0, 4), Pattern(40)),
                 FormatError);
    // The folder counts too: every check has to come before the first directory is created.
    EXPECT_FALSE(fs::exists(Game("New")));

    const Bytes good = PartOf(RandomImages(5, 1, 10), 0, 4);
    // In turn: first below zero, last before first, last equal to the count and so one too far,
    // and a count whose index would take 0x20000000 * 4 = 2^31 bytes, more than a signed 32-bit
    // offset can hold.
    const std::tuple<std::int32_t, std::int32_t, std::int32_t> ranges[] = {
        {-1, 4, 5}, {3, 2, 5}, {0, 5, 5}, {0, 4, 0x20000000}};
    for (const auto& [first, last, count] : ranges)
        EXPECT_THROW(Merge("New\\a.wzl", first, last, count, TWZLDATAFormat::wWZL, good),
                     FormatError)
            << first << ".." << last << " of " << count;
    EXPECT_THROW(Merge("New\\a.wzl", 0, 4, 5, TWZLDATAFormat::wNone, good), FormatError);
    // A name that climbs out of the game folder or starts with a drive has its own error type,
    // apart from FormatError.
    EXPECT_THROW(Merge("..\\a.wzl", 0, 4, 5, TWZLDATAFormat::wWZL, good), UnsafePathError);
    EXPECT_THROW(Merge("C:\\a.wzl", 0, 4, 5, TWZLDATAFormat::wWZL, good), UnsafePathError);
    EXPECT_FALSE(fs::exists(Game("New")));
    // This is where "..\a.wzl" would have landed, one level above the game folder.
    EXPECT_FALSE(fs::exists(dir_ / "a.wzl"));
    EXPECT_FALSE(fs::exists(dir_ / "a.wzx"));
}

TEST_F(ImageMerge, NamesMatchExistingFilesRegardlessOfCase) {
    const LibraryImages images = RandomImages(10, 2, 20, 0);
    WriteBytes(Game("DATA/PRGUSE.WZL"), Pattern(64));
    Bytes wzx = EncodeWzxHeader("", 10);
    for (int i = 0; i < 10; ++i)
        AppendLe(wzx, std::int32_t{-1});
    WriteBytes(Game("DATA/prguse.WZX"), wzx);
    ASSERT_TRUE(Merge("Data\\Prguse.wzl", 0, 9, 10, TWZLDATAFormat::wWZL, PartOf(images, 0, 9)));
    EXPECT_EQ(EntryAt(ReadBytes(Game("DATA/prguse.WZX")), 48), 64);
    // Still one folder and two files: the merge found DATA and its contents and did not create
    // Data beside it on a file system that tells case apart.
    EXPECT_EQ(std::distance(fs::directory_iterator(Game()), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(Game("DATA")), fs::directory_iterator()), 2);
}

TEST_F(ImageMerge, DataFileShorterThanItsHeaderFails) {
    // One byte less than the 80-byte header, so the existing file cannot be identified and is
    // refused, not reset.
    WriteBytes(Game("a.data"), Pattern(79));
    EXPECT_THROW(Merge("a.data", 0, 0, 1, TWZLDATAFormat::wDATA, PartOf({Pattern(3)}, 0, 0),
                       SealedHeader(1)),
                 FormatError);
}

// An index that starts inside the header, or does not fit the file, is cut short: the file
// starts again. Read as the index, the 80 enciphered header bytes of a file left by an
// interrupted first merge would refuse every part of a library of up to 20 images forever.
TEST_F(ImageMerge, DataIndexOutsideTheFileResetsTheLibrary) {
    const LibraryImages images = RandomImages(20, 3, 25, 0);
    struct Case {
        const char* what;
        std::int32_t indexOffSet;
        std::size_t tail;
    };
    // The index of 20 images takes 80 bytes. At offset 0 it would fit an 80-byte file exactly, and
    // at 40 it would end at 120 of 280, so a check of the end alone is not enough. At 150 it would
    // end at 230, past the file's 180 bytes.
    const Case cases[] = {{"left at 80 bytes, offset 0", 0, 0},
                          {"offset inside the header", 40, 200},
                          {"negative offset", -8, 200},
                          {"index past the end", 150, 100}};
    for (const Case& c : cases) {
        Bytes file = SealedHeader(20, c.indexOffSet);
        Append(file, Pattern(c.tail, 9));
        WriteBytes(Game("Data/Hum.data"), file);
        ASSERT_TRUE(Merge("Data\\Hum.data", 0, 9, 20, TWZLDATAFormat::wDATA, PartOf(images, 0, 9),
                          SealedHeader(20)))
            << c.what;
        const Bytes after = ReadBytes(Game("Data/Hum.data"));
        const TPackDataHeader header = TWMPackageImages::ReadFileHeader(after);
        EXPECT_EQ(header.ImageCount, 20) << c.what;
        std::uint64_t records = 0;
        for (std::size_t i = 0; i < 10; ++i)
            records += images[i].size();
        EXPECT_EQ(static_cast<std::uint64_t>(header.IndexOffSet), 80 + records) << c.what;
        // Header, ten records and a new 80-byte index, with nothing left of the old tail.
        EXPECT_EQ(after.size(), 80 + records + 80) << c.what;
        EXPECT_EQ(EntryAt(after, header.IndexOffSet), 80) << c.what;
        EXPECT_EQ(EntryAt(after, header.IndexOffSet + 40), -1) << c.what;
    }
}

// A new library's files are made beside it under names no one could have planted a link at.
TEST_F(ImageMerge, NewFilesNeverGoThroughAPlantedLink) {
    // Lies outside the game folder; it would change if a merge opened one of the links below for
    // writing.
    const fs::path victim = dir_ / "victim";
    WriteBytes(victim, Pattern(10, 1));
    fs::create_directories(Game("Data"));
    for (const char* name : {"Lib.wzl.kelp-new", "Lib.wzx.kelp-new", "Hum.data.kelp-new"})
        fs::create_symlink(victim, Game("Data") / name);
    const LibraryImages images = RandomImages(4, 5, 30);
    ASSERT_TRUE(Merge("Data\\Lib.wzl", 0, 3, 4, TWZLDATAFormat::wWZL, PartOf(images, 0, 3)));
    ASSERT_TRUE(Merge("Data\\Hum.data", 0, 3, 4, TWZLDATAFormat::wDATA, PartOf(images, 0, 3),
                      SealedHeader(4)));
    EXPECT_EQ(ReadBytes(victim), Pattern(10, 1));
    // The links must not block the merge either: all four images are in. With so few images,
    // RandomImages leaves none empty.
    EXPECT_EQ(ImageLibraryReader(Game("Data/Lib.wzl")).Counts().present, 4u);
    EXPECT_EQ(ImageLibraryReader(Game("Data/Hum.data")).Counts().present, 4u);
}

// Crash consistency: the merge is stopped after every number of bytes it writes (a cut inside
// a record, between the records and the index, between the index and the header, ...), then
// run again in full. Every entry must then point at its whole record, and the part must be in.
class InterruptedMerge : public ImageMerge, public testing::WithParamInterface<TWZLDATAFormat> {
protected:
    // The budget is not part of the fixture, so a test that ends early would leave it set for the
    // next one. It is lifted first, then the folder is removed.
    void TearDown() override {
        SetWriteBudget(std::nullopt);
        ImageMerge::TearDown();
    }

    std::string Name() const {
        return GetParam() == TWZLDATAFormat::wDATA ? "Data\\Lib.data" : "Data\\Lib.wzl";
    }
    fs::path LibraryFile() const {
        return Game(GetParam() == TWZLDATAFormat::wDATA ? "Data/Lib.data" : "Data/Lib.wzl");
    }

    // Parts are numbered from 0 with eight images each: part 1 covers images 8 to 15.
    bool MergePart(std::size_t part) {
        const auto first = static_cast<std::int32_t>(part * kPerPart);
        return Merge(Name(), first, first + kPerPart - 1, kImages, GetParam(),
                     PartOf(images_, static_cast<std::size_t>(first),
                            static_cast<std::size_t>(first + kPerPart - 1)),
                     header_);
    }

    // Every entry is -1 or leads to its own record; the parts in `in` have every entry set.
    void ExpectConsistent(const std::vector<std::size_t>& in, const std::string& where) {
        // no library, a .wzl without its index, or a .data index that the next merge resets:
        // nothing is indexed yet
        fs::path index = LibraryFile();
        index.replace_extension(".wzx");
        if (!fs::exists(LibraryFile()) ||
            (GetParam() == TWZLDATAFormat::wWZL && !fs::exists(index))) {
            ASSERT_TRUE(in.empty()) << where;
            return;
        }
        const ImageLibraryReader library(LibraryFile());
        // An index that does not fit is acceptable only while no part is in, because the next
        // merge starts such a file again and would drop its images.
        if (!library.IndexFits()) {
            ASSERT_TRUE(in.empty()) << where;
            return;
        }
        ASSERT_EQ(library.Entries().size(), static_cast<std::size_t>(kImages)) << where;
        for (std::int32_t i = 0; i < kImages; ++i) {
            const std::int32_t e = library.Entry(i);
            // Image 9 belongs to part 9 / 8 = 1.
            const bool merged =
                std::find(in.begin(), in.end(), static_cast<std::size_t>(i) / kPerPart) != in.end();
            // Missing is fine for a part that was cut off, but not for one that was merged. An
            // entry that is set gets checked in either case, so a half-merged part may show only
            // whole records.
            if (e == kMissingImage) {
                ASSERT_FALSE(merged) << where << ": image " << i << " missing";
                continue;
            }
            const Bytes& expected = images_[static_cast<std::size_t>(i)];
            if (expected.empty()) {
                ASSERT_EQ(e, 0) << where << ": image " << i;
                continue;
            }
            ASSERT_GT(e, 0) << where << ": image " << i;
            ASSERT_LE(static_cast<std::uint64_t>(e) + expected.size(), library.LibrarySize())
                << where << ": image " << i << " points at bytes never written";
            // Comparing the bytes catches an entry written before its record, which could point at
            // a valid range with other content.
            ASSERT_EQ(library.ReadAt(static_cast<std::uint64_t>(e), expected.size()), expected)
                << where << ": image " << i;
        }
    }

    // Runs prepare, then merges part 1 with the budget, then again; for every budget.
    void CheckEveryCut(const std::function<void()>& prepare, const std::vector<std::size_t>& before,
                       const std::string& scenario) {
        prepare();
        // A budget of 2^40 bytes never runs out here; what has been used up of it afterwards is
        // the number of bytes a full merge writes.
        SetWriteBudget(std::uint64_t{1} << 40);
        ASSERT_TRUE(MergePart(1));
        const std::uint64_t total = (std::uint64_t{1} << 40) - *WriteBudget();
        SetWriteBudget(std::nullopt);
        std::vector<std::size_t> after = before;
        after.push_back(1);
        // Stops below total, since a budget of exactly total would let the merge finish and
        // nothing would be thrown.
        for (std::uint64_t budget = 0; budget < total; ++budget) {
            const std::string where = scenario + ", cut after " + std::to_string(budget) + " of " +
                                      std::to_string(total) + " bytes";
            // Each cut starts from the same prepared state, without files from the cut before.
            fs::remove_all(Game("Data"));
            prepare();
            SetWriteBudget(budget);
            EXPECT_THROW(MergePart(1), InterruptedWrite) << where;
            // Lifted before the checks, because the repeated merge has to write without a limit.
            SetWriteBudget(std::nullopt);
            std::error_code ec;
            // A very early cut may come before the folder exists. With ec the iterator is then
            // simply empty instead of throwing.
            for (const auto& entry : fs::directory_iterator(Game("Data"), ec))
                ASSERT_NE(entry.path().filename().string().front(), '.')
                    << where << ": " << entry.path() << " left behind";
            ExpectConsistent(before, where);
            // The result is not looked at; the check below decides whether the part is in.
            MergePart(1);
            ExpectConsistent(after, where + ", then merged again");
            // A failed ASSERT leaves only the function it stands in, so without this the loop
            // would go on through all remaining cuts.
            if (HasFatalFailure())
                return;
        }
    }

    // Three parts of eight images, of which part 1 is the one interrupted.
    static constexpr std::int32_t kImages = 24;
    static constexpr std::int32_t kPerPart = 8;
    // Records of at most 12 bytes, since every written byte costs a full round in CheckEveryCut.
    // Each fifth image is empty, so every part has entries of both kinds.
    const LibraryImages images_ = RandomImages(kImages, 21, 12, 5);
    const Bytes header_ = SealedHeader(kImages, 0);
};

TEST_P(InterruptedMerge, NewLibrary) {
    CheckEveryCut([] {}, {}, "new library");
}

TEST_P(InterruptedMerge, LibraryWithAPartIn) {
    // Part 0 has to survive every cut, so its entries are checked before and after the repeated
    // merge.
    CheckEveryCut([this] { ASSERT_TRUE(MergePart(0)); }, {0}, "second part");
}

TEST_P(InterruptedMerge, StrippedOrCutShortLibrary) {
    CheckEveryCut(
        [this] {
            if (GetParam() == TWZLDATAFormat::wDATA) {
                // Index offset 0 lies inside the header, so the merge must discard this file and
                // start again, whatever the 30 bytes behind it are.
                Bytes cut = SealedHeader(kImages, 0);
                Append(cut, Pattern(30));
                WriteBytes(LibraryFile(), cut);
            } else {
                WriteBytes(LibraryFile(), Pattern(64)); // no .wzx
            }
        },
        {}, "library to repair");
}

// What another library left: a .wzx without its .wzl, or a .data file of other bytes.
TEST_P(InterruptedMerge, LeftoversOfAnotherLibrary) {
    CheckEveryCut(
        [this] {
            if (GetParam() == TWZLDATAFormat::wDATA) {
                // The first 80 bytes are no header sealed by these tests, and the merge must still
                // end with a complete library.
                WriteBytes(LibraryFile(), Pattern(300, 77));
                return;
            }
            // Entries 64, 74, 84 and so on make every image look present. If this index were still
            // in place once a new .wzl appears, they would lead to wrong bytes or past its end,
            // which ExpectConsistent reports.
            Bytes stale = EncodeWzxHeader("", kImages);
            for (std::int32_t i = 0; i < kImages; ++i)
                AppendLe(stale, 64 + 10 * i);
            fs::path index = LibraryFile();
            WriteBytes(index.replace_extension(".wzx"), stale);
        },
        {}, "leftovers");
}

INSTANTIATE_TEST_SUITE_P(Formats, InterruptedMerge,
                         testing::Values(TWZLDATAFormat::wWZL, TWZLDATAFormat::wDATA),
                         [](const auto& info) {
                             // Becomes the end of the test name, so a failure shows which format
                             // broke.
                             return info.param == TWZLDATAFormat::wWZL ? "wzl" : "data";
                         });

} // namespace
} // namespace kelp
