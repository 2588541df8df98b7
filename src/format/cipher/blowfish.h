#pragma once

#include "base/bytes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace kelp {

using Block = std::array<std::uint8_t, 8>;

// Standard Blowfish (key bytes used cyclically) with big-endian block halves.
class Blowfish {
public:
    explicit Blowfish(ByteView key);
    ~Blowfish();
    Blowfish(Blowfish&&) noexcept;
    Blowfish& operator=(Blowfish&&) noexcept;

    Block Encrypt(const Block& in) const;
    Block Decrypt(const Block& in) const;

    // CBC over whole blocks; chain holds the previous ciphertext block before and after.
    // in and out have the same size, a multiple of 8.
    void EncryptCbc(ByteView in, std::span<std::uint8_t> out, Block& chain) const;
    void DecryptCbc(ByteView in, std::span<std::uint8_t> out, Block& chain) const;

private:
    struct Schedule;
    std::unique_ptr<Schedule> schedule_;
};

Block Xor(const Block& a, const Block& b);

} // namespace kelp
