/*
 * Turns a window's stored file-dialog settings into one request, shows it and writes the user's
 * choice back into the same settings. Request translates the fields into Qt's form, show hands the
 * result to runQtDialog or to an installed test runner, and ShowOpen, ShowSave and
 * OpenExistingFile are thin entries over show. The object keeps its state between calls, so an
 * accepted choice becomes the preset of the next dialog, while a cancel changes nothing.
 */
#include "CommonDialog.h"
#include "modDocTypes.h"
#include "modUtilityHelpers.h"

#include <CorvanaError.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>

namespace {

CommonDialog::Runner& testRunner()
{
    static CommonDialog::Runner runner;
    return runner;
}

// Filters on this system compare letter case; files written on other systems
// often carry upper-case extensions, so every pattern is offered in both.
QString withUpperCasePatterns(const QString& entry)
{
    // Matches only a bracket pair at the very end of the entry, so brackets earlier in the
    // description are left alone.
    static const QRegularExpression tail(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch m = tail.match(entry);
    if (!m.hasMatch())
        return entry;
    QStringList patterns = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList given = patterns;
    // Walks a copy because the loop appends to patterns. "Text (*.txt *.csv)" becomes "Text (*.txt
    // *.csv *.TXT *.CSV)"; "*.*" equals its upper-case form and is not doubled.
    for (const QString& p : given) {
        const QString upper = p.toUpper();
        if (upper != p && !patterns.contains(upper))
            patterns << upper;
    }
    return entry.left(m.capturedStart(1)) + patterns.join(QLatin1Char(' ')) + entry.mid(m.capturedEnd(1));
}

FileDialogAnswer runQtDialog(const FileDialogRequest& r, QWidget* parent)
{
    QFileDialog dialog(parent, r.title, r.folder);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Only an Open request with cdlOFNFileMustExist restricts the choice to existing files; a save
    // must accept new names.
    dialog.setFileMode(r.save || !(r.flags & cdlOFNFileMustExist) ? QFileDialog::AnyFile
                                                                  : QFileDialog::ExistingFile);
    if (r.save && !(r.flags & cdlOFNOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!r.filters.isEmpty()) {
        dialog.setNameFilters(r.filters);
        // An index outside the list falls back to the first filter.
        dialog.selectNameFilter(r.filters.value(r.filterIndex, r.filters.first()));
    }
    if (!r.defaultExt.isEmpty())
        dialog.setDefaultSuffix(r.defaultExt);
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    // The detail columns (size, type, date) as wide as what they show: at
    // the application font Qt's own widths can cut them to "684…tes".
    if (auto* details = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        // Starts at 1, so column 0, the name, keeps its own sizing.
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    FileDialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.accepted = true;
    answer.fileName = dialog.selectedFiles().first();
    // A selected filter that is not in the request gives -1 from indexOf, which becomes 0.
    answer.filterIndex = std::max<int>(0, r.filters.indexOf(dialog.selectedNameFilter()));
    return answer;
}

} // namespace

void CommonDialog::SetRunnerForTests(Runner runner)
{
    testRunner() = std::move(runner);
}

FileDialogRequest CommonDialog::Request(bool save) const
{
    FileDialogRequest r;
    r.save = save;
    r.title = DialogTitle;
    r.folder = InitDir;
    r.fileName = FileName;
    const QString qtFilter = modUtility::ToQtFileFilter(Filter);
    if (!qtFilter.isEmpty())
        for (const QString& entry : qtFilter.split(QStringLiteral(";;")))
            r.filters << withUpperCasePatterns(entry);
    // Goes from counting at 1 to counting at 0 and clamps: with three filters, 0 gives 0, 2 gives
    // 1 and 7 gives 2. An empty list is handled apart because clamp needs an upper bound that is
    // not below the lower one.
    r.filterIndex = r.filters.isEmpty() ? 0 : std::clamp(FilterIndex - 1, 0, int(r.filters.size()) - 1);
    r.defaultExt = DefaultExt;
    if (r.defaultExt.startsWith(QLatin1Char('.')))
        r.defaultExt.remove(0, 1);
    r.flags = Flags;
    return r;
}

bool CommonDialog::show(bool save, QWidget* parent)
{
    // The object is the whole program's: while this dialog's loop runs,
    // another caller may prepare and show it for itself.  What this call
    // answers follows what its own caller set, read before the loop.
    const FileDialogRequest request = Request(save);
    const bool cancelError = CancelError;
    const FileDialogAnswer answer = testRunner() ? testRunner()(request, parent) : runQtDialog(request, parent);
    // An accepted answer without a name counts as a cancel too. Both ways out come before any
    // field is written.
    if (!answer.accepted || answer.fileName.isEmpty()) {
        if (cancelError)
            throw corvana::CorvanaError(cdlCancel, QStringLiteral("Cancel was selected."),
                                        QStringLiteral("CommonDialog"));
        return false;
    }
    QString chosen = answer.fileName;
    // With "txt" as the extension, "report" becomes "report.txt" while "report.old" stays as it
    // is.
    if (!request.defaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty() && !chosen.endsWith(QLatin1Char('/')))
        chosen += QLatin1Char('.') + request.defaultExt;
    // Uses the folder of the request, not InitDir, which may have changed while the dialog was
    // open.
    if (QFileInfo(chosen).isRelative() && !request.folder.isEmpty())
        chosen = QDir(request.folder).absoluteFilePath(chosen);
    FileName = chosen;
    FilterIndex = answer.filterIndex + 1;
    return true;
}

bool CommonDialog::ShowOpen(QWidget* parent)
{
    return show(false, parent);
}

QString CommonDialog::OpenExistingFile(QWidget* parent)
{
    try {
        if (!show(false, parent))
            return QString();
    } catch (const corvana::CorvanaError&) {
        return QString();
    }
    // A file that is gone gives an empty result, but FileName still holds the chosen path.
    return modUtility::FileExists(FileName) ? FileName : QString();
}

bool CommonDialog::ShowSave(QWidget* parent)
{
    return show(true, parent);
}
