// The error report: its text from the pieces, the result code's text and
// its fallbacks, the buttons, and help on Cancel.
#include "QvibTestFixture.h"

#include <ComErrorInfo.h>

using namespace qvibtest;
using namespace qvibtest::testing;

namespace {

// Checks the error report from failure to message box and help page. failureWithInfo builds a
// failure with COM error information, ReportComError on a bare document turns it into a box, and
// Cancel on a box with the help hint opens the topic. The fixture records boxes in m_boxes and
// opened pages in m_helpOpened, so no user is needed, and queueAnswer sets the reply before the
// report is made. resultCodeText and helpUrl are also tested alone.
ComFailure failureWithInfo(HRESULT hr, const std::string& description, const std::string& helpFile, DWORD context)
{
    corvana::com::ErrorDetails d;
    d.description = description;
    d.helpFile = helpFile;
    d.helpContext = context;
    d.source = "QvibCom.QvibObj.2";
    corvana::com::setErrorInfo(hr, d);
    ComFailure f = ComFailure::code(hr);
    GetErrorInfo(0, f.info.put());
    return f;
}

// The failures are made up by hand, so these tests do without a registered server.
class ErrorReportTest : public QvibTestFixture {
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs, since a later change would miss the registration step.
        m_registerServer = false;
        QvibTestFixture::SetUp();
    }
};

} // namespace

