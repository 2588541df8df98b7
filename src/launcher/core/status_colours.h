#pragma once

// The colours the launcher says things in, as the skin stores colours (0x00BBGGRR): the
// information labels by message kind, the server tree by node.

#include "launcher/core/message_type.h"

#include <cstdint>

namespace kelp::launcher::colours {

inline constexpr std::int64_t kLime = 65280;   // normal messages, active servers
inline constexpr std::int64_t kRed = 255;      // errors, inactive servers
inline constexpr std::int64_t kYellow = 65535; // warnings, server groups

constexpr std::int64_t OfMessage(TMessageType type) {
    return type == TMessageType::mtError      ? kRed
           : type == TMessageType::mtWaringin ? kYellow
                                              : kLime;
}

} // namespace kelp::launcher::colours
