#pragma once
// The peak list of the measurement window on the grid layer: the seven
// columns, the row read from the measurement's peak list, sorting with
// tie-breaks and the sort state that travels with the measurement.
#include <CvData.h>

#include <array>
#include <cstdint>

namespace corvana {
class IGrid;
class GridRowData;
}

// The window's peak-list fields.
struct PeakListState {
    // Sort direction per column 1..7 (entry 0 unused): 0 none, 1 ascending,
    // -1 descending.
    std::array<int16_t, 8> mintSortOrder{};
    bool mblnColumnsResized = false;
    float msngPeakListX = 0;
    float msngPeakListY = 0;
};

namespace measurement {

constexpr int kPeakListColumns = 7;

// The grid's design: keys, caption ids in the column tags, design widths,
// two frozen columns, header height 285 twips, no editing, the "OverLimit"
// style.  Run at load; the widths again after the language texts.
void ConfigurePeakListGrid(corvana::IGrid& grid);
void SetPeakListDesignWidths(corvana::IGrid& grid);

// Fills row rowIndex (from 1) of the peak list.  A row beyond the list
// stays empty.  Throws where a call fails: the caller ends that row there.
void ReadPeakListRow(const cvdata::ICvMeasurement& measurement, const cvdata::ICvUnits& units, long rowIndex,
                     corvana::GridRowData& values);

// The column of the grid's first sort key, 0 without one.
int32_t CurrentSortColumn(corvana::IGrid& grid);

// Sorts by one column (1..7) with the tie-breaks Frequency and Trace, then
// leaves that column the only sort key; 0 or beyond the columns does
// nothing.
void SortPeakList(corvana::IGrid& grid, PeakListState& state, int32_t column);

// A click on a column header: that column's direction toggles (first click
// ascending), then SortPeakList.
void PeakListHeaderClick(corvana::IGrid& grid, PeakListState& state, int32_t column);

// The sort state binding puts on the grid: a stored column 1..7 with its
// direction; 0 (never stored) adds no key.
void ApplyStoredSort(corvana::IGrid& grid, PeakListState& state, int32_t column, int32_t order);

// The sort state saving stores: column and direction of the first key, or
// 2 and 1 without one.
std::pair<int16_t, int16_t> SortStateToStore(corvana::IGrid& grid);

} // namespace measurement
