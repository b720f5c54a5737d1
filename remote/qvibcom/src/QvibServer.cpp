// QvibCom: the automation server over Qvib32's C interface.  One creatable
// class, QvibObj, holds nothing but its reference count: connections are
// Qvib32's sessions, named by the handle that ibfind returns, so a handle
// from one object works through every other one in the process.
#include "QvibCom.h"
#include "QvibComErrors.h"
#include "QvibComTypeLib.h"

#include <ComRegistry.h>
#include <ComServer.h>

#include <qvib32.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

using namespace corvana::com;

namespace qvibcom {

namespace {

// One instance serves the whole library: QvibObj hands it out through serverModule() and
// DllCanUnloadNow asks it, so both must refer to the same object.
ServerModule g_module;

// Declared ahead because the base list of QvibObj takes these functions as template arguments; the
// definitions follow the class.
const DispInterfaceDesc& iioDesc();
const DispInterfaceDesc& iconfigDesc();
const DispInterfaceDesc& icontrolDesc();
const DispInterfaceDesc& isyncDesc();
const DispInterfaceDesc& iqvibDesc();

// Counts of the reads when the caller passes 0.
constexpr LONG kDefaultTextCount = 1023;
constexpr LONG kDefaultBinaryCount = 2048;
// The largest text read: its buffer comes from the heap, count + 1 bytes.
constexpr LONG kMaxTextCount = 16 * 1024 * 1024;

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

// The status triple every C-interface call fills.
struct Status {
    // Starts at zero, so a call that leaves a field alone reads as no error, not complete and
    // nothing moved.
    std::int16_t sta = 0;
    std::int16_t err = 0;
    std::int32_t cntl = 0;

