// The marker settings and Y-axis scale dialogs, offscreen.
#include "ScanGraphFixture.h"

#include "frmMarkerSettings.h"
#include "frmYAxisScale.h"

#include <GridWidget.h>
#include <modUtilityHelpers.h>

#include <QApplication>
#include <QTableView>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace scangraph::test {
namespace {

class MarkerSettingsTest : public ScanGraphFixture {
protected:
    void Open(int traces = 3)
    {
        dialog = std::make_unique<frmMarkerSettings>(nullptr, &grid);
        dialog->setTraceCount(int16_t(traces));
        for (int i = 1; i <= 3; ++i)
            dialog->Markers().Add(QString::number(i)).setTrace(1);
        dialog->Form_Activate();
    }
    bool Enabled(int k) { return dialog->Markers().Item(k).Enabled(); }
    // The middle of a cell in the recording grid's pretend geometry.
    void Press(long row, int col)
    {
        int x = 100;
        for (int c = 1; c < col; ++c)
            x += grid.Columns().Item(c).Width();
        grid.Events().MouseDown(1, 0, x, 285 + (row - 1) * 255 + 100);
    }

    corvana::RecordingGrid grid;
    std::unique_ptr<frmMarkerSettings> dialog;
};

TEST_F(MarkerSettingsTest, MarkerOneIsOnWheneverAnotherIs)
{
    Open();
    EXPECT_EQ(grid.ItemCount(), 3);
    EXPECT_EQ(grid.GetRowData(2).Value(1).toLongLong(), 2);
    ASSERT_TRUE(grid.userToggle(3, 2));   // marker 3 on
    EXPECT_TRUE(Enabled(3));
    EXPECT_TRUE(Enabled(1));
    EXPECT_FALSE(Enabled(2));
    EXPECT_EQ(grid.Row(), 3);   // the cell stays current through the refetch
    ASSERT_TRUE(grid.userToggle(2, 2));
    ASSERT_TRUE(grid.userToggle(1, 2));   // marker 1 off: all off
    EXPECT_FALSE(Enabled(1));
    EXPECT_FALSE(Enabled(2));
    EXPECT_FALSE(Enabled(3));
    EXPECT_EQ(grid.GetRowData(2).Value(6).toInt(), 0);   // Locked as -1 / 0
    ASSERT_TRUE(grid.userToggle(2, 6));
    EXPECT_TRUE(dialog->Markers().Item(2).Locked());
    EXPECT_EQ(grid.GetRowData(2).Value(6).toInt(), -1);
}

TEST_F(MarkerSettingsTest, ThePressOnAMaskedCellGoesBackToTheLastAcceptedCell)
{
    Open();
    grid.setRow(2);
    grid.setCol(4);
    Press(2, 4);   // accepted
    grid.setRow(1);
    grid.setCol(5);
    Press(1, 5);   // marker 1's Coupled: back
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 4);
    grid.setRow(1);
    grid.setCol(2);
    Press(1, 2);   // marker 1's Enabled is fine
    grid.setRow(3);
    Press(1, 6);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 2);
    // The masks hand the focus to the grid.
    dialog->show();
    dialog->picMask(0)->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(grid.calls.contains(QStringLiteral("SetFocus")));
}

// With the real grid and the mouse: marker 1's Delta and Coupled lie under
// their masks and its Locked cell shows a check box; none of the three takes
// a click or a Space, and the selection returns to the cell accepted last.
TEST_F(MarkerSettingsTest, MarkerOnesMaskedAndLockedCellsTakeNoClick)
{
    frmMarkerSettings d;
    d.setTraceCount(3);
    for (int i = 1; i <= 3; ++i) {
        clsMarker& m = d.Markers().Add(QString::number(i));
        m.setTrace(1);
        m.setLocked(true);
        m.setDelta(i != 1);
    }
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto& grid = static_cast<corvana::Grid&>(d.gexSettings());
    QWidget* viewport = grid.tableView()->viewport();
    // The click lands on whatever lies on top at the cell's middle, as a
    // user's would: a mask, or the grid's viewport.
    auto click = [&](long row, int col) {
        const QPoint at = grid.mapTo(&d, grid.cellRect(row, col).center());
        QWidget* target = d.childAt(at);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&d, at));
        QApplication::processEvents();
    };
    ASSERT_EQ(d.childAt(grid.mapTo(&d, grid.cellRect(2, 6).center())), viewport);
    click(2, 6);   // marker 2's Locked: accepted and toggled
    EXPECT_FALSE(d.Markers().Item(2).Locked());
    EXPECT_EQ(grid.Row(), 2);
    for (int col : {4, 5, 6}) {
        SCOPED_TRACE(col);
        click(1, col);
        EXPECT_TRUE(d.Markers().Item(1).Locked());
        EXPECT_FALSE(d.Markers().Item(1).Delta());
        EXPECT_FALSE(d.Markers().Item(1).Coupled());
        EXPECT_EQ(grid.Row(), 2);
        EXPECT_EQ(grid.Col(), 6);
    }
    d.Markers().Item(1).setLocked(false);
    grid.Refetch();
    grid.setRow(1);
    grid.setCol(6);
    QTest::keyClick(grid.tableView(), Qt::Key_Space);
    EXPECT_FALSE(d.Markers().Item(1).Locked());
    d.Markers().Item(1).setLocked(true);
    d.cmdOK()->click();
    EXPECT_EQ(d.Tag(), QStringLiteral("OK"));
    EXPECT_TRUE(d.Markers().Item(1).Locked());
}

