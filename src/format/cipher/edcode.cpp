/*
 * Offers the cipher envelope in its outer forms: stream to stream, buffer to buffer and Base64
 * text. Streams run through Pump, which feeds an incremental encryptor or decryptor piece by
 * piece, while the memory forms hand the whole input to Encipher or Decipher. Texts become
 * UTF-16LE before enciphering, with Base64 as the outermost layer, and decryption undoes these
 * steps in reverse. The literal and buffer text forms differ only in supplying a fixed key.
 */
#include "format/cipher/edcode.h"

#include "base/format_error.h"
#include "base/utf.h"
#include "format/cipher/base64.h"
#include "format/cipher/fixed_keys.h"

#include <array>
#include <istream>
#include <ostream>

namespace kelp {
namespace {

constexpr std::size_t kChunk = 1024;

// tellg gives -1 on a stream that cannot tell its position; such a stream is read from where it
// stands.
void RewindIfSeekable(std::istream& in) {
    const auto at = in.tellg();
    if (at != std::streampos(-1) && at != std::streampos(0))
        in.seekg(0);
}

// Transform needs Update and Finish, both appending to the buffer they are given.
template <typename Transform> void Pump(std::istream& in, std::ostream& out, Transform& transform) {
    RewindIfSeekable(in);
    std::array<char, kChunk> chunk;
    Bytes produced;
    auto flush = [&] {
        out.write(reinterpret_cast<const char*>(produced.data()),
                  static_cast<std::streamsize>(produced.size()));
        if (!out)
            throw FormatError("could not write the output stream");
        produced.clear();
    };
    while (in) {
        in.read(chunk.data(), chunk.size());
        // The last short read puts the stream into a failed state but still delivers bytes, so
        // gcount is used before the loop tests the stream again. It may be 0, which both
        // transforms accept.
        const auto got = static_cast<std::size_t>(in.gcount());
        transform.Update(ByteView(reinterpret_cast<const std::uint8_t*>(chunk.data()), got),
                         produced);
        flush();
    }
    // Tested before Finish, so that a read error does not end in a properly closed envelope around
    // cut data. End of input sets other flags and passes.
    if (in.bad())
        throw FormatError("could not read the input stream");
    transform.Finish(produced);
    flush();
}

} // namespace

void EncryptStream(std::istream& plain, std::ostream& cipher, std::string_view password,
                   const IvSource& iv) {
    EnvelopeEncryptor encryptor(password, iv);
    Pump(plain, cipher, encryptor);
}

void DecryptStream(std::istream& cipher, std::ostream& plain, std::string_view password) {
    EnvelopeDecryptor decryptor(password);
    Pump(cipher, plain, decryptor);
}

std::string EncryptString(std::string_view text, std::string_view password, const IvSource& iv) {
    return EncodeBase64(Encipher(Utf16LeBytes(text), password, iv));
}

std::string DecryptString(std::string_view base64, std::string_view password) {
    return Utf8FromUtf16Le(Decipher(DecodeBase64(base64), password));
}

std::string EncryptLiteral(std::string_view text, const IvSource& iv) {
    return EncryptString(text, keys::kLiteralKey, iv);
}

std::string DecryptLiteral(std::string_view base64) {
    return DecryptString(base64, keys::kLiteralKey);
}

// The bytes are enciphered as they are, without the UTF-16LE step of EncryptString.
std::string EncryptBufferToBase64(ByteView data, std::string_view password, const IvSource& iv) {
    return EncodeBase64(Encipher(data, password, iv));
}

Bytes EncryptBuffer(ByteView data, std::string_view password, const IvSource& iv) {
    return Encipher(data, password, iv);
}

Bytes DecryptBuffer(ByteView envelope, std::string_view password) {
    return Decipher(envelope, password);
}

std::string EncryptBufferToText(ByteView data, const IvSource& iv) {
    return EncryptBufferToBase64(data, keys::kBufferTextKey, iv);
}

} // namespace kelp
