// The program on a real X server: it starts, shows its main window with the
// keyboard focus and ends by File > Exit, so that the tests that need X
// (key auto-repeat, pointer grabs) stand on a working program.
#include "ProgramFixture.h"

#include <mdiScan.h>

#include <QGuiApplication>

using namespace programtest;

namespace {

class StartOnX : public ProgramFixture {};

TEST_F(StartOnX, StartsTakesKeysAndExits)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run (CTest does)";
    ASSERT_EQ(startProgram({GuiStyle::MDI}), -1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow()));
    // A held key arrives as X sends it while the program runs.
    holdKey(Qt::Key_Right, 5);
    ASSERT_TRUE(clickMenu({"File", "Exit"}));
    ASSERT_TRUE(waitUntil([&] { return endStatus() >= 0; }));
    EXPECT_EQ(endStatus(), 0);
}

} // namespace
