/*
 * Start takes the lock, registers the services, builds the main window and its link, and runs the
 * window's start-up; RunProgram adds the event loop. The ProgramInstance owns lock, window and
 * link, so it has to outlive the loop that uses them.
 */
#include "ProgramMain.h"
#include "SingleInstance.h"
#include "mdiScan.h"

#include <ComActivation.h>
#include <DialogFrames.h>
#include <Grid.h>
#include <Paths.h>
#include <UserServices.h>
#include <clsInstanceLink.h>
#include <modStartup.h>

#include <MeasurementLibrary.h>

#include <AppFont.h>

#include <QApplication>
#include <QFile>

void SetUpApplication(QApplication& app, const QString& version)
{
    QApplication::setApplicationName(QStringLiteral("Corvana"));
    QApplication::setOrganizationName(QStringLiteral("Brenmark"));
    QApplication::setApplicationVersion(version);
    modUtility::ApplyApplicationFont(app);
    corvana::installDialogFrames(app);
}

ProgramInstance::ProgramInstance() = default;

ProgramInstance::~ProgramInstance()
{
    // The link goes before the window it serves, the lock last.
    m_link.reset();
    m_main.reset();
    m_instance.reset();
}

int ProgramInstance::Start(const ProgramOptions& options)
{
    // The lock comes before anything else, so two close starts cannot both run.
    m_instance = std::make_unique<SingleInstance>();
    // Without the lock this process only passes its request on and ends with 0, whether or not the
    // hand-over succeeded. No service is registered and no window is built on this path.
    if (!m_instance->TryLock()) {
        SingleInstance::HandOver(modUtility::AppTitle(), options.commandLine, options.handOverTimeoutMs);
        return 0;
    }

    CoInitialize(nullptr);
    const QString quillet = corvana::Paths::join({corvana::Paths::programFolder(), QStringLiteral("libquillet.so")});
    corvana::com::registerServer(QFile::encodeName(quillet).toStdString());
    cvdata::installMeasurementLibrary();
    corvana::gridBeeper() = [] { corvana::Beep(); };

    m_main = std::make_unique<mdiScan>();
    m_link = std::make_unique<clsInstanceLink>();
    m_link->SetMainWindow(m_main.get());
    mdiScan& main = *m_main;
    // The handler holds a plain reference to the window, which is why the destructor drops the
    // link before the window.
    m_link->SetExecuteHandler([&main](const QString& request) { main.ExecuteRequest(request); });
    if (options.prepare)
        options.prepare(main);
    // Listening starts after the window, the handler and `prepare` are in place, so an incoming
    // request finds its handler set.
    m_link->Listen();

    return main.Startup(options.commandLine);
}

int RunProgram(const ProgramOptions& options)
{
    ProgramInstance program;
    const int status = program.Start(options);
    // Zero or more is a final exit status and skips the event loop; a negative value lets the
    // program run on, with `program` alive until exec() returns.
    if (status >= 0)
        return status;
    return QApplication::exec();
}
