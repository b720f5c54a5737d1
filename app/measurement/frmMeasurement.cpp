// The frame of the measurement window: loading, binding a measurement,
// closing, the error collection, the measurement's events and trace
// callback, and what the scan graph asks of its host.
#include "frmMeasurement.h"

#include "EventLogWriter.h"
#include "IMainWindow.h"
#include "MeasurementLogic.h"
#include "MeasurementTexts.h"
#include "MessageBoxService.h"
#include "ScanGraph.h"
#include "WindowFactory.h"

#include <ChartWidget.h>
#include <CvFactory.h>
#include <GridWidget.h>
#include <modDataErrors.h>
#include <modDocTypes.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modScanSetupCompare.h>
#include <modStartup.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QSize>

using namespace measurement;

namespace {
// The unsigned literal does not fit a signed 32-bit number, so the cast turns it into the negative
// value -2147221479, the form in which such error numbers are carried.
constexpr int kCallbackErrorNumber = static_cast<int32_t>(0x80040019u);  // automation error base + 25
}

// Makes the SDI and TMDI variant by handing mdiChild = false to the protected constructor, which
// does the work for both window classes.
frmMeasurement::frmMeasurement(docwindow::IMainWindow& main, QWidget* parent,
                               std::unique_ptr<corvana::chart::ChartWidget> chart)
    : frmMeasurement(main, false, parent, std::move(chart))
{
}

// Order matters here: Form_Load comes last because it dereferences the grid and the graph and
// looks up menu items. The variant arrives as a parameter because a virtual call made while this
// constructor runs, FormName() for one, reaches frmMeasurement's version even when an MDI child is
// being built.
frmMeasurement::frmMeasurement(docwindow::IMainWindow& main, bool mdiChild, QWidget* parent,
                               std::unique_ptr<corvana::chart::ChartWidget> chart)
    : DocumentWindowBase(main, modUtility::dtMeasurement, mdiChild, FrameRole::Measurement, parent)
{
    setObjectName(mdiChild ? QStringLiteral("frmMeasurementMDI") : QStringLiteral("frmMeasurement"));
    // The caption of a new measurement: "Measurement <n>" from the kind's counter.
    setProperty("tag", QStringLiteral("10013"));
    // The design size of the window; the split sizes start from it.
    resize(9420 / 15, 6000 / 15);
    m_gexPeakList = new corvana::Grid(this);
    m_gexPeakList->setObjectName(QStringLiteral("gexPeakList"));
    ConfigurePeakListGrid(*m_gexPeakList);
    // The MDI child variant keeps one more layout minimum.
    m_graph = std::make_unique<scangraph::ScanGraph>(*this, this, mdiChild, std::move(chart));
    CreateMenus();
    WirePeakList();
    Form_Load();
}

frmMeasurementMDI::frmMeasurementMDI(docwindow::IMainWindow& main, QWidget* parent,
                                     std::unique_ptr<corvana::chart::ChartWidget> chart)
    : frmMeasurement(main, true, parent, std::move(chart))
{
    setObjectName(QStringLiteral("frmMeasurementMDI"));
}

// Gives back the receiver if this window holds it, then detaches from the measurement. After
// ReleaseObjects has run, mobjData is null and the second part is skipped.
frmMeasurement::~frmMeasurement()
{
    measurement::ReleaseReceiver(this);
    // A window destroyed without closing (program end, tests) still leaves
    // the measurement without a pointer to it.
    if (mobjData) {
        // An exception leaving a destructor would end the program, so failures of the data
        // component are swallowed here.
        try {
            mobjData->setCallBack(nullptr);
            mobjData->Unadvise(this);
        } catch (...) {
        }
    }
}

