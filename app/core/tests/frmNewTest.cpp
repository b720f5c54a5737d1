// The New dialog: the kinds it offers, preselection, choosing by click and
// keyboard, Cancel, and the icons of the kinds.
#include "LanguageFixture.h"

#include "frmNew.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace modUtility;

namespace {

// Drives a real frmNew through its widgets and checks the list rows, the chosen kind and the
// dialog result. The fixture first fills the language texts, then a test builds the dialog and
// mostly passes it to prepare, which fills the list and sets the preselection. User input is
// simulated on the open dialog, and SelectedItem and result are read after it closes. The static
// helpers turn the list's state into plain values to compare.
class NewDialog : public LanguageTest {
protected:
    void SetUp() override
    {
        // The base SetUp goes first because the lines below write through lib. The texts must be
        // in place before a test constructs frmNew, since title and button captions are checked
        // right after construction.
        LanguageTest::SetUp();
        auto& t = lib->texts[2057];
        t[10020] = "New";
        t[14130] = "&OK";
        t[14131] = "&Cancel";
        t[14132] = "Scan Setup";
        t[14133] = "Frequency List";
        t[14134] = "Limit Line";
        t[14135] = "Transducer Factor";
        t[14136] = "Transducer Set";
        t[14137] = "Measurement";
    }

    // Configured the way the main window does it.
    void prepare(frmNew& dialog, bool measurement, int32_t preselect)
    {
        // The include switches come before Update, which builds the rows from them, and the
        // selection comes last because it needs those rows.
        dialog.setIncludeReport(false);
        dialog.setIncludeMeasurement(measurement);
        dialog.Update();
        dialog.setSelectedItem(preselect);
    }

    static QStringList texts(const frmNew& dialog)
    {
        QStringList out;
        for (int i = 0; i < dialog.lvwNew->count(); ++i)
            out << dialog.lvwNew->item(i)->text();
        return out;
    }
    // Gives -1 when nothing is selected. It asks for selected items, not the current row, because
    // Qt keeps a current item even after clearSelection.
    static int selectedRow(const frmNew& dialog)
    {
        const auto items = dialog.lvwNew->selectedItems();
        return items.isEmpty() ? -1 : dialog.lvwNew->row(items.front());
    }
};

TEST_F(NewDialog, OffersFiveOrSixKindsAndPreselects)
{
    frmNew dialog;
    EXPECT_EQ(dialog.windowTitle(), "New");
    EXPECT_EQ(dialog.cmdOK->text(), "&OK");
    EXPECT_EQ(dialog.cmdCancel->text(), "&Cancel");
    EXPECT_EQ(dialog.SelectedItem(), dtNone);

    prepare(dialog, false, dtScanSetup);
    EXPECT_EQ(texts(dialog), (QStringList{"Scan Setup", "Frequency List", "Limit Line", "Transducer Factor", "Transducer Set"}));
    EXPECT_EQ(selectedRow(dialog), 0);
    dialog.setSelectedItem(dtLimitLine);
    EXPECT_EQ(selectedRow(dialog), 2);

    // Same dialog, filled a second time: six rows and not eleven show that Update replaces the old
    // rows.
    prepare(dialog, true, dtMeasurement);
    EXPECT_EQ(texts(dialog).size(), 6);
    EXPECT_EQ(texts(dialog).front(), "Measurement");
    EXPECT_EQ(selectedRow(dialog), 0);
    EXPECT_EQ(dialog.lvwNew->item(0)->data(Qt::UserRole + 2).toString(), "2");  // the image index

    // Kinds not in the list select nothing and raise nothing.
    prepare(dialog, false, dtNone);
    EXPECT_EQ(selectedRow(dialog), -1);
    dialog.setSelectedItem(dtReportTemplate);
    dialog.setSelectedItem(-5);
    EXPECT_EQ(selectedRow(dialog), -1);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(NewDialog, ClickOnAnItemChoosesIt)
{
    frmNew dialog;
    prepare(dialog, true, dtScanSetup);
    // open() returns at once, unlike exec(), so the test can go on to send input.
    dialog.open();
    // Measurement takes row 0 here, which moves Limit Line from row 2 to row 3. The preselected
    // Scan Setup is another row, so the result can only come from the click.
    QListWidgetItem* item = dialog.lvwNew->item(3);  // limit line
    // visualItemRect is in viewport coordinates, so the click must go to the viewport and not to
    // the list itself.
    QTest::mouseClick(dialog.lvwNew->viewport(), Qt::LeftButton, {}, dialog.lvwNew->visualItemRect(item).center());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedItem(), dtLimitLine);
}

TEST_F(NewDialog, KeyboardMovesWithoutChoosingAndEnterChooses)
{
    frmNew dialog;
    prepare(dialog, false, dtScanSetup);
    dialog.open();
    dialog.lvwNew->setFocus();
    QTest::keyClick(dialog.lvwNew, Qt::Key_Right);
    // Moving from row 0 to row 1 changes the selection but must not close the dialog; only Return
    // does.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(selectedRow(dialog), 1);
    QTest::keyClick(dialog.lvwNew, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.SelectedItem(), dtFrequencyList);
}

TEST_F(NewDialog, CancelEscapeAndEmptyOkGiveNone)
{
    {
        frmNew dialog;
        // A kind is preselected so that dtNone afterwards proves that cancelling discards it.
        prepare(dialog, false, dtTransducerSet);
        dialog.open();
        dialog.cmdCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.SelectedItem(), dtNone);
    }
    {
        frmNew dialog;
        prepare(dialog, false, dtTransducerSet);
        dialog.open();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.SelectedItem(), dtNone);
    }
    {
        // OK after a choice, shown again, then OK with the selection cleared.
        frmNew dialog;
        prepare(dialog, false, dtScanSetup);
        dialog.open();
        dialog.cmdOK->click();
        EXPECT_EQ(dialog.SelectedItem(), dtScanSetup);
        // SelectedItem still holds Scan Setup from the first round, so this catches an old choice
        // surviving an OK without selection.
        dialog.open();
        dialog.lvwNew->clearSelection();
        dialog.cmdOK->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.SelectedItem(), dtNone);
    }
}

