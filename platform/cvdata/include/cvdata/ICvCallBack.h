#pragma once
#include "CvTypes.h"

namespace cvdata {

// Kinds of ICvCallBack.FileChanged.
namespace filechanged {
inline constexpr int32_t TraceData = 4;   // data: QVariantList{first, last, CvScanData}
} // namespace filechanged

// Implemented by the measurement window and registered with
// ICvMeasurement::setCallBack; every kind other than 4 reports an error.
class ICvCallBack {
public:
    virtual ~ICvCallBack() = default;
    virtual void FileChanged(int32_t kind, const QVariant& data) = 0;
};

} // namespace cvdata
