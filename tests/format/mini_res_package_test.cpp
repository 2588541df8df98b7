/*
 * Encodes resource packages with the writer, loads them with TMiniResFilePackage and checks
 * lookups, password handling and the refusal of damaged data. A package body lists libraries, then
 * files, then an encrypted password digest, and is zlib-compressed as a whole. Each library
 * carries a blob that becomes a TImageFilePartInfo, which divides its images into parts and keeps
 * a state and a request time for each part. Many tests check that a load which throws leaves the
 * object as it was, so one package is often loaded more than once.
 */
#include "base/byte_cursor.h"
#include "base/format_error.h"
#include "base/md5.h"
#include "base/tick_count.h"
#include "base/zlib_stream.h"
#include "format/cipher/edcode.h"
#include "format/resources/mini_res_package.h"
#include "format/resources/mini_res_writer.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelp {
namespace {

using test::Pattern;

// Serves both as the digest of the libraries and, once encrypted, as a password digest in the test
// of cut packages.
constexpr std::string_view kDigest = "0123456789ABCDEF0123456789ABCDEF";

// The ends are the index of the last image in each part. With 250 images, {99, 199, 249} gives the
// parts 0-99, 100-199 and 200-249.
Bytes WzlBlob(std::int32_t imageCount, std::vector<std::int32_t> ends) {
    return EncodePartInfoBlob(TWZLDATAFormat::wWZL, kDigest, imageCount, ends);
}

// Prguse: 250 images in parts of 100; Hum: a .data library of 30 images in one part.
std::vector<PackageImage> Libraries() {
    return {{"Data\\Prguse.wzl", WzlBlob(250, {99, 199, 249})},
            {"Data\\Hum.data",
             EncodePartInfoBlob(TWZLDATAFormat::wDATA, kDigest, 30, {{29}}, Pattern(80, 3))}};
}

// The second string is the value the file table returns for the name. The names mix upper and
// lower case, and the step sound exists in two formats, for the lookup tests.
std::vector<PackageFile> Files() {
    return {{"Map\\0.map", "AAAA"},
            {"Wav\\Hit.mp3", "BBBB"},
            {"wav\\step.wav", "CCCC"},
            {"Wav\\step.ogg", "DDDD"}};
}

std::vector<PackageFile> OneFile(std::string name) {
    return {{std::move(name), "x"}};
}

TEST(PasswordDigest, IsUpperHexMd5OfTheAnsiBytes) {
    EXPECT_EQ(PasswordDigest(""), "D495655882F9D46F63A4F23FEACB0C09");
    EXPECT_EQ(PasswordDigest("abc"), "90DAD17FCFF9DC007EECF3757E79146E");
    // The digest is taken over the GBK bytes, not over the UTF-8 of the source text, so the
    // password gives the same result as on a Chinese Windows system.
    const std::uint8_t gbk[] = {0xC3, 0xDC, 0xC2, 0xEB}; // 密码
    EXPECT_EQ(PasswordDigest("密码"), Md5Hex(gbk));
}

TEST(MiniResPackage, LoadsLibrariesFilesAndParts) {
    TMiniResFilePackage package;
    // The password check is on unless SetCheckPassword turns it off.
    EXPECT_TRUE(package.CheckPassword());
    EXPECT_FALSE(package.Inited());
    package.LoadPackageFromStream(EncodeMiniResPackage(Libraries(), Files(), "密码"), "密码");
    ASSERT_TRUE(package.Inited());

    TImageFilePartInfo* prguse = nullptr;
    ASSERT_TRUE(package.TryGetImagePartInfo("Data\\Prguse.wzl", prguse));
    EXPECT_EQ(prguse->FileName(), "Data\\Prguse.wzl");
    EXPECT_EQ(prguse->Format(), TWZLDATAFormat::wWZL);
    EXPECT_EQ(prguse->ImageCount(), 250);
    EXPECT_EQ(prguse->PartCount(), 3);
    EXPECT_EQ(prguse->MD5(), kDigest);
    // the image key drops whatever extension the asking name has
    for (const char* name : {"data\\prguse.wzl12", "DATA\\PRGUSE.DATA3", "Data\\Prguse"}) {
        TImageFilePartInfo* same = nullptr;
        EXPECT_TRUE(package.TryGetImagePartInfo(name, same)) << name;
        // The same pointer has to come back, so part states set through one spelling of the name
        // are seen through the others.
        EXPECT_EQ(same, prguse) << name;
    }
    TImageFilePartInfo* other = nullptr;
    // Only the extension is dropped; a digit in the name itself makes it another library.
    EXPECT_FALSE(package.TryGetImagePartInfo("Data\\Prguse2.wzl", other));

    // Checks both sides of each part border. Indexes outside the images, -1 and 250, answer 0 and
    // so cannot be told from part 0 by the result alone.
    const std::pair<std::int32_t, std::int32_t> parts[] = {{-1, 0},  {0, 0},   {99, 0},  {100, 1},
                                                           {199, 1}, {200, 2}, {249, 2}, {250, 0}};
    for (const auto& [index, part] : parts)
        EXPECT_EQ(prguse->GetIndexPart(index), part) << index;
    std::int32_t start = -7, end = -7;
    // The start is not given in the encoded table but follows from the part before: part 0 ends at
    // 99, so part 1 starts at 100.
    ASSERT_TRUE(prguse->GetPartIndex(1, start, end));
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 199);
    EXPECT_FALSE(prguse->GetPartIndex(3, start, end));
    EXPECT_FALSE(prguse->GetPartIndex(-1, start, end));

