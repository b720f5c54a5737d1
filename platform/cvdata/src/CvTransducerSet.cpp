// The transducer set document.
#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include "CvInternal.h"
#include "CvTables.h"

namespace cvdata::detail {
namespace {

// Insert raises an error at this bound, whereas readBody tests it first so that the problem is
// reported with its line.
inline constexpr int32_t kMaxSetRanges = 20;
// A range record in a file so carries at most six values: two edges and four paths.
inline constexpr int32_t kMaxFactorFiles = 4;

// Checks a factor file before a range takes it (false: refused, and why is
// recorded by the checker).
using FileAcceptor = std::function<bool(const QString&)>;

// One frequency range and the factor files that apply in it. The setters accept any value and
// report each call through the hook; whether start lies below stop is judged later, by UpdateRange
// and Validate.
class CvSetRange final : public ICvSetRange {
public:
    CvSetRange(double start, double stop, std::function<void()> hook, const FileAcceptor& accept)
        : m_start(start), m_stop(stop), m_hook(hook), m_files(std::make_shared<CvFileList>(kMaxFactorFiles, hook)) {
        m_files->setAcceptor(accept);
    }
    double StartFrequency() const override { return m_start; }
    void setStartFrequency(double hz) override { m_start = hz; m_hook(); }
    double StopFrequency() const override { return m_stop; }
    void setStopFrequency(double hz) override { m_stop = hz; m_hook(); }
    CvPtr<ICvFileList> FactorFiles() const override { return m_files; }
    // The concrete list, which copyFrom needs to fill a new range from an existing one.
    CvFileList& files() { return *m_files; }

private:
    double m_start, m_stop;
    std::function<void()> m_hook;
    CvPtr<CvFileList> m_files;
};

// Ranges are indexed from 1 and held by shared pointers, so one that a caller still holds survives
// its removal from the list.
class CvSetRangeList final : public ICvSetRangeList {
public:
    CvSetRangeList(std::function<void()> hook, FileAcceptor accept)
        : m_hook(std::move(hook)), m_accept(std::move(accept)) {}
    int32_t Count() const override { return int32_t(m_items.size()); }
    int32_t MaxCount() const override { return kMaxSetRanges; }
    CvPtr<ICvSetRange> Item(int32_t index) const override {
        CheckIndex(index, Count(), "SetRangeList.Item");
        return m_items[size_t(index - 1)];
    }
    CvPtr<ICvSetRange> Add(double start, double stop) override { return Insert(start, stop, Count() + 1); }
    // Accepts 1 to Count() + 1: with three ranges, 4 appends and 2 puts the new one before the
    // present second. The hook runs last, when the list is complete.
    CvPtr<ICvSetRange> Insert(double start, double stop, int32_t index) override {
        if (Count() >= kMaxSetRanges) Raise(err::ListFull, QString::number(kMaxSetRanges), QStringLiteral("SetRangeList.Add"));
        CheckIndex(index, Count() + 1, "SetRangeList.Insert");
        auto r = std::make_shared<CvSetRange>(start, stop, m_hook, m_accept);
        m_items.insert(m_items.begin() + (index - 1), r);
        m_hook();
        return r;
    }
    void Remove(int32_t index) override {
        CheckIndex(index, Count(), "SetRangeList.Remove");
        m_items.erase(m_items.begin() + (index - 1));
        m_hook();
    }
    void Clear() override {
        // Clearing an empty list changes nothing and so reports nothing.
        if (m_items.empty()) return;
        m_items.clear();
        m_hook();
    }
    // Does no index check; callers must keep to 1..Count(). The reference holds only as long as
    // the range stays in the list.
    CvSetRange& at(int32_t index) { return *m_items[size_t(index - 1)]; }
    // Builds new ranges instead of sharing them, with this list's own hook and acceptor, so a
    // later edit to a copy reports to this set and leaves the source alone. The list does not call
    // its hook for the copy.
    void copyFrom(const CvSetRangeList& o) {
        m_items.clear();
        for (const auto& r : o.m_items) {
            auto c = std::make_shared<CvSetRange>(r->StartFrequency(), r->StopFrequency(), m_hook, m_accept);
            c->files().CopyFrom(*r->FactorFiles());
            m_items.push_back(c);
        }
    }

private:
    std::function<void()> m_hook;
    FileAcceptor m_accept;
    std::vector<CvPtr<CvSetRange>> m_items;
};

class CvTransducerSet;
// Lets a range handed out outlive its set: the set clears it when it dies.
struct SetOwner {
    // Not an owning pointer. The acceptor in each range shares this holder and looks here before
    // it calls the set.
    CvTransducerSet* set = nullptr;
};

// Sums the factors of the range a frequency falls into. Factor files are loaded on first use and
// kept in m_cache by path until Reset, UpdateRange or a content copy clears it, so a file changed
// on disk is not seen before then.
class CvTransducerSet final : public CvDocumentBase, public ICvTransducerSet {
public:
    CvTransducerSet()
        : CvDocumentBase(CvDocumentKind::TransducerSet, QStringLiteral("tds"), QStringLiteral("TransducerSet")),
          m_owner(std::make_shared<SetOwner>()),
          m_ranges(std::make_shared<CvSetRangeList>(changeHook(), [o = m_owner](const QString& path) {
              // Captures the holder and not this, because ranges can outlive the set. Once the set
              // is gone, any path is accepted without a check.
              return !o->set || o->set->acceptFactorFile(path);
          })) {
        m_owner->set = this;
    }
    ~CvTransducerSet() override { m_owner->set = nullptr; }

