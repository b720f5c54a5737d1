// The measurement window's menus, their refresh, the View commands and the
// dispatch of main-toolbar keys.
#include "frmMeasurement.h"

#include "IMainWindow.h"
#include "MeasurementLogic.h"
#include "ScanGraph.h"

#include <GridWidget.h>
#include <ToolbarButtons.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QMenu>

using namespace measurement;

// Builds the window's menus, keeps their check marks and enabled states in step with the
// measurement, and turns toolbar keys into commands. CreateMenus makes its entries through AddMenu
// and AddItem, which file the actions under their object names in m_items; the refresh methods and
// MenuItem look them up there, so both sides must spell a name alike. The scan graph has to exist
// before CreateMenus runs, because its own items are merged into the View and pop-up menus.
// Commands that belong to the main window are passed on through a FrameMenus structure.
QMenu* frmMeasurement::AddMenu(QMenu* parent, const char* name, const QString& caption, int id)
{
    // Without a parent the menu is owned by the window and shows nowhere until it is put into the
    // bar or popped up.
    QMenu* menu = parent ? parent->addMenu(caption) : new QMenu(caption, this);
    menu->setObjectName(QString::fromLatin1(name));
    menu->setProperty("helpContextId", id);
    // A submenu is seen by its parent as an action, so name and help id go on both objects. It is
    // the action that m_items keeps; enabling or disabling it acts on the whole submenu.
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setProperty("helpContextId", id);
    m_items[QString::fromLatin1(name)] = menu->menuAction();
    return menu;
}

// Creates and registers an item but connects nothing: the caller wires the returned action or
// hands it to the frame. An id of 0 leaves the help property unset, and an empty key sequence
// leaves the item without a shortcut.
QAction* frmMeasurement::AddItem(QMenu* menu, const char* name, const QString& caption, int id,
                                 const QKeySequence& shortcut)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    if (id != 0)
        item->setProperty("helpContextId", id);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    m_items[QString::fromLatin1(name)] = item;
    return item;
}

