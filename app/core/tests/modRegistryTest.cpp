#include "modRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>

using namespace modRegistry;

namespace {

const QString CRLF = "\r\n";

QByteArray utf16(const QString& text)
{
    QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return enc(text);
}

QString readUtf16(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    QByteArray b = f.readAll();
    if (!b.startsWith("\xFF\xFE"))
        return "<no BOM>";
    QStringDecoder dec(QStringConverter::Utf16LE);
    return dec(b.mid(2));
}

void writeRaw(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct FakeMachine : IMachineSettings {
    std::map<std::pair<QString, QString>, QString> values;
    QString value(const QString& s, const QString& k) const override
    {
        auto it = values.find({s, k});
        return it == values.end() ? QString() : it->second;
    }
};

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        oldPd = qgetenv("ProgramData");
        oldPub = qgetenv("PUBLIC");
        qputenv("ProgramData", (tmp.path() + "/pd").toUtf8());
        qputenv("PUBLIC", (tmp.path() + "/pub").toUtf8());
        machine = std::make_shared<FakeMachine>();
        SetMachineSettings(machine);
    }
    void TearDown() override
    {
        SetMachineSettings(nullptr);
        SetWriteInterruptForTests({});
        qputenv("ProgramData", oldPd);
        qputenv("PUBLIC", oldPub);
    }
    QString ini() const { return tmp.path() + "/pd/Brenmark/Corvana/Corvana.ini"; }
    QString dataFolder() const { return tmp.path() + "/pub/Documents/Brenmark/Corvana/Data/"; }
    QString changeLog() const { return dataFolder() + "Log/CorvanaReg.log"; }
    void setIni(const QString& text) { writeRaw(ini(), utf16(text)); }
    // Stores the data folder so that writes do not also add it.
    QString withData(const QString& text) const
    {
        return text + CRLF + "[Options]" + CRLF + "Data Folder=" + dataFolder() + CRLF;
    }

    QTemporaryDir tmp;
    QByteArray oldPd, oldPub;
    std::shared_ptr<FakeMachine> machine;
};

} // namespace

