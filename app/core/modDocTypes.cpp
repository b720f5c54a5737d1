/*
 * Answers questions about document kinds from one table: their names, file filters and extensions,
 * and the name a document is saved under. A kind arrives as a plain integer, so its range is
 * checked before it is used as an index; names and filters come from the language texts. Separate
 * helpers split file names and find the stored spelling of a path. The counters per kind are the
 * only state that changes, and they last as long as the program runs.
 */
#include "modDocTypes.h"

#include "CorvanaError.h"
#include "modLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <array>
#include <limits>

namespace modUtility {

namespace {

struct Kind {
    const char* extension;
    int32_t nameId;
    int32_t filterId;
};

// Indexed by DocType.
constexpr std::array<Kind, 9> kKinds{{
    {"", 0, 0},
    {"rtf", 12756, 12838},
    {"dat", 12755, 12837},
    {"set", 12750, 12831},
    {"pkl", 12754, 12836},
    {"lim", 12751, 12832},
    {"tdf", 12752, 12833},
    {"tds", 12753, 12834},
    {"rtt", 12757, 12839},
}};

// One counter per table entry. A new kind needs its place in kKinds, a larger size here and a look
// at the range tests that end at dtReportTemplate.
std::array<int32_t, 9> g_counters{};

bool isDocument(int32_t kind)
{
    return kind >= dtReport && kind <= dtReportTemplate;
}

// The one entry of `folder` named `name`: the exact name, else the only
// one equal without regard to case; "" when there is none or several.
QString storedName(const QString& folder, const QString& name)
{
    QDir dir(folder);
    if (!dir.exists())
        return {};
    // Hidden and System are needed to see dot files and broken links as well.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QString match;
    int matches = 0;
    for (const QString& e : entries) {
        // An exact name wins at once, even after other matches. With Data and DATA stored, DATA is
        // found, but data is ambiguous and gives "".
        if (e == name)
            return e;
        if (e.compare(name, Qt::CaseInsensitive) == 0) {
            match = e;
            ++matches;
        }
    }
    return matches == 1 ? match : QString();
}

} // namespace

QString GetDocTypeName(int32_t kind)
{
    return isDocument(kind) ? LoadResText(kKinds[kind].nameId, {}, false) : QString();
}

QString GetDocTypeFilter(int32_t kind)
{
    return isDocument(kind) ? LoadResText(kKinds[kind].filterId, {}, false) : QString();
}

QString GetDocTypeQtFilter(int32_t kind)
{
    return ToQtFileFilter(GetDocTypeFilter(kind));
}

// Turns "Limits (*.lim)|*.lim|All|*.*" into "Limits (*.lim);;All (*.*)". The parts pair up as name
// and patterns; a closing bar leaves an empty last name, which is dropped.
QString ToQtFileFilter(const QString& filter)
{
    if (filter.isEmpty())
        return {};
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        if (i + 1 >= parts.size()) {
            if (!name.isEmpty())
                out << name;  // a name without patterns: Qt reads it as a pattern list
            break;
        }
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        // Qt takes the patterns from the parenthesis at the end of the name,
        // separated by blanks: a name that shows its own, as in "Transducer
        // Files (*.tdf;*.tds)", shows them as Qt reads them.
        QString shown = name;
        if (shown.endsWith(QLatin1Char(')')) && shown.contains(QLatin1Char('(')))
            shown = shown.left(shown.lastIndexOf(QLatin1Char('('))).trimmed();
        // Both texts go into one arg() call, so a percent sign in the name is not taken for a
        // placeholder.
        out << QStringLiteral("%1 (%2)").arg(shown, patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

QString GetDocTypeExtension(int32_t kind)
{
    return kind >= 0 && kind <= dtReportTemplate ? QString::fromLatin1(kKinds[kind].extension) : QString();
}

// Expects the extension without its dot, in any case. Only the kinds from dtMeasurement to
// dtTransducerSet are matched.
DocType GetDocTypeFromExtension(const QString& extension)
{
    const QString e = extension.toLower();
    for (int32_t k = dtMeasurement; k <= dtTransducerSet; ++k)
        if (e == QLatin1String(kKinds[k].extension))
            return static_cast<DocType>(k);
    return dtNone;
}

// For the kind with extension dat, run.DAT is kept, run and run.v2 become run.dat and run.v2.dat,
// and run.lim gives "" with *other set to the kind of lim. The pointer may be null and is written
// in that case only, so a caller has to initialise its variable.
QString DocumentSaveName(int32_t kind, const QString& chosen, DocType* other)
{
    const QString own = GetDocTypeExtension(kind);
    const QString suffix = QFileInfo(chosen).suffix();
    if (own.isEmpty() || suffix.compare(own, Qt::CaseInsensitive) == 0)
        return chosen;
    // Reports and templates are both rich text: either extension serves.
    const bool richText = kind == dtReport || kind == dtReportTemplate;
    if (richText && (suffix.compare(GetDocTypeExtension(dtReport), Qt::CaseInsensitive) == 0
                     || suffix.compare(GetDocTypeExtension(dtReportTemplate), Qt::CaseInsensitive) == 0))
        return chosen;
    const DocType theirs = GetDocTypeFromExtension(suffix);
    if (theirs != dtNone) {
        if (other)
            *other = theirs;
        return {};
    }
    return chosen + QLatin1Char('.') + own;
}

DocType GetDocTypeFromFormTag(const QString& tag)
{
    static const struct {
        const char* tag;
        DocType kind;
    } kTags[] = {{"10013", dtMeasurement},      {"10011", dtScanSetup},     {"10012", dtFrequencyList},
                 {"10016", dtLimitLine},        {"10014", dtTransducerFactor}, {"10015", dtTransducerSet},
                 {"10018", dtReport}};
    const QString t = tag.toLower();
    for (const auto& e : kTags)
        if (t == QLatin1String(e.tag))
            return e.kind;
    return dtNone;
}

// Both checks come before the increment, so a throw leaves the counter unchanged. GetDocCounter
// answers 0 for the kinds refused here.
void IncrementDocCounter(int32_t kind)
{
    if (kind < 0 || kind > dtReportTemplate)
        throw corvana::CorvanaError(9, QStringLiteral("Subscript out of range"), QStringLiteral("modUtility.IncrementDocCounter"));
    if (g_counters[kind] == std::numeric_limits<int32_t>::max())
        throw corvana::CorvanaError(6, QStringLiteral("Overflow"), QStringLiteral("modUtility.IncrementDocCounter"));
    ++g_counters[kind];
}

int32_t GetDocCounter(int32_t kind)
{
    return kind >= 0 && kind <= dtReportTemplate ? g_counters[kind] : 0;
}

void ResetDocCountersForTests()
{
    g_counters.fill(0);
}

// Cuts at the first dot after the last slash, while GetFileExtension takes what follows the last
// dot: /a/run.v2.dat gives run and dat.
QString GetFileBaseName(const QString& path)
{
    const QString element = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = element.indexOf(QLatin1Char('.'));
    return dot < 0 ? element : element.left(dot);
}

QString GetFileExtension(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}

// Looks the path up element by element from the root and returns "" as soon as one is not found or
// is ambiguous. With /Data/Runs stored, /data/RUNS/.. gives /Data/Runs/.. as the result.
QString GetProperPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().filePath(path);
    // The spelling found so far (what the result shows) and the real folder
    // it stands for (where the next element is looked up; ".." and "." are
    // kept as written in the result but followed here).
    QString result;
    QString folder = QStringLiteral("/");
    for (const QString& element : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString stored;
        if (element == QLatin1String("..") || element == QLatin1String(".")) {
            stored = element;
        } else {
            stored = storedName(folder, element);
            if (stored.isEmpty())
                return {};
        }
        result += QLatin1Char('/') + stored;
        // cleanPath resolves the dots for the lookup only: from /Data/Runs, .. leads back to
        // /Data, where the next element is sought.
        folder = QDir::cleanPath(folder + QLatin1Char('/') + stored);
    }
    // Nothing was added when the path held only slashes, which means the root.
    return result.isEmpty() ? QStringLiteral("/") : result;
}

} // namespace modUtility
