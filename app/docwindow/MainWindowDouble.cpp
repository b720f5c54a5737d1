/*
 * Records the commands that document windows send to the main window as text in `calls`, and
 * answers with values a test has set beforehand. The toolbar is real: UpdateToolbarButtons runs
 * the shared routines on a QToolBar, with the active window's state list or else the one built in
 * the constructor. That routine sets the toolbar's visibility in three places together:
 * `toolbarVisible`, the widget and the View > Toolbar check. A test has to set `activeForm`
 * itself, because nothing here follows which window is active.
 */
#include "MainWindowDouble.h"

#include <CvFactory.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSize>
#include <QToolBar>

namespace docwindow {

namespace {
// Booleans are recorded as digits, so FileNew(false, true, 0) becomes "FileNew(0,1,0)".
QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }
} // namespace

MainWindowDouble::MainWindowDouble(QWidget* parent)
    : QWidget(parent),
      m_toolbar(new QToolBar(this)),
      m_viewToolbar(new QAction(QStringLiteral("Toolbar"), this)),
      m_helpSidebar(new QAction(QStringLiteral("Sidebar"), this)),
      m_dialog(new CommonDialog(this)),
      m_cmbReport(new QComboBox(this)),
      m_lblReport(new QLabel(this))
{
    m_toolbar->setObjectName(QStringLiteral("tlbMenu"));
    AddMainToolbarButtons(m_toolbar);
    m_viewToolbar->setCheckable(true);
    m_viewToolbar->setChecked(true);
    m_helpSidebar->setCheckable(true);
    m_helpSidebar->setChecked(true);
    // Built once and shared: MDIToolBarButtons() returns this same list, and UpdateToolbarButtons
    // falls back on it.
    m_mainStates = NewToolbarStateList(MainWindowToolbarStates());
}

MainWindowDouble::~MainWindowDouble() = default;

cvdata::CvPtr<cvdata::ICvReceiver> MainWindowDouble::Receiver()
{
    // Made on first use and then kept, so a busy flag set on it by a test is still there when a
    // window asks for the receiver. A receiver the test has supplied stays in place.
    if (!receiver)
        receiver = cvdata::NewReceiver();
    return receiver;
}

bool MainWindowDouble::UpdateReceiverStatus(QString& text)
{
    calls << QStringLiteral("UpdateReceiverStatus(%1)").arg(text);
    // These two texts switch the picture of panel 2 (array index 1) on or off. The caller gets an
    // empty text and false even while receiverReachable is true, so false alone does not mean that
    // the receiver is out of reach.
    if (text == QLatin1String("OVL_ON") || text == QLatin1String("OVL_OFF")) {
        m_panelPicture[1] = text == QLatin1String("OVL_ON");
        text.clear();
        return false;
    }
    if (!receiverReachable)
        text = receiverStatusText;
    return receiverReachable;
}

void MainWindowDouble::setStatusPanelText(int index, const QString& text)
{
    // Panels count from 1 and the array from 0, so panel 4 is stored at index 3; an index outside
    // 1 to 4 is ignored.
    if (index >= 1 && index <= 4)
        m_panelText[static_cast<size_t>(index - 1)] = text;
}

QString MainWindowDouble::StatusPanelText(int index) const
{
    return index >= 1 && index <= 4 ? m_panelText[static_cast<size_t>(index - 1)] : QString();
}

void MainWindowDouble::setStatusPanelPicture(int index, bool shown)
{
    if (index >= 1 && index <= 4)
        m_panelPicture[static_cast<size_t>(index - 1)] = shown;
}

bool MainWindowDouble::StatusPanelPicture(int index) const
{
    return index >= 1 && index <= 4 && m_panelPicture[static_cast<size_t>(index - 1)];
}

int16_t MainWindowDouble::SetAssistant(int16_t kind)
{
    calls << QStringLiteral("SetAssistant(%1)").arg(kind);
    // Every call gives out the next index; a released index is not used again.
    return nextAssistantIndex++;
}

void MainWindowDouble::SelectAssistant(int16_t index)
{
    calls << QStringLiteral("SelectAssistant(%1)").arg(index);
    selectedAssistant = index;
}

void MainWindowDouble::RefreshAssistant(int16_t index)
{
    calls << QStringLiteral("RefreshAssistant(%1)").arg(index);
}

