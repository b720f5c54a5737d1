// The main window with the real table editors, in every style: each demo
// table file opened through the main window shows its values; a transducer
// set left by Escape on a current row, then another file opened and the set
// asked for again.
#include "MainWindowFixture.h"

#include <GridWidget.h>
#include <PointTableWindow.h>
#include <frmTransSet.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

void registerTableWindows();

using namespace mainwindow::testing;
using namespace modUtility;

namespace {

class TableEditors : public MainWindowTest {
protected:
    // The style's main window after a whole start, with the real editors.
    void startIn(const char* style)
    {
        QFile::remove(settings());
        modRegistry::WriteSetting("Options", "GUI Style", style);
        ASSERT_EQ(start(), -1);
        main->show();
        docwindow::windowFactory().Clear();
        registerTableWindows();
    }
    QString cell(corvana::Grid* grid, long row, int col) const
    {
        return grid->GetRowData(row).Value(col).toString();
    }
    QString file(const char* name) const { return dataFolder + QString::fromUtf8(name); }
};

} // namespace

TEST_F(TableEditors, DemoTablesOpenedThroughTheMainWindowShowTheirValues)
{
    for (const char* style : {"SDI", "TMDI", "MDI"}) {
        SCOPED_TRACE(style);
        startIn(style);
        const QStringList files = QDir(dataFolder).entryList({"*.pkl", "*.lim", "*.tdf"});
        ASSERT_EQ(files.size(), 9);
        for (const QString& name : files) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(main->OpenFile(dataFolder + name));
            QCoreApplication::processEvents();
            auto* w = dynamic_cast<tables::PointTableWindow*>(main->ActiveForm());
            ASSERT_TRUE(w);
            EXPECT_EQ(w->Data()->FileName(), dataFolder + name);
            EXPECT_FALSE(cell(w->Grid(), 1, 1).isEmpty());
            EXPECT_FALSE(w->Data()->Modified());
        }
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join("|").toStdString();
        main.reset();
    }
}

TEST_F(TableEditors, ATransducerSetLeftByEscapeThenAnotherFileOpened)
{
    for (const char* style : {"SDI", "TMDI", "MDI"}) {
        SCOPED_TRACE(style);
        startIn(style);
        ASSERT_TRUE(main->OpenFile(file("LISN and antenna.tds")));
        QCoreApplication::processEvents();
        auto* set = dynamic_cast<frmTransSet*>(main->ActiveForm());
        ASSERT_TRUE(set);
        const std::vector<QStringList> shown = {{"9 kHz", "30 MHz", "LISN"}, {"30 MHz", "1 GHz", "Antenna with cable"}};
        for (long row = 1; row <= 2; ++row)
            EXPECT_EQ(QStringList({cell(set->Grid(), row, 1), cell(set->Grid(), row, 2), cell(set->Grid(), row, 3)}),
                      shown[size_t(row - 1)]);

        // A click on the first row opens its Start cell; Escape leaves it.
        QWidget* view = set->Grid()->findChild<QAbstractItemView*>();
        ASSERT_TRUE(view);
        set->Grid()->setRow(1);
        set->Grid()->setCol(1);
        set->Grid()->SetFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Escape);
        QApplication::processEvents();

        const auto before = main->Forms().size();
        ASSERT_TRUE(main->OpenFile(file("LISN.tdf")));
        QCoreApplication::processEvents();
        EXPECT_EQ(main->ActiveForm()->DocType(), dtTransducerFactor);
        if (QLatin1String(style) == QLatin1String("SDI")) {
            EXPECT_EQ(main->Forms().size(), 1);
        } else {
            EXPECT_EQ(main->Forms().size(), before + 1);
            // The set, asked for again, comes to the front as it was.
            ASSERT_TRUE(main->OpenFile(file("LISN and antenna.tds")));
            EXPECT_EQ(main->ActiveForm(), set);
            EXPECT_EQ(main->Forms().size(), before + 1);
            EXPECT_EQ(cell(set->Grid(), 1, 1), "9 kHz");
            EXPECT_FALSE(set->Data()->Modified());
            EXPECT_EQ(set->Document()->Ranges()->Item(1)->StartFrequency(), 9000.0);
        }
        main.reset();
    }
}
