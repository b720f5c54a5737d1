#pragma once
// The report window's small tables: the page view of each entry of the
// report bar's zoom list, and the document kind its Save As offers.
#include <cstdint>
#include <optional>
#include <utility>

namespace reports {

// Index 0 "Two Pages", 1 "Single Page", 2 to 8 one page at 10, 25, 50, 75,
// 100, 150 and 200 %: (pages side by side, percent, 0 fitting the window).
// Any other index: none.
std::optional<std::pair<int, int>> ReportZoom(int index);

// dtReport with a data source, dtReportTemplate without.
int32_t ReportSaveKind(bool hasSource);

} // namespace reports
