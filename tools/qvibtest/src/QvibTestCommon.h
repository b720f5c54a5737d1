#pragma once
// Small pieces the frame, the document and both views share: the number
// parser and result formatter of the function buttons, the list rules of the
// history combo boxes, dialog units, the profile, and the seams a test
// replaces (help viewer, file chooser).
#include "QvibCom.h"

#include <ComErrorInfo.h>

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QSettings>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QWidget;

namespace qvibtest {

using corvana::com::ComPtr;

// The program's names.
inline constexpr const char* kAppName = "QVIBTest";          // program title, message-box caption
inline constexpr const char* kProfileKey = "QVIB-Test";      // profile organisation
inline constexpr const char* kDocumentTitle = "QVIB-COM-Wrapper";
inline constexpr const char* kHelpFile = "Qvibcom.hlp";      // the program's help file
inline constexpr int kTextBuffer = 100;                       // edit texts are read into 100 characters

// Command ids of the frame (menu, toolbar, keys).
enum Command : int {
    ID_VIEW_MAIN = 32771,
    ID_VIEW_FUNCTEST = 32772,
    ID_HELP_CONTENTS = 32774,
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    ID_HELP = 57670,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};
// Form ids the frame switches between.
enum Form : int { IDD_QVIBTEST_FORM = 101, IDD_QVIBTEST_MAIN = 131 };

// ---- numbers and results ----

// The text of an edit field as a number: leading white space, an optional
// sign, then the decimal digits that follow (as the C library's strtol with
// a 32-bit long: a value beyond its range stays at the range's end); text
// without digits gives 0.  The result is the low 16 bits of that number.
std::int16_t parseShortNumber(const QString& text);

// "%d/%08x" of a 16-bit result widened with its sign: -1 -> "-1/ffffffff".
QString formatShortResult(std::int16_t value);

// At most n characters of s (a surrogate pair is never split).
QString limitText(const QString& s, int n);

// ---- history combo boxes (sorted lists, letter case ignored) ----

// Adds text at its sorted place (after entries that compare equal).
int addSorted(QComboBox* box, const QString& text);
// A text just used joins its history: at its sorted place, unless the list
// holds it already (letter case ignored) or it is empty.  An empty entry
// would be saved first, and the history is read back only up to it.
void addToHistory(QComboBox* box, const QString& text);
// Index of the entry equal to text (letter case ignored), searching after
// `start` to the end and then from the top; start -1 searches the whole list
// from the top.  -1 when none.
int findStringExact(const QComboBox* box, const QString& text, int start = -1);
// Index of the first entry beginning with prefix, in the same order.
int findStringPrefix(const QComboBox* box, const QString& prefix, int start = -1);
// Selects the entry found by findStringPrefix and shows it in the edit
// field; nothing changes when none matches.  Returns the index or -1.
int selectString(QComboBox* box, const QString& prefix, int start = -1);

// ---- dialog units ----

// Dialog units of a font: a quarter of its average character width
// horizontally, an eighth of its height vertically.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int x(int du) const;
    int y(int du) const;
    QRect rect(int left, int top, int width, int height) const;
    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};

// The forms' font: "MS Sans Serif" 8 where it exists, else a sans font of
// the same size.
QFont formFont();

// The program's icon.
QIcon programIcon();

// ---- profile ----

// The program's profile (organisation "QVIB-Test", application "QVIBTest").
std::unique_ptr<QSettings> profile();

// A combo box's history in the profile: its items under "<key>-0",
// "<key>-1", ... and its edit text under "<key>".  Loading sorts the saved
// items in, up to the first number that is missing; an empty item (which
// earlier versions could save) is skipped, and so is a second copy of a
// text (letter case ignored): the one saved under the higher number stays.  Saving writes the items and
// removes the numbers beyond them.  The edit text is the caller's.
void loadHistoryItems(QSettings& settings, QComboBox* box, const QString& key);
void saveHistory(QSettings& settings, const QComboBox* box, const QString& key);

// ---- help ----

// Opens a URL (the system browser by default).  Tests replace it.
using HelpOpener = std::function<bool(const QUrl&)>;
HelpOpener setHelpOpener(HelpOpener opener);

// The HTML page that stands in for a help file (".hlp" name, any letter
// case) beside the program; with a context, the page's section for it
// ("#ctx-" and the context in hexadecimal).  An empty URL when no page
// exists for that file.
QUrl helpUrl(const QString& helpFile, std::optional<quint32> context);
// Shows the help file's contents page (no context) or the context's topic.
// When there is no page for the file, says so in a message box.
void showHelp(const QString& helpFile, std::optional<quint32> context = std::nullopt);

// ---- file chooser ----

// Asks for a file, starting in startFolder; an empty text when cancelled.
using FileChooser = std::function<QString(const QString& startFolder)>;
FileChooser setFileChooser(FileChooser chooser);
QString chooseFile(const QString& startFolder);

} // namespace qvibtest
