// The error box in its two-column form: the report's text split back into
// its pieces, the labels aligned at the program's font, the buttons, and the
// service that shows only the program's error reports this way.
#include "AppFont.h"
#include "CQVIBTestDoc.h"
#include "ComErrorDialog.h"
#include "QvibTestCommon.h"

#include <ComErrorInfo.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qvibtest;

namespace {

// Follows an error report from failure to dialog and back. withInfo sets the thread's COM error
// object and fetches it into a ComFailure. comErrorText joins name and failure into one string,
// splitComErrorText recovers the pieces, and ComErrorDialog lays them out with buttons chosen by
// the help hint. ComErrorBoxService does this for texts that split and passes others to the
// service behind it. Its dialog is modal, so a test has to arrange the click with answerNextDialog
// before it calls show.
ComFailure withInfo(HRESULT hr, const std::string& description, const std::string& helpFile)
{
    corvana::com::ErrorDetails d;
    d.description = description;
    d.helpFile = helpFile;
    d.helpContext = 0x3006B;
    corvana::com::setErrorInfo(hr, d);
    ComFailure f = ComFailure::code(hr);
    GetErrorInfo(0, f.info.put());
    return f;
}

// Closes the next modal error dialog with button `which`.
void answerNextDialog(QDialogButtonBox::StandardButton which)
{
    // The timer fires once an event loop runs, here the dialog's own loop inside show. Called
    // after show, it would come too late, because show waits for the answer.
    QTimer::singleShot(0, [which] {
        auto* dialog = qobject_cast<ComErrorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // button() gives null for a button the box lacks, so Cancel may be asked for only when the
        // report carries the help hint.
        dialog->findChild<QDialogButtonBox*>()->button(which)->click();
    });
}

// Sets the program's font for the lifetime of the object, then restores the earlier one, so later
// tests in this process measure with the font they started with.
class FontScope {
public:
    FontScope() : m_before(QApplication::font())
    {
        modUtility::ApplyApplicationFont(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }
    ~FontScope() { QApplication::setFont(m_before); }

private:
    QFont m_before;
};

} // namespace

TEST(ComErrorDialog, SplitsTheDocumentsReportTextIntoItsPieces)
{
    struct Case {
        QString name;
        ComFailure failure;
        QString message, description;
        bool hint;
    };
    const HRESULT timeout = static_cast<HRESULT>(0x800705B4);
    // The rows cover a failure without error information, one with a help file, and one whose name
    // and description hold a tab, a line break and percent signs. Tabs and line breaks also
    // separate the pieces of the report, so they must not confuse the split.
    Case cases[] = {
        {"'Create Interface Pointers'", ComFailure::code(E_POINTER), "Invalid pointer", "", false},
        {"ibrd", withInfo(timeout, "Error IBERR_TIMEOUT: Timeout expired.", "QvibCom.hlp"),
         "This operation returned because the timeout period expired.", "Error IBERR_TIMEOUT: Timeout expired.", true},
        {"ib%s\tx", withInfo(E_FAIL, "two\nlines, 100%", ""), "Unspecified error", "two\nlines, 100%", false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The text comes from comErrorText, not from a literal, so a change of layout on one side
        // alone fails here.
        const std::optional<ComErrorPieces> p = splitComErrorText(comErrorText(c.name, c.failure));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->head, "Function '" + c.name + "' failed.");
        EXPECT_EQ(p->message, c.message);
        EXPECT_EQ(p->description, c.description);
        EXPECT_EQ(p->helpHint, c.hint);
    }
    // The split is all or nothing: a text without the Description line gives no pieces, even if
    // its head and message fit.
    EXPECT_FALSE(splitComErrorText("Connection failed."));
    EXPECT_FALSE(splitComErrorText("Function 'x' failed.\n\nMessage:\t\twithout a description line"));
}

TEST(ComErrorDialog, LabelsStandInOneColumnAndTheButtonsFollowTheHint)
{
    // Declared before the dialogs, so they are built with this font and destroyed before it is
    // taken back.
    FontScope font;
    const ComErrorPieces pieces{"Function 'ibrd' failed.", "This operation returned because the timeout period expired.",
                                "Error IBERR_TIMEOUT: Timeout expired.", true};
    ComErrorDialog dialog(pieces, "QVIBTest");
    dialog.show();
    // Positions and widths are read below, so the pending show and layout events have to run
    // first.
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "QVIBTest");
    EXPECT_EQ(dialog.messageLabel()->text(), "Message:");
    EXPECT_EQ(dialog.descriptionLabel()->text(), "Description:");
    EXPECT_EQ(dialog.messageLabel()->x(), dialog.descriptionLabel()->x());
    EXPECT_EQ(dialog.messageText()->x(), dialog.descriptionText()->x());
    EXPECT_GT(dialog.messageText()->x(), dialog.descriptionLabel()->geometry().right());
    EXPECT_EQ(dialog.messageText()->text(), pieces.message);
    // The texts are shown whole.
    for (QLabel* label : {dialog.messageText(), dialog.descriptionText()}) {
        // This measure holds for one-line texts like these two; a description with line breaks
        // would need another.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        EXPECT_GE(label->height(), label->fontMetrics().height());
        EXPECT_LE(label->geometry().right(), dialog.width());
    }
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // A picture to look at, beside the test program.
    EXPECT_TRUE(dialog.grab().save("ComErrorDialog.png"));

    // Not shown at all: the constructor alone must have left out Cancel.
    ComErrorDialog plain({"Function 'x' failed.", "Invalid pointer", "", false}, "QVIBTest");
    EXPECT_EQ(plain.findChild<QDialogButtonBox*>()->standardButtons(), QDialogButtonBox::Ok);
}

TEST(ComErrorDialog, ServiceShowsOnlyErrorReportsInTheForm)
{
    auto recording = std::make_shared<corvana::RecordingMessageBoxService>();
    ComErrorBoxService service(recording);
    // The help file is what adds the hint, and with it the Cancel button that the first answer
    // clicks.
    const QString text = comErrorText("ibrd", withInfo(E_FAIL, "Error IBERR_TIMEOUT: Timeout expired.", "QvibCom.hlp"));
    const int style = corvana::vbOKCancel | corvana::vbExclamation;

    answerNextDialog(QDialogButtonBox::Cancel);
    EXPECT_EQ(service.show({text, "QVIBTest", style}, nullptr), corvana::vbCancel);
    answerNextDialog(QDialogButtonBox::Ok);
    EXPECT_EQ(service.show({text, "QVIBTest", style}, nullptr), corvana::vbOK);
    // Both reports were answered by the dialog, so nothing may have reached the service behind it.
    EXPECT_TRUE(recording->shown.empty());

    // Any other box goes to the ordinary service.
    recording->queueAnswer(corvana::vbOK);
    EXPECT_EQ(service.show({"There is no help for \"x\" beside the program.", "QVIBTest", corvana::vbOKOnly}, nullptr),
              corvana::vbOK);
    ASSERT_EQ(recording->shown.size(), 1u);
}