// A click on marker 1's Locked cell before any other cell: the frame does
// not stay on a cell that takes no edit but goes on to the next one that
// does, marker 2's Enabled, where Space then switches that marker.
TEST_F(MarkerSettingsTest, AFirstClickOnMarkerOnesLockedCellMovesOnToAnEditableCell)
{
    frmMarkerSettings d;
    d.setTraceCount(2);
    for (int i = 1; i <= 3; ++i)
        d.Markers().Add(QString::number(i)).setTrace(1);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto& grid = static_cast<corvana::Grid&>(d.gexSettings());
    const QPoint at = grid.mapTo(&d, grid.cellRect(1, 6).center());
    QWidget* target = d.childAt(at);
    ASSERT_EQ(target, grid.tableView()->viewport());
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&d, at));
    QApplication::processEvents();
    EXPECT_FALSE(d.Markers().Item(1).Locked());
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.tableView()->currentIndex().row(), 1);   // the frame a user sees
    QTest::keyClick(grid.tableView(), Qt::Key_Space);
    EXPECT_TRUE(d.Markers().Item(2).Enabled());
    EXPECT_TRUE(d.Markers().Item(1).Enabled());
}

TEST_F(MarkerSettingsTest, TheTraceListOffersOneToTheTraceCount)
{
    Open(2);
    ASSERT_TRUE(grid.userEdit(2, 3, 2));
    const corvana::GridColumn& trace = grid.Columns().Item(3);
    EXPECT_TRUE(trace.HasValueList());
    EXPECT_EQ(trace.EditType(), corvana::jgexEditCombo);
    ASSERT_EQ(trace.ValueList().Count(), 2);
    EXPECT_EQ(trace.ValueList().Item(2).Text(), QStringLiteral("2"));
    EXPECT_EQ(dialog->Markers().Item(2).Trace(), 2);
    dialog->setTraceCount(3);
    ASSERT_TRUE(grid.userEdit(3, 3, 3));
    EXPECT_EQ(grid.Columns().Item(3).ValueList().Count(), 3);
}

TEST_F(MarkerSettingsTest, OkHandsTheChangesBackAndEverythingElseKeepsThem)
{
    form.show();
    Bind();
    Scan();
    EnableMarker(1, host.measurement->ScanValue(400, 0));
    // Cancel and the close box: nothing changes.
    for (bool closeBox : {false, true}) {
        ScanGraph::SetDialogRunnerForTests([&](QDialog& d) {
            auto& dlg = static_cast<frmMarkerSettings&>(d);
            dlg.Markers().Item(2).setEnabled(true);
            dlg.Markers().Item(1).setTrace(2);
            if (closeBox)
                dlg.reject();
            else
                dlg.cmdCancel()->click();
            return 0;
        });
        graph->MarkerSettings();
        EXPECT_FALSE(S().mobjMarkers.Item(2).Enabled()) << closeBox;
        EXPECT_EQ(S().mobjMarkers.Item(1).Trace(), 1) << closeBox;
    }

    // OK: marker 2 enabled starts at marker 1, reading 0 Hz and 0 dB.
    ScanGraph::SetDialogRunnerForTests([&](QDialog& d) {
        auto& dlg = static_cast<frmMarkerSettings&>(d);
        d.show();
        dlg.Markers().Item(2).setEnabled(true);
        dlg.cmdOK()->click();
        return 1;
    });
    graph->MarkerSettings();
    EXPECT_TRUE(S().mobjMarkers.Item(2).Enabled());
    EXPECT_EQ(S().mobjMarkers.Item(2).Frequency(), S().mobjMarkers.Item(1).Frequency());
    const QString zeroHz = S().mobjUnits->FormatValue(0, 10, QStringLiteral("Hz"), false) + QLatin1Char(' ');
    EXPECT_EQ(Table("MARKERS").CellText(2, 1), zeroHz);
    EXPECT_TRUE(graph->MenuItem(QStringLiteral("mnuMarkerMarker(1)"))->isEnabled());
    EXPECT_EQ(form.cursor().shape(), Qt::CrossCursor);

    // OK disabling the active marker: marker 1 takes over, 2 disappears.
    graph->mnuMarkerMarker_Click(1);
    ASSERT_EQ(graph->mintActiveMarker(), 2);
    ScanGraph::SetDialogRunnerForTests([&](QDialog& d) {
        auto& dlg = static_cast<frmMarkerSettings&>(d);
        dlg.Markers().Item(2).setEnabled(false);
        dlg.cmdOK()->click();
        return 1;
    });
    graph->MarkerSettings();
    EXPECT_EQ(graph->mintActiveMarker(), 1);
    EXPECT_FALSE(S().mobjMarkerObjects[1]->Visible());
    EXPECT_EQ(Table("MARKERS").CellText(2, 1), QString());
    EXPECT_EQ(Table("MARKERS").CellText(3, 2), QString());
}

