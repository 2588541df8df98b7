#include "format/serverlist/server_list_text.h"

#include "base/zlib_stream.h"
#include "format/cipher/base64.h"
#include "format/serverlist/object_xml.h"
#include "format/serverlist/server_info.h"

#include <optional>

namespace kelp {
namespace {

// Control characters and spaces, as the documents' producers trim.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Group 1 of "#ServerInfo#(.*)#ServerInfo#" where "." stops at a line feed: the leftmost
// opening marker that has a closing one after it on its line, up to the last such marker.
std::optional<std::string_view> BetweenMarkers(std::string_view page) {
    const std::size_t m = kServerInfoMarker.size();
    std::size_t from = 0;
    while (true) {
        const std::size_t open = page.find(kServerInfoMarker, from);
        if (open == std::string_view::npos)
            return std::nullopt;
        std::size_t lineEnd = page.find('\n', open);
        if (lineEnd == std::string_view::npos)
            lineEnd = page.size();
        const std::string_view rest = page.substr(open + m, lineEnd - (open + m));
        if (const std::size_t close = rest.rfind(kServerInfoMarker);
            close != std::string_view::npos)
            return rest.substr(0, close);
        // Any later opening on this line would need a closing marker after it, which the
        // search above would have found: go on with the next line.
        from = lineEnd;
    }
}

} // namespace

std::string FindServerListPayload(std::string_view page) {
    if (const auto group = BetweenMarkers(page)) {
        std::string payload;
        payload.reserve(group->size());
        for (const char c : Trim(*group))
            if (c != ' ')
                payload += c;
        return payload;
    }
    return std::string(Trim(page));
}

std::string ServerInfoToXml(const TServerInfo& info) {
    // One line: the document travels enciphered, and nobody reads it but through a tool.
    std::string xml(kXmlDeclaration);
    WriteObject(xml, "TServerInfo", info, false);
    return xml;
}

std::string EncodeServerList(const TServerInfo& info, std::string_view password,
                             const IvSource& iv) {
    const std::string xml = ServerInfoToXml(info);
    return EncodeBase64(Encipher(ZlibCompress(AsBytes(xml)), password, iv));
}

std::string ServerListPage(std::string_view payload) {
    std::string page = "<!DOCTYPE html>\n"
                       "<html>\n"
                       "<head>\n"
                       "<meta charset=\"utf-8\">\n"
                       "<title>ServerInfo</title>\n"
                       "</head>\n"
                       "<body>\n"
                       "<p style=\"word-break: break-all\">";
    page += kServerInfoMarker;
    page += payload;
    page += kServerInfoMarker;
    page += "</p>\n"
            "</body>\n"
            "</html>\n";
    return page;
}

} // namespace kelp