void frmMeasurement::Form_Load()
{
    // ProcessEvents below can deliver a close request in the middle of loading; closeEvent ignores
    // it while this flag is set.
    mblnBusy = true;
    try {
        // The hourglass set here outlasts the load. It is taken back by setMeasurement at the end
        // of a binding.
        SetPointers(true);
        ProcessEvents();
        // Button positions count from 1 and the array from 0: position 1 goes to states[0],
        // position 29 to states[28].
        std::array<int32_t, 29> states{};
        for (int p = 1; p <= 29; ++p)
            states[size_t(p - 1)] = InitialToolbarState(p);
        // The frame builds the state list, reads the MDI flag (missing or not
        // a Boolean: False), shows the Window menu with it and puts the
        // language texts into the controls.
        FrameLoad(states);
        // The window gets its size before the graph is told, since AfterInitialSize is meant to
        // see the final dimensions.
        SetInitialWindowSize();
        m_graph->AfterInitialSize();
        setProperty("tag", QString());
        SetPeakListDesignWidths(*m_gexPeakList);
        // These key names are display text: Qt shows what follows the tab in the menu's shortcut
        // column, but registers no shortcut for it. The suffix is added after FrameLoad, which
        // sets the language texts and would otherwise overwrite it. A name the graph doesn't know
        // is skipped.
        const std::pair<const char*, const char*> shortcuts[] = {
            {"mnuMarkerZoomIn", "Num +"},
            {"mnuMarkerZoomOut", "Num -"},
            {"mnuMarkerPanLeft", "Shift + Left"},
            {"mnuMarkerPanRight", "Shift + Right"},
        };
        for (const auto& [name, keys] : shortcuts)
            if (QAction* item = m_graph->MenuItem(QString::fromLatin1(name)))
                item->setText(item->text() + QLatin1Char('\t') + QString::fromLatin1(keys));
        if (QAction* about = MenuItem(QStringLiteral("mnuHelpAbout")))
            about->setText(ResText(3395, {modUtility::AppTitle()}));
        m_graph->daxChart().SetBackColor(0xFFFFFF);
        // Loaded after the design widths are set, so that stored grid settings are applied over
        // the defaults and not the other way round.
        modUtility::LoadGridSettings(*m_gexPeakList);
    } catch (...) {
        // A failing load step leaves the window without what the later
        // steps make; nothing is reported.
    }
    // Cleared outside the try block, so a failed load step does not leave a window that refuses to
    // close.
    mblnBusy = false;
}

// Fits the window into the main window's inner area, up to a limit. A minimized or maximized
// window, or one whose frame is, keeps its size.
void frmMeasurement::SetInitialWindowSize()
{
    // The state that counts is that of the enclosing top-level window if the parent is one,
    // otherwise that of this window itself.
    const QWidget* frame = parentWidget() && parentWidget()->isWindow() ? parentWidget() : this;
    if (frame->isMinimized() || frame->isMaximized() || isMaximized() || isMinimized())
        return;
    const QSize inner = Main().ScaleSize();
    // 9420 / 15 gives 628 pixels, applied to width and height alike: an inner area of 1000 x 500
    // leads to 628 x 500.
    const int limit = 9420 / 15;
    resize(std::min(inner.width(), limit), std::min(inner.height(), limit));
}

// Handlers run inside this call and can re-enter the window, so callers must have their state
// consistent, and mblnBusy set where a close must not happen.
void frmMeasurement::ProcessEvents()
{
    QCoreApplication::processEvents();
}

// Switches the window, the peak list pane and the drag bar to the hourglass or back. Going back,
// the window's pointer depends on the first marker, and the drag bar gets the cursor remembered
// when the hourglass was set.
void frmMeasurement::SetPointers(bool busy)
{
    QWidget* pane = m_graph ? m_graph->picPeakList() : nullptr;
    QWidget* drag = m_graph ? m_graph->picDrag() : nullptr;
    static const QCursor none;
    if (busy) {
        setCursor(Qt::WaitCursor);
        if (pane)
            pane->setCursor(Qt::WaitCursor);
        if (drag) {
            // The drag bar's cursor is saved only if it isn't the hourglass yet. Without this test
            // a second call with busy = true would store the hourglass as the design cursor, and
            // it would stay for good.
            if (drag->cursor().shape() != Qt::WaitCursor)
                drag->setProperty("designCursor", QVariant::fromValue(drag->cursor()));
            drag->setCursor(Qt::WaitCursor);
        }
        return;
    }
    bool cross = false;
    if (m_graph) {
        try {
            // The cross pointer goes with an enabled first marker. If the marker can't be read,
            // the plain arrow is used.
            cross = m_graph->State().mobjMarkers.Item(1).Enabled();
        } catch (...) {
            cross = false;
        }
    }
    setCursor(cross ? Qt::CrossCursor : Qt::ArrowCursor);
    if (pane)
        pane->setCursor(Qt::ArrowCursor);
    if (drag) {
        const QVariant design = drag->property("designCursor");
        // No cursor was remembered if the hourglass was not set before; the drag bar then keeps
        // what it has.
        if (design.isValid())
            drag->setCursor(design.value<QCursor>());
    }
}

