/*
 * Exercises the Options dialog through the main window's View > Options command, with the real
 * dialog and a simulated receiver. A hook on the main window receives the dialog, shows it and
 * lets the test edit it, so no modal loop blocks the run. The edits act on the live receiver at
 * once or at Test, and closing decides whether they stay: OK stores them in the settings, while
 * the other ways out restore the opening values. Each test must have started the main window
 * before it opens the dialog.
 */
#include "MainWindowFixture.h"
#include "frmOptions.h"

#include <modUtilityHelpers.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QApplication>
#include <QTest>

using namespace mainwindow::testing;
using namespace modUtility;

namespace {

class Options : public MainWindowTest {
protected:
    // Opens View > Options and lets `edit` act on the shown dialog.
    bool open(const std::function<void(frmOptions&)>& edit)
    {
        // Stays false when ViewOptions returns without reaching the hook, which is how the test
        // with the busy receiver sees that no dialog came.
        bool ran = false;
        // The hook takes `edit` by reference, which holds because it runs inside the ViewOptions
        // call below.
        main->runOptions = [&](frmOptions& d) {
            ran = true;
            d.show();
            edit(d);
            // An edit that ended with OK or Cancel has already hidden the dialog. One still
            // visible here is closed without a button, which counts as leaving without OK.
            if (d.isVisible())
                d.close();  // the title bar's close box
        };
        main->ViewOptions();
        return ran;
    }
    static void selectMethod(frmOptions& d, int code)
    {
        // Looks the method up by the code stored with the item, so the tests do not depend on the
        // order of the list.
        d.cmbRCMethod->setCurrentIndex(GetComboIndexByItemData(d.cmbRCMethod, code));
    }
    QString errorTitle() const { return ProgramErrorTitle() + " - " + LoadResText(10031, {}, false); }
};

} // namespace

TEST_F(Options, OkWithoutEditsWritesTheSettingsKeepsTheStyleAsStartUpReadItAndDoesNotTest)
{
    // The style names are matched with their case: "sdi" is not "SDI", so it is read as MDI and
    // written back as "MDI", just like an unknown word.
    const struct {
        const char* stored;
        const char* written;
    } styles[] = {{"SDI", "SDI"}, {"TMDI", "TMDI"}, {"MDI", "MDI"}, {"sdi", "MDI"}, {"anything", "MDI"}};
    for (const auto& s : styles) {
        modRegistry::WriteSetting("Options", "GUI Style", s.stored);
        ASSERT_EQ(start(), -1);
        // Taken before the dialog opens and compared afterwards, to show that OK without edits
        // leaves the connection text alone.
        const QString status = main->StatusPanelText(4);
        ASSERT_TRUE(open([&](frmOptions& d) {
            EXPECT_EQ(d.cmbFamily->currentText(), "TAMO");
            EXPECT_EQ(d.cmbModel->currentText(), "Simulated Test Receiver");
            EXPECT_EQ(d.TestText(), LoadResText(14740, {}, false));
            d.cmdOK->click();
            EXPECT_EQ(d.property("tag").toString(), "OK");
            EXPECT_EQ(d.TestLamp(), QColor(Qt::white));  // no test ran
        }));
        EXPECT_EQ(setting("Options", "GUI Style"), s.written) << s.stored;
        EXPECT_EQ(setting("Options", "LANGID"), "2057");
        EXPECT_EQ(setting("Options", "GUI Text"), "1");
        EXPECT_EQ(setting("Options", "MIKROMODE"), "0");
        EXPECT_NE(setting("Options", "Data Folder"), "<missing>");
        EXPECT_EQ(main->StatusPanelText(4), status);
        EXPECT_TRUE(boxes->shown.empty()) << boxTexts().join("|").toStdString();
        main->close();
        main.reset();
    }
}