    TImageFilePartInfo* hum = nullptr;
    // A .data library is found under a .wzl name, and its format comes from the blob, not from the
    // extension asked for.
    ASSERT_TRUE(package.TryGetImagePartInfo("Data\\Hum.wzl", hum));
    EXPECT_EQ(hum->Format(), TWZLDATAFormat::wDATA);
    EXPECT_EQ(Bytes(hum->DataHeader().begin(), hum->DataHeader().end()), Pattern(80, 3));
    std::ostringstream header;
    hum->writeDataHeader(header);
    EXPECT_EQ(header.str(), std::string(AsChars(Pattern(80, 3))));

    // files by their upper-cased names; the libraries join the file table as stored
    EXPECT_TRUE(package.IncludeFile("map\\0.MAP"));
    EXPECT_FALSE(package.IncludeFile("Map\\1.map"));
    // File keys are upper-cased but library names are not, so Files() has to be asked with the
    // exact spelling in each case.
    EXPECT_EQ(package.Files().at("Data\\Prguse.wzl"), kDigest);
    EXPECT_EQ(package.Files().at("MAP\\0.MAP"), "AAAA");

    int seen = 0;
    package.EachImage([&](const std::string& name, TImageFilePartInfo& info) {
        ++seen;
        EXPECT_EQ(name, info.FileName());
    });
    EXPECT_EQ(seen, 2);
}

TEST(MiniResPackage, SoundFilesPreferWavThenMp3ThenOgg) {
    TMiniResFilePackage package;
    package.LoadPackageFromStream(EncodeMiniResPackage({}, Files(), ""), "");
    // Only the mp3 exists, so the extension asked for does not decide the result.
    EXPECT_EQ(package.IncludeSoundFile("Wav\\Hit.wav"), TSoundFormat::sfMp3);
    // The step sound exists as wav and ogg. The wav wins although the ogg was asked for.
    EXPECT_EQ(package.IncludeSoundFile("Wav\\Step.ogg"), TSoundFormat::sfWav);
    EXPECT_EQ(package.IncludeSoundFile("Wav\\Hit"), TSoundFormat::sfMp3);
    EXPECT_EQ(package.IncludeSoundFile("Wav\\Miss.wav"), TSoundFormat::sfNone);

    TMiniResFilePackage onlyOgg;
    onlyOgg.LoadPackageFromStream(EncodeMiniResPackage({}, OneFile("WAV\\HIT.OGG"), ""), "");
    EXPECT_EQ(onlyOgg.IncludeSoundFile("Wav\\Hit.wav"), TSoundFormat::sfOgg);
}

TEST(MiniResPackage, PasswordChecks) {
    const Bytes withEmpty = EncodeMiniResPackage(Libraries(), Files(), "");
    TMiniResFilePackage empty;
    empty.LoadPackageFromStream(withEmpty, "");
    EXPECT_TRUE(empty.Inited());

    // a wrong password is no error: the tables are emptied
    TMiniResFilePackage wrong;
    // Nothing is thrown here, so callers have to ask Inited() to learn that the password did not
    // match.
    wrong.LoadPackageFromStream(withEmpty, "x");
    EXPECT_FALSE(wrong.Inited());
    TImageFilePartInfo* info = nullptr;
    EXPECT_FALSE(wrong.TryGetImagePartInfo("Data\\Prguse.wzl", info));
    EXPECT_FALSE(wrong.IncludeFile("Map\\0.map"));

    TMiniResFilePackage unchecked;
    // Has to be set before the load, which is when the password is compared.
    unchecked.SetCheckPassword(false);
    unchecked.LoadPackageFromStream(withEmpty, "anything");
    EXPECT_TRUE(unchecked.Inited());

    // the digest comparison is exact: a lower-case digest is another digest
    const std::string lower = EncryptLiteral("d41d8cd98f00b204e9800998ecf8427e");
    TMiniResFilePackage lowerCase;
    lowerCase.LoadPackageFromStream(ZlibCompress(EncodeMiniResPackageBody({}, Files(), lower)), "");
    EXPECT_FALSE(lowerCase.Inited());
}

