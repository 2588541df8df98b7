#pragma once

#include "base/bytes.h"
#include "format/cipher/blowfish.h"

#include <functional>
#include <string_view>

namespace kelp {

// The cipher envelope: 8 initialisation-vector bytes, then the plaintext enciphered with
// Blowfish, CBC with the final partial block folded back into the last whole block, or 8-bit
// cipher feedback below one block. Every enciphered file of the system is one of these.

using IvSource = std::function<Block()>;

// Cryptographically secure; the default everywhere outside tests.
Block RandomIv();

// 1 to 56 bytes of UTF-16LE password are the key itself, longer ones are hashed with SHA-1.
// An empty password is a FormatError.
Bytes EnvelopeKey(std::string_view password);

// Incremental enciphering: the result does not depend on how the input is cut into pieces.
class EnvelopeEncryptor {
public:
    explicit EnvelopeEncryptor(std::string_view password, IvSource iv = RandomIv);

    void Update(ByteView in, Bytes& out);
    void Finish(Bytes& out);

private:
    void EncryptBlock(const std::uint8_t* in, Bytes& out);

    Blowfish cipher_;
    IvSource iv_;
    Block chain_{};
    std::array<std::uint8_t, 16> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};

class EnvelopeDecryptor {
public:
    explicit EnvelopeDecryptor(std::string_view password);

    void Update(ByteView in, Bytes& out);
    void Finish(Bytes& out);

private:
    void DecryptBlock(const std::uint8_t* in, Bytes& out);

    Blowfish cipher_;
    Block chain_{};
    std::size_t ivSize_ = 0;
    std::array<std::uint8_t, 16> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};

Bytes Encipher(ByteView plain, std::string_view password, const IvSource& iv = RandomIv);
// A wrong password or damaged input gives wrong bytes, never an error: the caller notices
// when what follows (decompression, a record) does not make sense.
Bytes Decipher(ByteView envelope, std::string_view password);

} // namespace kelp
