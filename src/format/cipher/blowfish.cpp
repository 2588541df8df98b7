// The low-level Blowfish calls are deprecated in OpenSSL 3 but remain the only way to
// reach Blowfish without loading the legacy provider.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "format/cipher/blowfish.h"

#include "base/format_error.h"

#include <openssl/blowfish.h>

#include <algorithm>
#include <climits>
#include <thread>
#include <vector>

namespace kelp {

struct Blowfish::Schedule {
    BF_KEY key;
};

Blowfish::Blowfish(ByteView key)
    : schedule_(std::make_unique<Schedule>()) {
    if (key.empty() || key.size() > 72)
        throw FormatError("Blowfish key must be 1 to 72 bytes");
    BF_set_key(&schedule_->key, static_cast<int>(key.size()), key.data());
}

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
// Below this a second thread costs more than it saves.
constexpr std::size_t kParallelMinimum = std::size_t{1} << 20;

void Cbc(const BF_KEY& key, ByteView in, std::span<std::uint8_t> out, Block& chain, int mode) {
    if (in.size() != out.size() || in.size() % 8 != 0)
        throw FormatError("CBC needs whole blocks");
    for (std::size_t done = 0; done < in.size();) {
        const std::size_t n = std::min(in.size() - done, kSlice);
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
    if (in.size() != out.size() || in.size() % 8 != 0)
        throw FormatError("CBC needs whole blocks");
    // Unlike enciphering, deciphering CBC needs no result of the block before, so a large
    // document (a skin full of pictures) is split over the processor's cores.
    const std::size_t blocks = in.size() / 8;
    const std::size_t parts =
        in.size() < kParallelMinimum
            ? 1
            : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    if (parts == 1) {
        Cbc(schedule_->key, in, out, chain, BF_DECRYPT);
        return;
    }
    // every part starts from the ciphertext block before it, copied now because the
    // output may overwrite the input
    std::vector<std::size_t> starts;
    std::vector<Block> chains;
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t first = blocks * part / parts * 8;
        starts.push_back(first);
        Block c = chain;
        if (first > 0)
            std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(first - 8), 8, c.begin());
        chains.push_back(c);
    }
    starts.push_back(in.size());
    std::copy(in.end() - 8, in.end(), chain.begin());
    auto run = [&](std::size_t part) {
        const std::size_t from = starts[part], size = starts[part + 1] - from;
        Cbc(schedule_->key, in.subspan(from, size), out.subspan(from, size), chains[part],
            BF_DECRYPT);
    };
    std::vector<std::jthread> helpers;
    for (std::size_t part = 1; part < parts; ++part)
        helpers.emplace_back(run, part);
    run(0);
}

Block Xor(const Block& a, const Block& b) {
    Block out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = a[i] ^ b[i];
    return out;
}

} // namespace kelp
