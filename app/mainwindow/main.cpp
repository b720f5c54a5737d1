// The Corvana program.
#include "SingleInstance.h"
#include "mdiScan.h"

#include <ComActivation.h>
#include <Grid.h>
#include <UserServices.h>
#include <Paths.h>
#include <WindowFactory.h>
#include <clsInstanceLink.h>
#include <modStartup.h>

#include <MeasurementLibrary.h>

#include <QApplication>
#include <QFile>

namespace docwindow {
void registerAllWindows();
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvana"));
    QApplication::setOrganizationName(QStringLiteral("Brenmark"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANA_VERSION));
    // The whole rest of the command line is one file name.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));

    SingleInstance instance;
    if (!instance.TryLock()) {
        SingleInstance::HandOver(modUtility::AppTitle(), commandLine);
        return 0;
    }

    CoInitialize(nullptr);
    const QString quillet = corvana::Paths::join({corvana::Paths::programFolder(), QStringLiteral("libquillet.so")});
    corvana::com::registerServer(QFile::encodeName(quillet).toStdString());
    cvdata::installMeasurementLibrary();
    corvana::gridBeeper() = [] { corvana::Beep(); };
    docwindow::registerAllWindows();

    mdiScan main;
    clsInstanceLink link;
    link.SetMainWindow(&main);
    link.SetExecuteHandler([&main](const QString& request) { main.ExecuteRequest(request); });
    link.Listen();

    const int status = main.Startup(commandLine);
    if (status >= 0)
        return status;
    return QApplication::exec();
}
