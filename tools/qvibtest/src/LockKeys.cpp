#include "LockKeys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <utility>

#include <dlfcn.h>

namespace qvibtest {
namespace {

// The X server's named keyboard indicators, through the X library the
// platform plugin has loaded already (looked up at run time, so the program
// does not depend on it where it runs without X).
std::optional<LockKeys> readX11Indicators()
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    using InternAtom = unsigned long (*)(Display*, const char*, int);
    using GetNamedIndicator = int (*)(Display*, unsigned long, int*, int*, void*, int*);
    static void* const xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return std::nullopt;
    static const auto internAtom = reinterpret_cast<InternAtom>(::dlsym(xlib, "XInternAtom"));
    static const auto getIndicator = reinterpret_cast<GetNamedIndicator>(::dlsym(xlib, "XkbGetNamedIndicator"));
    if (!internAtom || !getIndicator)
        return std::nullopt;
    auto on = [&](const char* name, bool& state) {
        const unsigned long atom = internAtom(display, name, 0);
        int lit = 0;
        if (!atom || !getIndicator(display, atom, nullptr, &lit, nullptr, nullptr))
            return false;
        state = lit != 0;
        return true;
    };
    LockKeys keys;
    if (on("Caps Lock", keys.caps) && on("Num Lock", keys.num) && on("Scroll Lock", keys.scroll))
        return keys;
#endif
    return std::nullopt;
}

LockKeyReader& readerSlot()
{
    static LockKeyReader reader = readX11Indicators;
    return reader;
}

} // namespace

std::optional<LockKeys> readLockKeys()
{
    return readerSlot()();
}

LockKeyReader setLockKeyReader(LockKeyReader reader)
{
    return std::exchange(readerSlot(), std::move(reader));
}

} // namespace qvibtest
