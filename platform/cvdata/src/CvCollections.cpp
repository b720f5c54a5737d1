/*
 * Implements the lists that documents and callers share: errors, keyed values, measurement points
 * and file references. Indexes count from 1 and go through one range check before they are turned
 * into vector positions; refusals are raised as errors rather than returned. Points and keyed
 * items take a copy of their list's change hook when they are made, so a later edit of an item
 * reports by itself. Adding or removing points or files reports through the list, while the
 * CopyFrom methods replace the content silently and leave any notice to the caller.
 */
#include "CvCollections.h"

namespace cvdata {

// Valid indexes are 1 to count, so an empty list refuses every index. Insert methods pass Count()
// + 1 as the count to allow a place after the last item.
void CheckIndex(int32_t index, int32_t count, const char* source) {
    if (index < 1 || index > count)
        Raise(err::IndexOutOfRange, QString::number(index), QString::fromLatin1(source));
}

// ---- errors -------------------------------------------------------------
CvPtr<ICvError> CvErrors::Item(int32_t index) const {
    CheckIndex(index, Count(), "Errors.Item");
    return m_items[size_t(index - 1)];
}

CvPtr<ICvError> CvErrors::Add(int32_t number, const QString& source, const QString& description,
                              const QString& helpFile) {
    auto e = std::make_shared<CvError>(number, source, description, helpFile);
    m_items.push_back(e);
    return e;
}

// Appending a list to itself would never end, because Count() grows with each item added. The
// items are shared with the other list, not copied.
void CvErrors::Append(const ICvErrors& other) {
    if (&other == this) return;
    for (int32_t i = 1; i <= other.Count(); ++i) m_items.push_back(other.Item(i));
}

// ---- keyed list ---------------------------------------------------------
namespace {
class CvListItem final : public ICvListItem {
public:
    // The hook is stored by value and may be empty, which is why setValue tests it before the
    // call.
    CvListItem(QVariant v, QString k, std::function<void()> hook)
        : m_value(std::move(v)), m_key(std::move(k)), m_hook(std::move(hook)) {}
    QVariant Value() const override { return m_value; }
    void setValue(const QVariant& v) override {
        m_value = v;
        if (m_hook) m_hook();
    }
    QString Key() const override { return m_key; }

private:
    QVariant m_value;
    QString m_key;
    std::function<void()> m_hook;
};

// Keys match exactly, or with micro written another way ("dBuV" = "dBµV").
QString microKey(QString k) {
    // Unicode has two look-alike characters, the micro sign U+00B5 and the Greek letter mu U+03BC.
    // Both become a plain u.
    k.replace(QChar(0x00B5), QLatin1Char('u'));
    k.replace(QChar(0x03BC), QLatin1Char('u'));
    return k;
}
} // namespace

// Items without a key may occur any number of times and are reached by index only. Keys are
// compared exactly here, so "dBuV" and "dBµV" can stand side by side in one list.
CvPtr<ICvListItem> CvList::Add(const QVariant& value, const QString& key) {
    if (!key.isEmpty() && Exists(key)) Raise(err::DuplicateKey, key, QStringLiteral("List.Add"));
    auto item = std::make_shared<CvListItem>(value, key, m_onChange);
    m_items.push_back(item);
    return item;
}

CvPtr<ICvListItem> CvList::Item(int32_t index) const {
    CheckIndex(index, Count(), "List.Item");
    return m_items[size_t(index - 1)];
}

CvPtr<ICvListItem> CvList::Item(const QString& key) const {
    // The exact pass must come first: where a list holds both spellings of a micro unit, the
    // looser pass could return the wrong one. An empty key matches nothing and ends in
    // KeyNotFound, even if items without a key exist.
    for (const auto& i : m_items)
        if (!key.isEmpty() && i->Key() == key) return i;
    const QString mk = microKey(key);
    for (const auto& i : m_items)
        if (!key.isEmpty() && microKey(i->Key()) == mk) return i;
    Raise(err::KeyNotFound, key, QStringLiteral("List.Item"));
}

bool CvList::Exists(const QString& key) const {
    for (const auto& i : m_items)
        if (i->Key() == key) return true;
    return false;
}

void CvList::Remove(int32_t index) {
    CheckIndex(index, Count(), "List.Remove");
    m_items.erase(m_items.begin() + (index - 1));
}

// Each value's text serves as its key, so two values with the same text raise DuplicateKey; values
// with an empty text get no key and may repeat.
CvPtr<CvList> CvList::Of(std::initializer_list<QVariant> values) {
    auto l = std::make_shared<CvList>();
    for (const auto& v : values) l->Add(v, v.toString());
    return l;
}

CvPtr<CvList> CvList::Of(const std::vector<int32_t>& values) {
    auto l = std::make_shared<CvList>();
    for (int32_t v : values) l->Add(v, QString::number(v));
    return l;
}

// ---- points -------------------------------------------------------------
CvPtr<CvPoint> CvPointList::make(double f, double v) {
    return std::make_shared<CvPoint>(f, v, m_onChange);
}

CvPtr<ICvPoint> CvPointList::Item(int32_t index) const {
    CheckIndex(index, Count(), "PointList.Item");
    return m_items[size_t(index - 1)];
}

CvPtr<ICvPoint> CvPointList::Add(double frequency, double value) {
    if (Count() >= m_maxCount) Raise(err::ListFull, QString::number(m_maxCount), QStringLiteral("PointList.Add"));
    auto p = make(frequency, value);
    m_items.push_back(p);
    changed();
    return p;
}

CvPtr<ICvPoint> CvPointList::Insert(double frequency, double value, int32_t index) {
    if (Count() >= m_maxCount) Raise(err::ListFull, QString::number(m_maxCount), QStringLiteral("PointList.Insert"));
    // With three points, indexes 1 to 4 are valid and 4 appends.
    CheckIndex(index, Count() + 1, "PointList.Insert");
    auto p = make(frequency, value);
    m_items.insert(m_items.begin() + (index - 1), p);
    changed();
    return p;
}

void CvPointList::Remove(int32_t index) {
    CheckIndex(index, Count(), "PointList.Remove");
    m_items.erase(m_items.begin() + (index - 1));
    changed();
}

void CvPointList::Clear() {
    // Clearing an empty list changes nothing, so it must not mark the owner as modified.
    const bool had = !m_items.empty();
    m_items.clear();
    if (had) changed();
}

// Makes new points, so later edits do not reach the source. The source must be a different list,
// since this one is emptied before reading.
void CvPointList::CopyFrom(const ICvPointList& other) {
    m_items.clear();
    for (int32_t i = 1; i <= other.Count(); ++i) {
        auto s = other.Item(i);
        auto p = make(s->Frequency(), s->Value());
        // The hook is off while the fields are filled, otherwise the setters could report a copy
        // as an edit. It is put back before the point joins the list.
        p->setOnChange({});
        p->setTrace(s->Trace());
        p->setLimit(s->Limit());
        p->setDelta(s->Delta());
        p->setReferenceOffset(s->ReferenceOffset());
        p->setComment(s->Comment());
        p->setLisnPhase(s->LisnPhase());
        p->setOnChange(m_onChange);
        m_items.push_back(p);
    }
}

// ---- file references ----------------------------------------------------
namespace {
class CvFileItem final : public ICvFileItem {
public:
    CvFileItem(QString f, QString k) : m_file(std::move(f)), m_key(std::move(k)) {}
    QString FileName() const override { return m_file; }
    QString Key() const override { return m_key; }

private:
    QString m_file, m_key;
};
} // namespace

CvPtr<ICvFileItem> CvFileList::Item(int32_t index) const {
    CheckIndex(index, Count(), "FileList.Item");
    return m_items[size_t(index - 1)];
}

CvPtr<ICvFileItem> CvFileList::Add(const QString& fileName, const QString& key) {
    return Insert(fileName, Count() + 1, key);
}

CvPtr<ICvFileItem> CvFileList::Insert(const QString& fileName, int32_t index, const QString& key) {
    // Without a key the file name is the key, so the same file can be listed twice only under
    // different keys.
    const QString k = key.isEmpty() ? fileName : key;
    for (const auto& i : m_items)
        if (i->Key() == k) Raise(err::DuplicateKey, k, QStringLiteral("FileList.Add"));
    if (Count() >= m_maxCount) Raise(err::ListFull, QString::number(m_maxCount), QStringLiteral("FileList.Add"));
    CheckIndex(index, Count() + 1, "FileList.Insert");
    // The acceptance check comes last, so it is asked only about a file that could otherwise be
    // added. A refusal gives null without raising an error or changing the list, and callers of
    // Add and Insert must be ready for it.
    if (m_accept && !m_accept(fileName)) return nullptr;
    auto item = std::make_shared<CvFileItem>(fileName, k);
    m_items.insert(m_items.begin() + (index - 1), item);
    changed();
    return item;
}

void CvFileList::Remove(int32_t index) {
    CheckIndex(index, Count(), "FileList.Remove");
    m_items.erase(m_items.begin() + (index - 1));
    changed();
}

void CvFileList::Clear() {
    const bool had = !m_items.empty();
    m_items.clear();
    if (had) changed();
}

// Takes over names and keys as they are, without the duplicate, size and acceptance checks of
// Insert.
void CvFileList::CopyFrom(const ICvFileList& other) {
    m_items.clear();
    for (int32_t i = 1; i <= other.Count(); ++i) {
        auto s = other.Item(i);
        m_items.push_back(std::make_shared<CvFileItem>(s->FileName(), s->Key()));
    }
}

QStringList CvFileList::FileNames() const {
    QStringList out;
    for (const auto& i : m_items) out << i->FileName();
    return out;
}

} // namespace cvdata
