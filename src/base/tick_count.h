#pragma once

#include <chrono>
#include <cstdint>

namespace kelp {

// Milliseconds of a steady clock in 32 bits: request times are kept in 32-bit fields, so the
// count wraps after 49.7 days; compare two ticks by their unsigned difference.
inline std::uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace kelp
