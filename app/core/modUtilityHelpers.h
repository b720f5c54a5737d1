#pragma once
// Small shared helpers of the windows: look-ups in list and combo boxes, the
// folder browser, file and folder tests, topmost windows, select-all on
// focus, the toolbar button state, the printer check, the decimal separator,
// the rounding of a chart axis range and the column widths of grids.
#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QFileDialog;
class QListWidget;
class QWidget;
class QKeyEvent;

namespace corvana {
class IGrid;
}

namespace modUtility {

// Title of error boxes: the program title, " V", major "." minor.
QString ProgramErrorTitle();

// Indexes are 0-based; -1 when nothing matches.  Item data is Qt::UserRole.
int16_t GetListIndexByItemData(const QListWidget* list, int32_t value);
int16_t GetComboIndexByItemData(const QComboBox* combo, int32_t value);
// Compared without regard to case.
int16_t GetComboIndexByText(const QComboBox* combo, const QString& text);

// A folder chosen by the user, or "" when cancelled.  The start folder is
// preselected when not empty; the title is the dialog's instruction.
QString BrowseForFolder(const QString& startFolder, QWidget* owner, const QString& title);
// The dialog's initialisation notification (message 1) selects the start
// folder of the last BrowseForFolder; other messages are ignored.  Returns 0.
int32_t BrowseCallbackProc(QFileDialog* dialog, uint32_t message, intptr_t parameter = 0, intptr_t data = 0);
constexpr uint32_t BFFM_INITIALIZED = 1;
// Tests: runs the dialog in place of exec() (accept or reject it).
void SetFolderDialogRunnerForTests(std::function<int(QFileDialog&)> runner);

// Any failure gives false.  FileExists is true for files only, FolderExists
// for folders only.
bool FileExists(const QString& path);
bool FolderExists(const QString& path);

// Keeps the window above others (or no longer) without moving or resizing it.
void MakeTopMost(QWidget* form);
void MakeNotTopMost(QWidget* form);
// The system's version as major + minor / 100 ("5.01" for 5.1).  Constant
// here: the program runs on a system that passes every version gate.
double GetWindowsVersion();
double WindowsVersionNumber(int major, int minor);

// Selects the whole text of an edit field; other controls are ignored.
void SelectAllText(QWidget* textBox);

// The character a key types into a box, as the boxes' key filters judge it:
// Backspace is 8, Return and Enter 13, Escape 27, Ctrl with a letter its
// control character.  Tab and Shift+Tab move the focus on and type nothing,
// nor do Delete and the keys without text (arrows, Home ...): null.
QChar TypedCharacter(const QKeyEvent& key);

// 1 when enabled plus 2 when visible.
int32_t GetButtonState(bool enabled, bool visible);

// True when at least one printer is installed; otherwise tells the user
// (text 11060) and returns false.
bool PrinterInstalled();
// Tests: the number of installed printers (empty: ask the system).
void SetPrinterCountForTests(std::function<int()> count);

// The decimal separator of the user's locale.
QString GetDecimalSeparator();

// Rounds the range outward to a grid step (at least half a step beyond each
// end) and tells whether labels need one decimal.
void GetAxisGridStep(double& minimum, double& maximum, int16_t& decimals);

// Column widths in twips, one settings section per grid (its Name), key
// "COL_" + column index.  Hidden columns are neither saved nor restored.
void SaveGridSettings(corvana::IGrid& grid);
void LoadGridSettings(corvana::IGrid& grid);

} // namespace modUtility
