/*
 * Keeps tables of frequency points as documents: a detector frequency list, a limit line and a
 * transducer factor. A shared template owns the point list and does the reading, writing, checking
 * and copying, while virtual hooks let a concrete table set its value range and whether two points
 * may share a frequency. The two level tables add a title, a unit and an interpolation mode, and
 * answer lookups through InterpolatePoints. File reading reports bad content by throwing
 * CvFileProblem, whereas setters and Validate record errors on the document. Lookups rely on
 * ascending frequencies, which Validate checks but a lookup does not.
 */
#include "CvTables.h"

#include <cmath>

#include "CvInternal.h"

namespace cvdata::detail {

// Looks up the value at f by walking neighbouring pairs; items count from 1. There is no
// extrapolation: a frequency below the first or above the last point gives kUndefinedValue, as
// does an empty list.
double InterpolatePoints(const ICvPointList& pts, double f, bool logFrequency) {
    const int32_t n = pts.Count();
    if (n == 0 || IsUndefined(f)) return kUndefinedValue;
    for (int32_t i = 1; i <= n; ++i) {
        auto a = pts.Item(i);
        // An exact hit returns the stored value without arithmetic. Where two points share a
        // frequency to form a step, the first of them wins.
        if (a->Frequency() == f) return a->Value();
        if (i == n) break;
        auto b = pts.Item(i + 1);
        const double fa = a->Frequency(), fb = b->Frequency();
        // Strict bounds mean fb > fa here, so the divisions below cannot be by zero; a step pair
        // never matches.
        if (f > fa && f < fb) {
            const double va = a->Value(), vb = b->Value();
            if (IsUndefined(va) || IsUndefined(vb)) return kUndefinedValue;
            double t;
            // With points (10, 40) and (1000, 60), f = 100 gives t = 0.5 and the result 50 on the
            // log scale; linearly t = 90/990, about 0.091, and the result is about 41.8. A lower
            // point at 0 has no logarithm, so that segment is interpolated linearly.
            if (logFrequency && fa > 0) t = (std::log10(f) - std::log10(fa)) / (std::log10(fb) - std::log10(fa));
            else t = (f - fa) / (fb - fa);
            return va + t * (vb - va);
        }
    }
    return kUndefinedValue;
}

QString UnitFileName(int32_t code) {
    static const auto units = NewUnits();
    units->setMicroMode(true);   // plain "u" in files: one spelling
    return units->UnitName(code);
}

// Separates "no unit" from "not recognised": an empty name gives unit::None, while a name that
// UnitCode maps to unit::None gives -1. Callers must test for the negative result before storing
// the code.
int32_t UnitFromFileName(const QString& name) {
    if (name.isEmpty()) return unit::None;
    static const auto units = NewUnits();
    const int32_t c = units->UnitCode(name);
    return c == unit::None ? -1 : c;
}

// Builds a new list on each call. It serves both as the choice offered by AllowedUnits and as the
// test in allowed(), so a unit added here is accepted by setters and file reading too.
CvPtr<ICvList> LevelUnitList() {
    auto units = NewUnits();
    auto l = std::make_shared<CvList>();
    for (int32_t c : {unit::dBuV, unit::dBuV_m, unit::dBuA, unit::dBuA_m, unit::dBpT, unit::dBm, unit::dB})
        l->Add(c, units->UnitName(c));
    return l;
}

namespace {

// Shared body of the three point tables.
template <class Iface>
class CvPointTable : public CvDocumentBase, public Iface {
public:
    CvPointTable(CvDocumentKind kind, const char* ext, const char* name)
        : CvDocumentBase(kind, QString::fromLatin1(ext), QString::fromLatin1(name)),
          m_points(std::make_shared<CvPointList>(kMaxTablePoints, changeHook())) {}

    // Hands out the table's own list, not a copy, so edits made through it change this document.
    CvPtr<ICvPointList> Points() const override { return m_points; }

protected:
    // Value range of a point's value, and whether points may share a frequency.
    virtual double minValue() const { return -kMaxLevel; }
    virtual double maxValue() const { return kMaxLevel; }
    // A frequency list's point without detector holds the no-value mark.
    virtual bool valueMayBeUndefined() const { return false; }
    // True lets two neighbouring points share a frequency, which expresses a vertical jump in the
    // curve.
    virtual bool stepsAllowed() const { return true; }
    virtual bool integralValues() const { return false; }