TEST_F(SettingsStore, WriterCases)
{
    struct Case { const char* name; QString before; QString section, key, value; QString after; };
    const QString H = "[S]" + CRLF;
    const std::vector<Case> cases = {
        {"section missing, key empty", "[A]\r\nx=1\r\n", "S", "", "", "[A]\r\nx=1\r\n"},
        {"section missing, empty text", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"section missing, text", "[A]\r\nx=1\r\n", "S", "k", "v", "[A]\r\nx=1\r\n\r\n[S]\r\nk=v\r\n"},
        {"delete a middle section", "[A]\r\nx=1\r\n\r\n[S]\r\nk=v\r\n\r\n[B]\r\ny=2\r\n", "S", "", "",
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"delete the last section", "[A]\r\nx=1\r\n\r\n[S]\r\nk=v\r\n", "S", "", "", "[A]\r\nx=1\r\n"},
        {"delete the only section", "[S]\r\nk=v\r\n", "S", "", "", ""},
        {"replace a key line", "[S]\r\nk=old\r\nj=2\r\n", "S", "k", "new", "[S]\r\nk=new\r\nj=2\r\n"},
        {"replace a last line without line end", "[S]\r\nk=old", "S", "k", "new", "[S]\r\n\r\nk=new\r\n"},
        {"add a key to the last section", "[A]\r\nx=1\r\n\r\n[S]\r\nk=v\r\n", "S", "j", "2",
         "[A]\r\nx=1\r\n\r\n[S]\r\nk=v\r\nj=2\r\n"},
        {"add a key before the next section", "[S]\r\nk=v\r\n\r\n[B]\r\ny=2\r\n", "S", "j", "2",
         "[S]\r\nk=v\r\nj=2\r\n\r\n[B]\r\ny=2\r\n"},
        {"hand-edited: no empty line before next header", "[S]\r\nk=v\r\n[B]\r\ny=2\r\n", "S", "j", "2",
         "[S]\r\nk=v\r\nj=2\r\n[B]\r\ny=2\r\n"},
        {"hand-edited: a lone LF before the next header", "[S]\r\nk=v\n[B]\r\ny=2\r\n", "S", "j", "2",
         "[S]\r\nk=v\n\r\nj=2\r\n[B]\r\ny=2\r\n"},
        {"key in a later section does not count", "[S]\r\na=1\r\n\r\n[B]\r\nk=2\r\n", "S", "k", "3",
         "[S]\r\na=1\r\nk=3\r\n\r\n[B]\r\nk=2\r\n"},
        {"two-line value stored with char 127", "", "S", "k", "one\r\ntwo", "[S]\r\nk=one\x7Ftwo\r\n"},
        {"names differ in case", "[S]\r\nk=1\r\n", "s", "K", "2", "[S]\r\nk=1\r\n\r\n[s]\r\nK=2\r\n"},
        {"header text inside a value is no header", "[A]\r\nx=see [S] here\r\n", "S", "k", "v",
         "[A]\r\nx=see [S] here\r\n\r\n[S]\r\nk=v\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = tmp.path() + "/case.ini";
        QFile::remove(file);
        if (!c.before.isEmpty())
            writeRaw(file, utf16(c.before));
        MyWriteProfileString(file, c.section, c.key, c.value);
        EXPECT_EQ(readUtf16(file).toStdString(), c.after.toStdString());
    }
}

TEST_F(SettingsStore, FreshMachineSequence)
{
    WriteSetting("Event Log", "Input Events Debug", "False");
    const QString settings = readUtf16(ini());
    EXPECT_EQ(settings.toStdString(), ("[Event Log]\r\nInput Events Debug=False\r\n\r\n[Options]\r\nData Folder=" +
                                       dataFolder() + "\r\n").toStdString());
    EXPECT_EQ(readUtf16(changeLog()).toStdString(),
              ("[Options]\r\nData Folder=" + dataFolder() + "\r\n\r\n[Event Log]\r\nInput Events Debug=False\r\n")
                  .toStdString());
    QFile raw(ini());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().startsWith("\xFF\xFE"));
}

TEST_F(SettingsStore, ReadPrecedenceFileThenMachineThenDefault)
{
    setIni(withData("[Options]\r\nLANGID=1031\r\nEmpty=\r\n"));
    machine->values[{"Options", "LANGID"}] = "1036";
    machine->values[{"Options", "Empty"}] = "x";
    machine->values[{"Options", "OnlyMachine"}] = "m";
    EXPECT_EQ(ReadSetting("Options", "LANGID", "2057"), "1031");
    EXPECT_EQ(ReadSetting("Options", "Empty", "d"), ""); // present but empty
    EXPECT_EQ(ReadSetting("Options", "OnlyMachine", "d"), "m");
    EXPECT_EQ(ReadSetting("Options", "Missing", "2057"), "2057");
    EXPECT_EQ(ReadSetting("options", "LANGID", "case"), "case");
    // A machine value must fit the 1020-byte buffer with its terminating zero.
    machine->values[{"Options", "Long"}] = QString(1019, 'a');
    EXPECT_EQ(ReadSetting("Options", "Long", "d").size(), 1019);
    machine->values[{"Options", "Long"}] = QString(1020, 'a');
    EXPECT_EQ(ReadSetting("Options", "Long", "d"), "d");
}

