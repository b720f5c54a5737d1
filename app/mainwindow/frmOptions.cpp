/*
 * Builds the options dialog page by page and moves values between its fields, the receiver object
 * and the stored settings. setReceiver has to come before the first show, because that show runs
 * FirstActivation, which fills the fields and needs the logic object made there. While
 * m_initPending is set, the handlers started by the filling record no change and show no notice.
 * Later edits to the receiver fields meet in UpdateTestState, which marks the dialog as changed.
 * Test and OK both pass shownValues to Apply; OK then writes the settings, while Cancel calls
 * Restore.
 */
#include "frmOptions.h"
#include "StartupLogic.h"

#include <ICvList.h>
#include <ICvListItem.h>
#include <MessageBoxService.h>
#include <UserServices.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kOptions = QStringLiteral("Options");

QString text(int id)
{
    return modUtility::LoadResText(id, {}, false);
}

// The resource id stays on the label as its tag. A buddy makes the caption's mnemonic move the
// focus to that widget.
QLabel* label(int id, QWidget* parent, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text(id), parent);
    l->setProperty("tag", QString::number(id));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// With PUBLIC set to C:\Users\Public the path starts with C:\Users\Public/Documents; an unset or
// empty variable puts the home directory in its place.
QString defaultDataFolder()
{
    QString pub = qEnvironmentVariable("PUBLIC");
    if (pub.isEmpty())
        pub = QDir::homePath();
    return pub + QStringLiteral("/Documents/Brenmark/Corvana/Data/");
}

} // namespace

frmOptions::frmOptions(docwindow::IMainWindow& main, QWidget* parent) : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("frmOptions"));
    setProperty("helpContextId", 5040);
    buildUi();
    setWindowTitle(text(10031));
    // Centred on the screen.
    adjustSize();
    // The size has to be settled before this, since half of it is subtracted. On an available area
    // of 1920 by 1040 at the origin, a dialog of 460 by 360 goes to (959 - 229, 519 - 179) = (730,
    // 340).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    cmdOK->setDefault(true);
}

frmOptions::~frmOptions() = default;

