#pragma once
// The pieces of start-up and shut-down that are rules rather than steps:
// the GUI style, the stored window placement, the report defaults, the
// command line, and the receiver settings.
#include <CvData.h>

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace modUtility {

enum class GuiStyle { SDI, TMDI, MDI };
// "SDI" (also when missing) and "TMDI" exactly; anything else is MDI.
GuiStyle ReadGuiStyle();

// A placement value as start-up reads it: the number the text begins with,
// rounded; outside the 16-bit range it reads 0.
int32_t PlacementValue(const QString& text);

struct Placement {
    int state = 2;  // 0 normal, 1 minimised, 2 maximised
    QRect geometry; // logical pixels of the primary screen
};
// "Window Settings": State, MainLeft, MainTop, MainWidth, MainHeight, with
// the clamping to the screen (left beyond its width 0, top beyond its height
// 0, width and height cut to it; negative values kept).
Placement ReadPlacement(const QSize& screen);
// State always; the rest only for the normal state (geometry: the normal one).
void WritePlacement(int state, const QRect& normalGeometry);

// Writes the "Report" defaults where a key reads empty.
void InitReportDefaults();
// Hands the "Report" section to the data component, as the report settings
// every new measurement starts with.
void HandReportDefaults();

// The command line as one file name: blanks trimmed, one leading and one
// trailing double quote dropped, trimmed again.
QString CleanCommandLine(const QString& text);

// The receiver keys of section "Options" read into the object (each with the
// object's value as default; a value the object refuses keeps the object's).
void ConfigureReceiver(cvdata::ICvReceiver& receiver);
void WriteReceiverSettings(const cvdata::ICvReceiver& receiver);

// The device identity split at the first "#": {name, rest} ("" when none).
QStringList SplitIdentity(const QString& identity);

} // namespace modUtility
