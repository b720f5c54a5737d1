// The page setup dialog offscreen on a measurement that records its calls:
// filling, OK, Cancel, the height box, the pages, the test-information grid
// and the special-field pop-up.
#include "frmPageSetup.h"

#include <CvData.h>
#include <CvForwarding.h>
#include <GridWidget.h>
#include <MeasurementLibrary.h>
#include <MessageBoxService.h>
#include <Paths.h>
#include <UserServices.h>
#include <modLanguage.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Works the dialog through its widgets, as a user would, and checks both what it shows and which
// setters reach the measurement. SetUp fills one measurement, m, and exchanges the message box and
// beep services for recorders; TearDown gives the previous services back. open() puts a new dialog
// on m and then empties the call log, so setters() returns what was written since the last open().
// As m outlives the dialogs, a test can open several in turn and see what one left for the next.
class PageSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ProgramData", folder.path().toUtf8());
        qputenv("PUBLIC", folder.path().toUtf8());
        QString err;
        // The language must be loaded before a dialog is built, since the tests compare its
        // English captions; 2057 is British English.
        ASSERT_EQ(modUtility::SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0);
        // The setter returns the service used so far, which is kept for TearDown.
        m_boxes = corvana::setMessageBoxService(boxes);
        m_beeps = corvana::setBeepService(beeps);
        cvdata::installMeasurementLibrary();
        m = std::make_shared<cvdata::testing::ForwardingMeasurement>(cvdata::NewMeasurement());
        // The first number selects the text, 2 being the main heading and 1 the right header. 6
        // and 7 are the heading and the text of a test-information row, with the row as second
        // number, counted from 1.
        m->setReportText(2, 0, QStringLiteral("Main"));
        m->setReportText(1, 0, QStringLiteral("Page "));
        m->setReportTestInfo(2);
        m->setReportText(6, 1, QStringLiteral("EUT"));
        m->setReportText(7, 1, QStringLiteral("PSU"));
        m->setReportText(6, 2, QStringLiteral("Operator"));
        m->setReportText(7, 2, QStringLiteral("JD"));
        // A fixed height of 12 is the starting point; tests of the automatic size switch it over
        // themselves.
        m->setReportGraphHeight(12);
        m->setReportGraphAutoSize(false);
    }
    void TearDown() override
    {
        corvana::setMessageBoxService(m_boxes);
        corvana::setBeepService(m_beeps);
        qunsetenv("ProgramData");
        qunsetenv("PUBLIC");
    }
    // The window has to be shown and active for its widgets to take the keyboard focus. The log is
    // cleared last, which removes the calls made by SetUp, by the test's own preparation and while
    // the dialog fills.
    std::unique_ptr<frmPageSetup> open()
    {
        auto d = std::make_unique<frmPageSetup>();
        d->setData(m);
        d->show();
        QApplication::setActiveWindow(d.get());
        m->calls.clear();
        return d;
    }
    // Reading calls may be in the log too; filtering by the prefix leaves the writes, in their
    // order.
    QStringList setters() const
    {
        QStringList out;
        for (const QString& c : m->calls)
            if (c.startsWith(QLatin1String("set")))
                out << c;
        return out;
    }

    QTemporaryDir folder;
    std::shared_ptr<cvdata::testing::ForwardingMeasurement> m;
    // With this recorder in place a test can count the messages and compare their text and style.
    std::shared_ptr<corvana::RecordingMessageBoxService> boxes = std::make_shared<corvana::RecordingMessageBoxService>();
    std::shared_ptr<corvana::RecordingBeepService> beeps = std::make_shared<corvana::RecordingBeepService>();

private:
    std::shared_ptr<corvana::IMessageBoxService> m_boxes;
    std::shared_ptr<corvana::IBeepService> m_beeps;
};

} // namespace