bool frmMeasurement::PointerIsHourglass() const
{
    return cursor().shape() == Qt::WaitCursor;
}

// Finds a control by its exact, case-sensitive name. The grid belongs to this window, the others
// come from the graph; an unknown name gives nullptr, which callers must expect.
QWidget* frmMeasurement::Control(const QString& name) const
{
    if (name == QLatin1String("gexPeakList"))
        return m_gexPeakList;
    if (name == QLatin1String("daxChart"))
        return m_graph->chartWidget();
    if (name == QLatin1String("lblScanGraph"))
        return m_graph->lblScanGraph();
    if (name == QLatin1String("picPeakList"))
        return m_graph->picPeakList();
    if (name == QLatin1String("lblPeakList"))
        return m_graph->lblPeakList();
    if (name == QLatin1String("picDrag"))
        return m_graph->picDrag();
    return nullptr;
}

corvana::IGrid& frmMeasurement::gexPeakList()
{
    return *m_gexPeakList;
}

// The class has several bases, so the cast picks the IDocumentWindow part, whose address is the
// one to compare with the active form.
bool frmMeasurement::IsActiveChild() const
{
    return Main().ActiveForm() == static_cast<const docwindow::IDocumentWindow*>(this);
}

// --- binding ---------------------------------------------------------------

cvdata::CvPtr<cvdata::ICvDocument> frmMeasurement::Data() const
{
    return mobjData;
}

void frmMeasurement::setData(cvdata::CvPtr<cvdata::ICvDocument> document)
{
    // A null document passes and unbinds the window through setMeasurement. A document of another
    // kind is refused before the present binding is touched.
    auto measurement = std::dynamic_pointer_cast<cvdata::ICvMeasurement>(document);
    if (document && !measurement)
        throw corvana::CorvanaError(13, QStringLiteral("Type mismatch"), QStringLiteral("frmMeasurement.Data"));
    setMeasurement(measurement);
}

// Replaces the bound measurement: lets go of the old one, subscribes to the new one, then rebuilds
// graph, peak list and menus from it. Null ends after the release and leaves the window unbound.
void frmMeasurement::setMeasurement(cvdata::CvPtr<cvdata::ICvMeasurement> value)
{
    // Clears the busy flag on each way out, the early return and exceptions included; otherwise a
    // failed binding would leave a window that can't be closed.
    struct BusyGuard {
        bool& flag;
        ~BusyGuard() { flag = false; }
    } guard{mblnBusy};
    mblnBusy = true;
    if (mobjData) {
        // A second binding lets go of what the first one took.
        mobjData->setCallBack(nullptr);
        mobjData->Unadvise(this);
        mobjData->Detach();
        // Index 0 stands for no assistant held, so the release is skipped then and the index is
        // put back to 0 afterwards.
        if (AssistantIndex() != 0)
            Main().ReleaseAssistant(AssistantIndex());
        setAssistantIndex(0);
        // The former measurement's sort keys must not carry over to the next peak list.
        m_gexPeakList->SortKeys().Clear();
    }
    mobjData = std::move(value);
    if (!mobjData)
        return;
    mobjData->Advise(this);
    mobjData->setCallBack(this);
    mobjData->Attach();
    SetCaptionFromFile(mobjData->FileName());
    m_graph->ResetMarkersAndZoom();
    YAxisChanged(mobjData->YAxisBottom(), mobjData->YAxisTop());
    m_graph->PlotScanGraph();
    m_graph->ShowSubrangeBoundaries(GetViewSubrangeBoundaries());
    m_graph->BuildTraceSegments();
    m_graph->UpdateTraces(0, -1);
    // The stored sort must be in the grid before PeakListChanged, which sorts by whatever column
    // CurrentSortColumn reads from it.
    ApplyStoredSort(*m_gexPeakList, m_peakList, mobjData->PeakListSortColumn(), mobjData->PeakListSortOrder());
    PeakListChanged();
    UpdateMenus();
    m_graph->ArrangePanes(true);
    // The comparison needs a prescan. m_reportedAdjustments goes in by address so that the same
    // adjustments are not told again at a later comparison.
    if (mobjData->HasPrescan())
        modUtility::CompareScanSetups(windowTitle(), mobjData->ScanSetup(1), mobjData->ScanSetup(0),
                                      QStringLiteral("picChart"), 0, 0, &m_reportedAdjustments);
    Main().RefreshMdiTab();
    // Kept so that the next binding can release this assistant.
    setAssistantIndex(Main().SetAssistant(static_cast<int16_t>(modUtility::dtMeasurement)));
    SetPointers(false);
    for (QMenu* menu : {m_mnuFile, m_mnuView, m_mnuScan, m_graph->mnuMarker(), m_mnuAnalyse, m_mnuWindow, m_mnuHelp,
                        m_mnuPopup})
        if (menu)
            menu->setEnabled(true);
    // Events delivered here still find mblnBusy set, so a close request at this point is ignored.
    ProcessEvents();
    mblnBusy = false;
    if (QLabel* label = m_graph->lblScanGraph())
        label->setText(ResText(mobjData->MeasurementMode() == 1 ? 12491 : 12486));
}

