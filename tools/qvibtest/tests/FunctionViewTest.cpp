// The Function Test view: every button against the instrument simulator,
// the write histories, the file choosers, and failures through the report.
#include "QvibTestFixture.h"

#include <QFile>
#include <QRadioButton>

using namespace qvibtest;
using namespace qvibtest::testing;
using V = CQVIBTestView;

namespace {

// Presses the buttons of the Function Test view and checks what comes back through the automation
// server from a simulated instrument. A test fills a field, clicks, reads the result label with
// shown() and the failure report with takeBox(), which empties the record so that the next step
// sees its own boxes. FunctionViewTest opens the simulator before it switches to the view.
// NoInstrumentTest leaves that out, for the greyed buttons and the calls that must fail. The
// identity here is the simulator's answer to *IDN? and the yardstick for the reads.
const QString kIdentity = QString::fromLatin1(qvibsim::Simulator::kIdentity);

// Lists the drop-down entries in their order; text merely typed in the edit field is not among
// them.
QStringList itemsOf(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class FunctionViewTest : public QvibTestFixture {
protected:
    void SetUp() override
    {
        QvibTestFixture::SetUp();
        // The order matters: the simulator must be running before it can be opened, and the handle
        // must be in the document before the view is made, or the view would grey its buttons. The
        // final assertion lets takeBox() start from an empty record.
        startSimulator();
        startProgram();
        openSimulator();
        m_frame->SwitchToView(IDD_QVIBTEST_FORM);
        ASSERT_TRUE(functView());
        ASSERT_TRUE(m_boxes->shown.empty());
    }
    // Goes through the edit field and the button, so the text also enters the write history.
    void write(const QString& text)
    {
        functView()->m_ctrlWrtText->lineEdit()->setText(text);
        click(V::IDC_IBWRT);
    }
    QString shown(int id) const { return functView()->control<QLabel>(id)->text(); }
    // The one box shown since the last call; empty when none.
    QString takeBox()
    {
        // No box gives an empty string. Two give "2 boxes", which matches no expected report, and
        // they stay in the record, so later calls go on failing.
        if (m_boxes->shown.size() != 1)
            return m_boxes->shown.empty() ? QString() : QStringLiteral("%1 boxes").arg(m_boxes->shown.size());
        const QString text = m_boxes->shown[0].text;
        m_boxes->shown.clear();
        return text;
    }
};

// A fixture type of its own, so that its tests start without the simulator.
class NoInstrumentTest : public QvibTestFixture {};

} // namespace

TEST_F(NoInstrumentTest, OnlyClearAndTheChoosersWithoutAnInstrument)
{
    startProgram();
    m_frame->SwitchToView(IDD_QVIBTEST_FORM);
    for (int id : {V::IDC_IBEOT, V::IDC_IBLOC, V::IDC_IBRD, V::IDC_IBRDF, V::IDC_IBRSP, V::IDC_IBSRE, V::IDC_IBWRT,
                   V::IDC_IBWRTF, V::IDC_TESTSRQ, V::IDC_WAITSRQ, V::IDC_IBTMO, V::IDC_ILWRT, V::IDC_ILRD})
        EXPECT_FALSE(button(id)->isEnabled()) << id;
    // These need no handle: the choosers just pick files, and ibclr is left to the server to
    // refuse.
    for (int id : {V::IDC_IBCLR, V::IDC_BROWSE_WRT, V::IDC_BROWSE_RD})
        EXPECT_TRUE(button(id)->isEnabled()) << id;
    // With nothing saved yet, both histories start with this one query.
    EXPECT_EQ(itemsOf(functView()->m_ctrlWrtText), QStringList{QStringLiteral("*IDN?")});
    EXPECT_EQ(itemsOf(functView()->m_ctrlIlwrtText), QStringList{QStringLiteral("*IDN?")});
    EXPECT_TRUE(functView()->control<QRadioButton>(V::IDC_LOCAL)->isChecked());

    // ibclr with the handle -1 shows the server's own failure.
    click(V::IDC_IBCLR);
    ASSERT_EQ(m_boxes->shown.size(), 1u);
    EXPECT_TRUE(m_boxes->shown[0].text.startsWith(QStringLiteral("Function 'ibclr' failed.\n\nMessage:\t\tThe handle is invalid.\n")))
        << m_boxes->shown[0].text.toStdString();
    EXPECT_TRUE(m_boxes->shown[0].text.contains(QStringLiteral("Error IBERR_NO_DEVICE")));
}

TEST_F(NoInstrumentTest, WithoutAnAutomationObjectEveryCallFailsWithInvalidPointer)
{
    startProgram();
    // Object and handle are changed before the switch, because the view takes them from the
    // document when it is made. The handle 1 keeps the buttons enabled although there is no object
    // to call.
    m_doc->m_pControl = nullptr;
    m_doc->m_hInstrument = 1;
    m_frame->SwitchToView(IDD_QVIBTEST_FORM);
    ASSERT_EQ(m_boxes->shown.size(), 1u);
    EXPECT_EQ(m_boxes->shown[0].text, QStringLiteral("Function ''Create Interface Pointers' failed.\n\n"
                                                     "Message:\t\tInvalid pointer\nDescription:\t"));
    // Drops the report of the view's start, so that the count after the loop covers the clicks
    // alone.
    m_boxes->shown.clear();
    const struct {
        int id;
        const char* name;
    } buttons[] = {{V::IDC_IBWRT, "ibwrt"}, {V::IDC_ILRD, "ilrd"},   {V::IDC_IBRSP, "ibrsp"},
                   {V::IDC_IBTMO, "ibtmo"}, {V::IDC_WAITSRQ, "WaitSrq"}};
    for (const auto& b : buttons) {
        click(b.id);
        ASSERT_FALSE(m_boxes->shown.empty());
        EXPECT_EQ(m_boxes->shown.back().text, QStringLiteral("Function '%1' failed.\n\nMessage:\t\tInvalid pointer\n"
                                                             "Description:\t").arg(QString::fromLatin1(b.name)));
    }
    // The record is not emptied inside the loop, so this shows that a click gave one box and no
    // more.
    EXPECT_EQ(m_boxes->shown.size(), std::size(buttons));
    // Puts back the handle for no instrument, since 1 was never opened.
    m_doc->m_hInstrument = -1;
}

TEST_F(FunctionViewTest, WriteAndReadTextAndBytes)
{
    write(QStringLiteral("*IDN?"));
    click(V::IDC_IBRD);
    EXPECT_EQ(takeBox(), QString());
    // The line break that ends the answer is kept in the field.
    EXPECT_EQ(shown(V::IDC_IBRD_RESULT), kIdentity + QLatin1Char('\n'));

    functView()->m_ctrlIlwrtText->lineEdit()->setText(QStringLiteral("*IDN?"));
    click(V::IDC_ILWRT);
    click(V::IDC_ILRD);
    EXPECT_EQ(takeBox(), QString());
    EXPECT_EQ(shown(V::IDC_ILRD_RESULT), kIdentity + QLatin1Char('\n'));

    // A 172-byte answer: ilrd asks for 100 bytes and shows 99; ibrd reads it
    // all and still shows 99 characters.
    const QString four = QStringLiteral("*IDN?;*IDN?;*IDN?;*IDN?");
    // The simulator answers the four queries in one line, joined by semicolons: 4 * 42 characters,
    // 3 semicolons and the line break make 172.
    const QString answer = kIdentity + ';' + kIdentity + ';' + kIdentity + ';' + kIdentity + '\n';
    functView()->m_ctrlIlwrtText->lineEdit()->setText(four);
    click(V::IDC_ILWRT);
    click(V::IDC_ILRD);
    EXPECT_EQ(takeBox(), QString());
    EXPECT_EQ(shown(V::IDC_ILRD_RESULT), answer.left(99));
    click(V::IDC_IBCLR);  // drop the rest of the answer
    write(four);
    click(V::IDC_IBRD);
    EXPECT_EQ(takeBox(), QString());
    EXPECT_EQ(shown(V::IDC_IBRD_RESULT), answer.left(99));

    // An answer with a zero byte: only the bytes before it are shown.
    click(V::IDC_IBCLR);
    // The answer to this query has its zero byte right after "AB".
    functView()->m_ctrlIlwrtText->lineEdit()->setText(QStringLiteral("SIM:NUL?"));
    click(V::IDC_ILWRT);
    click(V::IDC_ILRD);
    EXPECT_EQ(takeBox(), QString());
    EXPECT_EQ(shown(V::IDC_ILRD_RESULT), QStringLiteral("AB"));

    const std::vector<std::string> seen = m_sim.deviceMessages();
    // One came through ibwrt and one through ilwrt. The fourfold text counts separately, because
    // it arrives as a single message and is not split at its semicolons.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "*IDN?"), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), four.toStdString()), 2);
}

TEST_F(FunctionViewTest, ServerSideBufferTooSmallIsReportedAndTheFieldKeepsItsText)
{
    // A good read first, so that the field holds a text the failing read could wrongly clear.
    write(QStringLiteral("*IDN?"));
    click(V::IDC_IBRD);
    // The 1500 bytes asked for are more than the server's internal buffer holds.
    write(QStringLiteral("SIM:DATA? 1500"));
    click(V::IDC_IBRD);
    const QString box = takeBox();
    EXPECT_TRUE(box.startsWith(QStringLiteral("Function 'ibrd' failed.\n\nMessage:\t\tThere is insufficient memory "
                                              "available to complete operation.\n")))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("Description:\tInternal used buffer too small to hold all data available.")));
    EXPECT_TRUE(box.endsWith(QStringLiteral("(Press 'Cancel' to launch online help.)")));
    // Still the first answer: a failed read leaves the field alone.
    EXPECT_EQ(shown(V::IDC_IBRD_RESULT), kIdentity + QLatin1Char('\n'));
}

