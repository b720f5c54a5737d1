/*
 * Creates the automation object and opens and closes the instrument that the program's other form
 * works on. Each initial update tries to put a new object into the document; ibfind then stores
 * the instrument's handle there, and ibonl with FALSE sets it back to -1. The ibonl button is kept
 * in step with that handle. The server names are loaded when the form is shown and saved when it
 * is destroyed.
 */
#include "CQVIBTestViewMain.h"

#include "CQVIBTestDoc.h"

#include <ComActivation.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qvibtest {

namespace {
const QString kSection = QStringLiteral("Main/");
}

CQVIBTestViewMain::CQVIBTestViewMain(CQVIBTestDoc* doc, CMainFrame* frame, QWidget* parent)
    : CQVIBTestFormView(IDD_QVIBTEST_MAIN, kWidthDu, kHeightDu, doc, frame, parent)
{
    addGroup(QStringLiteral("ibfind"), 7, 47, 288, 41);
    auto* ibfind = addButton(IDC_IBFIND, QStringLiteral("ibfind"), 33, 66, 54, 14);
    m_ctrlServerName = addCombo(IDC_SERVERNAME, 98, 68, 110, 106);
    addGroup(QStringLiteral("ibonl"), 7, 101, 288, 39);
    // Kept as a member, unlike the ibfind button, because it is switched on and off later.
    m_ibonl = addButton(IDC_IBONL, QStringLiteral("ibonl"), 33, 115, 50, 14);
    m_true = addOption(IDC_TRUE, QStringLiteral("TRUE"), 116, 120, 37, 9);
    m_false = addOption(IDC_FALSE, QStringLiteral("FALSE"), 169, 117, 37, 12);
    QLabel* hint = addStatic(0,
                             QStringLiteral("If you have seen the message \"Class not registered\" then you didn't "
                                            "install the proper version of QVIB-COM-Wrapper Component."),
                             91, 182, 92, 52, false, Qt::AlignHCenter | Qt::AlignTop);
    hint->setWordWrap(true);
    connect(ibfind, &QPushButton::clicked, this, &CQVIBTestViewMain::OnIbfind);
    connect(m_ibonl, &QPushButton::clicked, this, &CQVIBTestViewMain::OnIbonl);
}

CQVIBTestViewMain::~CQVIBTestViewMain()
{
    // Must happen in this destructor, while the combo box still exists.
    SaveHistory();
}

void CQVIBTestViewMain::OnInitialUpdate()
{
    ResizeParentToFit();
    CQVIBTestDoc* doc = GetDocument();
    // The document outlives the view, so a handle opened before a switch of forms is still there
    // and leaves the button enabled.
    if (doc->m_hInstrument == -1)
        m_ibonl->setEnabled(false);

    // A new automation object: any server context, running, asked for IControl.
    ComPtr<IUnknown> unknown;
    ComPtr<IControl> control;
    // IUnknown is requested first because OleRun takes it; IControl is asked for only once the
    // object runs.
    HRESULT hr = CoCreateInstance(qvibcom::CLSID_QvibObj, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.putVoid());
    if (SUCCEEDED(hr))
        hr = OleRun(unknown.get());
    if (SUCCEEDED(hr))
        hr = unknown->QueryInterface(IControl::iid, control.putVoid());
    unknown.reset();
    // Three outcomes: success replaces the document's reference, an object without IControl
    // empties it silently, and any other failure is reported while the earlier reference stays.
    if (SUCCEEDED(hr))
        doc->m_pControl = control;
    else if (hr == E_NOINTERFACE)
        doc->m_pControl = nullptr;
    else
        doc->ReportComError(QStringLiteral("'Create Interface Pointers'"), ComFailure::code(hr));

    m_false->setChecked(true);

    auto settings = profile();
    loadHistoryItems(*settings, m_ctrlServerName, kSection + QStringLiteral("Servername"));
    const QString last = settings->value(kSection + QStringLiteral("Servername")).toString();
    m_ctrlServerName->lineEdit()->clear();
    selectString(m_ctrlServerName, last, 0);
}

void CQVIBTestViewMain::OnIbfind()
{
    CWaitCursor wait;
    CQVIBTestDoc* doc = GetDocument();
    const QString name = limitText(m_ctrlServerName->currentText(), kTextBuffer - 1);
    addToHistory(m_ctrlServerName, name);

    SHORT ud = -1;
    // Starts with S_OK, so the test below takes the success path unless a branch stores a failure.
    ComFailure failure;
    if (!doc->m_pControl) {
        failure = ComFailure::code(E_POINTER);
    } else {
        corvana::com::Bstr bstr(name.toStdString());
        const HRESULT hr = doc->m_pControl->ibfind(bstr.get(), &ud);
        // ofCall comes straight after the call, while the thread still holds its error object.
        if (FAILED(hr))
            failure = ComFailure::ofCall(hr, doc->m_pControl.get(), IControl::iid);
    }
    if (SUCCEEDED(failure.hr)) {
        doc->m_hInstrument = ud;
        m_ibonl->setEnabled(true);
    } else {
        doc->ReportComError(QStringLiteral("ibfind"), failure);
        // A failed ibfind gives up the earlier handle as well, so the Function Test view then
        // opens with its instrument buttons greyed.
        m_ibonl->setEnabled(false);
        doc->m_hInstrument = -1;
    }
}

void CQVIBTestViewMain::OnIbonl()
{
    CWaitCursor wait;
    CQVIBTestDoc* doc = GetDocument();
    const SHORT v = m_true->isChecked() ? 1 : 0;
    if (!doc->m_pControl) {
        doc->ReportComError(QStringLiteral("ibonl"), ComFailure::code(E_POINTER));
    } else {
        const HRESULT hr = doc->m_pControl->ibonl(doc->m_hInstrument, v);
        if (FAILED(hr))
            doc->ReportComError(QStringLiteral("ibonl"), ComFailure::ofCall(hr, doc->m_pControl.get(), IControl::iid));
    }
    // Decided by the option alone and not by the outcome of the call: after FALSE the handle is
    // dropped even when ibonl failed, and after TRUE it stays for further calls.
    if (v == 0) {
        m_ibonl->setEnabled(false);
        doc->m_hInstrument = -1;
    }
}

void CQVIBTestViewMain::SaveHistory()
{
    saveHistory(*profile(), m_ctrlServerName, kSection + QStringLiteral("Servername"));
}

} // namespace qvibtest