    // A range takes a factor file only when it loads as a transducer factor,
    // as a trace takes only limit lines that load; a file read from the
    // set's own file is checked by afterLoad instead (it may be missing).
    bool acceptFactorFile(const QString& path) {
        // The factor loaded for this test is thrown away; it does not enter m_cache.
        return m_reading || FileLoadsAs(*NewTransducerFactor(), path, *Errors());
    }

    QString Name() const override { return m_name; }
    void setName(const QString& n) override { if (n != m_name) { m_name = n; touch(); } }
    int32_t Unit() const override { return m_unit; }
    void setUnit(int32_t code) override {
        // None is allowed as "no unit given" although it need not be in the list. A refused code
        // is recorded as an error and leaves the old unit in place.
        if (code != unit::None && !allowedUnit(code)) {
            addError(err::ValueRefused, QStringLiteral("Unit"), {QStringLiteral("unit"), QString::number(code)});
            return;
        }
        if (code != m_unit) { m_unit = code; touch(); }
    }
    int32_t BreakMode() const override { return m_breakMode; }
    void setBreakMode(int32_t mode) override {
        if (mode != 0 && mode != 1) {
            addError(err::ValueRefused, QStringLiteral("BreakMode"), {QStringLiteral("break mode"), QString::number(mode)});
            return;
        }
        if (mode != m_breakMode) { m_breakMode = mode; touch(); }
    }
    CvPtr<ICvList> AllowedUnits() const override { return LevelUnitList(); }
    CvPtr<ICvSetRangeList> Ranges() const override { return m_ranges; }

