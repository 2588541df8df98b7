/*
 * Runs TFastIniFile against real files. The fixture gives a test its own temporary folder, writes
 * the settings as UTF-16LE and reads them back as UTF-8, so the checks cover both what the object
 * answers in memory and the exact text it saves. The usual path is Write, construct, read or edit,
 * then UpdateFile or destruction, then Read. Where the save on destruction is what counts, the
 * object sits in a block of its own that closes before Read.
 */
#include "base/fast_ini_file.h"
#include "base/format_error.h"
#include "base/utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace kelp {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("kelp-ini-" + std::to_string(::getpid()) + "-" + info->name());
        // A killed run may have left a folder of the same name, as process ids are reused.
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / "settings.ini";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The file as UTF-16LE bytes of utf8.
    void Write(std::string_view utf8, bool byteOrderMark = false) const {
        const Bytes text = Utf16LeBytes(utf8);
        // Opening truncates, so a second Write in a test replaces the earlier text completely.
        std::ofstream out(file, std::ios::binary);
        if (byteOrderMark)
            out << "\xFF\xFE";
        out.write(reinterpret_cast<const char*>(text.data()),
                  static_cast<std::streamsize>(text.size()));
    }
    std::string Raw() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The file's text, its byte-order mark checked and removed.
    std::string Read(bool byteOrderMark = false) const {
        std::string raw = Raw();
        EXPECT_EQ(raw.starts_with("\xFF\xFE"), byteOrderMark);
        return Utf8FromUtf16Le(AsBytes(raw).subspan(byteOrderMark ? 2 : 0));
    }

    fs::path folder;
    fs::path file;
};

// A new value keeps the comment's distance from the equals sign while there is room. "Value "
// fills 6 columns before the semicolon, so V2 is followed by 4 spaces; 123456 does not fit the 3
// columns of "12 ", so that comment moves right behind one space. The semicolon inside Q's quotes
// belongs to the value.
TEST_F(IniFileTest, InlineCommentKeepsItsColumnWhenTheValueChanges) {
    Write("[S]\r\nKey = Value ; note\r\nQ = \"a;b\" ; c\r\nLong = 12 ;x\r\n");
    TFastIniFile ini(file);
    EXPECT_EQ(ini.ReadString("S", "Key", "?"), "Value");
    EXPECT_EQ(ini.ReadString("S", "Q", "?"), "a;b");
    ini.WriteString("S", "Key", "V2");
    ini.WriteString("S", "Long", "123456");
    ini.UpdateFile();
    EXPECT_EQ(Read(), "[S]\r\nKey=V2    ; note\r\nQ=\"a;b\" ; c\r\nLong=123456 ;x\r\n");
    EXPECT_EQ(ini.ReadString("S", "Long", "?"), "123456");

    ini.SetInlineCommentsEnabled(false);
    EXPECT_EQ(ini.ReadString("S", "Key", "?"), "V2    ; note");
}

TEST_F(IniFileTest, NamesCompareByTheChosenCaseMode) {
    Write("[s]\r\nKEY=1\r\n[Ärger]\r\nÖl=2\r\n");
    struct Case {
        bool caseSensitive;
        bool ansi;
        const char* section;
        const char* key;
        const char* expected;
    };
    // With case ignored, the ANSI mode also folds Ä and Ö. The other mode leaves them alone: äRGER
    // misses Ärger there, but ÄRGER finds it, as its first letter already matches. With case
    // respected, only the exact spelling is found.
    const Case cases[] = {
        {false, true, "S", "key", "1"},     {false, true, "äRGER", "öl", "2"},
        {false, false, "S", "key", "1"},    {false, false, "äRGER", "öl", "-"},
        {false, false, "ÄRGER", "Öl", "2"}, {true, true, "S", "key", "-"},
        {true, true, "s", "KEY", "1"},      {true, false, "Ärger", "öl", "-"},
    };
    TFastIniFile ini(file);
    for (const Case& c : cases) {
        // switched after loading: everything hashed before must follow
        ini.SetCaseSensitive(c.caseSensitive);
        ini.SetUseAnsiCompare(c.ansi);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "-"), c.expected)
            << c.caseSensitive << c.ansi << " " << c.section << "/" << c.key;
    }
}

