#pragma once
// The points grid of the frequency list, limit line and transducer factor
// editors: one grid row per point of the document's point list, read and
// stored through the grid's unbound events, with the row limit, adding
// through the new-row line, inserting and deleting points and the editing
// guards the three editors share.  The second column is a detector code
// (frequency list) or a level (limit line, transducer factor).
#include <CvData.h>
#include <Grid.h>

#include <QString>

#include <functional>

namespace tables {

enum class PointValueKind { Detector, Level };

class PointGrid {
public:
    // The grid gets its columns and fixed settings here: name (the settings
    // section of its widths), the two columns' keys and caption text ids.
    PointGrid(corvana::IGrid& grid, PointValueKind kind, const QString& name, int freqCaptionId,
              const QString& valueKey, int valueCaptionId);

    // What the grid edits.  document: validated after a typed frequency;
    // points: its point list; units: the window's formatter.
    void Bind(cvdata::CvPtr<cvdata::ICvDocument> document, cvdata::CvPtr<cvdata::ICvPointList> points,
              cvdata::CvPtr<cvdata::ICvUnits> units);
    void Release();
    // The level column's unit text (the document unit's name).
    void setLevelUnitText(std::function<QString()> unitText) { m_levelUnitText = std::move(unitText); }
    // A right-button press on the grid.
    void setPopupMenu(std::function<void()> popup) { m_popup = std::move(popup); }
    // The detector codes 0..highest with their texts (frequency list).
    void SetDetectorCodes(int highest);
    // The grid's row count from the list, then every row read again.
    void LoadRows(bool resetCount = false);

    void InsertRow();
    void DeleteRow();
    // Adds shift to every point's value (points without one keep none); the
    // grid's current row ends on the last point.  What was shifted before a
    // failure stays shifted.
    void ShiftValues(double shift);
    // The grid loses the focus (ends its pending row edit).
    void LostFocus();

    bool RowInserted() const { return m_rowInserted; }
    int InsertedRow() const { return m_insertedRow; }
    corvana::IGrid& Grid() { return m_grid; }
    cvdata::CvPtr<cvdata::ICvPointList> Points() const { return m_points; }

    // The typed text of a frequency or level, upper-cased and parsed
    // (UndefinedValue for an empty or unreadable text).
    double ParseFrequency(const QString& text) const;
    double ParseLevel(const QString& text) const;

private:
    void ReadData(long row, corvana::GridRowData& values);
    void StoreData(long row, corvana::GridRowData& values);
    void BeforeColEdit(int col, corvana::GridRetBoolean& cancel);
    void BeforeColUpdate(long row, int col, corvana::GridRetBoolean& cancel);
    void AfterColEdit();
    void AddNew(corvana::GridRowData& values);
    void OpenCurrentCell();
    bool Validate();
    double Undefined() const;

    corvana::IGrid& m_grid;
    PointValueKind m_kind;
    cvdata::CvPtr<cvdata::ICvDocument> m_document;
    cvdata::CvPtr<cvdata::ICvPointList> m_points;
    cvdata::CvPtr<cvdata::ICvUnits> m_units;
    std::function<QString()> m_levelUnitText;
    std::function<void()> m_popup;

    bool m_rowInserted = false;
    int m_insertedRow = 0;
    bool m_pointAdded = false;
    bool m_widthsChanged = false;
    bool m_busy = false;
};

} // namespace tables
