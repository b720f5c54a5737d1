// The two dialogs as the measurement window runs them.
#include "ScanGraph.h"

#include "frmMarkerSettings.h"
#include "frmYAxisScale.h"

namespace scangraph {

void ScanGraph::MarkerSettings()
{
    const auto mp = m_host.Measurement();
    if (!mp)
        return;
    {
        frmMarkerSettings dialog(m_form->window());
        dialog.setTraceCount(int16_t(mp->TraceCount()));
        colMarkers& copies = dialog.Markers();
        copies.Clear();
        for (int i = 1; i <= 3; ++i) {
            const clsMarker& m = m_s.mobjMarkers.Item(i);
            clsMarker& d = copies.Add(QString::number(i));
            d.setEnabled(m.Enabled());
            d.setTrace(m.Trace());
            d.setDelta(m.Delta());
            d.setCoupled(m.Coupled());
            d.setLocked(m.Locked());
        }
        ExecDialog(dialog);
        if (dialog.Tag() == QLatin1String("OK")) {
            const bool markerOneWasOn = m_s.mobjMarkers.Item(1).Enabled();
            for (int16_t i = 1; i <= 3; ++i) {
                const clsMarker& d = copies.Item(i);
                clsMarker& m = m_s.mobjMarkers.Item(i);
                if (d.Enabled() && !m.Enabled())
                    m.setFrequency(m_s.mobjMarkers.Item(1).Frequency());   // a new marker starts at marker 1
                m.setEnabled(d.Enabled());
                m.setTrace(d.Trace());
                m.setDelta(d.Delta());
                m.setCoupled(d.Coupled());
                m.setLocked(d.Locked());
                if (m.Enabled()) {
                    MoveMarker(m.Frequency(), i);
                } else {
                    HideMarker(i);
                    if (i == m_s.mintActiveMarker)
                        m_s.mintActiveMarker = 1;
                }
            }
            // Marker 1 decides how many readout rows stand above the plot:
            // lay the plot out now, not at the next resize, so that the
            // readout shows whole (or the plot takes the room back).
            if (m_s.mobjMarkers.Item(1).Enabled() != markerOneWasOn)
                ArrangePanes(false);
        }
    }
    UpdateMarkerMenu();
    SetFormPointer();
    ProcessEvents();
}

void ScanGraph::ViewYAxisScale()
{
    const auto mp = m_host.Measurement();
    if (!mp)
        return;
    frmYAxisScale dialog;
    dialog.setData(mp);
    ExecDialog(dialog);
}

} // namespace scangraph