TEST_F(NewDialog, EightDistinctIcons)
{
    frmNew dialog;
    const auto& images = dialog.ilsNew();
    // ASSERT, because images[4] and the loop over drawn below index into eight entries.
    ASSERT_EQ(images.size(), 8u);
    QStringList keys;
    std::vector<QImage> drawn;
    for (const auto& image : images) {
        keys << image.key;
        const QImage picture = image.icon.pixmap(32, 32).toImage();
        EXPECT_EQ(picture.size(), QSize(32, 32));
        int painted = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                painted += qAlpha(picture.pixel(x, y)) > 0;
        // Out of 1024 pixels more than 200 must not be fully transparent; a blank icon counts 0.
        EXPECT_GT(painted, 200) << image.key.toStdString();
        // Each picture is compared with the earlier ones, 28 pairs for eight icons.
        for (const QImage& other : drawn)
            EXPECT_NE(picture, other) << image.key.toStdString();
        drawn.push_back(picture);
    }
    EXPECT_EQ(keys, (QStringList{"rtf", "dat", "set", "pkl", "lim", "tdf", "tds", "rtt"}));
    // Entry 4 has the key "lim", and its tag is the number of the text "Limit Line" in SetUp.
    EXPECT_EQ(images[4].tag, "14134");

    // For a look by eye: CORVANA_SCREENSHOT_DIR receives the dialog.
    const QString folder = qEnvironmentVariable("CORVANA_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        prepare(dialog, true, dtMeasurement);
        dialog.show();
        QTest::qWait(200);
        dialog.grab().save(QDir(folder).filePath("frmNew.png"));
        // Cells are 40 wide with a margin of 4 around each 32-pixel icon, so icon 4 starts at x =
        // 164.
        QImage sheet(8 * 40, 40, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        for (int i = 0; i < 8; ++i) {
            // The painter lives for one pass only, so none is active on the sheet when it is
            // scaled and saved.
            QPainter p(&sheet);
            p.drawImage(4 + 40 * i, 4, drawn[static_cast<size_t>(i)]);
        }
        sheet.scaled(sheet.size() * 3).save(QDir(folder).filePath("frmNew-icons.png"));
    }
}

} // namespace
