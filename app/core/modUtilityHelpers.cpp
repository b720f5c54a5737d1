/*
 * Serves the windows with look-ups, dialogs, window flags, axis rounding and stored grid widths,
 * working directly on the widget or grid passed in. The folder browser keeps its start folder in a
 * file-level variable that the initialisation callback reads, so it must be set before the
 * callback runs. The folder dialog and the printer count each pass through a replaceable function;
 * while that is empty, the real dialog or the system is asked. Grid widths are saved and loaded
 * under the same section and key, so a change to either belongs in both methods.
 */
#include "modUtilityHelpers.h"

#include "CorvanaError.h"
#include "Grid.h"
#include "MessageBoxService.h"
#include "clsApp.h"
#include "modLanguage.h"
#include "modRegistry.h"
#include "modStartup.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QTextEdit>

#include <cmath>
#include <limits>

namespace modUtility {

namespace {

// The start folder the folder browser's initialisation selects.
QString g_browseStartFolder;

std::function<int(QFileDialog&)>& folderDialogRunner()
{
    static std::function<int(QFileDialog&)> runner;
    return runner;
}

std::function<int()>& printerCount()
{
    static std::function<int()> count;
    return count;
}

// The system's printers, and the PDF file that the print dialog always offers
// besides them: a machine without a printer still prints a report to a file.
int InstalledPrinterCount()
{
    return int(QPrinterInfo::availablePrinters().size()) + 1;
}

QString describe(const std::exception& e)
{
    if (const auto* c = dynamic_cast<const corvana::CorvanaError*>(&e))
        return c->description();
    return QString::fromLocal8Bit(e.what());
}

// Returns early when the flag already has the wanted value, which spares a visible window being
// hidden and shown again.
void setTopMost(QWidget* form, bool on)
{
    if (!form || GetWindowsVersion() < 3.1)
        return;
    if (form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing the flags hides a shown window; show it again where it was.
    const bool shown = form->isVisible();
    const QRect geometry = form->geometry();
    form->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) {
        form->setGeometry(geometry);
        form->show();
    }
}

// The span is compared with a tolerance, so a span that the subtraction of
// two decimal values leaves a hair above a threshold counts as the threshold.
bool spanAbove(double span, double threshold)
{
    // The tolerance grows with the threshold but is never below 1e-9. Against a threshold of 2, a
    // span of 2.0000000000000004 does not count as above, so the axis takes the next narrower
    // band.
    return span - threshold > 1e-9 * std::max(1.0, std::fabs(threshold));
}

// A quotient that lies within rounding noise of a whole number is that number.
double snapped(double q)
{
    // Without this, a value such as 10.9999999999 would floor to 10 where 11 is meant, and the
    // axis would gain a step.
    const double r = std::round(q);
    return std::fabs(q - r) < 1e-9 * std::max(1.0, std::fabs(r)) ? r : q;
}

} // namespace

QString ProgramErrorTitle()
{
    const clsApp& app = GetApp();
    return AppTitle() + QStringLiteral(" V") + QString::number(app.Major()) + QLatin1Char('.')
           + QString::number(app.Minor());
}

int16_t GetListIndexByItemData(const QListWidget* list, int32_t value)
{
    if (!list)
        return -1;
    // Caps the search at 32768 entries, so the highest index, 32767, still fits the int16_t
    // result.
    const int n = std::min(list->count(), int(std::numeric_limits<int16_t>::max()) + 1);
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        // Read as 64 bits so that larger data is not cut down to a false match; ok keeps an item
        // without numeric data from matching 0.
        const qlonglong data = list->item(i)->data(Qt::UserRole).toLongLong(&ok);
        if (ok && data == value)
            return static_cast<int16_t>(i);
    }
    return -1;
}

int16_t GetComboIndexByItemData(const QComboBox* combo, int32_t value)
{
    if (!combo)
        return -1;
    const int n = std::min(combo->count(), int(std::numeric_limits<int16_t>::max()) + 1);
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        const qlonglong data = combo->itemData(i, Qt::UserRole).toLongLong(&ok);
        if (ok && data == value)
            return static_cast<int16_t>(i);
    }
    return -1;
}

int16_t GetComboIndexByText(const QComboBox* combo, const QString& text)
{
    if (!combo)
        return -1;
    const int n = std::min(combo->count(), int(std::numeric_limits<int16_t>::max()) + 1);
    for (int i = 0; i < n; ++i)
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<int16_t>(i);
    return -1;
}

