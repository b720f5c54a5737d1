#pragma once
#include "CvTypes.h"

namespace cvdata {

// The record through which a report asks for one field.  The two callers'
// records are one struct: `Name` is also reachable as `Key` and `SiUnit` as
// `SIUnit` (ReportFieldRequest is the same type).
// Unit codes of Width/Height: 0 none, 1 twips, 2 points, 3 pixels, 5 inches,
// 6 millimetres, 7 centimetres.
struct ReportField {
    QString Name;
    int32_t Index = -1;          // row of a repeated block, from 1; -1 none
    int32_t Unit = 1;
    double Width = 0;
    double Height = 0;
    QString Format;
    double Multiplier = 1.0;
    QString SiUnit;
    int16_t Decimals = 0;
    bool Visible = true;

    QString& Key() { return Name; }
    const QString& Key() const { return Name; }
    QString& SIUnit() { return SiUnit; }
    const QString& SIUnit() const { return SiUnit; }
};
using ReportFieldRequest = ReportField;

// The report interface: implemented by the measurement window and by the
// measurement.  A key nobody knows gives an invalid QVariant (Empty).
class ICvReport {
public:
    virtual ~ICvReport() = default;
    virtual QVariant Value(ReportField& field) = 0;
    virtual void setValue(ReportField& field, const QVariant& value) = 0;
};

} // namespace cvdata
