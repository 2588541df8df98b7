#include "format/blowfish.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

namespace kelp {
namespace {

using test::FromHex;
using test::ToHex;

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
    Block chainParts = chainWhole;
    Bytes whole(64), parts(64);
    bf.EncryptCbc(plain, whole, chainWhole);
    bf.EncryptCbc(ByteView(plain).first(24), std::span(parts).first(24), chainParts);
    bf.EncryptCbc(ByteView(plain).subspan(24), std::span(parts).subspan(24), chainParts);
    EXPECT_EQ(whole, parts);
    EXPECT_EQ(chainWhole, chainParts);

    Block chain{1, 2, 3, 4, 5, 6, 7, 8};
    Bytes back(64);
    bf.DecryptCbc(whole, back, chain);
    EXPECT_EQ(back, plain);
}

} // namespace
} // namespace kelp
