#pragma once
// Creation by class.  Every object of the component is created here; the
// callers never name an implementation class.
#include <functional>

#include "ICvApplication.h"
#include "ICvErrors.h"
#include "ICvFrequencyList.h"
#include "ICvLimitLine.h"
#include "ICvList.h"
#include "ICvReceiver.h"
#include "ICvScanSetup.h"
#include "ICvTransducerFactor.h"
#include "ICvTransducerSet.h"
#include "ICvUnits.h"

namespace cvdata {

class ICvMeasurement;
class ICvSubrangeList;
class ICvSortTable;

CvPtr<ICvApplication> NewApplication();
// A receiver set to the built-in simulated test receiver.
CvPtr<ICvReceiver> NewReceiver();
CvPtr<ICvErrors> NewErrors();
CvPtr<ICvList> NewList();
CvPtr<ICvUnits> NewUnits();
CvPtr<ICvScanSetup> NewScanSetup();
CvPtr<ICvFrequencyList> NewFrequencyList();
CvPtr<ICvLimitLine> NewLimitLine();
CvPtr<ICvTransducerFactor> NewTransducerFactor();
CvPtr<ICvTransducerSet> NewTransducerSet();

// Whether the receiver can be reached.  Unreachable, every ICvDevice
// setConnected(true) fails, whatever the method and address: the device stays
// disconnected with error items (err::Communication "method,address", then
// err::ReceiverNotConnected) in its Errors and in the receiver's.  Tests
// switch it with setReceiverReachable; by hand the environment variable
// CORVANA_SIM_UNREACHABLE=1 starts the program with the receiver unreachable.
// The setter wins over the variable; clearReceiverReachable() goes back to it.
void setReceiverReachable(bool reachable);
void clearReceiverReachable();
bool ReceiverReachable();

// The measurement family lives in a library of its own, which installs its
// creators here (cvdata::installMeasurementLibrary() does that); without them
// these throw err::ObjectMissing.
CvPtr<ICvMeasurement> NewMeasurement();
CvPtr<ICvSubrangeList> NewSubrangeList();
CvPtr<ICvSortTable> NewSortTable();

using MeasurementCreator = std::function<CvPtr<ICvMeasurement>()>;
using SubrangeListCreator = std::function<CvPtr<ICvSubrangeList>()>;
using SortTableCreator = std::function<CvPtr<ICvSortTable>()>;
void setMeasurementCreator(MeasurementCreator creator);
void setSubrangeListCreator(SubrangeListCreator creator);
void setSortTableCreator(SortTableCreator creator);

// A new document of a kind, as the main window's "New" creates it.
CvPtr<ICvDocument> NewDocument(CvDocumentKind kind);
// Creation by class name ("XCvData.ScanSetup", "XCvData.Units" ...); the
// name without the "XCvData." prefix works too.  Unknown: err::ObjectMissing.
// The result must be cast to the interface the name stands for, e.g.
// std::static_pointer_cast<ICvUnits>(CreateObject("XCvData.Units")).
std::shared_ptr<void> CreateObject(const QString& className);

} // namespace cvdata
