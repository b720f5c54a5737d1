// Damaged files of every kind, opened in the real program as a user opens
// them (File > Open, the kind, the file typed into the file dialog): the
// program either opens the document or shows one box whose text names the
// file; it stays usable, an untouched document never asks to be saved when
// the next file closes it, and no file changes by a byte.
//
// Each demo kind and a measurement the program measured and saved get a
// table of damages: cuts, flipped bytes, an empty file, garbage, NUL bytes,
// a 1 MiB line and a 1 MiB text, extreme numbers, counts past the format's
// limits and wrong extensions.  CI cuts each file at a few sampled points;
// CORVANA_DAMAGE_SWEEP=full (see scripts/damaged-files-sweep.sh) cuts small
// files at every byte and large ones at sixty points.
#include "ProgramFixture.h"

#include <tests/DatEdit.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QRandomGenerator>

#include <limits>

using namespace programtest;

namespace {

struct Damaged {
    QString name;   // what was done, in the file's name
    QByteArray bytes;
    QString extension;   // empty: the original's
};

bool fullSweep() { return qEnvironmentVariable("CORVANA_DAMAGE_SWEEP") == QLatin1String("full"); }

// Where a file is cut: every byte of a small file in the full sweep, else
// evenly spread points (the first line, the middle, just before the end).
std::vector<qsizetype> cutPoints(qsizetype size)
{
    std::vector<qsizetype> at;
    if (fullSweep() && size <= 4096) {
        for (qsizetype i = 1; i < size; ++i)
            at.push_back(i);
        return at;
    }
    const int n = fullSweep() ? 60 : 5;
    for (int k = 1; k <= n; ++k)
        at.push_back(size * k / (n + 1));
    at.push_back(size - 1);
    return at;
}

QByteArray replaceFirstValue(QByteArray file, const QByteArray& keyword, int valueIndex, const QByteArray& value)
{
    const qsizetype line = file.indexOf("\n" + keyword + " ");
    if (line < 0)
        return {};
    qsizetype at = line + 1 + keyword.size() + 1;
    for (int i = 0; i < valueIndex; ++i)
        at = file.indexOf(' ', at) + 1;
    qsizetype end = at;
    while (end < file.size() && file[end] != ' ' && file[end] != '\n')
        ++end;
    return file.replace(at, end - at, value);
}

QByteArray afterHeader(const QByteArray& file, const QByteArray& lines)
{
    const qsizetype at = file.indexOf('\n') + 1;
    return file.left(at) + lines + file.mid(at);
}

// The damages of one file.  `levelRecord` names the record whose first level
// takes the extreme numbers; `textRecord` the record whose text grows to 1 MiB.
std::vector<Damaged> damagesOf(const QByteArray& good, const QString& ext, const QByteArray& levelRecord, int levelIndex,
                               const QByteArray& textRecord)
{
    std::vector<Damaged> d;
    d.push_back({"empty", {}, {}});
    for (qsizetype at : cutPoints(good.size()))
        d.push_back({QStringLiteral("cut at %1").arg(at), good.left(at), {}});
    QRandomGenerator random(43);
    for (int k = 0; k < (fullSweep() ? 20 : 3); ++k) {
        QByteArray flipped = good;
        const qsizetype at = qsizetype(random.bounded(quint32(good.size())));
        flipped[at] = char(flipped[at] ^ (k % 2 ? 0x80 : 0x21));
        d.push_back({QStringLiteral("flipped at %1").arg(at), flipped, {}});
    }
    QByteArray garbage(4096, Qt::Uninitialized);
    for (char& c : garbage)
        c = char(random.bounded(256));
    d.push_back({"garbage", garbage, {}});
    QByteArray nul = good;
    nul[nul.size() / 2] = '\0';
    d.push_back({"NUL byte", nul, {}});
    d.push_back({"1 MiB line", afterHeader(good, "# " + QByteArray(1 << 20, 'x') + "\n"), {}});
    if (!textRecord.isEmpty())
        // Last, so that it stands in place of the file's own.
        d.push_back({"1 MiB text", good.left(good.lastIndexOf("end")) + textRecord + " \"" + QByteArray(1 << 20, 'T') +
                                       "\"\n" + good.mid(good.lastIndexOf("end")), {}});
    if (!levelRecord.isEmpty())
        for (const char* v : {"-1.7976931348623157e308", "1.8e308", "-1.8e308", "inf", "-inf", "nan", "-0", "9e+99",
                              "1e400", "1001"}) {
            const QByteArray bytes = replaceFirstValue(good, levelRecord, levelIndex, v);
            if (!bytes.isEmpty())
                d.push_back({QStringLiteral("level %1").arg(QLatin1String(v)), bytes, {}});
        }
    if (!levelRecord.isEmpty()) {
        // Past the format's counts: the level's record 2001 times (a table
        // holds 2000 points, a peak list 2000 entries).
        const qsizetype at = good.indexOf("\n" + levelRecord + " ") + 1;
        if (at > 0)
            d.push_back({"past 2000 records", good.left(at) + good.mid(at, good.indexOf('\n', at) + 1 - at).repeated(2001) +
                                             good.mid(at), {}});
    }
    // Past the record count: the last record 20001 times.
    const qsizetype end = good.lastIndexOf("\nend") + 1;
    const qsizetype last = good.lastIndexOf('\n', end - 2) + 1;
    d.push_back({"20001 records", good.left(end) + good.mid(last, end - last).repeated(20000) + good.mid(end), {}});
    d.push_back({"wrong extension", good, ext == QLatin1String("lim") ? QStringLiteral("tdf") : QStringLiteral("lim")});
    d.push_back({"no document extension", good, QStringLiteral("txt")});
    return d;
}

class DamagedFilesProgram : public ProgramFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(startProgram({GuiStyle::SDI}), -1) << "start-up ended the program";
        // Blanks and letters beyond ASCII in the path, as users name folders.
        folder = dataFolder() + QStringLiteral("Beschädigte Dateien – ü é/");
        ASSERT_TRUE(QDir().mkpath(folder));
        // The demo files beside the damaged ones, so that references resolve.
        for (const QString& f : QDir(dataFolder()).entryList(QDir::Files))
            QFile::copy(dataFolder() + f, folder + f);
    }

    // Every modal of an opening goes through here, in whatever order and
    // number it comes: the kind, the file, then the box (if any).
    void dispatch(ModalView& view)
    {
        ++handled;
        QWidget* w = view.widget;
        if (!w)
            return;
        if (qobject_cast<QFileDialog*>(w)) {
            if (cancelling) {
                pressKey(Qt::Key_Escape);
                return;
            }
            QLineEdit* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name && name->isVisible()) << "the file dialog shows no file name box";
            click(name);
            pressKey(Qt::Key_A, Qt::ControlModifier);
            typeText(target);
            pressKey(Qt::Key_Return);
        } else if (auto* list = visibleChild<QAbstractItemView>(w)) {
            if (cancelling) {
                pressKey(Qt::Key_Escape);
                return;
            }
            // A table window's File > Open offers no measurement kind; the
            // kind only sets the dialog's filter, the typed name decides.
            const bool offered = !list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, kindText, 1,
                                                       Qt::MatchExactly).isEmpty();
            clickItem(list, offered ? kindText : list->model()->index(0, 0).data().toString());
        } else {
            boxes.push_back(view);
            if (view.buttons.contains(QStringLiteral("No"))) {
                ADD_FAILURE() << "a question while opening " << target.toStdString() << ": " << view.text.toStdString();
                clickButton(w, QStringLiteral("No"));
            } else {
                clickButton(w, view.buttons.value(0, QStringLiteral("OK")));
            }
        }
    }
    void keepArmed(int n)
    {
        while (armed - handled < n) {
            ++armed;
            expectModal([this](ModalView& view) { dispatch(view); });
        }
    }
    // Handlers no modal took: a cancelled File > Open uses them up.
    void useUpHandlers()
    {
        cancelling = true;
        for (int i = 0; i < 8 && armed > handled; ++i) {
            clickMenu({"File", "Open"});
            waitUntil([] { return !QApplication::activeModalWidget(); });
        }
        EXPECT_TRUE(modalsAnswered());
    }

    // File > Open, the kind, the file: true when the document opened.
    bool openAsUser(const QString& path, const QString& kind)
    {
        target = path;
        kindText = kind;
        boxes.clear();
        keepArmed(3);
        const qsizetype before = eventLogLines().filter(QStringLiteral("File opened")).size();
        EXPECT_TRUE(clickMenu({"File", "Open"}));
        EXPECT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }, 20000)) << "a box stays open";
        return eventLogLines().filter(QStringLiteral("File opened")).size() > before;
    }

    // The documents of the data folder and every damaged copy, by content.
    QMap<QString, QByteArray> hashes() const
    {
        QMap<QString, QByteArray> h;
        const QStringList documents{"*.dat", "*.set", "*.pkl", "*.lim", "*.tdf", "*.tds"};
        for (const QString& f : QDir(dataFolder()).entryList(documents, QDir::Files))
            h[dataFolder() + f] = QCryptographicHash::hash(fileBytes(dataFolder() + f), QCryptographicHash::Sha256);
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            h[folder + f] = QCryptographicHash::hash(fileBytes(folder + f), QCryptographicHash::Sha256);
        return h;
    }
    static QStringList changed(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
    {
        QStringList names;
        for (auto it = before.begin(); it != before.end(); ++it)
            if (after.value(it.key()) != it.value())
                names << it.key();
        for (auto it = after.begin(); it != after.end(); ++it)
            if (!before.contains(it.key()))
                names << it.key() + QStringLiteral(" (new)");
        return names;
    }

    // Writes every damaged copy of `base`, opens each as a user, and checks
    // what the user sees and finds on disk.
    void openEveryDamage(const QString& base, const QString& kind, const QByteArray& levelRecord, int levelIndex,
                         const QByteArray& textRecord)
    {
        const QByteArray good = fileBytes(dataFolder() + base);
        ASSERT_FALSE(good.isEmpty()) << base.toStdString();
        if (!QFileInfo::exists(folder + base))
            QFile::copy(dataFolder() + base, folder + base);
        const QString ext = QFileInfo(base).suffix();
        const auto damages = damagesOf(good, ext, levelRecord, levelIndex, textRecord);
        std::vector<QString> files;
        for (const Damaged& d : damages) {
            const QString file = folder + QFileInfo(base).completeBaseName() + QStringLiteral(" – ") + d.name +
                                 QLatin1Char('.') + (d.extension.isEmpty() ? ext : d.extension);
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(d.bytes);
            files.push_back(file);
        }
        const auto before = hashes();
        int opened = 0;
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString());
            if (openAsUser(file, kind)) {
                ++opened;
                EXPECT_LE(boxes.size(), 1u);
                // A user reads the title (name, test standard) in its box;
                // the next file closes the window, and with it the box.
                for (const char* name : {"txtTitle", "txtTransSet", "txtTestStandard"})
                    if (auto* box = visibleChild<QLineEdit>(activeDocument(), QString::fromLatin1(name))) {
                        click(box);
                        break;
                    }
            } else {
                ASSERT_EQ(boxes.size(), 1u) << "a refused file shows one box";
                EXPECT_TRUE(boxes[0].check());
                EXPECT_TRUE(boxes[0].text.contains(file)) << boxes[0].text.toStdString();
            }
            ASSERT_TRUE(programRunning());
        }
        // Still usable: the undamaged file opens (closing the last damaged
        // document, which must not ask to be saved either).
        EXPECT_TRUE(openAsUser(folder + base, kind)) << "the good file no longer opens";
        EXPECT_TRUE(boxes.empty());
        useUpHandlers();
        EXPECT_EQ(changed(before, hashes()), QStringList()) << "files changed on disk";
        RecordProperty("opened", opened);
        RecordProperty("refused", int(files.size()) - opened);
    }

    QString folder;
    QString target, kindText;
    std::vector<ModalView> boxes;
    int armed = 0, handled = 0;
    bool cancelling = false;
};

