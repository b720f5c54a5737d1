/*
 * Keeps the program title, the clsApp object and the replaceable clock and file name in globals of
 * this file, and builds the waiting and instance functions on them. Nothing here locks those
 * globals.
 */
#include "modStartup.h"

#include "modUnits.h"
#include "clsApp.h"
#include "clsInstanceLink.h"
#include "modEnumTexts.h"
#include "modLanguage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <memory>

namespace modUtility {

namespace {
QString g_title;
std::unique_ptr<clsApp> g_app;
std::function<double()> g_clock;
QString g_moduleFileName;

double systemClock()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

QString withoutExe(const QString& name)
{
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}
} // namespace

QString AppTitle()
{
    if (!g_title.isEmpty())
        return g_title;
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Corvana") : name;
}

void SetAppTitle(const QString& title)
{
    g_title = title;
}

clsApp& GetApp()
{
    // Also makes a new object after ReleaseUtilityGlobals, which leaves references from earlier
    // calls dangling.
    if (!g_app)
        g_app = std::make_unique<clsApp>();
    return *g_app;
}

double Timer()
{
    return g_clock ? g_clock() : systemClock();
}

void SetTimerClockForTests(std::function<double()> clock)
{
    g_clock = std::move(clock);
}

void Wait(float seconds, float start)
{
    constexpr double kDay = 86400.0;
    const double d = seconds < 0.01f ? 0.01 : double(seconds);
    const double s = start == -1.0f ? Timer() : double(start);
    for (;;) {
        QCoreApplication::processEvents();
        // Started at 86399.5 and read at 0.7, this gives -86398.8, which the added day turns into
        // 1.2 seconds.
        double elapsed = Timer() - s;
        if (elapsed < 0)
            elapsed += kDay;  // the day changed since the start
        if (elapsed > d)
            return;
        // Sleep a little between checks instead of spinning the processor.
        const double left = d - elapsed;
        // The sleep is the remaining time, held between 0.1 and 5 ms so that window events stay
        // responsive.
        QThread::usleep(static_cast<unsigned long>(std::clamp(left * 1e6, 100.0, 5000.0)));
    }
}

bool IsRunningInIde(const QString& exeName)
{
    const QString module = g_moduleFileName.isEmpty() ? QCoreApplication::applicationFilePath() : g_moduleFileName;
    // Only the end of the path is compared, so "C:/Apps/Corvana.exe" matches "corvana" and gives
    // false.
    return !withoutExe(module).endsWith(withoutExe(exeName), Qt::CaseInsensitive);
}

void SetModuleFileNameForTests(const QString& path)
{
    g_moduleFileName = path;
}

bool PrevInstance()
{
    return clsInstanceLink::OtherInstanceRuns();
}

void ActivatePrevInstance()
{
    // Read first, because the other instance is addressed by the title this one is about to give
    // up.
    const QString title = AppTitle();
    SetAppTitle(QStringLiteral("unwanted instance"));
    clsInstanceLink::SendActivate(title);
}

void ReleaseUtilityGlobals()
{
    ReleaseEnumTextCaches();
    ReleaseNlsSupport();
    ReleaseModuleUnitsFormatter();
    g_app.reset();
}

} // namespace modUtility
