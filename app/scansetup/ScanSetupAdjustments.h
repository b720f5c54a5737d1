#pragma once
// Which of the data component's adjustment items belong in the box of the
// edit that caused them.  After a write the data component records one item
// (error 1020: what, old value, new value) for every value it brought within
// the receiver's limits, the one just entered and every other one.  The
// change report lists the other values already, with their old and new
// values; so the error box keeps only the adjustment of the value entered,
// and every item once.
#include <CvData.h>

#include <QString>

#include <functional>

namespace scansetup {

// The value an edit wrote: a header control by its name, or a cell of the
// ranges grid (row, column) in the setup's measurement and step mode.
struct EditedValue {
    QString control;
    int row = 0;
    int column = 0;
    int32_t measurementMode = 0;
    int32_t stepMode = 0;
};

// How the data component names the edited value in its adjustment items
// (lower case); empty when the edit writes no value it adjusts.
QString AdjustedName(const EditedValue& edit);

// Keeps the items (numbered from 1) for which `keep` holds, in their order.
void KeepErrors(cvdata::ICvErrors& errors, const std::function<bool(int32_t index, const cvdata::ICvError& item)>& keep);

// Drops repeated items and the adjustment items of values other than the
// edited one; the other items keep their order.
void KeepOwnAdjustments(cvdata::ICvErrors& errors, const EditedValue& edit);

} // namespace scansetup
