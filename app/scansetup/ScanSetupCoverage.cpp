/*
 * Decides from plain numbers and names whether a transducer set fits a scan, and words the
 * refusal. The two checks and the text do not call each other; the caller combines them and passes
 * the text its frequencies in Hz.
 */
#include "ScanSetupCoverage.h"

namespace scansetup {

bool CoverageExempt(const QString& deviceTypeName)
{
    return deviceTypeName.contains(QLatin1String("VALO"), Qt::CaseInsensitive)
        || deviceTypeName.contains(QLatin1String("TAMO"), Qt::CaseInsensitive);
}

bool SetCoversScan(double scanStart, double scanStop, const std::vector<std::pair<double, double>>& setRanges)
{
    // Ranges are tested one at a time, so two that cover the scan together still fail, as does an
    // empty list. For a scan from 150000, a start of 150000.5 passes and 150001 does not.
    for (const auto& [start, stop] : setRanges)
        if (start < scanStart + 1 && stop > scanStop - 1)
            return true;
    return false;
}

namespace {

// A general number: up to 15 significant digits, no group separators.
QString GeneralNumber(double value, const QLocale& locale)
{
    // A copy is changed, so the caller's locale keeps its separators.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', 15);
}

} // namespace

QString CoverageRefusalText(const QString& setBaseName, double scanStartHz, double scanStopHz, const QLocale& locale)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Referenced Transducer Set  '") + setBaseName + QStringLiteral(" ':") + crlf + crlf
        + QStringLiteral("There is not a single range inside which covers the whole frequency range ") + crlf
        + QStringLiteral("( ") + GeneralNumber(scanStartHz * 0.000001, locale) + QStringLiteral(" MHz  -  ")
        + GeneralNumber(scanStopHz * 0.000001, locale) + QStringLiteral(" MHz ) ")
        + QStringLiteral("of this scan/sweep definition !") + crlf + crlf
        + QStringLiteral("The transducer set cannot be used !") + crlf + crlf
        + QStringLiteral("Alternatively you may split up the test into several ones, ") + crlf
        + QStringLiteral("according to the currently selected transducer set.") + crlf + crlf;
}

} // namespace scansetup
