#pragma once
// The rules of the measurement window that need no widget: toolbar states,
// the Scan menu table, the texts of a run (elapsed time, progress, lost
// connection), the caption, the rescue file name and the axis grid step.
// The window's handlers call these and write the results into its controls.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace measurement {

// Toolbar state (1 enabled + 2 visible) a button gets at load, chosen by its
// 1-based position in the main toolbar, not by its key.
int32_t InitialToolbarState(int position);

// A settings text read as a Boolean ("True"/"False" in any case, or a
// number: 0 is False).  std::nullopt when the text is neither.
std::optional<bool> SettingToBool(const QString& text);

// What the Scan menu and the Start/Continue/Pause/End buttons show for the
// measurement's available actions (bits 1 start, 2 pause, 4 continue,
// 8 stop) while a run is (not) under way.
struct ScanMenuState {
    bool startEnabled = false;
    bool pauseEnabled = false;
    bool continueEnabled = false;
    bool stopEnabled = false;
    int32_t tbStart = 0;
    int32_t tbContinue = 0;
    int32_t tbPause = 0;
    int32_t tbEnd = 0;
};
ScanMenuState ScanMenuStates(int32_t availableActions, bool scanRunning);

// Round half to even, as the progress texts and the elapsed time do.
int64_t RoundHalfEven(double value);

// "1 hour 2 minutes 5 seconds" for 3725 s; "" below half a second.  A zero
// hours or minutes part is left out, a zero seconds part only when nothing
// precedes it.  A run of a day or more shows all its hours.
QString ElapsedTimeText(double seconds);

// Status panel 1 after a Progress event: kind 1 text 12489, kind 2 text 12490
// (each with the value rounded half to even), kind 0 empty; other kinds
// leave the panel alone (std::nullopt).
std::optional<QString> ProgressText(int32_t kind, double value);

// The lost-connection report of a receiver.
struct LostConnectionReport {
    QString name;       // family "-" model
    QString logText;    // English, for the event log
    QString userText;   // in the user's language (logged as well)
    QString boxText;    // userText followed by text 12475
};
LostConnectionReport LostConnectionTexts(const QString& family, const QString& model, int32_t method,
                                         int32_t gpibBoard, int32_t gpibAddress, const QString& ipAddress);

// "<kind name> - <last path element without its extension>"; the last four
// characters are dropped only when something remains.  An empty file name
// gives std::nullopt (the caption stays).
std::optional<QString> CaptionFromFile(const QString& kindName, const QString& fileName);

// The rescue file of an interrupted run: folder (a "/" appended when
// missing), "FR_yyyyMMdd-hhmm", then "_2", "_3" ... when a file of that name
// already exists, and ".dat".
QString RescueFileName(const QString& folder, const QDateTime& when,
                       const std::function<bool(const QString&)>& exists);

// A menu caption as a box title: without "." and "&".
QString StrippedCaption(const QString& caption);

// The receiver measures for one window at a time.  A window that has
// prepared the receiver (for a prescan, a tune or the final measurement)
// holds it until it releases it, also when the receiver was lost meanwhile;
// the other windows' starts are refused until then.  Holds are kept per
// receiver object and end with their window.
QWidget* ReceiverHolder(const void* receiver);
void TakeReceiver(const void* receiver, QWidget* window);
void ReleaseReceiver(const QWidget* window);

// The clocks a run reads.  Tests replace them; the defaults are a monotonic
// clock (seconds since some start) and the local wall clock.
struct MeasurementClocks {
    std::function<double()> monotonicSeconds;
    std::function<QDateTime()> now;
};
MeasurementClocks& measurementClocks();
// Restores the default clocks.
void ResetMeasurementClocks();

} // namespace measurement
