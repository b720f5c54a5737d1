#pragma once
// What every document of this library shares: attach count, device, file
// name, modified flag, errors, all-or-nothing loading, safe saving and
// discarding changes.
#include <memory>

#include "CvCollections.h"
#include "CvTextFormat.h"
#include "ICvDocument.h"

namespace cvdata::detail {

class CvDocumentBase : public virtual ICvDocument {
public:
    CvDocumentKind DocumentKind() const override { return m_kind; }
    void Attach() override { ++m_attached; }
    void Detach() override { if (m_attached > 0) --m_attached; }
    int32_t AttachCount() const override { return m_attached; }
    CvPtr<ICvDevice> Device() const override { return m_device; }
    void setDevice(CvPtr<ICvDevice> d) override { m_device = std::move(d); }
    QString FileName() const override { return m_fileName; }
    bool Modified() const override { return m_mod->modified; }
    void DiscardChanges() override;
    CvPtr<ICvErrors> Errors() const override { return m_errors; }
    bool Load(const QString& fileName) override;
    bool Save(const QString& fileName) override;

    // Serialisation, used by Load/Save and by copies.
    QByteArray Serialise(const QString& baseDir) const;
    // Load from bytes already read; `shownName` names the source in errors.
    bool LoadBytes(const QByteArray& bytes, const QString& shownName, const QString& baseDir);

protected:
    CvDocumentBase(CvDocumentKind kind, QString extension, QString objectName);
    CvDocumentBase(const CvDocumentBase&) = delete;

    virtual void writeBody(CvTextWriter& w, const QString& baseDir) const = 0;
    // Reads the records into this object, which is a fresh, empty document;
    // throws CvFileProblem.  Only ever called on a scratch object.
    virtual void readBody(const CvParsed& parsed, const QString& baseDir) = 0;
    virtual std::shared_ptr<CvDocumentBase> makeEmpty() const = 0;
    // Takes the whole content (not the file name, errors or attach count).
    virtual void copyContentFrom(const CvDocumentBase& other) = 0;
    // Checks after a successful parse that may record problems (missing
    // referenced files) without refusing the file.
    virtual void afterLoad() {}

    // A scratch document holding the content of this one.
    std::shared_ptr<CvDocumentBase> snapshot() const;
    void touch() { if (!m_mod->quiet) m_mod->modified = true; }
    // A hook for child objects (points, ranges, file lists): marks this
    // document modified without holding the document itself.
    std::function<void()> changeHook() const {
        auto s = m_mod;
        return [s] { if (!s->quiet) s->modified = true; };
    }
    void setQuiet(bool q) { m_mod->quiet = q; }
    void setModified(bool m) { m_mod->modified = m; }
    void addError(int32_t number, const QString& member, const QStringList& pieces);
    // The notice that `what` ("start frequency of range 2") was adjusted
    // from one value to another (texts as QuantityText gives them); `what`
    // begins the sentence, so it is shown with a capital.
    void addAdjusted(const QString& member, const QString& what, const QString& from, const QString& to);
    const QString& objectName() const { return m_objectName; }
    // The last loaded or saved content, null when never stored.
    std::shared_ptr<CvDocumentBase> stored() const { return m_stored; }
    QString m_fileName;

private:
    CvDocumentKind m_kind;
    QString m_extension;
    QString m_objectName;
    int32_t m_attached = 0;
    CvPtr<ICvDevice> m_device;
    CvPtr<ICvErrors> m_errors = std::make_shared<CvErrors>();
    std::shared_ptr<CvDocumentBase> m_stored;
    struct ModState { bool quiet = false; bool modified = false; };
    std::shared_ptr<ModState> m_mod = std::make_shared<ModState>();
};

} // namespace cvdata::detail
