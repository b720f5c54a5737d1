/*
 * Holds the rules for number fields, history lists, form geometry, the profile and help that the
 * rest of the program shares. A history text passes through addToHistory, which looks for a
 * duplicate before addSorted places it; saveHistory writes the list out under numbered keys and
 * loadHistoryItems rebuilds it by the same search and insertion. The help opener and file chooser
 * live in function-local statics, so a replacement set through either setter applies to every
 * later call in the process.
 */
#include "QvibTestCommon.h"

#include "MessageBoxService.h"
#include "Paths.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <limits>
#include <utility>

namespace qvibtest {

// Clamping to 32 bits comes before the cut to 16 bits, and the order shows in the result: "70000"
// gives 4464, "40000" gives -25536, and "99999999999" is clamped to 2147483647, whose low 16 bits
// give -1. Parsing stops at the first other character, so "12abc" gives 12.
std::int16_t parseShortNumber(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    qsizetype i = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (i < bytes.size() && isSpace(bytes[i]))
        ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    // Accumulate in 64 bits and stop growing once beyond the 32-bit range.
    std::int64_t magnitude = 0;
    constexpr std::int64_t kCap = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
        // The test precedes the multiplication, so the magnitude never exceeds 21474836489, well
        // inside 64 bits; further digits are skipped without being added.
        if (magnitude <= kCap)
            magnitude = magnitude * 10 + (bytes[i] - '0');
        ++i;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu));
}

QString formatShortResult(std::int16_t value)
{
    const std::int32_t wide = value;
    return QString::asprintf("%d/%08x", wide, static_cast<unsigned>(static_cast<std::uint32_t>(wide)));
}

QString limitText(const QString& s, int n)
{
    if (s.size() <= n)
        return s;
    // A high surrogate in the last kept place would lose its partner, so the cut moves back by one
    // and the result has n - 1 characters.
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

// Relies on the list being sorted already, because the scan stops at the first greater entry: "c"
// added to "b", "D" goes to index 1.
int addSorted(QComboBox* box, const QString& text)
{
    int at = 0;
    while (at < box->count() && QString::compare(box->itemText(at), text, Qt::CaseInsensitive) <= 0)
        ++at;
    // Keep the edit field: inserting into an editable box may not touch it.
    const QString edit = box->isEditable() ? box->currentText() : QString();
    box->insertItem(at, text);
    if (box->isEditable())
        box->lineEdit()->setText(edit);
    return at;
}

namespace {
template <class Match>
int findFrom(const QComboBox* box, int start, Match match)
{
    const int n = box->count();
    if (n == 0)
        return -1;
    // The entry at start is tried last: with four entries and start 1 the order is 2, 3, 0, 1. A
    // start outside the list begins at the top, and the modulo below wraps a start on the last
    // entry.
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        if (match(box->itemText(i)))
            return i;
    }
    return -1;
}
} // namespace

int findStringExact(const QComboBox* box, const QString& text, int start)
{
    return findFrom(box, start, [&](const QString& item) { return QString::compare(item, text, Qt::CaseInsensitive) == 0; });
}

int findStringPrefix(const QComboBox* box, const QString& prefix, int start)
{
    return findFrom(box, start, [&](const QString& item) { return item.startsWith(prefix, Qt::CaseInsensitive); });
}

int selectString(QComboBox* box, const QString& prefix, int start)
{
    const int i = findStringPrefix(box, prefix, start);
    if (i >= 0) {
        box->setCurrentIndex(i);
        if (box->isEditable())
            box->lineEdit()->setText(box->itemText(i));
    }
    return i;
}

// The spelling already listed wins: using "abc" while "ABC" is listed changes nothing.
void addToHistory(QComboBox* box, const QString& text)
{
    if (!text.isEmpty() && findStringExact(box, text) < 0)
        addSorted(box, text);
}

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    static const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The sample has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it: 340 pixels give 13, then 14 / 2 = 7.
    m_baseX = std::max(1, int((fm.horizontalAdvance(sample) / 26 + 1) / 2));
    m_baseY = std::max(1, fm.height());
}

int DialogUnits::x(int du) const
{
    // Adding half the divisor rounds to the nearest pixel: 5 units at base 7 give 37 / 4 = 9. The
    // vertical conversion does the same with 4 and 8.
    return (du * m_baseX + 2) / 4;
}

int DialogUnits::y(int du) const
{
    return (du * m_baseY + 4) / 8;
}

// QRect's second corner is inclusive, hence the - 1. At base 7, neighbours one unit wide at 1 and
// 2 cover pixels 2 to 3 and pixel 4: widths may differ, but no gap or overlap appears.
QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    // Each edge is converted on its own, as a dialog template's rectangles are,
    // so that controls that touch in dialog units touch in pixels.
    return QRect(QPoint(x(left), y(top)), QPoint(x(left + width) - 1, y(top + height) - 1));
}

QFont formFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    return f;
}

