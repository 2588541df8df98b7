// The digest cache: answers from the file while it is unchanged, hashes again on any change,
// and starts afresh from a damaged cache file.

#include "base/md5.h"
#include "file_text.h"
#include "temp_folder.h"
#include "update/digest_cache.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

namespace fs = std::filesystem;

namespace kelp {
namespace {

using test::ReadFile;
using test::WriteFile;

std::string Md5(std::string_view AText) {
    return Md5Hex(AsBytes(AText));
}

std::string Lower(std::string AText) {
    for (char& c : AText)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return AText;
}

// The hashed files and the cache file share one folder, and gtest builds a new fixture for each
// test, so no test sees the cache of another.
class DigestCache : public testing::Test {
protected:
    fs::path File(const std::string& AName) const { return folder_.Path() / AName; }
    fs::path CacheFile() const { return File(TDigestCache::kFileName); }

    test::TempFolder folder_{"kelp-digests-"};
};

TEST_F(DigestCache, RemembersUnchangedFilesAcrossRuns) {
    WriteFile(File("a.bin"), "first");
    {
        TDigestCache cache(CacheFile());
        EXPECT_EQ(cache.Digest(File("a.bin")), Md5("first"));
        // The first call had to hash the file; only this second one is answered from the cache, so
        // one hit is expected, not two.
        EXPECT_EQ(cache.Digest(File("a.bin")), Md5("first"));
        EXPECT_EQ(cache.Hits(), 1u);
        cache.Save();
    }
    // A new object knows only what Save wrote, so this hit comes from the file.
    TDigestCache again(CacheFile());
    EXPECT_EQ(again.Digest(File("a.bin")), Md5("first"));
    EXPECT_EQ(again.Hits(), 1u);
    // a file just installed is known by the digest its download had
    WriteFile(File("b.bin"), "installed");
    again.Remember(File("b.bin"), Md5("installed"));
    // No earlier Digest call has hashed b.bin, so the second hit can only come from Remember.
    EXPECT_EQ(again.Digest(File("b.bin")), Md5("installed"));
    EXPECT_EQ(again.Hits(), 2u);
}

TEST_F(DigestCache, AnyChangeOfSizeOrTimeHashesAgain) {
    WriteFile(File("a.bin"), "first");
    TDigestCache cache(CacheFile());
    cache.Digest(File("a.bin"));
    // the same size, another time
    WriteFile(File("a.bin"), "other");
    // Two quick writes may get the same time stamp, and "first" and "other" are both 5 bytes, so
    // the time is moved by hand to make the change visible.
    fs::last_write_time(File("a.bin"),
                        fs::last_write_time(File("a.bin")) + std::chrono::seconds(5));
    EXPECT_EQ(cache.Digest(File("a.bin")), Md5("other"));
    // the same time, another size
    const auto time = fs::last_write_time(File("a.bin"));
    WriteFile(File("a.bin"), "longer text");
    // Putting the old time back leaves the size, 11 bytes instead of 5, as the only sign of the
    // change.
    fs::last_write_time(File("a.bin"), time);
    EXPECT_EQ(cache.Digest(File("a.bin")), Md5("longer text"));
    // Zero hits shows that all three calls hashed the file.
    EXPECT_EQ(cache.Hits(), 0u);
}

TEST_F(DigestCache, DamagedCacheFilesAreIgnoredAndRewritten) {
    WriteFile(File("a.bin"), "first");
    {
        TDigestCache cache(CacheFile());
        cache.Digest(File("a.bin"));
        cache.Save();
    }
    std::ifstream in(CacheFile(), std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), {}};
    // Start of the second line, the first entry after the header.
    const std::size_t line = good.find('\n') + 1;
    // Keeps the header and the first two fields of the entry and replaces its digest. The rest
    // still matches a.bin, so a reader that took the line would answer "not-a-digest".
    const std::string wrongDigest = good.substr(0, good.find(' ', good.find(' ', line) + 1) + 1) +
                                    "not-a-digest " + File("a.bin").string() + "\n";
    for (const std::string& damaged :
         {std::string("garbage\n"), good.substr(0, line) + "5 x " + Md5("first") + " a\n",
          wrongDigest, good.substr(0, line) + "5\n", std::string(), good.substr(1)}) {
        WriteFile(CacheFile(), damaged);
        TDigestCache cache(CacheFile());
        EXPECT_EQ(cache.Digest(File("a.bin")), Md5("first")) << damaged;
        // A right digest alone does not tell where it came from; zero hits shows that the file was
        // hashed and no damaged entry used.
        EXPECT_EQ(cache.Hits(), 0u) << damaged;
        cache.Save();
        // Save has replaced the damaged text, so a new cache finds the entry again.
        TDigestCache rebuilt(CacheFile());
        rebuilt.Digest(File("a.bin"));
        EXPECT_EQ(rebuilt.Hits(), 1u) << damaged;
    }
}

TEST_F(DigestCache, FilesThatAreGoneLeaveTheCache) {
    WriteFile(File("a.bin"), "a");
    WriteFile(File("b.bin"), "b");
    {
        TDigestCache cache(CacheFile());
        cache.Digest(File("a.bin"));
        cache.Digest(File("b.bin"));
        cache.Save();
    }
    fs::remove(File("b.bin"));
    WriteFile(File("c.bin"), "c");
    TDigestCache cache(CacheFile());
    // the next change writes the cache, without what is gone
    cache.Digest(File("c.bin"));
    cache.Save();
    std::ifstream in(CacheFile(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // a.bin was not asked for in this run; its entry stays because the file does.
    EXPECT_NE(text.find("a.bin"), std::string::npos);
    EXPECT_EQ(text.find("b.bin"), std::string::npos);
    EXPECT_NE(text.find("c.bin"), std::string::npos);
}

TEST_F(DigestCache, RemembersInstalledArchivesWhileTheirFilesStay) {
    WriteFile(File("Data/a.bin"), "a");
    WriteFile(File("Data/b.bin"), "b");
    const std::string url = "http://update.example.com/patch.rar";
    const std::string archive = Md5("the archive");
    const std::vector<TDigestCache::TInstalledFile> files = {{File("Data/a.bin"), Md5("a")},
                                                             {File("Data/b.bin"), Md5("b")}};
    {
        TDigestCache cache(CacheFile());
        EXPECT_FALSE(cache.ArchiveInstalled(url, File("Data"), archive));
        cache.RememberArchive(url, File("Data"), archive, files);
        cache.Save();
    }
    TDigestCache cache(CacheFile());
    EXPECT_TRUE(cache.ArchiveInstalled(url, File("Data"), archive));
    // letter case of the digest, or none asked for
    EXPECT_TRUE(cache.ArchiveInstalled(url, File("Data"), Lower(archive)));
    EXPECT_TRUE(cache.ArchiveInstalled(url, File("Data"), ""));
    // another archive, another place, another address
    EXPECT_FALSE(cache.ArchiveInstalled(url, File("Data"), Md5("a newer archive")));
    EXPECT_FALSE(cache.ArchiveInstalled(url, File("Other"), archive));
    EXPECT_FALSE(cache.ArchiveInstalled(url + "?v=2", File("Data"), archive));
    // a file it wrote that changed
    WriteFile(File("Data/b.bin"), "another b");
    EXPECT_FALSE(cache.ArchiveInstalled(url, File("Data"), archive));
    // The file has its old content again, though its time may be new, and the record holds once
    // more: the content decides, and a mismatch alone does not drop the record.
    WriteFile(File("Data/b.bin"), "b");
    EXPECT_TRUE(cache.ArchiveInstalled(url, File("Data"), archive));
    // a file it wrote that is gone: the record goes with the next save
    fs::remove(File("Data/a.bin"));
    EXPECT_FALSE(cache.ArchiveInstalled(url, File("Data"), archive));
    cache.Save();
    // The file is put back before the last check. Without it the answer would be false for the
    // missing file and say nothing about the dropped record.
    WriteFile(File("Data/a.bin"), "a");
    EXPECT_FALSE(TDigestCache(CacheFile()).ArchiveInstalled(url, File("Data"), archive));
}

TEST_F(DigestCache, DamagedArchiveRecordsStartAfresh) {
    WriteFile(File("a.bin"), "a");
    // An archive record is the archive's digest, the number of files and the address, then the
    // folder on a line of its own, then one line with digest and path for each file.
    const std::string record =
        "archive " + Md5("x") + " 1 http://h/p.rar\n" + folder_.Path().string() + "\n";
    const std::string entry = Md5("a") + " " + File("a.bin").string() + "\n";
    const std::string header = "kelp digests 2\n";
    // the whole record reads; then each of its parts damaged
    WriteFile(CacheFile(), header + record + entry);
    // Accepting the undamaged text first shows that the format written here by hand is right, so
    // each refusal below comes from the damage.
    EXPECT_TRUE(TDigestCache(CacheFile()).ArchiveInstalled("http://h/p.rar", folder_.Path(), ""));
    for (const std::string& damaged : {
             header + record,                                               // a file line missing
             header + "archive " + Md5("x") + " 99999999 http://h/p.rar\n", // far too many
             header + "archive xyz 1 http://h/p.rar\n" + folder_.Path().string() + "\n" + entry,
             header + "archive " + Md5("x") + " 1\n" + entry, // no address
             header + record + "nonsense " + File("a.bin").string() + "\n",
         }) {
        WriteFile(CacheFile(), damaged);
        // No digest is asked for and a.bin is unchanged, so neither can be the reason for the
        // refusal.
        EXPECT_FALSE(
            TDigestCache(CacheFile()).ArchiveInstalled("http://h/p.rar", folder_.Path(), ""))
            << damaged;
    }
}

} // namespace
} // namespace kelp
