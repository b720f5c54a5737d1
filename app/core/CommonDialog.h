#pragma once
// The file dialog helper a window keeps as a child object.  Its settings
// (folder, name, title, filter, flags) stay between calls, so one caller can
// prepare what the next one shows; loading the window's texts sets InitDir
// to the data folder.  ShowOpen and ShowSave tell a cancel apart from OK
// always: by their result, and by an error when CancelError is set.
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QWidget;

// The flags of the classic dialog that mean something here.
enum CommonDialogFlags : int32_t {
    cdlOFNReadOnly = 0x1,
    cdlOFNOverwritePrompt = 0x2,
    cdlOFNHideReadOnly = 0x4,
    cdlOFNNoChangeDir = 0x8,
    cdlOFNPathMustExist = 0x800,
    cdlOFNFileMustExist = 0x1000,
};

// The error a cancelled dialog raises when CancelError is set.
inline constexpr long cdlCancel = 32755;

// What a dialog is asked to show, in the form Qt's file dialog takes.
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString folder;        // InitDir
    QString fileName;      // preset name (may be a full path)
    QStringList filters;   // Qt filter entries, upper-case patterns added
    int filterIndex = 0;   // from 0 into filters
    QString defaultExt;    // without a point
    int32_t flags = 0;
};

struct FileDialogAnswer {
    bool accepted = false;
    QString fileName;      // full path
    int filterIndex = 0;   // from 0
};

class CommonDialog : public QObject {
public:
    explicit CommonDialog(QObject* parent = nullptr) : QObject(parent) {}

    QString InitDir;
    // Preset before showing; the chosen full path after OK.
    QString FileName;
    QString DialogTitle;
    // "text|pattern|text|pattern", patterns separated by ";".
    QString Filter;
    // From 1, as the classic dialog counts; updated after OK.
    int FilterIndex = 1;
    // Added (with a point) to a chosen name without an extension.
    QString DefaultExt;
    int32_t Flags = 0;
    bool CancelError = false;

    // True on OK.  A cancel returns false and, with CancelError set, throws
    // corvana::CorvanaError(cdlCancel) instead.  FileName is kept on cancel.
    bool ShowOpen(QWidget* parent = nullptr);
    // The Open dialog for a file that must be there: the chosen file when it
    // still exists; empty on a cancel (also one that CancelError turns into
    // an error) and for a file gone meanwhile.
    QString OpenExistingFile(QWidget* parent = nullptr);
    bool ShowSave(QWidget* parent = nullptr);

    // The request the dialog would show now.
    FileDialogRequest Request(bool save) const;

    using Runner = std::function<FileDialogAnswer(const FileDialogRequest&, QWidget* parent)>;
    // Tests: answers in place of the dialog; an empty runner restores it.
    static void SetRunnerForTests(Runner runner);

private:
    bool show(bool save, QWidget* parent);
};
