// The shipped English catalogue holds a text for every id the application
// core asks for, over the values the data component offers.
#include "CvFactory.h"
#include "ICvFrequencyList.h"
#include "ICvLimitLine.h"
#include "ICvReceiver.h"
#include "ICvScanSetup.h"
#include "ICvTransducerFactor.h"
#include "MessageBoxService.h"
#include "Paths.h"
#include "clsApp.h"
#include "clsNlsSupport.h"
#include "modDataErrors.h"
#include "modDocTypes.h"
#include "modEnumTexts.h"
#include "modLanguage.h"
#include "modRegistry.h"
#include "modStartup.h"
#include "modUnits.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace modUtility;

namespace {

// Collects the values of a data component list, whose items count from 1 to Count() inclusive. The
// tests take the values from here, so an entry added to a list is covered without a change to the
// test.
std::vector<int32_t> values(const std::shared_ptr<cvdata::ICvList>& list)
{
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= list->Count(); ++i)
        out.push_back(list->Item(i)->Value().toInt());
    return out;
}

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recording service stands in for real message boxes: a box raised during a test is
        // kept in `boxes` and doesn't wait for a user.
        previous = corvana::setMessageBoxService(boxes);
        clsNlsSupport::SetLibraryForTests(nullptr);
        clsNlsSupport::ResetSharedStateForTests();
        ReleaseUtilityGlobals();
        QString err;
        ASSERT_EQ(SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0) << err.toStdString();
        SetTextDisplayMode(1);
        // The list of missing ids is emptied last, so whatever it holds at the end of a test was
        // asked for by the test itself.
        clsNlsSupport::ClearMissingTextIds();
    }
    void TearDown() override
    {
        ReleaseUtilityGlobals();
        clsNlsSupport::ResetSharedStateForTests();
        SetTextDisplayMode(0);
        corvana::setMessageBoxService(previous);
    }
    // Created with the fixture object, so it exists before SetUp hands it to the message box
    // service.
    std::shared_ptr<corvana::RecordingMessageBoxService> boxes = std::make_shared<corvana::RecordingMessageBoxService>();
    std::shared_ptr<corvana::IMessageBoxService> previous;
};

TEST_F(Catalogue, EnglishCoversEveryCoreText)
{
    // Most results below are dropped on purpose. The lookup itself is the test: an id without a
    // text is noted by clsNlsSupport, and the check near the end fails if the list has any entry.
    const auto setup = cvdata::NewScanSetup();
    for (int32_t v : values(setup->StepModeList()))
        GetStepModeText(v);
    for (int32_t v : values(setup->TriggerModeList()))
        GetTriggerModeText(v);
    for (int32_t v : values(setup->XAxisTypeList()))
        GetXAxisTypeText(v);
    // These texts must also be free of "&".
    for (int32_t v : values(setup->YAxisModeList()))
        EXPECT_FALSE(GetYAxisModeText(v).contains('&'));
    for (int32_t v : values(setup->TransducerTypeList()))
        GetTransducerTypeText(v);
    for (int32_t v : values(setup->PreampList()))
        GetPreampText(v);
    for (int32_t v : values(setup->PreselectorList()))
        GetPreselectorText(v);
    for (int32_t v : values(setup->AttenuationList()))
        if (v < 0)
            GetAttenuationText(v);
    for (int32_t v : values(setup->DetectorList()))
        GetDetectorsText(v);
    // All ten low bits set, so that the text for several detectors together is built too, after
    // the single values above.
    GetDetectorsText(0x3FF);
    GetBitListText(0x7F);  // the seven LISN phase columns
    for (int32_t v : values(cvdata::NewReceiver()->CommunicationMethods()))
        GetRemoteMethodText(v);
    // Runs from 0 up to and including DetectorCodes().
    for (int32_t c = 0; c <= cvdata::NewFrequencyList()->DetectorCodes(); ++c)
        GetFreqListEnumText(c);
    for (int32_t v : {0, 1})
        GetInterpolationText(v), GetSearchModeText(v), GetTuneToMarkerModeText(v);
    for (int32_t v : {0, 1, 2})
        GetDemodulationText(v);
    for (int32_t v : {1, 2, 3})
        GetMarkerEnumText(v);
    for (int32_t v : {1, 2})
        GetPeakListEnumText(v);
    GetBooleanText(true);
    GetBooleanText(false);
    EXPECT_EQ(GetMeasTimeText(-1), "Auto");

    // Counts through the document types by number, so every number from dtReport to
    // dtReportTemplate must have a name and an extension. The Qt filter has to end with that same
    // extension, in the form "(*.ext)".
    for (int32_t kind = dtReport; kind <= dtReportTemplate; ++kind) {
        EXPECT_FALSE(GetDocTypeName(kind).isEmpty()) << kind;
        EXPECT_TRUE(GetDocTypeQtFilter(kind).endsWith("(*." + GetDocTypeExtension(kind) + ")")) << kind;
    }
    // These texts take an argument. Ending in " 7" shows that the text was found and that the
    // argument was put in at its end.
    for (const char* tag : {"10011", "10012", "10013", "10014", "10015", "10016", "10018"})
        EXPECT_TRUE(LoadResText(QString(tag).toInt(), "7", false).endsWith(" 7")) << tag;

    clsApp app;
    EXPECT_FALSE(app.FileDescription().isEmpty());
    EXPECT_TRUE(app.LegalCopyright().contains(QChar(169)));
    EXPECT_FALSE(LoadResText(12436, "1.00", false).isEmpty());

    // Decides the test: an id that had no text in any call above is listed here and named in the
    // failure. No message box may have been raised on the way either.
    EXPECT_EQ(clsNlsSupport::MissingTextIds(), std::vector<int32_t>{});
    EXPECT_TRUE(boxes->shown.empty());
}

