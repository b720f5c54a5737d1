// The Corvana program.
#include "CorvanaApplication.h"
#include "ProgramMain.h"

namespace docwindow {
void registerAllWindows();
}

int main(int argc, char* argv[])
{
    CorvanaApplication app(argc, argv);
    SetUpApplication(app, QStringLiteral(CORVANA_VERSION));
    docwindow::registerAllWindows();

    ProgramOptions options;
    // The whole rest of the command line is one file name.
    options.commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    return RunProgram(options);
}