void frmOptions::buildUi()
{
    tabStrip = new QTabWidget(this);
    tabStrip->setObjectName(QStringLiteral("tabStrip"));
    // Every tab in sight: the dialog grows to the captions instead of scrolling them.
    tabStrip->tabBar()->setUsesScrollButtons(false);

    // Language.
    auto* language = new QWidget;
    lstLanguage = new QListWidget(language);
    lstLanguage->setObjectName(QStringLiteral("lstLanguage"));
    chkMikro = new QCheckBox(QStringLiteral("Use 'u' as character for unit prefix mikro"), language);
    chkMikro->setObjectName(QStringLiteral("chkMikro"));
    auto* languageLayout = new QVBoxLayout(language);
    languageLayout->addWidget(label(14741, language, lstLanguage));
    languageLayout->addWidget(lstLanguage);
    languageLayout->addWidget(chkMikro);
    tabStrip->addTab(language, text(14710));

    // Receiver.
    auto* receiver = new QWidget;
    cmbFamily = new QComboBox(receiver);
    cmbFamily->setObjectName(QStringLiteral("cmbFamily"));
    cmbModel = new QComboBox(receiver);
    cmbModel->setObjectName(QStringLiteral("cmbModel"));
    auto* receiverLayout = new QGridLayout(receiver);
    receiverLayout->addWidget(label(14716, receiver, cmbFamily), 0, 0);
    receiverLayout->addWidget(cmbFamily, 0, 1);
    receiverLayout->addWidget(label(14717, receiver, cmbModel), 1, 0);
    receiverLayout->addWidget(cmbModel, 1, 1);
    receiverLayout->setRowStretch(2, 1);
    receiverLayout->setColumnStretch(1, 1);
    tabStrip->addTab(receiver, text(14711));

    // Remote control: one panel per method code, 0 to 6.
    auto* remote = new QWidget;
    cmbRCMethod = new QComboBox(remote);
    cmbRCMethod->setObjectName(QStringLiteral("cmbRCMethod"));
    picRCMethod = new QStackedWidget(remote);
    picRCMethod->setObjectName(QStringLiteral("picRCMethod"));
    // The page number in the stack equals the method code, and cmbRCMethod_Click relies on that,
    // so codes without fields (0, 5 and 6) still get an empty panel. Leaving one out would shift
    // the panels behind it.
    for (int code = 0; code <= 6; ++code) {
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("picRCMethod_%1").arg(code));
        auto* grid = new QGridLayout(panel);
        grid->setContentsMargins(0, 0, 0, 0);
        if (code == 1) {
            lblFullComputerName = new QLabel(panel);
            lblFullComputerName->setObjectName(QStringLiteral("lblFullComputerName"));
            lblFullComputerName->setFrameShape(QFrame::StyledPanel);
            cmdChange = new QPushButton(text(14744), panel);
            cmdChange->setObjectName(QStringLiteral("cmdChange"));
            grid->addWidget(label(14743, panel, cmdChange), 0, 0);
            grid->addWidget(lblFullComputerName, 0, 1);
            grid->addWidget(cmdChange, 0, 2);
        } else if (code == 2) {
            txtGPIBBoard = new QLineEdit(panel);
            txtGPIBBoard->setObjectName(QStringLiteral("txtGPIBBoard"));
            txtGPIBBoard->setMaxLength(1);
            // The pattern accepts an empty field too, so the old digit can be deleted before a new
            // one is typed.
            txtGPIBBoard->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]?")), txtGPIBBoard));
            txtGPIBAddress = new QLineEdit(panel);
            txtGPIBAddress->setObjectName(QStringLiteral("txtGPIBAddress"));
            txtGPIBAddress->setMaxLength(2);
            txtGPIBAddress->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), txtGPIBAddress));
            grid->addWidget(label(14719, panel, txtGPIBBoard), 0, 0);
            txtGPIBBoard->setMaximumWidth(60);
            txtGPIBAddress->setMaximumWidth(60);
            grid->addWidget(txtGPIBBoard, 0, 1);
            grid->addWidget(label(14720, panel, txtGPIBAddress), 1, 0);
            grid->addWidget(txtGPIBAddress, 1, 1);
        } else if (code == 3) {
            txtIPAddress = new QLineEdit(panel);
            txtIPAddress->setObjectName(QStringLiteral("txtIPAddress"));
            // Filters characters while they are typed. An unfinished entry such as "192.168." has
            // to pass, or the address could not be entered from left to right.
            txtIPAddress->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), txtIPAddress));
            grid->addWidget(label(14722, panel, txtIPAddress), 0, 0);
            grid->addWidget(txtIPAddress, 0, 1);
        } else if (code == 4) {
            txtSerialPort = new QLineEdit(panel);
            txtSerialPort->setObjectName(QStringLiteral("txtSerialPort"));
            grid->addWidget(label(14721, panel, txtSerialPort), 0, 0);
            grid->addWidget(txtSerialPort, 0, 1);
        }
        grid->setColumnStretch(1, 1);
        // The stretch goes to the first row below the fields and keeps them at the top. With
        // fields in rows 0 and 1, rowCount() is 2 and row 2 takes the spare height.
        grid->setRowStretch(grid->rowCount(), 1);
        picRCMethod->addWidget(panel);
    }
    cmdTest = new QPushButton(text(14736), remote);
    cmdTest->setObjectName(QStringLiteral("cmdTest"));
    // Push buttons in a dialog are auto-default unless told otherwise. Switched off, Enter still
    // goes to OK when this button has the focus.
    cmdTest->setAutoDefault(false);
    lblTest[0] = new QLabel(remote);
    lblTest[0]->setObjectName(QStringLiteral("lblTest_0"));
    lblTest[0]->setFixedSize(18, 18);
    lblTest[0]->setFrameShape(QFrame::Box);
    // setLamp colours the label through its palette's Window role, which is painted only when the
    // background is filled.
    lblTest[0]->setAutoFillBackground(true);
    lblTest[1] = new QLabel(remote);
    lblTest[1]->setObjectName(QStringLiteral("lblTest_1"));
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(cmdTest);
    testRow->addWidget(lblTest[0]);
    testRow->addWidget(lblTest[1], 1);
    auto* remoteLayout = new QVBoxLayout(remote);
    remoteLayout->addWidget(label(14718, remote, cmbRCMethod));
    remoteLayout->addWidget(cmbRCMethod);
    remoteLayout->addWidget(picRCMethod, 1);
    remoteLayout->addLayout(testRow);
    tabStrip->addTab(remote, text(14712));

    // Application style.
    auto* style = new QWidget;
    auto* styleLayout = new QVBoxLayout(style);
    // Captions and explanations alternate in the resource ids: style 0 uses 14727 and 14728, style
    // 2 uses 14731 and 14732. The index i is also the value kept in m_guiStyle and the position in
    // the styles array of cmdOK_Click.
    for (int i = 0; i < 3; ++i) {
        optGuiStyle[i] = new QRadioButton(text(14727 + 2 * i), style);
        optGuiStyle[i]->setObjectName(QStringLiteral("optGuiStyle_%1").arg(i));
        auto* explanation = label(14728 + 2 * i, style);
        explanation->setWordWrap(true);
        explanation->setContentsMargins(24, 0, 0, 8);
        styleLayout->addWidget(optGuiStyle[i]);
        styleLayout->addWidget(explanation);
        // clicked comes from the user and not from setChecked, so selecting the stored style in
        // FirstActivation shows nothing. Going back to the stored style is silent as well.
        connect(optGuiStyle[i], &QRadioButton::clicked, this, [this, i] {
            if (!m_initPending && i != m_guiStyle)
                showNotice();
        });
    }
    styleLayout->addStretch(1);
    tabStrip->addTab(style, text(14713));

    // Data folder.
    auto* folders = new QWidget;
    txtData = new QLineEdit(folders);
    txtData->setObjectName(QStringLiteral("txtData"));
    txtData->setReadOnly(true);
    cmdData = new QPushButton(QStringLiteral("..."), folders);
    cmdData->setObjectName(QStringLiteral("cmdData"));
    cmdData->setAutoDefault(false);
    lblBrowse = label(14715, folders);
    auto* folderLayout = new QGridLayout(folders);
    folderLayout->addWidget(label(14714, folders, txtData), 0, 0, 1, 2);
    folderLayout->addWidget(txtData, 1, 0);
    folderLayout->addWidget(cmdData, 1, 1);
    folderLayout->addWidget(lblBrowse, 2, 0, 1, 2);
    folderLayout->setRowStretch(3, 1);
    folderLayout->setColumnStretch(0, 1);
    tabStrip->addTab(folders, text(14742));

    cmdHelp = new QPushButton(text(14747), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdCancel = new QPushButton(text(14735), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK = new QPushButton(text(14734), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    for (QPushButton* b : {cmdHelp, cmdCancel})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabStrip, 1);
    layout->addLayout(buttons);
    setMinimumSize(460, 360);

    // Ctrl+Tab: the next page, after the last the first.
    auto* nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(nextTab, &QShortcut::activated, this,
            [this] { tabStrip->setCurrentIndex((tabStrip->currentIndex() + 1) % tabStrip->count()); });

    // currentIndexChanged also fires when code changes the index. FirstActivation uses this to
    // fill the dependent lists, and the places that must not trigger it block the signals.
    connect(cmbFamily, &QComboBox::currentIndexChanged, this, [this] { cmbFamily_Click(); });
    connect(cmbModel, &QComboBox::currentIndexChanged, this, [this] { UpdateTestState(); });
    connect(cmbRCMethod, &QComboBox::currentIndexChanged, this, [this] { cmbRCMethod_Click(); });
    for (QLineEdit* field : {txtGPIBBoard, txtGPIBAddress, txtIPAddress})
        connect(field, &QLineEdit::textChanged, this, [this] { UpdateTestState(); });
    for (QLineEdit* field : {txtGPIBBoard, txtGPIBAddress, txtIPAddress, txtSerialPort, txtData})
        field->installEventFilter(this);
    // Row -1 means no selection and has no item, so the row is tested before the item is read.
    // Choosing the language that was stored at opening gives no notice.
    connect(lstLanguage, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_initPending && row >= 0 && lstLanguage->item(row)->data(Qt::UserRole).toInt() != m_langId)
            showNotice();
    });
    // The choice waits in m_mikroMode until OK writes it; Cancel simply leaves the setting alone.
    connect(chkMikro, &QCheckBox::clicked, this, [this](bool ticked) { m_mikroMode = ticked; });
    connect(cmdChange, &QPushButton::clicked, this, [this] { cmdChange_Click(); });
    connect(cmdTest, &QPushButton::clicked, this, [this] { cmdTest_Click(); });
    connect(cmdData, &QPushButton::clicked, this, [this] { cmdData_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        // An empty std::function throws when called, so the main window's help contents step in
        // when no handler is set.
        if (showHelp)
            showHelp(property("helpContextId").toInt());
        else
            m_main.mnuHelpContents_Click();
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// The logic object is built from the member because the parameter has been moved from by then. A
// null receiver leaves m_logic null; the handlers test for that, and FirstActivation then leaves
// the dialog unfilled.
void frmOptions::setReceiver(cvdata::CvPtr<cvdata::ICvReceiver> receiver)
{
    m_receiver = std::move(receiver);
    m_logic = m_receiver ? std::make_unique<modUtility::OptionsLogic>(m_receiver) : nullptr;
}

// Only a completed FirstActivation clears m_initPending. A show without a receiver therefore
// leaves the flag set, and the next show tries again.
void frmOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_initPending)
        FirstActivation();
}

