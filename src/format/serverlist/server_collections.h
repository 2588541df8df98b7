#pragma once

// The server-list document's three collections.

#include "format/cipher/envelope.h"
#include "format/serverlist/collection.h"
#include "format/serverlist/server_items.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace kelp {

class TServerList final : public TuTypedCollection<TServerItem> {
public:
    using TuTypedCollection::TuTypedCollection;
    std::string_view ClassName() const override { return "TServerList"; }
};

class TUpdateItems final : public TuTypedCollection<TUpdateItem> {
public:
    using TuTypedCollection::TuTypedCollection;
    std::string_view ClassName() const override { return "TUpdateItems"; }
};

// Passwords of protected game files. Login hands them to the game client as an enciphered
// file; the game client knows the security-list password.
class TSecurityFiles final : public TuTypedCollection<TSecurityFile> {
public:
    using TuTypedCollection::TuTypedCollection;
    std::string_view ClassName() const override { return "TSecurityFiles"; }

    // Indented UTF-8 XML, zlib, then the envelope under the security-list password, written at
    // the stream's position. Binary, not Base64.
    void SaveToStream(std::ostream& Stream, const IvSource& iv = RandomIv) const;
    // Builds the same bytes in memory, then creates or replaces the file; a file that cannot
    // be written is a FormatError.
    void SaveToFile(const std::string& FileName, const IvSource& iv = RandomIv) const;
    // The plain XML the envelope holds.
    std::string SaveToXml() const;
};

} // namespace kelp
