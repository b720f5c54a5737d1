// The report window offscreen with a recording main window: opening and
// merging, zoom, page label, saving, printing, the toolbar check mark, and
// the failures that must leave nothing to print or save.
#include "ReportTestDoubles.h"
#include "SourceWindowDouble.h"
#include "frmReport.h"

#include <CorvanaError.h>
#include <EventLogWriter.h>
#include <MainWindowDouble.h>
#include <MessageBoxService.h>
#include <Paths.h>
#include <RichTextDocument.h>
#include <RichTextView.h>
#include <modLanguage.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace reports::test;

namespace {

// Each test gets its own main window, data source, logs and temporary folder, but the event log,
// message box service and print runner are installed through global setters, so SetUp swaps them
// in and TearDown must put the previous ones back.
class ReportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString err;
        // A fatal assertion here makes gtest skip the test body, so no test compares captions or
        // messages without the language texts loaded.
        ASSERT_EQ(modUtility::SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0)
            << err.toStdString();
        m_previousLog = docwindow::setEventLog(log);
        m_previousBoxes = corvana::setMessageBoxService(boxes);
        // Printing is recorded as the document's bytes, and no dialog opens. The lambda holds this
        // fixture, so it must be taken out again before the fixture goes.
        frmReport::SetPrintRunnerForTests([this](const richtext::RichTextDocument& d, QWidget*) {
            printed.push_back(d.rtf());
            return true;
        });
        // The title holds braces and a percent sign on purpose: these characters must come out
        // escaped in the merged RTF.
        values.values = {{"rp_title", "Title {x} 50%"}, {"v", "two"}, {"pl_include", 1}, {"pl_pagebreak", 0}};
    }
    void TearDown() override
    {
        frmReport::SetPrintRunnerForTests({});
        docwindow::setEventLog(m_previousLog);
        corvana::setMessageBoxService(m_previousBoxes);
    }
    QString writeTemplate(const QByteArray& rtf)
    {
        // The path is the same on every call, so a second template overwrites the first; the file
        // is closed when f goes out of scope, before anyone opens it by the returned path.
        const QString path = dir.filePath(QStringLiteral("template.rtt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
        return path;
    }
    // The source is set before FileOpen because opening also merges, and the merge asks the source
    // for its values. With withSource false the window opens the same template without one.
    std::unique_ptr<frmReport> openReport(bool withSource = true)
    {
        auto w = std::make_unique<frmReport>(main);
        if (withSource)
            w->setSource(&source);
        EXPECT_TRUE(w->FileOpen(writeTemplate(kTemplate)));
        return w;
    }

    // Two fields with a page break between them, so a merged report has exactly two pages and a
    // value on each.
    static constexpr const char* kTemplate = "{\\rtf1 %rp_title%\\par\\page Page two %v%\\par}";
    docwindow::MainWindowDouble main;
    RecordingReport values;
    // Keeps a reference to values, so it has to be declared after it.
    SourceWindowDouble source{values};
    std::shared_ptr<docwindow::RecordingEventLog> log = std::make_shared<docwindow::RecordingEventLog>();
    std::shared_ptr<corvana::RecordingMessageBoxService> boxes = std::make_shared<corvana::RecordingMessageBoxService>();
    std::vector<QByteArray> printed;
    QTemporaryDir dir;

private:
    std::shared_ptr<docwindow::IEventLogWriter> m_previousLog;
    std::shared_ptr<corvana::IMessageBoxService> m_previousBoxes;
};

} // namespace

TEST_F(ReportWindow, OpensMergesAndShowsTheReport)
{
    auto w = openReport();
    // In the title each brace gets a backslash, and the percent sign becomes \'25, its hexadecimal
    // character code; %v% on the second page becomes "two".
    EXPECT_EQ(w->Document().rtf(), QByteArray("{\\rtf1 Title \\{x\\} 50\\'25\\par\\page Page two two\\par}"));
    EXPECT_FALSE(w->tocReport->isHidden());
    EXPECT_EQ(w->Document().pageCount(), 2);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Report Measurement 1"));
    EXPECT_EQ(w->AssistantIndex(), 7);
    EXPECT_EQ(w->Source(), &source);
    EXPECT_EQ(main.lblReport()->text(), QStringLiteral("Page: 1"));
    // The window is made small and set to 100 percent so that moving to the other page really
    // changes the view. showPage counts from 0 while the label counts from 1, hence 1 gives "Page:
    // 2".
    w->resize(800, 400);
    w->setZoom(6);
    w->tocReport->showPage(1);
    EXPECT_EQ(main.lblReport()->text(), QStringLiteral("Page: 2"));
    // The window starts in single-page view, every keyed button hidden.
    EXPECT_EQ(w->tocReport->pagesSideBySide(), 1);
    auto states = w->ToolBarButtons();
    ASSERT_TRUE(states);
    for (int i = 1; i <= states->Count(); ++i)
        EXPECT_EQ(states->Item(i)->Value().toInt(), 0);
}

