#pragma once

// The text form of server-list documents: the XML object form, zlib, the envelope under the
// document password and Base64, optionally between "#ServerInfo#" markers so that the text can
// sit on one line of any web page or forum post.

#include "format/cipher/envelope.h"
#include "format/cipher/fixed_keys.h"

#include <string>
#include <string_view>

namespace kelp {

class TServerInfo;

inline constexpr std::string_view kServerInfoMarker = "#ServerInfo#";

// The Base64 payload of a page: between the first marker and the last marker of the same line
// (the first line that has two), trimmed, with every space removed. Without markers the whole
// text, trimmed and nothing else. Empty when there is no payload.
std::string FindServerListPayload(std::string_view page);

// The XML object form with root TServerInfo, indented UTF-8.
std::string ServerInfoToXml(const TServerInfo& info);

// The document as one line of Base64.
std::string EncodeServerList(const TServerInfo& info,
                             std::string_view password = keys::kDocumentPassword,
                             const IvSource& iv = RandomIv);

// A small HTML page holding the payload between markers on one line.
std::string ServerListPage(std::string_view payload);

} // namespace kelp
