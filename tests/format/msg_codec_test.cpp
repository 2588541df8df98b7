/*
 * Checks the text codec that scrambles bytes with a key and writes them as printable characters,
 * six bits each. Encoded bytes are compared with an independent slow encoder and with fixed texts,
 * then decoded again. Headers go through the same codec with two check values that tie them to the
 * key and a check parameter, while records and text bodies add size limits and a character
 * conversion. The last test changes the key while other threads encode, since one codec may be
 * shared between threads.
 */
#include "format/account/msg_codec.h"
#include "format/account/protocol_values.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace kelp {
namespace {

using test::FromHex;
using test::Pattern;
using test::ToHex;

// A capacity beyond any text or byte run it is used with here, so that only the tests about
// capacity see a cut.
constexpr std::size_t kRoomy = 100000;

// The codec written the slow, obvious way: scramble every byte, lay the bits out most
// significant first, cut them into sixes and pad the last one with zeros.
std::string ReferenceEncode(ByteView data, std::uint16_t key) {
    // The sum of the two key bytes wraps to eight bits: 0xFFFF gives 0xFF + 0xFF = 0x1FE, so 0xFE
    // is used.
    const auto scramble = static_cast<std::uint8_t>((key >> 8) + (key & 0xFF));
    std::string bits;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The position value wraps at 256 too, and it makes equal bytes at neighbouring places
        // encode differently.
        const auto position =
            static_cast<std::uint8_t>(protocol::kPositionFactor * i + protocol::kPositionOffset);
        const std::uint8_t c = data[i] ^ position ^ scramble;
        for (int bit = 7; bit >= 0; --bit)
            bits += (c >> bit & 1) ? '1' : '0';
    }
    // One byte is 8 bits, padded to 12, and gives two characters; three bytes are 24 bits and need
    // no padding.
    while (bits.size() % 6 != 0)
        bits += '0';
    std::string out;
    // 60 is "<", so the six-bit values 0 to 63 become "<" to "{".
    for (std::size_t i = 0; i < bits.size(); i += 6)
        out += static_cast<char>(60 + std::stoi(bits.substr(i, 6), nullptr, 2));
    return out;
}

TEST(MsgCodec, EncodesSixBitsPerCharacterInsideTheAlphabet) {
    const TMsgCodec codec(1234);
    struct Case {
        std::size_t bytes;
        std::size_t characters;
    };
    // The size is the bit count divided by six, rounded up: 16 bytes are 128 bits, which take 22
    // characters.
    for (const Case c : {Case{0, 0}, {1, 2}, {2, 3}, {3, 4}, {16, 22}, {213, 284}}) {
        const std::string text = codec.Encode6(Pattern(c.bytes), kRoomy);
        EXPECT_EQ(text.size(), c.characters) << c.bytes;
        EXPECT_EQ(Encoded6Size(c.bytes), c.characters);
        for (const char ch : text)
            EXPECT_TRUE(ch >= '<' && ch <= '{') << c.bytes << ": " << text;
    }
}

TEST(MsgCodec, MatchesTheBitLayoutAndRoundTripsUnderAnyKey) {
    std::mt19937 random(7);
    // The keys include zero, one byte set alone on either side, and a sum that overflows eight
    // bits.
    for (const std::uint16_t key : {0, 1, 0x00FF, 0xFF00, 0xFFFF, 1234, 0x6C3D}) {
        const TMsgCodec codec(key);
        for (int round = 0; round < 20; ++round) {
            // Lengths run from 0 to 699, so empty data and all three padding cases can occur.
            Bytes data(random() % 700);
            for (auto& b : data)
                b = static_cast<std::uint8_t>(random());
            const std::string text = codec.Encode6(data, kRoomy);
            ASSERT_EQ(text, ReferenceEncode(data, key)) << key << " " << data.size();
            ASSERT_EQ(codec.Decode6(text, kRoomy), data) << key << " " << data.size();
        }
    }
}

TEST(MsgCodec, FixedVectorsUnderKey1234) {
    // The same texts are in docs/protocol.md for login-server writers to check against.
    const TMsgCodec codec(1234);
    const Bytes data = FromHex("00112233445566778899aabbccddeeff");
    EXPECT_EQ(codec.Encode6(data, kRoomy), R"(^Gu\Na]bhGedC]?fjGW\r\)");
    EXPECT_EQ(codec.Decode6(R"(^Gu\Na]bhGedC]?fjGW\r\)", kRoomy), data);

    // a registration header with random byte 0: CheckA a511, CheckB d22a
    const TMsgHeader request = BuildHeader(2002, 0, 0, 0, 0, protocol::kAccountCheckParam);
    // Passing the random byte makes the text repeatable; without it two encodings of one header
    // may differ.
    const std::string text = codec.EncodeHeader(request, 0);
    EXPECT_EQ(text, R"(^Fy>ZXtpqhs\]weMpSgX?l)");
    // Number takes four bytes, then Ident 2002 = 0x07D2 stands as d2 07, low byte first, followed
    // by three arguments and the two checks.
    EXPECT_EQ(ToHex(codec.Decode6(text, kRoomy)), "00000000d207000000000000a511d22a");
}