TEST_F(ReportWindow, ZoomFollowsTheZoomList)
{
    auto w = openReport();
    // Each pair is pages side by side, then zoom percent, and its position is the index given to
    // setZoom: index 0 expects two pages, index 6 one page at 100 percent.
    const int expected[9][2] = {{2, 0}, {1, 0}, {1, 10}, {1, 25}, {1, 50}, {1, 75}, {1, 100}, {1, 150}, {1, 200}};
    for (int16_t i = 0; i <= 8; ++i) {
        w->setZoom(i);
        EXPECT_EQ(w->tocReport->pagesSideBySide(), expected[i][0]) << i;
        EXPECT_EQ(w->tocReport->zoomPercent(), expected[i][1]) << i;
    }
    w->setZoom(6);
    // 9 and -1 lie just outside the list's 0 to 8 and must be ignored, so the view keeps what
    // index 6 set.
    w->setZoom(9);
    w->setZoom(-1);
    EXPECT_EQ(w->tocReport->pagesSideBySide(), 1);
    EXPECT_EQ(w->tocReport->zoomPercent(), 100);
}

TEST_F(ReportWindow, SaveWritesTheMergedBytesAndLogsIt)
{
    auto w = openReport();
    main.fileSaveAsName = dir.filePath(QStringLiteral("saved.rtf"));
    EXPECT_TRUE(w->FileSave(true));
    EXPECT_TRUE(main.calls.contains(QStringLiteral("FileSaveAs(1,)")));
    QFile f(main.fileSaveAsName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), w->Document().rtf());
    // Fatal, because the lines below index the first entry.
    ASSERT_EQ(log->entries.size(), 1u);
    EXPECT_EQ(log->entries[0].type, docwindow::etInfo);
    EXPECT_EQ(log->entries[0].source, QStringLiteral("XCvGui.frmReport.FileSave"));
    EXPECT_EQ(log->entries[0].description, QStringLiteral("File saved"));
    EXPECT_EQ(log->entries[0].value->toString(), main.fileSaveAsName);
    // The name is not kept: the next save asks again, and the caption stays.
    EXPECT_TRUE(w->FileSave(false));
    EXPECT_EQ(main.calls.count(QStringLiteral("FileSaveAs(1,)")), 2);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Report Measurement 1"));

    // Without a data source the template kind is offered.
    auto bare = openReport(false);
    EXPECT_TRUE(bare->FileSave(true));
    EXPECT_TRUE(main.calls.contains(QStringLiteral("FileSaveAs(8,)")));
    EXPECT_EQ(bare->windowTitle(), QStringLiteral("Report "));
}

TEST_F(ReportWindow, CancelledSaveWritesAndLogsNothing)
{
    auto w = openReport();
    // The name is filled in although the dialog reports a cancel, so a save that looked only at
    // the name would create the file and be caught.
    main.fileSaveAsResult = false;
    main.fileSaveAsName = dir.filePath(QStringLiteral("never.rtf"));
    EXPECT_FALSE(w->FileSave(false));
    EXPECT_FALSE(QFile::exists(main.fileSaveAsName));
    EXPECT_TRUE(log->entries.empty());
}

TEST_F(ReportWindow, PrintsTheMergedDocument)
{
    auto w = openReport();
    w->FilePrint();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], w->Document().rtf());
}

TEST_F(ReportWindow, ToolbarMarkIsRestoredOnClose)
{
    // Starting from unchecked makes both steps visible: opening the report must check the item,
    // and closing must bring back the unchecked state and not merely leave it as it was.
    main.mnuViewToolbar()->setChecked(false);
    auto w = openReport();
    EXPECT_TRUE(main.mnuViewToolbar()->isChecked());
    main.activeForm = w.get();
    w->close();
    EXPECT_FALSE(main.mnuViewToolbar()->isChecked());
    EXPECT_EQ(main.calls.last(), QStringLiteral("UpdateToolbarButtons(0)"));
    EXPECT_EQ(w->ToolBarButtons(), nullptr);
    EXPECT_EQ(w->AssistantIndex(), 0);
    // Closing asks nothing.
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(ReportWindow, FailuresLeaveNothingToPrintOrSave)
{
    main.fileSaveAsName = dir.filePath(QStringLiteral("saved.rtf"));
    // The first case is a file that does not exist. The second puts a bad field after a good one,
    // so the merge fails with part of its work done. The last member is the text the error must
    // mention.
    const struct {
        QString path;
        QByteArray rtf;
        QString named;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.rtt")), {}, dir.filePath(QStringLiteral("missing.rtt"))},
        {{}, "{\\rtf1 fine %rp_title% then %k:index=x%\\par}", QStringLiteral("%k:index=x%")},
    };
    for (const auto& c : cases) {
        frmReport w(main);
        w.setSource(&source);
        const QString path = c.path.isEmpty() ? writeTemplate(c.rtf) : c.path;
        QString message;
        try {
            // If nothing is thrown, message stays empty and the contains check below fails, so a
            // silent failure is caught too.
            w.FileOpen(path);
        } catch (const corvana::CorvanaError& e) {
            message = e.description();
        }
        EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
        EXPECT_TRUE(w.Document().rtf().isEmpty());
        // With an empty document printing must do nothing and saving must return false; the checks
        // after the loop confirm that no runner was called, no file written and no name asked for.
        w.FilePrint();
        EXPECT_FALSE(w.FileSave(true));
    }
    EXPECT_TRUE(printed.empty());
    EXPECT_FALSE(QFile::exists(main.fileSaveAsName));
    EXPECT_TRUE(log->entries.empty());
    EXPECT_FALSE(main.calls.contains(QStringLiteral("FileSaveAs(1,)")));
}
