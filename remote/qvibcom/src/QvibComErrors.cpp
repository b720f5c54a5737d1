/*
 * Turns the numeric outcome of a failed C-interface call into what an automation client sees: a
 * result code plus an error object with readable text. mapIberr picks a message number and an
 * HRESULT for an iberr; reportError looks the number up through messageText, builds the error
 * object and hands the HRESULT back for the caller to return. The table is constant, so the state
 * that links one call to the next is the thread's pending error object.
 */
#include "QvibComErrors.h"

#include "QvibCom.h"

#include <ComActivation.h>
#include <ComErrorInfo.h>

#include <string>

namespace qvibcom {

namespace {

struct Entry {
    int number;
    const char16_t* text;
};

// English (0x409).  The texts are what clients show and compare, so they
// stay exactly as shipped, spelling included.
constexpr Entry kStringTable[] = {
    {100, u"QvibCom"},
    {101, u"Error IBERR_BUSY: QVIB-Interface busy with another request."},
    {102, u"Error IBERR_CONNECT: Failed to connect to the instrument."},
    {103, u"Error IBERR_FILE: Error writing or reading from/to file."},
    {104, u"Error IBERR_MEM: Out of memory."},
    {106, u"Error IBERR_NO_DEVICE: Function called with invalid device handle."},
    {107, u"Error IBERR_TIMEOUT: Timeout expired."},
    {108, u"Error IBERR_UNKNOWN: Unknown error occured (sorry for being so unspecific...)."},
    {109, u"Unexpected QVIB error."},
    {120, u"The device with the specified name/address could not be found."},
    {121, u"Could not allocate memory on stack."},
    {122, u"The user buffer is too small to hold all data available."},
    {123, u"Internal used buffer too small to hold all data available."},
    {124, u"Data transmission incomplete."},
    {125, u"Internal error with safearray."},
    {126, u"Could not allocate memory for safearray."},
    {127, u"The passed variant is either not an array or has the wrong element  data type."},
    {128, u"Something is wrong with the array boundaries."},
    {129, u"The optional parameter has wrong data type."},
    {130, u"The passed data must be of type string or array of bytes."},
    {131, u"The passed string data is undefined (null pointer)."},
    {140, u"No instrument connected."},
    {141, u"An error in a function for performance measurements occured."},
};

} // namespace

std::u16string_view messageText(int message) {
    // A number in a gap of the table, such as 105, matches no entry and falls through to the empty
    // view.
    for (const Entry& e : kStringTable)
        if (e.number == message)
            return e.text;
    return {};
}

MappedError mapIberr(std::int16_t iberr) {
    switch (iberr) {
    case 2: return {msgConnect, OLE_E_NOCONNECTION};
    case 3: return {msgNoDevice, E_HANDLE};
    case 4: return {msgMemory, E_OUTOFMEMORY};
    case 5: return {msgTimeout, HRESULT_TIMEOUT};
    case 6: return {msgBusy, HRESULT_BUSY};
    case 7: return {msgFile, HRESULT_FILE_NOT_FOUND};
    case -1: return {msgUnknown, E_FAIL};
    // Values without a case of their own end here, for example 1 or 8.
    default: return {msgUnexpected, E_FAIL};
    }
}

HRESULT reportError(const IID& itf, int message, HRESULT r) {
    // Zero is S_OK and would tell the client that the call succeeded, so it is replaced.
    const HRESULT result = r == 0 ? DISP_E_EXCEPTION : r;
    std::u16string description(messageText(message));

    // An error object of this thread that nobody fetched goes in front.
    corvana::com::ComPtr<IErrorInfo> pending;
    // Fetching also clears the thread's error object, so the earlier text survives only by being
    // copied into the new description.
    if (GetErrorInfo(0, pending.put()) == S_OK && pending) {
        corvana::com::Bstr before;
        pending->GetDescription(before.put());
        description = std::u16string(before.view()) + u"\n\n" + description;
    }
    pending.reset();

    corvana::com::ComPtr<ICreateErrorInfo> info;
    // Without an error object the client still gets the failing result, just no text.
    if (FAILED(CreateErrorInfo(info.put())) || !info)
        return result;
    info->SetGUID(itf);
    // The source is whatever ProgID the class is registered under right now.
    LPOLESTR progId = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(CLSID_QvibObj, &progId)) && progId)
        info->SetSource(progId);
    CoTaskMemFree(progId);
    // Message 107 (0x6B) gives help context 0x3006B.
    info->SetHelpContext(kErrorHelpContextBase + static_cast<DWORD>(message));
    info->SetHelpFile(u"QvibCom.hlp");
    info->SetDescription(description.c_str());
    if (auto errorInfo = info.as<IErrorInfo>())
        SetErrorInfo(0, errorInfo.get());
    return result;
}

} // namespace qvibcom
