#pragma once
// The point-table documents: frequency list, limit line, transducer factor.
#include "CvDocumentBase.h"
#include "ICvFrequencyList.h"
#include "ICvLimitLine.h"
#include "ICvTransducerFactor.h"

namespace cvdata::detail {

inline constexpr int32_t kMaxTablePoints = 2000;
// Frequencies and levels (|level| or |factor| in dB) keep to kMaxFrequency
// and kMaxLevel of CvFileRules.h.

// Interpolated value of a sorted point table at f (undefined outside it).
// logFrequency: linear in log10(f); otherwise linear in f.  At a step (two
// points at one frequency) f itself takes the first point's value.
double InterpolatePoints(const ICvPointList& pts, double f, bool logFrequency);

// Unit name as stored in files ("" for none) and back (-1 unknown).
QString UnitFileName(int32_t code);
int32_t UnitFromFileName(const QString& name);

// Level units a limit line or a transducer (as the unit it turns levels into) accepts.
CvPtr<ICvList> LevelUnitList();

} // namespace cvdata::detail
