/*
 * Checks the fixed 756-byte record that carries the settings for a game start. BuildStartRecord
 * puts each field at a set offset and ParseStartRecord reads it back, while EncodeStartRecord and
 * DecodeStartRecord carry the record as enciphered text. Sample supplies the values the tests
 * start from.
 */
#include "base/ansi_text.h"
#include "base/format_error.h"
#include "format/launcher/start_record.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

namespace kelp {
namespace {

StartRecord Sample() {
    StartRecord s;
    s.displayName = "电信一区";
    s.serverName = "Kelp01";
    s.address = "10.0.0.7";
    s.port = 7000;
    s.key = "12345";
    s.resFolder = "Resource\\";
    s.fullScreen = true;
    s.verticalSync = false;
    s.acceleration3D = true;
    s.microClient = true;
    // Four different bytes make the byte order visible.
    s.resourcePort = 0x01020304;
    s.width = 1024;
    s.height = 768;
    s.homeURL = "http://home.example/";
    s.payURL = "http://pay.example/";
    s.protectedFileList = "/tmp/tmpAbc.dat";
    return s;
}

TEST(StartRecord, FieldsSitAtTheirOffsets) {
    const auto r = BuildStartRecord(Sample());
    ASSERT_EQ(r.size(), 756u);
    // A text field is a length byte followed by room for its bytes: 1 + 30 here, so the next field
    // starts at 31.
    EXPECT_EQ(r[0], 8); // four GBK characters
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[1]), 8), ToAnsi("电信一区"));
    EXPECT_EQ(r[31], 6);
    EXPECT_EQ(r[62], 8);
    // 7000 is 0x1B58, stored low byte first from offset 96.
    EXPECT_EQ(test::ToHex(ByteView(r).subspan(93, 7)), "000000581b0000"); // gap, then 7000
    EXPECT_EQ(r[100], 5);
    EXPECT_EQ(r[201], 9);
    // Four flag bytes, then resourcePort, width 1024 (0x400) and height 768 (0x300), four bytes
    // each.
    EXPECT_EQ(test::ToHex(ByteView(r).subspan(252, 16)), "01000101040302010004000000030000");
    EXPECT_EQ(r[524], 20);
    EXPECT_EQ(r[575], 19);
    EXPECT_EQ(r[626], 15);
    for (std::size_t at : {268u, 400u, 523u, 754u, 755u})
        EXPECT_EQ(r[at], 0) << at;
    EXPECT_EQ(ParseStartRecord(r), Sample());
}

TEST(StartRecord, LongValuesAreCutToTheirFields) {
    StartRecord s = Sample();
    s.displayName = std::string(40, 'd');
    s.key = std::string(120, '7');
    s.resFolder = std::string(60, 'r');
    s.protectedFileList = std::string(200, 'p');
    s.homeURL = "http://" + std::string(60, 'h');
    s.serverName = "区区区区区区区区区区区区区区区区"; // 16 double-byte characters
    // Cutting raises no error. protectedFileList starts at 626 and keeps 127 bytes, up to offset
    // 753.
    const StartRecord back = ParseStartRecord(BuildStartRecord(s));
    EXPECT_EQ(back.displayName, std::string(30, 'd'));
    EXPECT_EQ(back.key, std::string(100, '7'));
    EXPECT_EQ(back.resFolder, std::string(50, 'r'));
    EXPECT_EQ(back.protectedFileList, std::string(127, 'p'));
    EXPECT_EQ(back.homeURL.size(), 50u);
    EXPECT_EQ(back.serverName, "区区区区区区区区区区区区区区区"); // 30 bytes, no half character
    EXPECT_EQ(back.port, s.port);                                 // neighbours untouched
}

TEST(StartRecord, TravelsAsOneEncipheredArgument) {
    const std::string argument = EncodeStartRecord(Sample());
    EXPECT_EQ(argument.find_first_of(" \t\n\""), std::string::npos);
    EXPECT_EQ(DecodeStartRecord(argument), Sample());
    EXPECT_NE(EncodeStartRecord(Sample()), argument); // fresh IV each time
    // One byte short is refused before any field is read.
    EXPECT_THROW(ParseStartRecord(Bytes(755)), FormatError);
}

} // namespace
} // namespace kelp