TEST_F(SettingsStore, MachineIniIsTheDefaultFallback)
{
    SetMachineSettings(nullptr);
    const QString machineIni = tmp.path() + "/etc/Corvana.ini";
    writeRaw(machineIni, "[Options]\nReceiver Family=ESX\n[Other]\nReceiver Family=no\n");
    const QByteArray old = qgetenv("CORVANA_MACHINE_INI");
    qputenv("CORVANA_MACHINE_INI", machineIni.toUtf8());
    EXPECT_EQ(ReadSetting("Options", "Receiver Family", "d"), "ESX");
    EXPECT_EQ(ReadSetting("Options", "Nothing", "d"), "d");
    qputenv("CORVANA_MACHINE_INI", "/nonexistent/x.ini");
    EXPECT_EQ(ReadSetting("Options", "Receiver Family", "d"), "d");
    qputenv("CORVANA_MACHINE_INI", old);
}

TEST_F(SettingsStore, UnchangedValueWritesNeitherFile)
{
    setIni(withData("[S]\r\nk=v\r\n"));
    machine->values[{"S", "m"}] = "reg";
    WriteSetting("S", "k", "v");
    WriteSetting("S", "m", "reg"); // equal to the machine value: no change
    EXPECT_FALSE(QFile::exists(changeLog()));
    EXPECT_EQ(readUtf16(ini()), withData("[S]\r\nk=v\r\n"));
}

TEST_F(SettingsStore, RemoveKeyAndSectionInBothFiles)
{
    WriteSetting("Options", "MDI", "True");
    WriteSetting("Report", "Header Left", "x");
    RemoveSetting("Options", "MDI");
    EXPECT_EQ(ReadSetting("Options", "MDI", "False"), "");
    EXPECT_TRUE(readUtf16(ini()).contains("\r\nMDI=\r\n"));
    EXPECT_TRUE(readUtf16(changeLog()).contains("\r\nMDI=\r\n"));

    RemoveSetting("Report", "");
    EXPECT_FALSE(readUtf16(ini()).contains("[Report]"));
    EXPECT_FALSE(readUtf16(changeLog()).contains("[Report]"));
    WriteSetting("Report", "Header Left", "y");
    EXPECT_TRUE(readUtf16(ini()).endsWith("\r\n\r\n[Report]\r\nHeader Left=y\r\n"));
}

TEST_F(SettingsStore, TwoLineValueIsAChangeEveryTime)
{
    WriteSetting("S", "k", "one\r\ntwo");
    EXPECT_EQ(ReadSetting("S", "k", ""), QString("one") + QChar(127) + "two");
    QFile::remove(changeLog());
    WriteSetting("S", "k", "one\r\ntwo");
    EXPECT_TRUE(QFile::exists(changeLog())); // written again
    EXPECT_EQ(readUtf16(ini()).count("k=one"), 1);
}

TEST_F(SettingsStore, EmptyOrBomOnlyFileReadsAsEmptyText)
{
    for (const QByteArray& content : {QByteArray(), QByteArray("\xFF\xFE")}) {
        writeRaw(ini(), content);
        machine->values[{"Options", "LANGID"}] = "1031";
        EXPECT_EQ(ReadSetting("Options", "LANGID", "2057"), "1031");
        EXPECT_EQ(ReadSetting("Options", "GUI Style", "SDI"), "SDI");
        WriteSetting("Options", "GUI Style", "MDI");
        EXPECT_EQ(ReadSetting("Options", "GUI Style", "SDI"), "MDI");
    }
}

TEST_F(SettingsStore, FailedWriteLeavesOldFileIntact)
{
    setIni(withData("[S]\r\nk=old\r\n"));
    SetWriteInterruptForTests([] { return false; });
    WriteSetting("S", "k", "new");
    SetWriteInterruptForTests({});
    EXPECT_EQ(readUtf16(ini()), withData("[S]\r\nk=old\r\n"));
    EXPECT_EQ(ReadSetting("S", "k", ""), "old");
}

TEST_F(SettingsStore, UnwritableSettingsFileEndsWithoutRecursion)
{
    // A folder where the file should be: every write fails, nothing hangs.
    QDir().mkpath(ini());
    WriteSetting("S", "k", "v");
    EXPECT_EQ(GetDataFolder(), dataFolder());
}

