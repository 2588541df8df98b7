#pragma once

// The operations every enciphered artefact goes through: the envelope on streams, memory
// and Base64 text, with a caller's password or one of the fixed keys. Each call builds its
// own cipher and keeps nothing, so any thread may call them.

#include "base/bytes.h"
#include "format/cipher/envelope.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace kelp {

// Reads the plaintext from its first byte (when the stream can seek) and writes the envelope
// at the ciphertext stream's current position, in chunks of 1024 bytes.
void EncryptStream(std::istream& plain, std::ostream& cipher, std::string_view password,
                   const IvSource& iv = RandomIv);
void DecryptStream(std::istream& cipher, std::ostream& plain, std::string_view password);

// Texts are UTF-8 here; the envelope holds their UTF-16LE bytes.
std::string EncryptString(std::string_view text, std::string_view password,
                          const IvSource& iv = RandomIv);
std::string DecryptString(std::string_view base64, std::string_view password);

// Fixed texts under the literal key. The encrypting side is what our tools use to make them.
std::string EncryptLiteral(std::string_view text, const IvSource& iv = RandomIv);
std::string DecryptLiteral(std::string_view base64);

std::string EncryptBufferToBase64(ByteView data, std::string_view password,
                                  const IvSource& iv = RandomIv);
Bytes EncryptBuffer(ByteView data, std::string_view password, const IvSource& iv = RandomIv);
Bytes DecryptBuffer(ByteView envelope, std::string_view password);
// Under the buffer text key; how the start record reaches the game client.
std::string EncryptBufferToText(ByteView data, const IvSource& iv = RandomIv);

} // namespace kelp
