#include "platform/keyboard_locks.h"

#include "platform/xcb_handles.h"

namespace kelp::platform {
namespace {

// The core protocol's indicator bits, in the order servers number the lights.
constexpr unsigned kCapsLight = 1u << 0;
constexpr unsigned kNumLight = 1u << 1;
constexpr unsigned kScrollLight = 1u << 2;

} // namespace

std::optional<KeyboardLocks> ReadKeyboardLocks(xcb_connection_t* connection) {
    if (!connection || xcb_connection_has_error(connection))
        return std::nullopt;
    const XcbReply<xcb_get_keyboard_control_reply_t> reply(
        xcb_get_keyboard_control_reply(connection, xcb_get_keyboard_control(connection), nullptr));
    if (!reply)
        return std::nullopt;
    return KeyboardLocks{(reply->led_mask & kCapsLight) != 0, (reply->led_mask & kNumLight) != 0,
                         (reply->led_mask & kScrollLight) != 0};
}

} // namespace kelp::platform