TEST_F(SettingsStore, DataFolderRules)
{
    setIni("[Options]\r\nData Folder=/srv/emc\r\n");
    EXPECT_EQ(GetDataFolder(), "/srv/emc/");
    EXPECT_EQ(ReadSetting("Options", "Data Folder", ""), "/srv/emc/");

    setIni("[Options]\r\nData Folder=\r\n");
    EXPECT_EQ(GetDataFolder(), dataFolder());
    EXPECT_EQ(ReadSetting("Options", "Data Folder", ""), dataFolder());
}

TEST_F(SettingsStore, LastKeyLineWithoutLineEndReadsEmpty)
{
    writeRaw(ini(), utf16("[S]\r\nk=v"));
    EXPECT_EQ(ReadSetting("S", "k", "d"), "");
}

TEST_F(SettingsStore, AnsiFileIsRead)
{
    writeRaw(ini(), QByteArray("[S]\r\nk=M\xFCller\r\n")); // Latin-1, not UTF-8
    EXPECT_EQ(ReadSetting("S", "k", ""), QString::fromUtf8("Müller"));
    writeRaw(ini(), QByteArray("[S]\r\nk=M\xC3\xBCller\r\n"));
    EXPECT_EQ(ReadSetting("S", "k", ""), QString::fromUtf8("Müller"));
}

TEST_F(SettingsStore, IndependentReaderAgrees)
{
    WriteSetting("Options", "GUI Style", "TMDI");
    WriteSetting("Window Settings", "MainLeft", "12");
    WriteSetting("Options", "LANGID", "1031");
    WriteSetting("Report", "Main Heading", QString::fromUtf8("Prüfbericht = 1"));
    QProcess py;
    py.start("python3", {QString(qgetenv("CORVANA_SOURCE_DIR")) + "/app/core/tests/read_settings.py", ini()});
    ASSERT_TRUE(py.waitForFinished(20000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(py.readAllStandardOutput());
    EXPECT_EQ(out.toStdString(),
              ("Options\tGUI Style\tTMDI\nOptions\tData Folder\t" + dataFolder() +
               "\nOptions\tLANGID\t1031\nWindow Settings\tMainLeft\t12\nReport\tMain Heading\tPrüfbericht = 1\n")
                  .toStdString());
}

TEST_F(SettingsStore, EveryLineBreakOfAValueIsStoredAsOneCharacter)
{
    // Multi-line text comes with CR LF, with LF alone (text widgets) or CR
    // alone; none of them may break the value's line.
    const QString stored = QString("one") + QChar(127) + "[Options]" + QChar(127) + "LANGID=1031";
    for (const char* br : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(QByteArray(br).toHex().toStdString());
        setIni(withData(""));
        WriteSetting("Report", "Main Heading", QString("one") + br + "[Options]" + br + "LANGID=1031");
        WriteSetting("Options", "GUI Style", "MDI");
        EXPECT_EQ(ReadSetting("Report", "Main Heading", ""), stored);
        // The second line did not become a header: the key landed in the
        // real section, and "LANGID" is not read out of the value.
        EXPECT_EQ(ReadSetting("Options", "GUI Style", ""), "MDI");
        EXPECT_EQ(ReadSetting("Options", "LANGID", "2057"), "2057");
        EXPECT_EQ(readUtf16(ini()).count('\n'), readUtf16(ini()).count("\r\n"));
    }
}

// Key names lose every line break, CR LF, CR and LF alike: a key that kept
// one would stand over two lines, and an INI reader then refuses the file.
TEST_F(SettingsStore, EveryLineBreakOfAKeyIsDropped)
{
    for (const char* br : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(QByteArray(br).toHex().toStdString());
        setIni(withData(""));
        QFile::remove(changeLog());
        WriteSetting("Report", QString("Test Info") + br + "Name #1", "Operator");
        for (const char* other : {"\r\n", "\n", "\r", ""})
            EXPECT_EQ(ReadSetting("Report", QString("Test Info") + other + "Name #1", ""), "Operator") << other;
        for (const QString& file : {ini(), changeLog()}) {
            const QString text = readUtf16(file);
            EXPECT_EQ(text.count('\n'), text.count("\r\n")) << file.toStdString();
            EXPECT_EQ(text.count('\r'), text.count("\r\n")) << file.toStdString();
            QProcess py;
            py.start("python3", {QString(qgetenv("CORVANA_SOURCE_DIR")) + "/app/core/tests/read_settings.py", file});
            ASSERT_TRUE(py.waitForFinished(20000));
            ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
            EXPECT_TRUE(QString::fromUtf8(py.readAllStandardOutput()).contains("Report\tTest InfoName #1\tOperator\n"))
                << file.toStdString();
        }
    }
}

// A write killed between creating its temporary and renaming it leaves the
// temporary behind; the next write removes it, but not a temporary that a
// running writer still holds, nor a file of the user's that merely looks
// alike.
TEST_F(SettingsStore, NextWriteRemovesStaleTemporaries)
{
    setIni(withData("[S]\r\nk=old\r\n"));
    const QString stale = ini() + ".a1B2c3.new", busy = ini() + ".Zz9Yy8.new", user = ini() + ".backup";
    for (const QString& f : {stale, busy, user})
        writeRaw(f, "x");
    QFile held(busy);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX), 0);

    WriteSetting("S", "k", "new");
    EXPECT_EQ(ReadSetting("S", "k", ""), "new");
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(busy));
    EXPECT_TRUE(QFile::exists(user));
    // A write leaves no temporary of its own either.
    QStringList left = QDir(QFileInfo(ini()).absolutePath()).entryList({"Corvana.ini.*"}, QDir::Files);
    left.sort();
    EXPECT_EQ(left, QStringList({"Corvana.ini.Zz9Yy8.new", "Corvana.ini.backup"}));
}

