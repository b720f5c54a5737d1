// The Corvana program.
#include "ProgramMain.h"

#include <AppFont.h>

#include <QApplication>

namespace docwindow {
void registerAllWindows();
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvana"));
    QApplication::setOrganizationName(QStringLiteral("Brenmark"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANA_VERSION));
    modUtility::ApplyApplicationFont(app);
    docwindow::registerAllWindows();

    ProgramOptions options;
    // The whole rest of the command line is one file name.
    options.commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    return RunProgram(options);
}
