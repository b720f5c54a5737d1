/*
 * Two small lookups for the report window, one for its zoom entries and one for the document kind
 * to save as.
 */
#include "ReportWindowLogic.h"

#include <modDocTypes.h>

namespace reports {

std::optional<std::pair<int, int>> ReportZoom(int index)
{
    static constexpr std::pair<int, int> table[] = {{2, 0},  {1, 0},  {1, 10},  {1, 25}, {1, 50},
                                                    {1, 75}, {1, 100}, {1, 150}, {1, 200}};
    // The bounds must follow the table's nine entries.
    if (index < 0 || index > 8)
        return std::nullopt;
    return table[index];
}

int32_t ReportSaveKind(bool hasSource)
{
    return hasSource ? modUtility::dtReport : modUtility::dtReportTemplate;
}

} // namespace reports