TEST_F(DamagedFilesProgram, LimitLine)
{
    openEveryDamage(QStringLiteral("EN 55032 Class B QP.lim"), QStringLiteral("Limit Line"), "point", 1, "title");
}

TEST_F(DamagedFilesProgram, TransducerFactor)
{
    openEveryDamage(QStringLiteral("Antenna with cable.tdf"), QStringLiteral("Transducer Factor"), "point", 1, "title");
}

TEST_F(DamagedFilesProgram, TransducerSet)
{
    openEveryDamage(QStringLiteral("LISN and antenna.tds"), QStringLiteral("Transducer Set"), "", 0, "name");
}

TEST_F(DamagedFilesProgram, FrequencyList)
{
    openEveryDamage(QStringLiteral("Demo frequencies.pkl"), QStringLiteral("Frequency List"), "point", 1, "");
}

TEST_F(DamagedFilesProgram, ScanSetup)
{
    openEveryDamage(QStringLiteral("Electric Field Strength.set"), QStringLiteral("Scan Setup"), "ymin", 0,
                    "teststandard");
}

// A trace whose prescan or final detector is no detector the setup offers:
// refused with one box naming the file, not shown as a number.
TEST_F(DamagedFilesProgram, ScanSetupWithAnUnknownDetector)
{
    const QByteArray good = fileBytes(dataFolder() + QStringLiteral("Electric Field Strength.set"));
    ASSERT_TRUE(good.contains("\ntrace 1 2 "));
    for (const QByteArray& trace : {QByteArray("trace 999 2 "), QByteArray("trace 1 999 "), QByteArray("trace 3 2 ")}) {
        const QString file = folder + QStringLiteral("Detector %1.set").arg(QString::fromLatin1(trace.trimmed()));
        SCOPED_TRACE(file.toStdString());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(good).replace("\ntrace 1 2 ", "\n" + trace));
        f.close();
        EXPECT_FALSE(openAsUser(file, QStringLiteral("Scan Setup")));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(file)) << boxes[0].text.toStdString();
    }
    useUpHandlers();
}

