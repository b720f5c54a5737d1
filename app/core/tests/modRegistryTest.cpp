#include "modRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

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
