#pragma once

// What the X server answers, freed as its library asks, and its atoms by
// name: the little the program reads of the window manager's own view.

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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

} // namespace corvana::xcb