TEST_F(PageSetup, FillsFromTheMeasurementAndWritesBackOnOK)
{
    auto d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Page Setup"));
    EXPECT_EQ(d->txtMainHeading->text(), QStringLiteral("Main"));
    EXPECT_EQ(d->txtHeaderRight->text(), QStringLiteral("Page "));
    // The check stops the test here if rows are missing, as the next line reads the second one.
    ASSERT_EQ(d->TestRows().size(), 2u);
    EXPECT_EQ(d->TestRows()[1].text, QStringLiteral("JD"));
    EXPECT_EQ(d->gexTestInformation->ItemCount(), 2);
    EXPECT_TRUE(d->optFixed->isChecked());
    EXPECT_EQ(d->txtHeight->text(), QStringLiteral("12.0 cm"));
    // No breaks are set in a new measurement, so its four parts share one page and one picture.
    EXPECT_EQ(d->LayoutKeys(), QStringList{QStringLiteral("Report1234")});
    EXPECT_EQ(d->tabGroup->tabText(1), QStringLiteral("Test &Information"));
    EXPECT_EQ(d->tabGroup->widget(3)->property("key").toString(), QStringLiteral("Group4"));
    EXPECT_TRUE(d->cmdSpecial->text().endsWith(QStringLiteral("      ")));

    d->txtSubHeading->setText(QStringLiteral("Sub"));
    d->cmdOK->click();
    const QStringList s = setters();
    ASSERT_FALSE(s.isEmpty());
    // First and last call frame the write-back: the row count opens it and the automatic size
    // closes it.
    EXPECT_EQ(s.first(), QStringLiteral("setReportTestInfo(2)"));
    EXPECT_TRUE(s.contains(QStringLiteral("setReportText(3,0,Sub)")));
    EXPECT_EQ(s.last(), QStringLiteral("setReportGraphAutoSize(false)"));
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(PageSetup, RowsAreClampedToOneToTen)
{
    for (const int stored : {0, 25}) {
        m->setReportTestInfo(stored);
        // Headings exist for 25 rows whatever the stored count, so the first row has its text even
        // when the count is 0.
        for (int i = 1; i <= 25; ++i)
            m->setReportText(6, i, QStringLiteral("H%1").arg(i));
        auto d = open();
        // A count of 0 shows one row and 25 shows ten. OK then writes the limited count back, not
        // the stored one.
        const size_t expected = stored == 0 ? 1u : 10u;
        EXPECT_EQ(d->TestRows().size(), expected);
        EXPECT_EQ(d->TestRows()[0].heading, QStringLiteral("H1"));
        d->cmdOK->click();
        EXPECT_EQ(setters().first(), QStringLiteral("setReportTestInfo(%1)").arg(expected));
    }
}

TEST_F(PageSetup, CancelAndTheCloseBoxWriteNothing)
{
    auto d = open();
    d->txtMainHeading->setText(QStringLiteral("changed"));
    d->lstInclude->item(6)->setCheckState(Qt::Unchecked);
    d->cmdCancel->click();
    EXPECT_TRUE(setters().isEmpty());
    // Opening the second dialog clears the log again, so the check after close() covers this
    // dialog alone.
    auto e = open();
    e->txtFooterLeft->setText(QStringLiteral("changed"));
    e->close();
    EXPECT_TRUE(setters().isEmpty());
    // The log shows no write, and the stored heading confirms it: the text changed in the first
    // dialog did not arrive.
    EXPECT_EQ(m->ReportText(2, 0), QStringLiteral("Main"));
}

TEST_F(PageSetup, HeightIsCheckedOnOK)
{
    const struct {
        // The unit may be left out: "24.1" and "8" are read as centimetres. An id of 0 means the
        // height is accepted.
        const char* text;
        int id;
    } cases[] = {{"7.9 cm", 18035}, {"24.1", 18034}, {"8", 0}, {"24.0 cm", 0}};
    for (const auto& c : cases) {
        // The recorder serves all the cases, so messages of the one before must go first.
        boxes->shown.clear();
        auto d = open();
        d->optFixed->setChecked(true);
        d->txtHeight->setText(QString::fromLatin1(c.text));
        d->cmdOK->click();
        if (c.id == 0) {
            EXPECT_TRUE(boxes->shown.empty()) << c.text;
            // The number before the space is turned into the form the log uses: "24.0 cm" becomes
            // 24, and the call reads setReportGraphHeight(24).
            EXPECT_TRUE(setters().contains(QStringLiteral("setReportGraphHeight(%1)").arg(QString::fromLatin1(c.text).split(' ')[0].toDouble())))
                << c.text;
            continue;
        }
        ASSERT_EQ(boxes->shown.size(), 1u) << c.text;
        // The message names the limit that was passed, 24 cm for 18034 and 8 cm for 18035.
        const QString limit = c.id == 18034 ? QStringLiteral("24 cm") : QStringLiteral("8 cm");
        EXPECT_EQ(boxes->shown[0].text,
                  modUtility::LoadResText(c.id, QStringList{d->fraHeight->title(), limit}, true));
        EXPECT_EQ(boxes->shown[0].style, corvana::vbOKOnly);
        // A refused height brings its page, index 3, to the front, leaves the dialog open and
        // writes nothing at all.
        EXPECT_EQ(d->tabGroup->currentIndex(), 3);
        EXPECT_TRUE(setters().isEmpty());
        EXPECT_TRUE(d->isVisible());
    }
    // The automatic size takes any height.
    auto d = open();
    d->optAutomatic->setChecked(true);
    // Setting the text from code leaves the option on automatic; only typing into the box switches
    // to the fixed size. The height of 0 would otherwise be refused.
    d->txtHeight->setText(QStringLiteral("0.0 cm"));
    d->cmdOK->click();
    EXPECT_TRUE(setters().contains(QStringLiteral("setReportGraphAutoSize(true)")));
}

TEST_F(PageSetup, HeightBoxFiltersKeys)
{
    // Starting from automatic makes the switch to the fixed size visible further down.
    m->setReportGraphAutoSize(true);
    auto d = open();
    // The box lies on page 3, and a widget on a hidden page cannot take the focus.
    d->tabGroup->setCurrentIndex(3);
    d->txtHeight->setFocus();
    d->txtHeight->setText(QStringLiteral("12"));
    d->txtHeight->setCursorPosition(2);
    // All three keys are refused, so neither the text nor the option may change.
    QTest::keyClicks(d->txtHeight, QStringLiteral("a x"));
    EXPECT_EQ(d->txtHeight->text(), QStringLiteral("12"));
    EXPECT_TRUE(d->optAutomatic->isChecked());
    // The point and the 5 give "12.5", the second point is dropped, and the 3 makes it "12.53".
    QTest::keyClicks(d->txtHeight, QStringLiteral(".5.3"));
    EXPECT_EQ(d->txtHeight->text(), QStringLiteral("12.53"));
    EXPECT_TRUE(d->optFixed->isChecked());
    // Return formats the entry to one decimal with its unit, so 12.53 becomes "12.5 cm".
    QTest::keyClick(d->txtHeight, Qt::Key_Return);
    EXPECT_EQ(d->txtHeight->text(), QStringLiteral("12.5 cm"));
}

TEST_F(PageSetup, CtrlTabWrapsThePages)
{
    auto d = open();
    d->tabGroup->setCurrentIndex(3);
    d->tabGroup->tabBar()->setFocus();
    // From the last page, index 3, the key leads to the first one, with the focus on the tab bar.
    // The second half tests the key from inside a text box, where it must change the page too.
    QTest::keyClick(d->tabGroup->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(d->tabGroup->currentIndex(), 0);
    d->txtMainHeading->setFocus();
    QTest::keyClick(d->txtMainHeading, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(d->tabGroup->currentIndex(), 1);
}

TEST_F(PageSetup, CompositionPicturesFollowTheBreaks)
{
    auto d = open();
    // Breaks 1, 3 and 5 separate all four parts, so each gets a page and a picture of its own.
    for (int item : {1, 3, 5})
        d->lstInclude->item(item)->setCheckState(Qt::Checked);
    EXPECT_EQ(d->LayoutKeys(), (QStringList{"Report1", "Report2", "Report3", "Report4"}));
    EXPECT_EQ(d->imgLayout.size(), 4u);
    EXPECT_EQ(d->imgLayout[3]->geometry(), QRect(357, 118, 56, 80));
    // Leaving out the scan setup frees its two breaks' neighbours.
    d->lstInclude->item(2)->setCheckState(Qt::Unchecked);
    // Break 3 follows the part just removed, so it is cleared and can no longer be checked. Breaks
    // 1 and 5 stay, which leaves three pages.
    EXPECT_EQ(d->lstInclude->item(3)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(d->lstInclude->item(3)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(d->LayoutKeys(), (QStringList{"Report1", "Report3", "Report4"}));
    for (int item : {1, 5})
        d->lstInclude->item(item)->setCheckState(Qt::Unchecked);
    // The part comes back without its break. If break 3 had returned with it, the keys would be
    // "Report12" and "Report34" instead of one page.
    d->lstInclude->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(d->LayoutKeys(), QStringList{"Report1234"});
    EXPECT_EQ(d->imgLayout.size(), 1u);
    EXPECT_EQ(d->imgLayout[0]->geometry(), QRect(300, 37, 113, 160));
}

TEST_F(PageSetup, EditMenuAndRows)
{
    auto d = open();
    d->tabGroup->setCurrentIndex(1);
    d->gexTestInformation->SetFocus();
    QApplication::processEvents();
    // The menu is never opened in the test, so the signal is sent by hand; the actions take their
    // enabled state from it.
    auto enabled = [&] {
        emit d->mnuEdit->aboutToShow();
        return std::pair{d->mnuEditInsertRow->isEnabled(), d->mnuEditDeleteRow->isEnabled()};
    };
    EXPECT_EQ(enabled(), (std::pair{true, true}));
    // Deleting the last row of a table of two keeps one, then nothing more goes.
    d->gexTestInformation->setRow(2);
    d->DeleteRow();
    ASSERT_EQ(d->TestRows().size(), 1u);
    EXPECT_EQ(d->gexTestInformation->Row(), 1);
    EXPECT_EQ(enabled(), (std::pair{true, false}));
    // Called directly, past the disabled action, the deletion must still leave the last row alone.
    d->DeleteRow();
    EXPECT_EQ(d->TestRows().size(), 1u);
    EXPECT_EQ(d->TestRows()[0].heading, QStringLiteral("EUT"));
    // Inserting at row 1 moves the rows down, up to ten.
    d->gexTestInformation->setRow(1);
    // Nine insertions at row 1 bring the one row to ten and push "EUT" down to index 9.
    for (int i = 0; i < 9; ++i)
        d->InsertRow();
    ASSERT_EQ(d->TestRows().size(), 10u);
    EXPECT_EQ(d->TestRows()[9].heading, QStringLiteral("EUT"));
    EXPECT_TRUE(d->TestRows()[0].heading.isEmpty());
    EXPECT_EQ(enabled(), (std::pair{false, true}));
    d->InsertRow();
    // The count runs from the start of the test, so it also shows that the refused deletion above
    // made no beep.
    EXPECT_EQ(beeps->count, 1);
    EXPECT_EQ(d->gexTestInformation->ItemCount(), 10);
}

TEST_F(PageSetup, MarkerByKeysIntoAHeaderBox)
{
    auto d = open();
    d->tabGroup->setCurrentIndex(2);
    // The marker goes to the box that had the focus before the button took it. The events are
    // processed after each change of focus so that the dialog has noticed it before the click.
    d->txtHeaderRight->setFocus();
    QApplication::processEvents();
    d->txtHeaderRight->deselect();
    // Position 5 is the end of "Page ", so the marker is added behind the space.
    d->txtHeaderRight->setCursorPosition(5);
    d->cmdSpecial->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(d->cmdSpecial->isEnabled());
    d->cmdSpecial->click();
    ASSERT_TRUE(d->picSpecial->isVisible());
    // While the pop-up is open, OK must not be the default button, or Return would close the
    // dialog instead of choosing the entry. It is the default again once the pop-up is closed.
    EXPECT_FALSE(d->cmdOK->isDefault());
    // The first Down, on the strip, enters the list at entry 0; seven more lead to entry 7,
    // "#PAGE".
    QTest::keyClick(d->picSpecialStrip, Qt::Key_Down);
    EXPECT_EQ(d->lstSpecial->currentRow(), 0);
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(d->lstSpecial, Qt::Key_Down);
    EXPECT_EQ(d->ChosenMarker(), QStringLiteral("#PAGE"));
    QTest::keyClick(d->lstSpecial, Qt::Key_Return);
    EXPECT_FALSE(d->picSpecial->isVisible());
    EXPECT_TRUE(d->cmdOK->isDefault());
    EXPECT_EQ(d->txtHeaderRight->text(), QStringLiteral("Page #PAGE"));
    // The inserted marker stays selected.
    EXPECT_EQ(d->txtHeaderRight->selectedText(), QStringLiteral("#PAGE"));
    EXPECT_TRUE(d->isVisible());

    // Esc closes the pop-up and inserts nothing.
    d->cmdSpecial->click();
    // Up on the strip enters the list from the other end, at 16, the last of the 17 entries.
    QTest::keyClick(d->picSpecialStrip, Qt::Key_Up);
    EXPECT_EQ(d->lstSpecial->currentRow(), 16);
    QTest::keyClick(d->lstSpecial, Qt::Key_Escape);
    EXPECT_FALSE(d->picSpecial->isVisible());
    // Escape must end with the pop-up; the dialog itself stays open.
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtHeaderRight->text(), QStringLiteral("Page #PAGE"));
}

TEST_F(PageSetup, MarkerByPointerIntoAGridCell)
{
    auto d = open();
    d->tabGroup->setCurrentIndex(1);
    d->resize(600, 420);
    auto* g = d->gexTestInformation;
    g->SetFocus();
    QApplication::processEvents();
    // The new-row line: a marker there appends a row first.
    g->setRow(3);
    g->setCol(2);
    d->cmdSpecial->setFocus();
    QApplication::processEvents();
    d->cmdSpecial->click();
    QWidget* view = d->lstSpecial->viewport();
    const QRect third = d->lstSpecial->visualItemRect(d->lstSpecial->item(3));
    // Two pixels below three seventeenths of the height lies inside entry 3, counted from 0. With
    // a height of 340 that is 62, and entries of 20 give 3.
    QTest::mouseMove(view, QPoint(10, view->height() * 3 / 17 + 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, view->height() * 3 / 17 + 2), view->mapToGlobal(QPointF(10, 0)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns, so the selected entry can be checked at once.
    QApplication::sendEvent(view, &move);
    EXPECT_EQ(d->lstSpecial->currentRow(), 3) << third.top();
    EXPECT_EQ(d->ChosenMarker(), QStringLiteral("#MEASFILE"));
    // Releasing the button chooses the entry; no press is needed before it.
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, view->height() * 3 / 17 + 2));
    EXPECT_FALSE(d->picSpecial->isVisible());
    ASSERT_EQ(d->TestRows().size(), 3u);
    EXPECT_EQ(d->TestRows()[2].text, QStringLiteral("#MEASFILE"));
    EXPECT_EQ(g->ItemCount(), 3);
    // The current row stays on 3, which is now a real row holding the marker.
    EXPECT_EQ(g->Row(), 3);
}

TEST_F(PageSetup, ColumnWidthsComeBack)
{
    {
        // The inner block destroys the first dialog before the next one opens, so the width of
        // 3000 must have been kept outside it.
        auto d = open();
        auto& column = d->gexTestInformation->Columns().Item(1);
        column.setWidth(3000);
        // Setting the width from code is followed by the events that a drag with the mouse would
        // bring, raised by hand: the resize and then a mouse move.
        d->gexTestInformation->Events().ColumnResized(column);
        d->gexTestInformation->Events().MouseMove(0, 0, 10, 10);
    }
    auto d = open();
    EXPECT_EQ(d->gexTestInformation->Columns().Item(1).Width(), 3000);
}

TEST_F(PageSetup, SetDefaultStoresTheSection)
{
    auto d = open();
    d->cmdDefault->click();
    // The button stores defaults and leaves the open measurement alone; the dialog stays open as
    // well.
    EXPECT_TRUE(setters().isEmpty());
    EXPECT_TRUE(d->isVisible());
    // A measurement created now starts with the stored settings and still counts as unmodified.
    auto fresh = cvdata::NewMeasurement();
    EXPECT_EQ(fresh->ReportText(2, 0), QStringLiteral("Main"));
    EXPECT_EQ(fresh->ReportTestInfo(), 2);
    EXPECT_DOUBLE_EQ(fresh->ReportGraphHeight(), 12.0);
    EXPECT_FALSE(fresh->Modified());
    // The defaults belong to the process, so without this the next test's new measurement would
    // start with them.
    cvdata::setReportDefaults(cvdata::ReportDefaults());
}

TEST_F(PageSetup, ARowTypedOnTheNewRowLineIsAdded)
{
    auto d = open();
    d->tabGroup->setCurrentIndex(1);
    auto* g = d->gexTestInformation;
    g->SetFocus();
    QApplication::processEvents();
    // The grid shows two rows and the new-row line, at the bottom edge too.
    d->resize(d->width(), 260);
    QApplication::processEvents();
    // Both passes address row 3. The first fills the heading, the second the text, and together
    // they must make one new row, three in all and not four.
    for (int c = 1; c <= 2; ++c) {
        g->setRow(3);
        g->setCol(c);
        g->setEditMode(1);
        g->setValue(c, c == 1 ? QStringLiteral("Site") : QStringLiteral("Lab 2"));
        g->Update();
    }
    QApplication::processEvents();
    ASSERT_EQ(d->TestRows().size(), 3u);
    EXPECT_EQ(d->TestRows()[2].heading, QStringLiteral("Site"));
    EXPECT_EQ(d->TestRows()[2].text, QStringLiteral("Lab 2"));
    EXPECT_EQ(g->ItemCount(), 3);
    // OK has to write the added row too, so the count becomes 3 and the text is found under row 3.
    d->cmdOK->click();
    EXPECT_EQ(m->ReportTestInfo(), 3);
    EXPECT_EQ(m->ReportText(7, 3), QStringLiteral("Lab 2"));
}
