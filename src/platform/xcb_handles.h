#pragma once

// Owners of what xcb hands out: a connection, and replies allocated with malloc.

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace kelp::platform {

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
struct XcbFreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;
template <class T> using XcbReply = std::unique_ptr<T, XcbFreeReply>;

} // namespace kelp::platform
