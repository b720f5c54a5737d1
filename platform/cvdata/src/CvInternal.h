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
} // namespace cvdata::detail
