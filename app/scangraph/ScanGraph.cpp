#include "ScanGraph.h"

#include <ChartWidget.h>
#include <Grid.h>
#include <IMainWindow.h>
#include <modLanguage.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace scangraph {

namespace {

std::function<int(QDialog&)>& dialogRunner()
{
    static std::function<int(QDialog&)> runner;
    return runner;
}

std::function<QAction*(QMenu&)>& popupRunner()
{
    static std::function<QAction*(QMenu&)> runner;
    return runner;
}

} // namespace

int clsMouse::CurrentX() const { return QCursor::pos().x(); }
bool clsMouse::LeftButtonPress() const { return (QApplication::mouseButtons() & Qt::LeftButton) != 0; }

void ScanGraph::SetDialogRunnerForTests(std::function<int(QDialog&)> runner) { dialogRunner() = std::move(runner); }
void ScanGraph::SetPopupRunnerForTests(std::function<QAction*(QMenu&)> runner) { popupRunner() = std::move(runner); }

ScanGraph::ScanGraph(IScanGraphHost& host, QWidget* form, bool mdi, std::unique_ptr<corvana::chart::ChartWidget> chart)
    : m_host(host), m_form(form)
{
    Q_UNUSED(chart);
    m_s.mblnMDI = mdi;
}

ScanGraph::~ScanGraph() = default;

} // namespace scangraph