TEST_F(SettingsStore, WriteKeepsTheFilesPermissions)
{
    setIni(withData("[S]\r\nk=old\r\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(ini()).constData(), 0640), 0);
    WriteSetting("S", "k", "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ini()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadSetting("S", "k", ""), "new");
}

// The writer of the kill test below: a child process (this test program run
// again) that writes numbered values until it is killed, and tells on its
// standard output each value it has stored.
TEST(SettingsWriterChild, WritesUntilKilled)
{
    const QByteArray round = qgetenv("CORVANA_SETTINGS_CHILD");
    if (round.isEmpty())
        GTEST_SKIP() << "runs as the child of SettingsStore.KilledWritesLoseNothingStored";
    for (int i = 0;; ++i) {
        const QString key = QStringLiteral("k%1").arg(i % 40);
        // Values long enough that a write takes a while, with line breaks.
        const QString value = QStringLiteral("%1-%2\n").arg(QString::fromLatin1(round)).arg(i).repeated(20);
        WriteSetting(QStringLiteral("Run"), key, value);
        std::printf("%s\t%s\n", qPrintable(key), qPrintable(QString(value).replace('\n', QChar(127))));
        std::fflush(stdout);
    }
}

TEST_F(SettingsStore, KilledWritesLoseNothingStored)
{
    // Twenty writers killed at once in the middle of their writes: the file
    // holds every value a writer had finished storing (configparser reads it
    // as it does any other), and no temporary outlives the next write.
    std::map<QString, QString> stored;
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CORVANA_SETTINGS_CHILD", QString::number(round));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=SettingsWriterChild.WritesUntilKilled"});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        // Let it store a few values, then kill it at a moment of its choosing.
        while (out.count("\nk") < 3 + round % 5 && child.state() == QProcess::Running) {
            child.waitForReadyRead(10000);
            out += child.readAllStandardOutput();
        }
        QThread::usleep(200 * (round % 7));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        out += child.readAllStandardOutput();
        int told = 0;
        for (const QByteArray& line : out.split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            if (tab < 0 || !line.startsWith('k'))
                continue;
            stored[QString::fromUtf8(line.left(tab))] = QString::fromUtf8(line.mid(tab + 1));
            ++told;
        }
        ASSERT_GE(told, 3);

        // What it told it had stored is there (the one being written when it
        // died may or may not be), and an independent reader agrees.
        QProcess py;
        py.start("python3", {QString(qgetenv("CORVANA_SOURCE_DIR")) + "/app/core/tests/read_settings.py", ini()});
        ASSERT_TRUE(py.waitForFinished(20000));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        std::map<QString, QString> read;
        for (const QString& line : QString::fromUtf8(py.readAllStandardOutput()).split('\n')) {
            const QStringList f = line.split('\t');
            if (f.size() == 3 && f[0] == "Run")
                read[f[1]] = f[2];
        }
        for (const auto& [key, value] : stored) {
            SCOPED_TRACE(key.toStdString());
            const QString here = read[key];
            // Either the told value, or the value the next write stored.
            EXPECT_TRUE(here == value || here.startsWith(QString::number(round) + "-")) << here.toStdString();
            EXPECT_EQ(ReadSetting("Run", key, "<none>"), here);
        }
        stored = read;
    }
    WriteSetting("Run", "done", "1");
    EXPECT_EQ(QDir(QFileInfo(ini()).absolutePath()).entryList({"Corvana.ini.*"}, QDir::Files), QStringList());
}

