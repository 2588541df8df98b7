#include "base/ansi_text.h"
#include "base/text_compare.h"
#include "base/utf.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

namespace kelp {
namespace {

using test::ToHex;

TEST(Utf, ConvertsBothWaysIncludingSurrogatePairs) {
    const std::string text = "登录 abc 😀";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    EXPECT_EQ(Utf8ToUtf16("😀"), std::u16string(u"\xD83D\xDE00"));
    EXPECT_EQ(ToHex(Utf16LeBytes("a口")), "6100e353");
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");           // overlong
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD"); // encoded surrogate
    EXPECT_EQ(Utf8ToUtf16("\xE4\xBD"), u"\uFFFD\uFFFD");           // cut short
    EXPECT_EQ(Utf16ToUtf8(u"x\xD800"), "x\xEF\xBF\xBD");
    const Bytes odd{0x61, 0x00, 0x62};
    EXPECT_EQ(Utf8FromUtf16Le(odd), "a");
}

// The byte form widens ASCII eight bytes at a time: around those runs, at their edges and in
// malformed input it must say what the units say.
TEST(Utf, ByteFormAgreesWithTheUnits) {
    const std::string_view cases[] = {
        "",
        "abcdefg",
        "abcdefgh",
        "abcdefghi登录abcdefgh😀x",
        "0123456\xFF"
        "89abcdefgh",
        "abcdefgh\xC0\xAF",
        "abcdefg\xE4\xBD",
    };
    for (const std::string_view text : cases) {
        std::string expected;
        for (const char16_t unit : Utf8ToUtf16(text)) {
            expected += static_cast<char>(unit & 0xFF);
            expected += static_cast<char>(unit >> 8);
        }
        EXPECT_EQ(AsChars(Utf16LeBytes(text)), expected) << ToHex(AsBytes(text));
    }
}

// Escaped: C0, DEL, C1 and bytes of malformed sequences; kept: everything else, backslashes,
// U+00A0 and CJK included.
TEST(Utf, EscapesWhatATerminalWouldObey) {
    const std::tuple<std::string_view, std::string_view, bool> cases[] = {
        {"\x1b[31m红\x07", "\\x1b[31m红\\x07", true},
        {"a\tb\r\n", "a\\x09b\\x0d\\x0a", true},
        {"del\x7f", "del\\x7f", true},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b"
         "2J",
         true}, // U+009B
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xc2\\x80\\xc2\\x9f\xc2\xa0", true},
        {"\x9b"
         "2J",
         "\\x9b"
         "2J",
         false}, // not UTF-8: a C1 control to a Latin-1 terminal
        {"Data\\说明.txt", "Data\\说明.txt", false},
        {"", "", false},
    };
    for (const auto& [text, escaped, control] : cases) {
        EXPECT_EQ(EscapeControls(text), escaped) << escaped;
        EXPECT_EQ(HasControlCharacter(text), control) << escaped;
    }
    EXPECT_EQ(CutUtf8("说说", 4), "说");
    EXPECT_EQ(CutUtf8("说说", 6), "说说");
}

// Only A-Z fold: bytes 0x20 apart elsewhere (@ and `, GBK lead bytes, Latin-1 letters) differ.
TEST(SameText, FoldsAsciiLettersOnly) {
    const std::tuple<std::string_view, std::string_view, bool> cases[] = {
        {"EmbeddedFiles", "embeddedfiles", true},
        {"Data", "Dat", false},
        {"", "", true},
        {"@[", "`{", false},
        {"\xC4\xE3", "\xE4\xE3", false},
        {"\xC9", "\xE9", false},
        {"a你", "A你", true},
    };
    for (const auto& [a, b, same] : cases) {
        EXPECT_EQ(SameText(a, b), same) << a << " " << b;
        EXPECT_EQ(SameText(b, a), same) << b << " " << a;
    }
}

TEST(AnsiText, ConvertsToAndFromGbk) {
    ASSERT_EQ(AnsiCodePage(), "GBK");
    EXPECT_EQ(ToHex(AsBytes(ToAnsi("你好 ok"))), "c4e3bac3206f6b");
    EXPECT_EQ(FromAnsi("\xC4\xE3\xBA\xC3"), "你好");
    EXPECT_EQ(ToAnsi("a😀b"), "a?b");
    EXPECT_EQ(FromAnsi("a\xFF"), "a\xEF\xBF\xBD");
    EXPECT_EQ(FromAnsi("a\xC4"), "a\xEF\xBF\xBD");
}

TEST(AnsiText, CutsNeverInsideADoubleByteCharacter) {
    struct Case {
        const char* text;
        std::size_t maxBytes;
        const char* expected;
    };
    const Case cases[] = {
        {"你好", 4, "你好"}, {"你好", 3, "你"}, {"a你好", 4, "a你"},
        {"a你", 2, "a"},     {"你", 1, ""},     {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromAnsi(ToAnsi(c.text, c.maxBytes)), c.expected) << c.text << " " << c.maxBytes;
}

TEST(AnsiText, ShortStringsFillTheirFields) {
    std::array<std::uint8_t, 6> field;
    field.fill(0xEE);
    WriteShortString(field, "a你好b");
    EXPECT_EQ(ToHex(field), "0561c4e3bac3");
    EXPECT_EQ(ReadShortString(field), "a你好");

    WriteShortString(field, "x");
    EXPECT_EQ(ToHex(field), "017800000000");

    // 255 is the most a length byte can say, whatever the field's size
    std::array<std::uint8_t, 300> wide{};
    WriteShortString(wide, std::string(280, 'z'));
    EXPECT_EQ(wide[0], 255);
    EXPECT_EQ(wide[256], 0);

    // a damaged length byte is held to the field
    const std::array<std::uint8_t, 4> damaged{200, 'a', 'b', 'c'};
    EXPECT_EQ(ReadShortString(damaged), "abc");
}

} // namespace
} // namespace kelp