TEST_F(FunctionViewTest, ReadTimeOutShowsTheServerMessageAndCancelOpensItsHelp)
{
    // The number parser skips the leading space and stops at the next one, so 1 is sent.
    functView()->m_ctrlTimeout->setText(QStringLiteral(" 1 s"));
    click(V::IDC_IBTMO);
    EXPECT_EQ(takeBox(), QString());
    // Queued before the click, because the box is shown and answered while click() runs.
    m_boxes->queueAnswer(corvana::vbCancel);
    click(V::IDC_IBRD);  // nothing was asked: the read waits for the timeout
    const QString box = takeBox();
    EXPECT_EQ(box, QStringLiteral("Function 'ibrd' failed.\n\nMessage:\t\tThis operation returned because the timeout "
                                  "period expired.\nDescription:\tError IBERR_TIMEOUT: Timeout expired.\n\n"
                                  "(Press 'Cancel' to launch online help.)"));
    ASSERT_EQ(m_helpOpened.size(), 1u);
    EXPECT_EQ(m_helpOpened[0].fragment(), QStringLiteral("ctx-3006b"));
    EXPECT_TRUE(m_helpOpened[0].toLocalFile().endsWith(QStringLiteral("/help/QvibCom.html")));
}

TEST_F(FunctionViewTest, ServiceRequestAndSerialPollShowSignedResults)
{
    click(V::IDC_TESTSRQ);
    EXPECT_EQ(shown(V::IDC_TESTSRQ_RESULT), QStringLiteral("0/00000000"));
    m_sim.raiseSrq(0x81);
    // Testing does not use up the request: it is still pending for the wait below, which can
    // return with 1, and for the poll after that.
    click(V::IDC_TESTSRQ);
    EXPECT_EQ(shown(V::IDC_TESTSRQ_RESULT), QStringLiteral("1/00000001"));
    click(V::IDC_WAITSRQ);
    EXPECT_EQ(shown(V::IDC_WAITSRQ_RESULT), QStringLiteral("1/00000001"));
    click(V::IDC_IBRSP);
    // Raising the request with 0x81 adds the request bit 0x40, which gives 0xC1 = 193. Read as a
    // signed byte that is 193 - 256 = -63, and the hexadecimal half shows the sign extended.
    EXPECT_EQ(shown(V::IDC_IBRSP_RESULT), QStringLiteral("-63/ffffffc1"));  // status byte 0xC1
    click(V::IDC_IBRSP);
    // The first poll took the status byte, so a second one finds 0.
    EXPECT_EQ(shown(V::IDC_IBRSP_RESULT), QStringLiteral("0/00000000"));
    EXPECT_EQ(takeBox(), QString());
}

