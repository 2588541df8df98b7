#pragma once

// The XML object form the server-list document and the protected-file list are stored in:
// one element per stored property, named after it. Used inside the format library only.

#include "format/serverlist/persistent.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace kelp {

// What documents are parsed with: text kept exactly, and an element holding only white space
// keeps it, so a value of spaces survives a round trip.
inline constexpr unsigned kObjectXmlParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

// What a document may hold: ten thousand servers with their update items take a few MiB and
// a hundred thousand elements; a hostile document stops here instead of costing gigabytes.
inline constexpr std::size_t kMaxObjectXmlBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxObjectXmlElements = 1'000'000;
inline constexpr int kMaxCollectionItems = 16384;
// Raises a FormatError naming what when xml is beyond the two limits, before it is parsed.
void CheckObjectXmlSize(std::string_view xml, const char* what);

// Every stored property of object takes the text of the first child element with its name
// (letter case ignored); properties without one keep their values. A property's bad value is
// skipped or, for integers, raised as a FormatError, leaving the properties read before it
// changed.
void ReadObject(const pugi::xml_node& element, TPersistent& object);

inline constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Appends object as the element name: its stored properties as child elements in storage
// order, without declared defaults and empty strings. Indented, every element starts a line
// at depth; otherwise everything stays on one line. A collection's items always follow its
// class-name text directly, so no reader sees white space in that text.
void WriteObject(std::string& out, std::string_view name, const TPersistent& object, bool indent,
                 int depth = 0);

} // namespace kelp
