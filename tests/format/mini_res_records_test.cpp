// The micro client's records at their offsets, and the request frames cut as the game clients
// expect: whole frames of one encoded record, junk before "#" dropped, a frame of the wrong
// length ending the read with its rest kept.

#include "base/format_error.h"
#include "base/zlib_stream.h"
#include "format/account/msg_codec.h"
#include "format/resources/mini_res_frames.h"
#include "format/resources/mini_res_paths.h"
#include "format/resources/mini_res_records.h"
#include "format/resources/mini_site.h"

#include <gtest/gtest.h>

namespace kelp {
namespace {

// The text length of one 213-byte record at six bits per character: 213 * 8 = 1704 bits, and 1704
// / 6 = 284 exactly, so no padding is needed.
constexpr std::size_t kEncoded = 284;

TEST(MiniResRecords, FieldsSitAtTheirOffsets) {
    TMiniResRequest request;
    request._Type = 0;
    request.Important = true;
    request.FileName = "Data\\Prguse.wzl";
    // The bytes of the three numbers all differ, so a check at one offset also pins the byte
    // order: 0x01020304 puts 04 at byte 203 and 01 at byte 206.
    request.Index = 0x01020304;
    request.FailCount = 0x0506;
    request.Data = 0x0708090A;
    const TMiniResRecordBytes bytes = request.Pack();
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 15); // the name's length byte
    EXPECT_EQ(bytes[3], 'D');
    // The name holds a length byte and a fixed 200 characters, bytes 2 to 202, so the numbers
    // start at 203 however short the name is.
    EXPECT_EQ(bytes[203], 0x04);
    EXPECT_EQ(bytes[206], 0x01);
    EXPECT_EQ(bytes[207], 0x06);
    EXPECT_EQ(bytes[209], 0x0A);
    EXPECT_EQ(bytes[212], 0x07);
    const TMiniResRequest back = TMiniResRequest::Unpack(bytes);
    EXPECT_EQ(back.FileName, request.FileName);
    EXPECT_EQ(back.Index, request.Index);
    EXPECT_EQ(back.FailCount, request.FailCount);
    EXPECT_EQ(back.Data, request.Data);
    EXPECT_TRUE(back.Important);