// Quotes go only when the value has at least two characters and the same quote at both ends. So C,
// a lone quote, and D, with two different ones, come back whole, E becomes empty, and F loses just
// its outer pair.
TEST_F(IniFileTest, StripsOnePairOfMatchingQuotes) {
    Write("[S]\r\nA=\"quoted\"\r\nB='single'\r\nC=\"\r\nD=\"mixed'\r\nE=\"\"\r\nF=\"\"x\"\"\r\n");
    TFastIniFile ini(file);
    const std::pair<const char*, const char*> cases[] = {
        {"A", "quoted"}, {"B", "single"}, {"C", "\""}, {"D", "\"mixed'"}, {"E", ""}, {"F", "\"x\""},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(ini.ReadString("S", key, "?"), expected) << key;
    ini.SetStripQuotes(false);
    EXPECT_EQ(ini.ReadString("S", "A", "?"), "\"quoted\"");
}

TEST_F(IniFileTest, NewSectionsGoAtTheEndAfterOneBlankLine) {
    struct Case {
        const char* before; // nullptr: no file yet
        const char* after;
    };
    // The blank line is added only where it is missing: the second text already ends with one and
    // gets no other. A last line without an ending is closed first, and a file created from
    // nothing gets no blank line above its section.
    const Case cases[] = {
        {"[A]\r\na=1\r\n", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"[A]\r\na=1\r\n\r\n", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"; only a comment", "; only a comment\r\n\r\n[B]\r\nb=2\r\n"},
        {nullptr, "[B]\r\nb=2\r\n"},
    };
    for (const Case& c : cases) {
        fs::remove(file);
        if (c.before)
            Write(c.before);
        {
            // Nothing calls UpdateFile here: the end of the block destroys the object, and that
            // must save.
            TFastIniFile ini(file);
            ini.WriteString("B", "b", "2");
        }
        EXPECT_EQ(Read(), c.after) << (c.before ? c.before : "(none)");
    }
}

// The line without an equals sign counts when the place is chosen, so c goes below it, while the
// comment and blank line leading up to [B] stay where they are. In C, which has no keys, the new
// one goes right under the heading.
TEST_F(IniFileTest, NewKeysFollowTheLastKeyLineOfTheirSection) {
    Write("[A]\r\na=1\r\nnoequals\r\n; about B\r\n\r\n[B]\r\nb=1\r\n[C]\r\n");
    TFastIniFile ini(file);
    ini.WriteString("A", "c", "3");
    ini.WriteString("B", "x", "4");
    ini.WriteString("C", "y", "5");
    EXPECT_EQ(ini.ReadString("B", "b", "?"), "1");
    EXPECT_EQ(ini.ReadString("A", "noequals", "?"), "?"); // kept, never matched
    ini.UpdateFile();
    EXPECT_EQ(Read(), "[A]\r\na=1\r\nnoequals\r\nc=3\r\n; about B\r\n\r\n[B]\r\nb=1\r\nx=4\r\n"
                      "[C]\r\ny=5\r\n");
}

TEST_F(IniFileTest, SavesOnlyWhenSomethingChanged) {
    const std::string text = "[S]\r\nKey = Value\r\nOther = x\r\n";
    Write(text);
    {
        TFastIniFile ini(file);
        ini.WriteString("S", "Key", "Value");
        EXPECT_FALSE(ini.Modified());
    }
    EXPECT_EQ(Read(), text); // not rewritten: the spaces are still there
    {
        TFastIniFile ini(file);
        ini.WriteString("S", "Key", "New");
    }
    // The line looked at is written parsed, the one never reached as it was.
    EXPECT_EQ(Read(), "[S]\r\nKey=New\r\nOther = x\r\n");
    {
        TFastIniFile ini(file);
        ini.WriteString("S", "Empty", ""); // a new key is a change even with an empty value
    }
    // To learn that Empty is new, the search had to pass every key of the section, so this time
    // Other was looked at as well and lost its spaces.
    EXPECT_EQ(Read(), "[S]\r\nKey=New\r\nOther=x\r\nEmpty=\r\n");
}

// The same edits with and without key buckets must give the same document.
TEST_F(IniFileTest, HashAllSwitchesOnForLargeSectionsAndChangesNoResult) {
    const auto document = [](int keys) {
        std::string text = "; big\r\n";
        for (int s = 0; s < 2; ++s) {
            text += "[S" + std::to_string(s) + "]\r\n";
            for (int k = 0; k < keys / 2; ++k)
                text += "K" + std::to_string(k) + " = " + std::to_string(s * 1000 + k) + "\r\n";
            text += "dup=first\r\ndup=second\r\n\r\n";
        }
        return text;
    };
    struct Case {
        int keys; // the dup lines add 4
        bool hashAll;
    };
    // The limit lies between these two: 496 + 4 makes 500 keys and turns hashing on, 494 + 4 makes
    // 498 and leaves it off.
    for (const Case& c : {Case{496, true}, Case{494, false}}) {
        Write(document(c.keys));
        TFastIniFile ini(file);
        EXPECT_EQ(ini.HashAll(), c.hashAll) << c.keys;
    }

    std::vector<std::string> results;
    for (const bool hashAll : {true, false}) {
        Write(document(600));
        {
            TFastIniFile ini(file);
            ASSERT_TRUE(ini.HashAll());
            ini.SetHashAll(hashAll);
            // S1 numbers its values from 1000, so k299 gives 1299. Each section gets half of the
            // 600 keys, K0 to K299, so K300 is missing. Of the two dup lines the first must win in
            // both rounds.
            std::string seen = ini.ReadString("S1", "k299", "?") + ini.ReadString("s0", "K7", "?") +
                               ini.ReadString("S0", "dup", "?") + ini.ReadString("S1", "K300", "-");
            ini.WriteString("S0", "new", "n");
            ini.DeleteKey("S0", "K3");
            ini.WriteString("S0", "K4", "changed");
            ini.WriteString("S1", "K5", "also");
            seen += ini.ReadString("S0", "new", "?") + ini.ReadString("S0", "K3", "-") +
                    ini.ReadString("S0", "K4", "?") + ini.ReadString("S1", "K5", "?");
            results.push_back(seen);
        }
        results.push_back(Read());
    }
    EXPECT_EQ(results[0], "1299"
                          "7"
                          "first"
                          "-"
                          "n"
                          "-"
                          "changed"
                          "also");
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[3]);
}