TEST(ResultCodeText, SystemTextOrTheFallbacks)
{
    // Without a system text, codes from 0x80040201 to 0x8004FFFF are numbered from 0x80040200:
    // 0x8004FFFF - 0x80040200 = 0xFDFF = 65023. The rows at 0x80040200 and 0x80050000 lie just
    // outside on both sides and get the hexadecimal form.
    const struct {
        std::uint32_t code;
        const char* expected;
    } cases[] = {
        {0x80040154, "Class not registered"},  // the text the Main view's hint speaks of
        {0x80004003, "Invalid pointer"},
        {0x800705B4, "This operation returned because the timeout period expired."},
        {0x80040201, "IDispatch error #1"},
        {0x8004FFFF, "IDispatch error #65023"},
        {0x80040200, "Unknown error 0x80040200"},  // the first code above the range's start
        {0x80050000, "Unknown error 0x80050000"},
        {0x1234ABCD, "Unknown error 0x1234ABCD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultCodeText(hresultOf(c.code)).toStdString(), c.expected) << std::hex << c.code;
}

TEST_F(ErrorReportTest, FailureWithoutErrorInformationHasOnlyOk)
{
    CQVIBTestDoc doc;
    // The name brings its own quotes and the report adds another pair, hence the doubled quotes in
    // the text.
    doc.ReportComError(QStringLiteral("'Create Interface Pointers'"), ComFailure::code(E_POINTER));
    ASSERT_EQ(m_boxes->shown.size(), 1u);
    const corvana::MessageBoxRequest& box = m_boxes->shown[0];
    // The Description line stays even when there is nothing to put in it. splitComErrorText does
    // not recognise a report without that line.
    EXPECT_EQ(box.text, QStringLiteral("Function ''Create Interface Pointers'' failed.\n\nMessage:\t\tInvalid pointer\n"
                                       "Description:\t"));
    EXPECT_EQ(box.title, QStringLiteral("QVIBTest"));
    EXPECT_EQ(box.buttons(), corvana::vbOKOnly);
    EXPECT_EQ(box.icon(), corvana::vbExclamation);

    // The Function Test view's name: two quotes before, one after.
    EXPECT_TRUE(comErrorText(QStringLiteral("'Create Interface Pointers"), ComFailure::code(E_POINTER))
                    .startsWith(QStringLiteral("Function ''Create Interface Pointers' failed.")));
}

TEST_F(ErrorReportTest, ServerErrorOffersHelpAndCancelOpensTheTopic)
{
    CQVIBTestDoc doc;
    // The last paragraph depends on the help file being named, and the Cancel button comes with
    // it.
    const QString expected = QStringLiteral("Function 'ibrd' failed.\n\nMessage:\t\tThis operation returned because the "
                                            "timeout period expired.\nDescription:\tError IBERR_TIMEOUT: Timeout expired."
                                            "\n\n(Press 'Cancel' to launch online help.)");
    // OK: closes, opens nothing.
    doc.ReportComError(QStringLiteral("ibrd"), failureWithInfo(hresultOf(0x800705B4),
                                                               "Error IBERR_TIMEOUT: Timeout expired.", "QvibCom.hlp", 0x3006B));
    ASSERT_EQ(m_boxes->shown.size(), 1u);
    EXPECT_EQ(m_boxes->shown[0].text, expected);
    EXPECT_EQ(m_boxes->shown[0].buttons(), corvana::vbOKCancel);
    // No answer was queued for this box, and the report must not open help by itself.
    EXPECT_TRUE(m_helpOpened.empty());

    // Cancel: opens the help page at the context's section.
    m_boxes->queueAnswer(corvana::vbCancel);
    doc.ReportComError(QStringLiteral("ibrd"), failureWithInfo(hresultOf(0x800705B4),
                                                               "Error IBERR_TIMEOUT: Timeout expired.", "QvibCom.hlp", 0x3006B));
    ASSERT_EQ(m_helpOpened.size(), 1u);
    // The fragment is the context in lower-case hexadecimal: 0x3006B is 0x30000 + 107, the section
    // of message 107.
    EXPECT_EQ(m_helpOpened[0].fragment(), QStringLiteral("ctx-3006b"));
    EXPECT_TRUE(m_helpOpened[0].isLocalFile());
    // toLocalFile leaves the fragment out, so the page itself can be looked up on disk.
    EXPECT_TRUE(QFileInfo::exists(m_helpOpened[0].toLocalFile())) << m_helpOpened[0].toString().toStdString();
}

TEST_F(ErrorReportTest, NoHelpHintWithoutHelpFileAndPercentSignsStayText)
{
    CQVIBTestDoc doc;
    // The context 5 alone brings no hint, because the help file name is empty. The percent signs
    // in name and description would be altered if either were used as a format string.
    doc.ReportComError(QStringLiteral("ib%s%d"), failureWithInfo(E_FAIL, "100% wrong", "", 5));
    ASSERT_EQ(m_boxes->shown.size(), 1u);
    EXPECT_EQ(m_boxes->shown[0].text, QStringLiteral("Function 'ib%s%d' failed.\n\nMessage:\t\tUnspecified error\n"
                                                     "Description:\t100% wrong"));
    EXPECT_EQ(m_boxes->shown[0].buttons(), corvana::vbOKOnly);
}

TEST_F(ErrorReportTest, EveryHelpContextOfTheServerHasItsSection)
{
    // The help page holds a section for every message the server reports.
    const QUrl page = helpUrl(QStringLiteral("QVIBCOM.HLP"), std::nullopt);
    // The name is given in capitals and still finds the page, so the lookup ignores case.
    ASSERT_TRUE(page.isLocalFile());
    QFile f(page.toLocalFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    // The numbers have gaps and are listed by hand, so a message added to the server has to be
    // added here as well as to the page.
    for (int message : {101, 102, 103, 104, 106, 107, 108, 109, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130,
                        131, 140, 141}) {
        // Message 101 gives 0x30000 + 0x65, so the page must hold id="ctx-30065". The closing
        // quote keeps a longer id from matching.
        const QString anchor = QStringLiteral("id=\"ctx-%1\"").arg(0x30000 + message, 0, 16);
        EXPECT_TRUE(html.contains(anchor)) << anchor.toStdString();
    }
    // An unknown file gives an empty address even when a context is passed.
    EXPECT_TRUE(helpUrl(QStringLiteral("Missing.hlp"), 1u).isEmpty());
    // Only the bare name counts: a folder in the name never leads elsewhere.
    EXPECT_EQ(helpUrl(QStringLiteral("C:\\Windows\\Help\\QvibCom.hlp"), std::nullopt), page);
    // Folders are dropped with either kind of slash, so both names lead to the same page.
    EXPECT_EQ(helpUrl(QStringLiteral("/etc/../QvibCom.hlp"), std::nullopt), page);

    // A help file we have no page for is said so, and nothing is opened.
    showHelp(QStringLiteral("Other.hlp"), 5u);
    // The helpUrl calls above show no box of their own; this one comes from showHelp.
    ASSERT_EQ(m_boxes->shown.size(), 1u);
    EXPECT_EQ(m_boxes->shown[0].text, QStringLiteral("There is no help for \"Other.hlp\" beside the program."));
    EXPECT_TRUE(m_helpOpened.empty());
}
