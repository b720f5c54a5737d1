/*
 * Declares an editor window that holds one shared set object and shows it through a name box, a
 * unit list, a check box and a grid. A set comes in through setData and is handed out again by
 * Data and Document, which return the same object. The controls are exposed through plain
 * accessors, so callers can drive them directly. The two styles share all their code and differ
 * only in what their constructors pass on.
 */
#pragma once
// The transducer set editor: a named list of frequency ranges, each with up
// to four transducer factor files, with the set's unit and break mode.
// frmTransSet serves the SDI and TMDI styles, frmTransSetMDI the MDI style.
#include "TransSetGrid.h"
#include "frame/EditorWindow.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;

namespace corvana {
class Grid;
}
namespace tables {
class CommitTextBox;
}

class frmTransSet : public tables::EditorWindow {
public:
    explicit frmTransSet(docwindow::IMainWindow& main, QWidget* parent = nullptr)
        : frmTransSet(main, false, QStringLiteral("frmTransSet"), parent)
    {
    }
    // Defined out of line because destroying m_sink needs the complete Sink type, which is only
    // declared here.
    ~frmTransSet() override;

    void setData(cvdata::CvPtr<cvdata::ICvDocument> document) override;
    cvdata::CvPtr<cvdata::ICvDocument> Data() const override { return mobjData; }
    cvdata::CvPtr<cvdata::ICvTransducerSet> Document() const { return mobjData; }
    // A constant answer: a caller never sees a pending inserted row here, even right after
    // InsertRow.
    bool RowInserted() const override { return false; }

    void LoadData();
    void InsertRow() override;
    void DeleteRow() override;
    // The set's change notification.
    void Notify();

    // Dereferences m_ranges unchecked, so it must not be called while that pointer is still null.
    tables::TransSetGrid& Ranges() { return *m_ranges; }
    corvana::Grid* Grid() const { return m_grid; }
    QLineEdit* txtTransSet() const { return m_txtTransSet; }
    QComboBox* cmbUnit() const { return m_cmbUnit; }
    QCheckBox* chkBreakMode() const { return m_chkBreakMode; }
    QFrame* fraScroll() const { return m_fraScroll; }
    void txtTransSet_GotFocus();
    void txtTransSet_LostFocus();

protected:
    // Both styles' public constructors end here, each with its own mdiChild flag and form name.
    frmTransSet(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent);

    void CommitControl(QWidget* control) override;
    void EditMenuRule(QWidget* active) override;
    void Resize() override;
    void ActivateWindow() override;
    void ReleaseObjects() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Sink;
    void BuildControls();
    void Hold(cvdata::CvPtr<cvdata::ICvTransducerSet> set);
    void cmbUnit_Click();
    void ShowErrors(const QString& text);

    cvdata::CvPtr<cvdata::ICvTransducerSet> mobjData;
    std::unique_ptr<Sink> m_sink;
    QFrame* m_fraScroll = nullptr;
    QLineEdit* m_txtTransSet = nullptr;
    QComboBox* m_cmbUnit = nullptr;
    QCheckBox* m_chkBreakMode = nullptr;
    corvana::Grid* m_grid = nullptr;
    // Members are destroyed in reverse order, so this goes before m_sink and mobjData.
    std::unique_ptr<tables::TransSetGrid> m_ranges;
    tables::CommitTextBox* m_nameBox = nullptr;
    bool m_filling = false;
};

class frmTransSetMDI : public frmTransSet {
public:
    explicit frmTransSetMDI(docwindow::IMainWindow& main, QWidget* parent = nullptr)
        : frmTransSet(main, true, QStringLiteral("frmTransSetMDI"), parent)
    {
    }
};