    void writePoints(CvTextWriter& w) const {
        for (int32_t i = 1; i <= m_points->Count(); ++i) {
            auto p = m_points->Item(i);
            w.record(QStringLiteral("point")).num(p->Frequency()).num(p->Value());
        }
    }
    // Adds one point from a file record. The undefined mark is tested before any range check,
    // because it would otherwise be judged as a detector code or level.
    void readPoint(const CvRecord& r) {
        r.expectCount(2);
        const double f = r.number(0, 0, kMaxFrequency);
        const bool none = valueMayBeUndefined() && IsUndefined(r.number(1));
        // A level or factor follows the one rule of every reader (CvFileRules.h).
        const double v = none ? kUndefinedValue
                         : integralValues() ? double(r.integer(1, int64_t(minValue()), int64_t(maxValue())))
                                            : r.level(1);
        // Checked before Add so that an overfull file fails with its line number and the number of
        // the point that did not fit.
        if (m_points->Count() >= m_points->MaxCount())
            throw CvFileProblem{err::FileValueRange, r.line,
                                QStringLiteral("point %1 (at most %2)").arg(m_points->Count() + 1).arg(m_points->MaxCount())};
        m_points->Add(f, v);
    }

    // The editors check a typed frequency with values False (a new point
    // has no value yet) and the whole table with values True.
    bool validatePoints(bool values) {
        // Checking goes on after a bad row, so one call reports the problems of the whole table.
        bool ok = true;
        const int32_t n = m_points->Count();
        if (n == 0) {
            addError(err::PointCount, QStringLiteral("Validate"), {QStringLiteral("0")});
            return false;
        }
        // Below any accepted frequency, so the first good row cannot fail the order check.
        double prev = -1;
        for (int32_t i = 1; i <= n; ++i) {
            auto p = m_points->Item(i);
            const double f = p->Frequency(), v = p->Value();
            const QString row = QString::number(i);
            if (IsUndefined(f) || f <= 0 || f > kMaxFrequency) {
                addError(err::RowValueRefused, QStringLiteral("Validate"), {row, QStringLiteral("frequency")});
                ok = false;
                // Leaves prev at the last usable frequency. For 10, 0, 5 row 2 is refused for its
                // frequency and row 3 is still compared with 10 and reported as out of order.
                continue;
            }
            if (values && ((IsUndefined(v) && !valueMayBeUndefined()) ||
                           (!IsUndefined(v) && (v < minValue() || v > maxValue() || (integralValues() && v != std::floor(v)))))) {
                addError(err::RowValueRefused, QStringLiteral("Validate"), {row, QStringLiteral("value")});
                ok = false;
            }
            if (f < prev || (f == prev && !stepsAllowed())) {
                addError(err::PointOrder, QStringLiteral("Validate"), {row});
                ok = false;
            }
            // Moves on even after an order error, so 10, 5, 7 reports only row 2.
            prev = f;
        }
        return ok;
    }

    // Fills the existing list instead of replacing the pointer, so lists already handed out by
    // Points() stay attached to this table.
    void copyPoints(const CvPointTable& o) { m_points->CopyFrom(*o.m_points); }

