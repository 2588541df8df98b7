// Finding and decoding the payload of downloaded server-list pages.

#include "base/format_error.h"
#include "format/serverlist/server_info.h"
#include "format/serverlist/server_list_text.h"
#include "server_list_fixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelp {
namespace {

using test::Doc;
using test::Seal;

const std::string kXml = Doc("<LoginURL>http://news.example.com/</LoginURL>"
                             "<ServerList>(TServerList)"
                             "<TServerItem><Port>7000</Port><Host>192.0.2.1</Host>"
                             "<DisplayName>一区</DisplayName></TServerItem>"
                             "<TServerItem><Port>7100</Port><DisplayName>二区</DisplayName>"
                             "</TServerItem></ServerList>");

// The count check returns from this helper when it fails, so the item accesses below it never run
// on a short list.
void ExpectSample(const TServerInfo& info) {
    EXPECT_EQ(info.LoginURL(), "http://news.example.com/");
    ASSERT_EQ(info.ServerList().Count(), 2);
    EXPECT_EQ(info.ServerList()[0].Host(), "192.0.2.1");
    EXPECT_EQ(info.ServerList()[1].DisplayName(), "二区");
    EXPECT_EQ(info.ServerList()[1].Port(), 7100);
}

TEST(ServerListPayload, FindsTheTextBetweenMarkersOfOneLine) {
    // A pair of markers counts only within one line. If no line has a pair, the whole page,
    // trimmed, becomes the payload with any lone markers still in it. Between markers only the
    // space character is removed, so a tab inside stays.
    const std::pair<std::string, std::string> cases[] = {
        {"<p>news</p>\n<p>#ServerInfo#QUJD#ServerInfo#</p>\nmore", "QUJD"},
        // from the first marker to the last one of that line
        {"x #ServerInfo#AB#ServerInfo#CD#ServerInfo# y", "AB#ServerInfo#CD"},
        // a line with one marker does not pair with the next line's
        {"#ServerInfo#AB\n#ServerInfo#CD#ServerInfo#", "CD"},
        {"#ServerInfo#AB\nCD#ServerInfo#\n", "#ServerInfo#AB\nCD#ServerInfo#"},
        // inside markers: trimmed, every space removed, nothing else touched
        {"#ServerInfo#  QU JD\tRU  #ServerInfo#", "QUJD\tRU"},
        {"#ServerInfo#\r\n", "#ServerInfo#"},
        {"#ServerInfo#QUJD#ServerInfo#\r\n", "QUJD"},
        // markers must not overlap
        {"#ServerInfo#ServerInfo#", "#ServerInfo#ServerInfo#"},
        // without markers: the whole text trimmed, inner white space kept
        {"  QU JD\r\nRU \n", "QU JD\r\nRU"},
        {"#ServerInfo#   #ServerInfo#", ""},
        {" \r\n\t", ""},
    };
    for (const auto& [page, payload] : cases)
        EXPECT_EQ(FindServerListPayload(page), payload) << page;
}

TEST(ServerListPayload, PageAndBarePayloadGiveTheSameModel) {
    const std::string payload = Seal(kXml);
    TServerInfo bare;
    // The line end after a bare payload is harmless because the text is trimmed as a whole before
    // Base64 decoding.
    bare.LoadFromString(payload + "\r\n");
    ExpectSample(bare);

    TServerInfo inPage;
    inPage.LoadFromString("<html><body>\n<h1>开服公告</h1>\n<p>#ServerInfo#" + payload +
                          "#ServerInfo#</p>\n</body></html>\n");
    test::ExpectSameStored(bare, inPage, "");

    // Spaces inside the markers are ignored.
    std::string spaced;
    // Two spaces go before every seventh character, the first included, so the gaps fall at
    // varying places within Base64's groups of four.
    for (std::size_t i = 0; i < payload.size(); ++i)
        spaced += (i % 7 == 0 ? "  " : "") + payload.substr(i, 1);
    TServerInfo withSpaces;
    withSpaces.LoadFromString("#ServerInfo# " + spaced + " #ServerInfo#");
    test::ExpectSameStored(bare, withSpaces, "");
}

TEST(ServerListPayload, BrokenPayloadsFail) {
    const std::string payload = Seal(kXml);
    const std::string first = payload.substr(0, 40), rest = payload.substr(40);
    // All three put white space inside a payload that is not between markers of one line. It is
    // kept there, and the Base64 decoder refuses it, even the single space that would have been
    // removed between markers.
    const std::string broken[] = {
        // markers on different lines: the whole page is taken and is no Base64
        "#ServerInfo#" + first + "\n" + rest + "#ServerInfo#",
        // a bare payload is not cleaned
        first + "\n" + rest,
        first + " " + rest,
    };
    for (const std::string& text : broken) {
        TServerInfo info;
        EXPECT_THROW(info.LoadFromString(text), FormatError) << text;
    }
}

TEST(ServerListPayload, NoPayloadChangesNothing) {
    TServerInfo info;
    info.LoadFromString(Seal(kXml));
    // An empty payload is not an error. The load returns without clearing, so the sample loaded
    // before survives all three texts.
    for (const char* text : {"", "  \r\n", "<p>#ServerInfo#  #ServerInfo#</p>"}) {
        info.LoadFromString(text);
        ExpectSample(info);
    }
}

TEST(ServerListPayload, UndecodableDocumentsRaiseAndKeepTheModel) {
    // The cases fail at successive stages, and each message names its stage. A wrong password is
    // not noticed while deciphering; it yields bytes that then fail as zlib. The last two unpack
    // properly and stop at the XML parser.
    const std::pair<std::string, std::string> cases[] = {
        {Seal(kXml, "another password"), "zlib"},
        {test::SealBytes(AsBytes("not a zlib stream")), "zlib"},
        {EncodeBase64(Bytes(8, 0)), "buffer error"}, // an envelope holding nothing
        {Seal("<TServerInfo><LoginURL>x</TServerInfo>"), "XML"},
        {Seal(""), "XML"},
    };
    for (const auto& [text, error] : cases) {
        TServerInfo info;
        info.LoadFromString(Seal(kXml));
        try {
            info.LoadFromString(text);
            ADD_FAILURE() << "no error for " << error;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(error), std::string::npos) << e.what();
        }
        // Decoding and parsing come before the model is cleared, so these errors leave the old
        // content whole. A bad integer is different: it is found while properties are being read,
        // and leaves the model partly loaded.
        ExpectSample(info);
    }
}