TEST_F(FunctionViewTest, RemoteAndLocalOptionsChooseTheRemoteEnable)
{
    // The set-remote control message (flag bits and command 0) carries REN for "Remote" only.
    auto lastSetRemote = [this](bool remote) {
        // The simulator may record the message after the click has returned, so this waits up to
        // five seconds. As long as no fitting record is there the test gives false and the wait
        // goes on.
        return m_sim.waitForRecords(
            [remote](const std::vector<qvibsim::Record>& records) {
                // Searches from the newest record back, so the last set-remote message decides.
                for (auto it = records.rbegin(); it != records.rend(); ++it) {
                    const auto& h = it->header;
                    // Command 0 alone is not enough to know the message: one with any flag besides
                    // these three is a different one and is passed over.
                    if (it->kind != qvibsim::RecordKind::ControlMessage || h.command != 0 ||
                        (h.flags & ~(qvib::kFlagEnd | qvib::kFlagRen | qvib::kFlagNotice)) != 0)
                        continue;
                    return bool(h.flags & qvib::kFlagRen) == remote;
                }
                return false;
            },
            std::chrono::seconds(5));
    };
    functView()->control<QRadioButton>(V::IDC_REMOTE)->setChecked(true);
    // Emptied before the click, so that a message from opening the instrument or from the other
    // option cannot be taken for this one.
    m_sim.clearRecords();
    click(V::IDC_IBSRE);
    EXPECT_TRUE(lastSetRemote(true));
    functView()->control<QRadioButton>(V::IDC_LOCAL)->setChecked(true);
    m_sim.clearRecords();
    click(V::IDC_IBSRE);
    EXPECT_TRUE(lastSetRemote(false));
    EXPECT_EQ(takeBox(), QString());
}

