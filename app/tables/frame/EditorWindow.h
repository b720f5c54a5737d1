#pragma once
// The frame the editor windows share (the table editors and the scan setup
// editor): the members of the document window contract as an editor answers
// them, its load, activation and unload, saving with the save question and
// the validity check, the caption from the file name, the commit of the
// active control, and the File, Edit, View, Window and Help menus.  A window
// derives from it, builds its controls, then calls EditorLoad with its own
// load steps.
#include "EditorLayout.h"

#include <DocumentWindowBase.h>
#include <modControlLayout.h>

#include <CvData.h>

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace tables {

// What differs between the editors.
struct EditorKind {
    int32_t docType = 0;            // modUtility::DocType
    int captionTextId = 0;          // the form's tag until load
    int saveQuestionTextId = 0;
    // The flag the window passes to the document's Validate; std::nullopt
    // for the call without it (scan setup).
    std::optional<bool> validateFlag;
    bool clearErrorsAfterInvalid = false;   // scan setup
    bool saveWithOption = false;            // Save(path, 0): scan setup
    bool shiftLevel = false;                // Edit > Shift Level (limit line)
};

class EditorWindow : public docwindow::DocumentWindowBase {
public:
    // formName: the class name the window goes by ("frmFreqListMDI"); its
    // object name, and the event-log source of its saves.
    EditorWindow(docwindow::IMainWindow& main, const EditorKind& kind, bool mdiChild, const QString& formName,
                 QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Contract members.
    cvdata::CvPtr<cvdata::ICvErrors> Errors();
    virtual bool RowInserted() const { return m_rowInserted; }
    void OkToUnload(bool& cancel) override;
    void UpdateToolbar(bool visible);
    void ToolBarButtonClick(QAction* button) override;
    void ToolBarButtonMenuClick(QAction* /*buttonMenu*/) override {}
    bool IsValid();

    // Saves, asking for a name when the document has none or saveAs; true
    // when the file was written.
    bool FileSave(bool saveAs);
    void SetCaptionFromFile(const QString& fileName);
    // After a load: the caption from the document's file, the file in the
    // window's tag, and the main window's tab brought up to date.
    void ShowFileName(const QString& fileName);
    // Commits the edit in the active control (a listed text box or a grid).
    void CommitActiveControl();
    // The named control that has (or last had) the focus inside the window:
    // a grid for any of its inner widgets; nullptr when none.
    QWidget* ActiveControl() const;

    const EditorKind& Kind() const { return m_kind; }
    QString FormName() const { return m_formName; }
    cvdata::CvPtr<cvdata::ICvUnits> Units() const { return m_units; }
    ControlLayout& Layout() { return m_layout; }
    // A menu item by its name ("mnuEditInsertRow"), nullptr when the window has none.
    QAction* MenuItem(const QString& name) const { return m_itemsByName.value(name); }
    QMenu* mnuEdit() const { return m_mnuEdit; }
    // Opening the Edit menu: sets its items' enabled states.
    void mnuEdit_Click();
    // Whether a load step failed (the factory then drops the window), also
    // one whose error came without a text.
    bool LoadFailed() const { return m_loadFailed; }
    QString LoadError() const { return m_loadError; }

    // The caption rule: "<kind name> - <file name without its last four
    // characters>"; a name of four characters or fewer is kept whole.
    static QString CaptionFor(const QString& kindName, const QString& fileName);

protected:
    // The window's own steps of the load (the document, its controls, the
    // grids' widths), run after the frame's; an exception ends the load.
    void EditorLoad(const std::function<void()>& windowSteps);
    void setRowInserted(bool inserted) { m_rowInserted = inserted; }

    // Hooks of the window.
    // Commits a control that CommitActiveControl found active (a listed text
    // box's focus-loss handler, a grid's lost-focus handler).
    virtual void CommitControl(QWidget* /*control*/) {}
    // The Edit menu's rule for the active control.
    virtual void EditMenuRule(QWidget* /*active*/) {}
    virtual void InsertRow() {}
    virtual void DeleteRow() {}
    virtual void ShiftLevel() {}
    // The row pass and the grid height (LayoutControls runs them).
    virtual void Resize() {}

    void FinishEdit() override { CommitActiveControl(); }
    void ReleaseObjects() override;
    void LayoutControls() override { Resize(); }

    // Lengths of the window in twips: the inner size, and the outer height
    // (the inner one plus what a window frame adds).
    int InnerWidthTwips() const;
    int InnerHeightTwips() const;
    int OuterHeightTwips() const;

    // The table editors' resize: the grid reaches down to the window's
    // bottom, the scrolling frame covers the window, then the row pass in
    // the given style.  Each step runs on its own; a failing one is passed
    // over.
    void ResizeTableRows(QWidget* grid, QWidget* scrollFrame, RowStyle style,
                         const std::function<void(ILayoutControl&)>& afterControl = {});

private:
    void CreateMenus();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, int id);
    QMenu* AddMenu(const char* name, const QString& caption, int id);

    EditorKind m_kind;
    QString m_formName;
    cvdata::CvPtr<cvdata::ICvErrors> m_errors;
    cvdata::CvPtr<cvdata::ICvUnits> m_units;
    ControlLayout m_layout;
    bool m_rowInserted = false;
    bool m_loadFailed = false;
    QString m_loadError;
    QMenu* m_mnuFile = nullptr;
    QMenu* m_mnuEdit = nullptr;
    QMenu* m_mnuView = nullptr;
    QMenu* m_mnuWindow = nullptr;
    QMenu* m_mnuHelp = nullptr;
    QMap<QString, QAction*> m_itemsByName;
};

// The data errors of a document, each followed by two line breaks, as the
// editors show them.
QString DataErrorsText(const cvdata::ICvErrors& errors);

// The description of error 457, a file that already stands in a list (a
// trace's limit lines, a set range's factor files): the file's name (as the
// grid shows it), two line breaks, the name again, so that text 20457 names
// the file.
QString DuplicateFileDescription(const QString& path);

} // namespace tables
