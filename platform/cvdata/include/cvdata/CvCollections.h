/*
 * Keeps errors, keyed values, measured points and file references in vectors of shared pointers,
 * so a caller holding an item keeps it alive after the list drops it. Values, points and files
 * report changes through an optional callback handed in at construction, which is how an owner
 * learns that its content moved. Error collections have no such callback.
 */
#pragma once
// Concrete collections of the component, open to the measurement library so
// that every list of the component behaves alike.
#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

#include "ICvErrors.h"
#include "ICvFileList.h"
#include "ICvList.h"
#include "ICvPointList.h"

namespace cvdata {

class CvError final : public ICvError {
public:
    // The texts are taken by value and moved in, so a temporary costs no extra copy. No setter
    // exists, so an item keeps its content for life and can be shared between collections.
    CvError(int32_t number, QString source, QString description, QString helpFile)
        : m_number(number), m_source(std::move(source)), m_description(std::move(description)),
          m_helpFile(std::move(helpFile)) {}
    int32_t Number() const override { return m_number; }
    QString Description() const override { return m_description; }
    QString Source() const override { return m_source; }
    QString HelpFile() const override { return m_helpFile; }

private:
    int32_t m_number;
    QString m_source, m_description, m_helpFile;
};

class CvErrors final : public ICvErrors {
public:
    int32_t Count() const override { return int32_t(m_items.size()); }
    CvPtr<ICvError> Item(int32_t index) const override;
    CvPtr<ICvError> Add(int32_t number, const QString& source, const QString& description,
                        const QString& helpFile = {}) override;
    // Releases this collection's references only; an error that a caller still holds stays
    // readable.
    void Clear() override { m_items.clear(); }
    // The other collection arrives as the interface, so its items can be reached only through
    // Count and the 1-based Item, not through its vector.
    void Append(const ICvErrors& other) override;

private:
    std::vector<CvPtr<ICvError>> m_items;
};

class CvList final : public ICvList {
public:
    // onChange (may be empty) runs after an item's value is written.
    explicit CvList(std::function<void()> onChange = {}) : m_onChange(std::move(onChange)) {}
    using ICvList::Item;
    CvPtr<ICvListItem> Add(const QVariant& value, const QString& key = {}) override;
    int32_t Count() const override { return int32_t(m_items.size()); }
    CvPtr<ICvListItem> Item(int32_t index) const override;
    CvPtr<ICvListItem> Item(const QString& key) const override;
    bool Exists(const QString& key) const override;
    void Remove(int32_t index) override;
    // Does not run onChange, which reports a write to an item's value and not the emptying of the
    // list.
    void Clear() override { m_items.clear(); }
    // A list of the given values, each keyed by its value as text.
    static CvPtr<CvList> Of(std::initializer_list<QVariant> values);
    // Serves tables whose length is known only at run time: a vector holding 9000 and 120000 gives
    // the keys "9000" and "120000".
    static CvPtr<CvList> Of(const std::vector<int32_t>& values);

private:
    std::function<void()> m_onChange;
    std::vector<CvPtr<ICvListItem>> m_items;
};

// A point; `onChange` (may be empty) runs after every write so that the owning
// document can mark itself modified.
class CvPoint final : public ICvPoint {
public:
    // Frequency and value go straight into the members, so building a point does not run onChange;
    // only later writes do.
    CvPoint(double f, double v, std::function<void()> onChange = {})
        : m_frequency(f), m_value(v), m_onChange(std::move(onChange)) {}
    double Frequency() const override { return m_frequency; }
    // Stores first and notifies second, so a callback that reads the point sees the new value. The
    // old value is not compared: writing 50e6 over 50e6 notifies as well. The other setters follow
    // the same order.
    void setFrequency(double hz) override { m_frequency = hz; changed(); }
    double Value() const override { return m_value; }
    void setValue(double v) override { m_value = v; changed(); }
    int32_t Trace() const override { return m_trace; }
    void setTrace(int32_t t) override { m_trace = t; changed(); }
    double Limit() const override { return m_limit; }
    void setLimit(double l) override { m_limit = l; changed(); }
    double Delta() const override { return m_delta; }
    void setDelta(double d) override { m_delta = d; changed(); }
    double ReferenceOffset() const override { return m_refOffset; }
    void setReferenceOffset(double d) override { m_refOffset = d; changed(); }
    QString Comment() const override { return m_comment; }
    void setComment(const QString& c) override { m_comment = c; changed(); }
    int32_t LisnPhase() const override { return m_lisnPhase; }
    void setLisnPhase(int32_t p) override { m_lisnPhase = p; changed(); }
    // Swaps the callback without running it; an empty function silences the point. A shared point
    // can outlive its list, so a callback holding a raw pointer to the owner must be replaced
    // before that owner goes.
    void setOnChange(std::function<void()> f) { m_onChange = std::move(f); }

private:
    // The test is needed because calling an empty std::function throws std::bad_function_call.
    void changed() { if (m_onChange) m_onChange(); }
    double m_frequency, m_value;
    int32_t m_trace = 0;
    // These start at the no-value mark because 0 is a real level: a point without a limit must not
    // read as one with a limit of 0.
    double m_limit = kUndefinedValue, m_delta = kUndefinedValue, m_refOffset = kUndefinedValue;
    QString m_comment;
    int32_t m_lisnPhase = 0;
    std::function<void()> m_onChange;
};

class CvPointList final : public ICvPointList {
public:
    explicit CvPointList(int32_t maxCount, std::function<void()> onChange = {})
        : m_maxCount(maxCount), m_onChange(std::move(onChange)) {}
    int32_t Count() const override { return int32_t(m_items.size()); }
    int32_t MaxCount() const override { return m_maxCount; }
    CvPtr<ICvPoint> Item(int32_t index) const override;
    CvPtr<ICvPoint> Add(double frequency, double value) override;
    CvPtr<ICvPoint> Insert(double frequency, double value, int32_t index) override;
    void Remove(int32_t index) override;
    void Clear() override;
    // Deep copy of every point into this list (same length cap).
    void CopyFrom(const ICvPointList& other);

private:
    CvPtr<CvPoint> make(double f, double v);
    void changed() { if (m_onChange) m_onChange(); }
    int32_t m_maxCount;
    std::function<void()> m_onChange;
    // Held as CvPoint and not as the interface, so the list can reach setOnChange, which overrides
    // nothing in ICvPoint.
    std::vector<CvPtr<CvPoint>> m_items;
};

// File items offer no setters, so the callback here concerns the list itself and not edits inside
// an item.
class CvFileList final : public ICvFileList {
public:
    explicit CvFileList(int32_t maxCount, std::function<void()> onChange = {})
        : m_maxCount(maxCount), m_onChange(std::move(onChange)) {}
    int32_t Count() const override { return int32_t(m_items.size()); }
    int32_t MaxCount() const override { return m_maxCount; }
    CvPtr<ICvFileItem> Item(int32_t index) const override;
    CvPtr<ICvFileItem> Add(const QString& fileName, const QString& key = {}) override;
    CvPtr<ICvFileItem> Insert(const QString& fileName, int32_t index, const QString& key = {}) override;
    void Remove(int32_t index) override;
    void Clear() override;
    void CopyFrom(const ICvFileList& other);
    QStringList FileNames() const;
    // Checked before a file is added; false refuses it (Add/Insert return null
    // and the checker has recorded why).
    void setAcceptor(std::function<bool(const QString&)> accept) { m_accept = std::move(accept); }

private:
    void changed() { if (m_onChange) m_onChange(); }
    int32_t m_maxCount;
    std::function<void()> m_onChange;
    // Empty until setAcceptor is called, so it has to be tested before use.
    std::function<bool(const QString&)> m_accept;
    std::vector<CvPtr<ICvFileItem>> m_items;
};

// Raises err::IndexOutOfRange unless 1 <= index <= count.
void CheckIndex(int32_t index, int32_t count, const char* source);

} // namespace cvdata
