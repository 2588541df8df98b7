// The server-list model: reading its XML object form, Clear, the counts and the protected-file
// list handed to the game client.

#include "base/format_error.h"
#include "base/zlib_stream.h"
#include "format/serverlist/object_xml.h"
#include "format/serverlist/server_info.h"
#include "server_list_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace kelp {
namespace {

using test::Doc;

// If LoadFromXml throws, the error passes to the caller and the unique_ptr frees the partly read
// model. Tests that look at what survives a failed load therefore build their own TServerInfo
// instead of calling this.
std::unique_ptr<TServerInfo> Loaded(std::string_view body) {
    auto info = std::make_unique<TServerInfo>();
    info->LoadFromXml(Doc(body));
    return info;
}

TEST(ServerInfo, StartsWithTheDocumentedValues) {
    const TServerInfo info;
    EXPECT_EQ(info.ResFolder(), "");
    EXPECT_EQ(info.DisplaySize(), TDisplaySize::ds1024);
    EXPECT_TRUE(info.Do3D() && info.VBlank() && info.CreateShortCut() && info.ClassicsUI() &&
                info.AutoClientType() && info.IDShowName() && info.IDShowMobile());
    EXPECT_FALSE(info.EnabledMini() || info.FullScreen() || info.LoginVerZip() ||
                 info.IDLetterNum() || info.IDMobileReq());
    EXPECT_EQ(info.LoginVerKind(), TupDownKind::dkHttp);
    EXPECT_EQ(info.MaxClient(), 3);
    EXPECT_EQ(info.ClientFileName(), "Client.dat");
    const TServerItem server;
    EXPECT_EQ(server.ImageIndex(), -1);
    // The qualified call asks the base class's own accessor. It answers 8 while TServerItem's
    // answers -1, so code that reads an item through the wrong type gets a different number.
    EXPECT_EQ(server.TuCollectionItem::ImageIndex(), 8);
    EXPECT_TRUE(server.Enable() && server.Active());
    const TUpdateItem update;
    EXPECT_EQ(update.DownType(), TutDownType::dtSystem);
    EXPECT_EQ(update.DownKind(), TupDownKind::dkHttp);
    EXPECT_EQ(info.ServerList().ImageIndex(), 7);
}

TEST(ServerInfo, ResFolderMissingEmptyOrGiven) {
    EXPECT_EQ(Loaded("")->ResFolder(), "");
    // The fallback "Resource\\" belongs to reading and not to construction: an element that is
    // present but empty yields it, in both spellings, while a missing element leaves the initial
    // empty text.
    EXPECT_EQ(Loaded("<ResFolder></ResFolder>")->ResFolder(), "Resource\\");
    EXPECT_EQ(Loaded("<ResFolder/>")->ResFolder(), "Resource\\");
    EXPECT_EQ(Loaded("<ResFolder>Res2\\</ResFolder>")->ResFolder(), "Res2\\");
}

TEST(ServerInfo, ElementNamesIgnoreCaseAndTheFirstOneCounts) {
    // payURL stands last on purpose. Its value arrives only if the repeated, unknown and
    // unreadable elements before it are stepped over without ending the load.
    const auto info = Loaded("<!-- note --><loginurl>a</loginurl><LOGINURL>b</LOGINURL>"
                             "<Unknown>x</Unknown><DefinedProperties>AAAA"
                             "</DefinedProperties><payURL>p</payURL>");
    EXPECT_EQ(info->LoginURL(), "a");
    EXPECT_EQ(info->PayURL(), "p");

    // A byte-order mark and any root name are fine.
    TServerInfo withMark;
    withMark.LoadFromXml("\xEF\xBB\xBF<?xml version=\"1.0\"?><Root><HomeURL>h</HomeURL></Root>");
    EXPECT_EQ(withMark.HomeURL(), "h");
}

TEST(ServerInfo, IdentifiersIgnoreCaseAndUnknownOnesAreSkipped) {
    // Each text goes to two properties with opposite starting values, which tells "skipped" from
    // "read as False". "yes" leaves FullScreen False and Do3D True; a reader that took it for
    // False would turn Do3D off and fail the second check.
    const std::pair<const char*, bool> cases[] = {{"true", true}, {"TRUE", true}, {"True", true},
                                                  {"yes", false}, {"1", false},   {"", false}};
    for (const auto& [text, expected] : cases) {
        const auto info = Loaded(std::string("<FullScreen>") + text + "</FullScreen>" + "<Do3D>" +
                                 text + "</Do3D>");
        EXPECT_EQ(info->FullScreen(), expected) << text; // starts False
        EXPECT_TRUE(info->Do3D()) << text;               // starts True; only False changes it
    }
    EXPECT_FALSE(Loaded("<Do3D>fAlSe</Do3D>")->Do3D());

    // The matching enumerator is spelled dt360NetDisk although its neighbour is dkHttp, and only
    // letter case is forgiven. So dt360netdisk is found for LoginVerKind, while dk360NetDisk
    // matches nothing and DownKind stays at its initial dkHttp.
    const auto info = Loaded("<DisplaySize>DS800</DisplaySize>"
                             "<LoginVerKind>dt360netdisk</LoginVerKind>"
                             "<UpdateItems>(TUpdateItems)<TUpdateItem>"
                             "<DownKind>dk360NetDisk</DownKind><DownType>DTBACKGROUND"
                             "</DownType><Url>u</Url></TUpdateItem></UpdateItems>");
    EXPECT_EQ(info->DisplaySize(), TDisplaySize::ds800);
    EXPECT_EQ(info->LoginVerKind(), TupDownKind::dt360NetDisk);
    EXPECT_EQ(info->UpdateItems()[0].DownKind(), TupDownKind::dkHttp); // unknown: skipped
    EXPECT_EQ(info->UpdateItems()[0].DownType(), TutDownType::dtBackground);
    EXPECT_EQ(info->UpdateItems()[0].Url(), "u"); // and loading went on
}

TEST(ServerInfo, CollectionsNeedTheirClassNameAsText) {
    const std::string items = "<TServerItem><Host>a</Host></TServerItem>"
                              "<Other><Host>b</Host></Other>";
    // The text must be the class name in round brackets, with outer white space ignored. Unlike
    // element names and identifiers it is compared with case, so (tserverlist) fails. A mismatch
    // costs only this collection: no items are read, no error is raised, and LoginURL after it
    // still loads.
    const std::pair<std::string, int> cases[] = {
        {"(TServerList)", 2},         // item element names are not checked
        {"\n  (TServerList)\n  ", 2}, // a writer's indentation
        {"", 0},
        {"TServerList", 0},
        {"(tserverlist)", 0},
        {"(TUpdateItems)", 0},
    };
    for (const auto& [text, count] : cases) {
        const auto info =
            Loaded("<ServerList>" + text + items + "</ServerList><LoginURL>after</LoginURL>");
        EXPECT_EQ(info->ServerList().Count(), count) << text;
        EXPECT_EQ(info->LoginURL(), "after") << text;
    }
    // Stray text and a comment after the first item neither spoil the class-name match nor count
    // as items, so b lands at index 1.
    const auto mixed =
        Loaded("<ServerList>(TServerList)<TServerItem><Host>a</Host></TServerItem>text<!-- c -->"
               "<X><Host>b</Host></X></ServerList>");
    ASSERT_EQ(mixed->ServerList().Count(), 2);
    EXPECT_EQ(mixed->ServerList()[1].Host(), "b");
}

TEST(ServerInfo, SecurityFilesOutliveDocumentsThatLackThem) {
    TServerInfo info;
    info.LoadFromXml(Doc("<SecurityFiles>(TSecurityFiles)<TSecurityFile><FileName>a.wzl"
                         "</FileName><Password>p</Password></TSecurityFile></SecurityFiles>"));
    // Loading again does not empty this list by itself. Here the element is missing, and in the
    // next load it carries the wrong class name; both leave the one file in place.
    info.LoadFromXml(Doc("<LoginURL>x</LoginURL>"));
    info.LoadFromXml(Doc("<SecurityFiles>(TServerList)</SecurityFiles>"));
    ASSERT_EQ(info.SecurityFiles().Count(), 1);
    EXPECT_EQ(info.SecurityFiles()[0].Password(), "p");
    // The right class name with no items under it is a real, empty list, so it does replace the
    // old one. This is how a document removes protected files.
    info.LoadFromXml(Doc("<SecurityFiles>(TSecurityFiles)</SecurityFiles>"));
    EXPECT_EQ(info.SecurityFiles().Count(), 0);
}

TEST(ServerInfo, ABadIntegerEndsTheLoadAndKeepsWhatWasRead) {
    TServerInfo info;
    // A try block instead of EXPECT_THROW, because both the message and the state of the model
    // after the error are checked.
    try {
        info.LoadFromXml(Doc("<LoginURL>before</LoginURL>"
                             "<ServerList>(TServerList)"
                             "<TServerItem><Port>7000</Port><Host>one</Host></TServerItem>"
                             "<TServerItem><Host>two</Host><Name>n2</Name><Port>7k</Port>"
                             "</TServerItem>"
                             "<TServerItem><Port>7002</Port></TServerItem></ServerList>"
                             "<DisplaySize>ds800</DisplaySize>"));
        FAIL() << "no error";
    } catch (const FormatError& e) {
        // Items are numbered from 0 in the message, so "item 1" is the second server. The text
        // also names the collection, the offending value and the property.
        EXPECT_STREQ(e.what(), "ServerList item 1: '7k' is not a valid integer value for Port");
    }
    // Nothing is rolled back. Item 0 is complete, item 1 stays in the list half filled, item 2 was
    // never added, and DisplaySize, not yet reached, keeps its initial ds1024.
    EXPECT_EQ(info.LoginURL(), "before");
    ASSERT_EQ(info.ServerList().Count(), 2);
    EXPECT_EQ(info.ServerList()[0].Host(), "one");
    // Properties are read in storage order: Name comes before Port, Host after it.
    EXPECT_EQ(info.ServerList()[1].Name(), "n2");
    EXPECT_EQ(info.ServerList()[1].Host(), "");
    EXPECT_EQ(info.DisplaySize(), TDisplaySize::ds1024);
}

TEST(ServerInfo, IntegersAreDecimalAndInRange) {
    const std::pair<const char*, int> good[] = {{"+5", 5}, {"-0", 0}, {"255", 255}, {"007", 7}};
    for (const auto& [text, value] : good)
        EXPECT_EQ(Loaded(std::string("<MaxClient>") + text + "</MaxClient>")->MaxClient(), value);
    // MaxClient takes 0 to 255, so 256 and -1 are just outside. The other texts show the strict
    // syntax: at least one digit, at most one sign, and no white space, hexadecimal prefix or
    // exponent. Each bad value raises an error; none is clamped or skipped the way an unknown
    // identifier is.
    for (const char* bad : {"", " 5", "5 ", "0x10", "$10", "1e2", "256", "-1", "+-1"}) {
        TServerInfo info;
        EXPECT_THROW(info.LoadFromXml(Doc(std::string("<MaxClient>") + bad + "</MaxClient>")),
                     FormatError)
            << bad;
    }
    // Port has a wider range than MaxClient, and 2147483648 is one above the largest 32-bit signed
    // integer.
    EXPECT_THROW(Loaded("<ServerList>(TServerList)<I><Port>2147483648</Port></I></ServerList>"),
                 FormatError);
    // The lowest 32-bit value has a magnitude one greater than the highest, so reading the digits
    // as a positive int and negating afterwards would overflow. This case keeps such a shortcut
    // out.
    EXPECT_EQ(Loaded("<ServerList>(TServerList)<I><ImageIndex>-2147483648</ImageIndex></I>"
                     "</ServerList>")
                  ->ServerList()[0]
                  .ImageIndex(),
              INT32_MIN);
}

TEST(ServerInfo, KeysKeepToTheAnsiCodePage) {
    const auto info = Loaded("<ServerList>(TServerList)<I><Key>12345</Key></I>"
                             "<I><Key>密钥</Key></I><I><Key>7\xF0\x9F\x90\x89</Key></I>"
                             "</ServerList>");
    EXPECT_EQ(info->ServerList()[0].Key(), "12345");
    EXPECT_EQ(info->ServerList()[1].Key(), "密钥");
    // The last character takes four UTF-8 bytes and has no place in the code page. It becomes a
    // single question mark, not one per byte, and the 7 before it is kept.
    EXPECT_EQ(info->ServerList()[2].Key(), "7?");
}

TEST(ServerInfo, ClearResetsOnlyWhatTheDocumentOwns) {
    TServerInfo info;
    // Filling first moves every stored property off its initial value. Without that, a property
    // that Clear resets and one it leaves alone would look the same below.
    test::FillEveryProperty(info, 3);
    const TServerInfo untouched;
    info.Clear();
    // Reset to their initial values.
    for (const char* name :
         {"LoginURL", "PayURL", "HomeURL", "ContactURL", "EnabledMini", "MiniURL", "MiniPwd",
          "DisplaySize", "Do3D", "VBlank", "FullScreen", "ClassicsUI", "AssistantKind"}) {
        // Properties are found by their stored name, and the loop compares nothing when no name
        // matches, so a renamed property must be renamed in the list above as well.
        for (const PropertyInfo& p : info.StoredProperties()) {
            if (p.name != name)
                continue;
            // A text property has getString; the others in the list are booleans and enumerations,
            // which getOrdinal covers. No collection is in the list, so these are checked by count
            // further down.
            if (p.getString)
                EXPECT_EQ(p.getString(info), p.getString(untouched)) << name;
            else
                EXPECT_EQ(p.getOrdinal(info), p.getOrdinal(untouched)) << name;
        }
    }
    EXPECT_EQ(info.ServerList().Count(), 0);
    EXPECT_EQ(info.UpdateItems().Count(), 0);
    // Kept.
    EXPECT_EQ(info.SecurityFiles().Count(), 2);
    EXPECT_NE(info.ResFolder(), "");
    EXPECT_NE(info.LoginVerURL(), "");
    EXPECT_NE(info.LoginVerFile(), "");
    EXPECT_NE(info.LoginVerMD5(), "");
    EXPECT_NE(info.LoginVerKind(), TupDownKind::dkHttp);
    EXPECT_TRUE(info.LoginVerZip());
    // A kept flag shows the opposite of its starting value, because the fill flipped it.
    // CreateShortCut starts True, so False here means Clear did not touch it; IDLetterNum starts
    // False, so True means the same.
    EXPECT_FALSE(info.CreateShortCut());
    EXPECT_FALSE(info.AutoClientType());
    EXPECT_NE(info.ClientType(), 0);
    EXPECT_NE(info.MaxClient(), 3);
    EXPECT_NE(info.ClientFileName(), "Client.dat");
    EXPECT_TRUE(info.IDLetterNum());
    EXPECT_FALSE(info.IDShowMobile());
    EXPECT_TRUE(info.IDMobileReq());
}

TEST(ServerInfo, CountsIncludeDisabledItems) {
    const auto info =
        Loaded("<UpdateItems>(TUpdateItems)"
               "<TUpdateItem><DownType>dtSystem</DownType></TUpdateItem>"
               "<TUpdateItem><DownType>dtSystem</DownType><Enable>False</Enable></TUpdateItem>"
               "<TUpdateItem><DownType>dtBackground</DownType><Enable>False</Enable></TUpdateItem>"
               "<TUpdateItem><DownType>dtDownIfNeed</DownType></TUpdateItem>"
               "<TUpdateItem></TUpdateItem></UpdateItems>");
    EXPECT_FALSE(info->UpdateItems()[1].Enable());
    // The five items split by DownType: two name dtSystem and the empty last item has it as its
    // initial value, giving 3, plus one dtBackground and one dtDownIfNeed. A disabled item counts
    // like any other, as items 1 and 2 show.
    EXPECT_EQ(info->FileCount(), 5);
    EXPECT_EQ(info->SysFileCount(), 3);
    EXPECT_EQ(info->BgFileCount(), 1);
    EXPECT_EQ(info->DownIfNeedFileCount(), 1);
}

// Undoes SaveToStream in reverse order: decipher, then inflate. There is no Base64 step, since
// that stream holds the raw envelope, and the password is the security list's own, not the one for
// whole documents.
std::string Unseal(const std::string& envelope) {
    const Bytes xml = ZlibDecompress(Decipher(AsBytes(envelope), keys::kSecurityListPassword));
    return std::string(AsChars(xml));
}

// Lists small on the wire that would cost gigabytes once inflated and parsed: each stops with
// an error that says why, before the model changes.
TEST(ServerInfo, BombsStopAtTheLimits) {
    const auto repeated = [](std::string_view unit, std::size_t times) {
        std::string out;
        out.reserve(unit.size() * times);
        for (std::size_t i = 0; i < times; ++i)
            out += unit;
        return out;
    };
    // Each body goes just past one limit. In the first, the spaces alone fill kMaxObjectXmlBytes
    // and the tags push it over. `why` is a piece of the expected message, so a case that trips
    // over a different limit fails; for that, the third body has to stay below the first two
    // limits.
    const struct {
        std::string body;
        const char* why;
    } cases[] = {
        {"<LoginURL>" + std::string(kMaxObjectXmlBytes, ' ') + "</LoginURL>", "inflates beyond"},
        {repeated("<a/>", kMaxObjectXmlElements + 1), "elements"},
        {"<ServerList>(TServerList)" + repeated("<i/>", kMaxCollectionItems + 1) + "</ServerList>",
         "items"},
    };
    for (const auto& c : cases) {
        TServerInfo info;
        // One marker item shows whether the model was touched: the count stays 1 if the load
        // stopped before clearing.
        info.ServerList().Add().SetHost("kept");
        try {
            // The document goes in sealed, because the byte limit applies while the payload is
            // being inflated.
            info.LoadFromString(test::Seal(Doc(c.body)));
            ADD_FAILURE() << c.why << ": loaded";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
        // a collection's error comes while reading, after the model was cleared
        if (std::string_view(c.why) != "items") {
            EXPECT_EQ(info.ServerList().Count(), 1);
        }
    }
    // exactly as many elements as allowed still load; text with high bytes between the marks
    // and a unit of odd length put the marks at every offset of a machine word
    const std::string wrapper = Doc("");
    // The limit is reached by counting '<' marks. The empty wrapper already has three, from the
    // XML declaration and the two root tags, so the maximum less 3 units fill it exactly and one
    // more unit goes over.
    const auto marks = static_cast<std::size_t>(std::count(wrapper.begin(), wrapper.end(), '<'));
    for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
        TServerInfo full;
        // A unit is 7 bytes long, 4 for the tag and 3 for the character in UTF-8. Successive marks
        // thus start at offsets 0, 7, 14, 21 and so on, which modulo 8 are 0, 7, 6, 5.
        const std::string body = repeated("<a/>龙", kMaxObjectXmlElements - marks + extra);
        if (extra == 0)
            EXPECT_NO_THROW(full.LoadFromXml(Doc(body)));
        else
            EXPECT_THROW(full.LoadFromXml(Doc(body)), FormatError);
    }
    // the largest list allowed still loads
    TServerInfo info;
    info.LoadFromString(test::Seal(Doc("<ServerList>(TServerList)" +
                                       repeated("<i/>", kMaxCollectionItems) + "</ServerList>")));
    EXPECT_EQ(info.ServerList().Count(), kMaxCollectionItems);
}

TEST(SecurityFiles, SaveToStreamWritesEnciphedIndentedXml) {
    TSecurityFiles files(nullptr);
    files.Add().SetFileName("Data\\Prguse.wzl");
    files[0].SetPassword("口令 & <1>");
    TSecurityFile& second = files.Add();
    second.SetName("n");
    second.SetPassword("p2");

    std::ostringstream stream;
    // Text written beforehand shows that saving appends at the stream's current position and
    // leaves earlier content alone.
    stream << "head";
    files.SaveToStream(stream, test::FixedIv);
    const std::string written = stream.str();
    ASSERT_EQ(written.substr(0, 4), "head");
    // The envelope opens with the eight IV bytes, unenciphered and in the order FixedIv returns
    // them. Decipher needs them, so the next step cuts off only "head".
    EXPECT_EQ(written.substr(4, 8), std::string("\x09\x08\x07\x06\x05\x04\x03\x02"));
    const std::string xml = Unseal(written.substr(4));
    EXPECT_EQ(xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0u);
    // Empty properties are left out: the first item has no Name and the second no FileName. The
    // root is the class name without the brackets that a nested collection has, and markup
    // characters in a password are escaped.
    const std::string expected = "<TSecurityFiles>\n"
                                 "  <TSecurityFile>\n"
                                 "    <FileName>Data\\Prguse.wzl</FileName>\n"
                                 "    <Password>口令 &amp; &lt;1&gt;</Password>\n"
                                 "  </TSecurityFile>\n"
                                 "  <TSecurityFile>\n"
                                 "    <Name>n</Name>\n"
                                 "    <Password>p2</Password>\n"
                                 "  </TSecurityFile>\n"
                                 "</TSecurityFiles>\n";
    EXPECT_NE(xml.find(expected), std::string::npos) << xml;
    EXPECT_EQ(files.SaveToXml(), xml);
}

TEST(SecurityFiles, SaveToFileReplacesTheFile) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("kelp-security-" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".dat");
    // The old file is far longer than the new content, so a save that overwrote without truncating
    // would leave x characters at the end and fail the comparison. The temporary stream closes at
    // the end of this statement, before SaveToFile opens the path.
    std::ofstream(path) << std::string(10000, 'x');
    TSecurityFiles files(nullptr);
    files.Add().SetFileName("a");
    files.SaveToFile(path.string(), test::FixedIv);
    std::ifstream in(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ostringstream expected;
    // Both saves use FixedIv; with a different IV for each, the two outputs would differ although
    // the list is the same.
    files.SaveToStream(expected, test::FixedIv);
    EXPECT_EQ(content, expected.str());
    std::filesystem::remove(path);

    // The file was just removed, so there is no directory below that path and opening the target
    // fails. The failure comes out as a FormatError, not as a silent loss.
    EXPECT_THROW(files.SaveToFile((path / "no" / "such.dat").string()), FormatError);
}

} // namespace
} // namespace kelp
