#pragma once

// The numbers of the micro clients connected to the resource service: each holds one bit of a
// 32-bit word, the lowest that no other connected client holds.

#include <bit>
#include <cstdint>

namespace kelp::launcher {

class TClientNumbers {
public:
    // The new client's number; 0 when 32 clients are connected already (the connection is
    // then refused).
    std::uint32_t Take() {
        if (FFlags == ~std::uint32_t{0})
            return 0;
        const std::uint32_t number = std::uint32_t{1} << std::countr_one(FFlags);
        FFlags |= number;
        return number;
    }
    void Release(std::uint32_t ANumber) { FFlags &= ~ANumber; }
    // The OR of every connected client's number.
    std::uint32_t Flags() const { return FFlags; }

private:
    std::uint32_t FFlags = 0;
};

} // namespace kelp::launcher