    // The signed status word goes through an unsigned type first, so a set top bit is not extended
    // into the higher bits when the word widens for the test.
    bool failed() const { return (static_cast<std::uint16_t>(sta) & QVIB_ERR) != 0; }
    bool complete() const { return (static_cast<std::uint16_t>(sta) & QVIB_CMPL) != 0; }
};

// Call this only once failed() is true: an err of 0 has no case in mapIberr and would be reported
// as the unexpected-error message.
HRESULT mappedError(const IID& itf, const Status& s) {
    const MappedError m = mapIberr(s.err);
    return reportError(itf, m.message, m.result);
}

// How a read ends once its data went to the caller: the count comes back
// unless the read failed, and a read that filled the default buffer, or did
// not complete, says the buffer was too small.
HRESULT readOutcome(const Status& s, LONG requested, LONG defaultCount, LONG* pCount) {
    // On this path *pCount keeps the count that the caller asked for.
    if (s.failed())
        return mappedError(IIo::iid, s);
    *pCount = s.cntl;
    // This test comes before the completion test: a default text read that returns 1023 of 1023
    // bytes is reported even when the status says complete. A caller who asked for 1023 explicitly
    // skips it and is judged by the completion flag alone.
    if (requested == 0 && s.cntl == defaultCount)
        return reportError(IIo::iid, msgInternalBufferTooSmall, STG_E_INSUFFICIENTMEMORY);
    if (!s.complete())
        return reportError(IIo::iid, msgUserBufferTooSmall, STG_E_INSUFFICIENTMEMORY);
    return S_OK;
}

// The 8-bit text the C interface takes: UTF-8 of the string up to its first
// NUL character (a C string ends there).
std::string narrow(BSTR s) {
    // "AB", NUL, "CD" comes out as "AB". The cut is made before the conversion, so the length of
    // the result agrees with what a C string reader sees.
    std::u16string_view v = view(s);
    if (const auto nul = v.find(u'\0'); nul != std::u16string_view::npos)
        v = v.substr(0, nul);
    return utf16ToUtf8(v);
}

// A file sent or received whole: the count is what moved, also on failure.
using FileCall = std::int16_t (*)(std::int16_t, const char*, std::int16_t*, std::int16_t*, std::int32_t*);
// The send and the receive function of the C interface have the same signature, so one body
// handles both directions and the caller passes the function. Failures are raised under IIo even
// when the client came in through IQvib.
HRESULT fileTransfer(FileCall call, SHORT ud, BSTR fileName, LONG* pCount) {
    if (!fileName)
        return reportError(IIo::iid, msgNullString, E_INVALIDARG);
    // A null name above leaves an error object with a text; a null count pointer returns the bare
    // code.
    if (!pCount)
        return E_POINTER;
    const std::string path = narrow(fileName);
    Status s;
    call(ud, path.c_str(), &s.sta, &s.err, &s.cntl);
    *pCount = s.cntl;
    return s.failed() ? mappedError(IIo::iid, s) : S_OK;
}

// Where IQvib repeats a method of a smaller interface with the same signature, one override here
// fills both virtual tables, so put_ibeot through IConfig or IQvib runs the same body. ibwrt and
// ibrd take different parameters in IIo and IQvib; they are overloads, and the IQvib versions
// unpack their variants and forward to the IIo ones.
class QvibObj : public DispatchImpl<IIo, iioDesc>,
                public DispatchImpl<IConfig, iconfigDesc>,
                public DispatchImpl<IControl, icontrolDesc>,
                public DispatchImpl<ISync, isyncDesc>,
                public DispatchImpl<IQvib, iqvibDesc>,
                public ISupportErrorInfo {
public:
    static ServerModule& serverModule() { return g_module; }

    // The casts matter: each interface base is a separate subobject with its own virtual table, so
    // a plain pointer to the object would not do for every identifier.
    void* interfaceFor(REFIID riid) {
        // The class has several IUnknown bases. IUnknown has to give the same pointer each time,
        // because clients compare it to tell whether two interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IIo::iid)
            return static_cast<IIo*>(this);
        if (riid == IConfig::iid)
            return static_cast<IConfig*>(this);
        if (riid == IControl::iid)
            return static_cast<IControl*>(this);
        if (riid == ISync::iid)
            return static_cast<ISync*>(this);
        // IDispatch is just as ambiguous, and the answer decides what a late-bound client can
        // reach. IQvib carries the full set of operations, so scripts get that one.
        if (riid == IQvib::iid || riid == IID_IDispatch)
            return static_cast<IQvib*>(this);
        if (riid == IID_ISupportErrorInfo)
            return static_cast<ISupportErrorInfo*>(this);
        return nullptr;
    }

    // ---- IConfig (and IQvib) ----
    HRESULT put_ibeot(SHORT ud, SHORT newVal) override {
        Status s;
        // The value passes through unchecked; whether it is acceptable shows in the status triple.
        QVDLLibeot(ud, newVal, &s.sta, &s.err, &s.cntl);
        // The error names IConfig as its source interface, also for a call made through IQvib.
        return s.failed() ? mappedError(IConfig::iid, s) : S_OK;
    }
    HRESULT put_ibtmo(SHORT ud, SHORT newVal) override {
        Status s;
        QVDLLibtmo(ud, newVal, &s.sta, &s.err, &s.cntl);
        return s.failed() ? mappedError(IConfig::iid, s) : S_OK;
    }

    // ---- IControl (and IQvib) ----
    HRESULT ibfind(BSTR udName, SHORT* pud) override {
        // An empty BSTR may be a null pointer in automation, so a client that passes an empty name
        // this way gets the null-string error.
        if (!udName)
            return reportError(IControl::iid, msgNullString, E_INVALIDARG);
        if (!pud)
            return E_POINTER;
        const std::string name = narrow(udName);
        Status s;
        const std::int16_t ud = QVDLLibfind(name.c_str(), &s.sta, &s.err, &s.cntl);
        *pud = ud; // also on failure: the caller sees the negative handle
        // Two kinds of failure are kept apart: an error flag in the status is translated by its
        // iberr, while a negative handle without that flag becomes the device-not-found message.
        // The status must be tested first, or the more specific reason would be lost.
        if (s.failed())
            return mappedError(IControl::iid, s);
        if (ud < 0)
            return reportError(IControl::iid, msgDeviceNotFound, HRESULT_NOT_CONNECTED);
        return S_OK;
    }
    HRESULT ibloc(SHORT ud) override {
        Status s;
        QVDLLibloc(ud, &s.sta, &s.err, &s.cntl);
        return s.failed() ? mappedError(IControl::iid, s) : S_OK;
    }
    HRESULT ibonl(SHORT ud, SHORT v) override {
        Status s;
        QVDLLibonl(ud, v, &s.sta, &s.err, &s.cntl);
        return s.failed() ? mappedError(IControl::iid, s) : S_OK;
    }
    HRESULT ibrsp(SHORT ud, SHORT* pPollByte) override {
        if (!pPollByte)
            return E_POINTER;
        // Starts at 0, so a poll that stores no byte hands 0 to the caller next to the error.
        char statusByte = 0;
        Status s;
        QVDLLibrsp(ud, &statusByte, &s.sta, &s.err, &s.cntl);
        // The status byte is a signed 8-bit value: 0x80 to 0xFF give -128 to -1.
        *pPollByte = static_cast<SHORT>(static_cast<std::int8_t>(static_cast<unsigned char>(statusByte)));
        // The poll byte has already been stored at this point, so it is written on failure as
        // well.
        return s.failed() ? mappedError(IControl::iid, s) : S_OK;
    }
    HRESULT ibsre(SHORT ud, SHORT v) override {
        Status s;
        QVDLLibsre(ud, v, &s.sta, &s.err, &s.cntl);
        return s.failed() ? mappedError(IControl::iid, s) : S_OK;
    }
    HRESULT ibclr(SHORT ud) override {
        Status s;
        QVDLLibclr(ud, &s.sta, &s.err, &s.cntl);
        return s.failed() ? mappedError(IControl::iid, s) : S_OK;
    }

    // ---- ISync (and IQvib) ----
    HRESULT TestSrq(SHORT ud, SHORT* pSrq) override {
        if (!pSrq)
            return E_POINTER;
        Status s;
        // The caller's pointer goes straight to the library, so whatever that stores there is what
        // the client sees; there is no local copy as in ibfind.
        QVDLLTestSrq(ud, pSrq, &s.sta, &s.err, &s.cntl);
        return s.failed() ? mappedError(ISync::iid, s) : S_OK;
    }
    HRESULT WaitSrq(SHORT ud, SHORT* pSrq) override {
        if (!pSrq)
            return E_POINTER;
        Status s;
        // Same pattern as TestSrq, with the call that waits; the calling thread stays in it until
        // it returns.
        QVDLLWaitSrq(ud, pSrq, &s.sta, &s.err, &s.cntl);
        return s.failed() ? mappedError(ISync::iid, s) : S_OK;
    }

    // ---- IIo ----
    HRESULT ibwrt(SHORT ud, BSTR Str) override {
        if (!Str)
            return reportError(IIo::iid, msgNullString, E_INVALIDARG);
        const std::string text = narrow(Str);
        // Counted in UTF-8 bytes, not characters: one "µ" counts as 2. The check for a short write
        // below compares against this number.
        const auto length = static_cast<std::uint32_t>(text.size());
        Status s;
        QVDLLilwrt(ud, text.data(), length, &s.sta, &s.err, &s.cntl);
        if (s.failed())
            return mappedError(IIo::iid, s);
        // A write can end without the error flag and still be short. The sign is tested first
        // because a count of -1 cast to unsigned would be 4294967295 and pass as complete.
        if (s.cntl < 0 || static_cast<std::uint32_t>(s.cntl) < length)
            return reportError(IIo::iid, msgIncomplete, HRESULT_SEND_INCOMPLETE);
        return S_OK;
    }

    // Takes the array by its exact type: a variant with VT_BYREF added, or an array of another
    // element type, is refused before anything is sent. The array stays the caller's; it is locked
    // for the transfer and not freed here.
    HRESULT ilwrt(SHORT ud, VARIANT Var) override {
        if (Var.vt != kByteArray)
            return reportError(IIo::iid, msgNotByteArray, E_INVALIDARG);
        SAFEARRAY* psa = Var.parray;
        LONG lower = 0, upper = 0;
        if (FAILED(SafeArrayGetLBound(psa, 1, &lower)) || FAILED(SafeArrayGetUBound(psa, 1, &upper)))
            return reportError(IIo::iid, msgArrayBounds, E_INVALIDARG);
        // Both bounds are inclusive: 0 to 9 gives 10 bytes, and 0 to -1, the bounds of an empty
        // array, gives 0 and is refused. The subtraction is done in 64 bits because two LONG
        // bounds can be further apart than a LONG can hold.
        const std::int64_t count = std::int64_t(upper) - std::int64_t(lower) + 1;
        if (count <= 0)
            return reportError(IIo::iid, msgArrayBounds, E_INVALIDARG);
        // The lock keeps pvData in place during the transfer. The 0 passed to reportError on
        // failure reaches the client as DISP_E_EXCEPTION.
        if (FAILED(SafeArrayLock(psa)))
            return reportError(IIo::iid, msgSafeArray, 0);
        Status s;
        QVDLLilwrt(ud, psa->pvData, static_cast<std::uint32_t>(count), &s.sta, &s.err, &s.cntl);
        // Unlocked before the status is looked at, so the error returns below cannot leave the
        // caller's array locked. If the unlock itself fails, that is reported instead of the
        // outcome of the write.
        if (FAILED(SafeArrayUnlock(psa)))
            return reportError(IIo::iid, msgSafeArray, 0);
        if (s.failed())
            return mappedError(IIo::iid, s);
        // Compared in 64 bits with the sign kept, so a negative count also reads as incomplete.
        if (s.cntl < count)
            return reportError(IIo::iid, msgIncomplete, HRESULT_SEND_INCOMPLETE);
        return S_OK;
    }

    HRESULT ibwrtf(SHORT ud, BSTR fileName, LONG* pCount) override {
        // *pCount receives the number of bytes moved, for a failed transfer too.
        return fileTransfer(QVDLLibwrtf, ud, fileName, pCount);
    }

    HRESULT ibrdf(SHORT ud, BSTR fileName, LONG* pCount) override {
        return fileTransfer(QVDLLibrdf, ud, fileName, pCount);
    }

    HRESULT ibrd(SHORT ud, LONG* pCount, BSTR* pBstr) override {
        if (!pCount || !pBstr)
            return E_POINTER;
        // Kept aside because readOutcome overwrites *pCount and still needs to know whether the
        // caller passed 0.
        const LONG requested = *pCount;
        // The caller chooses the count: the buffer comes from the heap, and
        // a count that is negative or beyond the cap reads nothing.
        if (requested < 0 || requested > kMaxTextCount)
            return reportError(IIo::iid, msgNoReadBuffer, E_OUTOFMEMORY);
        const LONG n = requested == 0 ? kDefaultTextCount : requested;
        // The extra byte is for the terminator written after the read. The nothrow form turns a
        // lack of memory into a null pointer that can be reported, where an exception would have
        // to cross the interface.
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[std::size_t(n) + 1]);
        if (!buffer)
            return reportError(IIo::iid, msgNoReadBuffer, E_OUTOFMEMORY);
        Status s;
        QVDLLilrd(ud, buffer.get(), static_cast<std::uint32_t>(n), &s.sta, &s.err, &s.cntl);
        // The clamp keeps the index below inside the buffer: with n = 1023, a count of -1 becomes
        // 0 and the largest index is 1023, the extra byte.
        const LONG received = std::clamp<LONG>(s.cntl, 0, n);
        buffer[received] = '\0';
        // The text goes to the caller before the status test, so a failed
        // read still hands over what came; it ends at its first zero byte.
        *pBstr = bstrFromUtf8(std::string_view(buffer.get(), std::strlen(buffer.get())));
        // *pCount is the number of bytes read, which can exceed the length of the string when the
        // data holds a zero byte or multi-byte characters.
        return readOutcome(s, requested, kDefaultTextCount, pCount);
    }