TEST_F(SettingsStore, NewFileFollowsTheCreationMask)
{
    const mode_t old = ::umask(027);
    WriteSetting("S", "k", "v");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ini()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Names the file format cannot hold as they are read back as the same names,
// beside plain names they could have been taken for, and an independent INI
// reader takes the file with one entry per name.
TEST_F(SettingsStore, NamesTheFormatCannotHoldReadBackAsThemselves)
{
    struct Name { QString section, key; };
    const std::vector<Name> names = {
        {"Plain", "Key"},          {"Plain", "Eq"},          {"Plain", "Key=Eq"},     {"Plain", "[Sneaky]"},
        {"Plain", "Sneaky"},       {"Plain", "; not a note"}, {"Plain", "# nor this"}, {"Plain", " lead"},
        {"Plain", "trail "},       {"Plain", "%"},           {"Plain", "%25"},        {"Plain", "%Key%3DEq"},
        {"Plain", QString("wide") + QChar(0x3000)},          {"Two\nLines", "k"},     {"Two\r\nLines", "k"},
        {"Two", "k"},              {"Lines", "k"},           {"a]b", "k"},            {"a", "k"},
        {"%a%5Db", "k"},           {"[x]", "k"},
    };
    setIni(withData(""));
    for (size_t i = 0; i < names.size(); ++i)
        WriteSetting(names[i].section, names[i].key, QString("v%1").arg(i));
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(QString("[%1] %2").arg(names[i].section, names[i].key).toStdString());
        EXPECT_EQ(ReadSetting(names[i].section, names[i].key, "<default>").toStdString(), QString("v%1").arg(i).toStdString());
    }
    for (const QString& file : {ini(), changeLog()}) {
        const QString text = readUtf16(file);
        EXPECT_EQ(text.count('\n'), text.count("\r\n")) << file.toStdString();
        QProcess py;
        py.start("python3", {QString(qgetenv("CORVANA_SOURCE_DIR")) + "/app/core/tests/read_settings.py", file});
        ASSERT_TRUE(py.waitForFinished(20000));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        std::map<QString, int> values;
        for (const QString& line : QString::fromUtf8(py.readAllStandardOutput()).split('\n'))
            if (const QStringList f = line.split('\t'); f.size() == 3)
                ++values[f[2]];
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(values[QString("v%1").arg(i)], 1) << file.toStdString() << " v" << i;
    }
    // A key of nothing but a line break is no name: it neither deletes nor
    // adds anything.
    const QString before = readUtf16(ini());
    WriteSetting("Plain", "\r\n", "gone?");
    EXPECT_EQ(readUtf16(ini()), before);
    EXPECT_EQ(ReadSetting("Plain", "Key", ""), "v0");
}

