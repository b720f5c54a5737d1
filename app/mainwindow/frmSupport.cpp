/*
 * Shows three read-only contact fields and a button for the event log folder. The constructor
 * reads each contact once through Contact, which prefers the stored setting to a built-in default,
 * so a changed setting appears only in a new dialog. The log button goes through the replaceable
 * openFolder function, and the event filter selects a contact's text when the user enters or
 * clicks it.
 */
#include "frmSupport.h"

#include <EventLogWriter.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

frmSupport::frmSupport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSupport"));
    setProperty("helpContextId", 5065);
    setWindowTitle(modUtility::LoadResText(13300, {}, false));
    Label1 = new QLabel(modUtility::LoadResText(13305, {}, false), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    const int ids[] = {13310, 13315, 13320};
    // Contacts count from 1 and labels from 0, so slot 0 of txtSupport stays null. For i = 0,
    // Label2[0] with text 13310 stands in grid row 1 beside txtSupport[1].
    for (int i = 0; i < 3; ++i) {
        txtSupport[i + 1] = new QLineEdit(Contact(i + 1), this);
        txtSupport[i + 1]->setObjectName(QStringLiteral("txtSupport_%1").arg(i + 1));
        txtSupport[i + 1]->setReadOnly(true);
        txtSupport[i + 1]->installEventFilter(this);
        Label2[i] = new QLabel(modUtility::LoadResText(ids[i], {}, false), this);
        Label2[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        Label2[i]->setBuddy(txtSupport[i + 1]);
        grid->addWidget(Label2[i], i + 1, 0);
        grid->addWidget(txtSupport[i + 1], i + 1, 1);
    }
    cmdEventLog = new QPushButton(modUtility::LoadResText(13325, {}, false), this);
    cmdEventLog->setObjectName(QStringLiteral("cmdEventLog"));
    cmdEventLog->setAutoDefault(false);
    cmdOK = new QPushButton(modUtility::LoadResText(13330, {}, false), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdEventLog);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(440);

    // Set here so that the function is callable from the start. A caller may replace it later, but
    // not with an empty one, which would throw when the button is clicked.
    openFolder = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdEventLog, &QPushButton::clicked, this, [this] { cmdEventLog_Click(); });
}

// Valid for 1 to 3; another index gives an empty string. A stored value of blanks only counts as
// missing, while a usable one is returned as stored, outer blanks included.
QString frmSupport::Contact(int index)
{
    static const char* keys[] = {"Telephone", "Fax", "E-mail"};
    static const char* defaults[] = {"+44 20 7946 0000", "+44 20 7946 0001", "support@brenmark.example"};
    if (index < 1 || index > 3)
        return {};
    const QString fallback = QString::fromLatin1(defaults[index - 1]);
    const QString stored =
        modRegistry::ReadSetting(QStringLiteral("Support"), QString::fromLatin1(keys[index - 1]), fallback);
    return stored.trimmed().isEmpty() ? fallback : stored;
}

void frmSupport::cmdEventLog_Click()
{
    // Moves the focus off the log button, so that the next Enter or Space closes the dialog.
    cmdOK->setFocus();
    const QString folder = docwindow::eventLog().LogFilePath();
    // An empty path means there is nothing to show, and the click then has no further effect.
    if (!folder.isEmpty())
        openFolder(QUrl::fromLocalFile(folder));
}

bool frmSupport::eventFilter(QObject* watched, QEvent* event)
{
    // A click, a double click or the focus selects the whole contact, ready to copy.
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Runs after the field has handled the event itself, since its own click handling
            // would otherwise undo the selection. The event is still passed on.
            QTimer::singleShot(0, field, [field] { modUtility::SelectAllText(field); });
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