// Fills the dialog once. The order matters: the family names go in silently, then the opening
// values are taken, and only then is a family selected, because that selection writes to the
// receiver and reads the opening values.
void frmOptions::FirstActivation()
{
    if (!m_initPending || !m_logic)
        return;
    // The receiver's lists count from 1, so the last item is at Count() itself.
    const cvdata::CvPtr<cvdata::ICvList> families = m_receiver->Families();
    // Adding the first item to an empty combo box selects it and emits currentIndexChanged.
    // Unblocked, that would run cmbFamily_Click and set the first family on the receiver before
    // TakeOpening has seen the original one.
    QSignalBlocker block(cmbFamily);
    for (int32_t i = 1; i <= families->Count(); ++i)
        cmbFamily->addItem(families->Item(i)->Value().toString());
    // Back to no selection, so that choosing the opening family below is a real change of index.
    // If it is the first entry and index 0 were still current, no signal would come and the model
    // and method lists would stay empty.
    cmbFamily->setCurrentIndex(-1);
    block.unblock();
    m_langId = modRegistry::ReadSetting(kOptions, QStringLiteral("LANGID"), QStringLiteral("2057")).toInt();
    m_mikroMode = modRegistry::ReadSetting(kOptions, QStringLiteral("MIKROMODE"), QStringLiteral("0")) == QLatin1String("1");
    chkMikro->setChecked(m_mikroMode);
    for (int32_t id : modUtility::FillLanguageList()) {
        if (id == 0)
            continue;
        // The language name is found at resource 30000 plus the id: 2057 reads text 32057. Passing
        // the list as parent also inserts the item and gives the list its ownership. The id itself
        // goes into UserRole, which OK later writes.
        auto* item = new QListWidgetItem(text(30000 + id), lstLanguage);
        item->setData(Qt::UserRole, id);
    }
    lstLanguage->setCurrentRow(modUtility::GetListIndexByItemData(lstLanguage, m_langId));
    // Must come before the family is selected, because cmbFamily_Click changes the receiver and
    // picks the model and method from these values.
    m_logic->TakeOpening();
    const modUtility::ReceiverValues& opening = m_logic->Opening();
    txtData->setText(modRegistry::ReadSetting(kOptions, QStringLiteral("Data Folder"), defaultDataFolder()));
    // The signal of this call runs cmbFamily_Click, which fills the model and method lists and
    // shows the matching panel.
    cmbFamily->setCurrentIndex(modUtility::GetComboIndexByText(cmbFamily, opening.family));
    txtGPIBBoard->setText(QString::number(opening.board));
    txtGPIBAddress->setText(QString::number(opening.address));
    txtIPAddress->setText(opening.ip);
    setComputerName(opening.computerName);
    // The style as start-up reads it, so that OK without edits keeps it.
    m_guiStyle = int32_t(modUtility::ReadGuiStyle());
    optGuiStyle[m_guiStyle]->setChecked(true);
    m_changed = false;
    // Cleared last, so that none of the handlers run by the steps above counts as an edit by the
    // user.
    m_initPending = false;
}