    // To be called after a range was edited. Column 1 compares only the start with the range
    // before, column 2 only the stop with the range after, any other value both. Returns true when
    // a neighbour was changed, so the caller knows that more than this row is out of date.
    bool UpdateRange(int32_t index, int32_t column) override {
        if (index < 1 || index > m_ranges->Count()) return false;
        auto& r = m_ranges->at(index);
        bool others = false;
        const double start = r.StartFrequency(), stop = r.StopFrequency();
        // A reversed range is recorded but not corrected, and the neighbours are still looked at.
        if (!IsUndefined(start) && !IsUndefined(stop) && start >= stop)
            addError(err::RangeOrder, QStringLiteral("UpdateRange"), {QString::number(index)});
        // An overlap is resolved by moving the neighbour's edge to this range.
        if (column != 2 && index > 1 && !IsUndefined(start)) {
            auto& prev = m_ranges->at(index - 1);
            // With range 1 at 10 to 50 and the start of range 2 set to 40, range 1 is cut to 10 to
            // 40. If range 1 began at 40 or above, the cut would leave it empty or reversed, so it
            // stays and Validate reports it.
            if (!IsUndefined(prev.StopFrequency()) && prev.StopFrequency() > start &&
                prev.StartFrequency() < start) {
                // Recorded before the edge moves, since the message quotes the old value.
                addAdjusted(QStringLiteral("UpdateRange"), QStringLiteral("stop frequency of range %1").arg(index - 1),
                            QuantityText(prev.StopFrequency(), Quantity::Frequency), QuantityText(start, Quantity::Frequency));
                prev.setStopFrequency(start);
                others = true;
            }
        }
        if (column != 1 && index < m_ranges->Count() && !IsUndefined(stop)) {
            auto& next = m_ranges->at(index + 1);
            // The mirror case: a stop of 70 turns a next range of 60 to 100 into 70 to 100, but
            // one of 60 to 65 is left alone.
            if (!IsUndefined(next.StartFrequency()) && next.StartFrequency() < stop &&
                next.StopFrequency() > stop) {
                addAdjusted(QStringLiteral("UpdateRange"), QStringLiteral("start frequency of range %1").arg(index + 1),
                            QuantityText(next.StartFrequency(), Quantity::Frequency), QuantityText(stop, Quantity::Frequency));
                next.setStartFrequency(stop);
                others = true;
            }
        }
        m_cache.clear();
        return others;
    }

    // Forgets failed loads as well, so a file that was missing is tried again at the next lookup.
    void Reset() override { m_cache.clear(); }

    // The first range that contains f decides, both edges included: with 10 to 50 and 50 to 100, f
    // = 50 belongs to the first. The factors of its files add up, so 2 and 15 give 17.
    double FactorAt(double f) override {
        for (int32_t i = 1; i <= m_ranges->Count(); ++i) {
            auto& r = m_ranges->at(i);
            if (f < r.StartFrequency() || f > r.StopFrequency()) continue;
            double sum = 0;
            auto files = r.FactorFiles();
            // A range without files has no value; the empty sum would pass for a factor of 0.
            if (files->Count() == 0) return kUndefinedValue;
            for (int32_t k = 1; k <= files->Count(); ++k) {
                auto factor = factorFile(files->Item(k)->FileName());
                if (!factor) return kUndefinedValue;
                const double v = factor->FactorAt(f);
                // One missing part makes the whole result undefined, because a partial sum would
                // look like a valid factor. Later ranges are not tried.
                if (IsUndefined(v)) return kUndefinedValue;
                sum += v;
            }
            return sum;
        }
        return kUndefinedValue;
    }

    bool Validate(bool) override {
        // Keeps factorFile from recording and notifying by itself while the check runs; validate
        // records an unusable file under its own name.
        m_validating = true;
        const bool ok = validate();
        m_validating = false;
        return ok;
    }
    // Goes on after a problem, so that one run records the faults of all ranges and not just the
    // first.
    bool validate() {
        bool ok = true;
        const int32_t n = m_ranges->Count();
        if (n == 0) {
            addError(err::PointCount, QStringLiteral("Validate"), {QStringLiteral("0")});
            ok = false;
        }
        // Lies below every valid start, so the first range cannot count as overlapping.
        double prevStop = -1;
        for (int32_t i = 1; i <= n; ++i) {
            auto& r = m_ranges->at(i);
            const QString row = QString::number(i);
            const double a = r.StartFrequency(), b = r.StopFrequency();
            if (IsUndefined(a) || IsUndefined(b) || a < 0 || b > kMaxFrequency || a >= b) {
                addError(err::RangeOrder, QStringLiteral("Validate"), {row});
                ok = false;
                // The edges are unusable, so the files are not checked against them and prevStop
                // keeps the stop of the last valid range.
                continue;
            }
            // Touching edges are allowed: 10 to 50 may be followed by 50 to 100. Ranges must also
            // stand in rising order, since 50 to 100 followed by 10 to 50 is reported as an
            // overlap (10 < 100).
            if (a < prevStop) {
                addError(err::RangeOverlap, QStringLiteral("Validate"), {row});
                ok = false;
            }
            prevStop = b;
            auto files = r.FactorFiles();
            if (files->Count() == 0) {
                addError(err::TransducerFile, QStringLiteral("Validate"), {QStringLiteral("range ") + row});
                ok = false;
            }
            // A factor in dB (a cable, a preamplifier) adds to any unit; the
            // factors with an absolute unit must all have the set's unit, or
            // without one, the unit of the range's first such factor.
            int32_t expected = m_unit;
            for (int32_t k = 1; k <= files->Count(); ++k) {
                const QString file = files->Item(k)->FileName();
                auto factor = factorFile(file);
                if (!factor) {
                    addError(err::TransducerFile, QStringLiteral("Validate"), {file});
                    ok = false;
                    continue;
                }
                const int32_t u = factor->Unit();
                const bool relative = u == unit::None || u == unit::dB;
                // In a set without a unit, files in dB, then unit A, then unit B go like this: dB
                // is passed over, A becomes the expected unit, B is reported. The expectation
                // starts anew with each range.
                if (!relative && expected == unit::None) {
                    expected = u;
                } else if (!relative && u != expected) {
                    const auto units = NewUnits();   // the units as the program shows them
                    addError(err::UnitMismatch, QStringLiteral("Validate"),
                             {file, units->UnitName(u) + QStringLiteral(" instead of ") + units->UnitName(expected)});
                    ok = false;
                }
                // Asking at both edges is enough for a table read by InterpolatePoints, which is
                // undefined only outside its points.
                if (IsUndefined(factor->FactorAt(a)) || IsUndefined(factor->FactorAt(b))) {
                    addError(err::TransducerCoverage, QStringLiteral("Validate"),
                             {QuantityText(a, Quantity::Frequency), QuantityText(b, Quantity::Frequency)});
                    ok = false;
                }
            }
        }
        return ok;
    }

