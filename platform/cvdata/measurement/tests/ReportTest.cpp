// The report fields a measurement answers itself.
#include "CvFactory.h"
#include "MeasurementFixture.h"
#include "MeasurementLibrary.h"

using namespace cvmeas;
using namespace cvmeas::test;

namespace {

// Asks a measurement for report fields by key and compares the answers with its settings and its
// data. The helper packs key, row and unit into a ReportField; a row of -1 asks for the field as a
// whole, and an unanswerable question gives an invalid QVariant. The other tests cover the
// settings behind the fields: the graph height, the defaults for new measurements, and the test
// information rows through saving and loading. Report defaults are shared by all new measurements,
// so the test that changes them resets them at its end.
QVariant ask(CvMeasurement& m, const QString& key, int32_t index = -1, int32_t unit = 0)
{
    ReportField f;
    f.Name = key;
    f.Index = index;
    f.Unit = unit;
    return m.Value(f);
}

} // namespace

TEST_F(MeasurementTest, ReportValuesAnswerTheirKeys)
{
    scan();
    // The placeholder is stored as it stands and replaced when the field is asked for: rp_title
    // below answers with EN 55032 in its place.
    m->setReportText(2, 0, QStringLiteral("Title for #TESTSPEC"));
    m->setReportTestInfo(1);
    m->setReportText(6, 1, QStringLiteral("EUT"));
    m->setReportText(7, 1, QStringLiteral("PSU"));
    m->setReportInclude(6, 1);
    m->setReportGraphHeight(12);
    m->setReportGraphAutoSize(false);
    ASSERT_GT(m->PeakList()->Count(), 0);
    auto peak = m->PeakList()->Item(1);

    // The row changes the meaning of a key: st_start without a row is the start of the whole scan,
    // 30 MHz, and with row 2 the start of the second range, 130 MHz. Rows of settings and peaks
    // count from 1, those of the da_ keys from 0 like the points.
    struct Case { const char* key; int32_t index; QVariant expect; } cases[] = {
        {"st_count", -1, 2},
        {"st_start", -1, 30e6},
        {"st_stop", -1, 230e6},
        {"st_start", 2, 130e6},
        {"st_step", 1, 100e3},
        {"st_resbw", 1, 120e3},
        {"st_mtime", 2, 3.0},
        {"st_atten", 1, 10.0},
        {"st_preamp", 1, 0},
        {"st_mode", 1, 0},
        {"tr_count", -1, 3},
        {"tr_predet", 2, detector::QuasiPeak},
        {"tr_findet", 3, detector::CISPRAverage},
        {"tr_limit", 1, QStringLiteral("Class B 10 m")},
        {"lm_count", -1, 1},
        {"fi_mtime", -1, 0.1},
        {"y_unit", -1, QStringLiteral("dBµV")},
        {"rp_title", -1, QStringLiteral("Title for EN 55032")},
        {"ti_count", -1, 1},
        {"ti_heading", 1, QStringLiteral("EUT")},
        {"ti_text", 1, QStringLiteral("PSU")},
        {"pl_include", -1, 1},
        {"pl_pagebreak", -1, 1},
        {"ti_pagebreak", -1, 0},
        {"sg_height", -1, 12.0},
        {"pl_count", -1, m->PeakList()->Count()},
        {"pl_frequency", 1, peak->Frequency()},
        {"pl_level", 1, peak->Value()},
        {"ps_count", -1, 25},
        {"da_count", -1, 2001},
        {"da_freq", 0, 30e6},
        {"da_trac2", 5, m->traceLevels(2)[5]},
    };
    for (const auto& c : cases) {
        const QVariant v = ask(*m, QString::fromLatin1(c.key), c.index);
        EXPECT_EQ(v, c.expect) << c.key << " " << c.index << " gave " << v.toString().toStdString();
        // Comparing two variants can convert between numeric types, so true would pass as 1 above.
        // The type therefore needs its own check.
        if (c.expect.typeId() == QMetaType::Int) {
            EXPECT_EQ(v.typeId(), QMetaType::Int) << c.key << ": counts and switches are numbers, never Booleans";
        }
    }
    // Unknown keys, quoted literals and rows beyond the data: Empty.
    for (const char* key : {"sg_temp", "reportdate", "\"Note\"", "", "no_such_key"})
        EXPECT_FALSE(ask(*m, QString::fromLatin1(key)).isValid()) << key;
    // Each row lies beyond its data: 5000 is past the 2001 points, and only one test information
    // row is set.
    EXPECT_FALSE(ask(*m, QStringLiteral("pl_level"), 999).isValid());
    EXPECT_FALSE(ask(*m, QStringLiteral("da_freq"), 5000).isValid());
    EXPECT_FALSE(ask(*m, QStringLiteral("ti_text"), 2).isValid());
}

