// Pane layout, the View items of the panes and the splitter bar.
#include "ScanGraph.h"

#include "SplitterBar.h"

#include <ChartWidget.h>
#include <Grid.h>
#include <IMainWindow.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>

namespace scangraph {

namespace {

// The legends beside the plot, from the top down.
const char* const kLegendIds[] = {"LIMIT_ID", "TDR_ID", "TRACE_ID", "REF_TRACE_ID"};

// Rows up to the last one that holds a text: the rows below it are empty
// boxes.
int UsedRows(const corvana::chart::ChartObject& o)
{
    for (int r = o.RowCount() - 1; r >= 0; --r)
        for (int col = 0; col < o.ColumnCount(); ++col)
            if (!o.CellText(col, r).isEmpty())
                return r + 1;
    return 0;
}

int Px(double twips) { return RoundHalfEven(twips / kTwipsPerPixel); }

QRect PxRect(const QRect& twips)
{
    return QRect(Px(twips.left()), Px(twips.top()), Px(twips.width()), Px(twips.height()));
}

QLine PxLine(const QLine& twips)
{
    return QLine(Px(twips.x1()), Px(twips.y1()), Px(twips.x2()), Px(twips.y2()));
}

QRect TwipsRect(const QRect& px)
{
    return QRect(px.left() * kTwipsPerPixel, px.top() * kTwipsPerPixel, px.width() * kTwipsPerPixel,
                 px.height() * kTwipsPerPixel);
}

} // namespace

QWidget* ScanGraph::OuterWidget() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(m_form->parentWidget()))
        return sub;
    return m_form->window();
}

