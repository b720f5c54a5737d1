#pragma once
// The setup records an adjustment (error 1020: what, old value, new value)
// for the value a write gave, once; the values that follow from it are told
// by the change report.  A write the window makes on its own (a cell of the
// edited row written back as it was read, a value whose box shows what was
// stored) is no edit of the user's: the window drops what it recorded.
#include <CvData.h>

namespace scansetup {

// Drops the items recorded after the first `pending` ones.
void DropErrorsSince(cvdata::ICvErrors& errors, int32_t pending);

} // namespace scansetup
