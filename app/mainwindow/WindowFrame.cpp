#include "WindowFrame.h"

#include <QGuiApplication>
#include <QWindow>

#include <QtGui/qguiapplication_platform.h>
#include <XcbReply.h>

namespace corvana {

namespace {

using xcb::own;

xcb_connection_t* connectionOf(const QWindow& window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && window.handle() ? x11->connection() : nullptr;
}

} // namespace

std::optional<QMargins> managerFrame(const QWindow& window)
{
    xcb_connection_t* c = connectionOf(window);
    if (!c)
        return std::nullopt;
    const xcb_atom_t extents = xcb::atom(c, "_NET_FRAME_EXTENTS", true);
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    const auto reply = own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window.winId()), extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 4 * sizeof(uint32_t))
        return std::nullopt;
    // left, right, top, bottom
    const auto* sides = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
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
    return QRect(at->dst_x - border, at->dst_y - border, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

} // namespace corvana