// Fills the model and method lists for the chosen family. It runs at the first activation and
// again at each later change of family.
void frmOptions::cmbFamily_Click()
{
    if (!m_logic || cmbFamily->currentIndex() < 0)
        return;
    // Written to the receiver at once, not at OK, because Models() and CommunicationMethods() are
    // read from it next. Cancel has to call Restore for this reason even if nothing was tested.
    m_receiver->setFamily(cmbFamily->currentText());
    const modUtility::ReceiverValues& opening = m_logic->Opening();
    {
        // Clearing and refilling would send a signal for each change of index, with the lists half
        // filled. They stay blocked for this scope, and cmbRCMethod_Click is called once
        // afterwards.
        QSignalBlocker models(cmbModel);
        QSignalBlocker methods(cmbRCMethod);
        cmbModel->clear();
        const cvdata::CvPtr<cvdata::ICvList> modelList = m_receiver->Models();
        for (int32_t i = 1; i <= modelList->Count(); ++i)
            cmbModel->addItem(modelList->Item(i)->Value().toString());
        cmbRCMethod->clear();
        const cvdata::CvPtr<cvdata::ICvList> methodList = m_receiver->CommunicationMethods();
        // The code is stored as item data because row and code need not agree: a family offering
        // methods 1 and 3 has them in rows 0 and 1.
        for (int32_t i = 1; i <= methodList->Count(); ++i) {
            const int32_t code = methodList->Item(i)->Value().toInt();
            cmbRCMethod->addItem(modUtility::GetRemoteMethodText(code), code);
        }
        const int model = modUtility::GetComboIndexByText(cmbModel, opening.model);
        // Prefers the opening model, then the first one offered, and -1 when the family has none.
        // The method below follows the same rule: opening method 3 among codes 1 and 3 selects row
        // 1, among codes 1 and 4 it falls back to row 0.
        cmbModel->setCurrentIndex(model >= 0 ? model : (cmbModel->count() ? 0 : -1));
        const int method = modUtility::GetComboIndexByItemData(cmbRCMethod, opening.method);
        cmbRCMethod->setCurrentIndex(method >= 0 ? method : (cmbRCMethod->count() ? 0 : -1));
    }
    cmbRCMethod_Click();
}