// Creates the window's own error collection on first use and returns the same one afterwards. It
// is separate from the collection the measurement keeps.
cvdata::CvPtr<cvdata::ICvErrors> frmMeasurement::Errors()
{
    if (!mobjErrors)
        mobjErrors = cvdata::NewErrors();
    return mobjErrors;
}

bool frmMeasurement::GetViewSubrangeBoundaries()
{
    const QString text = modRegistry::ReadSetting(QStringLiteral("Measurement Settings"),
                                                  QStringLiteral("View Subrange Boundaries"), QStringLiteral("False"));
    // Text that can't be read as a Boolean counts as False, the same as a missing setting.
    return SettingToBool(text).value_or(false);
}

void frmMeasurement::SetViewSubrangeBoundaries(bool value)
{
    modRegistry::WriteSetting(QStringLiteral("Measurement Settings"), QStringLiteral("View Subrange Boundaries"),
                              value ? QStringLiteral("True") : QStringLiteral("False"));
}

// --- closing ---------------------------------------------------------------

void frmMeasurement::OkToUnload(bool& cancel)
{
    // No question is asked once closeEvent has approved the close. The function sets cancel to
    // true but does not reset it, so the caller has to pass in false.
    if (m_closeApproved || !mobjData || !mobjData->Modified())
        return;
    const QString caption = windowTitle();
    const int answer = corvana::MsgBox(ResText(12468, {caption}),
                                       corvana::vbYesNoCancel | corvana::vbQuestion | corvana::vbDefaultButton1,
                                       caption, this);
    if (answer == corvana::vbCancel) {
        cancel = true;
    } else if (answer == corvana::vbNo) {
        mobjData->DiscardChanges();
    } else if (!FileSave(false)) {
        // The user answered Yes but FileSave returned false; the window stays open so that the
        // changes are not lost.
        cancel = true;
    }
}

void frmMeasurement::closeEvent(QCloseEvent* event)
{
    // An unloaded window has been through the steps below already and goes straight to the base
    // class.
    if (Unloaded()) {
        DocumentWindowBase::closeEvent(event);
        return;
    }
    // Form_QueryUnload: a run or a binding under way keeps the window, silently.
    if (mblnScanRunning || mblnBusy) {
        event->ignore();
        return;
    }
    bool cancel = false;
    OkToUnload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    // Set before the clean-up so that a further OkToUnload call doesn't ask the user a second
    // time.
    m_closeApproved = true;
    // From here every step runs whatever the one before did.
    try {
        m_graph->Unload();
    } catch (...) {
    }
    if (mobjData) {
        try {
            mobjData->setCallBack(nullptr);
        } catch (...) {
        }
        try {
            mobjData->Unadvise(this);
        } catch (...) {
        }
    }
    DocumentWindowBase::closeEvent(event);
}

void frmMeasurement::ReleaseObjects()
{
    // Later calls that test mobjData treat the window as unbound from here on.
    mobjData.reset();
}

// --- events of the measurement ------------------------------------------------

void frmMeasurement::Progress(int32_t kind, double value)
{
    // For a kind or value without a text, ProgressText returns nothing and the panel keeps its
    // last message.
    if (const auto text = ProgressText(kind, value))
        Main().setStatusPanelText(1, *text);
}

void frmMeasurement::AvailableActionsChanged()
{
    UpdateMenus();
}

void frmMeasurement::PrescanChanged()
{
    UpdateMenus();
}

