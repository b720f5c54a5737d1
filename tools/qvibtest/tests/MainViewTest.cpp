// The Main view: the automation object, the server name history, and the
// ibfind / ibonl rules, against the instrument simulator.
#include "QvibTestFixture.h"

#include <QRadioButton>
#include <QTest>

using namespace qvibtest;
using namespace qvibtest::testing;

namespace {
class MainViewTest : public QvibTestFixture {
protected:
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < mainView()->m_ctrlServerName->count(); ++i)
            out << mainView()->m_ctrlServerName->itemText(i);
        return out;
    }
    void typeName(const QString& name) { mainView()->m_ctrlServerName->lineEdit()->setText(name); }
    QWidget* ibonl() const { return mainView()->control(CQVIBTestViewMain::IDC_IBONL); }
};

class UnregisteredTest : public MainViewTest {
protected:
    void SetUp() override
    {
        m_registerServer = false;
        MainViewTest::SetUp();
    }
};
} // namespace

TEST_F(MainViewTest, FirstStartWithAnEmptyProfile)
{
    startProgram();
    EXPECT_TRUE(items().isEmpty());
    EXPECT_TRUE(mainView()->m_ctrlServerName->currentText().isEmpty());
    EXPECT_TRUE(mainView()->control<QRadioButton>(CQVIBTestViewMain::IDC_FALSE)->isChecked());
    EXPECT_FALSE(ibonl()->isEnabled());
    EXPECT_TRUE(mainView()->control(CQVIBTestViewMain::IDC_IBFIND)->isEnabled());
}

TEST_F(MainViewTest, OneHistoryEntryPerNameWhateverItsCase)
{
    startProgram();
    m_doc->m_pControl = nullptr;  // every ibfind then fails at once
    for (const char* name : {"Receiver-B", "RECEIVER-b", "receiver-a", "receiver-B"}) {
        typeName(QString::fromLatin1(name));
        click(CQVIBTestViewMain::IDC_IBFIND);
    }
    EXPECT_EQ(items(), (QStringList{"receiver-a", "Receiver-B"}));
    ASSERT_EQ(m_boxes->shown.size(), 4u);
    EXPECT_TRUE(m_boxes->shown[0].text.startsWith(QStringLiteral("Function 'ibfind' failed.\n\nMessage:\t\tInvalid pointer")));
    EXPECT_EQ(m_doc->m_hInstrument, -1);

    // Saved at the end in sorted order, with the edit text.
    endProgram();
    QSettings s = settings();
    EXPECT_EQ(s.value("Main/Servername-0").toString(), QStringLiteral("receiver-a"));
    EXPECT_EQ(s.value("Main/Servername-1").toString(), QStringLiteral("Receiver-B"));
    EXPECT_FALSE(s.contains("Main/Servername-2"));
    EXPECT_EQ(s.value("Main/Servername").toString(), QStringLiteral("receiver-B"));
}

TEST_F(MainViewTest, AnEmptyNameLosesNoHistory)
{
    startProgram();
    m_doc->m_pControl = nullptr;
    for (const char* name : {"meter-2", "", "meter-1"}) {
        typeName(QString::fromLatin1(name));
        click(CQVIBTestViewMain::IDC_IBFIND);
    }
    EXPECT_EQ(items(), (QStringList{"meter-1", "meter-2"}));  // no empty entry
    endProgram();
    startProgram();
    EXPECT_EQ(items(), (QStringList{"meter-1", "meter-2"}));
    endProgram();

    // A profile that an earlier version saved with an empty entry first.
    {
        QSettings s = settings();
        s.setValue("Main/Servername-0", QString());
        s.setValue("Main/Servername-1", QStringLiteral("meter-2"));
        s.setValue("Main/Servername-2", QStringLiteral("meter-1"));
        s.remove("Main/Servername-3");
    }
    startProgram();
    EXPECT_EQ(items(), (QStringList{"meter-1", "meter-2"}));
}