TEST_F(FunctionViewTest, ControlButtonsAndSettingsSucceed)
{
    click(V::IDC_IBLOC);
    click(V::IDC_IBCLR);
    functView()->m_ctrlEot->setText(QStringLiteral("1"));
    click(V::IDC_IBEOT);
    functView()->m_ctrlTimeout->setText(QString());  // sends 0
    click(V::IDC_IBTMO);
    // The parser keeps the low 16 bits: 70000 - 65536 = 4464.
    functView()->m_ctrlTimeout->setText(QStringLiteral("70000"));  // sends 4464
    click(V::IDC_IBTMO);
    // One check for the five clicks above: a single failure shows its text, several show their
    // count.
    EXPECT_EQ(takeBox(), QString());
    // Still working afterwards.
    write(QStringLiteral("*IDN?"));
    click(V::IDC_IBRD);
    EXPECT_EQ(shown(V::IDC_IBRD_RESULT), kIdentity + QLatin1Char('\n'));
    EXPECT_EQ(takeBox(), QString());
}

TEST_F(FunctionViewTest, EmptyByteWriteIsRefusedByTheServer)
{
    // An empty field becomes an empty byte array, which still goes to the server and comes back as
    // its error.
    functView()->m_ctrlIlwrtText->lineEdit()->clear();
    click(V::IDC_ILWRT);
    EXPECT_TRUE(takeBox().contains(QStringLiteral("Description:\tSomething is wrong with the array boundaries.")));
}

TEST_F(FunctionViewTest, WriteHistoriesGrowOncePerTextAndAreSavedSorted)
{
    write(QStringLiteral("FREQ?"));
    // Differs from the entry before only in case, so it is not added and the first spelling stays.
    write(QStringLiteral("freq?"));
    write(QStringLiteral("ATT?"));
    EXPECT_EQ(itemsOf(functView()->m_ctrlWrtText), (QStringList{"*IDN?", "ATT?", "FREQ?"}));
    functView()->m_ctrlIlwrtText->lineEdit()->setText(QStringLiteral("DET?"));
    click(V::IDC_ILWRT);
    // Leaving the view is what saves the histories, so the settings are read after this switch.
    m_frame->SwitchToView(IDD_QVIBTEST_MAIN);
    QSettings s = settings();
    // The numbered keys hold the list in its sorted order. The key without a number holds the text
    // of the edit field, here the last one written.
    EXPECT_EQ(s.value("Funct/ibwrt-0").toString(), QStringLiteral("*IDN?"));
    EXPECT_EQ(s.value("Funct/ibwrt-1").toString(), QStringLiteral("ATT?"));
    EXPECT_EQ(s.value("Funct/ibwrt-2").toString(), QStringLiteral("FREQ?"));
    EXPECT_EQ(s.value("Funct/ibwrt").toString(), QStringLiteral("ATT?"));
    EXPECT_EQ(s.value("Funct/ilwrt-1").toString(), QStringLiteral("DET?"));
    EXPECT_EQ(s.value("Funct/ilwrt").toString(), QStringLiteral("DET?"));

    // Shown again: the lists come back, with the saved text selected by prefix.
    m_frame->SwitchToView(IDD_QVIBTEST_FORM);
    EXPECT_EQ(itemsOf(functView()->m_ctrlWrtText), (QStringList{"*IDN?", "ATT?", "FREQ?"}));
    EXPECT_EQ(functView()->m_ctrlWrtText->currentText(), QStringLiteral("ATT?"));
    EXPECT_EQ(functView()->m_ctrlIlwrtText->currentText(), QStringLiteral("DET?"));
}