TEST_F(IniFileTest, ReadsLinesOfEveryEndingUpToANul) {
    // The length is passed because a string built from the bare literal would end at the NUL
    // between c=3 and d=4.
    const std::string text("[S]\ra=1\nb=2\r\n\r\nc=3\0d=4\r\n", 25);
    Write(text);
    TFastIniFile ini(file);
    // The five are [S], a=1, b=2, the blank line and c=3. A lone CR, a lone LF and CR LF each end
    // one line, and the NUL ends the text.
    EXPECT_EQ(ini.Count(), 5);
    EXPECT_EQ(ini.ReadString("S", "c", "?"), "3");
    EXPECT_EQ(ini.ReadString("S", "d", "-"), "-");
    const TStatistics stats = ini.Statistics();
    EXPECT_EQ(stats.Sections, 1);
    EXPECT_EQ(stats.Idents, 3);
    EXPECT_EQ(stats.BlankLines, 1);
    EXPECT_EQ(stats.Comments, 0);
    ini.WriteString("S", "c", "4");
    ini.UpdateFile();
    EXPECT_EQ(Read(), "[S]\r\na=1\r\nb=2\r\n\r\nc=4\r\n");
}

TEST_F(IniFileTest, DeletesKeysAndErasesSections) {
    const std::string text =
        "; top\r\n[A]\r\na=1\r\n; between\r\nb=2\r\n\r\n; about B\r\n; more\r\n"
        "[B]\r\nc=3\r\n\r\n\r\n; after B\r\n[C]\r\nd=4\r\n[Empty]\r\n\r\n";
    struct Case {
        bool removeComments;
        const char* after;
    };
    // The flag decides over the comment lines directly above [B]. The one below its key, just
    // above [C], stays in both cases, while the section's blank lines go with it.
    const Case cases[] = {
        {false, "; top\r\n[A]\r\n; between\r\nb=2\r\n\r\n; about B\r\n; more\r\n; after "
                "B\r\n[C]\r\nd=4\r\n"},
        {true, "; top\r\n[A]\r\n; between\r\nb=2\r\n\r\n; after B\r\n[C]\r\nd=4\r\n"},
    };
    for (const Case& c : cases) {
        Write(text);
        TFastIniFile ini(file);
        ini.DeleteKey("A", "a");
        ini.DeleteKey("A", "missing");
        ini.EraseSection("B", c.removeComments);
        ini.EraseSection("Empty");
        ini.EraseSection("Nowhere");
        EXPECT_EQ(ini.ReadString("A", "b", "?"), "2");
        EXPECT_EQ(ini.ReadString("C", "d", "?"), "4");
        EXPECT_EQ(ini.ReadString("B", "c", "-"), "-");
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "C"}));
        ini.UpdateFile();
        EXPECT_EQ(Read(), c.after);
    }

    Write("[A]\r\na=1\r\n[B]\r\nb=1\r\n");
    TFastIniFile ini(file);
    ini.WriteString("A", "", ""); // no key and no value: the section goes
    ini.WriteString("", "", "");  // nothing at all: saved
    // The object is still alive here, so the call with three empty strings did the saving, not
    // destruction.
    EXPECT_EQ(Read(), "[B]\r\nb=1\r\n");
}