    TMiniResBroadcast broadcast{kLibraryUpdated, std::string(300, 'x')};
    const TMiniResRecordBytes sent = broadcast.Pack();
    EXPECT_EQ(sent[0] | sent[1] << 8, 10006);
    // A broadcast has its length byte at 4, where a request has it at 2.
    EXPECT_EQ(sent[4], 200); // cut to the field
    EXPECT_EQ(TMiniResBroadcast::Unpack(sent).FileName, std::string(200, 'x'));
    // one record is exactly one frame's text
    EXPECT_EQ(TMsgCodec(1234).EncodeRecord(sent).size(), kEncoded);
}

TEST(MiniResFrames, CutsReadsAsTheClientsExpect) {
    const std::string a(kEncoded, 'a'), b(kEncoded, 'b'), c(kEncoded, 'c');
    const std::string shorter(kEncoded - 1, 's');
    // Where a frame has 283 characters, the first Append returns nothing although a whole frame
    // follows it. That frame stays in Pending and comes out at the next Append, ahead of the frame
    // just read, hence {a, b}.
    const struct {
        const char* Case;
        std::vector<std::string> Reads;
        std::vector<std::string> Frames; // over all reads
        std::string Pending;             // after the last
    } cases[] = {
        {"two frames and half a third",
         {"#" + a + "!#" + b + "!#" + c.substr(0, 100)},
         {a, b},
         "#" + c.substr(0, 100)},
        {"the third completes later",
         {"#" + a + "!#" + c.substr(0, 100), c.substr(100) + "!"},
         {a, c},
         ""},
        {"a frame one short ends the read", {"#" + shorter + "!#" + a + "!"}, {}, "#" + a + "!"},
        {"the next read goes on after it",
         {"#" + shorter + "!#" + a + "!", "#" + b + "!"},
         {a, b},
         ""},
        {"text without # goes at the first !", {"junk without a frame!"}, {}, ""},
        {"junk before # is dropped", {"xyz#" + a + "!"}, {a}, ""},
        {"junk with ! before a frame", {"ab!#" + a.substr(0, 10)}, {}, "#" + a.substr(0, 10)},
        {"an empty frame", {"#!#" + a + "!"}, {}, "#" + a + "!"},
        {"a lone !", {"!"}, {}, ""},
    };
    for (const auto& c : cases) {
        // Each case gets its own parser, because text kept from one case would be put before the
        // next one's reads.
        TMiniResFrameParser parser(kEncoded);
        std::vector<std::string> frames;
        for (const std::string& read : c.Reads)
            for (std::string& frame : parser.Append(read))
                frames.push_back(std::move(frame));
        EXPECT_EQ(frames, c.Frames) << c.Case;
        EXPECT_EQ(parser.Pending(), c.Pending) << c.Case;
    }
}

TEST(MiniResFrames, JunkWithoutAnEndCannotGrowTheBuffer) {
    TMiniResFrameParser parser(kEncoded, 4096);
    // 100,000 characters with neither "#" nor "!" give the parser no point at which a frame could
    // start or end.
    for (int i = 0; i < 100; ++i)
        parser.Append(std::string(1000, 'j'));
    EXPECT_LE(parser.Pending().size(), 4096u);
    // a frame that began at the end survives the cut and completes
    const std::string a(kEncoded, 'a');
    // The last 51 characters, "#" and the first 50 of the frame, must outlive a cut that 5051 new
    // characters force on a 4096 limit, so the cut has to take the oldest text.
    parser.Append(std::string(5000, 'j') + "#" + a.substr(0, 50));
    EXPECT_EQ(parser.Append(a.substr(50) + "!"), std::vector<std::string>{a});
}

TEST(MiniResPaths, WhereTheSiteKeepsWhatIsAsked) {
    const std::string site = "http://res.example.com/site/";
    // With true the file goes into a folder named after its stem; with false the path stays as
    // asked. Both turn backslashes into slashes.
    EXPECT_EQ(ResourceUrl(site, "Data\\Prguse.wzl3", true), site + "Data/Prguse/Prguse.wzl3");
    EXPECT_EQ(ResourceUrl(site, "Data\\Hum.data12", true), site + "Data/Hum/Hum.data12");
    EXPECT_EQ(ResourceUrl(site, "Wav\\Hit.wav.z", false), site + "Wav/Hit.wav.z");
    EXPECT_EQ(SoundFileName("Wav\\Hit.wav", TSoundFormat::sfOgg), "Wav\\Hit.ogg");
    EXPECT_EQ(SoundFileName("Wav\\Hit", TSoundFormat::sfMp3), "Wav\\Hit.mp3");
    // The dot belongs to the folder, so the extension is appended and not put in place of "d\Hit".
    EXPECT_EQ(SoundFileName("Wav.d\\Hit", TSoundFormat::sfWav), "Wav.d\\Hit.wav");
    EXPECT_EQ(SoundFileName("Wav\\Hit.wav", TSoundFormat::sfNone), std::nullopt);
}

TEST(MiniResPaths, ZFilesInflateWithinTheirBound) {
    const std::string text(10000, 'm');
    // The filler shows that decoding skips the first 36 bytes without checking what they hold.
    Bytes zfile(36, 0xEE);
    const Bytes packed = ZlibCompress(AsBytes(text));
    zfile.insert(zfile.end(), packed.begin(), packed.end());
    const Bytes content = DecodeZFile(zfile, 1 << 20);
    EXPECT_EQ(std::string(content.begin(), content.end()), text);
    EXPECT_THROW(DecodeZFile(zfile, 1000), FormatError); // past the bound
    // 20 bytes end inside the 36-byte header, before any zlib stream.
    EXPECT_THROW(DecodeZFile(ByteView(zfile).first(20), 1 << 20), FormatError);
    Bytes damaged = zfile;
    // Byte 40 is the fifth byte of the zlib stream, past its two-byte header, so the damage is in
    // the compressed data.
    damaged[40] ^= 0xFF;
    EXPECT_THROW(DecodeZFile(damaged, 1 << 20), FormatError);
}

} // namespace
} // namespace kelp
