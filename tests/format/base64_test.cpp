/*
 * Pins down two Base64 decoders that differ in strictness, and the encoder they share.
 * DecodeBase64 skips white space and accepts padding only at the end, while DecodeBase64Groups
 * treats each four characters by themselves and skips nothing. Both drop an incomplete last group.
 */
#include "base/format_error.h"
#include "format/cipher/base64.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

namespace kelp {
namespace {

std::string Decoded(std::string_view text) {
    // The string is built within the same expression, while the decoded bytes still exist.
    return std::string(AsChars(DecodeBase64(text)));
}

TEST(Base64, EncodesWithPaddingAndNoLineBreaks) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, text] : cases) {
        EXPECT_EQ(EncodeBase64(AsBytes(plain)), text);
        EXPECT_EQ(Decoded(text), plain);
    }
    // 300 bytes are 100 groups of three, so 400 characters without padding; a line break anywhere
    // would also spoil the length.
    const std::string longText = EncodeBase64(test::Pattern(300));
    EXPECT_EQ(longText.size(), 400u);
    EXPECT_EQ(longText.find('\n'), std::string::npos);
}

TEST(Base64, RoundTripsEveryByteValue) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
}

TEST(Base64, DropsAnIncompleteLastGroup) {
    // The two characters after "Zm9v" would hold a whole "b", yet without their padding they are
    // dropped.
    EXPECT_EQ(Decoded("Zm9vYg"), "foo");
    EXPECT_EQ(Decoded("Zm9vY"), "foo");
    EXPECT_EQ(Decoded("Zm9vYmE"), "foo");
    EXPECT_EQ(Decoded("Zm9"), "");
    EXPECT_EQ(Decoded("Zm9vYg=="), "foob");
}

TEST(Base64, SkipsWhiteSpaceAndRejectsOtherCharacters) {
    EXPECT_EQ(Decoded(" Zm9v\r\nYmFy\n"), "foobar");
    // The bad texts cover foreign characters, a byte above 0x7F, data after padding, and "=" where
    // a group needs a character.
    for (const char* bad : {"Zm9v!mFy", "Zm9v YmF\x80", "Zg==Zm9v", "Z===", "Zm=v"})
        EXPECT_THROW(DecodeBase64(bad), FormatError) << bad;
}

// Server-list documents: groups of four, "=" ends a group, nothing is skipped.
TEST(Base64Groups, DecodesGroupByGroup) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"Zm9vYmFy", "foobar"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zg==Zm9v", "ffoo"}, // decoding goes on after a padded group
        {"Zm=vZm9v", "ffoo"}, // the rest of a group after "=" is padding
        {"Z===Zm9v", "foo"},  // one character holds no whole byte
        {"Zm9vYmE", "foo"},   // an incomplete last group is dropped unread
        {"Zm9vY!", "foo"},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(std::string(AsChars(DecodeBase64Groups(text))), plain) << text;
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(DecodeBase64Groups(EncodeBase64(all)), all);
}

TEST(Base64Groups, RefusesWhiteSpaceAndForeignCharacters) {
    // Each foreign character lies in a complete group; in an incomplete last group it would go
    // unread and raise no error.
    for (const char* bad :
         {"Zm9v YmFy", "Zm9v\nYmFy", "Zm9v\r\nYmFy", "Zm9!YmFy", "Zm9v-_Fy", "Zm\x80vYmFy"})
        EXPECT_THROW(DecodeBase64Groups(bad), FormatError) << bad;
}

} // namespace
} // namespace kelp