TEST(ServerListPayload, OtherPasswordsAndStreams) {
    TServerInfo info;
    // The password is given on both sides; text sealed with it does not open under the default
    // one.
    info.LoadFromString(Seal(kXml, "口令"), "口令");
    ExpectSample(info);

    // LoadFromStream takes the raw envelope, so the Base64 layer is removed first.
    const Bytes bytes = DecodeBase64(Seal(kXml));
    std::stringstream stream(std::string(AsChars(bytes)));
    stream.seekg(0, std::ios::end); // read from the start whatever the position
    TServerInfo fromStream;
    fromStream.LoadFromStream(stream);
    ExpectSample(fromStream);
}

TEST(ServerListEncoder, RoundTripsEveryStoredProperty) {
    TServerInfo original;
    test::FillEveryProperty(original, 1);
    original.SetResFolder("资源\\");
    // One empty text among filled ones must come back empty and must not disturb the item around
    // it.
    original.ServerList()[1].SetKey("");
    const std::string text = EncodeServerList(original);
    // Only Base64 characters may appear. A line break or space would spoil a bare payload, and a
    // '#' could be taken for part of a marker.
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);

    TServerInfo decoded;
    decoded.LoadFromString(text);
    test::ExpectSameStored(original, decoded, "");
    // Seed 1 gives the first item seed 10, hence the number in the text. Checking one literal
    // value guards against a mistake that alters both objects alike, which the comparison above
    // could not see.
    EXPECT_EQ(decoded.ServerList()[0].DisplayName(), "服务器 <DisplayName 10> & \"x\"");

    // Inside a page, and under another password.
    TServerInfo fromPage;
    fromPage.LoadFromString(ServerListPage(EncodeServerList(original, "pw")), "pw");
    test::ExpectSameStored(original, fromPage, "");
}

