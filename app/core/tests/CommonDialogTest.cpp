#include "AppFont.h"
#include "CommonDialog.h"

#include <CorvanaError.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

struct RunnerScope {
    explicit RunnerScope(CommonDialog::Runner r) { CommonDialog::SetRunnerForTests(std::move(r)); }
    ~RunnerScope() { CommonDialog::SetRunnerForTests({}); }
};

FileDialogAnswer ok(const QString& name, int filterIndex = 0) { return {true, name, filterIndex}; }

} // namespace

TEST(CommonDialog, RequestCarriesTheSettingsWithQtFiltersInBothLetterCases)
{
    CommonDialog dlg;
    dlg.InitDir = "/data";
    dlg.FileName = "scan.set";
    dlg.DialogTitle = "Open";
    dlg.Filter = "Scan Setup (*.set)|*.set|Tables|*.lim;*.TDF|All Files (*.*)|*.*";
    dlg.FilterIndex = 2;
    dlg.DefaultExt = ".set";
    dlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    const FileDialogRequest r = dlg.Request(false);
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.title, "Open");
    EXPECT_EQ(r.folder, "/data");
    EXPECT_EQ(r.fileName, "scan.set");
    EXPECT_EQ(r.filters, (QStringList{"Scan Setup (*.set *.SET)", "Tables (*.lim *.TDF *.LIM)", "All Files (*.*)"}));
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_EQ(r.defaultExt, "set");
    EXPECT_EQ(r.flags, cdlOFNFileMustExist | cdlOFNHideReadOnly);

    // Indexes outside the list fall to its ends; no filter gives no entry.
    dlg.FilterIndex = 9;
    EXPECT_EQ(dlg.Request(true).filterIndex, 2);
    dlg.FilterIndex = 0;
    EXPECT_EQ(dlg.Request(true).filterIndex, 0);
    dlg.Filter.clear();
    EXPECT_TRUE(dlg.Request(true).filters.isEmpty());
}

TEST(CommonDialog, OkSetsNameAndFilterIndexAndTheSettingsStayForTheNextCaller)
{
    std::vector<FileDialogRequest> seen;
    RunnerScope scope([&](const FileDialogRequest& r, QWidget*) {
        seen.push_back(r);
        return ok(seen.size() == 1 ? "/data/first" : "/data/second.dat", 1);
    });
    CommonDialog dlg;
    dlg.InitDir = "/data";
    dlg.Filter = "A|*.set|B|*.dat";
    dlg.DefaultExt = "set";
    ASSERT_TRUE(dlg.ShowSave());
    EXPECT_TRUE(seen[0].save);
    EXPECT_EQ(dlg.FileName, "/data/first.set");  // the default extension is added
    EXPECT_EQ(dlg.FilterIndex, 2);
    ASSERT_TRUE(dlg.ShowOpen());
    EXPECT_FALSE(seen[1].save);
    EXPECT_EQ(seen[1].fileName, "/data/first.set");  // what the first call left
    EXPECT_EQ(seen[1].filterIndex, 1);
    EXPECT_EQ(dlg.FileName, "/data/second.dat");      // an extension of its own stays
}

TEST(CommonDialog, CancelIsToldApartByResultOrByError)
{
    RunnerScope scope([](const FileDialogRequest&, QWidget*) { return FileDialogAnswer{}; });
    CommonDialog dlg;
    dlg.FileName = "/data/kept.set";
    EXPECT_FALSE(dlg.ShowOpen());
    EXPECT_FALSE(dlg.ShowSave());
    EXPECT_EQ(dlg.FileName, "/data/kept.set");
    dlg.CancelError = true;
    try {
        dlg.ShowOpen();
        FAIL() << "no error on cancel";
    } catch (const corvana::CorvanaError& e) {
        EXPECT_EQ(e.number(), cdlCancel);
    }
    EXPECT_EQ(dlg.FileName, "/data/kept.set");
}