// Marker 1 on or off changes the readout band above the plot (all rows of the
// readout or two): the plot makes room as soon as the dialog closes, so the
// level of the marker shows, and gives it back when marker 1 goes off.
TEST_F(MarkerSettingsTest, TheReadoutBandFollowsMarkerOneAtOnce)
{
    form.show();
    Bind();
    Scan();
    const int twoRows = rec->Layout().PlotRect().Position().Y();
    for (bool on : {true, false}) {
        ScanGraph::SetDialogRunnerForTests([&](QDialog& d) {
            auto& dlg = static_cast<frmMarkerSettings&>(d);
            dlg.Markers().Item(1).setEnabled(on);
            dlg.cmdOK()->click();
            return 1;
        });
        graph->MarkerSettings();
        const int top = rec->Layout().PlotRect().Position().Y();
        graph->ArrangePanes(false);   // what the next resize lays out
        EXPECT_EQ(top, rec->Layout().PlotRect().Position().Y()) << on;
        if (on) {
            EXPECT_GT(top, twoRows);
        } else {
            EXPECT_EQ(top, twoRows);
        }
    }
}

class YAxisTest : public ScanGraphFixture {
protected:
    void Open()
    {
        dialog = std::make_unique<frmYAxisScale>();
        dialog->setData(host.measurement);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void Type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    std::unique_ptr<frmYAxisScale> dialog;
};

TEST_F(YAxisTest, OpensOnTheMeasurementsModeAndRange)
{
    host.bound = true;
    host.measurement->SetYAxisRange(10, 90);
    host.measurement->setYAxisMode(1);
    Open();
    EXPECT_TRUE(dialog->optMode(1)->isChecked());
    EXPECT_FALSE(dialog->optMode(0)->isChecked());
    EXPECT_EQ(dialog->txtYMax()->text().toDouble(), 0);   // not a bare number: it has its unit
    EXPECT_TRUE(dialog->txtYMax()->text().startsWith(QStringLiteral("90")));
    EXPECT_TRUE(dialog->txtYMin()->text().startsWith(QStringLiteral("10")));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Y-Axis Scale"));
    EXPECT_EQ(dialog->cmdApply()->text(), QStringLiteral("&Preview"));

    // A digit typed in an automatic mode selects Fixed Scale and the maximum.
    dialog->txtYMin()->setFocus();
    QTest::keyClick(dialog->txtYMin(), Qt::Key_5);
    EXPECT_TRUE(dialog->optMode(0)->isChecked());
    EXPECT_TRUE(dialog->txtYMax()->hasFocus());
}

// In an automatic mode a key typed into the Minimum box selects Fixed Scale
// (the focus goes to the Maximum) and its edit lands in the Minimum box:
// Backspace deletes the character before the cursor, a digit replaces the
// selection.  Backspace never inserts a control character.
TEST_F(YAxisTest, AnEditOfTheMinimumInAnAutomaticModeLandsInTheMinimum)
{
    host.bound = true;
    const QString unit = host.measurement->LevelUnit();
    auto formatted = [&](double v) { return S().mobjUnits->FormatValue(v, 1, unit, false); };
    struct Case {
        const char* before;
        bool selectAll;
        Qt::Key key;
        double after;
    };
    for (const Case& c : {Case{"12", false, Qt::Key_Backspace, 1}, Case{"12", true, Qt::Key_5, 5}}) {
        SCOPED_TRACE(c.key);
        host.measurement->setYAxisMode(1);
        Open();
        QLineEdit* box = dialog->txtYMin();
        box->setFocus();
        QApplication::processEvents();
        box->setText(QString::fromLatin1(c.before));
        if (c.selectAll)
            box->selectAll();
        QTest::keyClick(box, c.key);
        EXPECT_TRUE(dialog->optMode(0)->isChecked());
        EXPECT_TRUE(dialog->txtYMax()->hasFocus());
        EXPECT_FALSE(box->text().contains(QChar(8)));
        EXPECT_EQ(box->text(), formatted(c.after));
        dialog->cmdApply_Click();
        EXPECT_EQ(host.measurement->YAxisMinimum(), c.after);
        dialog.reset();
    }
    // Escape, which types nothing either, is the dialog's Cancel from a box.
    host.measurement->setYAxisMode(1);
    Open();
    dialog->txtYMin()->setFocus();
    QTest::keyClick(dialog->txtYMin(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->txtYMin()->text().contains(QChar(27)));
}

TEST_F(YAxisTest, AFixedRangeMustBeTwoNumbersMoreThanATenthApart)
{
    host.measurement->setYAxisMode(1);
    Open();
    dialog->optMode(0)->click();
    struct Case {
        const char* max;
        const char* min;
        bool accepted;
    };
    for (const Case& c : {Case{"80", "80", false}, Case{"80", "90", false}, Case{"80", "", false},
                          Case{"80", "79.5", true}}) {
        boxes->shown.clear();
        dialog->txtYMax()->setText(QString::fromLatin1(c.max));
        dialog->txtYMin()->setText(QString::fromLatin1(c.min));
        dialog->cmdApply_Click();
        EXPECT_EQ(boxes->shown.empty(), c.accepted) << c.max << "/" << c.min;
        if (!c.accepted) {
            EXPECT_EQ(boxes->shown[0].text, modUtility::LoadResText(20380));
            EXPECT_EQ(boxes->shown[0].title, QStringLiteral("Y-Axis Scale"));
            EXPECT_EQ(host.measurement->YAxisMode(), 1);
        }
    }
    EXPECT_EQ(host.measurement->YAxisMode(), 0);
    EXPECT_EQ(host.measurement->YAxisMinimum(), 79.5);
    EXPECT_EQ(host.measurement->YAxisMaximum(), 80);
    // OK with an invalid range keeps the dialog open.
    dialog->txtYMin()->setText(QStringLiteral("85"));
    dialog->cmdOK_Click();
    EXPECT_TRUE(dialog->isVisible());
    dialog->optMode(2)->click();
    dialog->cmdOK_Click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(host.measurement->YAxisMode(), 2);
}

TEST_F(YAxisTest, TheBoxesTakeDigitsOneSignOneSeparatorAndBackspace)
{
    Open();
    QLineEdit* box = dialog->txtYMax();
    Type(box, QStringLiteral("-1a2-"));
    EXPECT_EQ(box->text(), QStringLiteral("-12"));
    const QString d = modUtility::GetDecimalSeparator().left(1);
    QTest::keyClicks(box, d + QStringLiteral("5") + d);
    EXPECT_EQ(box->text(), QStringLiteral("-12") + d + QStringLiteral("5"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("-12") + d);
    // A selection that covers the sign lets a new one in.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("-7"));
    EXPECT_EQ(box->text(), QStringLiteral("-7"));
    // Enter reformats and selects the whole text; the dialog stays.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("-7")));
    EXPECT_GT(box->text().size(), 2);
    EXPECT_EQ(box->selectedText(), box->text());
}

TEST_F(YAxisTest, PreviewThenCancelPutsBackModeAndRange)
{
    host.measurement->setYAxisMode(0);
    host.measurement->SetYAxisRange(0, 100);
    Open();
    dialog->txtYMax()->setText(QStringLiteral("60"));
    dialog->txtYMin()->setText(QStringLiteral("20"));
    dialog->cmdApply()->click();
    EXPECT_EQ(host.measurement->YAxisMaximum(), 60);
    dialog->reject();   // Escape or the close box
    EXPECT_EQ(host.measurement->YAxisMode(), 0);
    EXPECT_EQ(host.measurement->YAxisMinimum(), 0);
    EXPECT_EQ(host.measurement->YAxisMaximum(), 100);

    // From an automatic mode only the mode comes back.
    host.measurement->setYAxisMode(2);
    Open();
    dialog->optMode(0)->click();
    dialog->txtYMax()->setText(QStringLiteral("70"));
    dialog->txtYMin()->setText(QStringLiteral("30"));
    dialog->cmdApply()->click();
    dialog->cmdCancel()->click();
    EXPECT_EQ(host.measurement->YAxisMode(), 2);

    // The window runs it on its measurement.
    host.bound = true;
    bool ran = false;
    ScanGraph::SetDialogRunnerForTests([&](QDialog& d) {
        ran = dynamic_cast<frmYAxisScale*>(&d) != nullptr;
        d.show();
        EXPECT_TRUE(static_cast<frmYAxisScale&>(d).optMode(2)->isChecked());
        return 0;
    });
    graph->ViewYAxisScale();
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace scangraph::test
