/*
 * Checks the window factory's registry and the process-wide event log, which starts without a
 * writer.
 */
#include "EventLogWriter.h"
#include "IMainWindow.h"
#include "IMeasurementWindow.h"
#include "IReportWindow.h"
#include "WindowFactory.h"

#include <gtest/gtest.h>

using namespace docwindow;

TEST(WindowFactory, KnowsWhichKindsAndStylesAreRegistered)
{
    DocumentWindowFactory factory;
    // The creator may return null because the test only asks whether a kind and style are
    // registered and never creates a window.
    factory.Register(2, true, [](IMainWindow&, QWidget*) -> IDocumentWindow* { return nullptr; });
    EXPECT_TRUE(factory.Has(2, true));
    EXPECT_FALSE(factory.Has(2, false));
    EXPECT_FALSE(factory.Has(3, true));
    factory.Clear();
    EXPECT_FALSE(factory.Has(2, true));
}

TEST(EventLogWriter, DropsEntriesUntilAWriterIsSetAndHandsThePreviousBack)
{
    eventLog().Append(etInfo, "XCvGui.test", "dropped");
    auto recording = std::make_shared<RecordingEventLog>();
    EXPECT_EQ(setEventLog(recording), nullptr);
    eventLog().Append(etInfo, "XCvGui.test", "kept", QVariant(QStringLiteral("v")));
    ASSERT_EQ(recording->entries.size(), 1u);
    EXPECT_EQ(recording->entries[0].description, "kept");
    EXPECT_EQ(recording->entries[0].value->toString(), "v");
    // Removes the writer again, so the shared log does not keep this test's recorder for later
    // tests.
    EXPECT_EQ(setEventLog(nullptr), recording);
}
