// The low-level Blowfish calls are deprecated in OpenSSL 3 but remain the only way to
// reach Blowfish without loading the legacy provider.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "format/blowfish.h"

#include "format/format_error.h"

#include <openssl/blowfish.h>

#include <algorithm>
#include <climits>

namespace kelp {

// Completed only in this file, so OpenSSL's BF_KEY is kept behind the schedule_ pointer.
struct Blowfish::Schedule {
    BF_KEY key;
};

Blowfish::Blowfish(ByteView key)
    : schedule_(std::make_unique<Schedule>()) {
    // Blowfish mixes the key into 18 subkeys of 4 bytes, so 72 bytes is the most that can take
    // effect; BF_set_key would cut a longer key without an error.
    if (key.empty() || key.size() > 72)
        throw FormatError("Blowfish key must be 1 to 72 bytes");
    BF_set_key(&schedule_->key, static_cast<int>(key.size()), key.data());
}

// Defaulted here and not in the class, because unique_ptr can destroy a Schedule only where the
// type is complete. A moved-from object holds a null schedule_ and may only be destroyed or
// assigned to.
Blowfish::~Blowfish() = default;
Blowfish::Blowfish(Blowfish&&) noexcept = default;
Blowfish& Blowfish::operator=(Blowfish&&) noexcept = default;

Block Blowfish::Encrypt(const Block& in) const {
    Block out;
    BF_ecb_encrypt(in.data(), out.data(), &schedule_->key, BF_ENCRYPT);
    return out;
}

Block Blowfish::Decrypt(const Block& in) const {
    Block out;
    BF_ecb_encrypt(in.data(), out.data(), &schedule_->key, BF_DECRYPT);
    return out;
}

namespace {

// BF_cbc_encrypt counts in long; slice anything larger into whole blocks.
constexpr std::size_t kSlice = std::size_t{1} << 30;

// The size check comes before the first write, so a refused call leaves out and chain as they
// were. BF_cbc_encrypt leaves the last ciphertext block in chain, which joins one slice to the
// next and lets a caller continue the message in a later call.
void Cbc(const BF_KEY& key, ByteView in, std::span<std::uint8_t> out, Block& chain, int mode) {
    if (in.size() != out.size() || in.size() % 8 != 0)
        throw FormatError("CBC needs whole blocks");
    for (std::size_t done = 0; done < in.size();) {
        const std::size_t n = std::min(in.size() - done, kSlice);
        // kSlice is a multiple of 8, so the cut never falls inside a block, and 2^30 fits a long
        // even where that has 32 bits.
        BF_cbc_encrypt(in.data() + done, out.data() + done, static_cast<long>(n), &key,
                       chain.data(), mode);
        done += n;
    }
}

} // namespace

void Blowfish::EncryptCbc(ByteView in, std::span<std::uint8_t> out, Block& chain) const {
    Cbc(schedule_->key, in, out, chain, BF_ENCRYPT);
}

void Blowfish::DecryptCbc(ByteView in, std::span<std::uint8_t> out, Block& chain) const {
    Cbc(schedule_->key, in, out, chain, BF_DECRYPT);
}

Block Xor(const Block& a, const Block& b) {
    Block out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = a[i] ^ b[i];
    return out;
}

} // namespace kelp