TEST(MsgCodec, OnlyTheSumOfTheKeyBytesScrambles) {
    const Bytes data = Pattern(40);
    EXPECT_EQ(TMsgCodec(0x0102).Encode6(data, kRoomy), TMsgCodec(0x0201).Encode6(data, kRoomy));
    // 0x00 + 0xFF and 0x80 + 0x7F are both 0xFF, so these keys scramble alike.
    EXPECT_EQ(TMsgCodec(0x00FF).Encode6(data, kRoomy), TMsgCodec(0x807F).Encode6(data, kRoomy));
    EXPECT_NE(TMsgCodec(0x0102).Encode6(data, kRoomy), TMsgCodec(0x0103).Encode6(data, kRoomy));
}

TEST(MsgCodec, AnyCharacterOutsideTheAlphabetEmptiesTheDecode) {
    const TMsgCodec codec;
    const std::string good = codec.Encode6(Pattern(30), kRoomy);
    // ";" lies just below the alphabet, the zero byte must not end the text early, and the last
    // two are negative where char is signed.
    for (const char bad : {' ', ';', '}', '#', '!', '\0', '\x80', '\xFF'}) {
        for (const std::size_t at : {std::size_t{0}, good.size() / 2, good.size() - 1}) {
            std::string text = good;
            text[at] = bad;
            EXPECT_TRUE(codec.Decode6(text, kRoomy).empty()) << int(bad) << " at " << at;
        }
    }
    // "|" is one past the encoder's last character, and the decoder still takes it
    EXPECT_EQ(codec.Decode6("||||", kRoomy).size(), 3u);
}

TEST(MsgCodec, StopsAtTheCapacity) {
    const TMsgCodec codec(99);
    const Bytes data = Pattern(30);
    const std::string text = codec.Encode6(data, kRoomy);
    // room for a final zero: capacity 11 gives 10 characters
    EXPECT_EQ(codec.Encode6(data, 11), text.substr(0, 10));
    // The one place is taken by the final zero, which leaves none for a character.
    EXPECT_EQ(codec.Encode6(data, 1), "");
    EXPECT_EQ(codec.Encode6(data, 0), "");
    // Decoding reserves no place for a zero, so a capacity of 7 gives seven bytes.
    EXPECT_EQ(codec.Decode6(text, 7), Bytes(data.begin(), data.begin() + 7));
    // a bad character past the capacity still spoils the text
    EXPECT_EQ(codec.Decode6(text + " ", 30), Bytes());
}

TEST(MsgHeader, EncodesTo22CharactersAndBack) {
    const TMsgCodec codec(0xBEEF);
    // Ident comes first and Number second, the reverse of their order in the bytes.
    const TMsgHeader built = BuildHeader(536, -2, 0x1234, 0xFFFF, 7, 0x00AB0007);
    const std::string text = codec.EncodeHeader(built);
    ASSERT_EQ(text.size(), kEncodedHeaderSize);
    // Only the first 22 characters are read, so a body can follow the header directly.
    const auto decoded = codec.DecodeHeader(text + "body is not part of it");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Number, -2);
    EXPECT_EQ(decoded->Ident, 536);
    EXPECT_EQ(decoded->Arg1, 0x1234);
    EXPECT_EQ(decoded->Arg2, 0xFFFF);
    EXPECT_EQ(decoded->Arg3, 7);
    EXPECT_EQ(decoded->CheckB, built.CheckB);
    EXPECT_TRUE(codec.CheckHeader(*decoded, 0x00AB0007));

    // The first 12 bytes, without the checks: -2 is fe ff ff ff, and 536 = 0x0218 is 18 02.
    EXPECT_EQ(ToHex(built.ToBytes()).substr(0, 24), "feffffff18023412ffff0700");
    EXPECT_EQ(TMsgHeader::FromBytes(built.ToBytes()), built);
}

