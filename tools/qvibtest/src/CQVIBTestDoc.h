#pragma once
// The document: what the two views share, the IControl reference of the
// automation object the Main view created last and the handle of the open
// instrument, plus the error report every failed automation call ends in.
#include "QvibTestCommon.h"

#include <QString>

namespace qvibtest {

// A failed automation call: its result code and, when the called object
// supports it for that interface, the error object it left on the thread.
struct ComFailure {
    HRESULT hr = S_OK;
    ComPtr<IErrorInfo> info;

    // A code the program raises itself (no error information).
    static ComFailure code(HRESULT hr);
    // The failure of a call on `object` through interface `iid`: takes the
    // thread's error object when the object says it sets one for `iid`.
    static ComFailure ofCall(HRESULT hr, IUnknown* object, const IID& iid);
};

// The message-line text of a result code: the system's text without its
// line end, else "IDispatch error #n" (codes above 0x80040200 up to
// 0x8004FFFF), else "Unknown error 0x...".
QString resultCodeText(HRESULT hr);

// The whole text of the error report, and whether it offers help.
QString comErrorText(const QString& name, const ComFailure& failure, bool* offersHelp = nullptr);

class CQVIBTestDoc {
public:
    CQVIBTestDoc();

    // New document: the title.
    void OnNewDocument();
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    // Shows the failed operation, the result code's text and the server's
    // description; Cancel opens the help topic when the failure names a help file.
    void ReportComError(const QString& name, const ComFailure& failure);

    ComPtr<IControl> m_pControl;
    std::int16_t m_hInstrument = -1;

private:
    QString m_title;
};

} // namespace qvibtest