    HRESULT ilrd(SHORT ud, LONG* pCount, VARIANT* pVar) override {
        if (!pCount || !pVar)
            return E_POINTER;
        const LONG requested = *pCount;
        // Taken as unsigned: a negative count asks for an array that cannot be had.
        const ULONG n = requested == 0 ? ULONG(kDefaultBinaryCount) : static_cast<ULONG>(requested);
        // A request of -1 becomes 4294967295 elements. Creation is expected to fail for that and
        // return null, which the next test turns into the out-of-memory message.
        SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, n);
        if (!psa)
            return reportError(IIo::iid, msgSafeArrayMemory, E_OUTOFMEMORY);
        // From here until the array is handed over in pVar, this method owns it, so an early
        // return has to destroy it.
        if (HRESULT hr = SafeArrayLock(psa); FAILED(hr)) {
            SafeArrayDestroy(psa);
            return reportError(IIo::iid, msgSafeArray, hr);
        }
        Status s;
        QVDLLilrd(ud, psa->pvData, n, &s.sta, &s.err, &s.cntl);
        if (HRESULT hr = SafeArrayUnlock(psa); FAILED(hr)) {
            // The array never reaches the caller: it goes here, once unlocked.
            if (SafeArrayDestroy(psa) == DISP_E_ARRAYISLOCKED && SUCCEEDED(SafeArrayUnlock(psa)))
                SafeArrayDestroy(psa);
            return reportError(IIo::iid, msgSafeArray, hr);
        }
        HRESULT shrink = S_OK;
        // Clamped in 64 bits because n is unsigned and may lie beyond the range of a LONG. A
        // negative count becomes 0.
        const ULONG received = static_cast<ULONG>(std::clamp<std::int64_t>(s.cntl, 0, n));
        // Without the shrink the client would take the unused tail for data: 10 bytes read into
        // the default 2048 must arrive with an upper bound of 9. The array has to be unlocked by
        // now, since a locked one cannot be resized.
        if (received < n) {
            SAFEARRAYBOUND bound{received, 0};
            shrink = SafeArrayRedim(psa, &bound);
        }
        // The array goes to the caller before any check, so a failed read
        // still hands over what came.
        VariantInit(pVar);
        pVar->vt = kByteArray;
        // Ownership passes to the caller here, so the error returns below must not destroy the
        // array.
        pVar->parray = psa;
        // A failed shrink is reported ahead of the outcome of the read, and *pCount then stays as
        // it was.
        if (FAILED(shrink))
            return reportError(IIo::iid, msgSafeArray, shrink);
        return readOutcome(s, requested, kDefaultBinaryCount, pCount);
    }

