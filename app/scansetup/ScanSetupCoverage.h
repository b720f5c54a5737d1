#pragma once
// Whether a transducer set may be used with a scan: one of its ranges must
// cover the whole scan (1 Hz of slack at either end), unless the receiver
// family needs no check; and the box text that explains a refusal.
#include <QLocale>
#include <QString>

#include <utility>
#include <vector>

namespace scansetup {

// Receiver families whose device type name holds "VALO" or "TAMO" (any case).
bool CoverageExempt(const QString& deviceTypeName);

// True when one set range alone covers scanStart..scanStop: its start below
// scanStart + 1 Hz and its stop above scanStop - 1 Hz (both strict).
bool SetCoversScan(double scanStart, double scanStop, const std::vector<std::pair<double, double>>& setRanges);

// The refusal message, frequencies in MHz as general numbers of the locale.
QString CoverageRefusalText(const QString& setBaseName, double scanStartHz, double scanStopHz,
                            const QLocale& locale = QLocale());

} // namespace scansetup
