// QVIBTest: opens QVIB connections through QvibCom and calls each method of
// its interfaces by hand.
#include "AppFont.h"
#include "CQVIBTestApp.h"
#include "ComErrorDialog.h"
#include "QvibTestVersion.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qvibtest::isVersionRequest(argc, argv)) {
        std::fputs(qvibtest::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    modUtility::ApplyApplicationFont(app);
    qvibtest::installComErrorDialog();
    qvibtest::CQVIBTestApp program;
    if (!program.InitInstance(app.arguments().mid(1)))
        return 1;
    const int rc = app.exec();
    program.ExitInstance();
    return rc;
}
