// The digest cache: answers from the file while it is unchanged, hashes again on any change,
// and starts afresh from a damaged cache file.

#include "base/md5.h"
#include "file_text.h"
#include "temp_folder.h"
#include "update/digest_cache.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace kelp {
namespace {

using test::ReadFile;
using test::WriteFile;

std::string Md5(std::string_view AText) {
    return Md5Hex(AsBytes(AText));
}

// Each test gets a new fixture object and so an empty folder with no cache file in it.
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
        EXPECT_EQ(cache.Digest(File("a.bin")), Md5("first"));
        // A digest is the same whether remembered or computed, so the hit count is what shows that
        // the second call did not hash.
        EXPECT_EQ(cache.Hits(), 1u);
        cache.Save();
    }
    // A new object stands for the next run: it knows just what Save wrote, and its hit count
    // starts at zero.
    TDigestCache again(CacheFile());
    EXPECT_EQ(again.Digest(File("a.bin")), Md5("first"));
    EXPECT_EQ(again.Hits(), 1u);
    // a file just installed is known by the digest its download had
    WriteFile(File("b.bin"), "installed");
    again.Remember(File("b.bin"), Md5("installed"));
    EXPECT_EQ(again.Digest(File("b.bin")), Md5("installed"));
    // The file was never hashed by this object, so the second hit must come from Remember.
    EXPECT_EQ(again.Hits(), 2u);
}

TEST_F(DigestCache, AnyChangeOfSizeOrTimeHashesAgain) {
    WriteFile(File("a.bin"), "first");
    TDigestCache cache(CacheFile());
    cache.Digest(File("a.bin"));
    // the same size, another time
    WriteFile(File("a.bin"), "other");
    // Both texts are five bytes long and the two writes may fall in the same clock tick, so the
    // time is moved on by hand.
    fs::last_write_time(File("a.bin"),
                        fs::last_write_time(File("a.bin")) + std::chrono::seconds(5));
    EXPECT_EQ(cache.Digest(File("a.bin")), Md5("other"));
    // the same time, another size
    const auto time = fs::last_write_time(File("a.bin"));
    WriteFile(File("a.bin"), "longer text");
    // Putting the old time back leaves the size, 5 against 11 bytes, as the sole sign of a change.
    fs::last_write_time(File("a.bin"), time);
    EXPECT_EQ(cache.Digest(File("a.bin")), Md5("longer text"));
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
    // Skips the first line, which holds no record; the records start after it.
    const std::size_t line = good.find('\n') + 1;
    // Keeps a real record up to its second space, so that its first two fields are good and the
    // digest alone is wrong.
    const std::string wrongDigest = good.substr(0, good.find(' ', good.find(' ', line) + 1) + 1) +
                                    "not-a-digest " + File("a.bin").string() + "\n";
    for (const std::string& damaged :
         {std::string("garbage\n"), good.substr(0, line) + "5 x " + Md5("first") + " a\n",
          wrongDigest, good.substr(0, line) + "5\n", std::string(), good.substr(1)}) {
        // Replaces what the previous round saved, so each kind of damage is met on its own.
        WriteFile(CacheFile(), damaged);
        TDigestCache cache(CacheFile());
        EXPECT_EQ(cache.Digest(File("a.bin")), Md5("first")) << damaged;
        EXPECT_EQ(cache.Hits(), 0u) << damaged;
        cache.Save();
        // Reading the saved file back with a hit proves that the damage was replaced by a usable
        // record, not merely skipped.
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
    // Removed after Save, so the cache file still lists it when the next object loads.
    fs::remove(File("b.bin"));
    WriteFile(File("c.bin"), "c");
    TDigestCache cache(CacheFile());
    // the next change writes the cache, without what is gone
    cache.Digest(File("c.bin"));
    cache.Save();
    std::ifstream in(CacheFile(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // This object was never asked for a.bin; its record stays because the file still exists.
    EXPECT_NE(text.find("a.bin"), std::string::npos);
    EXPECT_EQ(text.find("b.bin"), std::string::npos);
    EXPECT_NE(text.find("c.bin"), std::string::npos);
}

} // namespace
} // namespace kelp
