/*
 * Compares the Blowfish class with published vectors and then with itself along different paths.
 * Single-block Encrypt and Decrypt are settled first, and the bulk CBC routines are measured
 * against them or against smaller calls. The chain block passed to the CBC calls is both input and
 * output: it holds the previous cipher block and must be handed on from piece to piece.
 */
#include "format/cipher/blowfish.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

namespace kelp {
namespace {

using test::FromHex;
using test::ToHex;

// Takes at most 16 hex digits, as more would be copied past the end of the block; fewer leave
// zeros at its end.
Block ToBlock(std::string_view hex) {
    const Bytes b = FromHex(hex);
    Block out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// Published Blowfish vectors (Schneier's, and the variable-length key set whose 1- and
// 2-byte keys show that short keys are used cyclically).
TEST(Blowfish, KnownAnswers) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        {"f0", "fedcba9876543210", "f9ad597c49db005e"},
        {"f0e1", "fedcba9876543210", "e91d21c1d961a6d6"},
    };
    for (const Case& c : cases) {
        const Blowfish bf(FromHex(c.key));
        EXPECT_EQ(ToHex(bf.Encrypt(ToBlock(c.plain))), c.cipher) << "key " << c.key;
        EXPECT_EQ(ToHex(bf.Decrypt(ToBlock(c.cipher))), c.plain) << "key " << c.key;
    }
}

TEST(Blowfish, CbcCarriesTheChainAcrossCalls) {
    const Blowfish bf(FromHex("0123456789abcdef"));
    const Bytes plain = test::Pattern(64);
    Block chainWhole{1, 2, 3, 4, 5, 6, 7, 8};
    // Copied before the first call, because EncryptCbc overwrites the chain it is given.
    Block chainParts = chainWhole;
    Bytes whole(64), parts(64);
    bf.EncryptCbc(plain, whole, chainWhole);
    bf.EncryptCbc(ByteView(plain).first(24), std::span(parts).first(24), chainParts);
    bf.EncryptCbc(ByteView(plain).subspan(24), std::span(parts).subspan(24), chainParts);
    EXPECT_EQ(whole, parts);
    EXPECT_EQ(chainWhole, chainParts);

    // Decryption needs the starting chain again; chainWhole by now holds the last cipher block.
    Block chain{1, 2, 3, 4, 5, 6, 7, 8};
    Bytes back(64);
    bf.DecryptCbc(whole, back, chain);
    EXPECT_EQ(back, plain);
}

// The bulk decryption interleaves blocks; it must agree with OpenSSL's one block at a time,
// for every group size and remainder, and when deciphering in place.
TEST(Blowfish, BulkDecryptionMatchesSingleBlocks) {
    for (const std::size_t keySize : {1u, 7u, 20u, 56u}) {
        const Blowfish bf(test::Pattern(keySize, 3));
        for (std::size_t blocks = 1; blocks <= 13; ++blocks) {
            // Any bytes will do as cipher text, since CBC without padding has no invalid input.
            const Bytes cipher = test::Pattern(blocks * 8, static_cast<std::uint8_t>(blocks));
            Block previous{9, 8, 7, 6, 5, 4, 3, 2};
            Bytes expected;
            for (std::size_t i = 0; i < blocks; ++i) {
                Block c;
                std::copy_n(cipher.begin() + static_cast<std::ptrdiff_t>(8 * i), 8, c.begin());
                // CBC by hand: decipher one block, then XOR it with the cipher block before it, or
                // with the starting chain for the first.
                const Block p = Xor(bf.Decrypt(c), previous);
                expected.insert(expected.end(), p.begin(), p.end());
                previous = c;
            }
            Block chain{9, 8, 7, 6, 5, 4, 3, 2};
            Bytes out(cipher.size());
            bf.DecryptCbc(cipher, out, chain);
            EXPECT_EQ(out, expected) << keySize << " " << blocks;
            EXPECT_EQ(chain, previous);

            Block inPlaceChain{9, 8, 7, 6, 5, 4, 3, 2};
            Bytes inPlace = cipher;
            // In place, each cipher block is still needed for the XOR of the next one after its
            // own position is overwritten.
            bf.DecryptCbc(inPlace, inPlace, inPlaceChain);
            EXPECT_EQ(inPlace, expected);
        }
    }
}

// Large buffers are deciphered in parts on several threads; the result must not change.
TEST(Blowfish, LargeDecryptionMatchesPieceByPiece) {
    const Blowfish bf(test::Pattern(20, 5));
    // 3 MiB plus 24 bytes: six pieces of 512 KiB and a last one of three blocks, so the length is
    // no multiple of the piece size.
    const Bytes cipher = test::Pattern((std::size_t{3} << 20) + 24, 17);
    Block chain{1, 1, 2, 3, 5, 8, 13, 21};
    Bytes expected(cipher.size());
    // Has to be a multiple of the 8-byte block, or a piece would end inside a block.
    constexpr std::size_t kPiece = 512 * 1024;
    for (std::size_t at = 0; at < cipher.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, cipher.size() - at);
        bf.DecryptCbc(ByteView(cipher).subspan(at, n), std::span(expected).subspan(at, n), chain);
    }
    Block wholeChain{1, 1, 2, 3, 5, 8, 13, 21};
    Bytes inPlace = cipher;
    bf.DecryptCbc(inPlace, inPlace, wholeChain);
    EXPECT_EQ(inPlace, expected);
    EXPECT_EQ(wholeChain, chain);
}

} // namespace
} // namespace kelp