// Paints into a QPixmap, so the application object must exist before this is called.
QIcon programIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 60, 140));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 1, 30, 30, 5, 5);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(6, 22, 12, 10);
    p.drawLine(12, 10, 18, 22);
    p.drawLine(18, 22, 24, 10);
    p.setPen(QPen(QColor(255, 200, 0), 2));
    p.drawLine(6, 26, 26, 26);
    return QIcon(pm);
}

// The caller owns the object; values not yet written are flushed when it is destroyed.
std::unique_ptr<QSettings> profile()
{
    return std::make_unique<QSettings>(QString::fromLatin1(kProfileKey), QString::fromLatin1(kAppName));
}

// Adds to what the box already holds, without clearing it. Saved items "abc", "" and "ABC" load as
// the single entry "ABC", which keeps its sorted place because the two compare equal.
void loadHistoryItems(QSettings& settings, QComboBox* box, const QString& key)
{
    for (int n = 0;; ++n) {
        const QString name = key + QStringLiteral("-%1").arg(n);
        if (!settings.contains(name))
            break;
        const QString text = settings.value(name).toString();
        if (text.isEmpty())
            continue;
        // Earlier versions could save a text twice (or in two letter
        // cases): the list holds it once, as saved last.
        if (const int same = findStringExact(box, text); same >= 0)
            box->setItemText(same, text);
        else
            addSorted(box, text);
    }
}

void saveHistory(QSettings& settings, const QComboBox* box, const QString& key)
{
    const int count = box->count();
    for (int i = 0; i < count; ++i)
        settings.setValue(key + QStringLiteral("-%1").arg(i), box->itemText(i));
    // Keys beyond the list (a profile saved with an empty entry loads into
    // a shorter list) would read back as entries the list holds already.
    const QString prefix = key + QLatin1Char('-');
    for (const QString& k : settings.allKeys()) {
        if (!k.startsWith(prefix))
            continue;
        bool number = false;
        // Only a wholly numeric rest counts, so keys of another history that shares the prefix
        // survive. With three entries, "-3" and "-4" are removed and "-0" to "-2" stay.
        const int n = QStringView(k).mid(prefix.size()).toInt(&number);
        if (number && n >= count)
            settings.remove(k);
    }
    settings.setValue(key, limitText(box->currentText(), kTextBuffer - 1));
}

namespace {
HelpOpener& helpOpenerSlot()
{
    static HelpOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}
FileChooser& fileChooserSlot()
{
    static FileChooser chooser = [](const QString& startFolder) {
        // A file to send or a file to write: an existing or a new name, no
        // filter, no owner window.
        QFileDialog dialog(nullptr, QString(), startFolder);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    return chooser;
}
} // namespace

// Returning the old opener lets a test put it back afterwards. An empty function must not be set,
// as showHelp calls whatever is stored.
HelpOpener setHelpOpener(HelpOpener opener)
{
    return std::exchange(helpOpenerSlot(), std::move(opener));
}

// "C:\Docs\QVIBCOM.HLP" with context 31 finds "Qvibcom.html" and yields the fragment "ctx-1f".
// Backslashes are turned first because QFileInfo does not take them as separators on every
// platform.
QUrl helpUrl(const QString& helpFile, std::optional<quint32> context)
{
    // Only the bare name counts: the help pages lie in "help" beside the program.
    const QString base = QFileInfo(QString(helpFile).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
    if (base.isEmpty())
        return {};
    const QDir dir(corvana::Paths::join({corvana::Paths::programFolder(), QStringLiteral("help")}));
    const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
    for (const QString& page : pages) {
        // Compared by hand, since a file system may tell letter cases apart while help file names
        // do not.
        if (QFileInfo(page).completeBaseName().compare(base, Qt::CaseInsensitive) != 0)
            continue;
        QUrl url = QUrl::fromLocalFile(dir.absoluteFilePath(page));
        if (context)
            url.setFragment(QStringLiteral("ctx-%1").arg(*context, 0, 16));
        return url;
    }
    return {};
}

// The opener runs only once a page is found, so a missing page and a failed browser each get their
// own message.
void showHelp(const QString& helpFile, std::optional<quint32> context)
{
    const QUrl url = helpUrl(helpFile, context);
    if (url.isEmpty()) {
        corvana::MsgBox(QStringLiteral("There is no help for \"%1\" beside the program.").arg(helpFile),
                        corvana::vbOKOnly | corvana::vbExclamation, QString::fromLatin1(kAppName));
    } else if (!helpOpenerSlot()(url)) {
        corvana::MsgBox(QStringLiteral("No web browser could show the help page %1.").arg(url.toString()),
                        corvana::vbOKOnly | corvana::vbExclamation, QString::fromLatin1(kAppName));
    }
}

FileChooser setFileChooser(FileChooser chooser)
{
    return std::exchange(fileChooserSlot(), std::move(chooser));
}

QString chooseFile(const QString& startFolder)
{
    return fileChooserSlot()(startFolder);
}

} // namespace qvibtest