TEST(ServerListEncoder, KeepsTextsExactly) {
    // These are texts that a plain XML round trip would change or refuse. Parsers turn "\r\n" and
    // a lone "\r" into "\n", "]]>" may not stand unescaped in character data, and control
    // characters such as \x01 are not legal in XML 1.0.
    const std::string texts[] = {"  leading and trailing  ",
                                 " ",
                                 "a\r\nb\rc\nd",
                                 "tab\there",
                                 "<&>\"'",
                                 "]]>",
                                 "龙城 🐉",
                                 "\x01\x1f"};
    for (const std::string& value : texts) {
        TServerInfo info;
        info.SetLoginURL(value);
        info.ServerList().Add().SetDisplayName(value);
        TServerInfo decoded;
        decoded.LoadFromString(EncodeServerList(info));
        EXPECT_EQ(decoded.LoginURL(), value);
        EXPECT_EQ(decoded.ServerList()[0].DisplayName(), value);
    }
    TServerInfo withNul;
    // The explicit length keeps the zero byte, where a plain literal would end at "a". The encoder
    // raises an error for it and does not cut the text short.
    withNul.SetHomeURL(std::string("a\0b", 3));
    EXPECT_THROW(EncodeServerList(withNul), FormatError);
}

TEST(ServerListEncoder, LeavesOutDeclaredDefaultsAndEmptyTexts) {
    TServerInfo info;
    info.ServerList().Add().SetHost("h");
    info.UpdateItems().Add().SetEnable(false);
    std::string xml = ServerInfoToXml(info);
    for (const char* absent : {"<LoginURL", "<ResFolder", "<CreateShortCut", "<IDShowName",
                               "<IDNameReq", "<IDLetterNum", "<Name>", "<Host/>"})
        EXPECT_EQ(xml.find(absent), std::string::npos) << absent;
    // Being at its initial value is not enough for a property to be left out: EnabledMini and
    // MaxClient are still at theirs and are written. An empty collection still writes its class
    // name, which matters for SecurityFiles, since a reader keeps its old list unless it finds
    // that name.
    for (const char* present :
         {"<EnabledMini>False</EnabledMini>", "<DisplaySize>ds1024</DisplaySize>",
          "<Do3D>True</Do3D>", "<MaxClient>3</MaxClient>", "<ClientType>0</ClientType>",
          "<ClientFileName>Client.dat</ClientFileName>", "<Port>0</Port>",
          "<ImageIndex>-1</ImageIndex>", "<Zip>False</Zip>", "<Enable>False</Enable>",
          "<SecurityFiles>(TSecurityFiles)</SecurityFiles>"})
        EXPECT_NE(xml.find(present), std::string::npos) << present;
    EXPECT_EQ(xml.find("<Enable>"), xml.rfind("<Enable>")); // the enabled server has none

    // Moved off their defaults, the same kind of properties must now appear, or the reader would
    // fall back to the default and lose the change.
    info.SetCreateShortCut(false);
    info.SetIDShowQQ(false);
    info.SetIDQQReq(true);
    xml = ServerInfoToXml(info);
    for (const char* present : {"<CreateShortCut>False", "<IDShowQQ>False", "<IDQQReq>True"})
        EXPECT_NE(xml.find(present), std::string::npos) << present;
}

TEST(ServerListEncoder, AnEmptyClientFileNameSurvives) {
    TServerInfo info;
    // The initial value is "Client.dat", so leaving this empty text out like other empty texts
    // would bring that name back on loading. It therefore has to be written even when empty.
    info.SetClientFileName("");
    TServerInfo decoded;
    decoded.LoadFromString(EncodeServerList(info));
    EXPECT_EQ(decoded.ClientFileName(), "");
}

} // namespace
} // namespace kelp
