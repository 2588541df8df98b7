#include "platform/display.h"

#include "platform/xcb_handles.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace kelp::platform {
namespace {

template <class T> using Reply = XcbReply<T>;

// The result points into the connection's own setup data, so it must not be used after the
// disconnect.
const xcb_screen_t* ScreenAt(const xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(
        xcb_get_setup(const_cast<xcb_connection_t*>(connection))); // xcb takes no const
    // rem counts the screens left, so a number past the last one ends at rem 0 and gives nullptr.
    for (int i = 0; it.rem && i < number; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

bool HasArgbVisual(const xcb_screen_t& screen) {
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth)) {
        if (depth.data->depth != 32)
            continue;
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual))
            if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                return true;
    }
    return false;
}

} // namespace

bool X11CompositingActive() {
    int number = 0;
    const XcbConnection connection(xcb_connect(nullptr, &number));
    if (!connection || xcb_connection_has_error(connection.get()))
        return false;
    const xcb_screen_t* screen = ScreenAt(connection.get(), number);
    if (!screen || !HasArgbVisual(*screen))
        return false;
    // a compositing manager owns this selection for as long as it runs
    const std::string name = "_NET_WM_CM_S" + std::to_string(number);
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection.get(),
        xcb_intern_atom(connection.get(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    if (!atom)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection.get(), xcb_get_selection_owner(connection.get(), atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace kelp::platform