// A profile an earlier version saved with an empty entry holds more keys
// than the list it loads into: each save (here when F3 and F2 switch the
// views) leaves no key beyond the list, so no name comes back twice.
TEST_F(MainViewTest, HistoriesSavedOverAnEarlierProfileShowEachTextOnce)
{
    {
        QSettings s = settings();
        s.setValue("Main/Servername-0", QStringLiteral("meter-2"));
        s.setValue("Main/Servername-1", QString());
        s.setValue("Main/Servername-2", QStringLiteral("meter-1"));
        s.setValue("Funct/ibwrt-0", QString());
        s.setValue("Funct/ibwrt-1", QStringLiteral("*IDN?"));
        s.setValue("Funct/ibwrt-2", QStringLiteral("ATT?"));
        s.setValue("Funct/ilwrt-0", QStringLiteral("*IDN?"));
        s.setValue("Funct/ilwrt-1", QString());
        s.setValue("Funct/ilwrt-2", QStringLiteral("DET?"));
    }
    startProgram();
    auto itemsOf = [](const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(mainView());
        EXPECT_EQ(items(), (QStringList{"meter-1", "meter-2"}));
        QTest::keyClick(m_frame.get(), Qt::Key_F3);
        ASSERT_TRUE(functView());
        EXPECT_EQ(itemsOf(functView()->m_ctrlWrtText), (QStringList{"*IDN?", "ATT?"}));
        EXPECT_EQ(itemsOf(functView()->m_ctrlIlwrtText), (QStringList{"*IDN?", "DET?"}));
        QTest::keyClick(m_frame.get(), Qt::Key_F2);
    }
    endProgram();
    QSettings s = settings();
    EXPECT_FALSE(s.contains("Main/Servername-2"));
    EXPECT_FALSE(s.contains("Funct/ibwrt-2"));
    EXPECT_FALSE(s.contains("Funct/ilwrt-2"));
    EXPECT_EQ(s.value("Funct/ilwrt-1").toString(), QStringLiteral("DET?"));
}

