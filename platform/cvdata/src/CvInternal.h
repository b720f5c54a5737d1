#pragma once
// Creators of the implementation classes, one per source file.
#include "CvFactory.h"

namespace cvdata::detail {
CvPtr<ICvApplication> makeApplication();
CvPtr<ICvReceiver> makeReceiver();
CvPtr<ICvUnits> makeUnits();
CvPtr<ICvScanSetup> makeScanSetup();
CvPtr<ICvFrequencyList> makeFrequencyList();
CvPtr<ICvLimitLine> makeLimitLine();
CvPtr<ICvTransducerFactor> makeTransducerFactor();
CvPtr<ICvTransducerSet> makeTransducerSet();

// Whether a referenced file loads as the given (new) document; when not, the
// reasons are appended to `into` (a list refuses the file then).
inline bool FileLoadsAs(ICvDocument& doc, const QString& path, ICvErrors& into) {
    if (doc.Load(path)) return true;
    into.Append(*doc.Errors());
    return false;
}
} // namespace cvdata::detail
