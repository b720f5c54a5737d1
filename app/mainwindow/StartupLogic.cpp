/*
 * These functions carry start-up values between the settings and the program: window style and
 * placement, report defaults, and the receiver's configuration. Stored text is parsed and
 * range-checked before it is used, because a setting can hold anything. InitReportDefaults fills
 * the gaps in the report section and HandReportDefaults passes that section on, so they belong in
 * that order. ConfigureReceiver and WriteReceiverSettings are a matching pair over the same keys.
 */
#include "StartupLogic.h"

#include <modLanguage.h>
#include <modRegistry.h>
#include <modValueText.h>

#include <MeasurementLibrary.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace modUtility {

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kWindow = QStringLiteral("Window Settings");

// The test is made on the double because converting an out-of-range double to an integer is
// undefined. NaN fails both comparisons and is refused too.
bool fitsShort(double v)
{
    return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

} // namespace

// A missing setting gives SDI, but unrecognised text gives MDI. The comparison is case-sensitive,
// so "sdi" ends up as MDI.
GuiStyle ReadGuiStyle()
{
    const QString style = modRegistry::ReadSetting(kOptions, QStringLiteral("GUI Style"), QStringLiteral("SDI"));
    if (style == QLatin1String("SDI"))
        return GuiStyle::SDI;
    if (style == QLatin1String("TMDI"))
        return GuiStyle::TMDI;
    return GuiStyle::MDI;
}

int32_t PlacementValue(const QString& text)
{
    // In the default rounding mode halves go to the even neighbour: a parsed 2.5 gives 2 and 3.5
    // gives 4. A value that does not fit 16 bits, such as 40000, gives 0 and is not clamped.
    const double v = std::nearbyint(Val(text));
    return fitsShort(v) ? int32_t(v) : 0;
}

Placement ReadPlacement(const QSize& screen)
{
    const auto read = [](const char* key, const QString& def) {
        return PlacementValue(modRegistry::ReadSetting(kWindow, QString::fromLatin1(key), def));
    };
    Placement p;
    // A missing state reads as 2, while a stored one outside 0 to 2 becomes 0.
    p.state = read("State", QStringLiteral("2"));
    if (p.state < 0 || p.state > 2)
        p.state = 0;
    int left = read("MainLeft", QStringLiteral("0"));
    int top = read("MainTop", QStringLiteral("0"));
    int width = read("MainWidth", QString::number(screen.width()));
    int height = read("MainHeight", QString::number(screen.height()));
    // A position past the right or bottom edge goes back to 0, while a size too large is cut to
    // the screen. On a 1920 by 1080 screen a stored left of 2500 and width of 3000 become 0 and
    // 1920.
    if (left > screen.width())
        left = 0;
    if (top > screen.height())
        top = 0;
    if (width > screen.width())
        width = screen.width();
    if (height > screen.height())
        height = screen.height();
    p.geometry = QRect(left, top, width, height);
    return p;
}

void WritePlacement(int state, const QRect& g)
{
    modRegistry::WriteSetting(kWindow, QStringLiteral("State"), QString::number(state));
    // The rectangle is stored in state 0 alone, so closing in another state keeps the last one
    // saved there.
    if (state != 0)
        return;
    modRegistry::WriteSetting(kWindow, QStringLiteral("MainLeft"), QString::number(g.left()));
    modRegistry::WriteSetting(kWindow, QStringLiteral("MainTop"), QString::number(g.top()));
    modRegistry::WriteSetting(kWindow, QStringLiteral("MainWidth"), QString::number(g.width()));
    modRegistry::WriteSetting(kWindow, QStringLiteral("MainHeight"), QString::number(g.height()));
}

void InitReportDefaults()
{
    struct Default {
        const char* key;
        // A row with an id has a null `value`, so the id must be tested before `value` is read.
        int id;             // 0: the literal value
        const char* value;
    };
    static const Default defaults[] = {
        {"Test Info Count", 11600, nullptr},   {"Header Left", 11601, nullptr},
        {"Header Right", 11602, nullptr},      {"Main Heading", 11603, nullptr},
        {"Sub Heading", 11604, nullptr},       {"Footer Left", 11605, nullptr},
        {"Footer Right", 11606, nullptr},      {"Test Info Name #1", 11607, nullptr},
        {"Test Info Item #1", 11608, nullptr}, {"Test Info Name #2", 11609, nullptr},
        {"Test Info Item #2", 11610, nullptr}, {"Test Info Name #3", 11611, nullptr},
        {"Test Info Item #3", 11612, nullptr}, {"Test Info Name #4", 11613, nullptr},
        {"Test Info Item #4", 11614, nullptr}, {"Test Info Name #5", 11615, nullptr},
        {"Test Info Item #5", 11616, nullptr}, {"Include Test Info", 0, "1"},
        {"Include TI/SS Page Break", 0, "0"},  {"Include Scan Setup", 0, "1"},
        {"Include SS/SG Page Break", 0, "0"},  {"Include Scan Graph", 0, "1"},
        {"Include SG/PL Page Break", 0, "1"},  {"Include Peak List", 0, "1"},
        {"Scan Graph Height", 0, "8.3"},       {"Scan Graph Height Auto-Size", 0, "-1"},
    };
    const QString section = QStringLiteral("Report");
    for (const Default& d : defaults) {
        const QString key = QString::fromLatin1(d.key);
        // A value already stored is left alone. An empty one counts as missing and gets its
        // default again on the next run.
        if (!modRegistry::ReadSetting(section, key, QString()).isEmpty())
            continue;
        modRegistry::WriteSetting(section, key, d.id ? LoadResText(d.id, {}, false) : QString::fromLatin1(d.value));
    }
}