void frmMeasurement::CreateMenus()
{
    // Separators are registered by name too, so MenuItem can find them like commands.
    auto separator = [this](QMenu* menu, const char* name) {
        QAction* s = menu->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        m_items[QString::fromLatin1(name)] = s;
    };
    // With the window as the connection's context, Qt drops the connection when the window is
    // destroyed, and the captured pointer is not used after that.
    auto on = [this](QAction* item, auto handler) { connect(item, &QAction::triggered, this, handler); };

    // File.  The recently used files are kept by the frame at the menu's end.
    m_mnuFile = AddMenu(nullptr, "mnuFile", tr("&File"), 2100);
    on(AddItem(m_mnuFile, "mnuFileNew", tr("&New..."), 2115, QKeySequence(Qt::Key_F11)),
       [this] { Main().FileNew(true, true, 0); });
    // Gets no handler here; like the other actions kept in local variables for the frame, it is
    // passed to WireFrameMenus at the end.
    QAction* fileOpen = AddItem(m_mnuFile, "mnuFileOpen", tr("&Open..."), 2120, QKeySequence(Qt::CTRL | Qt::Key_F12));
    on(AddItem(m_mnuFile, "mnuFileSave", tr("&Save"), 2125, QKeySequence(Qt::SHIFT | Qt::Key_F12)),
       [this] { FileSave(false); });
    on(AddItem(m_mnuFile, "mnuFileSaveAs", tr("Save &As..."), 2130, QKeySequence(Qt::Key_F12)),
       [this] { FileSave(true); });
    separator(m_mnuFile, "mnuFileSep1");
    on(AddItem(m_mnuFile, "mnuFileExport", tr("&Export..."), 2135), [this] { mnuFileExport_Click(); });
    separator(m_mnuFile, "mnuFileSep2");
    on(AddItem(m_mnuFile, "mnuFilePageSetup", tr("Page Set&up..."), 2140), [this] { FilePageSetup(); });
    on(AddItem(m_mnuFile, "mnuFilePrintpreview", tr("Print Pre&view"), 2145), [this] { mnuFilePrintpreview_Click(); });
    on(AddItem(m_mnuFile, "mnuFilePrint", tr("&Print..."), 2150, QKeySequence(Qt::Key_F4)),
       [this] { mnuFilePrint_Click(); });
    separator(m_mnuFile, "mnuFileSep4");
    QAction* fileExit = AddItem(m_mnuFile, "mnuFileExit", tr("E&xit"), 2155);

    // View: the scan graph's pane items first.
    m_mnuView = AddMenu(nullptr, "mnuView", tr("&View"), 2300);
    // These are the graph's own actions, not copies. Adding them to a menu does not change their
    // owner, and a state the graph sets on them shows here at once.
    for (QAction* item : m_graph->ViewMenuItems()) {
        m_mnuView->addAction(item);
        m_items[item->objectName()] = item;
    }
    separator(m_mnuView, "mnuViewSep1");
    on(AddItem(m_mnuView, "mnuViewYAxisScale", tr("&Y-Axis Scale..."), 2314), [this] { ViewYAxisScale(); });
    QAction* boundaries = AddItem(m_mnuView, "mnuViewSubrangeBoundaries", tr("Subrange &Boundaries"), 2315);
    // Qt flips the mark of a checkable item before its handler runs. The handler therefore changes
    // the stored setting and lets UpdateViewMenu write the mark again from that setting.
    boundaries->setCheckable(true);
    on(boundaries, [this] { mnuViewSubrangeBoundaries_Click(); });
    QAction* transducer = AddItem(m_mnuView, "mnuViewCheckTransducer", tr("Check &Transducer"), 2320);
    transducer->setCheckable(true);
    // Only a starting value; UpdateViewMenu replaces it with the measurement's setting.
    transducer->setChecked(true);
    on(transducer, [this] { mnuViewCheckTransducer_Click(); });
    separator(m_mnuView, "mnuViewSep2");
    QAction* toolbar = AddItem(m_mnuView, "mnuViewToolbar", tr("Toolb&ar"), 2340);
    toolbar->setCheckable(true);
    separator(m_mnuView, "mnuViewSep3");
    QAction* options = AddItem(m_mnuView, "mnuViewOptions", tr("&Options..."), 2385);
    // The signal comes just before each opening, so the device is asked anew every time the menu
    // is shown.
    connect(m_mnuView, &QMenu::aboutToShow, this, [this] { mnuView_Click(); });

    // Scan.
    m_mnuScan = AddMenu(nullptr, "mnuScan", tr("&Scan"), 2400);
    on(AddItem(m_mnuScan, "mnuScanStart", tr("&Start"), 2405, QKeySequence(Qt::Key_F5)), [this] { ScanStart(); });
    on(AddItem(m_mnuScan, "mnuScanStop", tr("&End"), 2410, QKeySequence(Qt::Key_F8)), [this] { ScanStop(); });
    separator(m_mnuScan, "mnuScanSep1");
    on(AddItem(m_mnuScan, "mnuScanPause", tr("&Pause"), 2415, QKeySequence(Qt::Key_F7)), [this] { ScanPause(); });
    m_mnuScanContinue = AddMenu(m_mnuScan, "mnuScanContinue", tr("&Continue"), 2420);
    on(AddItem(m_mnuScanContinue, "mnuScanContinueFrequency", tr("from &Frequency"), 2421,
               QKeySequence(Qt::CTRL | Qt::Key_F5)),
       [this] { ScanContinueFrequency(); });
    on(AddItem(m_mnuScanContinue, "mnuScanContinueFromPause", tr("from &Pause"), 2422,
               QKeySequence(Qt::CTRL | Qt::Key_F7)),
       [this] { ScanContinueFromPause(); });
    separator(m_mnuScan, "mnuScanSep2");
    m_mnuScanMode = AddMenu(m_mnuScan, "mnuScanMode", tr("&Mode"), 2455);
    // The position in this table is the mode number given to SetScanMode, and modeCaptions runs
    // parallel to it, so both must be reordered together. For i = 2 the item is mnuScanModeRMH
    // with help id 2458, the caption for Repeat Max. Hold, and a click calls SetScanMode(2).
    const std::pair<const char*, int> modes[] = {
        {"mnuScanModeCW", 2456}, {"mnuScanModeRCW", 2457}, {"mnuScanModeRMH", 2458}};
    const QString modeCaptions[] = {tr("&Clear/Write"), tr("Repeat Clear/&Write"), tr("Repeat &Max. Hold")};
    for (int i = 0; i < 3; ++i) {
        QAction* item = AddItem(m_mnuScanMode, modes[i].first, modeCaptions[i], modes[i].second);
        item->setCheckable(true);
        // Mode 0 starts out marked. No action group ties the three items together, so Qt does not
        // clear the other marks when one is clicked.
        item->setChecked(i == 0);
        on(item, [this, i] { SetScanMode(i); });
    }
    separator(m_mnuScan, "mnuScanSep3");
    on(AddItem(m_mnuScan, "mnuScanCopyTraceToReference", tr("Copy &Trace To Reference"), 2460),
       [this] { mnuScanCopyTraceToReference_Click(); });
    QAction* clearReference = AddItem(m_mnuScan, "mnuScanClearReference", tr("Clear &Reference"), 2465);
    clearReference->setEnabled(false);
    on(clearReference, [this] { mnuScanClearReference_Click(); });

    // Analyse.
    m_mnuAnalyse = AddMenu(nullptr, "mnuAnalyse", tr("&Analyse"), 2600);
    on(AddItem(m_mnuAnalyse, "mnuAnalysePeakSearch", tr("&Peak Search"), 2605, QKeySequence(Qt::CTRL | Qt::Key_S)),
       [this] { AnalysePeakSearch(); });
    separator(m_mnuAnalyse, "mnuAnalyseSep1");
    on(AddItem(m_mnuAnalyse, "mnuAnalyseSettings", tr("&Settings..."), 2625), [this] { ShowAnalyseSettings(); });
    separator(m_mnuAnalyse, "mnuAnalyseSep2");
    on(AddItem(m_mnuAnalyse, "mnuAnalyseDelete", tr("&Delete from Peak List"), 2610), [this] { AnalyseDelete(); });
    separator(m_mnuAnalyse, "mnuAnalyseSep3");
    on(AddItem(m_mnuAnalyse, "mnuAnalyseImport", tr("Import from &Frequency List..."), 2615),
       [this] { AnalyseImport(); });
    on(AddItem(m_mnuAnalyse, "mnuAnalyseExport", tr("&Export to Frequency List..."), 2620),
       [this] { mnuAnalyseExport_Click(); });
    separator(m_mnuAnalyse, "mnuAnalyseSep4");
    on(AddItem(m_mnuAnalyse, "mnuAnalyseFinalMeasurement", tr("&Final Measurement..."), 2630),
       [this] { AnalyseFinalMeasurement(); });

    // Window and Help go to the main window through the frame.
    m_mnuWindow = AddMenu(nullptr, "mnuWindow", tr("&Window"), 3200);
    QAction* tileH = AddItem(m_mnuWindow, "mnuWindowTileHorizontally", tr("Tile &Horizontally"), 3205);
    QAction* tileV = AddItem(m_mnuWindow, "mnuWindowTileVertically", tr("Tile &Vertically"), 3210);
    QAction* cascade = AddItem(m_mnuWindow, "mnuWindowCascade", tr("&Cascade"), 3215);
    QAction* icons = AddItem(m_mnuWindow, "mnuWindowArrangeIcons", tr("&Arrange Icons"), 3220);

    m_mnuHelp = AddMenu(nullptr, "mnuHelp", tr("&Help"), 3300);
    QAction* contents = AddItem(m_mnuHelp, "mnuHelpContents", tr("&Contents..."), 3305);
    QAction* index = AddItem(m_mnuHelp, "mnuHelpIndex", tr("&Index..."), 3306);
    QAction* search = AddItem(m_mnuHelp, "mnuHelpSearch", tr("&Search..."), 3307);
    separator(m_mnuHelp, "mnuHelpSep1");
    QAction* sidebar = AddItem(m_mnuHelp, "mnuHelpSidebar", tr("Side&bar"), 3310);
    sidebar->setCheckable(true);
    sidebar->setChecked(true);
    separator(m_mnuHelp, "mnuHelpSep2");
    QAction* support = AddItem(m_mnuHelp, "mnuHelpTechnicalSupport", tr("&Technical Support..."), 3320);
    QAction* web = AddItem(m_mnuHelp, "mnuHelpOnTheWeb", tr("&Brenmark on the Web..."), 3325);
    separator(m_mnuHelp, "mnuHelpSep3");
    QAction* about = AddItem(m_mnuHelp, "mnuHelpAbout", tr("&About..."), 3395);

    // The peak list's own pop-up menu.
    m_mnuPopup = AddMenu(nullptr, "mnuPopup", tr("Popup"), 0);
    // Shared with the graph in the same way as the View items. This menu is neither in the loop
    // below nor in the bar; the peak list opens it on a right click.
    for (QAction* item : m_graph->PopupMenuItems()) {
        m_mnuPopup->addAction(item);
        m_items[item->objectName()] = item;
    }

    // No menu command runs before a measurement is bound.
    for (QMenu* menu : {m_mnuFile, m_mnuView, m_mnuScan, m_graph->mnuMarker(), m_mnuAnalyse, m_mnuWindow, m_mnuHelp})
        if (menu)
            menu->setEnabled(false);

    // Carries the actions the frame has to connect. An item left out of this structure and given
    // no handler above would do nothing when clicked.
    docwindow::FrameMenus frame;
    frame.mnuFile = m_mnuFile;
    frame.mnuFileOpen = fileOpen;
    frame.mnuFileExit = fileExit;
    // The frame runs the main window's Options and keeps the item's state on
    // activation; the window refreshes its menus after the dialog.
    frame.mnuViewOptions = options;
    frame.mnuViewToolbar = toolbar;
    frame.mnuHelp = m_mnuHelp;
    frame.mnuHelpContents = contents;
    frame.mnuHelpIndex = index;
    frame.mnuHelpSearch = search;
    frame.mnuHelpTechnicalSupport = support;
    frame.mnuHelpOnTheWeb = web;
    frame.mnuHelpAbout = about;
    frame.mnuHelpSidebar = sidebar;
    frame.mnuWindow = m_mnuWindow;
    frame.mnuWindowCascade = cascade;
    frame.mnuWindowTileHorizontally = tileH;
    frame.mnuWindowTileVertically = tileV;
    frame.mnuWindowArrangeIcons = icons;
    QList<QMenu*> bar{m_mnuFile, m_mnuView, m_mnuScan};
    // The graph may have no marker menu. When it has one, it stands between Scan and Analyse.
    if (m_graph->mnuMarker())
        bar << m_graph->mnuMarker();
    bar << m_mnuAnalyse << m_mnuWindow << m_mnuHelp;
    WireFrameMenus(bar, frame);
    // Qt calls the slots of a signal in the order they were connected, so this has to stay behind
    // WireFrameMenus for the refresh to follow what the frame does on the same click.
    on(options, [this] { UpdateMenus(); });
}

