#pragma once
// The frame a window manager draws around a top-level window, as it tells it.
#include <QMargins>
#include <QRect>

#include <optional>

class QWindow;

namespace corvana {

// The frame's sides as the window manager last set them on the window (under
// X11 its _NET_FRAME_EXTENTS).  Read afresh each time: the toolkit's own idea
// of the frame can stay at an older frame (the maximised one after a
// restore).  Nothing where the window manager has set none (yet) or the
// platform has no window manager.
std::optional<QMargins> managerFrame(const QWindow& window);

// The frame window the window manager put the window in (the outermost
// window around it), in screen coordinates: where the screen shows the
// window's frame.  Nothing where the window has no such frame.
std::optional<QRect> managerFrameGeometry(const QWindow& window);

} // namespace corvana
