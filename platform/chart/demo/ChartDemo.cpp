// Writes a PNG of a typical prescan chart: chart_demo <file.png> [width height]
#include "ChartWidget.h"
#include "DemoScene.h"

#include <CorvanaError.h>

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin on construction; offscreen needs
    // no display, and a value set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: chart_demo <file.png> [width height]\n");
        return 2;
    }
    // Both numbers are needed: a width without a height is ignored and the default size applies.
    const int w = args.size() > 3 ? args[2].toInt() : 1280;
    const int h = args.size() > 3 ? args[3].toInt() : 720;
    // toInt returns 0 for text that is not a number, so such input is rejected here as well, with
    // exit code 2.
    if (w < 200 || h < 150 || w > 10000 || h > 10000) {
        std::fprintf(stderr, "chart_demo: a size from 200 x 150 to 10000 x 10000 pixels, please\n");
        return 2;
    }
    corvana::chart::ChartWidget chart;
    chart.resize(w, h);
    corvana::chart::demo::BuildDemoScene(chart, w, h);
    try {
        chart.ExportPicture(args[1]);
    } catch (const corvana::CorvanaError& e) {
        std::fprintf(stderr, "chart_demo: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n", qPrintable(args[1]));
    return 0;
}
