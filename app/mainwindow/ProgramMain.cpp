#include "ProgramMain.h"
#include "SingleInstance.h"
#include "mdiScan.h"

#include <ComActivation.h>
#include <Grid.h>
#include <Paths.h>
#include <UserServices.h>
#include <clsInstanceLink.h>
#include <modStartup.h>

#include <MeasurementLibrary.h>

#include <QApplication>
#include <QFile>

int RunProgram(const ProgramOptions& options)
{
    // The lock comes before anything else, so two close starts cannot both run.
    SingleInstance instance;
    if (!instance.TryLock()) {
        SingleInstance::HandOver(modUtility::AppTitle(), options.commandLine, options.handOverTimeoutMs);
        return 0;
    }

    CoInitialize(nullptr);
    const QString quillet = corvana::Paths::join({corvana::Paths::programFolder(), QStringLiteral("libquillet.so")});
    corvana::com::registerServer(QFile::encodeName(quillet).toStdString());
    cvdata::installMeasurementLibrary();
    corvana::gridBeeper() = [] { corvana::Beep(); };

    mdiScan main;
    clsInstanceLink link;
    link.SetMainWindow(&main);
    link.SetExecuteHandler([&main](const QString& request) { main.ExecuteRequest(request); });
    if (options.prepare)
        options.prepare(main);
    link.Listen();

    const int status = main.Startup(options.commandLine);
    if (status >= 0)
        return status;
    return QApplication::exec();
}