void MainWindowDouble::ReleaseAssistant(int16_t index)
{
    calls << QStringLiteral("ReleaseAssistant(%1)").arg(index);
    releasedAssistants << index;
}

bool MainWindowDouble::HelpSidebarVisible() const
{
    return m_helpSidebar->isChecked();
}

void MainWindowDouble::setHelpSidebarVisible(bool visible)
{
    calls << QStringLiteral("setHelpSidebarVisible(%1)").arg(flag(visible));
    m_helpSidebar->setChecked(visible);
}

void MainWindowDouble::RefreshMdiTab()
{
    calls << QStringLiteral("RefreshMdiTab()");
}

bool MainWindowDouble::FileNew(bool first, bool includeMeasurement, int32_t kind)
{
    calls << QStringLiteral("FileNew(%1,%2,%3)").arg(flag(first), flag(includeMeasurement)).arg(kind);
    return fileNewResult;
}

bool MainWindowDouble::FileOpen(const QVariant& index, int32_t kind, bool excludeMeasurement)
{
    // An invalid index, the default, is recorded as "-" to tell it from a real index such as 0.
    calls << QStringLiteral("FileOpen(%1,%2,%3)")
                 .arg(index.isValid() ? index.toString() : QStringLiteral("-"))
                 .arg(kind)
                 .arg(flag(excludeMeasurement));
    return fileOpenResult;
}

void MainWindowDouble::FileNewMeasurement(const QString& templateFile)
{
    calls << QStringLiteral("FileNewMeasurement(%1)").arg(templateFile);
}

bool MainWindowDouble::FileSaveAs(int32_t kind, QString& fileName)
{
    calls << QStringLiteral("FileSaveAs(%1,%2)").arg(kind).arg(fileName);
    // The call was recorded with the name passed in; only a confirmed Save As replaces it, so
    // after a cancel the caller still has its own name.
    if (fileSaveAsResult)
        fileName = fileSaveAsName;
    return fileSaveAsResult;
}

void MainWindowDouble::FileNewReport(IDocumentWindow* source, int32_t mode)
{
    calls << QStringLiteral("FileNewReport(%1)").arg(mode);
    if (onFileNewReport)
        onFileNewReport(source, mode);
}

void MainWindowDouble::ViewOptions() { calls << QStringLiteral("ViewOptions()"); }
void MainWindowDouble::mnuFileExit_Click() { calls << QStringLiteral("mnuFileExit_Click()"); }
void MainWindowDouble::mnuHelpContents_Click() { calls << QStringLiteral("mnuHelpContents_Click()"); }
void MainWindowDouble::mnuHelpIndex_Click() { calls << QStringLiteral("mnuHelpIndex_Click()"); }
void MainWindowDouble::mnuHelpSearch_Click() { calls << QStringLiteral("mnuHelpSearch_Click()"); }
void MainWindowDouble::TechnicalSupport() { calls << QStringLiteral("TechnicalSupport()"); }
void MainWindowDouble::OnTheWeb() { calls << QStringLiteral("OnTheWeb()"); }
void MainWindowDouble::mnuHelpAbout_Click() { calls << QStringLiteral("mnuHelpAbout_Click()"); }

void MainWindowDouble::UpdateToolbarButtons(bool visible)
{
    calls << QStringLiteral("UpdateToolbarButtons(%1)").arg(flag(visible));
    const auto states = ActiveToolbarStates(activeForm, m_mainStates);
    reportBarVisible = ApplyToolbarStates(*m_toolbar, *states, m_toolbarEnabled);
    toolbarVisible = visible;
    m_toolbar->setVisible(visible);
    m_viewToolbar->setChecked(visible);
}

void MainWindowDouble::setToolbarEnabled(bool enabled)
{
    m_toolbarEnabled = enabled;
    // Applies the new flag at once and keeps the last visibility; this also adds an
    // UpdateToolbarButtons entry to `calls`.
    UpdateToolbarButtons(toolbarVisible);
}

void MainWindowDouble::Arrange(int arrangement)
{
    calls << QStringLiteral("Arrange(%1)").arg(arrangement);
}

QSize MainWindowDouble::ScaleSize() const
{
    return scaleSize;
}

} // namespace docwindow
