/*
 * Builds sealed server-list documents and fills or compares whole object trees for the tests. Doc
 * wraps a body in the XML root, Seal compresses the text, and SealBytes enciphers and
 * Base64-encodes it; a test enters at the step it needs, for example to seal bytes that are not
 * zlib. FillEveryProperty and ExpectSameStored walk StoredProperties() and recurse into
 * collections, so a new stored property of a known kind is covered without a change here.
 */
#pragma once

// Documents built the way producers build them, and generic checks over every stored property.

#include "base/zlib_stream.h"
#include "format/cipher/base64.h"
#include "format/cipher/envelope.h"
#include "format/cipher/fixed_keys.h"
#include "format/serverlist/collection.h"
#include "format/serverlist/server_info.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kelp::test {

// A constant IV makes two encipherings of the same bytes equal, and eight different bytes make its
// place and order visible in the output.
inline Block FixedIv() {
    return {9, 8, 7, 6, 5, 4, 3, 2};
}

// Base64 of the envelope around raw bytes.
inline std::string SealBytes(ByteView bytes, std::string_view password = keys::kDocumentPassword) {
    return EncodeBase64(Encipher(bytes, password, FixedIv));
}

// The full document text of some XML: zlib, envelope, Base64.
inline std::string Seal(std::string_view xml, std::string_view password = keys::kDocumentPassword) {
    return SealBytes(ZlibCompress(AsBytes(xml)), password);
}

inline std::string Doc(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TServerInfo>" + std::string(body) +
           "</TServerInfo>";
}

// Sets every stored property to a value unlike its initial one (texts with Chinese and XML
// markup), and gives every collection two items filled the same way.
inline void FillEveryProperty(TPersistent& object, int seed) {
    for (const PropertyInfo& p : object.StoredProperties()) {
        const std::string tag = std::string(p.name) + " " + std::to_string(seed);
        switch (p.kind) {
        case PropertyKind::String:
        case PropertyKind::AnsiString:
            // Property name and seed go into the text, so a value that lands in the wrong property
            // or item is noticed.
            p.setString(object, p.kind == PropertyKind::AnsiString
                                    ? std::to_string(1000 + seed)
                                    : "服务器 <" + tag + "> & \"x\"");
            break;
        case PropertyKind::Boolean:
            p.setOrdinal(object, p.getOrdinal(object) ? 0 : 1);
            break;
        case PropertyKind::Enumeration:
            // Takes the next enumerator, and the first one after the last.
            p.setOrdinal(object, (p.getOrdinal(object) + 1) %
                                     static_cast<std::int64_t>(p.identifiers.size()));
            break;
        case PropertyKind::Integer:
            // Byte-sized properties get 200 to 249, which fits: seed 31 gives 231.
            p.setOrdinal(object, p.maximum > 255 ? 7000 + seed : 200 + seed % 50);
            break;
        case PropertyKind::Collection: {
            TuCollection& collection = p.collection(object);
            collection.Clear();
            // Items get seeds of their own: seed 1 fills them with 10 and 11.
            for (int i = 0; i < 2; ++i)
                FillEveryProperty(collection.Add(), seed * 10 + i);
            break;
        }
        }
    }
}

inline void ExpectSameStored(const TPersistent& a, const TPersistent& b, const std::string& at) {
    for (const PropertyInfo& p : a.StoredProperties()) {
        const std::string where = at + std::string(p.name);
        switch (p.kind) {
        case PropertyKind::String:
        case PropertyKind::AnsiString:
            EXPECT_EQ(p.getString(a), p.getString(b)) << where;
            break;
        case PropertyKind::Boolean:
        case PropertyKind::Enumeration:
        case PropertyKind::Integer:
            EXPECT_EQ(p.getOrdinal(a), p.getOrdinal(b)) << where;
            break;
        case PropertyKind::Collection: {
            const TuCollection& ca = p.constCollection(a);
            const TuCollection& cb = p.constCollection(b);
            // Leaves this call when the counts differ, before the loop could index past the
            // shorter list.
            ASSERT_EQ(ca.Count(), cb.Count()) << where;
            for (int i = 0; i < ca.Count(); ++i)
                ExpectSameStored(ca.GetItem(i), cb.GetItem(i),
                                 where + "[" + std::to_string(i) + "].");
            break;
        }
        }
    }
}

} // namespace kelp::test