TEST(MiniResPackage, SecondLoadStopsAtTheLibraryNamesAndChangesNothing) {
    TMiniResFilePackage package;
    const Bytes data = EncodeMiniResPackage(Libraries(), Files(), "pw");
    package.LoadPackageFromStream(data, "pw");
    ASSERT_TRUE(package.Inited());
    TImageFilePartInfo* before = nullptr;
    ASSERT_TRUE(package.TryGetImagePartInfo("Data\\Prguse.wzl", before));
    // Sets a state that a fresh load would not have, so that a rebuilt library could be noticed
    // below.
    before->SetPartStat(1, TPartState::PsOk);

    const Bytes other = EncodeMiniResPackage(Libraries(), OneFile("Map\\9.map"), "pw");
    // The library names are already taken by the first load, which makes this one fail before its
    // file is added.
    EXPECT_THROW(package.LoadPackageFromStream(other, "pw"), FormatError);
    EXPECT_TRUE(package.Inited());
    EXPECT_FALSE(package.IncludeFile("Map\\9.map"));
    TImageFilePartInfo* after = nullptr;
    ASSERT_TRUE(package.TryGetImagePartInfo("Data\\Prguse.wzl", after));
    // Pointers handed out earlier stay valid after the failed load, and the part state set above
    // is kept.
    EXPECT_EQ(after, before);
    EXPECT_EQ(after->GetPartState(1), TPartState::PsOk);
}

TEST(MiniResPackage, LibraryNameAlreadyListedAsFileAborts) {
    TMiniResFilePackage package;
    // The file below is entered under its upper-cased name, DATA\PRGUSE.WZL, and this library is
    // stored with just that spelling, so the two collide.
    const std::vector<PackageImage> images = {{"DATA\\PRGUSE.WZL", WzlBlob(1, {0})}};
    const std::vector<PackageFile> files = {{"Data\\Prguse.wzl", "x"}};
    EXPECT_THROW(package.LoadPackageFromStream(EncodeMiniResPackage(images, files, ""), ""),
                 FormatError);
    EXPECT_FALSE(package.Inited());
    // The file had a valid entry of its own, yet it is not kept either: a load is taken whole or
    // not at all.
    EXPECT_TRUE(package.Files().empty());
    // spelled otherwise it is another key of the file table
    const std::vector<PackageImage> mixed = {{"Data\\Prguse.wzl", WzlBlob(1, {0})}};
    package.LoadPackageFromStream(EncodeMiniResPackage(mixed, files, ""), "");
    EXPECT_TRUE(package.Inited());
}

TEST(MiniResPackage, MissingFileDoesNothing) {
    TMiniResFilePackage package;
    package.LoadPackageFromFile("/nonexistent/MiniVer.db", "");
    EXPECT_FALSE(package.Inited());
}

// Cut at every length, the package is damaged: nothing of it is taken, and what an earlier
// load left stays.
TEST(MiniResPackage, ShortPackagesChangeNothing) {
    const Bytes body = EncodeMiniResPackageBody(Libraries(), Files(), EncryptLiteral(kDigest));
    for (std::size_t size = 0; size < body.size(); ++size) {
        TMiniResFilePackage package;
        package.LoadPackageFromStream(EncodeMiniResPackage({}, OneFile("Keep\\me.txt"), ""), "");
        // The cut is made before compression, so the zlib stream itself is intact and it is the
        // reading of the body that runs out of bytes.
        const Bytes cut = ZlibCompress(ByteView(body).first(size));
        EXPECT_THROW(package.LoadPackageFromStream(cut, ""), FormatError) << size;
        EXPECT_TRUE(package.Inited());
        EXPECT_TRUE(package.IncludeFile("Keep\\me.txt"));
        EXPECT_FALSE(package.IncludeFile("Map\\0.map")) << size;
        // Had the cut package's libraries or files been taken in part, the table would hold more
        // than the one file kept from the first load.
        EXPECT_EQ(package.Files().size(), 1u);
    }
}

