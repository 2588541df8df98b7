#pragma once

#include <string_view>

namespace kelp::launcher {

// Whether a host holds a dotted IPv4 address anywhere in it (not anchored:
// "host-192.168.0.1.example" counts).
bool HasDottedAddress(std::string_view host);

} // namespace kelp::launcher
