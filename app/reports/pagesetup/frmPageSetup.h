#pragma once
// The page setup dialog: the report settings of one measurement (titles,
// test information, headers and footers, report composition, graph height)
// and the special-field markers that can be typed into the texts.  OK writes
// the settings into the measurement; Cancel and the close box write nothing;
// Set Default stores them as the "Report" settings new measurements take.
#include "PageSetupLogic.h"

#include <CvData.h>

#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
namespace corvana {
class Grid;
}

class frmPageSetup : public QDialog {
public:
    explicit frmPageSetup(QWidget* parent = nullptr);
    ~frmPageSetup() override;

    // Keeps the measurement and fills the whole dialog from it.
    void setData(cvdata::CvPtr<cvdata::ICvMeasurement> measurement);
    void LoadData();
    void InsertRow();
    void DeleteRow();

    // The settings as the controls hold them now.
    pagesetup::ReportSettings Settings() const;
    const std::vector<pagesetup::TestInfoRow>& TestRows() const { return m_rows; }
    const pagesetup::InclusionList& Inclusion() const { return m_list; }
    // The page pictures shown, by their keys.
    QStringList LayoutKeys() const { return m_layoutKeys; }
    const QString& ChosenMarker() const { return m_marker; }

    void cmdOK_Click();
    void cmdDefault_Click();
    void cmdSpecial_Click();

    QTabWidget* tabGroup;
    QLineEdit* txtMainHeading;
    QLineEdit* txtSubHeading;
    QLineEdit* txtHeaderLeft;
    QLineEdit* txtHeaderRight;
    QLineEdit* txtFooterLeft;
    QLineEdit* txtFooterRight;
    corvana::Grid* gexTestInformation;
    QMenu* mnuEdit;
    QAction* mnuEditInsertRow;
    QAction* mnuEditDeleteRow;
    QListWidget* lstInclude;
    std::vector<QLabel*> imgLayout;
    QGroupBox* fraHeight;
    QRadioButton* optAutomatic;
    QRadioButton* optFixed;
    QLineEdit* txtHeight;
    QPushButton* cmdSpecial;
    QLabel* picArrow;
    QPushButton* cmdDefault;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QFrame* picSpecial;     // the pop-up panel
    QFrame* picSpecialStrip; // its strip, which takes the focus when it opens
    QListWidget* lstSpecial;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void buildTitles(QWidget* page);
    void buildTestInformation(QWidget* page);
    void buildHeadersFooters(QWidget* page);
    void buildComposition(QWidget* page);
    void buildSpecial();
    void wireGrid();
    void includeChanged(int item);
    void showLayout();
    void focusChanged(QWidget* old, QWidget* now);
    bool isGrid(const QWidget* w) const;
    bool isTextBox(const QWidget* w) const;
    void setSpecialEnabled(bool on);
    void hideSpecial();
    void restoreButtons();
    void chooseMarker();
    void InsertSpecialField();
    void startCellEdit();
    double heightValue() const;
    void normaliseHeight();

    cvdata::CvPtr<cvdata::ICvMeasurement> m_data;
    std::shared_ptr<cvdata::ICvUnits> m_units;
    std::vector<pagesetup::TestInfoRow> m_rows;
    pagesetup::InclusionList m_list;
    bool m_busy = false;
    bool m_rowAppended = false;
    bool m_widthsChanged = false;
    QPointer<QWidget> m_activeField;
    int m_selStart = 0;
    int m_selLength = 0;
    // The cell editor's caret and selection as they stood just before the
    // focus left it (the editor closes, and forgets them, before the
    // dialog hears of the focus change).
    int m_editorSelStart = 0;
    int m_editorSelLength = 0;
    bool m_editorSelKept = false;
    long m_savedRow = 1;
    int m_savedCol = 1;
    QString m_marker;
    QStringList m_layoutKeys;
    QMetaObject::Connection m_focusConnection;
};