// Searches the window's own items first, then the marker menu, and leaves any other name to the
// graph. Callers have to allow for a null result, as the toolbar dispatch does.
QAction* frmMeasurement::MenuItem(const QString& name) const
{
    // A lookup with find adds no entry for an unknown name, which the index operator would do.
    const auto it = m_items.find(name);
    if (it != m_items.end())
        return it->second;
    if (name == QLatin1String("mnuMarker") && m_graph->mnuMarker())
        return m_graph->mnuMarker()->menuAction();
    return m_graph->MenuItem(name);
}

// --- refresh ---------------------------------------------------------------

void frmMeasurement::UpdateMenus()
{
    UpdateViewMenu();
    UpdateScanMenu();
    m_graph->UpdateMarkerMenu();
    UpdateAnalyseMenu();
}

void frmMeasurement::UpdateViewMenu()
{
    if (!mobjData)
        return;
    // Each item is refreshed in its own try block, so one failing query does not stop the rest. If
    // asking the receiver for Busy() throws, Options keeps its present state while the two items
    // before it are already up to date.
    auto step = [](auto f) {
        try {
            f();
        } catch (...) {
        }
    };
    step([this] { m_items["mnuViewCheckTransducer"]->setChecked(mobjData->AnalysisSettings()->CheckTransducer()); });
    step([this] {
        QAction* item = m_items["mnuViewSubrangeBoundaries"];
        item->setChecked(GetViewSubrangeBoundaries());
        // Can be chosen only while the peak search mode is 1; in other modes the mark still shows
        // the stored setting.
        item->setEnabled(mobjData->AnalysisSettings()->PeakSearchMode() == 1);
    });
    step([this] { m_items["mnuViewOptions"]->setEnabled(!Main().Receiver()->Busy()); });
}