// Chooses the panel by the method code in the item data, not by the row. With no method selected
// the code is -1, which matches no panel and so disables them all.
void frmOptions::cmbRCMethod_Click()
{
    const int code = cmbRCMethod->currentIndex() >= 0 ? cmbRCMethod->currentData().toInt() : -1;
    // Only the panel of the chosen method is reachable, by mouse or keyboard.
    for (int i = 0; i < picRCMethod->count(); ++i)
        picRCMethod->widget(i)->setEnabled(i == code);
    // Without a method the empty panel stands in its place.
    picRCMethod->setCurrentIndex(code >= 0 && code < picRCMethod->count() ? code : 0);
    UpdateTestState();
}

// Common end of the edits to receiver values. m_changed is only ever set here, so typing a value
// and taking it back leaves it true; cmdOK_Click works it out afresh before acting on it.
void frmOptions::UpdateTestState()
{
    // An earlier test result says nothing about the values shown now, so the lamp goes back to
    // white.
    setLamp(Qt::white, 14740);
    const bool byName = cmbRCMethod->currentIndex() >= 0 && cmbRCMethod->currentData().toInt() == 1;
    // With method 1, Test is available only while the shown computer name equals the opening one.
    // The other methods do not look at the name.
    cmdTest->setEnabled(!byName || !m_logic || lblFullComputerName->text() == m_logic->Opening().computerName);
    if (m_initPending || !m_logic)
        return;
    if (m_logic->Differs(shownValues()))
        m_changed = true;
}

