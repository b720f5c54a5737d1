// What other programs see of the log: an independent CSV reader, and two
// processes writing the same hour's file at once.
#include "QuilletTestSupport.h"

#include <QProcess>
#include <QRegularExpression>

using namespace quillet;
using namespace quillet::test;

namespace {

QString programDir()
{
    return qEnvironmentVariable("CORVANA_PROGRAM_DIR");
}

class InteropTest : public LogFixture {};

TEST_F(InteropTest, PythonCsvReaderReadsWhatWeWrite)
{
    configure();
    eng->Append(etInfo, "XCvGui.mdiScan.MDIForm_Load", "Session started");
    eng->Append(etWarning, "a,b", QString::fromUtf8("Überlast, 3 dBµV"), QVariant(QStringLiteral("1,5")));
    eng->Append(etError, "say \"hi\"", "", QVariant(380));
    now = stampAt(2026, 11, 5, 15, 0, 0, 70);
    eng->Append(etSet, "", "", QVariant(2.25));

    QProcess py;
    py.start("python3", {QString::fromLocal8Bit(qgetenv("CORVANA_SOURCE_DIR")) + "/eventlog/tests/read_log.py", folder});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QStringList expected = {
        "EVENT-20261105-14.CSV\t05/11/2026\t14:07:33.25\tInfo\tXCvGui.mdiScan.MDIForm_Load\tSession started\t",
        QString::fromUtf8("EVENT-20261105-14.CSV\t05/11/2026\t14:07:33.25\tWarning\ta,b\tÜberlast, 3 dBµV\t1,5"),
        "EVENT-20261105-14.CSV\t05/11/2026\t14:07:33.25\tError\tsay \"hi\"\t\t380",
        "EVENT-20261105-15.CSV\t05/11/2026\t15:00:00.07\tSet\t\t\t2.25",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(InteropTest, TwoProcessesAppendingAtOnceLoseNothing)
{
    const QString tool = programDir() + "/quillet_append_tool";
    ASSERT_TRUE(QFile::exists(tool)) << tool.toStdString();
    QDir().mkpath(folder);
    const QString go = dir.path() + "/go";
    const int n = 3000;
    QProcess a, b;
    a.start(tool, {folder, QString::number(n), "A", "2026110514", go});
    b.start(tool, {folder, QString::number(n), "B", "2026110514", go});
    ASSERT_TRUE(a.waitForStarted());
    ASSERT_TRUE(b.waitForStarted());
    QFile g(go);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.close();
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    const QByteArray text = readAll(file("EVENT-20261105-14.CSV"));
    ASSERT_TRUE(text.endsWith("\r\n"));
    QList<QByteArray> ls = text.split('\n');
    ls.removeLast(); // after the last CR LF
    ASSERT_EQ(ls.size(), 1 + 2 * n);
    EXPECT_EQ(ls[0], QByteArray("Date,Time,Event,Source,Description,Value\r"));
    const QRegularExpression line(R"re(^05/11/2026,14:\d\d:\d\d\.\d\d,Info,([AB]),entry (\d+),"v,(\d+)"\r$)re");
    int next[2] = {0, 0};
    bool interleaved = false;
    char last = 0;
    for (int i = 1; i < ls.size(); ++i) {
        const auto m = line.match(QString::fromLatin1(ls[i]));
        ASSERT_TRUE(m.hasMatch()) << "line " << i << ": " << ls[i].toStdString();
        const int who = m.captured(1) == "A" ? 0 : 1;
        EXPECT_EQ(m.captured(2).toInt(), next[who]); // each writer's entries in order, none missing
        EXPECT_EQ(m.captured(3).toInt(), next[who]);
        ++next[who];
        if (last && last != m.captured(1)[0].toLatin1())
            interleaved = true;
        last = m.captured(1)[0].toLatin1();
    }
    EXPECT_EQ(next[0], n);
    EXPECT_EQ(next[1], n);
    if (!interleaved)
        GTEST_LOG_(INFO) << "the two writers did not overlap this time";
}

} // namespace