    // Sinks are not owned: each must call Unadvise before it goes away. Null and a second
    // registration are ignored, so a sink is notified once per event.
    void Advise(ICvTransducerSetEvents* sink) override {
        if (sink && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) m_sinks.push_back(sink);
    }
    void Unadvise(ICvTransducerSetEvents* sink) override {
        m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
    }

protected:
    void writeBody(CvTextWriter& w, const QString& baseDir) const override {
        w.record(QStringLiteral("name")).text(m_name);
        w.record(QStringLiteral("unit")).text(UnitFileName(m_unit));
        w.record(QStringLiteral("breakmode")).integer(m_breakMode);
        for (int32_t i = 1; i <= m_ranges->Count(); ++i) {
            auto r = m_ranges->Item(i);
            // Gives a line such as range 30000000 200000000 "f/a.tdf", with the paths relative to
            // the document's folder where StorePath allows it.
            w.record(QStringLiteral("range")).num(r->StartFrequency()).num(r->StopFrequency());
            auto files = r->FactorFiles();
            for (int32_t k = 1; k <= files->Count(); ++k) w.text(StorePath(files->Item(k)->FileName(), baseDir));
        }
    }
    // Records may come in any order; one that is absent leaves the default, and a repeated name,
    // unit or breakmode replaces the earlier one.
    void readBody(const CvParsed& parsed, const QString& baseDir) override {
        m_reading = true;   // only ever a scratch object: never set back
        for (const auto& r : parsed.records) {
            if (r.keyword == u"name") { r.expectCount(1); m_name = r.text(0); }
            else if (r.keyword == u"unit") {
                r.expectCount(1);
                const int32_t c = UnitFromFileName(r.text(0));
                if (c < 0 || (c != unit::None && !allowedUnit(c)))
                    throw CvFileProblem{err::FileValueRange, r.line, QStringLiteral("unknown unit")};
                m_unit = c;
            } else if (r.keyword == u"breakmode") { r.expectCount(1); m_breakMode = r.integer(0, 0, 1); }
            else if (r.keyword == u"range") {
                r.expectAtLeast(2);
                // The subtraction is unsigned and cannot wrap, because expectAtLeast(2) stands
                // before it.
                if (m_ranges->Count() >= kMaxSetRanges || r.args.size() - 2 > size_t(kMaxFactorFiles))
                    throw CvFileProblem{err::FileValueRange, r.line, QStringLiteral("too many ranges or files")};
                // Either edge may be the no-value mark, and their order is not checked here, so an
                // unfinished set can be saved and opened again.
                auto range = m_ranges->Add(r.number(0, 0, kMaxFrequency), r.number(1, 0, kMaxFrequency));
                for (size_t k = 2; k < r.args.size(); ++k) {
                    const QString path = ResolvePath(r.text(k), baseDir);
                    try {
                        // An error raised by the list knows no line, so it is turned into a
                        // CvFileProblem that does.
                        range->FactorFiles()->Add(path, path);
                    } catch (const corvana::CorvanaError&) {
                        throw CvFileProblem{err::FileValueRange, r.line, QStringLiteral("a factor file stands twice")};
                    }
                }
            } else throw CvFileProblem{err::FileFormat, r.line, QStringLiteral("unknown record ") + Piece(r.keyword)};
        }
    }
    std::shared_ptr<CvDocumentBase> makeEmpty() const override { return std::make_shared<CvTransducerSet>(); }
    // o must be a CvTransducerSet, as the cast is not checked. The sinks and the owner link stay
    // those of this object. The range list object remains, but its ranges are replaced, so one
    // fetched earlier no longer belongs to the set.
    void copyContentFrom(const CvDocumentBase& o) override {
        const auto& other = static_cast<const CvTransducerSet&>(o);
        m_name = other.m_name;
        m_unit = other.m_unit;
        m_breakMode = other.m_breakMode;
        m_ranges->copyFrom(*other.m_ranges);
        m_cache.clear();
    }
    // A missing file is only recorded and the set still opens. Just its existence is tested;
    // whether it loads shows in Validate or FactorAt.
    void afterLoad() override {
        for (int32_t i = 1; i <= m_ranges->Count(); ++i) {
            auto files = m_ranges->Item(i)->FactorFiles();
            for (int32_t k = 1; k <= files->Count(); ++k)
                if (!QFileInfo::exists(files->Item(k)->FileName()))
                    addError(err::TransducerFile, QStringLiteral("Load"), {files->Item(k)->FileName()});
        }
    }

private:
    static bool allowedUnit(int32_t code) {
        auto l = LevelUnitList();
        for (int32_t i = 1; i <= l->Count(); ++i)
            if (l->Item(i)->Value().toInt() == code) return true;
        return false;
    }
    // Returns null when the file does not load. That result is cached too, so a missing file is
    // not read again for each frequency of a scan.
    CvPtr<ICvTransducerFactor> factorFile(const QString& path) {
        auto it = m_cache.find(path);
        if (it != m_cache.end()) return it.value();
        auto f = NewTransducerFactor();
        CvPtr<ICvTransducerFactor> result;
        if (f->Load(path)) result = f;
        // Has to come before notify: a sink that asks for a factor from within Notify then finds
        // the entry instead of starting the same load and notification again.
        m_cache.insert(path, result);
        if (!result && !m_validating) {
            // Found while the set is in use (a scan asks for factors): the
            // editor learns of it through Notify.
            addError(err::TransducerFile, QStringLiteral("FactorAt"), {path});
            notify();
        }
        return result;
    }
    void notify() {
        // A sink may call Unadvise from within Notify, which would upset a loop over m_sinks. The
        // loop runs over a copy, and the search in the live list skips a sink removed meanwhile.
        const auto sinks = m_sinks;
        for (auto* s : sinks)
            if (std::find(m_sinks.begin(), m_sinks.end(), s) != m_sinks.end()) s->Notify();
    }

    QString m_name;
    int32_t m_unit = unit::None;
    int32_t m_breakMode = 0;
    // Must stay declared before m_ranges: members are initialized in this order, and the acceptor
    // given to m_ranges copies this pointer.
    std::shared_ptr<SetOwner> m_owner;
    CvPtr<CvSetRangeList> m_ranges;
    // A null entry marks a file that failed to load.
    QHash<QString, CvPtr<ICvTransducerFactor>> m_cache;
    std::vector<ICvTransducerSetEvents*> m_sinks;
    bool m_validating = false;
    bool m_reading = false;
};

} // namespace

// The class is local to this source file, so this is how other code gets a set.
CvPtr<ICvTransducerSet> makeTransducerSet() { return std::make_shared<CvTransducerSet>(); }

} // namespace cvdata::detail
