// griddemo: shows the grid demo; "--screenshot FILE" saves a picture of it
// once it is laid out and quits.
#include "GridDemo.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    corvana::GridDemo demo;
    demo.show();
    const QStringList args = app.arguments();
    const int at = static_cast<int>(args.indexOf(QStringLiteral("--screenshot")));
    if (at >= 0 && at + 1 < args.size()) {
        const QString file = args.at(at + 1);
        QTimer::singleShot(300, &demo, [&demo, file] {
            demo.gexRanges->setFocus();
            demo.gexRanges->setRow(2);
            demo.gexRanges->setCol(9);   // the limit line, with its button
            QApplication::processEvents();
            const bool ok = demo.grab().save(file);
            QApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