// While one caller's dialog runs, another caller prepares and shows the
// same object for itself (the program has one): the first dialog's cancel
// still answers as its own caller asked, by its result.
TEST(CommonDialog, ACallerInsideAnotherCallersDialogLeavesItsCancelAlone)
{
    CommonDialog dlg;
    int depth = 0;
    RunnerScope scope([&](const FileDialogRequest&, QWidget*) {
        if (depth++ == 0) {
            dlg.CancelError = true;
            EXPECT_EQ(dlg.OpenExistingFile(), QString());
        }
        return FileDialogAnswer{};
    });
    dlg.CancelError = false;
    bool shown = true;
    EXPECT_NO_THROW(shown = dlg.ShowSave());
    EXPECT_FALSE(shown);
    EXPECT_EQ(depth, 2);
}

TEST(CommonDialog, AnAcceptedEmptyNameCountsAsCancel)
{
    RunnerScope scope([](const FileDialogRequest&, QWidget*) { return ok(QString()); });
    CommonDialog dlg;
    EXPECT_FALSE(dlg.ShowOpen());
}

// A file that must be there: a cancel (with CancelError too) and a file
// gone meanwhile give no name; an existing file gives its path.
TEST(CommonDialog, OpenExistingFileGivesOnlyAFileThatIsThere)
{
    QTemporaryDir dir;
    const QString there = dir.filePath("there.lim");
    QFile f(there);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        const char* name;
        FileDialogAnswer answer;
        bool cancelError;
        QString expected;
    };
    const Case cases[] = {
        {"existing", ok(there), true, there},
        {"gone", ok(dir.filePath("gone.lim")), false, QString()},
        {"cancel", FileDialogAnswer{}, false, QString()},
        {"cancel as error", FileDialogAnswer{}, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerScope scope([&](const FileDialogRequest&, QWidget*) { return c.answer; });
        CommonDialog dlg;
        dlg.CancelError = c.cancelError;
        EXPECT_EQ(dlg.OpenExistingFile(), c.expected);
    }
}

// Qt's own dialog as the program shows it, at the application font on a
// screen of ordinary and of high resolution: the size, type and date of
// every file are shown whole, not cut to "684…tes".
TEST(CommonDialog, TheDialogsDetailColumnsShowTheirTextsWhole)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QFont before = QApplication::font();
    modUtility::ApplyApplicationFont(*app);
    const QFont applicationFont = QApplication::font();
    QTemporaryDir dir;
    for (const char* name : {"Conducted Emission.set", "Electric Field Strength.set"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(684, 'x'));
    }
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "font x" << scale);
        QFont font = applicationFont;
        font.setPointSize(applicationFont.pointSize() * scale);
        QApplication::setFont(font);
        CommonDialog dlg;
        dlg.InitDir = dir.path();
        dlg.DialogTitle = "Open";
        dlg.Filter = "Scan Setups (*.set)|*.set";
        // Looked at while it runs, then cancelled.
        std::vector<std::pair<int, int>> widths;   // column's, item's
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* details = dialog ? dialog->findChild<QTreeView*>() : nullptr;
            if (details) {
                dialog->setViewMode(QFileDialog::Detail);
                const QAbstractItemModel* model = details->model();
                if (QTest::qWaitFor([&] { return model->rowCount(details->rootIndex()) == 2; })) {
                    QApplication::processEvents();
                    for (int row = 0; row < 2; ++row)
                        for (int column = 1; column < model->columnCount(details->rootIndex()); ++column)
                            if (!details->isColumnHidden(column))
                                widths.emplace_back(details->columnWidth(column),
                                                    details->sizeHintForIndex(model->index(row, column, details->rootIndex())).width());
                }
            }
            if (dialog)
                dialog->reject();
        });
        EXPECT_FALSE(dlg.ShowOpen());
        ASSERT_EQ(widths.size(), 6u);
        for (const auto& [column, item] : widths)
            EXPECT_GE(column, item);   // narrower, and the view cuts the text
    }
    QApplication::setFont(before);
}
