/*
 * Looks for four dot-joined numbers, each 0 to 255, in the host text.
 */
#include "launcher/core/dotted_address.h"

#include <regex>

namespace kelp::launcher {

bool HasDottedAddress(std::string_view host) {
    static const std::regex pattern(
        R"(((?:(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))\.){3}(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))))");
    return std::regex_search(host.begin(), host.end(), pattern);
}

} // namespace kelp::launcher
