/*
 * Checks that the string, stream, buffer and Base64 calls of the cipher layer agree on one
 * envelope. Two tests compare against the vectors in envelope-vectors.json; the others check one
 * call against another or expect an error. Where envelopes are compared byte for byte, FixedIv
 * supplies the initialisation vector, since the calls would otherwise give different bytes on each
 * run.
 */
#include "base/format_error.h"
#include "format/cipher/base64.h"
#include "format/cipher/edcode.h"
#include "format/cipher/fixed_keys.h"
#include "test_bytes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace kelp {
namespace {

using test::Pattern;

// Handed over as a function, which the encrypting calls use as their source of the vector.
Block FixedIv() {
    return {1, 2, 3, 4, 5, 6, 7, 8};
}

std::string AsString(ByteView bytes) {
    return std::string(AsChars(bytes));
}

TEST(EdCode, EncryptStringMatchesKnownText) {
    std::ifstream in(KELP_TEST_DATA "/envelope-vectors.json");
    const auto v = nlohmann::json::parse(in)["encrypt_string"];
    const std::string text = v["text"], password = v["password"], base64 = v["base64"];
    EXPECT_EQ(EncryptString(text, password, FixedIv), base64);
    EXPECT_EQ(DecryptString(base64, password), text);
}

TEST(EdCode, TextsRoundTrip) {
    for (const std::string text :
         {"", "a", "登录器 launcher", "服务器列表已更新。", "😀 outside the BMP"}) {
        EXPECT_EQ(DecryptString(EncryptString(text, "密码"), "密码"), text);
        EXPECT_EQ(DecryptLiteral(EncryptLiteral(text)), text);
    }
    // Nothing in gives nothing out: not even a vector is written, so the text stays empty.
    EXPECT_EQ(EncryptString("", "x"), "");
}

// Streams are read from their first byte and written at the current position, in 1024-byte
// chunks that must not change the envelope.
TEST(EdCode, StreamsMatchBuffers) {
    // Around 1024 the data ends one byte short of a chunk, exactly on it and one byte past it;
    // 3000 takes three chunks.
    for (const std::size_t size : {0u, 5u, 1023u, 1024u, 1025u, 3000u}) {
        const Bytes plain = Pattern(size);
        std::istringstream source(AsString(plain));
        // Moved halfway in, so that encryption starting at the current position would lose the
        // first half and fail.
        source.seekg(static_cast<std::streamoff>(size / 2));
        std::ostringstream sealed;
        sealed << "head";
        EncryptStream(source, sealed, "stream", FixedIv);
        EXPECT_EQ(sealed.str(), "head" + AsString(EncryptBuffer(plain, "stream", FixedIv)));

        // Drops the four bytes of "head", because decryption reads its source from the first byte.
        std::istringstream back(sealed.str().substr(4));
        std::ostringstream opened;
        DecryptStream(back, opened, "stream");
        EXPECT_EQ(opened.str(), AsString(plain)) << size;
    }
}

TEST(EdCode, BufferOperationsAgree) {
    const Bytes data = Pattern(77);
    const Bytes sealed = EncryptBuffer(data, "buf", FixedIv);
    EXPECT_EQ(EncryptBufferToBase64(data, "buf", FixedIv), EncodeBase64(sealed));
    EXPECT_EQ(DecryptBuffer(sealed, "buf"), data);
    EXPECT_EQ(EncryptBufferToText(data, FixedIv),
              EncryptBufferToBase64(data, keys::kBufferTextKey, FixedIv));
    // No vector source here: decryption has to find the vector in the envelope itself.
    EXPECT_EQ(DecryptBuffer(DecodeBase64(EncryptBufferToText(data)), keys::kBufferTextKey), data);
}

// The fixed keys the formats prescribe, checked against known envelopes: files made by other
// tools must open, and a key off by one byte would fail them all.
TEST(EdCode, FixedKeysReproduceKnownEnvelopes) {
    std::ifstream in(KELP_TEST_DATA "/envelope-vectors.json");
    const auto vectors = nlohmann::json::parse(in)["envelopes"];
    const std::pair<const char*, std::string_view> named[] = {
        {"skin", keys::kSkinPassword},          {"inner", keys::kInnerRecordPassword},
        {"outer", keys::kOuterRecordPassword},  {"buffer", keys::kBufferTextKey},
        {"header", keys::kImageHeaderPassword},
    };
    for (const auto& [name, key] : named) {
        // Counted because a name absent from the vectors would skip every comparison and still
        // pass.
        int checked = 0;
        for (const auto& v : vectors) {
            if (v["password"] != name)
                continue;
            const Bytes plain = test::FromHex(v["plaintext"].get<std::string>());
            EXPECT_EQ(test::ToHex(EncryptBuffer(plain, key, FixedIv)), v["envelope"]) << name;
            ++checked;
        }
        EXPECT_GT(checked, 0) << name;
    }
}

TEST(EdCode, EmptyPasswordIsAnError) {
    std::istringstream in("abc");
    std::ostringstream out;
    EXPECT_THROW(EncryptStream(in, out, ""), FormatError);
    // The password is refused before any byte reaches the output.
    EXPECT_TRUE(out.str().empty());
    EXPECT_THROW(EncryptString("abc", ""), FormatError);
    EXPECT_THROW(DecryptBuffer(Pattern(9), ""), FormatError);
}

} // namespace
} // namespace kelp
