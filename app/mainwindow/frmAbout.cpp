/*
 * Builds the about box, fills it from the application object and starts a system information
 * program on request. The constructor lays out the widgets and takes the texts once;
 * StartSysInfo() runs at the button's click, looks up a program through GetKeyValue() and shows a
 * message when none could be started. Both the settings source and the starter can be replaced
 * from outside, the first at construction, the second through startProgram.
 */
#include "frmAbout.h"

#include <MessageBoxService.h>
#include <clsApp.h>
#include <modLanguage.h>
#include <modStartup.h>
#include <modUtilityHelpers.h>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStyle>

namespace {

QFrame* line(QWidget* parent)
{
    auto* l = new QFrame(parent);
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

} // namespace

// A null machine is replaced here, so GetKeyValue() can use m_machine without a test.
frmAbout::frmAbout(std::shared_ptr<modRegistry::IMachineSettings> machine, QWidget* parent)
    : QDialog(parent), m_machine(machine ? std::move(machine) : std::make_shared<modRegistry::MachineIniSettings>())
{
    setObjectName(QStringLiteral("frmAbout"));
    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                           : QApplication::windowIcon();
    picIcon->setPixmap(icon.pixmap(32, 32));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    lblCopyright = new QLabel(this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblCopyright->setWordWrap(true);
    cmdOK = new QPushButton(modUtility::LoadResText(12434, {}, false), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(modUtility::LoadResText(12435, {}, false), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // A dialog's buttons become the default while they have the focus; switching that off keeps
    // Enter on OK.
    cmdSysInfo->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(picIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblDescription, 1, 1);
    grid->addWidget(line(this), 2, 0, 1, 2);
    grid->addWidget(lblCopyright, 3, 1);
    grid->addWidget(line(this), 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(420);

    // A label without a buddy shows "&" as it is: the texts are read undoubled.
    clsApp& app = modUtility::GetApp();
    // The flag belongs to the shared application object, so its earlier value is put back after
    // the last text. Further texts from app have to be read between the two calls.
    const bool doubled = app.DuplicateAmpersands();
    app.setDuplicateAmpersands(false);
    setWindowTitle(modUtility::LoadResText(10033, QStringList{app.title()}, false));
    lblCopyright->setText(app.LegalCopyright());
    lblDescription->setText(app.FileDescription());
    lblTitle->setText(app.title() + QStringLiteral("  ") + app.Version());
    app.setDuplicateAmpersands(doubled);

    // The path goes in as the program name with no arguments, so blanks do not split it. Success
    // means started, not finished.
    startProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
}

bool frmAbout::GetKeyValue(const QString& keyPath, const QString& name, QString& value) const
{
    // The value is overwritten even on failure, so the caller's earlier text does not survive.
    value = m_machine->value(keyPath, name);
    if (value.isEmpty())
        return false;
    return true;
}

// The second entry is tried only when the first is missing or empty; a first entry that fails to
// start leads straight to the message.
void frmAbout::StartSysInfo()
{
    QString program;
    if (GetKeyValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"), program)) {
        if (startProgram(program))
            return;
    } else if (GetKeyValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"),
                           program)) {
        // This entry names a folder, unlike the first: "C:/Tools" becomes "C:/Tools/MSINFO32.EXE".
        const QString file = program + QStringLiteral("/MSINFO32.EXE");
        if (modUtility::FileExists(file) && startProgram(file))
            return;
    }
    corvana::MsgBox(modUtility::LoadResText(12430, {}, false), corvana::vbOKOnly, QString(), this);
}
