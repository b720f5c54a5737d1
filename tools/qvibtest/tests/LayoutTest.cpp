// The forms at the font's real size: every control inside its form, no two
// controls on top of each other, every caption wide enough for its text.
// With QVIBTEST_SCREENSHOTS set to a folder, the frame is saved there for
// each view (run under xvfb-run with QT_QPA_PLATFORM=xcb to see the real thing).
#include "QvibTestFixture.h"

#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

using namespace qvibtest;
using namespace qvibtest::testing;

namespace {
// These tests read the geometry of live widgets, so each one shows its window before it measures
// anything.
class LayoutTest : public QvibTestFixture {
protected:
    // Measures whichever view is active at the time of the call, so switch views first. The name
    // labels the failure messages and becomes the file name of the screenshot.
    void checkForm(const char* name)
    {
        CQVIBTestFormView* view = m_frame->GetActiveView();
        ASSERT_TRUE(view);
        // Starts at (0, 0) because a child's geometry is given in its parent's coordinates, not
        // the screen's.
        const QRect form(QPoint(0, 0), view->size());
        std::vector<QWidget*> controls;
        // Direct children only: the line edit inside an editable combo box would otherwise count
        // as overlapping its own box.
        for (QWidget* w : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(form.contains(w->geometry())) << name << ": " << w->metaObject()->className() << " "
                                                      << w->property("controlId").toInt() << " leaves the form";
            // A group box surrounds other controls by design, so it stays out of the overlap check
            // but must still lie inside the form and fit its title.
            if (!qobject_cast<QGroupBox*>(w))
                controls.push_back(w);
            QString text;
            int room = w->width();
            if (auto* b = qobject_cast<QPushButton*>(w)) {
                // The ampersand marks the shortcut key and is not drawn, so it must not add to the
                // width.
                text = b->text().remove(QLatin1Char('&'));
                // Keeps 4 pixels for the border: a button 80 wide has room for 76 pixels of text.
                room -= 4;
            } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
                text = r->text();
                room -= r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r) +
                        r->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, r);
            } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
                text = g->title();
            }
            if (!text.isEmpty()) {
                EXPECT_LE(w->fontMetrics().horizontalAdvance(text), room) << name << ": \"" << text.toStdString()
                                                                          << "\" does not fit";
            }
        }
        // Starting j at i + 1 tests each pair once. Controls that only touch pass: x 0 to 9 and x
        // 10 to 19 share no pixel.
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << name << ": controls " << controls[i]->property("controlId").toInt() << " and "
                    << controls[j]->property("controlId").toInt() << " overlap";
        const QImage shot = m_frame->grab().toImage();
        // The image counts device pixels: at a ratio of 2, an 800 x 600 frame gives 1600 x 1200.
        EXPECT_EQ(shot.size(), m_frame->size() * shot.devicePixelRatio());
        const QString folder = qEnvironmentVariable("QVIBTEST_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(shot.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"))));
        }
    }
};
} // namespace

TEST_F(LayoutTest, BothFormsAreLegibleAtTheFontsSize)
{
    startSimulator();
    startProgram();
    openSimulator();
    checkForm("main-view");
    // The frame now has another active view, so functView() may only be called after this.
    m_frame->SwitchToView(IDD_QVIBTEST_FORM);
    auto* v = functView();
    // The query text must be in place before the ibwrt click, and the write must precede the ibrd
    // click that fetches its answer.
    v->m_ctrlWrtText->lineEdit()->setText(QStringLiteral("*IDN?"));
    v->control<QPushButton>(CQVIBTestView::IDC_IBWRT)->click();
    v->control<QPushButton>(CQVIBTestView::IDC_IBRD)->click();
    v->control<QPushButton>(CQVIBTestView::IDC_TESTSRQ)->click();
    v->control<QPushButton>(CQVIBTestView::IDC_IBRSP)->click();
    v->m_ctrlWrtFile->setText(QStringLiteral("/home/user/measurements/query.txt"));
    v->m_ctrlTimeout->setText(QStringLiteral("10"));
    v->m_ctrlEot->setText(QStringLiteral("1"));
    QApplication::processEvents();
    // A failed call would have shown a message box, so an empty list means the clicks reported no
    // error.
    EXPECT_TRUE(m_boxes->shown.empty());
    checkForm("function-test-view");
}

TEST_F(LayoutTest, AboutBoxTextsFitBesideTheOkButton)
{
    CAboutDlg dlg;
    dlg.show();
    QApplication::processEvents();
    auto* ok = dlg.findChild<QPushButton*>();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    for (QLabel* l : dlg.findChildren<QLabel*>()) {
        EXPECT_TRUE(QRect(QPoint(0, 0), dlg.size()).contains(l->geometry()));
        EXPECT_FALSE(l->geometry().intersects(ok->geometry())) << l->text().toStdString();
        // A label without text has nothing to measure, but its position was still checked above.
        if (!l->text().isEmpty()) {
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
        }
    }
    const QString folder = qEnvironmentVariable("QVIBTEST_SCREENSHOTS");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(dlg.grab().save(QDir(folder).filePath(QStringLiteral("about.png"))));
    }
}
