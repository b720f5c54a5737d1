/*
 * Exercises message boxes from both ends. The first test swaps a recording service in behind
 * MsgBox and reads back what it was asked; the second runs the Qt service on a real dialog and
 * presses its button from a timer.
 */
#include "MessageBoxService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace corvana;

TEST(MessageBoxService, RecordingServiceSeesWhatTheUserWouldAndAnswers)
{
    auto rec = std::make_shared<RecordingMessageBoxService>();
    auto old = setMessageBoxService(rec);
    rec->queueAnswer(vbNo);
    EXPECT_EQ(MsgBox("Overwrite?", vbYesNo | vbQuestion | vbDefaultButton2, "Corvana"), vbNo);
    EXPECT_EQ(MsgBox("Done", vbOKOnly), vbOK); // no queued answer: first button
    ASSERT_EQ(rec->shown.size(), 2u);
    EXPECT_EQ(rec->shown[0].text, "Overwrite?");
    EXPECT_EQ(rec->shown[0].title, "Corvana");
    EXPECT_EQ(rec->shown[0].buttons(), vbYesNo);
    EXPECT_EQ(rec->shown[0].icon(), vbQuestion);
    EXPECT_EQ(rec->shown[0].defaultButton(), vbDefaultButton2);
    setMessageBoxService(old);
}

TEST(MessageBoxService, QtServiceMapsButtonsAndDefault)
{
    QtMessageBoxService service;
    QString seenTitle;
    bool defaultIsNo = false;
    // Queued before show(), which returns only once the box is answered: the lambda runs inside
    // the box's own event loop. Posted afterwards, it would come too late and the test would hang.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                seenTitle = box->windowTitle();
                defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
                box->button(QMessageBox::Yes)->click();
            }
        }
    });
    EXPECT_EQ(service.show({"Go on?", "T", vbYesNo | vbDefaultButton2}, nullptr), vbYes);
    EXPECT_EQ(seenTitle, "T");
    EXPECT_TRUE(defaultIsNo);
}
