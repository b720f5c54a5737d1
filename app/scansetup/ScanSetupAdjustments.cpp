#include "ScanSetupAdjustments.h"

#include <CvData.h>
#include <CvFactory.h>

#include <set>
#include <utility>

namespace scansetup {

QString AdjustedName(const EditedValue& edit)
{
    if (edit.control == QLatin1String("gexMeasurement")) {
        QString name;
        switch (edit.column) {
        case 1: name = QStringLiteral("start frequency"); break;
        case 2: name = QStringLiteral("stop frequency"); break;
        case 3:
            name = edit.measurementMode != 0 ? QStringLiteral("sweep points")
                   : edit.stepMode == 1      ? QStringLiteral("step percent")
                                             : QStringLiteral("step frequency");
            break;
        case 4: name = QStringLiteral("resolution bandwidth"); break;
        case 5: name = QStringLiteral("measurement time"); break;
        case 6: name = QStringLiteral("attenuation"); break;
        case 7: name = QStringLiteral("preamplifier"); break;
        case 8: name = QStringLiteral("input"); break;
        case 9: name = QStringLiteral("preselector"); break;
        case 10: name = QStringLiteral("reference level"); break;
        default: return {};
        }
        return name + QStringLiteral(" of range %1").arg(edit.row);
    }
    if (edit.control == QLatin1String("txtYMin"))
        return QStringLiteral("y axis minimum");
    if (edit.control == QLatin1String("txtYMax"))
        return QStringLiteral("y axis maximum");
    if (edit.control == QLatin1String("txtFinalMTime"))
        return QStringLiteral("final measurement time");
    if (edit.control == QLatin1String("cmbProtectAttenuate"))
        return QStringLiteral("protective attenuation");
    return {};
}

void KeepErrors(cvdata::ICvErrors& errors, const std::function<bool(int32_t, const cvdata::ICvError&)>& keep)
{
    auto kept = cvdata::NewErrors();
    bool dropped = false;
    for (int32_t i = 1; i <= errors.Count(); ++i) {
        const auto item = errors.Item(i);
        if (keep(i, *item))
            kept->Add(item->Number(), item->Source(), item->Description(), item->HelpFile());
        else
            dropped = true;
    }
    if (!dropped)
        return;
    errors.Clear();
    errors.Append(*kept);
}

void KeepOwnAdjustments(cvdata::ICvErrors& errors, const EditedValue& edit)
{
    const QString own = AdjustedName(edit);
    std::set<std::pair<int32_t, QString>> seen;
    KeepErrors(errors, [&](int32_t, const cvdata::ICvError& item) {
        const QString description = item.Description();
        if (!seen.insert({item.Number(), description}).second)
            return false;
        return item.Number() != cvdata::err::ValueAdjusted
               || description.section(QLatin1Char(','), 0, 0).compare(own, Qt::CaseInsensitive) == 0;
    });
}

} // namespace scansetup