TEST(MiniResPackage, DamagedDataIsAFormatError) {
    TMiniResFilePackage package;
    EXPECT_THROW(package.LoadPackageFromStream({}, ""), FormatError);
    // These bytes are not a zlib stream, so this fails while inflating, before any count is read.
    EXPECT_THROW(package.LoadPackageFromStream(Pattern(40), ""), FormatError);

    // Builds the start of a body: the number of libraries, then the data size and name length of
    // the first, then 64 bytes of filler. Each call breaks one of the three numbers.
    auto withCounts = [](std::int32_t imageFileCount, std::int32_t dataSize, std::int32_t nameLen) {
        Bytes body;
        AppendLe(body, imageFileCount);
        AppendLe(body, dataSize);
        AppendLe(body, nameLen);
        Append(body, Pattern(64));
        return ZlibCompress(body);
    };
    EXPECT_THROW(package.LoadPackageFromStream(withCounts(1, -1, 4), ""), FormatError);
    EXPECT_THROW(package.LoadPackageFromStream(withCounts(1, 4, -1), ""), FormatError);
    // The size is positive but far more than the 64 bytes left, so it has to be checked against
    // the data before it is used.
    EXPECT_THROW(package.LoadPackageFromStream(withCounts(1, 0x7FFFFFFF, 4), ""), FormatError);
    // The first entry may be empty, but the remaining bytes cannot hold two thousand million of
    // them.
    EXPECT_THROW(package.LoadPackageFromStream(withCounts(0x7FFFFFFF, 0, 0), ""), FormatError);
    EXPECT_FALSE(package.Inited());

    // a count of 0 or less means no entries
    Bytes none;
    // With both counts negative no entries follow, so the password's 16-bit length and its bytes
    // come right after them.
    AppendLe(none, std::int32_t{-5});
    AppendLe(none, std::int32_t{-1});
    const std::string pw = EncryptLiteral(PasswordDigest(""));
    AppendLe(none, static_cast<std::uint16_t>(pw.size()));
    Append(none, AsBytes(pw));
    package.LoadPackageFromStream(ZlibCompress(none), "");
    // The stored digest fits the empty password, so a package with no entries still counts as
    // loaded.
    EXPECT_TRUE(package.Inited());
}

