#include "MeasurementLibrary.h"

#include "CvFactory.h"
#include "CvMeasurement.h"
#include "CvSegments.h"
#include "CvSortTable.h"

namespace cvdata {

void installMeasurementLibrary()
{
    setMeasurementCreator([] { return std::make_shared<cvmeas::CvMeasurement>(); });
    setSubrangeListCreator([] { return std::make_shared<cvmeas::CvSubrangeList>(); });
    setSortTableCreator([] { return std::make_shared<cvmeas::CvSortTable>(); });
}

} // namespace cvdata
