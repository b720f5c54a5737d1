#pragma once
// The frame a window manager draws around a top-level window, as it tells it.
#include <QByteArray>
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

// A window manager runs on the window's screen (under X11 one that says so
// on the root window).  False where nothing frames or places windows.
bool windowManagerRuns(const QWindow& window);

// The window manager shows the window maximised (under X11 its
// _NET_WM_STATE).  The toolkit's own state changes as soon as it asks for a
// restore, well before the window manager has done it.  Nothing where the
// platform has no window manager to ask.
std::optional<bool> managerMaximised(const QWindow& window);

// The native event (as QWidget::nativeEvent is given it) says the window
// manager changed the window's state or its frame's sides.
bool isManagerStateOrFrameChange(const QWindow& window, const QByteArray& eventType, const void* message);

} // namespace corvana