// A file written before names were stored in a form of their own reads the
// same: names that it could hold stand in it as they are.
TEST_F(SettingsStore, PlainNamesStandAsGiven)
{
    setIni(withData("[Grid 1]\r\nCOL_0=1200\r\nMain Heading=Report: 100%\r\n"));
    EXPECT_EQ(ReadSetting("Grid 1", "COL_0", ""), "1200");
    EXPECT_EQ(ReadSetting("Grid 1", "Main Heading", ""), "Report: 100%");
    WriteSetting("Grid 1", "Rate 50%", "x");
    EXPECT_TRUE(readUtf16(ini()).contains("\r\nRate 50%=x\r\n"));
}

// The writer of the test below: pauses in the middle of the write that the
// variable names ("ini": the settings file, "log": the change log), tells,
// and waits there to be killed.
TEST(SettingsWriterChild, PausesMidWrite)
{
    const QByteArray where = qgetenv("CORVANA_SETTINGS_PAUSE");
    if (where.isEmpty())
        GTEST_SKIP() << "runs as the child of SettingsStore.KilledWritesLeaveNoTemporaries";
    if (where == "read") {
        std::printf("read\t%s\n", qPrintable(ReadSetting("Run", "k", "<none>")));
        return;
    }
    ReadSetting("Run", "k", "");
    int writes = 0;
    SetWriteInterruptForTests([&] {
        if (++writes == (where == "ini" ? 1 : 2)) {
            std::printf("paused\n");
            std::fflush(stdout);
            for (int i = 0; i < 600; ++i)
                QThread::msleep(100);
        }
        return true;
    });
    WriteSetting("Run", "k", QString::fromLatin1(qgetenv("CORVANA_SETTINGS_VALUE")));
}

// Writes killed in the middle leave their temporaries beside the settings
// file and the change log; the next run of the program removes them at its
// start, also when it writes nothing.
TEST_F(SettingsStore, KilledWritesLeaveNoTemporaries)
{
    setIni(withData(""));
    auto run = [&](const QString& pause, const QString& value, bool kill) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CORVANA_SETTINGS_PAUSE", pause);
        env.insert("CORVANA_SETTINGS_VALUE", value);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SettingsWriterChild.PausesMidWrite"});
        EXPECT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        for (int i = 0; i < 120 && !out.contains(kill ? "paused" : "read") && child.state() == QProcess::Running; ++i) {
            child.waitForReadyRead(1000);
            out += child.readAllStandardOutput();
        }
        if (kill)
            ::kill(pid_t(child.processId()), SIGKILL);
        EXPECT_TRUE(child.waitForFinished(30000));
        out += child.readAllStandardOutput();
        return out;
    };
    const QString iniDir = QFileInfo(ini()).absolutePath(), logDir = QFileInfo(changeLog()).absolutePath();
    auto temporaries = [](const QString& dir) { return QDir(dir).entryList({"*.new"}, QDir::Files).size(); };
    for (int round = 0; round < 4; ++round) {
        const bool log = round % 2 == 0;
        ASSERT_TRUE(run(log ? "log" : "ini", QString("r%1").arg(round), true).contains("paused"));
        ASSERT_GE(temporaries(log ? logDir : iniDir), 1) << "round " << round;
    }
    // The value of the last round whose settings write was whole.
    EXPECT_TRUE(run("read", "", false).contains("read\tr2\n"));
    EXPECT_EQ(temporaries(iniDir), 0);
    EXPECT_EQ(temporaries(logDir), 0);
}
