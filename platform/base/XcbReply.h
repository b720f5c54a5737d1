#pragma once

// What the X server answers, freed as its library asks, and its atoms by
// name: the little the program reads of the window manager's own view.

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace corvana::xcb {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

template <typename T>
Reply<T> own(T* reply)
{
    return Reply<T>(reply);
}

// XCB_ATOM_NONE when the server fails, or has no such atom and
// `onlyIfExists` says not to make one.
inline xcb_atom_t atom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false)
{
    const auto reply = own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window's property `name` as 32-bit values of `type`; empty where it
// is not set.
inline std::vector<uint32_t> property32(xcb_connection_t* connection, xcb_window_t window, const char* name,
                                        xcb_atom_t type)
{
    const xcb_atom_t property = atom(connection, name, true);
    if (property == XCB_ATOM_NONE)
        return {};
    const auto reply = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 64), nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / sizeof(uint32_t));
}

} // namespace corvana::xcb
