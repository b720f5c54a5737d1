#include "CvDocumentBase.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace cvdata::detail {

CvDocumentBase::CvDocumentBase(CvDocumentKind kind, QString extension, QString objectName)
    : m_kind(kind), m_extension(std::move(extension)), m_objectName(std::move(objectName)) {}

void CvDocumentBase::addError(int32_t number, const QString& member, const QStringList& pieces) {
    QStringList p;
    for (const QString& s : pieces) p << Piece(s);
    m_errors->Add(number, QStringLiteral("XCvData.%1.%2").arg(m_objectName, member), p.join(QLatin1Char(',')));
}

void CvDocumentBase::addAdjusted(const QString& member, const QString& what, const QString& from, const QString& to) {
    QString sentence = what;
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    addError(err::ValueAdjusted, member, {sentence, from, to});
}

QByteArray CvDocumentBase::Serialise(const QString& baseDir) const {
    CvTextWriter w(m_extension);
    writeBody(w, baseDir);
    return w.finish();
}

std::shared_ptr<CvDocumentBase> CvDocumentBase::snapshot() const {
    auto copy = makeEmpty();
    copy->setQuiet(true);
    copy->copyContentFrom(*this);
    copy->setQuiet(false);
    return copy;
}

bool CvDocumentBase::Load(const QString& fileName) {
    const QString& shown = fileName;
    QFile f(fileName);
    if (!f.exists()) {
        addError(err::FileNotFound, QStringLiteral("Load"), {shown});
        return false;
    }
    // Only regular files: a device or a pipe could be read without end.
    if (!QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly)) {
        addError(err::FileAccess, QStringLiteral("Load"), {shown});
        return false;
    }
    // Read what the file holds, never more than the limit (+1 to see it
    // exceeded; the parser refuses a file over it as it refuses any other).
    const QByteArray bytes = f.read(std::min<qint64>(f.size(), kMaxFileSize) + 1);
    if (!LoadBytes(bytes, shown, QFileInfo(fileName).absolutePath())) return false;
    m_fileName = QFileInfo(fileName).absoluteFilePath();
    return true;
}

bool CvDocumentBase::LoadBytes(const QByteArray& bytes, const QString& shown, const QString& baseDir) {
    auto scratch = makeEmpty();
    try {
        scratch->setQuiet(true);
        scratch->readBody(ParseCvText(bytes, m_extension), baseDir);
    } catch (const CvFileProblem& p) {
        addError(p.number, QStringLiteral("Load"), {shown, QString::number(p.line), p.what});
        return false;
    } catch (const corvana::CorvanaError& e) {
        // A value the document's own members refuse (a list cap, say).
        addError(err::FileValueRange, QStringLiteral("Load"), {shown, QStringLiteral("0"), e.description()});
        return false;
    }
    setQuiet(true);
    copyContentFrom(*scratch);
    setQuiet(false);
    setModified(false);
    scratch->setQuiet(false);
    m_stored = scratch;
    afterLoad();
    return true;
}

bool CvDocumentBase::Save(const QString& fileName) {
    const QString baseDir = QFileInfo(fileName).absolutePath();
    // A file marked read-only is not replaced (the rename would do it even so).
    const QFileInfo target(fileName);
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (target.exists() && (!target.isFile() || !(target.permissions() & anyWrite))) {
        addError(err::FileWrite, QStringLiteral("Save"), {fileName});
        return false;
    }
    QSaveFile f(fileName);   // temporary file renamed over the old one on commit
    if (!f.open(QIODevice::WriteOnly)) {
        addError(err::FileWrite, QStringLiteral("Save"), {fileName});
        return false;
    }
    const QByteArray bytes = Serialise(baseDir);
    // Never write what could not be read back: a value outside what a file
    // may hold is reported and the old file stays.
    try {
        auto check = makeEmpty();
        check->setQuiet(true);
        check->readBody(ParseCvText(bytes, m_extension), baseDir);
    } catch (const CvFileProblem& p) {
        f.cancelWriting();
        addError(p.number, QStringLiteral("Save"), {fileName, QString::number(p.line), p.what});
        return false;
    } catch (const corvana::CorvanaError& e) {
        f.cancelWriting();
        addError(err::FileValueRange, QStringLiteral("Save"), {fileName, QStringLiteral("0"), e.description()});
        return false;
    }
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        addError(err::FileWrite, QStringLiteral("Save"), {fileName});
        return false;
    }
    m_fileName = QFileInfo(fileName).absoluteFilePath();
    setModified(false);
    m_stored = snapshot();
    return true;
}

void CvDocumentBase::DiscardChanges() {
    auto source = m_stored ? m_stored : makeEmpty();
    setQuiet(true);
    copyContentFrom(*source);
    setQuiet(false);
    setModified(false);
}

} // namespace cvdata::detail
