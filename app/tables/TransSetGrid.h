#pragma once
// The ranges grid of the transducer set editor: one row per range of the
// set, the start and stop frequencies typed with units, up to four factor
// files chosen through the file dialog behind each factor cell, a parking
// column the current cell moves to when the grid loses the focus, and
// adding and deleting ranges through the grid.
#include <CvData.h>
#include <Grid.h>

#include <QString>

#include <functional>
#include <vector>

class CommonDialog;

namespace tables {

class TransSetGrid {
public:
    // What the grid needs of its window.
    struct Window {
        std::function<CommonDialog&()> dialog;                     // the main window's dlgCommon
        std::function<void(const QString& text)> showErrors;       // exclamation box titled with the caption
        std::function<cvdata::CvPtr<cvdata::ICvErrors>()> errors;  // the window's own collection
        std::function<void()> popupMenu;                           // the Edit menu as a pop-up
        std::function<void()> restoreFocus;                        // after errors: the control active before
        std::function<void()> busyCursor;                          // hourglass on, events run
        std::function<void()> normalCursor;
    };

    TransSetGrid(corvana::IGrid& grid, Window window);

    void Bind(cvdata::CvPtr<cvdata::ICvTransducerSet> set, cvdata::CvPtr<cvdata::ICvUnits> units);
    void Release();
    void LoadRows(bool resetCount = false);
    // The grid lost the focus (its pending edit is written, the current cell parks).
    void LostFocus();
    // A factor cell's button (column index 3 to 6).
    void FactorButton(int column);

    int EditColumn() const { return m_editColumn; }
    bool FactorEdit() const { return m_factorEdit; }
    double ParseFrequency(const QString& text) const;

private:
    void ReadData(long row, corvana::GridRowData& values);
    void StoreData(long row, corvana::GridRowData& values);
    void BeforeColEdit(int col, corvana::GridRetBoolean& cancel);
    void BeforeColUpdate(long row, int col);
    void AfterColEdit(int col);
    void AddNew(corvana::GridRowData& values);
    void DeleteRange(long row);
    // UpdateRange, remembering every edge of another range it moved.
    bool UpdateRange(int32_t row, int column);
    void RestoreNeighbours(long deletedRow);
    void KeyDown(int& key);
    void OpenCurrentCell();
    void ShowSetErrors();
    double Undefined() const;

    corvana::IGrid& m_grid;
    Window m_window;
    cvdata::CvPtr<cvdata::ICvTransducerSet> m_set;
    cvdata::CvPtr<cvdata::ICvUnits> m_units;
    bool m_rangeAdded = false;
    // An edge of a neighbouring range the set moved for the range `cause`.
    struct Adjustment {
        int32_t cause;
        int32_t range;
        bool stop;
        double from;
        double to;
    };
    std::vector<Adjustment> m_adjustments;
    bool m_factorEdit = false;
    int m_editColumn = 0;
    long m_refusedRow = 0;
    int m_refusedColumn = 0;
    bool m_widthsChanged = false;
    bool m_busy = false;
};


} // namespace tables
