#pragma once
// Start-up pieces every window uses: the program title, the one clsApp,
// message-pumping waits on the clock of seconds since midnight, the
// development-environment test, single-instance activation and the release
// of the module-wide objects at shut-down.
#include <QString>
#include <functional>

class clsApp;

namespace modUtility {

// The program title (the application's name until changed).
QString AppTitle();
void SetAppTitle(const QString& title);

// The module-wide identity object, made on the first call.
clsApp& GetApp();

// Seconds since midnight (local time).  Tests may put their own clock in.
double Timer();
void SetTimerClockForTests(std::function<double()> clock);

// Returns once more than `seconds` (at least 0.01) have passed since `start`
// (seconds since midnight; -1: now), counted across midnight, processing
// pending window events while it waits (always at least once).
void Wait(float seconds, float start = -1);

// True when the running program's file is not `exeName` (a trailing ".exe"
// in any case is ignored on both sides; letter case is not compared).
bool IsRunningInIde(const QString& exeName);
void SetModuleFileNameForTests(const QString& path);

// True when another instance of the program runs for this user.
bool PrevInstance();
// Brings the other instance's main window to the front (restored when it
// was minimised).  This instance's title becomes "unwanted instance".
void ActivatePrevInstance();

// Releases the enum-text caches, the language binding, the module's units
// formatter and the clsApp (in this order).  The language stays loaded.
void ReleaseUtilityGlobals();

} // namespace modUtility