// Reads the fields as one set for Differs and Apply, so both judge the same values. Without a
// selected method the code is 0.
modUtility::ReceiverValues frmOptions::shownValues() const
{
    modUtility::ReceiverValues v;
    v.family = cmbFamily->currentText();
    v.model = cmbModel->currentText();
    v.method = cmbRCMethod->currentIndex() >= 0 ? cmbRCMethod->currentData().toInt() : 0;
    v.board = modUtility::OptionsLogic::FieldNumber(txtGPIBBoard->text());
    v.address = modUtility::OptionsLogic::FieldNumber(txtGPIBAddress->text());
    v.ip = txtIPAddress->text();
    v.computerName = lblFullComputerName->text();
    return v;
}

// The label is set first because UpdateTestState reads the name from it. If the opening name is A,
// changing to B gives a notice, changing back to A gives none, and setting the name already shown
// does nothing.
void frmOptions::setComputerName(const QString& name)
{
    const bool changed = lblFullComputerName->text() != name;
    lblFullComputerName->setText(name);
    if (!changed)
        return;
    UpdateTestState();
    if (!m_initPending && m_logic && name != m_logic->Opening().computerName)
        showNotice();
}

// An empty answer keeps the present name.
void frmOptions::cmdChange_Click()
{
    const QString answer = corvana::InputBox(text(14745), text(14746), lblFullComputerName->text(), this);
    if (!answer.isEmpty())
        setComputerName(answer);
    UpdateTestState();
}

// The chosen folder only appears in the field here; OK writes it to the settings. An empty result
// leaves the path as it was.
void frmOptions::cmdData_Click()
{
    const QString folder = modUtility::BrowseForFolder(txtData->text(), this, lblBrowse->text());
    if (!folder.isEmpty())
        txtData->setText(folder);
}

void frmOptions::showNotice()
{
    corvana::MsgBox(text(14733), corvana::vbInformation, windowTitle(), this);
}

// Keeps the colour in m_lamp for TestLamp and paints it through the label's own palette, so other
// widgets keep theirs.
void frmOptions::setLamp(const QColor& colour, int textId)
{
    m_lamp = colour;
    QPalette p = lblTest[0]->palette();
    p.setColor(QPalette::Window, colour);
    lblTest[0]->setPalette(p);
    lblTest[1]->setText(text(textId));
}

QColor frmOptions::TestLamp() const
{
    return m_lamp;
}

QString frmOptions::TestText() const
{
    return lblTest[1]->text();
}

QString frmOptions::errorTitle() const
{
    return modUtility::ProgramErrorTitle() + QStringLiteral(" - ") + windowTitle();
}

