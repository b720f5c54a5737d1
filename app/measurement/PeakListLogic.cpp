/*
 * Sets up the peak-list grid, fills its rows from the measurement and keeps its sort order. The
 * column numbers 1 to 7 tie the parts together: they follow the order of kColumns, number the
 * cells in ReadPeakListRow and index the sort directions in PeakListState. A header click flips
 * the direction in that state before SortPeakList reads it. ApplyStoredSort and SortStateToStore
 * carry the first sort key from and to the stored settings.
 */
#include "PeakListLogic.h"

#include "Grid.h"
#include "modEnumTexts.h"

namespace measurement {

namespace {

// Entry i of the table below describes grid column i + 1, so moving an entry also means changing
// the cell numbers in ReadPeakListRow and the tie-break columns in SortPeakList. The tag is the id
// of the caption text.
struct ColumnDesign {
    const char* key;
    const char* tag;
    int widthPixels;
};
// The form's widths were drawn for a narrower font than today's desktop
// fonts: these hold "2 CISPR-Average", "69.10 dBµV/m *" and a LISN phase
// list whole at the application font. Widths the user dragged are stored in
// twips and still win over these (LoadGridSettings runs after them).
constexpr ColumnDesign kColumns[kPeakListColumns] = {
    {"Trace", "12476", 112},      {"Frequency", "12477", 92},   {"Level", "12478", 112},
    {"Limit", "12479", 100},      {"Delta Limit", "12480", 92}, {"Delta Ref", "12481", 92},
    {"Comment", "12482", 100},
};

// An exact comparison, so it needs the value as the peak list delivered it. ReadPeakListRow
// therefore tests the frequency before ConvertValue changes it.
bool undefined(const cvdata::ICvUnits& units, double value)
{
    return value == units.UndefinedValue();
}

} // namespace

void ConfigurePeakListGrid(corvana::IGrid& grid)
{
    grid.setName(QStringLiteral("gexPeakList"));
    corvana::GridColumns& columns = grid.Columns();
    columns.Clear();
    for (const ColumnDesign& d : kColumns) {
        corvana::GridColumn& c = columns.Add(QString::fromLatin1(d.key), corvana::jgexText, corvana::jgexEditNone,
                                             QString::fromLatin1(d.key));
        c.setTag(QString::fromLatin1(d.tag));
    }
    SetPeakListDesignWidths(grid);
    grid.setAllowEdit(false);
    grid.setAllowAddNew(false);
    grid.setAllowDelete(false);
    grid.setFrozenColumns(2);
    grid.setColumnHeaderHeight(285);
    grid.setEmptyRows(true);
    // ReadPeakListRow refers to this style by name; both strings have to match.
    corvana::GridFormatStyle& over = grid.FormatStyles().Add(QStringLiteral("OverLimit"));
    over.foreColor = QColor(0xFF, 0, 0);
}

void SetPeakListDesignWidths(corvana::IGrid& grid)
{
    corvana::GridColumns& columns = grid.Columns();
    // Both bounds are checked, so a grid with fewer columns gets the widths it has room for. The
    // grid counts from 1, the table from 0.
    for (int i = 0; i < kPeakListColumns && i < columns.Count(); ++i)
        columns.Item(i + 1).setWidth(corvana::TwipsFromPixels(kColumns[i].widthPixels));
}

// Numeric cells get the raw number and, apart from it, the text to show, so rounding, units and
// the " *" mark touch only the text. An undefined number shows as empty text but keeps its raw
// value.
void ReadPeakListRow(const cvdata::ICvMeasurement& m, const cvdata::ICvUnits& units, long rowIndex,
                     corvana::GridRowData& values)
{
    const auto list = m.PeakList();
    if (!list || list->Count() <= 0 || rowIndex < 1 || rowIndex > list->Count())
        return;
    const auto e = list->Item(static_cast<int32_t>(rowIndex));

    const int32_t trace = e->Trace();
    values.setValue(1, trace);
    const auto setup = m.Traces()->Item(trace);
    const int32_t detectors = m.PeakListMode() == 1 ? setup->Detector() : setup->FinalDetector();
    values.setCellText(1, QString::number(trace) + QLatin1Char(' ') + modUtility::GetDetectorsText(detectors));

    const double f = e->Frequency();
    values.setValue(2, f);
    values.setCellText(2, undefined(units, f) ? QString()
                                              : units.FormatValue(units.ConvertValue(f, 9), 9, QStringLiteral("Hz"), false));

    const double level = e->Value();
    const double limit = e->Limit();
    values.setValue(3, level);
    QString text = undefined(units, level) ? QString() : units.FormatValue(level, 2, m.LevelUnit(), true);
    // The unrounded values are compared, and equality is not over the limit: 60.001 against 60
    // gets the mark although both may show as 60.00. An undefined level or limit never counts as
    // over.
    const bool over = !undefined(units, level) && !undefined(units, limit) && level > limit;
    if (over)
        text += QStringLiteral(" *");
    values.setCellText(3, text);
    // Set in both cases, so that filling the same row data again also takes the red away.
    values.setCellStyle(3, over ? QStringLiteral("OverLimit") : QStringLiteral("Default"));

    values.setValue(4, limit);
    values.setCellText(4, undefined(units, limit) ? QString() : units.FormatValue(limit, 2, m.LevelUnit(), true));

    const double delta = e->Delta();
    values.setValue(5, delta);
    values.setCellText(5, undefined(units, delta) ? QString() : units.FormatValue(delta, 2, QStringLiteral("dB"), true));
    const double ref = e->ReferenceOffset();
    values.setValue(6, ref);
    values.setCellText(6, undefined(units, ref) ? QString() : units.FormatValue(ref, 2, QStringLiteral("dB"), true));

    // Column 7 has two uses: the phase of a LISN measurement, with a raw value, or the peak's
    // comment as text only.
    if (m.IsLisnMeasurement()) {
        const int32_t phase = e->LisnPhase();
        values.setValue(7, phase);
        values.setCellText(7, modUtility::GetBitListText(phase));
    } else {
        values.setCellText(7, e->Comment());
    }
}

int32_t CurrentSortColumn(corvana::IGrid& grid)
{
    const corvana::GridSortKeys& keys = grid.SortKeys();
    return keys.Count() > 0 ? keys.Item(1).column : 0;
}

void SortPeakList(corvana::IGrid& grid, PeakListState& state, int32_t column)
{
    // Column 0 is what CurrentSortColumn gives without a sort key. The check also keeps the index
    // inside mintSortOrder.
    if (column <= 0 || column > grid.Columns().Count() || column > kPeakListColumns)
        return;
    corvana::GridSortKeys& keys = grid.SortKeys();
    keys.Clear();
    keys.Add(column, state.mintSortOrder[size_t(column)]);
    // A tie-break column without a direction becomes ascending, and this is stored, so a later
    // click on its header toggles from there.
    auto tieBreak = [&](int32_t c) {
        if (state.mintSortOrder[size_t(c)] == 0)
            state.mintSortOrder[size_t(c)] = 1;
        keys.Add(c, state.mintSortOrder[size_t(c)]);
    };
    // The clicked column is left out of its own tie-breaks. Level, for example, sorts by keys 3,
    // 2, 1, of which 2 and 1 are removed again below.
    if (column == 1) {
        tieBreak(2);
    } else if (column == 2) {
        tieBreak(1);
    } else {
        tieBreak(2);
        tieBreak(1);
    }
    // The layer keeps the order the removed keys gave, so equal values stay
    // ordered by frequency and trace while the clicked column alone shows
    // its direction.
    while (keys.Count() >= 2)
        keys.Remove(keys.Count());
    grid.Refetch();
}

void PeakListHeaderClick(corvana::IGrid& grid, PeakListState& state, int32_t column)
{
    if (column < 1 || column > kPeakListColumns)
        return;
    int16_t& order = state.mintSortOrder[size_t(column)];
    order = order == 1 ? -1 : 1;
    SortPeakList(grid, state, column);
}

void ApplyStoredSort(corvana::IGrid& grid, PeakListState& state, int32_t column, int32_t order)
{
    if (column < 1 || column > kPeakListColumns)
        return;
    // Anything but -1 counts as ascending. The direction also goes into the state, so the next
    // header click reverses it. The key is only added: no existing key is cleared and no refetch
    // is made here.
    const int16_t direction = order == -1 ? -1 : 1;
    state.mintSortOrder[size_t(column)] = direction;
    grid.SortKeys().Add(column, direction);
}

std::pair<int16_t, int16_t> SortStateToStore(corvana::IGrid& grid)
{
    const int32_t column = CurrentSortColumn(grid);
    // Without a sort key the state to store is Frequency, ascending.
    if (column == 0)
        return {2, 1};
    return {static_cast<int16_t>(column), static_cast<int16_t>(grid.Columns().Item(column).SortOrder())};
}

} // namespace measurement