// A measurement the program measured and saved: its text records and its
// bulk data (a level of -1.7976931348623157e308 among them, the checksum
// written anew so that only the value is wrong).
TEST_F(DamagedFilesProgram, Measurement)
{
    ASSERT_TRUE(runPrescan());
    const QString saved = dataFolder() + QStringLiteral("Measured.dat");
    answerFileDialog(saved);
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(saved); }));
    const QByteArray good = fileBytes(saved);
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {-1.7976931348623157e308, 1.7976931348623157e308, -inf, inf,
                             std::numeric_limits<double>::quiet_NaN(), -0.0, 9e99};
    int k = 0;
    for (double v : values) {
        const QByteArray bytes = cvmeas::test::withColumnValue(good, "level", 1, 3, v);
        ASSERT_NE(bytes, good);
        QFile f(folder + QStringLiteral("Measured level %1.dat").arg(++k));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const auto before = hashes();
    for (int i = 1; i <= k; ++i) {
        const QString file = folder + QStringLiteral("Measured level %1.dat").arg(i);
        SCOPED_TRACE(file.toStdString());
        if (!openAsUser(file, QStringLiteral("Measurement"))) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].text.contains(file)) << boxes[0].text.toStdString();
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        ASSERT_TRUE(programRunning());
    }
    EXPECT_EQ(changed(before, hashes()), QStringList());
    openEveryDamage(QStringLiteral("Measured.dat"), QStringLiteral("Measurement"), "peak", 2, "teststandard");
}

} // namespace