// Enables the transducer check only for two receiver families. The comparison ignores case but
// takes the whole text: "tamo" matches, "TAMO2" does not.
void frmMeasurement::mnuView_Click()
{
    if (!mobjData)
        return;
    QString family;
    try {
        family = mobjData->Device()->Receiver()->Family();
    } catch (...) {
        // Any link in the chain from device to family may throw. The cleared name matches neither
        // family, so the item is disabled and the menu still opens.
        family.clear();
    }
    const bool known = family.compare(QLatin1String("TAMO"), Qt::CaseInsensitive) == 0
                       || family.compare(QLatin1String("VALO"), Qt::CaseInsensitive) == 0;
    m_items["mnuViewCheckTransducer"]->setEnabled(known);
}

// Needs a bound measurement. The new value is the opposite of the stored setting, not of the
// item's mark.
void frmMeasurement::mnuViewCheckTransducer_Click()
{
    const auto settings = mobjData->AnalysisSettings();
    settings->setCheckTransducer(!settings->CheckTransducer());
    UpdateViewMenu();
}

void frmMeasurement::mnuViewSubrangeBoundaries_Click()
{
    // Worked out once, before the setting changes, so that the setting and the graph receive the
    // same value.
    const bool on = !GetViewSubrangeBoundaries();
    SetViewSubrangeBoundaries(on);
    m_graph->ShowSubrangeBoundaries(on);
    UpdateViewMenu();
}