PaneInput ScanGraph::CurrentPaneInput() const
{
    PaneInput in;
    in.innerWidth = m_form->width() * kTwipsPerPixel;
    in.innerHeight = m_form->height() * kTwipsPerPixel;
    const QWidget* outer = OuterWidget();
    const QSize outerPx = outer->isWindow() ? outer->frameGeometry().size() : outer->size();
    const QSize frame = outerPx - m_form->size();
    in.outerWidth = (m_form->width() + frame.width()) * kTwipsPerPixel;
    in.outerHeight = (m_form->height() + frame.height()) * kTwipsPerPixel;
    const Qt::WindowStates st = outer->windowState();
    in.state = (st & Qt::WindowMinimized) ? FormState::Minimized
               : (st & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? FormState::Maximized
                                                                      : FormState::Normal;
    in.mainMinimized = m_host.MainWindow().IsMinimized();
    in.mdi = m_s.mblnMDI;
    in.splitMode = m_s.mlngSplitMode;
    in.splitX = m_s.mdblSplitX;
    in.splitY = m_s.mdblSplitY;
    in.viewScanGraph = Checked("mnuViewScanGraph");
    in.viewPeakList = Checked("mnuViewPeakList");
    in.bound = m_host.Measurement() != nullptr;
    return in;
}

void ScanGraph::ArrangeNow(bool replot)
{
    const PaneInput in = CurrentPaneInput();
    const PaneLayout L = ArrangePaneGeometry(in);

    if (L.minimumOuter) {
        // The window keeps the least size from now on; the size change
        // raises a resize event, which asks for a further layout.
        QWidget* outer = OuterWidget();
        const QSize frame = QSize(int(in.outerWidth - in.innerWidth), int(in.outerHeight - in.innerHeight)) / kTwipsPerPixel;
        const QSize least(Px(5745), Px(5235));
        if (outer->isWindow())
            outer->setMinimumSize(least - frame);
        else
            outer->setMinimumSize(least);
    }
    if (!L.laidOut)
        return;

    corvana::IGrid& grid = m_host.gexPeakList();
    QWidget* gridWidget = grid.widget();
    if (in.bound)
        m_chart->setVisible(L.chartVisible);
    gridWidget->setVisible(L.gridVisible);
    const Qt::FocusPolicy tab = L.tabStops ? Qt::StrongFocus : Qt::ClickFocus;
    m_chart->setFocusPolicy(tab);
    m_picDrag->setFocusPolicy(tab);
    m_picPeakList->setFocusPolicy(tab);
    m_picDrag->setVisible(L.dragVisible);

    if (L.picPeakList)
        m_picPeakList->setGeometry(PxRect(*L.picPeakList));
    if (L.picPeakListTop)
        m_picPeakList->move(m_picPeakList->x(), Px(*L.picPeakListTop));
    if (L.chart)
        m_chart->setGeometry(PxRect(*L.chart));
    if (L.lblScanGraph)
        m_lblScanGraph->setGeometry(PxRect(*L.lblScanGraph));
    if (L.lblPeakList)
        m_lblPeakList->setGeometry(PxRect(*L.lblPeakList));
    if (L.gexPeakList)
        gridWidget->setGeometry(PxRect(*L.gexPeakList));
    if (L.picDrag)
        m_picDrag->setGeometry(PxRect(*L.picDrag));
    if (L.dragOutOfSight)
        m_picDrag->move(Px(L.dragOutOfSight->x()), Px(L.dragOutOfSight->y()));
    if (L.shaDrag0 && L.shaDrag1)
        static_cast<SplitterBar*>(m_picDrag)->setLines(PxLine(*L.shaDrag0), PxLine(*L.shaDrag1));
    m_picPeakList->setVisible(true);
    m_lblScanGraph->setVisible(in.viewScanGraph);
    if (L.peakListToBack) {
        m_picPeakList->lower();
        m_chart->raise();
        m_lblScanGraph->raise();
    } else {
        m_picPeakList->raise();
    }
    // The pane size is recorded while both panes show (the pane's resize
    // event of the design).
    if (L.recordSplitX && L.recordSplitY) {
        m_s.mdblSplitX = *L.recordSplitX;
        m_s.mdblSplitY = *L.recordSplitY;
    }
    if (m_host.IsActiveChild()) {
        if (L.focusChart)
            m_chart->setFocus(Qt::OtherFocusReason);
        if (L.focusGrid)
            grid.SetFocus();
    }

    // 9. The chart's text objects and plot area, in pixels.
    if (in.viewScanGraph && m_s.mblnGraphPlotted)
        LayOutPlot();

    // 10. Replot.
    if (replot && in.viewScanGraph) {
        PlotScanGraph();
        BuildTraceSegmentsNow();
        UpdateTracesNow(0, -1, nullptr);
    }
}

void ScanGraph::LayOutPlot()
{
    using namespace corvana::chart;
    ChartControl& c = *m_chart;
    PlotInput p;
    p.chartWidthTwips = m_chart->width() * kTwipsPerPixel;
    p.chartHeightTwips = m_chart->height() * kTwipsPerPixel;
    ChartObject* limit = c.Objects().Find(QStringLiteral("LIMIT_ID"));
    ChartObject* markers = c.Objects().Find(QStringLiteral("MARKERS"));
    ChartObject* unit = c.Objects().Find(QStringLiteral("Y_AXIS_UNIT"));
    p.hasObjects = c.Objects().Count() > 0 && limit && markers && unit;
    if (p.hasObjects) {
        FitTextTables();
        p.legendsShown = limit->Visible();
        for (const char* id : kLegendIds)
            if (const ChartObject* o = c.Objects().Find(QString::fromLatin1(id)))
                p.limitLegendWidth = std::max(p.limitLegendWidth, o->Rect().CurrentSize().Width());
        p.markerRows = markers->RowCount();
        p.markerHeight = markers->Rect().CurrentSize().Height();
        p.marker1Enabled = m_s.mobjMarkers.count() >= 1 && m_s.mobjMarkers.Item(1).Enabled();
        unit->SetWidth(2 * unit->CellText(0, 0).size());
        const ChartSize un = unit->Rect().NeededSize();
        p.unitNeeded = QSize(un.Width(), un.Height());
        const ChartSize mn = markers->Rect().NeededSize();
        p.markersNeeded = QSize(mn.Width(), mn.Height());
    }
    const PlotLayout L = ArrangePlotGeometry(p);
    if (p.hasObjects) {
        if (L.clearTuneCells) {
            const auto m = m_host.Measurement();
            markers->SetCellText(6, 0, QString());
            markers->SetCellText(6, 1, QString());
            const int traces = m ? m->TraceCount() : 0;
            for (int r = 2; r <= traces + 1; ++r) {
                markers->SetCellText(6, r, QString());
                markers->SetCellText(7, r, QString());
            }
        }
        unit->Rect().Position().Set(L.unitPosition.x(), L.unitPosition.y());
        unit->Rect().Size().Set(L.unitSize.width(), L.unitSize.height());
        markers->Rect().Size().Set(L.markersSize.width(), L.markersSize.height());
        markers->Rect().Position().Set(L.markersPosition.x(), L.markersPosition.y());
    }
    c.Layout().PlotRect().Position().Set(L.plotPosition.x(), L.plotPosition.y());
    c.Layout().PlotRect().Size().Set(L.plotSize.width(), L.plotSize.height());
    // The legends hang from the plot's height: fitted once it is placed.
    // Where none of them is left, the plot takes their room.
    if (p.hasObjects && p.legendsShown && !FitLegendHeights()) {
        p.legendsShown = false;
        const PlotLayout wide = ArrangePlotGeometry(p);
        c.Layout().PlotRect().Size().Set(wide.plotSize.width(), wide.plotSize.height());
    }
}

// The legends hang beside the plot at fixed shares of its height, so in a
// low chart they reach past its bottom edge and over each other.  Where they
// do, they lose their empty rows, and a legend that still does not stand
// whole, below the one above it and inside the chart, is hidden.  Returns
// whether a legend still shows.
bool ScanGraph::FitLegendHeights()
{
    using namespace corvana::chart;
    ChartControl& c = *m_chart;
    const int chartH = m_chart->height();
    std::vector<ChartObject*> legends;
    for (const char* id : kLegendIds)
        if (ChartObject* o = c.Objects().Find(QString::fromLatin1(id)); o && o->Visible())
            legends.push_back(o);
    auto fits = [&] {
        int above = -1;
        for (const ChartObject* o : legends) {
            const QRect r = c.ObjectRectPixels(*o);
            if (r.top() <= above || r.bottom() >= chartH)
                return false;
            above = r.bottom();
        }
        return true;
    };
    if (fits())
        return !legends.empty();
    m_tablesGaveWay = true;
    for (ChartObject* o : legends) {
        const int used = std::max(1, UsedRows(*o));
        if (used >= o->RowCount())
            continue;
        // A fixed size as high as the used rows (the table shows the rows
        // that fit it), at the width it has.
        const int chars = o->Width();
        const int width = o->Rect().CurrentSize().Width();
        o->SetSizeMode(0);
        o->SetWidth(chars);
        o->Rect().Size().Set(width, used * o->RowHeight() + 1);
    }
    bool shown = false;
    int above = -1;
    for (ChartObject* o : legends) {
        const QRect r = c.ObjectRectPixels(*o);
        if (r.top() <= above || r.bottom() >= chartH) {
            o->SetVisible(false);
            continue;
        }
        above = r.bottom();
        shown = true;
    }
    return shown;
}

// The plot keeps a usable width: where the chart is too narrow for it and
// the legends beside it, the legends give way first, narrower (their texts
// end in "..."), then hidden; the marker readout above the plot, when wider
// than the chart, narrows its empty columns.  Runs from the legends' full
// width each time, so a wider chart shows them whole again.
void ScanGraph::FitTextTables()
{
    using namespace corvana::chart;
    ChartControl& c = *m_chart;
    const int chartW = m_chart->width();
    int unitW = 0;
    if (ChartObject* unit = c.Objects().Find(QStringLiteral("Y_AXIS_UNIT"))) {
        unit->SetWidth(2 * unit->CellText(0, 0).size());
        unitW = unit->Rect().NeededSize().Width() + 10;
    }
    std::vector<ChartObject*> legends;
    for (const char* id : kLegendIds)
        if (ChartObject* o = c.Objects().Find(QString::fromLatin1(id)))
            legends.push_back(o);
    auto widest = [&] {
        int w = 0;
        for (const ChartObject* o : legends)
            w = std::max(w, o->Rect().CurrentSize().Width());
        return w;
    };
    auto setWidth = [&](int sizeMode, int chars) {
        for (ChartObject* o : legends) {
            o->SetVisible(true);
            o->SetSizeMode(sizeMode);
            o->SetWidth(chars);
            o->Rect().Size().Set(0, 0); // no height left from FitLegendHeights
        }
    };
    // Back to the full width unless the legends have it (the replot puts
    // them there): a change of a table costs its measuring again.
    bool full = true;
    for (const ChartObject* o : legends)
        full = full && o->Visible() && o->SizeMode() == 4;
    if (!full)
        setWidth(4, m_legendChars);
    const int room = chartW - unitW - kMinPlotWidth - 30;
    m_tablesGaveWay = false;
    if (widest() > room) {
        m_tablesGaveWay = true;
        int chars = m_legendChars;
        setWidth(0, chars);
        while (chars > kMinLegendChars && widest() > room)
            setWidth(0, --chars);
        if (widest() > room)
            for (ChartObject* o : legends)
                o->SetVisible(false);
    }
    if (ChartObject* markers = c.Objects().Find(QStringLiteral("MARKERS"))) {
        if (m_readoutNarrowed)
            markers->SetWidth(72);
        m_readoutNarrowed = markers->Rect().NeededSize().Width() > chartW - unitW;
        if (m_readoutNarrowed) {
            markers->SetWidth(markers->ColumnCount());
            m_tablesGaveWay = true;
        }
    }
}

// ---- View items ----------------------------------------------------------

void ScanGraph::mnuViewScanGraph_Click()
{
    // The item toggled its own check mark when it was triggered.
    if (!Checked("mnuViewScanGraph") && !Checked("mnuViewPeakList"))
        Item("mnuViewPeakList")->setChecked(true);
    ArrangePanes(true);
}

void ScanGraph::mnuViewPeakList_Click()
{
    if (!Checked("mnuViewScanGraph") && !Checked("mnuViewPeakList"))
        Item("mnuViewScanGraph")->setChecked(true);
    ArrangePanes(true);
}

void ScanGraph::mnuViewSplitHorizontal_Click()
{
    m_s.mlngSplitMode = 1;
    Item("mnuViewSplitHorizontal")->setVisible(false);
    Item("mnuViewSplitVertical")->setVisible(true);
    m_s.mdblSplitY = m_form->height() * kTwipsPerPixel / 2.0;
    m_picDrag->setCursor(Qt::SplitVCursor);
    ArrangePanes(true);
}

void ScanGraph::mnuViewSplitVertical_Click()
{
    m_s.mlngSplitMode = 0;
    Item("mnuViewSplitHorizontal")->setVisible(true);
    Item("mnuViewSplitVertical")->setVisible(false);
    m_s.mdblSplitX = m_form->width() * kTwipsPerPixel / 2.0;
    m_picDrag->setCursor(Qt::SplitHCursor);
    ArrangePanes(true);
}

// ---- Splitter ------------------------------------------------------------

void ScanGraph::MovePane(const QRect& twips)
{
    m_picPeakList->setGeometry(PxRect(twips));
    if (m_picPeakList->isVisibleTo(m_form) && m_chart->isVisibleTo(m_form)) {
        m_s.mdblSplitX = twips.width();
        m_s.mdblSplitY = twips.height();
    }
}

QRect ScanGraph::PaneTwips() const
{
    return TwipsRect(m_picPeakList->geometry());
}

bool ScanGraph::SplitterEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_s.mblnSplitterDrag = true;
        return true;
    case QEvent::MouseMove: {
        if (m_inSplitterMove)
            return true;
        m_inSplitterMove = true;
        if (m_s.mblnSplitterDrag) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint() * kTwipsPerPixel;
            const bool side = m_s.mlngSplitMode == 0;
            const double inner = (side ? m_form->width() : m_form->height()) * kTwipsPerPixel;
            if (auto r = MoveSplitter(PaneTwips(), m_s.mlngSplitMode, side ? pos.x() : pos.y(), inner, SplitterWay::Mouse))
                MovePane(*r);
            ProcessEvents();
            ArrangePanes(false);
        }
        m_inSplitterMove = false;
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_s.mblnSplitterDrag = false;
        ArrangePanes(true);
        if (m_s.mobjActivePane)
            m_s.mobjActivePane->setFocus(Qt::OtherFocusReason);
        else
            m_host.gexPeakList().SetFocus();
        return true;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
            return false;   // focus moves on as from any control
        if (m_inSplitterKey)
            return true;   // discarded
        m_inSplitterKey = true;
        const bool side = m_s.mlngSplitMode == 0;
        int s = 0;
        bool pass = false;
        switch (k->key()) {
        case Qt::Key_Left: side ? void(s = -60) : void(pass = true); break;
        case Qt::Key_Right: side ? void(s = 60) : void(pass = true); break;
        case Qt::Key_Up: side ? void(pass = true) : void(s = -60); break;
        case Qt::Key_Down: side ? void(pass = true) : void(s = 60); break;
        case Qt::Key_F1: pass = true; break;
        default: break;
        }
        if (s != 0) {
            const double inner = (side ? m_form->width() : m_form->height()) * kTwipsPerPixel;
            if (auto r = MoveSplitter(PaneTwips(), m_s.mlngSplitMode, s, inner, SplitterWay::Keys))
                MovePane(*r);
            ProcessEvents();
            ArrangePanes(false);
        }
        m_inSplitterKey = false;
        return !pass;
    }
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) {
            ArrangePanes(true);
            return false;
        }
        return true;
    }
    case QEvent::FocusIn:
        SetDragFocusLook(true);
        return false;
    case QEvent::FocusOut:
        SetDragFocusLook(false);
        return false;
    default:
        return false;
    }
}

} // namespace scangraph