    // ---- IQvib's own two ----
    HRESULT ibwrt(SHORT ud, VARIANT pVar) override {
        // The argument type selects the overload: a BSTR goes to the IIo version above. Errors
        // raised there name IIo, while the type error below names IQvib.
        if (pVar.vt == VT_BSTR)
            return ibwrt(ud, pVar.bstrVal);
        if (pVar.vt == kByteArray)
            return ilwrt(ud, pVar);
        return reportError(IQvib::iid, msgWrongDataType, E_INVALIDARG);
    }

    // Reduces the optional variant count to a plain LONG, runs the IIo read for text or bytes and
    // writes the count back. A count left out becomes 0, which makes those reads use their default
    // sizes of 1023 and 2048 bytes.
    HRESULT ibrd(SHORT ud, VARIANT* pCount, VARIANT_BOOL binary, VARIANT* pVar) override {
        if (!pVar)
            return E_POINTER;
        LONG count = 0;
        if (pCount) { // a null pointer counts as left out
            switch (pCount->vt) {
            case VT_EMPTY:
            // Automation passes an omitted optional argument as a VT_ERROR variant, so this type
            // means that no count was given.
            case VT_ERROR: count = 0; break;
            case VT_I4: count = pCount->lVal; break;
            case VT_I2: count = pCount->iVal; break;
            // Types are not converted: a count passed as VT_R8 or as a string ends here, before
            // anything is read.
            default: return reportError(IQvib::iid, msgOptionalType, E_INVALIDARG);
            }
        }
        HRESULT hr;
        if (binary) {
            // The binary read fills pVar itself, also when the read fails, so pVar may hold an
            // array next to an error result.
            hr = ilrd(ud, &count, pVar);
        } else {
            // The text is collected in a local first. On failure it is freed and pVar stays
            // untouched, unlike in the binary branch.
            BSTR text = nullptr;
            hr = ibrd(ud, &count, &text);
            if (SUCCEEDED(hr)) {
                VariantInit(pVar);
                pVar->vt = VT_BSTR;
                pVar->bstrVal = text;
            } else {
                SysFreeString(text);
            }
        }
        // The count comes back as VT_I4 whatever type came in: a VT_I2 of 100 with 42 bytes read
        // turns into a VT_I4 of 42. After a failure the caller's variant is left alone.
        if (SUCCEEDED(hr) && pCount) {
            VariantClear(pCount);
            pCount->vt = VT_I4;
            pCount->lVal = count;
        }
        return hr;
    }