TEST_F(FunctionViewTest, EmptyWritesLoseNoHistory)
{
    write(QStringLiteral("ATT?"));
    // An empty text must not become an entry of the list.
    write(QString());
    functView()->m_ctrlIlwrtText->lineEdit()->setText(QStringLiteral("DET?"));
    click(V::IDC_ILWRT);
    functView()->m_ctrlIlwrtText->lineEdit()->clear();
    click(V::IDC_ILWRT);  // refused by the server (an empty array)
    m_boxes->shown.clear();
    EXPECT_EQ(itemsOf(functView()->m_ctrlWrtText), (QStringList{"*IDN?", "ATT?"}));
    EXPECT_EQ(itemsOf(functView()->m_ctrlIlwrtText), (QStringList{"*IDN?", "DET?"}));
    // There and back: the first switch saves the lists, the second reads them into a new view.
    m_frame->SwitchToView(IDD_QVIBTEST_MAIN);
    m_frame->SwitchToView(IDD_QVIBTEST_FORM);
    EXPECT_EQ(itemsOf(functView()->m_ctrlWrtText), (QStringList{"*IDN?", "ATT?"}));
    EXPECT_EQ(itemsOf(functView()->m_ctrlIlwrtText), (QStringList{"*IDN?", "DET?"}));
}

TEST_F(FunctionViewTest, FileTransfersThroughTheChoosersWhichRememberTheirFolders)
{
    // Paths longer than the 99 characters of a command text are used whole.
    const QString folder = m_dir.filePath(QStringLiteral("files-") + QString(90, QLatin1Char('x')));
    QDir().mkpath(folder);
    const QString source = folder + QStringLiteral("/query.txt");
    const QString target = folder + QStringLiteral("/answer.txt");
    ASSERT_GT(target.size(), 99);
    {
        // The block closes the file, so its content is on disk before the server reads it.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("*IDN?");
    }
    // The first chooser starts in the home folder; Cancel changes nothing.
    click(V::IDC_BROWSE_WRT);
    ASSERT_EQ(m_chooserStarts.size(), 1u);
    EXPECT_EQ(m_chooserStarts[0], QDir::homePath());
    EXPECT_TRUE(functView()->m_ctrlWrtFile->text().isEmpty());

    // Used up in this order: the write chooser gets the source, the read chooser the target.
    m_chooserAnswers = {source, target};
    click(V::IDC_BROWSE_WRT);
    click(V::IDC_BROWSE_RD);
    EXPECT_EQ(functView()->m_ctrlWrtFile->text(), source);
    EXPECT_EQ(functView()->m_ctrlRdFile->text(), target);
    // The two choosers keep their folders under separate keys, with the slash at the end.
    EXPECT_EQ(settings().value("Funct/IbwrtPath").toString(), folder + '/');
    EXPECT_EQ(settings().value("Funct/IbrdPath").toString(), folder + '/');
    click(V::IDC_BROWSE_RD);
    // The read chooser now starts in the folder of its last choice, no longer in the home folder.
    EXPECT_EQ(m_chooserStarts.back(), folder + '/');

    // The query goes out from the source file first; only then is there an answer for ibrdf to
    // store in the target.
    click(V::IDC_IBWRTF);
    click(V::IDC_IBRDF);
    // Prints the text of any box, which says more about a failed transfer than a count would.
    for (const auto& b : m_boxes->shown)
        ADD_FAILURE() << b.text.toStdString();
    // Leaves the record empty, so that takeBox() below sees just the box for the missing file.
    m_boxes->shown.clear();
    QFile answer(target);
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(answer.readAll()), kIdentity + QLatin1Char('\n'));

    // A file that cannot be read is the server's file error.
    functView()->m_ctrlWrtFile->setText(folder + QStringLiteral("/missing.txt"));
    click(V::IDC_IBWRTF);
    EXPECT_TRUE(takeBox().contains(QStringLiteral("Error IBERR_FILE")));
}