TEST_F(Options, GpibAddressSevenIsTestedOnceByOkAndKeptAfterARestart)
{
    ASSERT_EQ(start(), -1);
    ASSERT_TRUE(open([&](frmOptions& d) {
        // The GPIB fields belong to method 2, so it is chosen before the address is typed.
        selectMethod(d, 2);
        EXPECT_TRUE(d.picRCMethod->currentWidget()->isEnabled());
        d.txtGPIBAddress->clear();
        // Real key presses pass through the input rule of the field: the x is dropped and the 7
        // stays.
        QTest::keyClicks(d.txtGPIBAddress, "x7");
        EXPECT_EQ(d.txtGPIBAddress->text(), "7");
        EXPECT_TRUE(d.Changed());
        // Changed() is true here, so OK runs the test itself before it closes; the green lamp and
        // text 14737 are its traces.
        d.cmdOK->click();
        EXPECT_EQ(d.TestLamp(), QColor(0, 255, 0));
        EXPECT_EQ(d.TestText(), LoadResText(14737, {}, false));
    }));
    EXPECT_EQ(main->Receiver()->Method(), 2);
    EXPECT_EQ(main->Receiver()->GpibAddress(), 7);
    EXPECT_EQ(main->StatusPanelText(4), LoadResText(12720, {}, false));
    // The program is closed and started again, so the values below can come from nowhere but the
    // settings file.
    main->close();
    main.reset();
    ASSERT_EQ(start(), -1);
    ASSERT_TRUE(open([&](frmOptions& d) {
        EXPECT_EQ(d.cmbRCMethod->currentData().toInt(), 2);
        EXPECT_EQ(d.txtGPIBAddress->text(), "7");
        // After a Test, OK tests again only when a value was edited since.
        d.cmdTest->click();
        EXPECT_FALSE(d.Changed());
        d.cmdOK->click();
    }));
}

TEST_F(Options, ARefusedAddressGivesTheErrorBoxAndOkStaysOpen)
{
    ASSERT_EQ(start(), -1);
    ASSERT_TRUE(open([&](frmOptions& d) {
        selectMethod(d, 2);
        // The address 31 is refused only when it is applied, not when it is put into the field.
        d.txtGPIBAddress->setText("31");
        d.cmdTest->click();
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].title, errorTitle());
        EXPECT_TRUE(boxes->shown[0].text.contains("31")) << boxes->shown[0].text.toStdString();
        EXPECT_EQ(d.TestLamp(), QColor(Qt::white));
        EXPECT_TRUE(d.isEnabled());
        // OK applies the same value again and gets a second box. The dialog must then stay open
        // and write nothing, which the missing "GUI Text" shows.
        d.cmdOK->click();
        EXPECT_EQ(boxes->shown.size(), 2u);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(setting("Options", "GUI Text"), "<missing>");
        // Clearing the field applies address 0.
        d.txtGPIBAddress->clear();
        d.cmdTest->click();
        EXPECT_EQ(main->Receiver()->GpibAddress(), 0);
    }));
}

TEST_F(Options, EveryCloseButOkPutsTheOpeningValuesBack)
{
    ASSERT_EQ(start(), -1);
    const auto receiver = main->Receiver();
    // The opening address, to which all three ways of leaving must return.
    const int16_t address = receiver->GpibAddress();
    for (int way = 0; way < 3; ++way) {
        ASSERT_TRUE(open([&](frmOptions& d) {
            // The family reaches the receiver as soon as it is selected, before any Test, so
            // leaving must undo this as well.
            d.cmbFamily->setCurrentIndex(GetComboIndexByText(d.cmbFamily, "Analyzer"));
            EXPECT_EQ(receiver->Family(), "Analyzer");
            selectMethod(d, 2);
            // Picks an address that differs from the opening one whatever that is: 12 normally, 13
            // if it was already 12. Otherwise the check after Test would prove nothing.
            d.txtGPIBAddress->setText(address == 12 ? "13" : "12");
            d.cmdTest->click();  // applied and connected
            EXPECT_NE(receiver->GpibAddress(), address);
            if (way == 0)
                d.cmdCancel->click();
            else if (way == 1)
                QTest::keyClick(&d, Qt::Key_Escape);
            // way 2: the close box
        }));
        EXPECT_EQ(receiver->Family(), "TAMO") << way;
        EXPECT_EQ(receiver->Method(), 0) << way;
        EXPECT_EQ(receiver->GpibAddress(), address) << way;
    }
    // None of the three rounds went through OK, so this key was never written.
    EXPECT_EQ(setting("Options", "GUI Text"), "<missing>");
}