QString BrowseForFolder(const QString& startFolder, QWidget* owner, const QString& title)
{
    g_browseStartFolder = startFolder;
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    // Called by hand, after the dialog's options are set and before it runs, to preselect the
    // start folder.
    BrowseCallbackProc(&dialog, BFFM_INITIALIZED);
    const int result = folderDialogRunner() ? folderDialogRunner()(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    const QFileInfo info(chosen.front());
    // Only a folder of the file system counts as a choice.
    if (!info.isDir())
        return {};
    return info.absoluteFilePath();
}

int32_t BrowseCallbackProc(QFileDialog* dialog, uint32_t message, intptr_t, intptr_t)
{
    if (dialog && message == BFFM_INITIALIZED && !g_browseStartFolder.isEmpty()) {
        const QFileInfo start(g_browseStartFolder);
        if (start.isDir()) {
            // Opens the parent and marks the folder in it: for /a/b the dialog is set to /a with b
            // selected.
            dialog->setDirectory(start.absoluteDir());
            dialog->selectFile(start.absoluteFilePath());
        } else {
            dialog->setDirectory(g_browseStartFolder);
        }
    }
    return 0;
}

void SetFolderDialogRunnerForTests(std::function<int(QFileDialog&)> runner)
{
    folderDialogRunner() = std::move(runner);
}

QChar TypedCharacter(const QKeyEvent& key)
{
    // These keys are judged by key code because their text can carry a control character; Delete,
    // for one, could otherwise pass as a typed character.
    switch (key.key()) {
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return QChar();
    default:
        break;
    }
    // A character outside the 16-bit range arrives as two QChars and so gives null, as does empty
    // text.
    const QString text = key.text();
    return text.size() == 1 ? text.at(0) : QChar();
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isFile();
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

void MakeTopMost(QWidget* form)
{
    setTopMost(form, true);
}

void MakeNotTopMost(QWidget* form)
{
    setTopMost(form, false);
}

double WindowsVersionNumber(int major, int minor)
{
    // Pads the minor number to two digits, so 5 and 1 become "5.01" while 3 and 10 become "3.10",
    // which equals the 3.1 tested in setTopMost.
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0')).toDouble();
}

double GetWindowsVersion()
{
    return WindowsVersionNumber(10, 0);
}

void SelectAllText(QWidget* textBox)
{
    if (auto* edit = qobject_cast<QLineEdit*>(textBox))
        edit->setSelection(0, static_cast<int>(edit->text().size()));
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(textBox))
        spin->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(textBox); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* text = qobject_cast<QTextEdit*>(textBox))
        text->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(textBox))
        plain->selectAll();
}

int32_t GetButtonState(bool enabled, bool visible)
{
    return (enabled ? 1 : 0) + (visible ? 2 : 0);
}

bool PrinterInstalled()
{
    // The built-in count is at least 1 because of the PDF entry, so the message appears only when
    // a replacement count gives 0 or less.
    const int n = printerCount() ? printerCount()() : InstalledPrinterCount();
    if (n > 0)
        return true;
    corvana::MsgBox(LoadResText(11060, {}, true), corvana::vbExclamation, ProgramErrorTitle());
    return false;
}

void SetPrinterCountForTests(std::function<int()> count)
{
    printerCount() = std::move(count);
}

QString GetDecimalSeparator()
{
    return QString(QLocale().decimalPoint()).left(1);
}

void GetAxisGridStep(double& minimum, double& maximum, int16_t& decimals)
{
    struct Band {
        double above;
        int tenths;  // the step in tenths, so the ends are computed exactly
        int16_t decimals;
    };
    // Ordered from wide to narrow because the first band the span exceeds wins; a span of 1 or
    // less keeps the 0.1 step with one decimal.
    static constexpr Band bands[] = {{60, 100, 0}, {20, 50, 0}, {10, 20, 0}, {6, 10, 0}, {2, 5, 1}, {1, 2, 1}};
    const double span = maximum - minimum;
    int tenths = 1;
    decimals = 1;
    for (const Band& b : bands) {
        if (spanAbove(span, b.above)) {
            tenths = b.tenths;
            decimals = b.decimals;
            break;
        }
    }
    // For 0 to 7 the span exceeds 6, so the step is 1: floor(0 - 0.5) gives -1, ceil(7 + 0.5)
    // gives 8, and the axis runs from -1 to 8 without decimals.
    const double low = std::floor(snapped(minimum * 10.0 / tenths - 0.5));
    const double high = std::ceil(snapped(maximum * 10.0 / tenths + 0.5));
    minimum = low * tenths / 10.0;
    maximum = high * tenths / 10.0;
}

void SaveGridSettings(corvana::IGrid& grid)
{
    // Only this call's failures are shown.
    QString errors;
    try {
        const QString section = grid.Name();
        corvana::GridColumns& columns = grid.Columns();
        const std::vector<int> order = columns.order();
        // The key carries the column's index, not its position in the order list, so widths stay
        // with their columns when the order changes.
        for (int index : order) {
            const corvana::GridColumn& column = columns.Item(index);
            if (column.Visible())
                modRegistry::WriteSetting(section, QStringLiteral("COL_") + QString::number(index),
                                          QString::number(column.Width()));
        }
    } catch (const std::exception& e) {
        errors += describe(e);
    }
    if (!errors.isEmpty())
        corvana::MsgBox(QStringLiteral("Function SaveGridSettings failed in Korbit.modGUIRoutines:\n") + errors,
                        corvana::vbExclamation, ProgramErrorTitle());
}

void LoadGridSettings(corvana::IGrid& grid)
{
    // A grid whose redraw state cannot be read is left alone, since that state could not be put
    // back afterwards.
    bool redraw = true;
    try {
        redraw = grid.Redraw();
    } catch (const std::exception&) {
        return;
    }
    try {
        // Switched off while the widths change; the last block puts the former state back even
        // when the loop throws.
        grid.setRedraw(false);
        const QString section = grid.Name();
        corvana::GridColumns& columns = grid.Columns();
        const std::vector<int> order = columns.order();
        for (int index : order) {
            corvana::GridColumn& column = columns.Item(index);
            if (!column.Visible() || !column.Sizable())
                continue;
            const QString stored = modRegistry::ReadSetting(section, QStringLiteral("COL_") + QString::number(index),
                                                            QString::number(column.Width()));
            bool ok = false;
            const double width = stored.trimmed().toDouble(&ok);
            // A value that is no width keeps the column as it is.
            if (!ok || !std::isfinite(width) || std::fabs(width) > std::numeric_limits<int>::max())
                continue;
            // The range check above comes first because casting a double that int cannot hold is
            // undefined. nearbyint follows the current rounding mode, by default halves to even:
            // 1200.5 becomes 1200.
            column.setWidth(static_cast<int>(std::nearbyint(width)));
        }
    } catch (const std::exception&) {
        // The columns already set keep their new widths.
    }
    try {
        grid.setRedraw(redraw);
    } catch (const std::exception&) {
    }
}

} // namespace modUtility