// Applies the shown values to the receiver and then has the main window check it. The values stay
// applied afterwards, and only Cancel puts the opening ones back.
void frmOptions::cmdTest_Click()
{
    if (!m_logic)
        return;
    // Disabled first, so that processEvents cannot deliver a second click on Test, OK or Cancel in
    // the middle of the test. Each way out has to enable the dialog again.
    setEnabled(false);
    setLamp(Qt::white, 14739);
    // Lets the white lamp and its text be painted before the receiver check holds up the event
    // loop.
    QCoreApplication::processEvents();
    const QString refused = m_logic->Apply(shownValues());
    if (!refused.isEmpty()) {
        setEnabled(true);
        corvana::MsgBox(refused, corvana::vbExclamation, errorTitle(), this);
        UpdateTestState();
        return;
    }
    QString warning;
    const bool reachable = m_main.UpdateReceiverStatus(warning);
    if (reachable)
        setLamp(QColor(0, 255, 0), 14737);
    else
        setLamp(QColor(255, 0, 0), 14738);
    setEnabled(true);
    if (!warning.isEmpty())
        corvana::MsgBox(warning, corvana::vbExclamation, errorTitle(), this);
    // Also cleared when the receiver did not answer: these values have been tried, and OK need not
    // test them again unless another edit sets the flag.
    m_changed = false;
}

// Apply comes before any setting is written, so refused values leave the settings untouched and
// the dialog open for correction.
void frmOptions::cmdOK_Click()
{
    if (!m_logic)
        return;
    const QString refused = m_logic->Apply(shownValues());
    if (!refused.isEmpty()) {
        corvana::MsgBox(refused, corvana::vbExclamation, errorTitle(), this);
        return;
    }
    modRegistry::WriteSetting(kOptions, QStringLiteral("Data Folder"), txtData->text());
    // The order has to match the option buttons: optGuiStyle[1] checked stores "TMDI".
    const char* styles[] = {"SDI", "TMDI", "MDI"};
    for (int i = 0; i < 3; ++i)
        if (optGuiStyle[i]->isChecked())
            modRegistry::WriteSetting(kOptions, QStringLiteral("GUI Style"), QString::fromLatin1(styles[i]));
    // No language selected: the stored one stays.
    if (QListWidgetItem* language = lstLanguage->currentItem())
        modRegistry::WriteSetting(kOptions, QStringLiteral("LANGID"),
                                  QString::number(language->data(Qt::UserRole).toInt()));
    modRegistry::WriteSetting(kOptions, QStringLiteral("GUI Text"), QStringLiteral("1"));
    // Clearing the flag and calling UpdateTestState finds out whether the values still differ now.
    // An edit that was taken back therefore causes no test. A changed computer name skips the test
    // too, whatever the method.
    if (m_changed) {
        m_changed = false;
        UpdateTestState();
        if (m_changed && lblFullComputerName->text() == m_logic->Opening().computerName)
            cmdTest_Click();
    }
    modRegistry::WriteSetting(kOptions, QStringLiteral("MIKROMODE"), m_mikroMode ? QStringLiteral("1") : QStringLiteral("0"));
    setProperty("tag", QStringLiteral("OK"));
    // Set before accept, so that a reject arriving while the dialog closes is not taken for Cancel
    // and does not restore the old receiver values.
    m_closing = true;
    accept();
}

void frmOptions::cmdCancel_Click()
{
    // Before the first activation has finished there may be no opening values to put back.
    if (m_logic && !m_initPending)
        m_logic->Restore();
    setProperty("tag", QStringLiteral("Cancel"));
    m_closing = true;
    // The base class is named on purpose. The override does nothing once m_closing is set, so
    // calling it here would leave the dialog open.
    QDialog::reject();
}

void frmOptions::reject()
{
    // Esc, the title bar and Alt+F4 all end here: they count as Cancel.
    if (!m_closing)
        cmdCancel_Click();
}

bool frmOptions::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field)
        return QDialog::eventFilter(watched, event);
    // Selected from a zero timer, because the mouse click that brings the focus is handled after
    // this event and would clear the selection again. With the field as context, the call is
    // dropped if the field is destroyed first.
    if (event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, field, [field] { modUtility::SelectAllText(field); });
    // The data path behaves as one block. Other keys and mouse buttons select all of it and are
    // swallowed, so no cursor can be placed in it.
    if (field == txtData) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return
                || key == Qt::Key_Enter)
                break;  // leaving the field and the dialog's keys still work
            modUtility::SelectAllText(field);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            modUtility::SelectAllText(field);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
