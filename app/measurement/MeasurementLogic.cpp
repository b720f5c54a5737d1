/*
 * Turns values of a measurement run into button states, texts, captions and file names, and keeps
 * two pieces of shared state. The first maps each receiver to the window that holds it:
 * ReceiverHolder asks, TakeReceiver sets the hold without asking, ReleaseReceiver clears it, so a
 * caller has to ask before it takes. The second is the replaceable pair of clocks. Neither is
 * guarded by a lock. The elapsed time and the progress texts share RoundHalfEven, so both round
 * alike.
 */
#include "MeasurementLogic.h"

#include "MeasurementTexts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <cfenv>
#include <cmath>

namespace measurement {

// 3 is enabled and visible, 2 visible but disabled, 0 hidden. A position in neither list, such as
// 2, 3 or 13, gets 0.
int32_t InitialToolbarState(int position)
{
    switch (position) {
    case 1: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
    case 14: case 16: case 20: case 23: case 24: case 25: case 26: case 28:
        return 3;
    case 15: case 17: case 18: case 19: case 21: case 22: case 27: case 29:
        return 2;
    default:
        return 0;
    }
}

std::optional<bool> SettingToBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // Numbers are tried last. Empty text fails the conversion and ends as std::nullopt, while "-1"
    // reads as true.
    const double number = t.toDouble(&ok);
    if (ok)
        return number != 0.0;
    return std::nullopt;
}

ScanMenuState ScanMenuStates(int32_t a, bool running)
{
    const bool start = (a & 1) != 0, pause = (a & 2) != 0, cont = (a & 4) != 0, stop = (a & 8) != 0;
    auto state = [](bool enabled, bool visible) { return (enabled ? 1 : 0) + (visible ? 2 : 0); };
    ScanMenuState s;
    s.startEnabled = start && !running;
    s.pauseEnabled = pause;
    s.continueEnabled = cont;
    s.stopEnabled = stop;
    s.tbStart = state(start && !running, a == 0 || start);
    s.tbContinue = state(cont, cont);
    // Pause takes the place when neither Start nor Continue is on offer: a = 10 gives tbPause 3,
    // and a = 8 gives 2, visible but disabled.
    s.tbPause = state(pause, a != 0 && !start && !cont);
    s.tbEnd = state(stop, true);
    return s;
}

int64_t RoundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, so the mode is set to nearest for this call and
    // then put back: 2.5 gives 2, 3.5 gives 4.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(previous);
    return static_cast<int64_t>(r);
}

QString ElapsedTimeText(double seconds)
{
    // Rounding before the split lets seconds carry into minutes: 59.6 becomes 60 and reads "1
    // minute 0 seconds", not "60 seconds".
    const int64_t d = RoundHalfEven(seconds < 0 ? 0 : seconds);
    const int64_t h = d / 3600, m = (d % 3600) / 60, s = d % 60;
    QString text;
    auto part = [&text](int64_t n, const char* one, const char* many) {
        text += QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
    };
    if (h > 0)
        part(h, "hour", "hours");
    if (m > 0)
        part(m, "minute", "minutes");
    if (s > 0 || !text.isEmpty())
        part(s, "second", "seconds");
    return text.mid(1);
}

std::optional<QString> ProgressText(int32_t kind, double value)
{
    switch (kind) {
    case 0:
        // An empty text is still a value, so kind 0 clears the panel where std::nullopt would not.
        return QString();
    case 1:
        return ResText(12489, {QString::number(RoundHalfEven(value))});
    case 2:
        return ResText(12490, {QString::number(RoundHalfEven(value))});
    default:
        return std::nullopt;
    }
}

LostConnectionReport LostConnectionTexts(const QString& family, const QString& model, int32_t method,
                                         int32_t gpibBoard, int32_t gpibAddress, const QString& ipAddress)
{
    LostConnectionReport r;
    r.name = family + QLatin1Char('-') + model;
    r.logText = QStringLiteral("Communication problem with receiver ") + r.name;
    r.userText = ResText(12472, {r.name});
    if (method == 2) {
        r.logText += QStringLiteral(" at board %1 address %2").arg(gpibBoard).arg(gpibAddress);
        r.userText += ResText(12473, {QString::number(gpibBoard), QString::number(gpibAddress)});
    } else if (method == 3) {
        r.logText += QStringLiteral(" at address ") + ipAddress;
        r.userText += ResText(12474, {ipAddress});
    }
    r.boxText = r.userText + ResText(12475);
    return r;
}

std::optional<QString> CaptionFromFile(const QString& kindName, const QString& fileName)
{
    if (fileName.isEmpty())
        return std::nullopt;
    QString last = fileName.section(QLatin1Char('/'), -1);
    if (last.size() > 4)
        last.chop(4);
    return kindName + QStringLiteral(" - ") + last;
}

QString RescueFileName(const QString& folder, const QDateTime& when,
                       const std::function<bool(const QString&)>& exists)
{
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString stem = dir + QStringLiteral("FR_") + when.toString(QStringLiteral("yyyyMMdd-HHmm"));
    QString name = stem + QStringLiteral(".dat");
    // The stem is only exact to the minute, so a second file within that minute needs a number.
    // Without an exists function the first name is taken unchecked.
    for (int n = 2; exists && exists(name); ++n)
        name = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".dat");
    return name;
}

QString StrippedCaption(const QString& caption)
{
    QString t = caption;
    t.remove(QLatin1Char('.'));
    t.remove(QLatin1Char('&'));
    return t;
}

namespace {
// A QPointer turns null when its widget is destroyed, so an entry never yields a dangling window.
// The receiver address is only a key and is not dereferenced.
QHash<const void*, QPointer<QWidget>>& receiverHolds()
{
    static QHash<const void*, QPointer<QWidget>> holds;
    return holds;
}
} // namespace

QWidget* ReceiverHolder(const void* receiver)
{
    return receiver ? receiverHolds().value(receiver).data() : nullptr;
}

void TakeReceiver(const void* receiver, QWidget* window)
{
    if (receiver)
        receiverHolds().insert(receiver, window);
}

void ReleaseReceiver(const QWidget* window)
{
    auto& holds = receiverHolds();
    // Entries of destroyed windows are dropped along the way; erase returns the next iterator,
    // which keeps the loop valid.
    for (auto it = holds.begin(); it != holds.end();)
        it = (it.value().isNull() || it.value() == window) ? holds.erase(it) : std::next(it);
}

namespace {
MeasurementClocks defaultClocks()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return {[timer] { return double(timer->nsecsElapsed()) / 1e9; }, [] { return QDateTime::currentDateTime(); }};
}
} // namespace

MeasurementClocks& measurementClocks()
{
    static MeasurementClocks clocks = defaultClocks();
    return clocks;
}

void ResetMeasurementClocks()
{
    // The new timer starts near zero, so a monotonic reading from before the reset cannot be
    // compared with a later one.
    measurementClocks() = defaultClocks();
}

} // namespace measurement
