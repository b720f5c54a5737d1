// Every demo table file through its editor: opened, edited, saved and
// opened again with equal values; and pictures of the four editors on demo
// data in both styles (written to the temp folder to be looked at).
#include "frmFreqList.h"
#include "frmLimitLine.h"
#include "frmTransFactor.h"
#include "frmTransSet.h"
#include "TablesFixture.h"

#include <GridWidget.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSet>
#include <QTest>

using namespace tables;
using namespace tables::testing;

namespace {

class DemoFilesTest : public TablesTest {
protected:
    // Opens a copy of the demo file in a new window of the kind.
    template <class W>
    std::unique_ptr<W> open(const QString& name, cvdata::CvPtr<cvdata::ICvDocument>& doc)
    {
        const QString copy = path(name);
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(demo(name), copy)) << name.toStdString();
        doc = cvdata::NewDocument(kindOf(name));
        EXPECT_TRUE(doc->Load(copy)) << name.toStdString();
        auto w = std::make_unique<W>(main);
        EXPECT_FALSE(w->LoadFailed());
        w->setData(doc);
        return w;
    }
    static cvdata::CvDocumentKind kindOf(const QString& name)
    {
        if (name.endsWith(".pkl"))
            return cvdata::CvDocumentKind::FrequencyList;
        if (name.endsWith(".lim"))
            return cvdata::CvDocumentKind::LimitLine;
        if (name.endsWith(".tdf"))
            return cvdata::CvDocumentKind::TransducerFactor;
        return cvdata::CvDocumentKind::TransducerSet;
    }
    static std::vector<std::pair<double, double>> points(const cvdata::CvPtr<cvdata::ICvPointList>& p)
    {
        std::vector<std::pair<double, double>> v;
        for (int i = 1; i <= p->Count(); ++i)
            v.emplace_back(p->Item(i)->Frequency(), p->Item(i)->Value());
        return v;
    }
    void grab(QWidget& w, const QString& name)
    {
        w.resize(700, 520);
        w.show();
        if (auto* base = dynamic_cast<docwindow::DocumentWindowBase*>(&w))
            base->Activated();
        QApplication::processEvents();
        w.grab().save(QDir::temp().filePath(name + ".png"));
    }
    docwindow::MainWindowDouble main;
};

} // namespace

// A point table's value edited through the grid, saved and read back.
TEST_F(DemoFilesTest, PointTablesRoundTrip)
{
    const QStringList files = QDir(demo("")).entryList({"*.pkl", "*.lim", "*.tdf"});
    ASSERT_EQ(files.size(), 9) << files.join(",").toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        cvdata::CvPtr<cvdata::ICvDocument> doc;
        std::unique_ptr<PointTableWindow> w;
        if (name.endsWith(".pkl"))
            w = open<frmFreqListMDI>(name, doc);
        else if (name.endsWith(".lim"))
            w = open<frmLimitLineMDI>(name, doc);
        else
            w = open<frmTransFactor>(name, doc);
        auto list = w->Points().Points();
        ASSERT_GE(list->Count(), 2);
        // The second column of row 1 through the row store, as the grid writes it.
        corvana::GridRowData row = w->Grid()->GetRowData(1);
        row.setValue(2, name.endsWith(".pkl") ? QVariant(2.0) : QVariant(QStringLiteral("12.5")));
        w->Grid()->Events().UnboundUpdate(1, row);
        const auto expected = points(list);
        EXPECT_EQ(expected[0].second, name.endsWith(".pkl") ? 2.0 : 12.5);
        main.fileSaveAsResult = false;
        ASSERT_TRUE(w->FileSave(false)) << (boxes->shown.empty() ? "" : boxes->shown[0].text.toStdString());
        auto again = cvdata::NewDocument(kindOf(name));
        ASSERT_TRUE(again->Load(path(name)));
        cvdata::CvPtr<cvdata::ICvPointList> p;
        if (auto f = std::dynamic_pointer_cast<cvdata::ICvFrequencyList>(again))
            p = f->Points();
        else if (auto l = std::dynamic_pointer_cast<cvdata::ICvLimitLine>(again))
            p = l->Points();
        else
            p = std::dynamic_pointer_cast<cvdata::ICvTransducerFactor>(again)->Points();
        EXPECT_EQ(points(p), expected);
    }
}