TEST(MsgHeader, ChecksTieTheHeaderToTheKeyAndTheCheckParameter) {
    const TMsgCodec codec(4321);
    const TMsgHeader header = BuildHeader(2002, 0, 0, 0, 0, protocol::kAccountCheckParam);
    // every random byte gives a different text, and each one checks
    std::vector<std::string> texts;
    for (int r = 0; r < 256; ++r) {
        texts.push_back(codec.EncodeHeader(header, static_cast<std::uint8_t>(r)));
        ASSERT_TRUE(codec.CheckHeader(*codec.DecodeHeader(texts.back()), 7)) << r;
    }
    // std::unique finds only neighbouring duplicates, so the texts must be sorted first.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());

    const TMsgHeader sent = *codec.DecodeHeader(codec.EncodeHeader(header));
    EXPECT_FALSE(codec.CheckHeader(sent, 8)); // another check parameter
    // The header was decoded correctly, yet a codec with another key rejects it, because the key
    // goes into the check as well as the scrambling.
    EXPECT_FALSE(TMsgCodec(4320).CheckHeader(sent, 7));
    // One bit is flipped in a fresh copy for each field, so a field left out of the check would
    // show by itself. Number has another type and is tried separately below.
    for (std::uint16_t TMsgHeader::*field :
         {&TMsgHeader::Ident, &TMsgHeader::Arg1, &TMsgHeader::Arg2, &TMsgHeader::Arg3}) {
        TMsgHeader changed = sent;
        changed.*field ^= 1;
        EXPECT_FALSE(codec.CheckHeader(changed, 7));
    }
    TMsgHeader changed = sent;
    changed.Number = 1;
    EXPECT_FALSE(codec.CheckHeader(changed, 7));
}

TEST(MsgHeader, TextThatDoesNotDecodeGivesNoHeader) {
    const TMsgCodec codec;
    const std::string text = codec.EncodeHeader(BuildHeader(504, 0, 0, 0, 0, 0));
    EXPECT_FALSE(codec.DecodeHeader(text.substr(0, 21)));
    // The length stays 22, so this fails on the bad character and not on the size.
    EXPECT_FALSE(codec.DecodeHeader(text.substr(0, 10) + " " + text.substr(11)));
    EXPECT_FALSE(codec.DecodeHeader(""));
}

TEST(MsgCodec, RecordsUpTo9999Bytes) {
    const TMsgCodec codec(77);
    const Bytes big = Pattern(kMaxRecordSize);
    const std::string text = codec.EncodeRecord(big);
    // 9999 * 8 / 6 = 13332, again without padding.
    EXPECT_EQ(text.size(), 13332u); // whole, not cut at a work buffer's size
    Bytes back(kMaxRecordSize);
    EXPECT_TRUE(codec.DecodeRecord(text, back));
    EXPECT_EQ(back, big);
    EXPECT_EQ(codec.EncodeRecord(Pattern(kMaxRecordSize + 1)), "");

    // a short text leaves nothing of an earlier call behind
    Bytes record(213, 0xEE);
    // 213 bytes need 284 characters and this text has 283. The call returns false and clears the
    // whole output, so the 0xEE filler is gone.
    EXPECT_FALSE(codec.DecodeRecord(text.substr(0, 283), std::span(record).first(213)));
    EXPECT_EQ(record, Bytes(213, 0));
    EXPECT_FALSE(codec.DecodeRecord("<<< <", record));
}

TEST(MsgCodec, TextBodiesGoInTheSystemCodePage) {
    const TMsgCodec codec(5);
    const std::string text = codec.EncodeTextBody("张三\told\t新");
    // The expected bytes are GBK, two for each Chinese character, with the tabs and ASCII letters
    // unchanged.
    EXPECT_EQ(ToHex(codec.Decode6(text, kRoomy)), "d5c5c8fd096f6c6409d0c2");
}

TEST(MsgCodec, ConcurrentCallsShareNoBuffersAndReadTheKeyOnce) {
    TMsgCodec codec(1);
    const TMsgHeader header = BuildHeader(2003, 0, 1, 2, 3, 7);
    // With the random byte fixed at 42 the header has just one text under each key. A call that
    // read the key twice during a change could mix both and match neither.
    const std::string underKey1 = codec.EncodeHeader(header, 42);
    codec.SetCodecKey(2);
    const std::string underKey2 = codec.EncodeHeader(header, 42);

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread flipper([&] {
        for (int i = 0; !stop; ++i)
            codec.SetCodecKey(i % 2 == 0 ? 1 : 2);
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            // Each thread has its own length and pattern, so bytes from a shared buffer would show
            // up in the comparison.
            const Bytes data = Pattern(100 + t * 50, static_cast<std::uint8_t>(t));
            for (int i = 0; i < 2000; ++i) {
                const std::string text = codec.EncodeHeader(header, 42);
                // Workers count failures in an atomic, and the main thread makes the one assertion
                // after all have ended.
                if (text != underKey1 && text != underKey2)
                    ++failures;
                // The round trip uses a different codec, whose key this test does not change; on
                // the flipping one the key could change between encode and decode.
                if (ProcessCodec().Decode6(ProcessCodec().Encode6(data, kRoomy), kRoomy) != data)
                    ++failures;
            }
        });
    }
    // The workers are joined before stop is set, so the flipper keeps running until the last of
    // them is done.
    for (auto& w : workers)
        w.join();
    stop = true;
    flipper.join();
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace kelp
