#pragma once
// Dialogs framed as dialogs: a title bar with a close button, no minimise
// and no maximise.  Qt already asks every window manager for that frame (a
// dialog's type, its Motif hints, transient for its parent) and most draw
// it; openbox leaves the Motif hints aside for those two buttons and offers
// them on every dialog, leaving them off only windows of a helper type.  So
// under openbox a dialog's window names such a type before its dialog type.
// A popup a dialog leaves open as it closes goes with it (see the .cpp).
class QApplication;

namespace corvana {

// Frames every dialog the application shows from now on, and closes the
// popups each leaves open as it hides.
void installDialogFrames(QApplication& app);

} // namespace corvana