// Builds a map of the stored report values and hands it over in one call. On settings that
// InitReportDefaults has not filled yet, missing keys would simply be absent from the map.
void HandReportDefaults()
{
    const QString section = QStringLiteral("Report");
    QMap<QString, QString> values;
    const auto take = [&](const QString& key) {
        const QString v = modRegistry::ReadSetting(section, key, QString());
        // Empty values are left out, so the receiving side sees an absent key instead of an empty
        // text.
        if (!v.isEmpty())
            values.insert(key, v);
    };
    for (const char* key : {"Test Info Count", "Header Left", "Header Right", "Main Heading", "Sub Heading",
                            "Footer Left", "Footer Right", "Include Test Info", "Include TI/SS Page Break",
                            "Include Scan Setup", "Include SS/SG Page Break", "Include Scan Graph",
                            "Include SG/PL Page Break", "Include Peak List", "Scan Graph Height",
                            "Scan Graph Height Auto-Size"})
        take(QString::fromLatin1(key));
    bool ok = false;
    const int rows = values.value(QStringLiteral("Test Info Count")).trimmed().toInt(&ok);
    // The name and item rows depend on the count taken above: "3" reads rows 1 to 3. An unreadable
    // count leaves `ok` false and reads none, and a huge one stops at row 100.
    for (int row = 1; ok && row <= std::min(rows, 100); ++row) {
        take(QStringLiteral("Test Info Name #%1").arg(row));
        take(QStringLiteral("Test Info Item #%1").arg(row));
    }
    cvdata::setReportDefaults(cvdata::ReportDefaults::fromSettings(values));
}

// Strips outer blanks, then at most one quote at each end, then the blanks that stood inside the
// quotes. The two ends are handled separately, so an unpaired quote goes as well, and a text of
// one single quote becomes empty.
QString CleanCommandLine(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('"')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char('"')))
        t.chop(1);
    return t.trimmed();
}

void ConfigureReceiver(cvdata::ICvReceiver& r)
{
    // The receiver's current value serves as the default, so a missing setting writes back what
    // the object already has.
    const auto read = [](const char* key, const QString& current) {
        return modRegistry::ReadSetting(kOptions, QString::fromLatin1(key), current);
    };
    // Each assignment gets its own guard, so one refused value does not keep the later ones from
    // being applied.
    const auto keep = [](auto&& assign) {
        try {
            assign();
        } catch (...) {
            // A value the receiver object refuses leaves its own in place.
        }
    };
    keep([&] { r.setFamily(read("Receiver Family", r.Family())); });
    // r.Model() is evaluated after the family has been set, so the fallback is the model the
    // receiver holds at that point.
    keep([&] { r.setModel(read("Receiver Model", r.Model())); });
    keep([&] {
        bool whole = false;
        // The address must be a whole number in full: "12x" leaves the receiver's address
        // unchanged. Board and method go through Val and rounding instead.
        const int value = read("Communications GPIB Address", QString::number(r.GpibAddress())).trimmed().toInt(&whole);
        if (whole && fitsShort(value))
            r.setGpibAddress(int16_t(value));
    });
    keep([&] {
        // WriteReceiverSettings uses this same key spelling; change both together or the stored
        // board is no longer found.
        const double value = std::nearbyint(Val(read("Communications GPIB BOard", QString::number(r.GpibBoard()))));
        if (fitsShort(value))
            r.setGpibBoard(int16_t(value));
    });
    keep([&] { r.setIPAddress(read("Communications IP Address", r.IPAddress())); });
    keep([&] { r.setComputerName(read("Communications Full Computer Name", r.ComputerName())); });
    keep([&] {
        const double value = std::nearbyint(Val(read("Communications Method", QString::number(r.Method()))));
        // The range is checked while the value is still a double, before the cast to 32 bits.
        if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
            r.setMethod(int32_t(value));
    });
}

void WriteReceiverSettings(const cvdata::ICvReceiver& r)
{
    const auto write = [](const char* key, const QString& value) {
        modRegistry::WriteSetting(kOptions, QString::fromLatin1(key), value);
    };
    write("Receiver Family", r.Family());
    write("Receiver Model", r.Model());
    write("Communications GPIB Address", QString::number(r.GpibAddress()));
    write("Communications GPIB BOard", QString::number(r.GpibBoard()));
    write("Communications IP Address", r.IPAddress());
    write("Communications Full Computer Name", r.ComputerName());
    write("Communications Method", QString::number(r.Method()));
}

// Splits at the first "#" and leaves later ones in the second part: "A#B#C" gives "A" and "B#C".
// Both paths return two elements, so a caller can index 0 and 1 without checking the size.
QStringList SplitIdentity(const QString& identity)
{
    const int hash = identity.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return {identity, QString()};
    return {identity.left(hash), identity.mid(hash + 1)};
}

} // namespace modUtility
