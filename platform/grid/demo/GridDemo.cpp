/*
 * Builds three unbound grids over the plain vectors ranges, phases and peaks, and lays them out in
 * one window. The grids reach the data through handlers that turn a 1-based row into a 0-based
 * vector element. Each grid gets its columns and handlers first and its item count last, so rows
 * can be read as soon as they exist. Handlers that change ranges or phases also write to log,
 * which shows the order in which the grid called them.
 */
#include "GridDemo.h"

#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace corvana {

GridDemo::GridDemo(long peakCount, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Grid demo"));
    auto* layout = new QGridLayout(this);

    // ------------------------------------------------------------ ranges
    ranges = {{QStringLiteral("150 kHz"), QStringLiteral("30 MHz"), 9000, QStringLiteral("1 ms"), QStringLiteral("10"),
               QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("EN 55011 B QP")},
              {QStringLiteral("30 MHz"), QStringLiteral("1 GHz"), 120000, QStringLiteral("1 ms"), QStringLiteral("10"),
               QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("EN 55011 B QP")}};
    gexRanges = new Grid(this);
    gexRanges->setName(QStringLiteral("gexRanges"));
    GridColumns& rc = gexRanges->Columns();
    rc.Add(QStringLiteral("Start"), jgexText, jgexEditTextBox, QStringLiteral("Start")).setWidth(1200);
    rc.Add(QStringLiteral("Stop"), jgexText, jgexEditTextBox, QStringLiteral("Stop")).setWidth(1200);
    GridColumn& bw = rc.Add(QStringLiteral("Res BW"), jgexText, jgexEditCombo, QStringLiteral("Res BW"));
    bw.setWidth(1100);
    // The cell keeps the number and the list supplies the text, so 9000 is shown as 9 kHz.
    bw.setHasValueList(true);
    bw.ValueList().Add(200, QStringLiteral("200 Hz"));
    bw.ValueList().Add(9000, QStringLiteral("9 kHz"));
    bw.ValueList().Add(120000, QStringLiteral("120 kHz"));
    bw.ValueList().Add(1000000, QStringLiteral("1 MHz")).setVisible(false);   // not offered
    bw.ValueListChanged();
    rc.Add(QStringLiteral("Meas Time"), jgexText, jgexEditTextBox, QStringLiteral("Meas Time")).setWidth(1100);
    rc.Add(QStringLiteral("RF Atten"), jgexText, jgexEditTextBox, QStringLiteral("RF Atten")).setWidth(1100);
    rc.Add(QStringLiteral("Preamp"), jgexText, jgexEditTextBox, QStringLiteral("Preamp")).setWidth(1100);
    rc.Add(QStringLiteral("Input"), jgexText, jgexEditTextBox, QStringLiteral("Input")).setWidth(1100);
    GridColumn& limit = rc.Add(QStringLiteral("Limit Line"), jgexText, jgexEditTextBox, QStringLiteral("Limit"));
    limit.setWidth(2400);
    limit.setButtonStyle(1);
    // Added last, so its index is 9 and the data columns keep indexes 1 to 8, which the handlers
    // below rely on. Only its display position changes.
    GridColumn& sep = rc.Add(QString(), jgexText, jgexEditNone, QString());
    sep.setWidth(45);
    sep.setSizable(false);
    sep.setSelectable(false);
    sep.setPosition(2);   // a narrow separator after the frozen start
    // Counts display positions, so it covers Start and the separator moved to position 2.
    gexRanges->setFrozenColumns(2);
    gexRanges->setAllowAddNew(true);
    gexRanges->setAllowDelete(true);
    gexRanges->setEmptyRows(true);
    GridEvents& re = gexRanges->Events();
    re.UnboundReadData = [this](long row, GridRowData& v) {
        // A row with no stored range leaves the row data untouched.
        if (row < 1 || row > static_cast<long>(ranges.size()))
            return;
        const Range& r = ranges[static_cast<size_t>(row - 1)];
        v.setValue(1, r.start);
        v.setValue(2, r.stop);
        v.setValue(3, r.bandwidth);
        v.setValue(4, r.time);
        v.setValue(5, r.attenuation);
        v.setValue(6, r.preamp);
        v.setValue(7, r.input);
        v.setValue(8, r.limit);
    };
    // The reverse of the read handler: both must use the same column indexes. It captures nothing
    // and is copied into the update and add handlers, so it stays usable after the constructor
    // returns.
    auto store = [](Range& r, const GridRowData& v) {
        r.start = v.Value(1).toString();
        r.stop = v.Value(2).toString();
        // A value that is no number becomes 0.
        r.bandwidth = v.Value(3).toInt();
        r.time = v.Value(4).toString();
        r.attenuation = v.Value(5).toString();
        r.preamp = v.Value(6).toString();
        r.input = v.Value(7).toString();
        r.limit = v.Value(8).toString();
    };
    re.UnboundUpdate = [this, store](long row, GridRowData& v) {
        log << QStringLiteral("update %1").arg(row);
        store(ranges.at(static_cast<size_t>(row - 1)), v);
    };
    // The new range goes to the end, so its row number equals the new size of the vector.
    re.UnboundAddNew = [this, store](GridRowData& v) {
        log << QStringLiteral("addnew");
        Range r;
        store(r, v);
        ranges.push_back(r);
    };
    re.UnboundDelete = [this](long row) {
        log << QStringLiteral("delete %1").arg(row);
        // The ranges behind the erased one move up, so their row numbers drop by one: after
        // deleting row 1, the old row 2 is row 1.
        ranges.erase(ranges.begin() + (row - 1));
    };
    re.ColButtonClick = [this](int col) { log << QStringLiteral("button %1").arg(col); };
    gexRanges->setItemCount(static_cast<long>(ranges.size()));

    // ------------------------------------------------------------ phases
    phases = {{true, false, true, false, false, true}, {false, true, false, false, true, false}};
    gexPhases = new Grid(this);
    gexPhases->setName(QStringLiteral("gexPhases"));
    GridColumns& pc = gexPhases->Columns();
    // The caption column takes index 1, so the six check boxes have indexes 2 to 7 for flags 0 to
    // 5.
    GridColumn& caption = pc.Add(QStringLiteral("Measurement"), jgexText, jgexEditNone, QStringLiteral("Measurement"));
    caption.setWidth(1500);
    caption.setSelectable(false);
    caption.setFormatStyle(QStringLiteral("RowGroup"));
    const char* names[] = {"N", "L1", "L2", "L3", "PE Grounded", "PE Floating"};
    for (int i = 0; i < 6; ++i)
        pc.Add(QString::fromLatin1(names[i]), jgexCheckBox, jgexEditCheckBox, QString::number(i + 1)).setWidth(1100);
    gexPhases->setRowHeaders(false);
    gexPhases->setFrozenColumns(1);
    GridEvents& pe = gexPhases->Events();
    pe.UnboundReadData = [this](long row, GridRowData& v) {
        v.setValue(1, row == 1 ? QStringLiteral("First") : QStringLiteral("Second"));
        // Ticked is passed as -1 and unticked as 0. The update handler reads with toBool, so -1
        // and a plain true both count as ticked.
        for (int i = 0; i < 6; ++i)
            v.setValue(i + 2, phases.at(static_cast<size_t>(row - 1))[static_cast<size_t>(i)] ? -1 : 0);
    };
    pe.UnboundUpdate = [this](long row, GridRowData& v) {
        log << QStringLiteral("phases %1").arg(row);
        for (int i = 0; i < 6; ++i)
            phases.at(static_cast<size_t>(row - 1))[static_cast<size_t>(i)] = v.Value(i + 2).toBool();
    };
    // Asks for the update right after a tick instead of waiting until the row is left, so phases
    // follows the check boxes at once.
    pe.CellValueChanged = [this] {
        log << QStringLiteral("changed");
        gexPhases->Update();
    };
    gexPhases->setItemCount(2);

    // ------------------------------------------------------------ peaks
    peaks.reserve(static_cast<size_t>(peakCount));
    // Traces cycle through 1, 2, 3, frequencies climb evenly from 150 kHz to just under 30 MHz,
    // and levels swing between 20 and 60. With 1000 peaks, the one at i = 500 lies at 15.075 MHz.
    for (long i = 0; i < peakCount; ++i)
        peaks.push_back({static_cast<int>(i % 3) + 1, 150e3 + 29.85e6 * double(i) / double(std::max(1L, peakCount)),
                         40.0 + 20.0 * std::sin(double(i) * 0.37)});
    gexPeaks = new Grid(this);
    gexPeaks->setName(QStringLiteral("gexPeakList"));
    gexPeaks->setAllowEdit(false);
    gexPeaks->setEmptyRows(true);
    GridColumns& kc = gexPeaks->Columns();
    kc.Add(QStringLiteral("Trace"), jgexText, jgexEditNone, QStringLiteral("Trace")).setWidth(735);
    kc.Add(QStringLiteral("Frequency"), jgexText, jgexEditNone, QStringLiteral("Frequency")).setWidth(1400);
    kc.Add(QStringLiteral("Level"), jgexText, jgexEditNone, QStringLiteral("Level")).setWidth(1500);
    // The read handler refers to this style by name, so the two spellings must match.
    gexPeaks->FormatStyles().Add(QStringLiteral("OverLimit")).foreColor = QColor(0xFF, 0, 0);
    GridEvents& ke = gexPeaks->Events();
    // Each cell gets a raw value and a separate text, so 15075000 is shown as 15.0750 MHz.
    ke.UnboundReadData = [this](long row, GridRowData& v) {
        const Peak& p = peaks.at(static_cast<size_t>(row - 1));
        v.setValue(1, p.trace);
        v.setCellText(1, QStringLiteral("%1 PK+").arg(p.trace));
        v.setValue(2, p.frequency);
        v.setCellText(2, QStringLiteral("%1 MHz").arg(p.frequency / 1e6, 0, 'f', 4));
        v.setValue(3, p.level);
        v.setCellText(3, QStringLiteral("%1 dBµV%2").arg(p.level, 0, 'f', 2).arg(p.level > 55 ? QStringLiteral(" *") : QString()));
        // Only levels above 55 get the red style and the star; exactly 55 does not.
        v.setCellStyle(3, p.level > 55 ? QStringLiteral("OverLimit") : QStringLiteral("Default"));
    };
    // Sorting compares raw numbers, since as text 10 MHz would come before 9 MHz. The peaks vector
    // itself keeps its order.
    ke.SortValue = [this](long row, int col) -> QVariant {
        const Peak& p = peaks.at(static_cast<size_t>(row - 1));
        return col == 1 ? QVariant(p.trace) : col == 2 ? QVariant(p.frequency) : QVariant(p.level);
    };
    ke.ColumnHeaderClick = [this](GridColumn& column) {
        // Read before the keys are cleared, because clearing them may reset the column's order. A
        // column sorted ascending turns descending; any other state starts ascending.
        const int direction = column.SortOrder() == jgexSortAscending ? jgexSortDescending : jgexSortAscending;
        gexPeaks->SortKeys().Clear();
        gexPeaks->SortKeys().Add(column.Index(), direction);
        // New sort keys take effect with the refetch.
        gexPeaks->Refetch();
    };
    gexPeaks->setItemCount(peakCount);

    layout->addWidget(new QLabel(QStringLiteral("Frequency ranges (frozen Start, list, buttons, new-row line)"), this), 0, 0);
    layout->addWidget(gexRanges, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("LISN phases (check boxes)"), this), 2, 0);
    layout->addWidget(gexPhases, 3, 0);
    layout->addWidget(new QLabel(QStringLiteral("Peak list (%1 rows, click a header to sort)").arg(peakCount), this), 0, 1);
    // Spans three layout rows, so the list stands beside both grids on the left.
    layout->addWidget(gexPeaks, 1, 1, 3, 1);
    // Room for a header of 285 twips, three rows of 255 and 60 to spare, 1110 in all, so the
    // ranges grid gets the remaining height.
    gexPhases->setMaximumHeight(PixelsFromTwips(285 + 3 * 255 + 60));
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    resize(1000, 420);
}

} // namespace corvana
