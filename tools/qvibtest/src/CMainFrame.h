#pragma once
// The frame: menus, the toolbar of two view buttons, the status bar, the
// keys F1/F2/F3, a size fixed to the shown form, and the view switch.
#include "QvibTestCommon.h"

#include <QDialog>
#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QToolBar;

namespace qvibtest {

class CQVIBTestDoc;
class CQVIBTestFormView;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Creates the frame for the document with the Main view as its first
    // view (whose initial update runs).
    explicit CMainFrame(CQVIBTestDoc* doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CQVIBTestDoc* document() const { return m_doc; }
    CQVIBTestFormView* GetActiveView() const { return m_activeView; }

    // Replaces the shown view by a new one for form 101 or 131; any other
    // form does nothing.
    void SwitchToView(int form);
    // Lays the frame out again and fixes its size to fit the form.
    void RecalcLayoutAndFit(CQVIBTestFormView* view);

    // The frame's commands by id (menu, toolbar and key alike).
    QAction* action(int command) const;
    // Updates the state of the view commands for the active view.
    void UpdateCommandState();
    // The frame's caption: document title, " - ", "QVIBTest".
    void UpdateTitle();

    QToolBar* toolBar() const { return m_toolBar; }
    // Shows the CAP, NUM and SCRL indicators in the keys' states, or greyed
    // where the platform does not tell them.  Runs on every key and every
    // half second.
    void UpdateIndicators();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void OnHelp();
    void OnAbout();

    CQVIBTestDoc* m_doc;
    QWidget* m_client = nullptr;  // the frame's first pane
    CQVIBTestFormView* m_activeView = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    QLabel* m_indicators[3] = {};  // CAP, NUM, SCRL
    std::map<int, QAction*> m_actions;
};

} // namespace qvibtest