    // ---- ISupportErrorInfo ----
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        // Tells clients for which interfaces the thread's error object may be trusted to come from
        // this object. An interface added to the class with its own reportError calls needs an
        // entry here.
        return riid == IQvib::iid || riid == IConfig::iid || riid == IControl::iid || riid == IIo::iid ||
                       riid == ISync::iid
                   ? S_OK
                   : S_FALSE;
    }

protected:
    // Not public, so outside code cannot delete an object directly while clients still hold
    // references.
    ~QvibObj() = default;
};

// ---- The type library's interface descriptions ----

constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kInOut = PARAMFLAG_FIN | PARAMFLAG_FOUT;
constexpr USHORT kOut = PARAMFLAG_FOUT;
// FRETVAL marks the parameter that automation languages show as the function's result, so a script
// can write ud = obj.ibfind(name).
constexpr USHORT kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
constexpr USHORT kOptIn = PARAMFLAG_FIN | PARAMFLAG_FOPT;
// For the count of IQvib's ibrd: it may be left out, and when present it carries the request in
// and the received number out.
constexpr USHORT kOptInOut = PARAMFLAG_FIN | PARAMFLAG_FOUT | PARAMFLAG_FOPT;

namespace help {
// Shared by the small interfaces and IQvib, so the same method shows the same help in both.
// IQvib's ibwrt and ibrd accept text and bytes and have texts of their own at the end.
constexpr const char* ibeot = "Sets whether strings will be sent with the END message or not.";
constexpr const char* ibtmo = "Sets the timeout for all operations.";
constexpr const char* ibfind = "Provides a handle with which to access the named instrument.";
constexpr const char* ibloc = "Sets the instrument temporarily into local mode.";
constexpr const char* ibonl = "Takes a device offline or leaves it online.";
constexpr const char* ibrsp = "Conduct a serial poll and return instrument's status byte.";
constexpr const char* ibsre = "Sets the instrument into remote/local mode.";
constexpr const char* ibclr = "Sends Selected Device Clear (SDC) message to the instrument.";
constexpr const char* ibwrt = "Writes a string to the instrument.";
constexpr const char* ilwrt = "Writes binary data to the instrument.";
constexpr const char* ibwrtf = "Writes the contents of a file to the instrument.";
constexpr const char* ibrd = "Reads data from the instrument into a string.";
constexpr const char* ilrd = "Reads data from the instrument into a binary stream.";
constexpr const char* ibrdf = "Reads data from the instrument into a file.";
constexpr const char* testSrq = "Tests the SRQ-bit of the instrument and returns the status.";
constexpr const char* waitSrq = "Returns when the SRQ of this instrument is set (or timeout is reached).";
constexpr const char* qvibWrt = "Writes a string or binary data to the instrument.";
constexpr const char* qvibRd = "Reads data from the instrument into a string or a binary stream.";
} // namespace help

