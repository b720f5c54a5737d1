// Scan > End (F8) ends the running prescan of its measurement when the
// prescan was started from the main toolbar and the window was left while it
// measured: another document came in front (a report of it), or the window
// was minimised.  The prescan repeats (Repeat Clear/Write), so only End ends
// it.
#include "ProgramFixture.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>

using namespace programtest;

namespace {

class ScanEnd : public ProgramFixture {
protected:
    QWidget* repeatingMeasurement(GuiStyle style)
    {
        EXPECT_EQ(startProgram({style}), -1);
        newMeasurement(QStringLiteral("Conducted Emission.set"));
        QWidget* window = activeDocument();
        EXPECT_TRUE(clickMenu({"Scan", "Mode", "Repeat Clear/Write"}));
        return window;
    }

    static bool measuring(const QWidget* measurement)
    {
        const QAction* end = measurement ? measurement->findChild<QAction*>(QStringLiteral("mnuScanStop")) : nullptr;
        return end && end->isEnabled();
    }

    // The toolbar's Start; `whileMeasuring` runs once the prescan measures
    // and ends with F8.  The prescan runs inside the click: the click
    // returns when it ended.
    void startAndEnd(QPointer<QWidget> measurement, const std::function<void()>& whileMeasuring)
    {
        bool pressed = false;
        when([&] { return measuring(measurement); }, [&] {
            whileMeasuring();
            pressKey(Qt::Key_F8);
            pressed = true;
        });
        // The rescue file's notice shows when End came before the first
        // pass was whole (a loaded machine may take longer): OK when it does.
        QTimer notice;
        QObject::connect(&notice, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                clickButton(box, QStringLiteral("OK"));
        });
        notice.start(50);
        ASSERT_TRUE(clickToolButton("Start the prescan"));
        ASSERT_TRUE(waitUntil([&] { return pressed; }, 30000));
        EXPECT_TRUE(waitUntil([&] { return prescanEnded(measurement); }, 30000)) << "the prescan runs on after F8";
    }
};

class ScanEndInStyle : public ScanEnd, public ::testing::WithParamInterface<GuiStyle> {};

TEST_P(ScanEndInStyle, AfterAReportCameInFrontAndTheMeasurementCameBack)
{
    QPointer<QWidget> measurement = repeatingMeasurement(GetParam());
    ASSERT_TRUE(measurement);
    const QString caption = measurement->windowTitle();
    startAndEnd(measurement, [&] {
        ASSERT_TRUE(clickMenu({"File", "Print Preview"}));
        ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument() != measurement; }));
        ASSERT_TRUE(activateDocument(caption));
        ASSERT_TRUE(waitUntil([&] { return activeDocument() == measurement; }));
    });
}

INSTANTIATE_TEST_SUITE_P(Style, ScanEndInStyle, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

// Only MDI windows minimise inside the main window.
TEST_F(ScanEnd, OfAMinimisedMdiWindow)
{
    QPointer<QWidget> measurement = repeatingMeasurement(GuiStyle::MDI);
    ASSERT_TRUE(measurement);
    startAndEnd(measurement, [&] {
        QMdiSubWindow* sub = mdiArea()->currentSubWindow();
        ASSERT_TRUE(sub);
        if (sub->isMaximized()) {
            ASSERT_TRUE(clickTitleBarButton(sub, QStyle::SC_TitleBarNormalButton));
        }
        ASSERT_TRUE(clickTitleBarButton(sub, QStyle::SC_TitleBarMinButton));
        ASSERT_TRUE(waitUntil([&] { return sub->isMinimized(); }));
    });
}

} // namespace
