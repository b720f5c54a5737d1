#pragma once
// The main toolbar's 29 buttons, the state lists that say how each window
// wants them shown, and the routines that apply a list and forward clicks.
// The main window and its test double build their toolbar here, so both
// carry the same buttons.
#include <CvData.h>

#include <QStringList>
#include <array>
#include <cstdint>

class QAction;
class QToolBar;

namespace docwindow {

class IDocumentWindow;
class IMainWindow;

inline constexpr int kToolbarButtonCount = 29;
using ToolbarStates = std::array<int32_t, kToolbarButtonCount>;

// The keys of the buttons in position order (separators "Sep1" ... included).
const QStringList& ToolbarKeys();

// Adds the 29 buttons (keys, text ids, styles; "Continue" with its items
// "from Frequency" and "from Pause") to an empty toolbar.
void AddMainToolbarButtons(QToolBar* toolbar);

// A state list with one item per key, the value of each taken by position.
cvdata::CvPtr<cvdata::ICvList> NewToolbarStateList(const ToolbarStates& states);
// The main window's own states: 3 at positions 1, 2, 5, 6; 2 at 7; else 0.
ToolbarStates MainWindowToolbarStates();
// The initial states of the frequency list, limit line and transducer factor
// windows: 3 at positions 1, 2, 5, 6, 7; else 0.
ToolbarStates TableEditorToolbarStates();

// Applies the list to the toolbar's keyed buttons: enabled when `enabled`
// and bit 0, visible when bit 1.  A list without an item for a key throws
// the list's error.  Returns whether "New" is now hidden (the report bar
// shows exactly then).
bool ApplyToolbarStates(QToolBar& toolbar, const cvdata::ICvList& states, bool enabled);

// The list UpdateToolbarButtons applies: the active window's, else (no
// window, no list, or an error reading it) the main window's.
cvdata::CvPtr<cvdata::ICvList> ActiveToolbarStates(IDocumentWindow* active,
                                                   const cvdata::CvPtr<cvdata::ICvList>& mainStates);

// A main-toolbar click: forwarded to the active document window when there
// is one; otherwise "New Measurement", "New" and "Open" run the main
// window's commands and every other key does nothing.
void ForwardToolbarClick(IMainWindow& main, QAction* button);
// A drop-down item: forwarded to the active window, else nothing.
void ForwardToolbarMenuClick(IMainWindow& main, QAction* item);

} // namespace docwindow