// The number families through the data component's own formatter, and the
// plain micro prefix switched by the language settings.
TEST_F(Catalogue, FormatterFamiliesAndMicroMode)
{
    // The sign of a bandwidth selects the filter type and is not shown: -9000 is 9 kHz at 3 dB,
    // 120000 is 120 kHz at 6 dB.
    EXPECT_EQ(GetBandwidthText(-9000), "9 kHz (3dB)");
    EXPECT_EQ(GetBandwidthText(120000), "120 kHz (6dB)");
    EXPECT_EQ(GetAttenuationText(10), "10 dB");
    EXPECT_EQ(GetMeasTimeText(0.001), "1 ms");
    // A second formatter, set to Unicode, supplies the expected unit name, so the micro sign need
    // not be written out here.
    const auto plainFormatter = cvdata::NewUnits();
    plainFormatter->setUnicodeMode(true);
    EXPECT_EQ(GetUnitText(cvdata::unit::dBuV), plainFormatter->UnitName(cvdata::unit::dBuV));

    QTemporaryDir settings;
    // The settings folder is moved to a temporary one before the setting is written.
    // SetLanguageOptions must run after both, since it brings the new micro mode into effect.
    qputenv("ProgramData", settings.path().toUtf8());
    modRegistry::WriteSetting("Options", "MIKROMODE", "1");
    QString err;
    ASSERT_EQ(SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0);
    EXPECT_EQ(ModuleUnitsFormatter()->UnitName(cvdata::unit::dBuV), "dBuV");
    EXPECT_EQ(GetUnitText(cvdata::unit::dBuV), "dBuV");  // a new formatter follows the setting too
    // 0.000002 s reads "2 us": the plain prefix reaches scaled values as well as unit names.
    EXPECT_EQ(GetMeasTimeText(0.000002), "2 us");
    EXPECT_EQ(NlsSupport().nlsGetSpecChar(0), "u");
    qunsetenv("ProgramData");
}

} // namespace

// A table row the document refuses on saving is named by its row and by
// what is wrong there, not as if the row number were the refused value.
TEST_F(Catalogue, RefusedTableRowsReadAsRowAndWhat)
{
    const double none = cvdata::kUndefinedValue;
    struct Case {
        const char* what;
        std::shared_ptr<cvdata::ICvDocument> doc;
        std::shared_ptr<cvdata::ICvPointList> points;
        std::vector<std::pair<double, double>> rows;
        std::string shown;
    };
    auto lim = cvdata::NewLimitLine();
    auto tdf = cvdata::NewTransducerFactor();
    auto pkl = cvdata::NewFrequencyList();
    // Each case has a document of its own. Rows and errors stay in a document, so sharing one
    // would spoil the count of exactly one error. Rows are numbered from 1, and the message names
    // the missing frequency or the refused value, whichever is wrong in that row.
    const std::vector<Case> cases{
        {"limit line row without frequency", lim, lim->Points(), {{150e3, 66}, {none, 56}, {30e6, 60}},
         "Row 2: the frequency is missing or not possible."},
        {"transducer factor out of range", tdf, tdf->Points(), {{9e3, 5.6}, {30e6, 5000}},
         "Row 2: the value is missing or not possible."},
        {"frequency list without such a detector", pkl, pkl->Points(), {{150e3, 99}},
         "Row 1: the value is missing or not possible."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [f, v] : c.rows)
            c.points->Add(f, v);
        // Add takes the bad row without complaint; only Validate refuses it. The error count is
        // asserted because Item(1) is read straight after.
        EXPECT_FALSE(c.doc->Validate(true));
        ASSERT_EQ(c.doc->Errors()->Count(), 1);
        EXPECT_EQ(GetDataErrorText(*c.doc->Errors()->Item(1)).toStdString(), c.shown);
    }
}