TEST_F(Options, NoticesCtrlTabInputRulesAndTheBusyReceiver)
{
    ASSERT_EQ(start(), -1);
    ASSERT_TRUE(open([&](frmOptions& d) {
        EXPECT_TRUE(boxes->shown.empty());
        // Two clicks but one box: the notice comes for a style other than the opening one and not
        // for the way back to it.
        d.optGuiStyle[2]->click();
        d.optGuiStyle[0]->click();  // the opening style: no notice
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text, LoadResText(14733, {}, false));
        EXPECT_EQ(boxes->shown[0].title, LoadResText(10031, {}, false));

        QApplication::setActiveWindow(&d);
        d.tabStrip->setCurrentIndex(4);
        // Page index 4 is the last, so Ctrl+Tab wraps round to page 0. The key goes to the OK
        // button, which shows that it works with the focus outside the tabs.
        QTest::keyClick(d.cmdOK, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(d.tabStrip->currentIndex(), 0);

        selectMethod(d, 3);
        d.txtIPAddress->clear();
        QTest::keyClicks(d.txtIPAddress, "192.168.a1.5;");
        EXPECT_EQ(d.txtIPAddress->text(), "192.168.1.5");
        selectMethod(d, 2);
        d.txtGPIBBoard->clear();
        // Inserts both characters at once, as a paste would; the field holds one digit, so the 2
        // is lost.
        d.txtGPIBBoard->insert("12");
        EXPECT_EQ(d.txtGPIBBoard->text(), "1");
        const QString folder = d.txtData->text();
        // The data folder cannot be typed over, so the text must be the same after the keys.
        QTest::keyClicks(d.txtData, "zz");
        EXPECT_EQ(d.txtData->text(), folder);
        d.cmdCancel->click();
    }));

    // Measuring: no dialog, and View > Options greys.
    main->Receiver()->setBusy(true);
    EXPECT_FALSE(open([](frmOptions&) {}));
    QMenu* view = main->findChild<QMenu*>("mnuView");
    // The menu updates its items when it is about to show. No menu is opened here, so the signal
    // is sent by hand after each change of the busy state.
    emit view->aboutToShow();
    EXPECT_FALSE(main->findChild<QAction*>("mnuViewOptions")->isEnabled());
    main->Receiver()->setBusy(false);
    emit view->aboutToShow();
    EXPECT_TRUE(main->findChild<QAction*>("mnuViewOptions")->isEnabled());
    EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty());
}

TEST_F(Options, EveryPageShowsItsLabelsWhole)
{
    // With OPTIONS_PICTURES set, each page is also saved there as a picture.
    const QString pictures = qEnvironmentVariable("OPTIONS_PICTURES");
    ASSERT_EQ(start(), -1);
    ASSERT_TRUE(open([&](frmOptions& d) {
        // Runs through all pages once per connection method, since the method decides which of its
        // fields are shown.
        for (int code : {2, 3, 1}) {
            selectMethod(d, code);
            for (int page = 0; page < d.tabStrip->count(); ++page) {
                d.tabStrip->setCurrentIndex(page);
                QCoreApplication::processEvents();
                for (QWidget* w : d.tabStrip->currentWidget()->findChildren<QWidget*>()) {
                    // Hidden widgets have no useful width, and widgets other than labels and
                    // buttons may scroll or shorten their content, so neither is measured.
                    if (!w->isVisible() || (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)))
                        continue;
                    // A wrapping label may be narrower than its size hint without losing text.
                    if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap())
                        continue;
                    EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString() << " page " << page;
                }
                if (!pictures.isEmpty())
                    d.grab().save(QStringLiteral("%1/options-%2-%3.png").arg(pictures).arg(page).arg(code));
            }
        }
        d.cmdCancel->click();
    }));
}