TEST_F(MeasurementTest, GraphHeightFollowsTheAutomaticSizeAndTheUnit)
{
    m->setReportGraphHeight(10);
    m->setReportGraphAutoSize(true);
    // With automatic size on but no automatic height stored, the height set by hand is the
    // fallback.
    EXPECT_DOUBLE_EQ(ask(*m, QStringLiteral("sg_height")).toDouble(), 10.0) << "no automatic height yet";
    ReportField f;
    f.Name = QStringLiteral("sg_height_auto");
    // The automatic height is handed in from outside under its own key, in centimetres.
    m->setValue(f, 8.5);
    EXPECT_DOUBLE_EQ(ask(*m, QStringLiteral("sg_height")).toDouble(), 8.5);
    EXPECT_DOUBLE_EQ(ask(*m, QStringLiteral("sg_height"), -1, 6).toDouble(), 85.0) << "millimetres";
    // An inch has 1440 twips and 2.54 cm, so 8.5 cm give about 4818.9 twips.
    EXPECT_NEAR(ask(*m, QStringLiteral("sg_height"), -1, 1).toDouble(), 8.5 * 1440 / 2.54, 1e-6) << "twips";
    m->setReportGraphAutoSize(false);
    // Switching the automatic size off brings back the 10 cm; storing 8.5 did not overwrite them.
    EXPECT_DOUBLE_EQ(ask(*m, QStringLiteral("sg_height")).toDouble(), 10.0);
    EXPECT_THROW(m->ReportInclude(7), corvana::CorvanaError);
    // A switch is stored as 0 or 1, so any other number such as 5 reads back as 1.
    m->setReportInclude(2, 5);
    EXPECT_EQ(m->ReportInclude(2), 1);
}

