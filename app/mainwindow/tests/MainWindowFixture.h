/*
 * Gives each test a main window cut off from the user's own settings and services. SetUp points
 * the environment variables into one temporary folder, swaps boxes, beeps, dialogs and clock for
 * recorded or scripted ones, and registers KindWindow with the window factory. A test then queues
 * its answers, calls start() and reads back what was recorded, logged or stored. TearDown destroys
 * the main window first and then puts the services back, because the hooks point into the fixture
 * object.
 */
#pragma once
// What the main-window tests share: a temporary settings and data folder
// with the demo files, Quillet registered in a temporary store, English
// loaded, recorded boxes, beeps and dialogs, a clock that runs fast, and
// document windows of every kind built on the real frame.
#include "mdiScan.h"

#include <ComActivation.h>
#include <CommonDialog.h>
#include <CvFactory.h>
#include <DocumentWindowBase.h>
#include <IReportWindow.h>
#include <MainToolbar.h>
#include <MeasurementLibrary.h>
#include <MessageBoxService.h>
#include <Paths.h>
#include <UserServices.h>
#include <WindowFactory.h>
#include <clsNlsSupport.h>
#include <modDocTypes.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modStartup.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <deque>

// gtest finds PrintTo by the namespace of its argument, so it has to stand in Qt's own namespace,
// also when Qt is built with one. Failed comparisons then show readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace mainwindow::testing {

// A document window of any kind on the real frame.
class KindWindow : public docwindow::DocumentWindowBase {
public:
    // Measurement and report windows get their own frame role; the remaining kinds share the
    // editor role.
    KindWindow(docwindow::IMainWindow& main, int32_t kind, bool mdi)
        : DocumentWindowBase(main, kind, mdi,
                             kind == modUtility::dtMeasurement ? FrameRole::Measurement
                             : kind == modUtility::dtReport    ? FrameRole::Report
                                                               : FrameRole::Editor)
    {
        setWindowTitle(QStringLiteral("%1 %2").arg(modUtility::GetDocTypeName(kind)).arg(modUtility::GetDocCounter(kind)));
        auto* label = new QLabel(windowTitle(), this);
        label->move(12, 12);
        FrameLoad(docwindow::TableEditorToolbarStates());
        // Counts windows built, and is not lowered when one closes.
        ++made;
    }
    void setData(cvdata::CvPtr<cvdata::ICvDocument> document) override
    {
        // Throws before anything is touched, so the window still holds its former document.
        if (failOnData)
            throw corvana::CorvanaError(91, QStringLiteral("The document cannot be shown."));
        // Attach has to come before the move, which gives the pointer away. A null document is
        // accepted and clears the window's own.
        if (document)
            document->Attach();
        m_document = std::move(document);
        if (DocType() == modUtility::dtMeasurement)
            setAssistantIndex(Main().SetAssistant(2));
    }
    cvdata::CvPtr<cvdata::ICvDocument> Data() const override { return m_document; }
    void ToolBarButtonClick(QAction*) override {}
    void ToolBarButtonMenuClick(QAction*) override {}
    void OkToUnload(bool& cancel) override
    {
        // The call is counted also when it is refused. cancel is only ever set to true, so a
        // refusal by an earlier window stands.
        ++okToUnloadCalls;
        if (refuseUnload)
            cancel = true;
    }

    // Static, because the factory builds the windows and a test has no object to set beforehand.
    // SetUp resets both; the two members below belong to one window.
    static inline int made = 0;
    static inline bool failOnData = false;
    bool refuseUnload = false;
    int okToUnloadCalls = 0;

protected:
    void ReleaseObjects() override { m_document.reset(); }

private:
    cvdata::CvPtr<cvdata::ICvDocument> m_document;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The program's event log keeps the first log folder it is given for
        // the life of the thread, as it does in the program: every test of a
        // process shares one data folder and starts from empty settings.
        QFile::remove(settings());
        // Spelled out because dataFolder is still empty here: gtest builds a new fixture object
        // for each test.
        QFile::remove(dir.path() + "/pub/Documents/Brenmark/Corvana/Data/Log/CorvanaReg.log");
        // These must be set before the server is registered and the settings are used, or the real
        // folders would be touched.
        qputenv("ProgramData", (dir.path() + "/pd").toUtf8());
        qputenv("PUBLIC", (dir.path() + "/pub").toUtf8());
        qputenv("CORVANA_COM_REGISTRY", (dir.path() + "/Classes.reg").toUtf8());
        dataFolder = dir.path() + "/pub/Documents/Brenmark/Corvana/Data/";
        ASSERT_TRUE(QDir().mkpath(dataFolder));
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/pd/Brenmark/Corvana"));
        const QString demo = qEnvironmentVariable("CVDATA_DEMO_DIR");
        // QFile::copy does not overwrite, so a demo file changed by an earlier test of the process
        // stays changed.
        for (const QString& f : QDir(demo).entryList(QDir::Files))
            QFile::copy(demo + "/" + f, dataFolder + f);
        const QString quillet = corvana::Paths::programFolder() + "/libquillet.so";
        ASSERT_EQ(corvana::com::registerServer(QFile::encodeName(quillet).toStdString()), S_OK);
        cvdata::installMeasurementLibrary();

