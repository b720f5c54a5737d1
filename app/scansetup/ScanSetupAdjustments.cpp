/*
 * Shortens an error list by rebuilding it: the leading items are copied into a fresh list, the
 * original is emptied and the copies are appended.
 */
#include "ScanSetupAdjustments.h"

#include <CvData.h>
#include <CvFactory.h>

namespace scansetup {

void DropErrorsSince(cvdata::ICvErrors& errors, int32_t pending)
{
    if (errors.Count() <= pending)
        return;
    auto kept = cvdata::NewErrors();
    for (int32_t i = 1; i <= pending; ++i) {
        const auto item = errors.Item(i);
        kept->Add(item->Number(), item->Source(), item->Description(), item->HelpFile());
    }
    errors.Clear();
    errors.Append(*kept);
}

} // namespace scansetup
