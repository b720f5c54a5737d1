/*
 * Runs the functions of the COM object on the open instrument, one handler per button. The
 * constructor builds the form and connects the buttons; OnInitialUpdate then takes the document's
 * IControl, asks it for the other interfaces and fills the write histories. A handler that makes a
 * call needs its interface pointer, passes the document's handle along, and gives a failed HRESULT
 * to Report, which leads to the document's message box. The histories go back to the profile when
 * the view is destroyed.
 */
#include "CQVIBTestView.h"

#include "CQVIBTestDoc.h"

#include <ComVariant.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

namespace qvibtest {

using corvana::com::Bstr;
using corvana::com::Variant;

namespace {
const QString kSection = QStringLiteral("Funct/");
// The standard IEEE 488.2 identification query, which LoadHistory puts in both write lists.
const QString kIdn = QStringLiteral("*IDN?");

// The 8-bit text of a display buffer of 100 bytes: at most 99 bytes, up to
// the first zero byte.
QString displayBytes(const char* data, std::size_t count)
{
    // The smaller limit keeps strnlen inside the given bytes: of the three bytes 'A', 0, 'B' only
    // "A" is shown.
    const std::size_t n = std::min<std::size_t>(count, kTextBuffer - 1);
    return QString::fromUtf8(data, qsizetype(strnlen(data, n)));
}
} // namespace

CQVIBTestView::CQVIBTestView(CQVIBTestDoc* doc, CMainFrame* frame, QWidget* parent)
    : CQVIBTestFormView(IDD_QVIBTEST_FORM, kWidthDu, kHeightDu, doc, frame, parent)
{
    // The four numbers are left, top, width and height in dialog units. The form owns the controls
    // as their parent; buttons needed only for the connections below stay local.
    addGroup(QStringLiteral("Write/Read"), 7, 7, 288, 140);
    auto* ibwrt = addButton(IDC_IBWRT, QStringLiteral("ib&wrt"), 18, 26, 36, 12);
    m_ctrlWrtText = addCombo(IDC_WRT_TEXT, 65, 26, 171, 91);
    auto* ilwrt = addButton(IDC_ILWRT, QStringLiteral("ilwrt"), 18, 46, 36, 12);
    m_ctrlIlwrtText = addCombo(IDC_ILWRT_TEXT, 65, 47, 171, 91);
    auto* ibwrtf = addButton(IDC_IBWRTF, QStringLiteral("ibwrt&f"), 18, 66, 36, 12);
    m_ctrlWrtFile = addEdit(IDC_WRTFILE, 65, 66, 171, 12, true);
    auto* browseWrt = addButton(IDC_BROWSE_WRT, QStringLiteral("..."), 236, 66, 13, 12);
    auto* ibrd = addButton(IDC_IBRD, QStringLiteral("ib&rd"), 18, 86, 36, 12);
    m_ctrlIbrdResult = addStatic(IDC_IBRD_RESULT, QString(), 65, 87, 171, 11, true);
    auto* ilrd = addButton(IDC_ILRD, QStringLiteral("ilrd"), 18, 106, 36, 12);
    m_ctrlIlrdResult = addStatic(IDC_ILRD_RESULT, QString(), 65, 108, 171, 11, true);
    auto* ibrdf = addButton(IDC_IBRDF, QStringLiteral("ibr&df"), 18, 126, 36, 12);
    m_ctrlRdFile = addEdit(IDC_RDFILE, 65, 126, 171, 12, true);
    auto* browseRd = addButton(IDC_BROWSE_RD, QStringLiteral("..."), 236, 126, 13, 12);

    addGroup(QStringLiteral("Service Request/Serial Poll"), 7, 154, 288, 34);
    auto* testSrq = addButton(IDC_TESTSRQ, QStringLiteral("Test&Srq"), 18, 169, 36, 12);
    m_ctrlTestSrqResult = addStatic(IDC_TESTSRQ_RESULT, QString(), 57, 170, 40, 11, true, Qt::AlignHCenter | Qt::AlignTop);
    auto* waitSrq = addButton(IDC_WAITSRQ, QStringLiteral("WaitSr&q"), 102, 169, 36, 12);
    m_ctrlWaitSrqResult = addStatic(IDC_WAITSRQ_RESULT, QString(), 147, 168, 45, 13, true, Qt::AlignHCenter | Qt::AlignTop);
    auto* ibrsp = addButton(IDC_IBRSP, QStringLiteral("ibrs&p"), 200, 169, 36, 12);
    m_ctrlIbrspResult = addStatic(IDC_IBRSP_RESULT, QString(), 242, 169, 46, 12, true);

    addGroup(QStringLiteral("Local/Remote"), 7, 192, 138, 30);
    auto* ibsre = addButton(IDC_IBSRE, QStringLiteral("ibsr&e"), 18, 204, 36, 12);
    // Both options have the form as parent, so Qt makes them exclude each other and OnIbsre needs
    // to look only at m_local.
    m_local = addOption(IDC_LOCAL, QStringLiteral("Local"), 65, 205, 32, 10);
    addOption(IDC_REMOTE, QStringLiteral("Remote"), 97, 205, 41, 11);
    addGroup(QStringLiteral("Local Mode"), 156, 192, 63, 30);
    auto* ibloc = addButton(IDC_IBLOC, QStringLiteral("ibl&oc"), 163, 204, 36, 12);
    addGroup(QStringLiteral("Clear Device"), 232, 192, 63, 30);
    auto* ibclr = addButton(IDC_IBCLR, QStringLiteral("ib&clr"), 239, 204, 36, 12);

    addGroup(QStringLiteral("Timeout"), 7, 231, 137, 30);
    auto* ibtmo = addButton(IDC_IBTMO, QStringLiteral("ibt&mo"), 18, 243, 36, 12);
    m_ctrlTimeout = addEdit(IDC_TIMEOUT, 65, 243, 24, 12);
    // Id 0 leaves the label unmarked, as nothing looks it up.
    addStatic(0, QStringLiteral("sec"), 97, 246, 20, 9, false);
    addGroup(QStringLiteral("End-of-Transfer"), 156, 231, 139, 30);
    auto* ibeot = addButton(IDC_IBEOT, QStringLiteral("ibeo&t"), 200, 243, 36, 12);
    m_ctrlEot = addEdit(IDC_EOT, 254, 243, 26, 12);

    // A new button needs a row here, or its click does nothing.
    const std::pair<QPushButton*, void (CQVIBTestView::*)()> handlers[] = {
        {ibwrt, &CQVIBTestView::OnIbwrt},     {ilwrt, &CQVIBTestView::OnIlwrt},
        {ibwrtf, &CQVIBTestView::OnIbwrtf},   {browseWrt, &CQVIBTestView::OnBrowseWrt},
        {ibrd, &CQVIBTestView::OnIbrd},       {ilrd, &CQVIBTestView::OnIlrd},
        {ibrdf, &CQVIBTestView::OnIbrdf},     {browseRd, &CQVIBTestView::OnBrowseRd},
        {testSrq, &CQVIBTestView::OnTestSrq}, {waitSrq, &CQVIBTestView::OnWaitSrq},
        {ibrsp, &CQVIBTestView::OnIbrsp},     {ibsre, &CQVIBTestView::OnIbsre},
        {ibloc, &CQVIBTestView::OnIbloc},     {ibclr, &CQVIBTestView::OnIbclr},
        {ibtmo, &CQVIBTestView::OnIbtmo},     {ibeot, &CQVIBTestView::OnIbeot},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, handler);
}

CQVIBTestView::~CQVIBTestView()
{
    // The combo boxes can still be read here: they are children of the form, and Qt deletes those
    // later, in the QWidget destructor.
    SaveHistory();
}

void CQVIBTestView::OnInitialUpdate()
{
    ResizeParentToFit();
    CQVIBTestDoc* doc = GetDocument();
    // -1 stands for no open instrument. Nothing in this class enables the buttons again; that
    // relies on SwitchToView putting up a new view after ibfind has succeeded. control() is used
    // unchecked, so each id listed must belong to a control made in the constructor.
    if (doc->m_hInstrument == -1) {
        for (int id : {IDC_IBEOT, IDC_IBLOC, IDC_IBRD, IDC_IBRDF, IDC_IBRSP, IDC_IBSRE, IDC_IBWRT, IDC_IBWRTF,
                       IDC_TESTSRQ, IDC_WAITSRQ, IDC_IBTMO, IDC_ILWRT, IDC_ILRD})
            control(id)->setEnabled(false);
    }

    // The interfaces of the automation object the Main view made last.
    const QString createName = QStringLiteral("'Create Interface Pointers");
    m_pControl = doc->m_pControl;
    HRESULT hr = S_OK;
    if (m_pControl) {
        hr = m_pControl->QueryInterface(IIo::iid, m_pIo.putVoid());
        // An object without IIo is not reported now: m_pIo stays null, and the handlers that use
        // it answer with E_POINTER when pressed.
        if (hr == E_NOINTERFACE)
            hr = S_OK;
    }
    if (SUCCEEDED(hr)) {
        m_pConfig = nullptr;
        // Without an object the report below shows E_POINTER, and the form still comes up with its
        // histories.
        if (!m_pControl) {
            hr = E_POINTER;
        } else {
            // The result is not looked at. If the object lacks the interface the pointer is null,
            // and the matching handlers report that on a click; the same goes for ISync.
            m_pControl->QueryInterface(IConfig::iid, m_pConfig.putVoid());
            m_pSync = nullptr;
            m_pControl->QueryInterface(ISync::iid, m_pSync.putVoid());
        }
    }
    if (FAILED(hr))
        doc->ReportComError(createName, ComFailure::code(hr));

    LoadHistory(m_ctrlWrtText, QStringLiteral("ibwrt"));
    LoadHistory(m_ctrlIlwrtText, QStringLiteral("ilwrt"));
    m_local->setChecked(true);
}

void CQVIBTestView::LoadHistory(QComboBox* box, const QString& prefix)
{
    auto settings = profile();
    loadHistoryItems(*settings, box, kSection + prefix);
    // The box itself permits duplicates, so the query is added only when the loaded history lacks
    // it.
    if (findStringExact(box, kIdn) < 0)
        addSorted(box, kIdn);
    // Qt makes the first item added to an empty box current and shows it, so the field is cleared
    // before the last text is chosen.
    box->lineEdit()->clear();
    selectString(box, settings->value(kSection + prefix).toString(), -1);
}

void CQVIBTestView::SaveHistory()
{
    auto settings = profile();
    for (const auto& [box, prefix] : {std::pair{m_ctrlWrtText, QStringLiteral("ibwrt")},
                                      std::pair{m_ctrlIlwrtText, QStringLiteral("ilwrt")}})
        saveHistory(*settings, box, kSection + prefix);
}

// Read from the document at each call and not kept, because ibfind and ibonl in the Main view
// change it.
SHORT CQVIBTestView::handle() const
{
    return GetDocument()->m_hInstrument;
}

// Handlers can pass the result of a call straight in, as success returns at once; "return
// Report(...)" reports and leaves in one step. No other COM call may come between the failure and
// this one, or the error object could be lost. A null object gives a report with the code alone.
void CQVIBTestView::Report(const char* name, HRESULT hr, IUnknown* object, const IID& iid)
{
    if (SUCCEEDED(hr))
        return;
    GetDocument()->ReportComError(QString::fromLatin1(name), ComFailure::ofCall(hr, object, iid));
}

void CQVIBTestView::OnIbwrt()
{
    CWaitCursor wait;
    // The shortened text, not the typed one, is both remembered and sent.
    const QString text = limitText(m_ctrlWrtText->currentText(), kTextBuffer - 1);
    // Stored ahead of the pointer check and the call, so a text whose write failed can be picked
    // again.
    addToHistory(m_ctrlWrtText, text);
    if (!m_pIo)
        return Report("ibwrt", E_POINTER, nullptr, IIo::iid);
    // Held in a local so that the string outlives the call.
    Bstr str(text.toStdString());
    Report("ibwrt", m_pIo->ibwrt(handle(), str.get()), m_pIo.get(), IIo::iid);
}

void CQVIBTestView::OnIlwrt()
{
    const QString text = limitText(m_ctrlIlwrtText->currentText(), kTextBuffer - 1);
    addToHistory(m_ctrlIlwrtText, text);
    if (!m_pIo)
        return Report("ilwrt", E_POINTER, nullptr, IIo::iid);
    Variant bytes;
    // ilwrt takes a SAFEARRAY of bytes in a VARIANT where ibwrt takes a string.
    bytes.vt = VT_ARRAY | VT_UI1;
    // The array gets the UTF-8 bytes of the text, so a character outside ASCII fills more than one
    // element: "ü" takes two.
    bytes.parray = corvana::com::byteArrayFrom(text.toStdString());
    // This failure arises here and not in a call on the object, so no object is passed and no
    // error information is looked for.
    if (!bytes.parray)
        return Report("ilwrt", E_OUTOFMEMORY, nullptr, IIo::iid);
    Report("ilwrt", m_pIo->ilwrt(handle(), bytes), m_pIo.get(), IIo::iid);
}

void CQVIBTestView::OnIbwrtf()
{
    CWaitCursor wait;
    if (!m_pIo)
        return Report("ibwrtf", E_POINTER, nullptr, IIo::iid);
    // The whole path: a path cut short would name another file.
    Bstr path(m_ctrlWrtFile->text().toStdString());
    // The method needs a place for its count, but the form has no field to show it.
    LONG count = 0;
    Report("ibwrtf", m_pIo->ibwrtf(handle(), path.get(), &count), m_pIo.get(), IIo::iid);
}

void CQVIBTestView::OnIbrdf()
{
    CWaitCursor wait;
    if (!m_pIo)
        return Report("ibrdf", E_POINTER, nullptr, IIo::iid);
    // The whole path: a path cut short would name another file.
    Bstr path(m_ctrlRdFile->text().toStdString());
    LONG count = 0;
    Report("ibrdf", m_pIo->ibrdf(handle(), path.get(), &count), m_pIo.get(), IIo::iid);
}

void CQVIBTestView::OnIbrd()
{
    CWaitCursor wait;
    if (!m_pIo)
        return Report("ibrd", E_POINTER, nullptr, IIo::iid);
    LONG count = 0;
    Bstr text;
    const HRESULT hr = m_pIo->ibrd(handle(), &count, text.put());
    if (SUCCEEDED(hr)) {
        // The field shows what a display buffer of 100 holds: 99 characters.
        m_ctrlIbrdResult->setText(limitText(QString::fromStdString(text.utf8()), kTextBuffer - 1));
    } else {
        // After a failed read the field keeps its earlier text.
        Report("ibrd", hr, m_pIo.get(), IIo::iid);
    }
}

void CQVIBTestView::OnIlrd()
{
    if (!m_pIo)
        return Report("ilrd", E_POINTER, nullptr, IIo::iid);
    char buffer[kTextBuffer] = {};
    // Goes in as the room offered, 100, and comes back as the server's own count, which is not
    // relied on alone below.
    LONG count = kTextBuffer;
    Variant data;
    const HRESULT hr = m_pIo->ilrd(handle(), &count, &data);
    if (FAILED(hr))
        return Report("ilrd", hr, m_pIo.get(), IIo::iid);
    void* bytes = nullptr;
    // A success that brings no array changes nothing on the form. SafeArrayAccessData locks the
    // array, so the block must not be left before SafeArrayUnaccessData.
    if ((data.vt & VT_ARRAY) && data.parray && SUCCEEDED(SafeArrayAccessData(data.parray, &bytes))) {
        // Never more than the array holds, whatever the count says.
        LONG lower = 0, upper = -1;
        // The presets 0 and -1 describe an empty array, so if the bounds cannot be read nothing is
        // copied.
        SafeArrayGetLBound(data.parray, 1, &lower);
        SafeArrayGetUBound(data.parray, 1, &upper);
        // Both bounds are inclusive: 0 to 4 is five elements.
        const std::size_t held = upper >= lower ? std::size_t(upper - lower + 1) : 0;
        // A count of 100 or more becomes 99 and a negative one 0; the next line then caps it at
        // the array's size. A count of 100 with 20 elements gives 99, then 20.
        std::size_t n = count < kTextBuffer ? std::size_t(std::max<LONG>(count, 0)) : kTextBuffer - 1;
        n = std::min(n, held);
        std::memcpy(buffer, bytes, n);
        SafeArrayUnaccessData(data.parray);
        m_ctrlIlrdResult->setText(displayBytes(buffer, n));
    }
}

// Serves both buttons: wait selects the method, the name in the report and the result field. A
// failed call leaves the old result standing.
void CQVIBTestView::SrqCall(bool wait)
{
    // Draws the form now, because the call below holds up the event loop and pending painting
    // would wait until it returns.
    repaint();
    CWaitCursor cursor;
    const char* name = wait ? "WaitSrq" : "TestSrq";
    if (!m_pSync)
        return Report(name, E_POINTER, nullptr, ISync::iid);
    SHORT value = 0;
    const HRESULT hr = wait ? m_pSync->WaitSrq(handle(), &value) : m_pSync->TestSrq(handle(), &value);
    if (FAILED(hr))
        return Report(name, hr, m_pSync.get(), ISync::iid);
    (wait ? m_ctrlWaitSrqResult : m_ctrlTestSrqResult)->setText(formatShortResult(value));
}

void CQVIBTestView::OnTestSrq()
{
    SrqCall(false);
}

void CQVIBTestView::OnWaitSrq()
{
    SrqCall(true);
}

void CQVIBTestView::OnIbrsp()
{
    CWaitCursor wait;
    if (!m_pControl)
        return Report("ibrsp", E_POINTER, nullptr, IControl::iid);
    SHORT poll = 0;
    const HRESULT hr = m_pControl->ibrsp(handle(), &poll);
    if (FAILED(hr))
        return Report("ibrsp", hr, m_pControl.get(), IControl::iid);
    m_ctrlIbrspResult->setText(formatShortResult(poll));
}

void CQVIBTestView::OnIbsre()
{
    CWaitCursor wait;
    if (!m_pControl)
        return Report("ibsre", E_POINTER, nullptr, IControl::iid);
    // Local is sent as 0 and Remote as 1.
    const SHORT v = m_local->isChecked() ? 0 : 1;
    Report("ibsre", m_pControl->ibsre(handle(), v), m_pControl.get(), IControl::iid);
}

void CQVIBTestView::OnIbloc()
{
    CWaitCursor wait;
    if (!m_pControl)
        return Report("ibloc", E_POINTER, nullptr, IControl::iid);
    Report("ibloc", m_pControl->ibloc(handle()), m_pControl.get(), IControl::iid);
}

void CQVIBTestView::OnIbclr()
{
    CWaitCursor wait;
    if (!m_pControl)
        return Report("ibclr", E_POINTER, nullptr, IControl::iid);
    Report("ibclr", m_pControl->ibclr(handle()), m_pControl.get(), IControl::iid);
}

void CQVIBTestView::OnIbtmo()
{
    CWaitCursor wait;
    if (!m_pConfig)
        return Report("ibtmo", E_POINTER, nullptr, IConfig::iid);
    // The parsed number is passed on without conversion; the form labels it in seconds.
    const SHORT value = parseShortNumber(limitText(m_ctrlTimeout->text(), kTextBuffer - 1));
    Report("ibtmo", m_pConfig->put_ibtmo(handle(), value), m_pConfig.get(), IConfig::iid);
}

void CQVIBTestView::OnIbeot()
{
    CWaitCursor wait;
    if (!m_pConfig)
        return Report("ibeot", E_POINTER, nullptr, IConfig::iid);
    const SHORT value = parseShortNumber(limitText(m_ctrlEot->text(), kTextBuffer - 1));
    Report("ibeot", m_pConfig->put_ibeot(handle(), value), m_pConfig.get(), IConfig::iid);
}

void CQVIBTestView::Browse(QLineEdit* target, const QString& key)
{
    auto settings = profile();
    // The first time the chooser starts in the home folder, later in the folder of the last file
    // chosen under this key.
    const QString start = settings->value(kSection + key, QDir::homePath()).toString();
    const QString path = chooseFile(start);
    // An empty path leaves the field and the stored folder as they were.
    if (path.isEmpty())
        return;
    target->setText(path);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Keeps everything up to and including the last slash: "/data/run/a.bin" is stored as
    // "/data/run/".
    settings->setValue(kSection + key, slash < 0 ? QString() : path.left(slash + 1));
}

void CQVIBTestView::OnBrowseWrt()
{
    // Writing and reading have separate keys, so choosing a file for one does not move the
    // starting folder of the other.
    Browse(m_ctrlWrtFile, QStringLiteral("IbwrtPath"));
}

void CQVIBTestView::OnBrowseRd()
{
    Browse(m_ctrlRdFile, QStringLiteral("IbrdPath"));
}

} // namespace qvibtest
