#pragma once
// Small pieces the table editors share: quiet steps, a re-entrancy flag, the
// document of the window's kind, the unit list, the labels of the header, and
// the header text box that selects its whole text on focus and commits on
// focus loss and Enter.
#include <CorvanaError.h>
#include <CvData.h>
#include <Grid.h>

#include <QLineEdit>
#include <QObject>

#include <functional>

class QComboBox;
class QLabel;

namespace tables {

// A failure of the data component in a row read, store, add or delete ends
// that handling quietly; what was done before stays done.
template <class F>
void quietly(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}

// Sets a flag for the life of a scope (the grid's own notifications raised
// inside a row operation must not open cells half-way).
struct Busy {
    explicit Busy(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Busy() { m_flag = m_was; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    bool& m_flag;
    bool m_was;
};

// The document the main window hands over, as the window's interface T; a
// document of another kind is a type mismatch (error 13) from source.
template <class T>
cvdata::CvPtr<T> DocumentAs(const cvdata::CvPtr<cvdata::ICvDocument>& document, const QString& source)
{
    auto d = std::dynamic_pointer_cast<T>(document);
    if (!d)
        throw corvana::CorvanaError(13, QStringLiteral("Type mismatch"), source);
    return d;
}

// Fills a unit box with the units a document allows (their codes as item
// data); filling chooses nothing, the selection comes with the load.
void FillUnitBox(QComboBox* box, const cvdata::CvPtr<cvdata::ICvList>& units);

// A value typed into a cell in unitText, upper-cased for the parser (so
// lower-case prefix letters count); an empty text, or no formatter, gives
// undefined.
double ParseCell(const cvdata::CvPtr<cvdata::ICvUnits>& units, const QString& text, const QString& unitText,
                 double undefined);

// Counts the grid's rows anew (from 0 first when resetCount, so that every
// row is read again) and re-reads them.
void ReloadRows(corvana::IGrid& grid, long count, bool resetCount);

// The length of the current cell's text (0 without a current column), and
// selecting that whole text.
int CellTextLength(corvana::IGrid& grid);
void SelectCellText(corvana::IGrid& grid);

// The design settings both table grids share: rows added through the
// new-row line and deleted, cells edited, row headers, a column header
// height of 285 twips, no columns yet.
void SetUpTableGrid(corvana::IGrid& grid, const QString& name);
// A typed-text column, its caption's text id in its tag (0: none).
corvana::GridColumn& AddTextColumn(corvana::IGrid& grid, const QString& key, int captionId, int width);

// A label of a header row, its text id in its tag (0: no text).
QLabel* NewLabel(QWidget* parent, const QString& name, int id, int x, int y, int width);

// The header text box: the focus selects the whole text and a mouse
// release right after selects it again; losing the focus commits; Enter
// commits, selects again and produces no character.
class CommitTextBox : public QObject {
public:
    CommitTextBox(QLineEdit* box, std::function<void()> commit);
    // The focus-arrival step (also after a refused value).
    void GotFocus();
    void Commit() { m_commit(); }
    bool Reselect() const { return m_reselect; }
    void setReselect(bool on) { m_reselect = on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    std::function<void()> m_commit;
    bool m_reselect = false;
};

} // namespace tables