// Small packages that would cost gigabytes: a body inflating past the limit, and more entries
// than any game has, each of them empty.
TEST(MiniResPackage, BombsStopAtTheLimits) {
    Bytes empties;
    AppendLe(empties, std::int32_t{0});
    // One more than the limit, to hit it exactly: 262144 would still be allowed.
    AppendLe(empties, static_cast<std::int32_t>(kMaxPackageFiles + 1));
    // An empty entry takes 8 zero bytes, so the body is about 2 MB and compresses to very little.
    empties.resize(empties.size() + (kMaxPackageFiles + 1) * 8, 0);
    const struct {
        Bytes body;
        const char* why;
    } cases[] = {
        {Bytes(kMaxPackageBytes + 1, 0), "inflates beyond"},
        {empties, "FileCount 262145 is more than 262144"},
    };
    for (const auto& c : cases) {
        TMiniResFilePackage package;
        try {
            package.LoadPackageFromStream(ZlibCompress(c.body), "");
            // Reached only if the load did not throw, which would mean that the limit was not
            // applied.
            ADD_FAILURE() << c.why;
        } catch (const FormatError& e) {
            // The text shows which limit stopped the load; the exception type alone would also fit
            // ordinary damage.
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
        EXPECT_FALSE(package.Inited());
    }
}

// The ends have to rise strictly, start at 0 or above and finish on the last image. For 300 images
// that means a last end of 299, so both 298 and 300 are refused.
TEST(ImageFilePartInfo, RejectsPartTablesThatBreakTheInvariant) {
    struct Case {
        const char* what;
        std::int32_t imageCount;
        std::vector<std::int32_t> ends;
    };
    const Case cases[] = {
        {"falling", 300, {199, 99, 299}},          {"overlapping", 300, {99, 99, 299}},
        {"negative first", 300, {-1, 299}},        {"short of the last image", 300, {99, 298}},
        {"beyond the last image", 300, {99, 300}}, {"negative image count", -1, {}},
    };
    for (const Case& c : cases) {
        TImageFilePartInfo info;
        EXPECT_THROW(info.LoadFromStream(WzlBlob(c.imageCount, c.ends)), FormatError) << c.what;
        // A refused blob leaves nothing behind: the format and the part count are those of a new
        // object.
        EXPECT_EQ(info.Format(), TWZLDATAFormat::wNone) << c.what;
        EXPECT_EQ(info.PartCount(), 0) << c.what;
    }
    // counts beyond the blob's bytes
    Bytes blob = WzlBlob(300, {99, 199, 299});
    // The number of parts is stored at offset 40. The blob holds three ends, so a count of 4 would
    // read past its bytes.
    StoreLe(blob.data() + 40, std::int32_t{4});
    TImageFilePartInfo more;
    EXPECT_THROW(more.LoadFromStream(blob), FormatError);
    StoreLe(blob.data() + 40, std::int32_t{-1});
    EXPECT_THROW(more.LoadFromStream(blob), FormatError);
    const Bytes dataBlob =
        EncodePartInfoBlob(TWZLDATAFormat::wDATA, kDigest, 1, {{0}}, Pattern(80));
    // Five bytes are missing at the end of a blob that carries an 80-byte data header.
    EXPECT_THROW(more.LoadFromStream(ByteView(dataBlob).first(dataBlob.size() - 5)), FormatError);
}

TEST(ImageFilePartInfo, NoPartsForAnEmptyTableOrAnUnknownMagic) {
    TImageFilePartInfo none;
    // A table without parts is accepted although there are 50 images; the rule about the last end
    // applies only when there are parts.
    none.LoadFromStream(WzlBlob(50, {}));
    EXPECT_EQ(none.ImageCount(), 50);
    EXPECT_EQ(none.PartCount(), 0);
    std::int32_t start = 0, end = 0;
    EXPECT_FALSE(none.GetPartIndex(0, start, end));
    // The answer is 0 although part 0 does not exist, so it has to be checked against PartCount()
    // before use.
    EXPECT_EQ(none.GetIndexPart(10), 0);
    EXPECT_EQ(none.GetPartState(0), TPartState::psError);

    Bytes unknown = WzlBlob(50, {49});
    // Changing the first byte breaks the magic. That is not an error: the load returns normally
    // and the object stays blank, without images, parts or digest.
    unknown[0] = 0;
    TImageFilePartInfo info;
    info.LoadFromStream(unknown);
    EXPECT_EQ(info.Format(), TWZLDATAFormat::wNone);
    EXPECT_EQ(info.ImageCount(), 0);
    EXPECT_EQ(info.PartCount(), 0);
    EXPECT_TRUE(info.MD5().empty());
}

TEST(ImageFilePartInfo, StatesAndRequestTimesOutsideThePartsAnswerFixedValues) {
    TImageFilePartInfo info;
    info.LoadFromStream(WzlBlob(250, {99, 199, 249}));
    for (std::int32_t p = 0; p < 3; ++p) {
        // Loading gives each part the empty state and a request time of 0.
        EXPECT_EQ(info.GetPartState(p), TPartState::psEmpty);
        EXPECT_EQ(info.GetPartRequestTime(p), 0u);
    }
    info.SetPartStat(2, TPartState::psDowing);
    info.SetPartRequestTime(2, 12345);
    EXPECT_EQ(info.GetPartState(2), TPartState::psDowing);
    EXPECT_EQ(info.GetPartRequestTime(2), 12345u);

    // Writes outside the parts are ignored, and reading them back gives psError and not the state
    // just set.
    info.SetPartStat(3, TPartState::PsOk);
    info.SetPartStat(-1, TPartState::PsOk);
    EXPECT_EQ(info.GetPartState(3), TPartState::psError);
    EXPECT_EQ(info.GetPartState(-1), TPartState::psError);
    info.SetPartRequestTime(3, 1);
    const std::uint32_t before = TickCount();
    // For a part that does not exist the answer is the current tick count and not the 1 set above,
    // so it looks as if it had just been requested.
    const std::uint32_t now = info.GetPartRequestTime(3);
    // Unsigned subtraction stays right when the counter wraps around: from 0xFFFFFFFF to 4 gives
    // 5.
    EXPECT_LE(now - before, 1000u);
    EXPECT_LE(TickCount() - now, 1000u);
    EXPECT_LE(info.GetPartRequestTime(70000) - before, 1000u);
}

} // namespace
} // namespace kelp
