// The report fields the measurement window answers itself; every other
// field, and every set, goes on to the measurement.
#include "frmMeasurement.h"

#include "MeasurementLogic.h"
#include "ScanGraph.h"
#include "WindowFactory.h"

#include <GridWidget.h>
#include <modEnumTexts.h>
#include <modRegistry.h>

#include <QScopedValueRollback>
#include <QTemporaryFile>

using namespace measurement;

namespace {

// Twips per unit of a scale-mode code; 0 (none given) counts as twips.
double TwipsPerUnit(int32_t unit)
{
    switch (unit) {
    case 2: return 20.0;                // points
    case 3: return 15.0;                // pixels
    case 5: return 1440.0;              // inches
    case 6: return 1440.0 / 25.4;       // millimetres
    case 7: return 1440.0 / 2.54;       // centimetres
    default: return 1.0;                // twips
    }
}

// A pl_ or da_ row outside the rows answers Empty.
bool inside(long index, long count)
{
    return index >= 1 && index <= count;
}

} // namespace

QVariant frmMeasurement::Value(cvdata::ReportField& field)
{
    const QString& key = field.Key();
    const auto m = mobjData;
    if (!m)
        return {};
    if (key == QLatin1String("sg_image"))
        return ScanGraphPicture(field);
    if (key == QLatin1String("pl_mode"))
        return modUtility::GetPeakListEnumText(m->PeakListMode());
    if (key == QLatin1String("pl_count"))
        return static_cast<int32_t>(m_gexPeakList->ItemCount());
    static const QStringList rowKeys = {QStringLiteral("pl_trace"), QStringLiteral("pl_frequency"),
                                        QStringLiteral("pl_level"), QStringLiteral("pl_limit"),
                                        QStringLiteral("pl_delta"), QStringLiteral("pl_refoff"),
                                        QStringLiteral("pl_comment")};
    const int column = rowKeys.indexOf(key) + 1;
    if (column > 0) {
        if (!inside(field.Index, m_gexPeakList->RowCount()))
            return {};
        const corvana::GridRowData row = m_gexPeakList->GetRowData(field.Index);
        if (column == 1 || column == 7)
            return row.CellText(column);
        return row.Value(column).toDouble();
    }
    if (key == QLatin1String("y_unit"))
        return m->LevelUnit();
    if (key == QLatin1String("ps_type"))
        return modUtility::GetSearchModeText(m->AnalysisSettings()->PeakSearchMode());
    if (key == QLatin1String("ps_count"))
        return m->AnalysisSettings()->MaxPeaks();
    if (key == QLatin1String("ps_margin"))
        return m->AnalysisSettings()->AcceptanceMargin();
    if (key == QLatin1String("ps_peakx"))
        return m->AnalysisSettings()->PeakExcursion();
    if (key == QLatin1String("da_count"))
        return m->TracePointCount(1);
    static const QStringList dataKeys = {QStringLiteral("da_freq"), QStringLiteral("da_trac1"),
                                         QStringLiteral("da_trac2"), QStringLiteral("da_trac3")};
    const int dataColumn = dataKeys.indexOf(key);
    if (dataColumn >= 0) {
        // Index counts the data points from 1, as every repeated block does.
        const int32_t point = field.Index - 1;
        if (point < 0 || point >= m->TracePointCount(1) || dataColumn > m->ColumnCount())
            return {};
        return m->ScanValue(point, dataColumn);
    }
    if (key == QLatin1String("filename"))
        return windowTitle();
    return m->Value(field);
}

void frmMeasurement::setValue(cvdata::ReportField& field, const QVariant& value)
{
    if (mobjData)
        mobjData->setValue(field, QVariant(value));
}

QVariant frmMeasurement::ScanGraphPicture(const cvdata::ReportField& request)
{
    const auto& toRtf = docwindow::neighbourServices().rtfPictureFromFile;
    // The picture is drawn with the window's events going on: a close
    // clicked meanwhile is refused as during a binding, so the window is
    // still there when the drawing returns.
    const QScopedValueRollback<bool> keepOpen(mblnBusy, true);

    const double perUnit = TwipsPerUnit(request.Unit);
    cvdata::ReportField heightRequest;
    heightRequest.Name = QStringLiteral("sg_height");
    heightRequest.Index = 0;
    heightRequest.Unit = request.Unit == 0 ? 1 : request.Unit;
    heightRequest.Width = 0;
    heightRequest.Height = 0;
    heightRequest.Multiplier = 0;
    const double height = float(mobjData->Value(heightRequest).toDouble());
    const int W = int(RoundHalfEven(request.Width * perUnit / 15.0));
    const int H = int(RoundHalfEven(height * perUnit / 15.0));
    if (W <= 0 || H <= 0)
        throw corvana::CorvanaError(5, QStringLiteral("Invalid picture size"), QStringLiteral("frmMeasurement.Value"));

    QTemporaryFile picture(modRegistry::GetDataFolder() + QStringLiteral("~picXXXXXX.png"));
    if (!picture.open())
        throw corvana::CorvanaError(75, picture.fileName(), QStringLiteral("frmMeasurement.Value"));
    picture.close();
    m_graph->DrawReportPicture(picture.fileName(), QSize(W, H));
    if (!toRtf)
        return {};
    // HIMETRIC (0.01 mm) of the picture at the screen's 96 pixels per inch.
    const int himetricW = int(RoundHalfEven(W * 2540.0 / 96.0));
    const int himetricH = int(RoundHalfEven(H * 2540.0 / 96.0));
    return toRtf(picture.fileName(), W, H, himetricW, himetricH);
}