// Brings the window's marks in line with the main window: the toolbar mark from the argument, the
// sidebar mark from the main window's own item if there is one. The panes are arranged afterwards.
void frmMeasurement::UpdateToolbar(bool visible)
{
    m_items["mnuViewToolbar"]->setChecked(visible);
    if (QAction* mainSidebar = Main().mnuHelpSidebar())
        m_items["mnuHelpSidebar"]->setChecked(mainSidebar->isChecked());
    UpdateViewMenu();
    m_graph->ArrangePanes(false);
}

// --- toolbar dispatch ------------------------------------------------------

void frmMeasurement::ToolBarButtonClick(QAction* button)
{
    if (!button)
        return;
    const QString key = modUtility::GetButtonKey(button);
    // Going through the menu item gives a button the same handler as its menu command; a name that
    // is not found is ignored.
    auto trigger = [this](const char* name) {
        if (QAction* item = MenuItem(QString::fromLatin1(name)))
            item->trigger();
    };
    // Marker and zoom keys call the graph directly, the others mostly trigger a menu item. Marker
    // keys count from 1 but the graph from 0, so "Marker 3" passes 2. The plain "Continue" resumes
    // from the pause; continuing from a frequency comes through ToolBarButtonMenuClick. An unknown
    // key does nothing.
    if (key == QLatin1String("New Measurement"))
        docwindow::NewMeasurement(Main());
    else if (key == QLatin1String("New"))
        trigger("mnuFileNew");
    else if (key == QLatin1String("Open"))
        trigger("mnuFileOpen");
    else if (key == QLatin1String("Save"))
        trigger("mnuFileSave");
    else if (key == QLatin1String("Print"))
        trigger("mnuFilePrint");
    else if (key == QLatin1String("Print Preview"))
        trigger("mnuFilePrintpreview");
    else if (key == QLatin1String("Start"))
        trigger("mnuScanStart");
    else if (key == QLatin1String("Pause"))
        trigger("mnuScanPause");
    else if (key == QLatin1String("Continue"))
        trigger("mnuScanContinueFromPause");
    else if (key == QLatin1String("End"))
        trigger("mnuScanStop");
    else if (key == QLatin1String("Marker 1"))
        m_graph->mnuMarkerMarker_Click(0);
    else if (key == QLatin1String("Marker 2"))
        m_graph->mnuMarkerMarker_Click(1);
    else if (key == QLatin1String("Marker 3"))
        m_graph->mnuMarkerMarker_Click(2);
    else if (key == QLatin1String("To Peak"))
        m_graph->mnuMarkerToPeak_Click();
    else if (key == QLatin1String("Next Peak"))
        m_graph->mnuMarkerNextPeak_Click();
    else if (key == QLatin1String("Zoom In"))
        m_graph->mnuMarkerZoomIn_Click();
    else if (key == QLatin1String("Zoom Out"))
        m_graph->mnuMarkerZoomOut_Click();
    else if (key == QLatin1String("Peak Search"))
        trigger("mnuAnalysePeakSearch");
    else if (key == QLatin1String("Final Measurement"))
        trigger("mnuAnalyseFinalMeasurement");
    else if (key == QLatin1String("Show Help"))
        trigger("mnuHelpSidebar");
}

// Handles the entries of a button's drop-down menu. They call the same scan methods as the
// Continue submenu, without passing through its items.
void frmMeasurement::ToolBarButtonMenuClick(QAction* buttonMenu)
{
    if (!buttonMenu)
        return;
    const QString key = modUtility::GetButtonKey(buttonMenu);
    if (key == QLatin1String("from Frequency"))
        ScanContinueFrequency();
    else if (key == QLatin1String("from Pause"))
        ScanContinueFromPause();
}