void frmMeasurement::PeakListChanged()
{
    if (!mobjData)
        return;
    // The count comes before the sort, because setting it re-sorts by a single key; SortPeakList
    // then puts the tie-breaks back and Refetch shows the result.
    m_gexPeakList->setItemCount(mobjData->PeakList()->Count());
    SortPeakList(*m_gexPeakList, m_peakList, CurrentSortColumn());
    m_gexPeakList->Refetch();
    m_graph->DrawPeakMarkers();
    UpdateAnalyseMenu();
    m_graph->UpdateMarkerMenu();
    // Modes 1 and 2 have a heading of their own; with another mode the label stays as it was.
    const int32_t mode = mobjData->PeakListMode();
    if (QLabel* label = m_graph->lblPeakList()) {
        if (mode == 1)
            label->setText(ResText(12487));
        else if (mode == 2)
            label->setText(ResText(12488));
    }
}

void frmMeasurement::IndicateOverload(const QVariant& overload)
{
    // An empty variant converts to false and so reads as no overload.
    QString text = overload.toBool() ? QStringLiteral("OVL_ON") : QStringLiteral("OVL_OFF");
    Main().UpdateReceiverStatus(text);
}

// The box is modal, so the measurement that raised the event waits for the answer. cancel is
// written in both cases, whatever the caller passed in.
void frmMeasurement::TransducerBreak(int32_t index, bool& cancel)
{
    const QString what = mobjData ? mobjData->TransducerBreakText(index) : QString();
    const int answer = corvana::MsgBox(ResText(12483, {what}), corvana::vbOKCancel | corvana::vbDefaultButton1,
                                       modUtility::AppTitle(), this);
    cancel = answer == corvana::vbCancel;
}

void frmMeasurement::YAxisChanged(double minimum, double maximum)
{
    m_graph->YAxisChanged(minimum, maximum);
}

void frmMeasurement::FileChanged(int32_t kind, const QVariant& data)
{
    if (kind == cvdata::filechanged::TraceData) {
        // The first trace data after a wait ends the hourglass; ProcessEvents lets the new pointer
        // show before the drawing starts.
        if (PointerIsHourglass()) {
            SetPointers(false);
            ProcessEvents();
        }
        // The data is a list of first point, last point and block, for example 100, 149 and the
        // block between them. value() gives a default for a missing element, so a short list
        // yields 0 and not an out-of-range access.
        const QVariantList parts = data.toList();
        const int32_t first = parts.value(0).toInt();
        const int32_t last = parts.value(1).toInt();
        const cvdata::CvScanData block = parts.value(2).value<cvdata::CvScanData>();
        // block is a local variable, so the pointer passed is valid for the duration of this call
        // and no longer.
        m_graph->UpdateTraces(first, last, &block);
        m_graph->FollowMarker();
        return;
    }
    // A kind other than trace data is not expected: it is recorded in the window's error
    // collection and shown to the user.
    const auto item = Errors()->Add(kCallbackErrorNumber, FormName() + QStringLiteral(".ICvCallBack_FileChanged"),
                                    QString(), QString());
    corvana::MsgBox(modUtility::GetDataErrorText(*item), corvana::vbOKOnly | corvana::vbExclamation,
                    windowTitle() + QStringLiteral(" - ") + modUtility::ProgramErrorTitle(), this);
}

int32_t frmMeasurement::CurrentSortColumn()
{
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no argument, and hides the namespace function.
    return measurement::CurrentSortColumn(*m_gexPeakList);
}

void frmMeasurement::PlotLimitLines()
{
    m_graph->PlotLimitLines();
}

void frmMeasurement::MarkerSettings()
{
    m_graph->MarkerSettings();
}

void frmMeasurement::ViewYAxisScale()
{
    m_graph->ViewYAxisScale();
}

// --- registration ---------------------------------------------------------

void registerMeasurementWindows()
{
    auto& factory = docwindow::windowFactory();
    // The second argument is the MDI flag under which the factory finds the maker: false leads to
    // frmMeasurement, true to frmMeasurementMDI.
    factory.Register(modUtility::dtMeasurement, false, [](docwindow::IMainWindow& main, QWidget* parent) {
        return static_cast<docwindow::IDocumentWindow*>(new frmMeasurement(main, parent));
    });
    factory.Register(modUtility::dtMeasurement, true, [](docwindow::IMainWindow& main, QWidget* parent) {
        return static_cast<docwindow::IDocumentWindow*>(new frmMeasurementMDI(main, parent));
    });
}
