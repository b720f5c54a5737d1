#include "CommonDialog.h"

#include <CorvanaError.h>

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

TEST(CommonDialog, AnAcceptedEmptyNameCountsAsCancel)
{
    RunnerScope scope([](const FileDialogRequest&, QWidget*) { return ok(QString()); });
    CommonDialog dlg;
    EXPECT_FALSE(dlg.ShowOpen());
}
