#pragma once
// Marker > Settings...: one row per marker, one column per switch.  The
// dialog edits its own copies of the markers; ScanGraph::MarkerSettings
// takes them over only when the dialog ends with "OK" in its Tag.
#include "clsMarker.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;

namespace corvana {
class IGrid;
}

namespace scangraph {

class frmMarkerSettings : public QDialog {
public:
    // `grid`: the grid to use in place of a new grid widget (tests); it
    // must outlive the dialog.
    explicit frmMarkerSettings(QWidget* parent = nullptr, corvana::IGrid* grid = nullptr);
    ~frmMarkerSettings() override;

    colMarkers& Markers();
    int16_t TraceCount() const { return m_traceCount; }
    void setTraceCount(int16_t count) { m_traceCount = count; }
    // "OK" after OK, "Cancel" after Cancel, "" otherwise.
    const QString& Tag() const { return m_tag; }

    corvana::IGrid& gexSettings() { return *m_grid; }
    QWidget* picMask(int index) const { return m_mask[index]; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

    // Handlers of the design.
    void Form_Activate();
    void cmdOK_Click();
    void cmdCancel_Click();
    void reject() override;   // Escape and the close box act as Cancel

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpGrid();
    void FitColumns();
    void AfterChange();
    void MouseDown(int x, int y);
    struct Cell {
        long row = 0;
        int col = 0;
    };
    Cell NextEditableCell(long row, int position) const;

    std::unique_ptr<colMarkers> m_markers;
    int16_t m_traceCount = 0;
    QString m_tag;
    Cell m_lastCell;
    std::unique_ptr<corvana::IGrid> m_ownGrid;
    corvana::IGrid* m_grid = nullptr;
    QLabel* m_lblMarkers = nullptr;
    QWidget* m_mask[2] = {nullptr, nullptr};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace scangraph