// A profile an earlier version saved with a text twice, or in two letter
// cases: every history list shows it once, as saved last.
TEST_F(MainViewTest, DuplicatesOfAnEarlierProfileShowOnce)
{
    {
        QSettings s = settings();
        int n = 0;
        for (const char* name : {"meter-1", "meter-1", "Meter-2", "meter-2", "meter-3"})
            s.setValue(QStringLiteral("Main/Servername-%1").arg(n++), QString::fromLatin1(name));
        s.setValue("Funct/ibwrt-0", QStringLiteral("*IDN?"));
        s.setValue("Funct/ibwrt-1", QStringLiteral("*idn?"));
        s.setValue("Funct/ilwrt-0", QStringLiteral("DET?"));
        s.setValue("Funct/ilwrt-1", QStringLiteral("DET?"));
    }
    startProgram();
    EXPECT_EQ(items(), (QStringList{"meter-1", "meter-2", "meter-3"}));
    QTest::keyClick(m_frame.get(), Qt::Key_F3);
    ASSERT_TRUE(functView());
    auto itemsOf = [](const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    EXPECT_EQ(itemsOf(functView()->m_ctrlWrtText), (QStringList{"*idn?"}));
    EXPECT_EQ(itemsOf(functView()->m_ctrlIlwrtText), (QStringList{"*IDN?", "DET?"})); // "*IDN?" is always offered
    endProgram();
    // Saved again without the copies.
    QSettings s = settings();
    EXPECT_FALSE(s.contains("Main/Servername-3"));
    EXPECT_FALSE(s.contains("Funct/ibwrt-1"));
}

TEST_F(MainViewTest, RestoredSelectionByPrefixSearchesFromTheSecondEntryAndWraps)
{
    const struct {
        const char* saved;
        const char* selected;
    } cases[] = {
        {"beta", "beta"},
        {"AB", "ab2"},     // the first entry after the list's first that begins with it
        {"ab1", "ab1"},    // the first entry only when no other matches
        {"zeta", ""},      // nothing matches: the edit field stays empty
    };
    for (const auto& c : cases) {
        {
            QSettings s = settings();
            s.clear();
            int n = 0;
            for (const char* name : {"ab1", "ab2", "beta"})
                s.setValue(QStringLiteral("Main/Servername-%1").arg(n++), QString::fromLatin1(name));
            s.setValue("Main/Servername", QString::fromLatin1(c.saved));
        }
        startProgram();
        EXPECT_EQ(items(), (QStringList{"ab1", "ab2", "beta"}));
        EXPECT_EQ(mainView()->m_ctrlServerName->currentText().toStdString(), c.selected) << c.saved;
        endProgram();
    }
}

TEST_F(MainViewTest, IbfindOpensAndIbonlTakesOffline)
{
    startSimulator();
    startProgram();
    openSimulator();
    EXPECT_TRUE(ibonl()->isEnabled());
    const std::int16_t ud = m_doc->m_hInstrument;

    // TRUE keeps the handle and the button.
    mainView()->control<QRadioButton>(CQVIBTestViewMain::IDC_TRUE)->setChecked(true);
    click(CQVIBTestViewMain::IDC_IBONL);
    EXPECT_TRUE(m_boxes->shown.empty());
    EXPECT_EQ(m_doc->m_hInstrument, ud);
    EXPECT_TRUE(ibonl()->isEnabled());

    // The handle survives a visit to the Function Test view; the name comes back through the profile.
    m_frame->SwitchToView(IDD_QVIBTEST_FORM);
    m_frame->SwitchToView(IDD_QVIBTEST_MAIN);
    EXPECT_EQ(m_doc->m_hInstrument, ud);
    EXPECT_TRUE(ibonl()->isEnabled());
    EXPECT_EQ(mainView()->m_ctrlServerName->currentText().toStdString(), m_sim.address());
    EXPECT_TRUE(mainView()->control<QRadioButton>(CQVIBTestViewMain::IDC_FALSE)->isChecked());

    // FALSE closes: the handle is forgotten and the button greyed.
    click(CQVIBTestViewMain::IDC_IBONL);
    EXPECT_TRUE(m_boxes->shown.empty());
    EXPECT_EQ(m_doc->m_hInstrument, -1);
    EXPECT_FALSE(ibonl()->isEnabled());
}

TEST_F(MainViewTest, IbonlFalseOnAHandleTheServerNoLongerKnows)
{
    startSimulator();
    startProgram();
    openSimulator();
    ASSERT_EQ(m_doc->m_pControl->ibonl(m_doc->m_hInstrument, 0), S_OK);  // closed behind the view's back
    click(CQVIBTestViewMain::IDC_IBONL);
    ASSERT_EQ(m_boxes->shown.size(), 1u);
    EXPECT_TRUE(m_boxes->shown[0].text.startsWith(QStringLiteral("Function 'ibonl' failed.")));
    EXPECT_TRUE(m_boxes->shown[0].text.contains(
        QStringLiteral("Description:\tError IBERR_NO_DEVICE: Function called with invalid device handle.")));
    EXPECT_EQ(m_doc->m_hInstrument, -1);
    EXPECT_FALSE(ibonl()->isEnabled());
}

TEST_F(MainViewTest, FailedIbfindReportsAndForgetsTheHandle)
{
    startSimulator();
    const QString address = QString::fromStdString(m_sim.address());
    m_sim.stop();  // nothing listens there now
    startProgram();
    typeName(address);
    click(CQVIBTestViewMain::IDC_IBFIND);
    ASSERT_EQ(m_boxes->shown.size(), 1u);
    const QString text = m_boxes->shown[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Function 'ibfind' failed.\n\nMessage:\t\tThere is no connection for this connection ID\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Description:\tError IBERR_CONNECT: Failed to connect to the instrument.")));
    EXPECT_EQ(m_boxes->shown[0].buttons(), corvana::vbOKCancel);
    EXPECT_EQ(m_doc->m_hInstrument, -1);
    EXPECT_FALSE(ibonl()->isEnabled());
}

TEST_F(UnregisteredTest, ClassNotRegisteredIsReportedAndTheViewStaysUsable)
{
    startProgram();
    ASSERT_EQ(m_boxes->shown.size(), 1u);
    EXPECT_EQ(m_boxes->shown[0].text, QStringLiteral("Function ''Create Interface Pointers'' failed.\n\n"
                                                     "Message:\t\tClass not registered\nDescription:\t"));
    EXPECT_FALSE(m_doc->m_pControl);
    typeName(QStringLiteral("127.0.0.1"));
    click(CQVIBTestViewMain::IDC_IBFIND);
    ASSERT_EQ(m_boxes->shown.size(), 2u);
    EXPECT_TRUE(m_boxes->shown[1].text.startsWith(QStringLiteral("Function 'ibfind' failed.\n\nMessage:\t\tInvalid pointer")));
}