TEST_F(DemoFilesTest, TransducerSetRoundTrip)
{
    cvdata::CvPtr<cvdata::ICvDocument> doc;
    // The set names its factor files beside it.
    for (const char* f : {"LISN.tdf", "Antenna with cable.tdf"})
        QFile::copy(demo(f), path(f));
    auto w = open<frmTransSetMDI>("LISN and antenna.tds", doc);
    auto set = w->Document();
    ASSERT_EQ(set->Ranges()->Count(), 2);
    w->txtTransSet()->setText("Renamed");
    w->txtTransSet_LostFocus();
    ASSERT_TRUE(w->FileSave(false)) << (boxes->shown.empty() ? "" : boxes->shown[0].text.toStdString());
    auto again = cvdata::NewTransducerSet();
    ASSERT_TRUE(again->Load(path("LISN and antenna.tds")));
    EXPECT_EQ(again->Name(), "Renamed");
    ASSERT_EQ(again->Ranges()->Count(), 2);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(again->Ranges()->Item(i)->StartFrequency(), set->Ranges()->Item(i)->StartFrequency());
        EXPECT_EQ(again->Ranges()->Item(i)->StopFrequency(), set->Ranges()->Item(i)->StopFrequency());
        EXPECT_EQ(again->Ranges()->Item(i)->FactorFiles()->Count(), set->Ranges()->Item(i)->FactorFiles()->Count());
    }
}

// Pictures of the four editors on demo data, both styles; the texts are the
// language's (no missing entries: the fixture checks).
TEST_F(DemoFilesTest, Pictures)
{
    cvdata::CvPtr<cvdata::ICvDocument> doc;
    for (const char* f : {"LISN.tdf", "Antenna with cable.tdf"})
        QFile::copy(demo(f), path(f));
    {
        auto w = open<frmFreqList>("Demo frequencies.pkl", doc);
        grab(*w, "tables-freqlist-sdi");
        EXPECT_TRUE(w->Grid()->isVisible());
        EXPECT_EQ(w->Grid()->Columns().Item(2).ValueList().Count(),
                  std::dynamic_pointer_cast<cvdata::ICvFrequencyList>(doc)->DetectorCodes() + 1);
    }
    {
        auto w = open<frmLimitLineMDI>("EN 55032 Class B QP.lim", doc);
        grab(*w, "tables-limitline-mdi");
        // The grid reaches the bottom, the rows span the width.
        EXPECT_EQ(w->txtTitle()->x() + w->txtTitle()->width(), 9120 / 15);
    }
    {
        auto w = open<frmTransFactor>("Antenna with cable.tdf", doc);
        grab(*w, "tables-transfactor-sdi");
    }
    {
        auto w = open<frmTransSetMDI>("LISN and antenna.tds", doc);
        grab(*w, "tables-transset-mdi");
        EXPECT_EQ(w->Grid()->Columns().ItemByPosition(2).Width(), 15);
        EXPECT_EQ(w->Grid()->FrozenColumns(), 2);
        // Each factor cell of each range shows its button, the current one
        // or not (an empty cell would be one flat colour).
        const QImage picture = w->Grid()->grab().toImage();
        for (int c = 1; c <= 7; ++c) {
            EXPECT_EQ(w->Grid()->Columns().Item(c).ButtonStyle(), c >= 3 && c <= 6 ? 1 : 0) << "column " << c;
            if (c < 3 || c > 4)
                continue;   // factors 3 and 4 lie beyond the grid's width
            for (long row : {1L, 2L}) {
                const QRect r = w->Grid()->buttonRect(row, c).adjusted(2, 2, -2, -2);
                QSet<QRgb> colours;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        colours.insert(picture.pixel(x, y));
                EXPECT_GT(colours.size(), 1) << "row " << row << ", column " << c;
            }
        }
    }
}

// The demo set opened as the program opens it: the window is shown, and its
// grid has opened a cell on the new-row line, before the loaded set is bound.
TEST_F(DemoFilesTest, TransducerSetShowsItsRanges)
{
    for (const char* f : {"LISN.tdf", "Antenna with cable.tdf", "LISN and antenna.tds"})
        QFile::copy(demo(f), path(f));
    frmTransSetMDI w(main);
    ASSERT_FALSE(w.LoadFailed());
    grab(w, "TransSetShowsItsRanges");
    w.activateWindow();
    w.Grid()->setFocus();
    QApplication::processEvents();
    if (w.Grid()->Events().GotFocus)
        w.Grid()->Events().GotFocus();
    auto doc = cvdata::NewDocument(cvdata::CvDocumentKind::TransducerSet);
    ASSERT_TRUE(doc->Load(path("LISN and antenna.tds")));
    w.setData(doc);
    QApplication::processEvents();
    corvana::Grid& g = *w.Grid();
    ASSERT_EQ(g.ItemCount(), 2);
    const QString names[] = {"LISN", "Antenna with cable"};
    for (long row = 1; row <= 2; ++row) {
        const corvana::GridRowData data = g.GetRowData(row);
        EXPECT_FALSE(data.Value(1).toString().isEmpty()) << row;
        EXPECT_FALSE(data.Value(2).toString().isEmpty()) << row;
        EXPECT_EQ(data.Value(3).toString(), names[row - 1]);
    }
    EXPECT_EQ(w.txtTransSet()->text(), "LISN and antenna");
}