// Built on the first call and kept as a static, so the reference and the pointers taken from it
// stay valid as long as the library is loaded. The entries follow the virtual-table order of IIo;
// a method added there belongs at the same place here.
const DispInterfaceDesc& iioDesc() {
    static const DispInterfaceDesc d{
        "IIo", IIo::iid, "Methods to communicate with instruments connected to the QVIB-Interface.", 0x10022,
        {
            dispMethod<&IIo::ibwrt>("ibwrt", 1, {{"ud"}, {"Str"}}, help::ibwrt, 0x10107),
            dispMethod<&IIo::ilwrt>("ilwrt", 2, {{"ud"}, {"Var"}}, help::ilwrt, 0x10109),
            dispMethod<&IIo::ibwrtf>("ibwrtf", 3, {{"ud"}, {"fileName"}, {"pCount", kRetval}}, help::ibwrtf,
                                     0x10110),
            dispMethod<&IIo::ibrd>("ibrd", 4, {{"ud"}, {"pCount", kInOut}, {"pBstr", kOut}}, help::ibrd, 0x10111),
            dispMethod<&IIo::ilrd>("ilrd", 5, {{"ud"}, {"pCount", kInOut}, {"pVar", kOut}}, help::ilrd, 0x10113),
            dispMethod<&IIo::ibrdf>("ibrdf", 6, {{"ud"}, {"fileName"}, {"pCount", kRetval}}, help::ibrdf, 0x10114),
        }};
    return d;
}

const DispInterfaceDesc& iconfigDesc() {
    // The handle is the index of the property and the unnamed last parameter is the value being
    // assigned, as automation expects of an indexed property put.
    static const DispInterfaceDesc d{
        "IConfig", IConfig::iid, "Methods to configure the QVIB-Interface.", 0x10020,
        {
            dispPropPut<&IConfig::put_ibeot>("ibeot", 1, {{"ud"}, {"", kIn}}, help::ibeot, 0x10100),
            dispPropPut<&IConfig::put_ibtmo>("ibtmo", 2, {{"ud"}, {"", kIn}}, help::ibtmo, 0x10101),
        }};
    return d;
}

