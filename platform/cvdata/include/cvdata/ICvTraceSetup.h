#pragma once
#include "ICvFileList.h"

namespace cvdata {

// Detector bits of ICvTraceSetup.Detector / FinalDetector (0 = none).
namespace detector {
inline constexpr int32_t Peak = 1 << 0;
inline constexpr int32_t QuasiPeak = 1 << 1;
inline constexpr int32_t Average = 1 << 2;
inline constexpr int32_t RMS = 1 << 3;
inline constexpr int32_t CISPRAverage = 1 << 4;
inline constexpr int32_t CISPRRMS = 1 << 5;
inline constexpr int32_t MinPeak = 1 << 6;
inline constexpr int32_t Sample = 1 << 7;
inline constexpr int32_t AutoPeak = 1 << 8;
inline constexpr int32_t RMSAverage = 1 << 9;
inline constexpr int32_t AllBits = (1 << 10) - 1;
} // namespace detector

class ICvTraceSetup {
public:
    virtual ~ICvTraceSetup() = default;
    virtual int32_t Detector() const = 0;
    virtual void setDetector(int32_t bits) = 0;
    virtual int32_t FinalDetector() const = 0;
    virtual void setFinalDetector(int32_t bits) = 0;
    // The trace's limit-line files in column order (at most three).
    virtual CvPtr<ICvFileList> LimitLineFiles() const = 0;
};

} // namespace cvdata
