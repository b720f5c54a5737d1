#pragma once
// The states of the Caps Lock, Num Lock and Scroll Lock keys, for the
// frame's CAP, NUM and SCRL indicators.  Read from the X server's keyboard
// indicators where the program runs on X11; other platforms (Wayland, the
// offscreen platform of the tests) do not tell them.
#include <functional>
#include <optional>

namespace qvibtest {

struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// nullopt where the platform does not tell the key states.
using LockKeyReader = std::function<std::optional<LockKeys>()>;
std::optional<LockKeys> readLockKeys();
// Replaces the reader (tests); returns the previous one.
LockKeyReader setLockKeyReader(LockKeyReader reader);

} // namespace qvibtest
