// QVIBTest: opens QVIB connections through QvibCom and calls each method of
// its interfaces by hand.
#include "CQVIBTestApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qvibtest::CQVIBTestApp program;
    if (!program.InitInstance(app.arguments().mid(1)))
        return 1;
    const int rc = app.exec();
    program.ExitInstance();
    return rc;
}
