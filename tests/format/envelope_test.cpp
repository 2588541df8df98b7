/*
 * Pins down the envelope itself: its exact bytes, its size, how a password becomes a key, and what
 * comes out when key or data are wrong. Encipher and Decipher work on whole buffers, while
 * EnvelopeEncryptor and EnvelopeDecryptor take pieces through Update and end with Finish; both
 * ways must give the same bytes. FixedIv makes results repeat where they are compared with stored
 * or earlier output.
 */
#include "base/format_error.h"
#include "format/cipher/envelope.h"
#include "test_bytes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <random>

namespace kelp {
namespace {

using test::FromHex;
using test::Pattern;
using test::ToHex;

constexpr Block kFixedIv{1, 2, 3, 4, 5, 6, 7, 8};
Block FixedIv() {
    return kFixedIv;
}

nlohmann::json Vectors() {
    std::ifstream in(KELP_TEST_DATA "/envelope-vectors.json");
    return nlohmann::json::parse(in);
}

// Known envelopes, as other tools write them, with the initialisation vector 01..08, for the
// fixed keys and for 1-, 28-, 29-character and Chinese passwords.
TEST(Envelope, ReproducesKnownEnvelopes) {
    const auto vectors = Vectors();
    // The stored envelopes depend on this vector; if it differed from FixedIv, every comparison
    // below would fail for that reason alone.
    ASSERT_EQ(vectors["iv"], "0102030405060708");
    ASSERT_GE(vectors["envelopes"].size(), 60u);
    for (const auto& v : vectors["envelopes"]) {
        const std::string password = v["password_text"];
        const Bytes plain = FromHex(v["plaintext"].get<std::string>());
        const std::string expected = v["envelope"];
        SCOPED_TRACE(v["password"].get<std::string>() + ", " + std::to_string(plain.size()) +
                     " bytes");
        EXPECT_EQ(ToHex(Encipher(plain, password, FixedIv)), expected);
        EXPECT_EQ(Decipher(FromHex(expected), password), plain);
    }
}

TEST(Envelope, SizeIsPlaintextPlusInitialisationVector) {
    // Eight bytes more than the plaintext and no padding: 13 becomes 21. Empty input is the
    // exception and stays empty.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 0},   {1, 9},   {7, 15},     {8, 16},
                                                         {13, 21}, {16, 24}, {1025, 1033}};
    for (const auto& [plain, envelope] : cases) {
        const Bytes data = Pattern(plain);
        const Bytes sealed = Encipher(data, "x");
        EXPECT_EQ(sealed.size(), envelope) << plain;
        EXPECT_EQ(Decipher(sealed, "x"), data) << plain;
    }
}

TEST(Envelope, RoundTripsEverySmallSize) {
    for (std::size_t size = 0; size <= 40; ++size) {
        const Bytes data = Pattern(size, static_cast<std::uint8_t>(size));
        EXPECT_EQ(Decipher(Encipher(data, "口令"), "口令"), data) << size;
    }
}

TEST(Envelope, TwoEncryptionsDifferAndBothDecrypt) {
    const Bytes data = Pattern(13);
    const Bytes a = Encipher(data, "secret");
    const Bytes b = Encipher(data, "secret");
    // Without a vector source, equal input under an equal password must still give different
    // envelopes.
    EXPECT_NE(a, b);
    EXPECT_EQ(Decipher(a, "secret"), data);
    EXPECT_EQ(Decipher(b, "secret"), data);
}

TEST(Envelope, KeyIsPasswordUpTo56BytesElseItsDigest) {
    // Each character here takes two bytes, low byte first: 28 give 56, still used as the key,
    // while 29 would give 58 and are replaced by a 20-byte digest. In the same way "k" becomes 6b
    // 00.
    EXPECT_EQ(EnvelopeKey(std::string(28, 'P')).size(), 56u);
    EXPECT_EQ(EnvelopeKey(std::string(29, 'P')).size(), 20u);
    EXPECT_EQ(ToHex(EnvelopeKey("k")), "6b00");
    EXPECT_EQ(ToHex(EnvelopeKey("口令")), "e353e44e");
    EXPECT_THROW(EnvelopeKey(""), FormatError);
    EXPECT_THROW(Encipher(Pattern(4), ""), FormatError);
    EXPECT_THROW(Decipher(Pattern(4), ""), FormatError);
}

// Whatever the pieces the input arrives in, the envelope is the same, both ways.
TEST(Envelope, ChunkingDoesNotChangeTheResult) {
    // The constant seed repeats the same cuts on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (const std::size_t size : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 24u, 100u, 1029u, 5000u}) {
        const Bytes data = Pattern(size);
        const Bytes whole = Encipher(data, "chunks", FixedIv);
        for (int round = 0; round < 20; ++round) {
            EnvelopeEncryptor encryptor("chunks", FixedIv);
            EnvelopeDecryptor decryptor("chunks");
            Bytes sealed, opened;
            for (std::size_t at = 0; at < size;) {
                // Pieces of 0 to 18 bytes: an empty one must change nothing, and a long one spans
                // more than one 8-byte block. After a zero the loop simply draws again.
                const std::size_t n = std::min<std::size_t>(random() % 19, size - at);
                encryptor.Update(ByteView(data).subspan(at, n), sealed);
                at += n;
            }
            // Finish comes once, after the last piece, and only then is the output compared.
            encryptor.Finish(sealed);
            ASSERT_EQ(sealed, whole) << size;
            for (std::size_t at = 0; at < sealed.size();) {
                const std::size_t n = std::min<std::size_t>(random() % 19, sealed.size() - at);
                decryptor.Update(ByteView(sealed).subspan(at, n), opened);
                at += n;
            }
            decryptor.Finish(opened);
            ASSERT_EQ(opened, data) << size;
        }
    }
}

// A wrong key or damaged bytes give wrong output of the right length, never a crash.
TEST(Envelope, WrongKeyOrDamageGivesWrongBytes) {
    for (const std::size_t size : {1u, 8u, 13u, 64u}) {
        const Bytes data = Pattern(size);
        // a fixed vector keeps it deterministic: a single wrong-key byte is right 1 time in 256
        const Bytes sealed = Encipher(data, "right", FixedIv);
        // Decipher gives no error for a wrong password, so a caller can tell only from the
        // content.
        const Bytes wrong = Decipher(sealed, "wrong");
        EXPECT_EQ(wrong.size(), size);
        EXPECT_NE(wrong, data);
        Bytes damaged = sealed;
        damaged.back() ^= 0x40;
        EXPECT_NE(Decipher(damaged, "right"), data);
    }
    // cut anywhere, including inside the initialisation vector
    const Bytes sealed = Encipher(Pattern(30), "right");
    // The envelope has 38 bytes. A cut at 5 leaves an incomplete vector and gives nothing, a cut
    // at 8 leaves the vector alone and gives nothing either, and a cut at 20 gives 12 bytes.
    for (std::size_t cut = 0; cut <= sealed.size(); ++cut) {
        const Bytes opened = Decipher(ByteView(sealed).first(cut), "right");
        EXPECT_EQ(opened.size(), cut < 8 ? 0 : cut - 8);
    }
}

} // namespace
} // namespace kelp
