#include "base/format_error.h"
#include "format/stream/component_stream.h"
#include "format/stream/component_text.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelp {
namespace {

using test::FromHex;
using test::ToHex;

// Sets the type tag and the double by hand, for the single, double and date kinds. It leaves the
// extended bytes alone, so extended values are built with StreamValue::Extended, or by filling
// those bytes as the narrowing test does.
StreamValue Real(ValueType type, double real) {
    StreamValue v;
    v.type = type;
    v.real = real;
    return v;
}

// Takes the currency as its raw integer, with no scaling. The text form carries the same number
// before its c suffix: 12500c reads back as integer 12500.
StreamValue Currency(std::int64_t raw) {
    StreamValue v;
    v.type = ValueType::vaCurrency;
    v.integer = raw;
    return v;
}

StreamValue Nil() {
    StreamValue v;
    v.type = ValueType::vaNil;
    return v;
}

StreamValue List(std::vector<StreamValue> items) {
    StreamValue v;
    v.type = ValueType::vaList;
    v.list = std::move(items);
    return v;
}

// Leaving out index gives an item with no bracket in the text, which is not the same as index 0.
// The layout test shows both forms, "item" and "item [3]".
CollectionItem Item(std::vector<PropertyEntry> properties,
                    std::optional<std::int64_t> index = std::nullopt) {
    CollectionItem item;
    item.index = index;
    item.properties = std::move(properties);
    return item;
}

// Leaves prefix unset, which the text shows as a plain "object". An empty name drops the colon
// too, giving "object T" instead of "object A: T".
StreamObject Named(std::string className, std::string name) {
    StreamObject o;
    o.className = std::move(className);
    o.name = std::move(name);
    return o;
}

// Turns a read into a string so that tables can compare messages. FormatError alone is caught;
// another exception type escapes and fails the running test.
std::string ErrorOf(std::string_view text) {
    try {
        ReadComponentText(text);
    } catch (const FormatError& e) {
        return e.what();
    }
    // Holds none of the fragments the callers search for, so text that was wrongly accepted fails
    // their checks instead of passing unnoticed.
    return "no error";
}

// One object holding a value: its text between "  P = " and the object's end.
std::string ValueText(const StreamValue& v) {
    // The nameless object keeps the first line fixed at "object T", so the text around the value
    // has a known length on both sides.
    StreamObject o = Named("T", "");
    o.Add("P", v);
    const std::string text = WriteComponentText(o);
    // Stops at the equals sign, before the space. A short value then comes back as " 'x'" and a
    // long string as "\n    '...", so callers can tell whether the value began on its own line.
    const std::string head = "object T\n  P =";
    const std::string tail = "\nend\n";
    // EXPECT is used because googletest's ASSERT macros need a function returning void, and this
    // one returns the cut-out value.
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    return text.substr(head.size(), text.size() - head.size() - tail.size());
}

// Compares one complete text, indentation and final line break included, so a change in spacing or
// order shows up here first. The properties come out in the order they were added, followed by the
// children.
TEST(ComponentText, WritesThePlatformLayout) {
    StreamObject image = Named("TuImage", "uImage1");
    image.Add("Left", StreamValue::Integer(8));
    image.Add("Top", StreamValue::Integer(16));
    image.Add("Caption", StreamValue::String("Hello\r\nx"));
    image.Add("Font.Style", StreamValue::Set({"fsBold", "fsItalic"}));
    // the class name and the start of a 16 x 16 PNG: 34 bytes, so two lines
    image.Add("Picture.Data", StreamValue::Binary(FromHex("0954506E67496D616765"
                                                          "89504E470D0A1A0A"
                                                          "0000000D49484452"
                                                          "0000001000000010")));
    image.Add("EmbeddedFiles",
              StreamValue::Collection({Item({{"Path", StreamValue::String("Data")},
                                             {"ZLib", StreamValue::Boolean(true)}}),
                                       Item({}, 3)}));
    image.Add("Items.Strings", List({StreamValue::String("a"), StreamValue::String("b")}));
    image.Add("Ratio", StreamValue::Extended(1.25));
    image.Add("Action", StreamValue::Ident("Form1.Action1"));
    image.Add("Images", Nil());
    image.children.push_back(Named("TuLable", "Child1"));
    // The low bits of prefix are flags: 1 for inherited, 2 for a child position, 4 for inline.
    // 0xF3 therefore gives the word "inherited" and the "[2]" taken from childPosition, while 0xF4
    // below gives "inline" with no bracket.
    StreamObject button = Named("TuButton", "Button1");
    button.prefix = 0xF3; // inherited, with a child position
    button.childPosition = 2;
    button.Add("Enabled", StreamValue::Boolean(false));
    image.children.push_back(button);
    StreamObject frame = Named("TFrame1", "");
    frame.prefix = 0xF4;
    image.children.push_back(frame);

    // The raw string opens directly after its parenthesis because the text has no leading line
    // break. Closing marks sit on the last content line: "0010}", "end>" and "'b')". The 34 bytes
    // split into 32 on the first line, as 64 hex digits, and 2 on the second.
    EXPECT_EQ(WriteComponentText(image), R"(object uImage1: TuImage
  Left = 8
  Top = 16
  Caption = 'Hello'#13#10'x'
  Font.Style = [fsBold, fsItalic]
  Picture.Data = {
    0954506E67496D61676589504E470D0A1A0A0000000D49484452000000100000
    0010}
  EmbeddedFiles = <
    item
      Path = 'Data'
      ZLib = True
    end
    item [3]
    end>
  Items.Strings = (
    'a'
    'b')
  Ratio = 1.25
  Action = Form1.Action1
  Images = nil
  object Child1: TuLable
  end
  inherited Button1: TuButton [2]
    Enabled = False
  end
  inline TFrame1
  end
end
)");
}

TEST(ComponentText, WritesStringsAsThePlatformDoes) {
    // Expected texts start with the space that ValueText leaves in. Printable ASCII stays in
    // quotes with the quote mark doubled, and other characters become # and their decimal UTF-16
    // code: é is U+00E9, so #233. The string with a NUL needs its explicit length of 5, or the
    // constructor would stop at the NUL.
    const struct {
        std::string utf8;
        const char* text;
    } cases[] = {
        {"", " ''"},
        {"It's", " 'It''s'"},
        {std::string("a\tb\x7f\0", 5), " 'a'#9'b'#127#0"},
        {"café", " 'caf'#233"},
        {"开始", " #24320#22987"},
        {"\xF0\x9F\x98\x80", " #55357#56832"}, // U+1F600 as its surrogate pair
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueText(StreamValue::String(c.utf8)), c.text) << c.text;

    // past 64 characters a string starts on its own line and continues with "+" lines
    EXPECT_EQ(ValueText(StreamValue::String(std::string(130, 'a'))),
              "\n    '" + std::string(64, 'a') + "' +\n    '" + std::string(64, 'a') +
                  "' +\n    'aa'");
    // The limit counts characters, not the digits that spell them. The 63 letters and #24320 make
    // 64 and fill the first line, so #22987 opens the next one although it takes more columns than
    // a letter.
    EXPECT_EQ(ValueText(StreamValue::String(std::string(63, 'a') + "开始" + "bbbbbbbbbb")),
              "\n    '" + std::string(63, 'a') + "'#24320 +\n    #22987'bbbbbbbbbb'");
    // in a list the continuation lines stay under the first
    EXPECT_EQ(ValueText(List({StreamValue::String(std::string(70, 'a'))})),
              " (\n    '" + std::string(64, 'a') + "' +\n    'aaaaaa')");
}

// Builds the shared sample form. Property names end in the property's position, such as Int11 or
// Text36, and the round trip test looks some of them up by name, so adding or removing an entry
// near the top renames those after it and breaks the lookups.
StreamObject RichForm() {
    StreamObject form = Named("TuForm", "LoginForm");
    // The values sit at the edges of the integer widths: 127 and -128 still fit 8 bits, 128 needs
    // 16, -32769 needs 32 and 2^32 needs 64. A width picked one step too small or too large would
    // change the bytes.
    const std::int64_t integers[] = {0,
                                     -1,
                                     127,
                                     -128,
                                     128,
                                     32767,
                                     -32769,
                                     std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min(),
                                     std::int64_t{1} << 32,
                                     std::numeric_limits<std::int64_t>::max(),
                                     std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t i : integers)
        form.Add("Int" + std::to_string(form.properties.size()), StreamValue::Integer(i));
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Covers values whose text is easy to get wrong: negative zero, the smallest subnormal 5e-324,
    // infinities, and NaN with either sign. The round trip compares bytes, so a lost sign bit
    // counts as a failure even where the numbers would compare equal.
    const StreamValue reals[] = {
        StreamValue::Extended(1.25),      StreamValue::Extended(0.1),
        StreamValue::Extended(1.0),       StreamValue::Extended(-0.0),
        StreamValue::Extended(1e300),     StreamValue::Extended(5e-324),
        StreamValue::Extended(-inf),      StreamValue::Extended(nan),
        Real(ValueType::vaSingle, 0.1f),  Real(ValueType::vaSingle, 3.4e38f),
        Real(ValueType::vaSingle, inf),   Real(ValueType::vaDouble, 1.0 / 3),
        Real(ValueType::vaDouble, -nan),  Real(ValueType::vaDouble, 2.0),
        Real(ValueType::vaDate, 45000.5), Currency(12500),
        Currency(-123456789012345678),    Currency(std::numeric_limits<std::int64_t>::min()),
    };
    for (const StreamValue& v : reals)
        form.Add("Real" + std::to_string(form.properties.size()), v);
    // Lengths and scripts are mixed on purpose. 300 letters exceed what a one-byte length can
    // count. 开始 takes 4 bytes in UTF-16 and 6 in UTF-8, 登录器 v2 takes 12 in both, and 版本 version 2
    // takes 24 and 16, so neither encoding is shorter throughout.
    const std::string strings[] = {
        "",
        "Hi",
        "It's 'quoted'",
        std::string(300, 'x'),
        "开始",
        "登录器 v2",
        "版本 version 2",
        std::string(100, 'a') + "传奇登录器" + std::string(100, 'b'),
        std::string(63, 'a') + "\xF0\x9F\x98\x80" + "b", // a pair across the line break
        std::string("\r\n\t\0end", 7),
    };
    for (const std::string& s : strings)
        form.Add("Text" + std::to_string(form.properties.size()), StreamValue::String(s));
    form.Add("Font.Style", StreamValue::Set({"fsBold", "fsItalic", "fsUnderline"}));
    form.Add("Anchors", StreamValue::Set({}));
    // Set members may be plain numbers as well as identifiers, so the name rule that forbids a
    // leading digit must not be applied to them.
    form.Add("Bytes", StreamValue::Set({"0", "7", "255"}));
    form.Add("Empty", StreamValue::Binary({}));
    form.Add("One", StreamValue::Binary({0xAB}));
    // 100 bytes fill three lines of 32 and leave 4 for a fourth. Together with the empty and
    // one-byte values above, this covers no line, a short line and several lines.
    form.Add("Picture.Data", StreamValue::Binary(test::Pattern(100)));
    form.Add("BorderStyle", StreamValue::Ident("bsNone"));
    form.Add("Action", StreamValue::Ident("Form1.Action1"));
    form.Add("Visible", StreamValue::Boolean(true));
    form.Add("Enabled", StreamValue::Boolean(false));
    form.Add("PopupMenu", Nil());
    form.Add("Lines", List({}));
    // Puts lists, a set, binary data, a wrapped string and a collection inside one list, so the
    // indentation of multi-line values is also exercised below the top level.
    form.Add("Nested",
             List({List({StreamValue::Integer(1), List({})}), StreamValue::Set({"a"}),
                   StreamValue::Binary({1, 2, 3}), StreamValue::String(std::string(80, 'q')),
                   StreamValue::Collection({Item({{"X", StreamValue::Integer(1)}})})}));
    form.Add("None", StreamValue::Collection({}));
    // Holds items with index 0, with no index and with a negative index, plus a collection inside
    // an item. An index of 0 must survive as a present value and not collapse into "no index".
    form.Add("Servers", StreamValue::Collection(
                            {Item({{"Name", StreamValue::String("一区")},
                                   {"Port", StreamValue::Integer(7000)},
                                   {"Sub", StreamValue::Collection({Item({}), Item({}, -5)})}},
                                  0),
                             Item({})}));

    StreamObject panel = Named("TuPanel", "Panel1");
    panel.Add("Caption", StreamValue::String("面板"));
    StreamObject inner = Named("TuImage", "");
    // 0xF2 sets the position flag alone, so the object is neither inherited nor inline yet still
    // carries a bracket. Position 300 does not fit one byte, and the frame further down uses -1 to
    // cover a negative one.
    inner.prefix = 0xF2;
    inner.childPosition = 300;
    inner.Add("Picture.Data", StreamValue::Binary(test::Pattern(33, 5)));
    inner.children.push_back(Named("TuLable", "Deepest"));
    panel.children.push_back(inner);
    StreamObject inherited = Named("TuButton", "OkButton");
    inherited.prefix = 0xF1;
    panel.children.push_back(inherited);
    form.children.push_back(panel);
    StreamObject frame = Named("TFrame1", "Frame1");
    frame.prefix = 0xF6;
    frame.childPosition = -1;
    form.children.push_back(frame);
    return form;
}

// Binary -> text -> binary keeps every byte, and the text reads back to itself.
TEST(ComponentText, RoundTripKeepsTheBytes) {
    // The form goes through the binary reader before its text is written, so the text comes from a
    // model as the stream delivers it. The later direct pass skips the binary step and shows that
    // the text alone carries the model.
    const StreamObject form = RichForm();
    const Bytes binary = WriteComponentStream(form);
    const StreamObject read = ReadComponentStream(binary);
    const std::string text = WriteComponentText(read);
    std::size_t consumed = 0;
    const StreamObject back = ReadComponentText(text, &consumed);
    EXPECT_EQ(consumed, text.size() - 1); // all but the last line break
    EXPECT_EQ(ToHex(WriteComponentStream(back)), ToHex(binary));
    EXPECT_EQ(WriteComponentText(back), text);

    // what the text gives back is what the model held, collection indexes too
    const StreamObject direct = ReadComponentText(WriteComponentText(form));
    EXPECT_EQ(WriteComponentText(direct), WriteComponentText(form));
    // Returns a copy of the first property with that name. A name that is not found records a
    // failure and yields a default value, so the remaining checks still run.
    const auto property = [&](std::string_view name) {
        for (const PropertyEntry& p : direct.properties)
            if (p.name == name)
                return p.value;
        ADD_FAILURE() << name;
        return StreamValue();
    };
    // These checks read fields because comparing two texts would miss an error that the reader and
    // writer share. signbit is needed since -0.0 == 0.0 is true.
    EXPECT_EQ(property("Int11").integer, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(property("Text36").text, "版本 version 2");
    EXPECT_TRUE(std::signbit(property("Real15").real)); // -0.0
    EXPECT_EQ(direct.children.at(0).children.at(0).childPosition, 300);
    EXPECT_EQ(property("Servers").items.at(0).index, 0);

    // the clipboard's two forms hold the same objects
    const std::vector<StreamObject> texts =
        ReadComponentTexts(text + WriteComponentText(back.children[1]) + '\0');
    // The second object is Frame1, whose text begins with "inline", a word that may start a
    // further clipboard object. The trailing NUL ends the reading. Fewer or more than two results
    // stop the test before the comparison.
    ASSERT_EQ(texts.size(), 2u);
    const std::vector<StreamObject> originals = {form, form.children[1]};
    EXPECT_EQ(WriteComponentList(texts), WriteComponentList(originals));
}

TEST(ComponentText, ReadsTextWrittenByHand) {
    // Uses forms the writer does not produce: leading blank space, CRLF line ends, keywords in
    // mixed case, a space before the colon, $ hexadecimal numbers, and no line break after the
    // last end. The caption joins 'It', #39 and 's' with ' ', #$41 and 'b' across the plus sign,
    // giving It's Ab.
    const std::string text = "\r\n  OBJECT Form1 : TuForm\r\n"
                             "  Left = -8\r\n"
                             "  Color = $FF\r\n"
                             "  Caption = 'It'#39's' +\r\n"
                             "    ' '#$41'b'\r\n"
                             "  Ratio = 1.000000000000000000\r\n"
                             "  Big = 1E5\r\n"
                             "  Cost = 12500c\r\n"
                             "  Rounded = 1.5E3C\r\n"
                             "  Hint = '开始'\r\n"
                             "  Emoji = #128512\r\n"
                             "  Visible = TRUE\r\n"
                             "  Font.Style = [ fsBold ,fsItalic ]\r\n"
                             "  Items = <\r\n"
                             "    ITEM [3]\r\n"
                             "      Name = 'x'\r\n"
                             "    End>\r\n"
                             "  Inherited B: TuButton [2]\r\n"
                             "  END\r\n"
                             "end";
    const StreamObject o = ReadComponentText(text);
    EXPECT_EQ(o.name, "Form1");
    EXPECT_EQ(o.className, "TuForm");
    EXPECT_FALSE(o.prefix);
    // An ASSERT, because the lines below index p directly. The positions follow the order in the
    // text: 0 is Left, 3 is Ratio, 8 is Emoji and 11 is Items.
    ASSERT_EQ(o.properties.size(), 12u);
    const auto& p = o.properties;
    EXPECT_EQ(p[0].value.type, ValueType::vaInt8);
    EXPECT_EQ(p[0].value.integer, -8);
    EXPECT_EQ(p[1].value.integer, 255);
    EXPECT_EQ(p[2].value.text, "It's Ab");
    // A decimal point or an exponent makes the number a float even when its value is whole, so
    // 1.000 must not turn into an integer.
    EXPECT_EQ(p[3].value.type, ValueType::vaExtended);
    EXPECT_EQ(p[3].value.real, 1.0);
    EXPECT_EQ(p[4].value.real, 1e5);
    EXPECT_EQ(p[5].value.type, ValueType::vaCurrency);
    EXPECT_EQ(p[5].value.integer, 12500);
    // The exponent is worked out before the currency becomes an integer: 1.5E3C is 1500. The
    // capital C is accepted like the small one.
    EXPECT_EQ(p[6].value.integer, 1500);
    EXPECT_EQ(p[7].value.text, "开始");
    // One code above 65535 gives the same character as the pair #55357#56832 that the writer would
    // use for it.
    EXPECT_EQ(p[8].value.text, "\xF0\x9F\x98\x80");
    EXPECT_EQ(p[9].value.type, ValueType::vaTrue);
    EXPECT_EQ(p[10].value.set, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_EQ(p[11].value.items.at(0).index, 3);
    EXPECT_EQ(p[11].value.items[0].properties.at(0).value.text, "x");
    ASSERT_EQ(o.children.size(), 1u);
    // The reader rebuilds the prefix from the words it saw: 0xF0 plus 1 for "Inherited" plus 2 for
    // the bracketed position.
    EXPECT_EQ(o.children[0].prefix, 0xF3);
    EXPECT_EQ(o.children[0].childPosition, 2);
    // an object without a name
    EXPECT_EQ(ReadComponentText("object TuLable end").className, "TuLable");
}

// The paste reads objects while the rest starts with OBJECT or INLINE; lines count on.
TEST(ComponentText, ReadsClipboardObjectsOneAfterAnother) {
    const std::string two = " \t\r\nobject A: TX\nend\ninline B: TY\nend\r\n";
    std::size_t consumed = 0;
    // consumed counts the leading blank space as well and stops right after "end", before the line
    // break. A caller can go on reading at that offset.
    EXPECT_EQ(ReadComponentText(two, &consumed).name, "A");
    EXPECT_EQ(two.substr(0, consumed), " \t\r\nobject A: TX\nend");

    // A NUL, an unknown word or "inherited" ends the sequence quietly, leaving the objects read so
    // far. Once an object has begun, damage inside it throws instead, as the block after the loop
    // checks.
    const struct {
        std::string text;
        std::size_t objects;
    } cases[] = {
        {two, 2},
        {two + '\0', 2},
        {two + "some words", 2},
        {two + "inherited C: TZ\nend\n", 2}, // as the platform's paste: not a start
        {"", 0},
        {std::string("\0object A: TX end", 17), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadComponentTexts(c.text).size(), c.objects) << c.text;

    try {
        ReadComponentTexts(two + "object C: TZ\n  Left = @\nend\n");
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "component text, line 7: expected a value before '@'");
    }
}

TEST(ComponentText, DamagedTextFailsNamingTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"object A: T\n  S = 'abc\nend", "line 2: an unterminated string"},
        {"object A: T\n  S = 'abc", "line 2: an unterminated string"},
        {"object A: T\n  B = {0G}\nend", "line 2: a bad hex digit before 'G'"},
        {"object A: T\n  B = {\n    ABC}\nend", "line 3: an odd number of hex digits"},
        {"object A: T\n  B = {AB\n", "line 3: the binary value begun on line 2 has no }"},
        {"object A: T\n  S = #1114112\nend", "line 2: a character code beyond U+10FFFF"},
        {"object A: T\n  S = #$110000\nend", "line 2: a character code beyond U+10FFFF"},
        {"object A: T\n  S = #99999999999999999999\nend", "line 2: a character code beyond"},
        {"object A: T\n  S = #55357\nend", "line 2: an unpaired surrogate #55357"},
        {"object A: T\n  S = #56832\nend", "line 2: an unpaired surrogate #56832"},
        {"object A: T\n  S = #55357'x'\nend", "line 2: an unpaired surrogate #55357"},
        {"object A: T\n  S = #55357 +\n    #55357#56832\nend", "line 2: an unpaired surrogate"},
        {"object A: T\n  S = #\nend", "line 2: expected a character code after #"},
        {"object A: T\n  S = 'a' +\n    1\nend", "line 3: expected a string after + before '1'"},
        {"object A: T\n  Left = 1\n", "line 3: the object begun on line 1 has no end"},
        {"object A: T\n  object B: T\n  Left = 1\nend\n",
         "line 5: the object begun on line 1 has no end"},
        {"object A: T\n  Left 1\nend", "line 2: expected = before '1'"},
        {"object A: T\n  Left = 9223372036854775808\nend", "line 2: an integer out of range"},
        {"object A: T\n  Left = -9223372036854775809\nend", "line 2: an integer out of range"},
        {"object A: T\n  Left = $10000000000000000\nend", "line 2: an integer out of range"},
        {"object A: T\n  Left = 1.5x\nend", "line 2: a malformed number before 'x'"},
        {"object A: T\n  Left = 1.\nend", "line 2: a malformed number before '.'"},
        {"object A: T\n  Left = -\nend", "line 2: a number without digits"},
        {"object A: T\n  F = 1e999\nend", "line 2: a float out of range"},
        {"object A: T\n  F = 1e39s\nend", "line 2: a float out of range"},
        {"object A: T\n  N = +INFc\nend", "line 2: a currency must be finite"},
        {"object A: T\n  N = 1e19c\nend", "line 2: a currency out of range"},
        {"object A: T\n  object B: T\n  end\n  Left = 1\nend",
         "line 4: a property after the child objects"},
        {"object A: T\n  L = (1\n", "line 3: the list begun on line 2 has no )"},
        {"object A: T\n  C = <\n    item\n      A = 1\n", "line 5: the item begun on line 3"},
        {"object A: T\n  C = <\n    x\n  >\nend", "line 3: expected item or > before 'x'"},
        {"object A: T\n  C = <\n    item\n      object = 1\n    end>\nend",
         "line 4: expected a property or end before 'o'"},
        {"object A: T\n  C = <item [1.5] end>\nend", "line 2: an item index must be an integer"},
        {"object A: T\n  C = <\n", "line 3: the collection begun on line 2 has no >"},
        {"object A: T\n  S = [a b]\nend", "line 2: expected , or ] before 'b'"},
        {"object A: T\n  S = [a,\n", "line 3: expected a set member at the end of the text"},
        {"object A: T\n  V = @\nend", "line 2: expected a value before '@'"},
        {"object A: T\n  V =", "line 2: expected a value at the end of the text"},
        {"object A: T\n  Font.= 1\nend", "line 2: expected a property name before '='"},
        {"obj A: T\nend", "line 1: expected object, inherited or inline before 'o'"},
        {"object A: T [x]\nend", "line 1: expected a child position before 'x'"},
        {"object A: T [2\nend", "line 2: expected ] before 'e'"},
        {"object A:", "line 1: expected a class name at the end of the text"},
        {"object A: T\n\x01", "line 2: expected a property name before byte 0x01"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.text);
        // rfind with start position 0 can match at the beginning alone, so this tests for a
        // prefix. It also rejects the "no error" result.
        EXPECT_EQ(error.rfind("component text, ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n -> " << error;
    }
    // Pins both sides of the name limit: 256 bytes must fail and 255 must be read in full.
    const std::string longName = "object " + std::string(256, 'x') + ": T\nend";
    EXPECT_NE(ErrorOf(longName).find("line 1: a name longer than 255 bytes"), std::string::npos);
    EXPECT_EQ(ReadComponentText("object " + std::string(255, 'x') + ": T\nend").name.size(), 255u);

    // every cut short of the closing end is damage, never a crash
    const std::string good = WriteComponentText(RichForm());
    // The bound leaves out the last possible cut, which drops just the final line break and is
    // still complete text. The longest cut tried ends in "en", so the closing keyword itself is
    // broken.
    for (std::size_t cut = 0; cut + 1 < good.size(); ++cut)
        EXPECT_THROW(ReadComponentText(std::string_view(good).substr(0, cut)), FormatError) << cut;
}

// Opens count objects inside one another and then closes them. The outermost is at depth 0, so
// count objects reach depth count - 1.
std::string NestedObjects(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "object A: T\n";
    for (int i = 0; i < count; ++i)
        text += "end\n";
    return text;
}

TEST(ComponentText, LimitsStopHostileText) {
    // depth 0 to kMaxStreamDepth is what the binary reader takes too
    const StreamObject deepest = ReadComponentText(NestedObjects(kMaxStreamDepth + 1));
    EXPECT_NE(ErrorOf(NestedObjects(kMaxStreamDepth + 2)).find("nested deeper than 64 levels"),
              std::string::npos);
    const std::string lists = "object A: T\n  L = " + std::string(kMaxStreamDepth, '(') + "1" +
                              std::string(kMaxStreamDepth, ')') + "\nend";
    EXPECT_NO_THROW(ReadComponentText(lists));
    EXPECT_NE(ErrorOf("object A: T\n  L = " + std::string(100000, '(')).find("nested deeper"),
              std::string::npos);
    EXPECT_NE(ErrorOf("object A: T\n  L = " + std::string(100000, '<')).find("expected item"),
              std::string::npos);

    std::string many = "object A: T\n  L = (";
    for (std::size_t i = 0; i < kMaxStreamItems; ++i)
        many += " nil";
    many += ")\nend";
    EXPECT_NE(ErrorOf(many).find("more than 262144 objects and values"), std::string::npos);

    // one string at most kMaxStreamString bytes of UTF-8, however it is spelt: a quoted run,
    // #codes, lines joined with +, or characters of three bytes each
    const auto caption = [](const std::string& value) {
        return "object A: T\n  Caption = " + value + "\nend";
    };
    const std::string run(kMaxStreamString, 'x');
    const std::string codes = [] {
        std::string out;
        for (std::size_t i = 0; i <= kMaxStreamString; ++i)
            out += "#65";
        return out;
    }();
    const std::string half(kMaxStreamString / 2, 'x');
    const std::string wide =
        "#20013#" + std::to_string(0x4E2D) + "'" + std::string(kMaxStreamString - 5, 'x') + "'";
    EXPECT_EQ(ReadComponentText(caption("'" + run + "'")).properties.at(0).value.text.size(),
              kMaxStreamString);
    for (const std::string& over :
         {"'" + run + "x'", codes, "'" + half + "' +\n '" + half + "x'", wide})
        EXPECT_NE(ErrorOf(caption(over)).find("a string longer than 1048576 bytes"),
                  std::string::npos)
            << over.substr(0, 20);

    // what the writer gives never goes past what the reader takes
    EXPECT_EQ(ReadComponentText(WriteComponentText(deepest)).children.size(), 1u);
    StreamObject tooDeep = deepest;
    StreamObject* last = &tooDeep;
    while (!last->children.empty())
        last = &last->children.back();
    last->children.push_back(Named("T", "A"));
    EXPECT_THROW(WriteComponentText(tooDeep), FormatError);
}

TEST(ComponentText, WriterRefusesWhatTheTextCannotHold) {
    // Wraps one property in an otherwise valid object, so that a refusal can come from nothing but
    // the property's name or value.
    const auto with = [](std::string name, StreamValue value) {
        StreamObject o = Named("T", "A");
        o.Add(std::move(name), std::move(value));
        return o;
    };
    // A default value with no type assigned, which the writer must refuse both directly and inside
    // a list.
    StreamValue null;
    // Each entry would give text that fails to read or reads as something else. A property called
    // End would close the object, Ident("True") would come back as a boolean, and a space would
    // split a name in two. The keyword check ignores case and also covers the first part of a
    // dotted name, as in object.Left.
    const StreamObject refused[] = {
        Named("", "A"),
        Named("T x", "A"),
        Named("T", "1abc"),
        Named(std::string(256, 'T'), ""),
        with("A B", Nil()),
        with("", Nil()),
        with("Font.", Nil()),
        with("End", Nil()),
        with("object.Left", Nil()),
        with("P", null),
        with("P", StreamValue::Ident("True")),
        with("P", StreamValue::Ident("a-b")),
        with("P", StreamValue::Ident("")),
        with("P", StreamValue::Set({"a b"})),
        with("P", StreamValue::Set({""})),
        with("P", List({null})),
        with("P", StreamValue::Collection({Item({{"end", Nil()}})})),
    };
    for (const StreamObject& o : refused)
        EXPECT_THROW(WriteComponentText(o), FormatError) << o.className << " " << o.name;
}

// What the text keeps less of than the binary: widths, string kinds, extended precision and
// prefix flags the text has no word for.
TEST(ComponentText, NarrowsWhatTheTextCannotCarry) {
    // The tag is widened by hand to a size that 5 does not need. The text holds just the digit, so
    // the reader picks the smallest type again and returns vaInt8.
    StreamValue wide = StreamValue::Integer(5);
    wide.type = ValueType::vaInt32;
    StreamValue utf8 = StreamValue::String("Hi");
    utf8.type = ValueType::vaUTF8String;
    StreamValue tenth; // 0.1 as the platform stores it: a 64-bit mantissa
    tenth.type = ValueType::vaExtended;
    // Stored low byte first, the mantissa is CCCCCCCCCCCCCCCD in hexadecimal. A double keeps 53
    // bits of it, which widen back to CCCCCCCCCCCCD000, so the value still equals 0.1 as a double
    // while the ten bytes differ.
    const Bytes raw = FromHex("cdccccccccccccccfb3f");
    std::copy(raw.begin(), raw.end(), tenth.extended.begin());

    StreamObject o = Named("T", "A");
    o.Add("Wide", wide);
    o.Add("Utf8", utf8);
    o.Add("Tenth", tenth);
    // The text has room for one leading word, and inherited wins over inline, so 0xF5 reads back
    // as 0xF1. The child's 0xF0 has no flag set, is written as a plain object and comes back with
    // no prefix.
    o.prefix = 0xF5; // inherited and inline
    StreamObject bare = Named("T", "B");
    bare.prefix = 0xF0;
    o.children.push_back(bare);

    const StreamObject back = ReadComponentText(WriteComponentText(o));
    EXPECT_EQ(back.properties[0].value.type, ValueType::vaInt8);
    EXPECT_EQ(back.properties[0].value.integer, 5);
    EXPECT_EQ(back.properties[1].value.type, ValueType::vaString);
    const StreamValue& t = back.properties[2].value;
    EXPECT_EQ(t.real, 0.1);
    EXPECT_EQ(ToHex(t.extended), ToHex(DoubleToExtended(0.1)));
    EXPECT_NE(ToHex(t.extended), ToHex(raw));
    EXPECT_EQ(back.prefix, 0xF1);
    EXPECT_FALSE(back.children.at(0).prefix);
}

} // namespace
} // namespace kelp
