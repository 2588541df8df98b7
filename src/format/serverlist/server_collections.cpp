/*
 * Turns the protected-file list into compressed, enciphered bytes for a stream or a file. Both
 * save methods take their bytes from SecurityListBytes, which starts from SaveToXml, so the format
 * is decided in one place. A target that refuses the bytes raises a FormatError.
 */
#include "format/serverlist/server_collections.h"

#include "base/bytes.h"
#include "base/format_error.h"
#include "base/zlib_stream.h"
#include "format/cipher/fixed_keys.h"
#include "format/serverlist/object_xml.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

namespace kelp {
namespace {

Bytes SecurityListBytes(const TSecurityFiles& files, const IvSource& iv) {
    const std::string xml = files.SaveToXml();
    // Compression comes first because enciphered bytes hardly shrink; a reader has to decipher,
    // then inflate.
    return Encipher(ZlibCompress(AsBytes(xml)), keys::kSecurityListPassword, iv);
}

} // namespace

std::string TSecurityFiles::SaveToXml() const {
    std::string xml(kXmlDeclaration);
    if (Count() == 0)
        return xml + "<TSecurityFiles/>\n";
    xml += "<TSecurityFiles>\n";
    for (int i = 0; i < Count(); ++i)
        WriteObject(xml, "TSecurityFile", GetItem(i), true, 1);
    xml += "</TSecurityFiles>\n";
    return xml;
}

void TSecurityFiles::SaveToStream(std::ostream& Stream, const IvSource& iv) const {
    const Bytes bytes = SecurityListBytes(*this, iv);
    Stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    if (!Stream)
        throw FormatError("could not write the protected-file list");
}

void TSecurityFiles::SaveToFile(const std::string& FileName, const IvSource& iv) const {
    const Bytes bytes = SecurityListBytes(*this, iv);
    // Opening truncates an existing file, so the bytes are built before it: an exception while
    // building leaves the old file whole.
    std::ofstream file(FileName, std::ios::binary | std::ios::trunc);
    if (!file)
        throw FormatError("cannot create " + FileName + ": " + std::strerror(errno));
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only here; the test has to
    // follow it.
    file.close();
    if (!file)
        throw FormatError("could not write " + FileName);
}

} // namespace kelp
