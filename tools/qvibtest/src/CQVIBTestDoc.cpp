/*
 * Turns a failed COM call into a message box. A ComFailure pairs the result code with the error
 * object, comErrorText builds the report from both, and ReportComError shows it and opens the help
 * if the user asks. The error object belongs to the thread, so ofCall has to run right after the
 * failed call, before another COM call can replace it.
 */
#include "CQVIBTestDoc.h"

#include "MessageBoxService.h"

#include <ComMessages.h>

namespace qvibtest {

ComFailure ComFailure::code(HRESULT hr)
{
    ComFailure f;
    f.hr = hr;
    return f;
}

ComFailure ComFailure::ofCall(HRESULT hr, IUnknown* object, const IID& iid)
{
    ComFailure f = code(hr);
    if (!object)
        return f;
    ComPtr<ISupportErrorInfo> support;
    // Without this question an error object left by some earlier call could be taken for this
    // one's.
    if (SUCCEEDED(object->QueryInterface(ISupportErrorInfo::iid, support.putVoid())) && support &&
        support->InterfaceSupportsErrorInfo(iid) == S_OK) {
        // GetErrorInfo also clears the thread's object, so it is fetched once and kept in the
        // failure.
        GetErrorInfo(0, f.info.put());
    }
    return f;
}

QString resultCodeText(HRESULT hr)
{
    if (std::optional<std::string> text = corvana::com::systemMessageText(hr)) {
        std::string t = *text;
        // Drops one trailing LF and a CR just before it.
        if (!t.empty() && t.back() == '\n') {
            t.pop_back();
            if (!t.empty() && t.back() == '\r')
                t.pop_back();
        }
        return QString::fromStdString(t);
    }
    const std::uint32_t code = static_cast<std::uint32_t>(hr);
    // When the system has no text, 0x80040205 gives "IDispatch error #5", while 0x80040200 itself
    // falls through to the unknown form.
    if (code > 0x80040200u && code <= 0x8004FFFFu)
        return QStringLiteral("IDispatch error #%1").arg(code - 0x80040200u);
    return QStringLiteral("Unknown error 0x") + QString::number(code, 16).toUpper();
}

QString comErrorText(const QString& name, const ComFailure& failure, bool* offersHelp)
{
    corvana::com::ErrorDetails details;
    if (failure.info)
        details = corvana::com::readErrorInfo(failure.info.get());
    const bool help = failure.info && !details.helpFile.empty();
    if (offersHelp)
        *offersHelp = help;
    // The pieces are joined, not used as a format: a name or description
    // holding '%' is shown as it is.
    QString text = QStringLiteral("Function '") + name + QStringLiteral("' failed.");
    text += QStringLiteral("\n\nMessage:\t\t") + resultCodeText(failure.hr);
    text += QStringLiteral("\nDescription:\t") + QString::fromStdString(details.description);
    if (help)
        text += QStringLiteral("\n\n(Press 'Cancel' to launch online help.)");
    return text;
}

CQVIBTestDoc::CQVIBTestDoc()
{
    OnNewDocument();
}

void CQVIBTestDoc::OnNewDocument()
{
    m_title = QString::fromLatin1(kDocumentTitle);
}

void CQVIBTestDoc::ReportComError(const QString& name, const ComFailure& failure)
{
    bool help = false;
    const QString text = comErrorText(name, failure, &help);
    const int style = (help ? corvana::vbOKCancel : corvana::vbOKOnly) | corvana::vbExclamation;
    const corvana::MsgBoxResult answer = corvana::MsgBox(text, style, QString::fromLatin1(kAppName));
    // help is true only when there is an error object, so failure.info can be used here.
    if (help && answer == corvana::vbCancel) {
        const corvana::com::ErrorDetails details = corvana::com::readErrorInfo(failure.info.get());
        showHelp(QString::fromStdString(details.helpFile), details.helpContext);
    }
}

} // namespace qvibtest