    CvPtr<CvPointList> m_points;
};

// Here a point's value is a detector code, a whole number from 0 to 5, or undefined while no
// detector is chosen. Frequencies must rise strictly.
class CvFrequencyList final : public CvPointTable<ICvFrequencyList> {
public:
    CvFrequencyList() : CvPointTable(CvDocumentKind::FrequencyList, "pkl", "FrequencyList") {}
    int16_t DetectorCodes() const override { return 5; }
    bool Validate(bool values) override { return validatePoints(values); }

protected:
    double minValue() const override { return 0; }
    double maxValue() const override { return DetectorCodes(); }
    bool stepsAllowed() const override { return false; }
    bool integralValues() const override { return true; }
    bool valueMayBeUndefined() const override { return true; }
    void writeBody(CvTextWriter& w, const QString&) const override { writePoints(w); }
    void readBody(const CvParsed& parsed, const QString&) override {
        for (const auto& r : parsed.records) {
            if (r.keyword == u"point") readPoint(r);
            else throw CvFileProblem{err::FileFormat, r.line, QStringLiteral("unknown record ") + Piece(r.keyword)};
        }
    }
    std::shared_ptr<CvDocumentBase> makeEmpty() const override { return std::make_shared<CvFrequencyList>(); }
    // The unchecked cast requires o to be a CvFrequencyList.
    void copyContentFrom(const CvDocumentBase& o) override { copyPoints(static_cast<const CvFrequencyList&>(o)); }
};

// Limit line and transducer factor: a title, a unit and an interpolation.
template <class Iface>
class CvLevelTable : public CvPointTable<Iface> {
    using Base = CvPointTable<Iface>;

public:
    using Base::Base;
    QString Title() const override { return m_title; }
    void setTitle(const QString& t) override {
        if (t != m_title) { m_title = t; this->touch(); }
    }
    int32_t Unit() const override { return m_unit; }
    // unit::None is accepted although it is not in the allowed list, so a unit can be cleared. A
    // refused code records an error and leaves the old unit in place.
    void setUnit(int32_t code) override {
        if (code != unit::None && !allowed(code)) {
            this->addError(err::ValueRefused, QStringLiteral("Unit"), {QStringLiteral("unit"), QString::number(code)});
            return;
        }
        if (code != m_unit) { m_unit = code; this->touch(); }
    }
    int32_t Interpolation() const override { return m_interpolation; }
    void setInterpolation(int32_t mode) override {
        if (mode != 0 && mode != 1) {
            this->addError(err::ValueRefused, QStringLiteral("Interpolation"), {QStringLiteral("interpolation"), QString::number(mode)});
            return;
        }
        if (mode != m_interpolation) { m_interpolation = mode; this->touch(); }
    }
    CvPtr<ICvList> AllowedUnits() const override { return LevelUnitList(); }
    bool Validate(bool values) override { return this->validatePoints(values); }

protected:
    bool allowed(int32_t code) const {
        auto l = LevelUnitList();
        for (int32_t i = 1; i <= l->Count(); ++i)
            if (l->Item(i)->Value().toInt() == code) return true;
        return false;
    }
    // Mode 0 interpolates over the logarithm of frequency, mode 1 over frequency itself.
    double valueAt(double f) const { return InterpolatePoints(*this->m_points, f, m_interpolation == 0); }
    void writeBody(CvTextWriter& w, const QString&) const override {
        w.record(QStringLiteral("title")).text(m_title);
        w.record(QStringLiteral("unit")).text(UnitFileName(m_unit));
        w.record(QStringLiteral("interpolation")).integer(m_interpolation);
        this->writePoints(w);
    }
    // Records may come in any order, and a repeated title, unit or interpolation overwrites the
    // earlier one. Fields are assigned directly, since a bad value must stop the load by throwing
    // rather than be recorded as a setter error.
    void readBody(const CvParsed& parsed, const QString&) override {
        for (const auto& r : parsed.records) {
            if (r.keyword == u"title") { r.expectCount(1); m_title = r.text(0); }
            else if (r.keyword == u"unit") {
                r.expectCount(1);
                const int32_t c = UnitFromFileName(r.text(0));
                if (c < 0 || (c != unit::None && !allowed(c)))
                    throw CvFileProblem{err::FileValueRange, r.line, QStringLiteral("unknown unit")};
                m_unit = c;
            } else if (r.keyword == u"interpolation") { r.expectCount(1); m_interpolation = r.integer(0, 0, 1); }
            else if (r.keyword == u"point") this->readPoint(r);
            else throw CvFileProblem{err::FileFormat, r.line, QStringLiteral("unknown record ") + Piece(r.keyword)};
        }
    }
    void copyContentFrom(const CvDocumentBase& o) override {
        // A document of another kind makes the reference cast throw std::bad_cast before any field
        // has changed.
        const auto& other = dynamic_cast<const CvLevelTable&>(o);
        m_title = other.m_title;
        m_unit = other.m_unit;
        m_interpolation = other.m_interpolation;
        this->copyPoints(other);
    }
    QString m_title;
    int32_t m_unit = unit::None;
    int32_t m_interpolation = 0;
};

class CvLimitLine final : public CvLevelTable<ICvLimitLine> {
public:
    CvLimitLine() : CvLevelTable(CvDocumentKind::LimitLine, "lim", "LimitLine") {}
    double LevelAt(double f) const override { return valueAt(f); }

protected:
    std::shared_ptr<CvDocumentBase> makeEmpty() const override { return std::make_shared<CvLimitLine>(); }
};

class CvTransducerFactor final : public CvLevelTable<ICvTransducerFactor> {
public:
    CvTransducerFactor() : CvLevelTable(CvDocumentKind::TransducerFactor, "tdf", "TransducerFactor") {}
    double FactorAt(double f) const override { return valueAt(f); }

protected:
    std::shared_ptr<CvDocumentBase> makeEmpty() const override { return std::make_shared<CvTransducerFactor>(); }
};

} // namespace

CvPtr<ICvFrequencyList> makeFrequencyList() { return std::make_shared<CvFrequencyList>(); }
CvPtr<ICvLimitLine> makeLimitLine() { return std::make_shared<CvLimitLine>(); }
CvPtr<ICvTransducerFactor> makeTransducerFactor() { return std::make_shared<CvTransducerFactor>(); }

} // namespace cvdata::detail
