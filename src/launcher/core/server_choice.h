#pragma once

#include <string_view>

namespace kelp::launcher {

// Whether a host holds a dotted IPv4 address anywhere in it (not anchored, as it always was).
bool HasDottedAddress(std::string_view host);

} // namespace kelp::launcher