TEST_F(MeasurementTest, NewMeasurementTakesTheReportDefaultsUnmodified)
{
    installMeasurementLibrary();
    // Both spellings have to switch the automatic size off; a non-empty text alone must not count
    // as on.
    for (const char* autoSize : {"False", "0"}) {
        SCOPED_TRACE(autoSize);
        QMap<QString, QString> section{{"Test Info Count", "2"},
                                       {"Header Left", "Lab"},
                                       {"Footer Right", "#PAGE"},
                                       {"Test Info Name #1", "EUT"},
                                       {"Test Info Item #1", "Router"},
                                       {"Test Info Name #2", "Operator"},
                                       {"Test Info Name #3", "beyond the count"},
                                       {"Include Scan Setup", "0"},
                                       {"Include SG/PL Page Break", "1"},
                                       {"Scan Graph Height", "8.3"},
                                       {"Scan Graph Height Auto-Size", autoSize}};
        setReportDefaults(ReportDefaults::fromSettings(section));
        auto fresh = NewMeasurement();
        // Filling in the defaults must not look like a change by the user, or an untouched new
        // measurement would count as modified.
        EXPECT_FALSE(fresh->Modified());
        EXPECT_EQ(fresh->ReportTestInfo(), 2);
        EXPECT_EQ(fresh->ReportText(0, 0), QStringLiteral("Lab"));
        EXPECT_EQ(fresh->ReportText(5, 0), QStringLiteral("#PAGE"));
        EXPECT_EQ(fresh->ReportText(6, 1), QStringLiteral("EUT"));
        EXPECT_EQ(fresh->ReportText(7, 1), QStringLiteral("Router"));
        EXPECT_EQ(fresh->ReportText(6, 2), QStringLiteral("Operator"));
        // The section names a third row but gives a count of 2, so the count wins and the row is
        // dropped.
        EXPECT_EQ(fresh->ReportText(6, 3), QString());
        // The section has no entry for this switch, so it keeps its built-in value of 1.
        EXPECT_EQ(fresh->ReportInclude(0), 1);
        EXPECT_EQ(fresh->ReportInclude(1), 0);
        EXPECT_EQ(fresh->ReportInclude(6), 1);
        EXPECT_DOUBLE_EQ(fresh->ReportGraphHeight(), 8.3);
        EXPECT_FALSE(fresh->ReportGraphAutoSize());
    }
    setReportDefaults(ReportDefaults::fromSettings({{"Scan Graph Height Auto-Size", "-1"}}));
    EXPECT_TRUE(NewMeasurement()->ReportGraphAutoSize());
    setReportDefaults(ReportDefaults::fromSettings({{"Scan Graph Height Auto-Size", "True"}}));
    EXPECT_TRUE(NewMeasurement()->ReportGraphAutoSize());

    // An opened measurement keeps the settings of its file.
    m->setReportText(0, 0, QStringLiteral("Own header"));
    const QString file = dir.filePath("own.dat");
    ASSERT_TRUE(m->Save(file));
    // The default now differs from the header in the file, so the check after loading shows which
    // of the two won.
    setReportDefaults(ReportDefaults::fromSettings({{"Header Left", "Default header"}}));
    auto opened = NewMeasurement();
    ASSERT_TRUE(opened->Load(file));
    EXPECT_EQ(opened->ReportText(0, 0), QStringLiteral("Own header"));
    // The defaults live outside the measurement objects and would otherwise carry over into later
    // tests.
    setReportDefaults(ReportDefaults{});
}

TEST_F(MeasurementTest, LoweredTestInformationCountDropsTheRowsBeyondIt)
{
    m->setReportTestInfo(3);
    for (int32_t row = 1; row <= 3; ++row) {
        m->setReportText(6, row, QStringLiteral("Name %1").arg(row));
        m->setReportText(7, row, QStringLiteral("Item %1").arg(row));
    }
    // Saving clears the modified state, so the check below sees only the effect of lowering the
    // count.
    ASSERT_TRUE(m->Save(dir.filePath("ti.dat")));
    m->setReportTestInfo(1);
    EXPECT_TRUE(m->Modified());
    m->setReportTestInfo(3);   // the deleted rows do not come back
    EXPECT_EQ(m->ReportText(6, 2), QString());
    EXPECT_EQ(m->ReportText(7, 3), QString());
    // Lowered again before saving, so the file is written with one row and must not carry texts of
    // rows 2 and 3.
    m->setReportTestInfo(1);
    ASSERT_TRUE(m->Save(dir.filePath("ti.dat")));
    CvMeasurement back;
    ASSERT_TRUE(back.Load(dir.filePath("ti.dat")));
    EXPECT_EQ(back.ReportTestInfo(), 1);
    EXPECT_EQ(back.ReportText(6, 1), QStringLiteral("Name 1"));
    // Raising the count after loading would bring out dropped rows if the file had kept them; they
    // have to be empty.
    back.setReportTestInfo(2);
    EXPECT_EQ(back.ReportText(6, 2), QString());
    EXPECT_EQ(back.ReportText(7, 2), QString());
}

TEST_F(MeasurementTest, TuneDemodulationTakesWhatItsListOffers)
{
    auto list = m->DemodulationList();
    auto a = m->AnalysisSettings();
    for (int32_t i = 1; i <= list->Count(); ++i) {
        a->setTuneDemodulation(list->Item(i)->Value().toInt());
        EXPECT_EQ(a->TuneDemodulation(), list->Item(i)->Value().toInt());
    }
    // One above the last offered value is moved back to it. This relies on the last entry of the
    // list having the highest value.
    a->setTuneDemodulation(list->Item(list->Count())->Value().toInt() + 1);
    EXPECT_EQ(a->TuneDemodulation(), list->Item(list->Count())->Value().toInt());
}
