#include "base/format_error.h"
#include "base/zlib_stream.h"
#include "format/cipher/fixed_keys.h"
#include "format/stream/component_stream.h"
#include "format/stream/skin_document.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelp {
namespace {

using test::FromHex;
using test::ToHex;

// Wraps the value in the smallest possible object, so the frame around it has a fixed size: 9
// bytes before the value and 2 after. Integer(0) gives 13 bytes in all, of which "0200" is left.
std::string Encoded(const StreamValue& v) {
    StreamObject o;
    o.className = "C";
    o.Add("P", v);
    const Bytes all = WriteComponentStream(o);
    // "TPF0", class "C", name "", "P", then the value up to the two closing zero bytes
    return ToHex(ByteView(all).subspan(4 + 2 + 1 + 2, all.size() - 9 - 2));
}

TEST(ComponentStream, WriterChoosesEncodings) {
    struct Case {
        StreamValue value;
        const char* hex;
    };
    // Integers take the narrowest signed form that holds them, low byte first: 128 no longer fits
    // one signed byte and becomes 03 with 8000, and 32768 moves on to four bytes.
    const Case cases[] = {
        {StreamValue::Integer(0), "0200"},
        {StreamValue::Integer(-128), "0280"},
        {StreamValue::Integer(128), "038000"},
        {StreamValue::Integer(-32768), "030080"},
        {StreamValue::Integer(32768), "0400800000"},
        {StreamValue::Integer(-2147483648LL), "0400000080"},
        {StreamValue::Integer(4294967296LL), "130000000001000000"},
        {StreamValue::Boolean(true), "09"},
        {StreamValue::Boolean(false), "08"},
        {StreamValue::Ident("bsNone"), "0706"
                                       "62734e6f6e65"},
        {StreamValue::Set({}), "0b00"},
        {StreamValue::Set({"fsBold", "fsItalic"}), "0b06"
                                                   "6673426f6c64"
                                                   "08"
                                                   "66734974616c6963"
                                                   "00"},
        {StreamValue::Binary({1, 2}), "0a020000000102"},
        {StreamValue::Collection({}), "0e00"},
        // strings: empty and mostly Chinese as WString, ASCII short/long, other UTF-8
        {StreamValue::String(""), "1200000000"},
        {StreamValue::String("Hi"), "06024869"},
        {StreamValue::String("开始"), "1202000000"
                                      "005f"
                                      "cb59"},
        {StreamValue::String("café"), "1405000000"
                                      "636166c3a9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encoded(c.value), c.hex) << ValueTypeName(c.value.type);

    // 255 is the largest length a one-byte count can hold; 300 characters need the long form,
    // whose four-byte count 2c010000 is 0x12C.
    EXPECT_EQ(StreamValue::String(std::string(255, 'a')).type, ValueType::vaString);
    EXPECT_EQ(StreamValue::String(std::string(300, 'a')).type, ValueType::vaLString);
    EXPECT_EQ(Encoded(StreamValue::String(std::string(300, 'a'))).substr(0, 10), "0c2c010000");
    // This text takes 12 bytes in UTF-8 and in UTF-16 alike and is written wide; the next one
    // takes 16 against 24 and stays UTF-8.
    EXPECT_EQ(StreamValue::String("登录器 v2").type, ValueType::vaWString);
    EXPECT_EQ(StreamValue::String("版本 version 2").type, ValueType::vaUTF8String);
}

TEST(ComponentStream, CollectionItemsHaveNoIndexAndNestedNamesAreDotted) {
    StreamObject root;
    root.className = "TuForm";
    root.name = "LoginForm";
    root.Add("Font.Name", StreamValue::String("Tahoma"));
    CollectionItem item;
    item.properties.push_back({"Path", StreamValue::String("Data")});
    item.properties.push_back({"ZLib", StreamValue::Boolean(true)});
    root.Add("EmbeddedFiles", StreamValue::Collection({item}));
    const std::string hex = ToHex(WriteComponentStream(root));
    // After 0e the item begins directly with its 01 marker, where an index would otherwise stand.
    // The four zeros at the end close the item, the collection, the root's properties and the
    // root's children.
    EXPECT_EQ(hex, ToHex(AsBytes("TPF0")) + "06" + ToHex(AsBytes("TuForm")) + "09" +
                       ToHex(AsBytes("LoginForm")) + "09" + ToHex(AsBytes("Font.Name")) + "0606" +
                       ToHex(AsBytes("Tahoma")) + "0d" + ToHex(AsBytes("EmbeddedFiles")) + "0e" +
                       "01" + "04" + ToHex(AsBytes("Path")) + "0604" + ToHex(AsBytes("Data")) +
                       "04" + ToHex(AsBytes("ZLib")) + "09" + "00" + "00" + "00" + "00");
}

// One object with many kinds of value and a child, shared by several tests. The order of the
// properties matters, since tests read Caption as number 1 and Ratio as number 2, and the picture
// has to stay last for the cut-short test.
StreamObject Sample() {
    StreamObject root;
    root.className = "TuForm";
    root.name = "LoginForm";
    root.Add("Left", StreamValue::Integer(-200));
    root.Add("Caption", StreamValue::String("传奇登录器"));
    root.Add("Ratio", StreamValue::Extended(1.25));
    StreamValue single;
    single.type = ValueType::vaSingle;
    single.real = 0.5;
    root.Add("S", single);
    StreamValue list;
    list.type = ValueType::vaList;
    list.list = {StreamValue::Integer(1), StreamValue::String("two")};
    root.Add("Strings", list);
    StreamObject child;
    child.className = "TuImage";
    child.name = "Image1";
    child.Add("Picture.Data", StreamValue::Binary(Bytes(1000, 7)));
    root.children.push_back(child);
    return root;
}

// Compares through the writer, so a difference the writer does not put into the stream goes
// unnoticed; the round-trip test also reads some fields directly.
void ExpectSame(const StreamObject& a, const StreamObject& b) {
    EXPECT_EQ(ToHex(WriteComponentStream(a)), ToHex(WriteComponentStream(b)));
}

TEST(ComponentStream, ReadsWhatItWrites) {
    const StreamObject root = Sample();
    const StreamObject back = ReadComponentStream(WriteComponentStream(root));
    ExpectSame(root, back);
    EXPECT_EQ(back.properties[1].value.text, "传奇登录器");
    EXPECT_DOUBLE_EQ(back.properties[2].value.real, 1.25);
    EXPECT_EQ(back.children.at(0).properties.at(0).value.binary.size(), 1000u);
}

TEST(ComponentStream, ReaderSkipsPrefixAndCollectionIndexes) {
    // prefix 0xF2 (child position) with position 3; a collection item with index 5
    const Bytes stream = FromHex(ToHex(AsBytes("TPF0")) + "f2" + "0203" + "0141" + "0142" + "01" +
                                 ToHex(AsBytes("C")) + "0e" + "0205" + "01" + "01" +
                                 ToHex(AsBytes("X")) + "0201" + "00" + "00" + "00" + "00");
    const StreamObject o = ReadComponentStream(stream);
    // A reader that did not know the prefix would take 0xF2 for the length of a class name, 242
    // characters, and never reach "A".
    EXPECT_EQ(o.className, "A");
    EXPECT_EQ(o.name, "B");
    EXPECT_EQ(o.childPosition, 3);
    ASSERT_EQ(o.properties.at(0).value.items.size(), 1u);
    EXPECT_EQ(o.properties[0].value.items[0].index, 5);
    EXPECT_EQ(o.properties[0].value.items[0].properties.at(0).value.integer, 1);
}

// The 80-bit form has a wider mantissa and exponent than a double, so the way there and back must
// be exact, even for 1e-310, which is subnormal as a double.
TEST(ComponentStream, ExtendedFloatsConvertBothWays) {
    for (const double v : {0.0, 1.0, -2.5, 1e300, 1e-310, 3.141592653589793})
        EXPECT_EQ(ExtendedToDouble(DoubleToExtended(v)), v) << v;
    // Low byte first: the mantissa with its explicit top bit, then the exponent 0x3FFF.
    EXPECT_EQ(ToHex(DoubleToExtended(1.0)), "0000000000000080ff3f");
    EXPECT_TRUE(std::isinf(ExtendedToDouble(DoubleToExtended(HUGE_VAL))));
}

// Every cut and a table of hostile inputs end with a FormatError, keeping what was read.
TEST(ComponentStream, DamagedStreamsFailCleanly) {
    const Bytes good = WriteComponentStream(Sample());
    // Even the longest cut lacks a closing zero byte, so no shortened stream may pass as complete.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_THROW(ReadComponentStream(ByteView(good).first(cut)), FormatError) << cut;

    // Signature, class "A", name "B" and property "P" take 4 + 2 + 2 + 2 = 10 bytes, so each
    // hostile value has its type byte at offset 10.
    const std::string head = ToHex(AsBytes("TPF0")) + "0141" + "0142" + "0150";
    const char* hostile[] = {
        "0a"
        "ffffffff", // binary longer than the stream
        "0c"
        "00000080", // long string with a negative length
        "12"
        "ffffff7f", // wide string, huge character count
        "16",       // unknown value type
        "0e"
        "07", // collection item that is not a list
    };
    // The lengths in these values are far larger than the data behind them or negative, so the
    // reader must check them against the remaining bytes before it relies on them.
    for (const char* value : hostile)
        EXPECT_THROW(ReadComponentStream(FromHex(head + value)), FormatError) << value;
    try {
        ReadComponentStream(FromHex(head + "04" + "01")); // an Int32 with one byte of four
        ADD_FAILURE();
    } catch (const FormatError& e) {
        // The type byte stands at offset 10, so the number starts at 11, where a single byte is
        // left.
        EXPECT_STREQ(e.what(), "damaged component stream at offset 11: needs 4 bytes, 1 remain");
    }

    std::string deep = ToHex(AsBytes("TPF0")) + "0141" + "0142" + "0150";
    // Each 01 opens another list inside the last one. None is ever closed, and the reader has to
    // come back with a FormatError from that depth instead of running out of stack.
    for (int i = 0; i < 1000; ++i)
        deep += "01";
    EXPECT_THROW(ReadComponentStream(FromHex(deep)), FormatError);

    // the root's name and first property survive a failure later on
    StreamObject partial;
    Bytes cutShort = good;
    // The last 20 bytes are three closing zeros and 17 bytes of the child's picture, so reading
    // fails inside the child, after the root's properties are complete.
    cutShort.resize(good.size() - 20);
    // This overload fills the caller's object while it reads, which is why the part before the
    // damage can still be used.
    EXPECT_THROW(ReadComponentStream(cutShort, partial), FormatError);
    EXPECT_EQ(partial.name, "LoginForm");
    EXPECT_FALSE(partial.properties.empty());
}

// The designer's clipboard: several signed objects, then one end byte.
// A string no longer than kMaxStreamString bytes of UTF-8 is read in each long encoding;
// one unit more is refused before it is copied.
TEST(ComponentStream, StringsStopAtTheLongest) {
    struct Case {
        std::string unit;
        ValueType type;
    };
    for (const Case& c : {Case{"x", ValueType::vaLString},
                          Case{"\xC3\xA9"
                               "a",
                               ValueType::vaUTF8String},
                          Case{"\xE4\xB8\xAD", ValueType::vaWString}}) {
        const std::size_t fit = kMaxStreamString / c.unit.size();
        const auto stream = [&](std::size_t count) {
            std::string text;
            for (std::size_t i = 0; i < count; ++i)
                text += c.unit;
            StreamObject o;
            o.className = "TuLable";
            o.Add("Caption", StreamValue::String(text));
            EXPECT_EQ(o.properties.back().value.type, c.type);
            return WriteComponentStream(o);
        };
        EXPECT_EQ(ReadComponentStream(stream(fit)).properties.at(0).value.text.size(),
                  fit * c.unit.size())
            << c.unit;
        try {
            ReadComponentStream(stream(fit + 1));
            ADD_FAILURE() << c.unit << ": read";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("a string longer than 1048576 bytes"),
                      std::string::npos)
                << e.what();
        }
    }
}

// The designer's clipboard: several signed objects, then one end byte.
TEST(ComponentStream, ListHoldsSeveralObjects) {
    StreamObject button;
    button.className = "TuButton";
    button.name = "Button1";
    const std::vector<StreamObject> objects = {Sample(), button};
    const Bytes list = WriteComponentList(objects);
    // The objects stand one after another without a count; the reader tells the next object from
    // the end by its signature or the zero byte.
    EXPECT_EQ(ToHex(list), ToHex(WriteComponentStream(objects[0])) +
                               ToHex(WriteComponentStream(objects[1])) + "00");
    const std::vector<StreamObject> back = ReadComponentList(list);
    ASSERT_EQ(back.size(), 2u);
    ExpectSame(back[0], objects[0]);
    ExpectSame(back[1], objects[1]);

    EXPECT_EQ(ToHex(WriteComponentList({})), "00");
    EXPECT_TRUE(ReadComponentList(FromHex("00")).empty());
}

TEST(ComponentStream, DamagedListsFailCleanly) {
    StreamObject button;
    button.className = "TuButton";
    const std::vector<StreamObject> objects = {Sample(), button};
    const Bytes good = WriteComponentList(objects);
    // Some cuts fall exactly between two objects or before the end byte; whole objects alone are
    // not enough for a valid list.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_THROW(ReadComponentList(ByteView(good).first(cut)), FormatError) << cut;

    // 4 bytes of signature, 9 for the class, an empty name and two closing zeros make 16 bytes,
    // hence the offset 16 reported for a second object with a bad signature.
    const std::string one = ToHex(WriteComponentStream(button));
    const struct {
        std::string hex;
        const char* message;
    } cases[] = {
        {"", "at offset 0: the list has no end byte"},
        {one, "the list has no end byte"},
        {one + "0000", "1 bytes after the end of the list"},
        {one + ToHex(AsBytes("TPF1")) + "0000000000", "offset 16: object 2 has no TPF0 signature"},
        {one + ToHex(AsBytes("TP")), "object 2 has no TPF0 signature"},
        {one + ToHex(AsBytes("TPF0")) + "0141" + "0142" + "0150" + "16", "unknown value type"},
    };
    for (const auto& c : cases) {
        try {
            ReadComponentList(FromHex(c.hex));
            ADD_FAILURE() << c.hex;
        } catch (const FormatError& e) {
            // Looks for the text anywhere in the message, as the cases give only its telling part.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }

    // the value budget covers the whole list, not each object alone
    StreamObject half;
    half.className = "T";
    StreamValue list;
    list.type = ValueType::vaList;
    // Two such lists reach the limit with their values alone, and the objects count as well, so
    // the pair is refused while one of them is read without trouble.
    list.list.resize(kMaxStreamItems / 2, StreamValue::Boolean(true));
    half.Add("L", list);
    const std::vector<StreamObject> two = {half, half};
    EXPECT_THROW(ReadComponentList(WriteComponentList(two)), FormatError);
    EXPECT_EQ(ReadComponentList(WriteComponentList(std::span(two).first(1))).size(), 1u);
}

TEST(SkinDocument, SealsAndOpens) {
    const Bytes stream = WriteComponentStream(Sample());
    const Bytes a = EncodeSkinDocument(stream);
    const Bytes b = EncodeSkinDocument(stream);
    // Two encodings of the same stream differ, so documents cannot be compared by their bytes;
    // both must still open to the same stream.
    EXPECT_NE(a, b);
    EXPECT_EQ(DecodeSkinDocument(a), stream);
    EXPECT_EQ(DecodeSkinDocument(b), stream);
    // Takes off the layers by hand, cipher first and compression second. The password is written
    // out instead of taken from the constant: encoder and decoder would still agree after a change
    // of key, but this line would fail.
    EXPECT_EQ(ZlibDecompress(Decipher(a, "7C1E4A90-5B2D-4F83-9E61-0D4C8B27A5F3")), stream);
}

TEST(SkinDocument, DamageOrWrongKeyIsAnError) {
    const Bytes doc = EncodeSkinDocument(WriteComponentStream(Sample()));
    Bytes damaged = doc;
    // A single flipped bit must be noticed instead of yielding a slightly different skin.
    damaged[20] ^= 1;
    EXPECT_THROW(DecodeSkinDocument(damaged), FormatError);
    EXPECT_THROW(DecodeSkinDocument(Encipher(ZlibCompress(AsBytes("x")), "other")), FormatError);
    try {
        DecodeSkinDocument({});
        FAIL();
    } catch (const FormatError& e) {
        // An empty document gets as far as decompression, and the error comes from there.
        EXPECT_STREQ(e.what(), "zlib: buffer error");
    }
    // a small stream that inflates past the limit is refused
    const Bytes bomb = ZlibCompress(Bytes(1 << 20, 0));
    // One MiB of zeros compresses to very little, but the limit of 64 KiB applies to the inflated
    // size.
    EXPECT_THROW(ZlibDecompress(bomb, 1 << 16), FormatError);
}

// A skin small on the wire whose stream would cost gigabytes: one that inflates past the
// limit, and a list of more empty values than any skin holds.
TEST(SkinDocument, BombsStopAtTheLimits) {
    // compressed at the fastest level: the limit is what is tested, not deflate
    EXPECT_THROW(DecodeSkinDocument(Encipher(ZlibCompress(Bytes(kMaxSkinStreamBytes + 1, 0), 1),
                                             keys::kSkinPassword)),
                 FormatError);

    StreamObject root;
    root.className = "TuForm";
    StreamValue list;
    list.type = ValueType::vaList;
    StreamValue nil;
    nil.type = ValueType::vaNil;
    // The list alone uses up the whole budget, so counting the root object as well takes the total
    // past it.
    list.list.resize(kMaxStreamItems, nil);
    root.Add("Strings", std::move(list));
    try {
        ReadComponentStream(DecodeSkinDocument(EncodeSkinDocument(WriteComponentStream(root))));
        FAIL();
    } catch (const FormatError& e) {
        // The message tells the two limits apart: this document has to fail on the number of
        // values, not on its inflated size.
        EXPECT_NE(std::string(e.what()).find("more than 262144 objects and values"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace kelp
