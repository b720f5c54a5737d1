/*
 * Reads what the window manager says about a window straight from the X server, through the
 * connection Qt already holds. The public functions begin with connectionOf(): without X11 or a
 * native window they return nothing or false and send no request. Answers are not kept, so two
 * calls can differ while the window manager is still at work; isManagerStateOrFrameChange() picks
 * out the events after which asking again makes sense.
 */
#include "WindowFrame.h"

#include <QGuiApplication>
#include <QWindow>

#include <QtGui/qguiapplication_platform.h>
#include <XcbReply.h>

#include <algorithm>
#include <vector>

namespace corvana {

namespace {

using xcb::own;

// The handle() test also guards the callers' winId(), which would otherwise create the native
// window as a side effect.
xcb_connection_t* connectionOf(const QWindow& window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && window.handle() ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window)
{
    const auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

std::optional<QMargins> managerFrame(const QWindow& window)
{
    xcb_connection_t* c = connectionOf(window);
    if (!c)
        return std::nullopt;
    const std::vector<uint32_t> sides =
        xcb::property32(c, xcb_window_t(window.winId()), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // The property holds four values or is not usable. QMargins wants left, top, right, bottom,
    // hence the swapped middle indexes below: 1, 2, 30, 4 becomes left 1, top 30, right 2, bottom
    // 4.
    if (sides.size() != 4)
        return std::nullopt;
    // left, right, top, bottom
    return QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));
}

std::optional<QRect> managerFrameGeometry(const QWindow& window)
{
    xcb_connection_t* c = connectionOf(window);
    if (!c)
        return std::nullopt;
    const auto client = xcb_window_t(window.winId());
    xcb_window_t outer = client;
    xcb_window_t root = XCB_WINDOW_NONE;
    // Climbs from the client to the window directly below the root. A window manager may nest
    // several windows around the client, so one step up is not enough.
    for (;;) {
        const auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, outer), nullptr));
        if (!tree)
            return std::nullopt;
        root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        outer = tree->parent;
    }
    if (outer == client)
        return std::nullopt;
    const auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, outer), nullptr));
    const auto at = own(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, outer, root, 0, 0), nullptr));
    if (!geometry || !at)
        return std::nullopt;
    // The frame window's own border lies around its inside.
    const int border = geometry->border_width;
    // With the inside at (100, 50), 800 by 600, and a border of 2 this gives (98, 48), 804 by 604.
    return QRect(at->dst_x - border, at->dst_y - border, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

bool windowManagerRuns(const QWindow& window)
{
    xcb_connection_t* c = connectionOf(window);
    if (!c)
        return false;
    const xcb_window_t root = rootOf(c, xcb_window_t(window.winId()));
    return root != XCB_WINDOW_NONE && !xcb::property32(c, root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
}

std::optional<bool> managerMaximised(const QWindow& window)
{
    xcb_connection_t* c = connectionOf(window);
    if (!c)
        return std::nullopt;
    const std::vector<uint32_t> states =
        xcb::property32(c, xcb_window_t(window.winId()), "_NET_WM_STATE", XCB_ATOM_ATOM);
    const xcb_atom_t vertical = xcb::atom(c, "_NET_WM_STATE_MAXIMIZED_VERT", true);
    const xcb_atom_t horizontal = xcb::atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ", true);
    // Either direction alone counts as maximised. The XCB_ATOM_NONE test keeps an empty entry from
    // matching a name whose lookup gave no atom. An empty list gives false, not "nothing".
    return std::any_of(states.begin(), states.end(), [&](uint32_t state) {
        return state != XCB_ATOM_NONE && (state == vertical || state == horizontal);
    });
}

bool isManagerStateOrFrameChange(const QWindow& window, const QByteArray& eventType, const void* message)
{
    xcb_connection_t* c = connectionOf(window);
    if (!c || eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by a client and has to go before the comparison: 156 becomes
    // 28, the number of XCB_PROPERTY_NOTIFY.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window != xcb_window_t(window.winId()) || change->atom == XCB_ATOM_NONE)
        return false;
    return change->atom == xcb::atom(c, "_NET_WM_STATE", true)
           || change->atom == xcb::atom(c, "_NET_FRAME_EXTENTS", true);
}

} // namespace corvana