const DispInterfaceDesc& icontrolDesc() {
    // The DISPIDs count from 1 within this interface and are unrelated to those in IQvib: ibfind
    // is 1 here and 3 there.
    static const DispInterfaceDesc d{
        "IControl", IControl::iid, "Methods to control the QVIB-Interface and instruments connected to it.",
        0x10021,
        {
            dispMethod<&IControl::ibfind>("ibfind", 1, {{"udName"}, {"pud", kRetval}}, help::ibfind, 0x10102),
            dispMethod<&IControl::ibloc>("ibloc", 2, {{"ud"}}, help::ibloc, 0x10103),
            dispMethod<&IControl::ibonl>("ibonl", 3, {{"ud"}, {"v"}}, help::ibonl, 0x10104),
            dispMethod<&IControl::ibrsp>("ibrsp", 4, {{"ud"}, {"pPollByte", kRetval}}, help::ibrsp, 0x10105),
            dispMethod<&IControl::ibsre>("ibsre", 5, {{"ud"}, {"v"}}, help::ibsre, 0x10106),
            dispMethod<&IControl::ibclr>("ibclr", 6, {{"ud"}}, help::ibclr, 0x10117),
        }};
    return d;
}

const DispInterfaceDesc& isyncDesc() {
    // Both results are marked as return values, so a script gets the SRQ state as the result of
    // the call.
    static const DispInterfaceDesc d{
        "ISync", ISync::iid, "Methods to synchronize with instruments connected to the QVIB-Interface.", 0x10023,
        {
            dispMethod<&ISync::TestSrq>("TestSrq", 1, {{"ud"}, {"pSrq", kRetval}}, help::testSrq, 0x10115),
            dispMethod<&ISync::WaitSrq>("WaitSrq", 2, {{"ud"}, {"pSrq", kRetval}}, help::waitSrq, 0x10116),
        }};
    return d;
}

// Late-bound clients work with these numbers, because a request for IDispatch is answered with
// IQvib. A DISPID is not the position in the table: ibclr is eighth but has 31, and ibwrt after it
// has 8. Changing a number breaks clients that have stored it.
const DispInterfaceDesc& iqvibDesc() {
    static const DispInterfaceDesc d{
        "IQvib", IQvib::iid,
        "Methods for the QVIB-Interface. Purpose: For scripting clients which cannot access multiple interfaces.",
        0x10024,
        {
            dispPropPut<&IQvib::put_ibeot>("ibeot", 1, {{"ud"}, {"", kIn}}, help::ibeot, 0x10100),
            dispPropPut<&IQvib::put_ibtmo>("ibtmo", 2, {{"ud"}, {"", kIn}}, help::ibtmo, 0x10101),
            dispMethod<&IQvib::ibfind>("ibfind", 3, {{"udName"}, {"pud", kRetval}}, help::ibfind, 0x10102),
            dispMethod<&IQvib::ibloc>("ibloc", 4, {{"ud"}}, help::ibloc, 0x10103),
            dispMethod<&IQvib::ibonl>("ibonl", 5, {{"ud"}, {"v"}}, help::ibonl, 0x10104),
            dispMethod<&IQvib::ibrsp>("ibrsp", 6, {{"ud"}, {"pPollByte", kRetval}}, help::ibrsp, 0x10105),
            dispMethod<&IQvib::ibsre>("ibsre", 7, {{"ud"}, {"v"}}, help::ibsre, 0x10106),
            dispMethod<&IQvib::ibclr>("ibclr", 31, {{"ud"}}, help::ibclr, 0x10117),
            dispMethod<&IQvib::ibwrt>("ibwrt", 8, {{"ud"}, {"pVar"}}, help::qvibWrt, 0x10108),
            dispMethod<&IQvib::ibwrtf>("ibwrtf", 9, {{"ud"}, {"fileName"}, {"pCount", kRetval}}, help::ibwrtf,
                                       0x10110),
            dispMethod<&IQvib::ibrd>("ibrd", 10,
                                     {{"ud"}, {"pCount", kOptInOut}, {"binary", kOptIn, VT_BOOL}, {"pVar", kRetval}},
                                     help::qvibRd, 0x10112),
            dispMethod<&IQvib::ibrdf>("ibrdf", 11, {{"ud"}, {"fileName"}, {"pCount", kRetval}}, help::ibrdf, 0x10114),
            dispMethod<&IQvib::TestSrq>("TestSrq", 12, {{"ud"}, {"pSrq", kRetval}}, help::testSrq, 0x10115),
            dispMethod<&IQvib::WaitSrq>("WaitSrq", 13, {{"ud"}, {"pSrq", kRetval}}, help::waitSrq, 0x10116),
        }};
    return d;
}