TEST_F(IniFileTest, ListsSectionsKeysAndValues) {
    Write("[S]\r\nA = \"x\" ; c\r\nnoequals\r\nB=2\r\n[T]\r\n[S]\r\nhidden=1\r\n");
    TFastIniFile ini(file);
    // Headings are listed as they stand, doubles included, but a lookup by name stops at the first
    // match.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"S", "T", "S"}));
    EXPECT_EQ(ini.ReadSection("s"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ini.ReadSectionValues("S"), (std::vector<std::string>{"A=x", "B=2"}));
    EXPECT_TRUE(ini.ReadSection("T").empty());
    EXPECT_TRUE(ini.ReadSection("none").empty());
    EXPECT_TRUE(ini.ValueExist("S", "B"));
    EXPECT_FALSE(ini.ValueExist("S", "hidden")); // the first [S] is the section
}

TEST_F(IniFileTest, ReadsAndWritesBooleansAndIntegers) {
    Write("[S]\r\none=1\r\nzero=0\r\ntwo=2\r\nword=yes\r\nhex=$10\r\nhex2=0x1F\r\nneg=-5\r\n"
          "big=99999999999\r\nall=$FFFFFFFF\r\nempty=\r\n");
    TFastIniFile ini(file);
    // The default -7 occurs nowhere in the file, so it marks each text that gave no number: a
    // word, an empty value, or 99999999999, which does not fit 32 bits. Both $ and 0x start
    // hexadecimal, and $FFFFFFFF sets all 32 bits, which is -1 as a signed int.
    const std::pair<const char*, int> integers[] = {
        {"one", 1},  {"two", 2},  {"word", -7}, {"hex", 16},   {"hex2", 31},
        {"neg", -5}, {"big", -7}, {"all", -1},  {"empty", -7}, {"missing", -7},
    };
    for (const auto& [key, expected] : integers)
        EXPECT_EQ(ini.ReadInteger("S", key, -7), expected) << key;
    EXPECT_TRUE(ini.ReadBoolean("S", "two", false));
    EXPECT_FALSE(ini.ReadBoolean("S", "zero", true));
    EXPECT_TRUE(ini.ReadBoolean("S", "word", true));
    EXPECT_FALSE(ini.ReadBoolean("S", "missing", false));

    ini.WriteBoolean("S", "one", false);
    ini.WriteBoolean("S", "flag", true);
    ini.WriteInteger("S", "n", -12);
    ini.UpdateFile();
    EXPECT_EQ(Read(),
              "[S]\r\none=0\r\nzero=0\r\ntwo=2\r\nword=yes\r\nhex=$10\r\nhex2=0x1F\r\n"
              "neg=-5\r\nbig=99999999999\r\nall=$FFFFFFFF\r\nempty=\r\nflag=1\r\nn=-12\r\n");
}

TEST_F(IniFileTest, KeepsAByteOrderMarkOutOfTheFirstLine) {
    // Left in the text, the mark would stand before the bracket and hide the first heading. Saving
    // puts it back.
    Write("[配置]\r\n名字=值\r\n", true);
    {
        TFastIniFile ini(file);
        EXPECT_EQ(ini.ReadString("配置", "名字", "?"), "值");
        ini.WriteString("配置", "名字", "新");
    }
    EXPECT_EQ(Read(true), "[配置]\r\n名字=新\r\n");

    fs::remove(file);
    {
        TFastIniFile ini(file);
        ini.WriteString("配置", "名字", "值");
    }
    EXPECT_EQ(Read(false), "[配置]\r\n名字=值\r\n");
}

TEST_F(IniFileTest, ReportsBadIndexesFileErrorsAndUnstorableText) {
    Write("[S]\r\na=1\r\n");
    TFastIniFile ini(file);
    EXPECT_EQ(ini.Line(1), "a=1");
    for (const int index : {-1, 2}) {
        try {
            ini.Line(index);
            ADD_FAILURE() << index;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.what(),
                      "Index of the list exceeds the range. (" + std::to_string(index) + ")");
        }
    }
    // A line break would become a line of its own on the next load.
    EXPECT_THROW(ini.WriteString("S", "a", "1\r\n[Other]"), FormatError);
    EXPECT_THROW(ini.WriteString("S\n", "a", "1"), FormatError);
    EXPECT_THROW(ini.WriteString("S", std::string("a\0b", 3), "1"), FormatError);
    EXPECT_FALSE(ini.Modified());

    // Constructing raises no error even for a folder; the first read does. A file that does not
    // exist is no error and reads as empty.
    TFastIniFile directory(folder);
    EXPECT_THROW(directory.ReadString("S", "a", ""), FormatError);

    TFastIniFile missing(folder / "none" / "x.ini");
    EXPECT_EQ(missing.ReadString("S", "a", "default"), "default");
    missing.WriteString("S", "a", "1");
    // The parent folder is missing, so saving fails. The change must stay marked as unsaved, so
    // that the UpdateFile below can write it once the folder exists.
    EXPECT_THROW(missing.UpdateFile(), FormatError);
    EXPECT_TRUE(missing.Modified());
    missing.SetFlushFileBuffers(true);
    fs::create_directories(folder / "none");
    missing.UpdateFile();
    EXPECT_FALSE(missing.Modified());
    EXPECT_TRUE(fs::exists(folder / "none" / "x.ini"));
}

} // namespace
} // namespace kelp