        // The setters return the service they replace, which is kept for TearDown.
        previousBoxes = corvana::setMessageBoxService(boxes);
        previousBeeps = corvana::setBeepService(beeps);
        // Each request is recorded, then answered with the next queued file name. With an empty
        // queue a default answer goes back.
        CommonDialog::SetRunnerForTests([this](const FileDialogRequest& r, QWidget*) {
            dialogs.push_back(r);
            if (dialogAnswers.empty())
                return FileDialogAnswer{};
            FileDialogAnswer a{true, dialogAnswers.front(), 0};
            dialogAnswers.pop_front();
            return a;
        });
        // Every reading of the clock moves it on, so the waits end at once.
        modUtility::SetTimerClockForTests([this] { return clock += 0.25; });
        modUtility::ResetDocCountersForTests();
        clsNlsSupport::ClearMissingTextIds();
        KindWindow::made = 0;
        KindWindow::failOnData = false;
        registerWindows();
    }

    void TearDown() override
    {
        // The window goes first, while the factory, the recorders and the fast clock it may still
        // use are in place.
        main.reset();
        docwindow::windowFactory().Clear();
        docwindow::setEventLog(nullptr);
        CoFreeUnusedLibraries();
        // The clock and the dialog runner capture this fixture, so they must not outlive it.
        modUtility::SetTimerClockForTests({});
        CommonDialog::SetRunnerForTests({});
        corvana::setMessageBoxService(previousBoxes);
        corvana::setBeepService(previousBeeps);
        modUtility::ReleaseUtilityGlobals();
        for (const char* v : {"ProgramData", "PUBLIC", "CORVANA_COM_REGISTRY"})
            qunsetenv(v);
    }

    // Registers each kind twice, as MDI and as SDI window. It only adds to the factory and clears
    // nothing. The lambda copies kind and mdi, since the loop variables are gone when a window is
    // made.
    static void registerWindows(std::initializer_list<int32_t> kinds = {2, 3, 4, 5, 6, 7, 1})
    {
        for (int32_t kind : kinds)
            for (bool mdi : {false, true})
                docwindow::windowFactory().Register(kind, mdi, [kind, mdi](docwindow::IMainWindow& m, QWidget*) {
                    return new KindWindow(m, kind, mdi);
                });
    }

    // A main window after a whole start (-1 when it runs on).
    int start(const QString& commandLine = {})
    {
        // The hooks are set before Startup so that they already hold during it. An end of the
        // process is only noted in ended. On a second call the new window is built before the old
        // one is destroyed.
        main = std::make_unique<mdiScan>();
        main->endProcess = [this](int status) { ended.push_back(status); };
        main->chooseKind = [this](bool, int32_t, bool) { return chosenKind; };
        return main->Startup(commandLine);
    }

    QString settings() const { return dir.path() + "/pd/Brenmark/Corvana/Corvana.ini"; }
    QString setting(const char* section, const char* key) const
    {
        // The marker tells a missing key from one stored empty.
        return modRegistry::ReadSetting(section, key, QStringLiteral("<missing>"));
    }
    QByteArray fileBytes(const QString& path) const
    {
        // A file that cannot be opened gives the same empty result as an empty file; check for
        // existence where that matters.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString logText() const
    {
        QString all;
        for (const QString& f : QDir(dataFolder + "Log").entryList({"EVENT-*.CSV"}, QDir::Files, QDir::Name))
            all += QString::fromUtf8(fileBytes(dataFolder + "Log/" + f));
        return all;
    }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& b : boxes->shown)
            t << b.text;
        return t;
    }

    // Created on first use and removed when the process ends, not after each test.
    static QTemporaryDir& processDir()
    {
        static QTemporaryDir d;
        return d;
    }
    QTemporaryDir& dir = processDir();
    QString dataFolder;
    double clock = 36000;
    std::unique_ptr<mdiScan> main;
    std::vector<int> ended;
    int32_t chosenKind = 0;
    std::vector<FileDialogRequest> dialogs;
    // File names for the coming file dialogs, taken from the front.
    std::deque<QString> dialogAnswers;
    std::shared_ptr<corvana::RecordingMessageBoxService> boxes = std::make_shared<corvana::RecordingMessageBoxService>();
    std::shared_ptr<corvana::RecordingBeepService> beeps = std::make_shared<corvana::RecordingBeepService>();
    std::shared_ptr<corvana::IMessageBoxService> previousBoxes;
    std::shared_ptr<corvana::IBeepService> previousBeeps;
};

} // namespace mainwindow::testing