// Holds pointers to the five static descriptions, which are created on the way if nobody has asked
// for them yet. IQvib alone is marked as default, in agreement with interfaceFor's answer to
// IDispatch.
const TypeLibDesc& typeLibDesc() {
    static const TypeLibDesc lib{
        kTypeLibName,
        LIBID_QVib,
        kTypeLibMajor,
        kTypeLibMinor,
        kTypeLibLocale,
        kTypeLibHelpString,
        kHelpFile,
        kTypeLibHelpContext,
        {CLSID_QvibObj, "QvibObj", kCoclassHelpString, kCoclassHelpContext},
        {
            {&iioDesc(), false},
            {&iconfigDesc(), false},
            {&icontrolDesc(), false},
            {&isyncDesc(), false},
            {&iqvibDesc(), true},
        },
    };
    return lib;
}

// Serves both directions of registration. With a path such as /usr/lib/libqvibcom.so the help
// directory becomes /usr/lib; unregistering passes an empty path and the directory stays empty.
registry::TypeLibRegistration typeLibRegistration(const std::string& path) {
    registry::TypeLibRegistration r{LIBID_QVib, kTypeLibVersion, kTypeLibHelpString, path, "", {}};
    if (!path.empty())
        r.helpDir = std::filesystem::path(path).parent_path().string();
    // Taken from the type library description, so an interface added there is registered and
    // unregistered without a change here.
    for (const TypeLibDesc::Interface& i : typeLibDesc().interfaces)
        r.interfaces.push_back({i.desc->iid, i.desc->name});
    return r;
}

} // namespace

} // namespace qvibcom

using namespace qvibcom;

CORVANA_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    // Each creatable class needs one entry; getClassObject looks up the requested clsid in this
    // table.
    static const ClassEntry classes[] = {{CLSID_QvibObj, &ClassFactory<QvibObj, /*aggregatable*/ true>::create}};
    return getClassObject(classes, clsid, riid, ppv);
}

// The answer comes from the same module object that QvibObj exposes through serverModule().
CORVANA_COM_EXPORT HRESULT DllCanUnloadNow() { return g_module.canUnloadNow(); }

CORVANA_COM_EXPORT HRESULT DllRegisterServer() {
    // The address of a function inside this library identifies the module, so the path registered
    // is that of the file actually loaded.
    const std::string path = modulePath(reinterpret_cast<const void*>(&DllRegisterServer));
    if (path.empty())
        return E_FAIL;
    const std::string clsid = guidToString(CLSID_QvibObj);
    return registry::update([&](registry::Store& s) {
        // The versioned and the version-independent ProgID both lead to the same class; CurVer
        // points from the second to the first. An upgrade that changes kProgId must keep these
        // entries in step.
        s.setValue(kProgId, "", kClassName);
        s.setValue(std::string(kProgId) + "\\CLSID", "", clsid);
        s.setValue(kVersionIndependentProgId, "", kClassName);
        s.setValue(std::string(kVersionIndependentProgId) + "\\CLSID", "", clsid);
        s.setValue(std::string(kVersionIndependentProgId) + "\\CurVer", "", kProgId);
        const std::string key = "CLSID\\" + clsid;
        s.setValue(key, "", kClassName);
        s.setValue(key + "\\ProgID", "", kProgId);
        s.setValue(key + "\\VersionIndependentProgID", "", kVersionIndependentProgId);
        s.createKey(key + "\\Programmable");
        s.setValue(key + "\\ToolboxBitmap32", "", path + ", 1");
        s.setValue(key + "\\InprocServer32", "", path);
        // With "Apartment" the runtime creates the object in a single-threaded apartment, and
        // calls from other apartments are marshalled to that thread.
        s.setValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
        s.setValue(key + "\\TypeLib", "", guidToString(LIBID_QVib));
        registry::registerTypeLib(s, typeLibRegistration(path));
    });
}

// Removes what DllRegisterServer wrote: both ProgID trees, the class key and the type library. It
// needs no module path, because the entries are found by their identifiers.
CORVANA_COM_EXPORT HRESULT DllUnregisterServer() {
    return registry::update([](registry::Store& s) {
        s.deleteTree(kProgId);
        s.deleteTree(kVersionIndependentProgId);
        // The class's own key goes whole; "CLSID" itself stays.
        s.deleteTree("CLSID\\" + guidToString(CLSID_QvibObj));
        registry::unregisterTypeLib(s, typeLibRegistration(""));
    });
}

// The caller gets a pointer to static data: it must not free it, nor use it after the library is
// unloaded.
CORVANA_COM_EXPORT const TypeLibDesc* QvibComTypeLib() { return &typeLibDesc(); }
