#pragma once
// The window of the three point-table editors (frequency list, limit line,
// transducer factor): the editor frame, the header of the two level tables
// (title, unit, interpolation), the points grid and the binding of the
// document.  frmFreqList, frmLimitLine and frmTransFactor configure it.
#include "PointGrid.h"
#include "frame/EditorWindow.h"

#include "TableHelpers.h"

#include <CvData.h>

#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace corvana {
class Grid;
}

namespace tables {

class CommitTextBox;

// The members of a point-table document the window uses, whatever its interface.
struct PointDocument {
    cvdata::CvPtr<cvdata::ICvDocument> document;
    cvdata::CvPtr<cvdata::ICvPointList> points;
    int detectorCodes = -1;   // frequency list: the highest detector code
    // Level tables only.
    std::function<QString()> title;
    std::function<void(const QString&)> setTitle;
    std::function<int32_t()> unit;
    std::function<void(int32_t)> setUnit;
    std::function<int32_t()> interpolation;
    std::function<void(int32_t)> setInterpolation;
    std::function<cvdata::CvPtr<cvdata::ICvList>()> allowedUnits;
};

// The document's members for a limit line or a transducer factor.
template <class T>
PointDocument LevelDocument(const cvdata::CvPtr<T>& d)
{
    PointDocument p;
    p.document = d;
    p.points = d->Points();
    p.title = [d] { return d->Title(); };
    p.setTitle = [d](const QString& t) { d->setTitle(t); };
    p.unit = [d] { return d->Unit(); };
    p.setUnit = [d](int32_t u) { d->setUnit(u); };
    p.interpolation = [d] { return d->Interpolation(); };
    p.setInterpolation = [d](int32_t m) { d->setInterpolation(m); };
    p.allowedUnits = [d] { return d->AllowedUnits(); };
    return p;
}

// What differs between the three editors.
struct PointTableConfig {
    PointValueKind valueKind = PointValueKind::Detector;
    QString gridName;          // gexFreqList ...
    int freqCaptionId = 0;
    QString valueKey;          // "Detect", "Limit", "Factor"
    int valueCaptionId = 0;
    int dataLabelId = 0;       // lblData
    bool header = false;       // title, unit and interpolation
    QString titleLabelName;    // lblLimitLine, lblTransFactor
    int titleLabelId = 0;
    int unitLabelId = 0;
    int interpolationLabelId = 0;
    // A new, empty document of the kind with the initial values.
    std::function<PointDocument()> newDocument;
    // The window's document from one the main window hands over (throws
    // when it is of another kind).
    std::function<PointDocument(cvdata::CvPtr<cvdata::ICvDocument>)> fromDocument;
};

// What sets the two level tables (limit line, transducer factor) apart.
struct LevelTableIds {
    int32_t docType = 0;
    int captionTextId = 0;
    int saveQuestionTextId = 0;
    bool shiftLevel = false;
    QString formName;          // frmLimitLine, frmTransFactor
    QString gridName;
    int freqCaptionId = 0;
    QString valueKey;
    int valueCaptionId = 0;
    int dataLabelId = 0;
    QString titleLabelName;
    int titleLabelId = 0;
    int unitLabelId = 0;
    int interpolationLabelId = 0;
};

EditorKind LevelTableKind(const LevelTableIds& ids);

// What a level table's window shows; create makes a document of its kind,
// which starts without title, unit, interpolation and points.
template <class T>
PointTableConfig LevelTableConfig(const LevelTableIds& ids, cvdata::CvPtr<T> (*create)())
{
    PointTableConfig config;
    config.valueKind = PointValueKind::Level;
    config.gridName = ids.gridName;
    config.freqCaptionId = ids.freqCaptionId;
    config.valueKey = ids.valueKey;
    config.valueCaptionId = ids.valueCaptionId;
    config.dataLabelId = ids.dataLabelId;
    config.header = true;
    config.titleLabelName = ids.titleLabelName;
    config.titleLabelId = ids.titleLabelId;
    config.unitLabelId = ids.unitLabelId;
    config.interpolationLabelId = ids.interpolationLabelId;
    config.newDocument = [create] {
        auto d = create();
        d->setTitle(QString());
        d->setUnit(0);
        d->setInterpolation(0);
        d->Points()->Clear();
        return LevelDocument(d);
    };
    config.fromDocument = [source = ids.formName](cvdata::CvPtr<cvdata::ICvDocument> document) {
        return LevelDocument(DocumentAs<T>(document, source));
    };
    return config;
}

class PointTableWindow : public EditorWindow {
public:
    PointTableWindow(docwindow::IMainWindow& main, const EditorKind& kind, const PointTableConfig& config, bool mdiChild,
                     const QString& formName, QWidget* parent = nullptr);
    ~PointTableWindow() override;

    // Contract.
    void setData(cvdata::CvPtr<cvdata::ICvDocument> document) override;
    cvdata::CvPtr<cvdata::ICvDocument> Data() const override { return m_doc.document; }
    bool RowInserted() const override { return m_grid && m_points->RowInserted(); }

    void LoadData();
    void InsertRow() override;
    void DeleteRow() override;
    void ShiftLevel() override;

    PointGrid& Points() { return *m_points; }
    corvana::Grid* Grid() const { return m_grid; }
    QLineEdit* txtTitle() const { return m_txtTitle; }
    QComboBox* cmbUnit() const { return m_cmbUnit; }
    QComboBox* cmbInterpolation() const { return m_cmbInterpolation; }
    QFrame* fraScroll() const { return m_fraScroll; }

    // The title box's handlers (focus, mouse, Enter, focus loss).
    void txtTitle_GotFocus();
    void txtTitle_LostFocus();

protected:
    void CommitControl(QWidget* control) override;
    void EditMenuRule(QWidget* active) override;
    void Resize() override;
    void ActivateWindow() override;
    void ReleaseObjects() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Bind(const PointDocument& doc);
    void cmbUnit_Click();
    void cmbInterpolation_Click();

    PointTableConfig m_config;
    PointDocument m_doc;
    QFrame* m_fraScroll = nullptr;
    QLabel* m_lblData = nullptr;
    QLineEdit* m_txtTitle = nullptr;
    QComboBox* m_cmbUnit = nullptr;
    QComboBox* m_cmbInterpolation = nullptr;
    corvana::Grid* m_grid = nullptr;
    std::unique_ptr<PointGrid> m_points;
    CommitTextBox* m_titleBox = nullptr;
    bool m_filling = false;
};

} // namespace tables
