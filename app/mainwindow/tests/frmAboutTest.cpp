/*
 * Drives the About and Support dialogs directly, without starting the main window, and checks
 * their texts, what they would launch and the boxes they show. Machine settings come from a map,
 * and starting a program or opening a folder goes through a callback of the dialog that records
 * the request. The fixture loads the language first, because the expected texts come from the same
 * text table as the dialogs. The application title and the event log are process-wide, so a test
 * that replaces one puts it back or removes it at its end.
 */
#include "MainWindowFixture.h"
#include "frmAbout.h"
#include "frmSupport.h"

#include <clsApp.h>
#include <modUtilityHelpers.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace mainwindow::testing;
using namespace modUtility;

namespace {

// Serves machine settings from memory, so a test decides which registry values the dialog finds.
class MachineValues : public modRegistry::IMachineSettings {
public:
    QString value(const QString& section, const QString& key) const override
    {
        // Section and key are joined by a bar, the form kPath and kLocation are written in. A
        // missing entry gives an empty string, which is how a row without a PATH or a location is
        // expressed.
        return values.value(section + "|" + key);
    }
    QMap<QString, QString> values;
};

class AboutSupport : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first. The language is then loaded by hand, because these tests
        // never call start() and LoadResText needs its texts.
        MainWindowTest::SetUp();
        QString err;
        ASSERT_EQ(SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0);
    }
};

const QString kPath = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH";
const QString kLocation = "SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO";

} // namespace

TEST_F(AboutSupport, AboutShowsTheTitleOnceAndStartsTheNamedProgramAsExactlyThatFile)
{
    // Kept so that the title can be restored below; the new one contains an ampersand to check
    // that it is shown as written.
    const QString title = AppTitle();
    SetAppTitle("Scan & Measure");
    {
        auto machine = std::make_shared<MachineValues>();
        frmAbout box(machine);
        EXPECT_EQ(box.windowTitle(), LoadResText(10033, QStringList{"Scan & Measure"}, false));
        EXPECT_TRUE(box.lblTitle->text().startsWith("Scan & Measure  "));
        EXPECT_TRUE(GetApp().DuplicateAmpersands());

        QStringList started;
        // Captured by reference, so each row can switch the result of the launch without replacing
        // the callback.
        bool startWorks = true;
        box.startProgram = [&](const QString& p) {
            started << p;
            return startWorks;
        };
        // Spaces and a semicolon in the path show that it reaches the launcher as one string,
        // neither split nor quoted.
        const QString odd = dir.path() + "/Sys Info;x/msinfo tool";
        const QString folder = dir.path() + "/msinfo dir";
        QDir().mkpath(folder);
        const struct {
            QString path, location;
            bool makeFile, works;
            QStringList started;
            bool box;
        } cases[] = {
            {odd, {}, false, true, {odd}, false},                             // PATH wins, passed as one file
            {{}, folder, false, true, {}, true},                              // no MSINFO32.EXE in the folder
            {{}, folder, true, true, {folder + "/MSINFO32.EXE"}, false},      // the file in that folder
            {odd, {}, false, false, {odd}, true},                             // start fails
            {{}, {}, false, true, {}, true},                                  // a normal machine
            {QString(1024, QChar('p')), {}, false, true, {QString(1024, QChar('p'))}, false},
        };
        // Values, recorded calls and boxes are cleared per row. A row expects a launch, a box or,
        // when the launch fails, both: the fourth row records odd once and still shows the box.
        for (const auto& c : cases) {
            machine->values.clear();
            if (!c.path.isEmpty())
                machine->values[kPath] = c.path;
            if (!c.location.isEmpty())
                machine->values[kLocation] = c.location;
            QFile exe(folder + "/MSINFO32.EXE");
            if (c.makeFile) {
                ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
                exe.close();
            } else {
                // The third row creates the file, so it has to be removed again for rows that
                // expect it to be absent.
                exe.remove();
            }
            startWorks = c.works;
            started.clear();
            boxes->shown.clear();
            box.cmdSysInfo->click();
            EXPECT_EQ(started, c.started) << c.path.left(40).toStdString();
            ASSERT_EQ(boxes->shown.size(), c.box ? 1u : 0u) << c.path.left(40).toStdString();
            if (c.box) {
                // The failing rows share text 12430, whether no program was found or its start
                // failed.
                EXPECT_EQ(boxes->shown[0].text, LoadResText(12430, {}, false));
            }
        }
    }
    SetAppTitle(title);
    EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty());
}

TEST_F(AboutSupport, SupportShowsTheContactsSelectsThemWholeAndOpensTheLogFolder)
{
    auto log = std::make_shared<docwindow::RecordingEventLog>();
    log->logFilePath = dataFolder + "Log/";
    docwindow::setEventLog(log);
    modRegistry::WriteSetting("Support", "E-mail", "help@lab.example");
    frmSupport dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), LoadResText(13300, {}, false));
    EXPECT_EQ(dialog.txtSupport[1]->text(), "+44 20 7946 0000");
    EXPECT_EQ(dialog.txtSupport[3]->text(), "help@lab.example");
    // The text must be selected whole by a mouse click as well as by focus alone, which the next
    // field checks.
    QTest::mouseClick(dialog.txtSupport[1], Qt::LeftButton, {}, QPoint(4, 4));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.txtSupport[1]->selectedText(), dialog.txtSupport[1]->text());
    dialog.txtSupport[2]->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.txtSupport[2]->selectedText(), dialog.txtSupport[2]->text());

    QList<QUrl> opened;
    dialog.openFolder = [&](const QUrl& url) { opened << url; };
    dialog.cmdEventLog->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(dataFolder + "Log/"));
    // The recording log belongs to this test, so it is taken out before later tests log anything.
    docwindow::setEventLog(nullptr);
    // A label narrower than its size hint would cut its text. Wrapping labels are left out because
    // they may be narrower and use more lines.
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (!l->wordWrap()) {
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
        }
    // With ABOUT_PICTURES set, both dialogs are saved there as pictures.
    const QString pictures = qEnvironmentVariable("ABOUT_PICTURES");
    if (!pictures.isEmpty()) {
        dialog.grab().save(pictures + "/support.png");
        frmAbout box;
        box.show();
        QCoreApplication::processEvents();
        box.grab().save(pictures + "/about.png");
    }
    EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty());
}
