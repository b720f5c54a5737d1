// The automation face of the library: the classes EventLog and
// clsEventUtils as in-process automation objects over the engine, the
// event sink interface, and the server entry points with the registration.
#include "QuilletAutomation.h"

#include "EventLog.h"
#include "clsEventUtils.h"

#include <ComErrorInfo.h>
#include <ComRegistry.h>
#include <ComServer.h>

#include <cmath>
#include <cstring>
#include <new>

using namespace corvana::com;

namespace quillet {

namespace {

ServerModule g_module;

QString fromBstr(BSTR s)
{
    const std::u16string_view v = view(s);
    return QString::fromUtf16(v.data(), qsizetype(v.size()));
}

BSTR toBstr(const QString& s)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), UINT(s.size()));
}

VARIANT_BOOL vbool(bool b)
{
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

// The error an engine member raised, as a result code with error
// information: the library's own codes are result codes already; runtime
// error numbers go into the automation runtime's facility (0x800A....).
HRESULT reportError(const corvana::CorvanaError& e)
{
    const long n = e.number();
    const HRESULT hr = n < 0 ? HRESULT(n) : hresultOf(0x800A0000u | (std::uint32_t(n) & 0xFFFFu));
    const QString source = e.source().isEmpty() ? QStringLiteral("Quillet") : e.source();
    return setErrorInfo(hr, ErrorDetails{_EventLog::iid, source.toStdString(), e.description().toStdString(), "", 0});
}

template <class F>
HRESULT guarded(F&& f)
{
    try {
        f();
        return S_OK;
    } catch (const corvana::CorvanaError& e) {
        return reportError(e);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Decimal values occupy the whole variant; the integer types have the
// standard layout of a 64-bit integer.
struct DecimalValue {
    std::uint16_t reserved;
    std::uint8_t scale;
    std::uint8_t sign; // 0x80: negative
    std::uint32_t hi32;
    std::uint64_t lo64;
};
static_assert(sizeof(DecimalValue) == sizeof(VARIANT));

// A value that has no text form: the engine fails with a type mismatch when
// it converts the value, which is the step where the conversion belongs.
struct NoTextValue {};

// digits / 10^scale as text: a point before the fraction, the fraction
// without trailing zeros, as the standard conversion writes it.
QString scaledText(bool negative, unsigned __int128 digits, int scale)
{
    QByteArray t;
    do {
        t.prepend(char('0' + int(digits % 10)));
        digits /= 10;
    } while (digits != 0);
    if (scale > 0) {
        if (t.size() <= scale)
            t.prepend(QByteArray(scale - t.size() + 1, '0'));
        t.insert(t.size() - scale, '.');
        while (t.endsWith('0'))
            t.chop(1);
        if (t.endsWith('.'))
            t.chop(1);
    }
    if (negative && t != "0")
        t.prepend('-');
    return QString::fromLatin1(t);
}

// Where a variant of type vt keeps its value: Decimal fills the whole variant.
const void* valueIn(const VARIANT& v, VARTYPE vt)
{
    return vt == VT_DECIMAL ? static_cast<const void*>(&v) : static_cast<const void*>(&v.lVal);
}

// The value of one of the types above; `p` points at the value (for
// Decimal, at the whole Decimal).
std::optional<QVariant> extraValue(VARTYPE vt, const void* p)
{
    auto get = [p](auto v) {
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    switch (vt) {
    case VT_CY: {
        const std::int64_t c = get(std::int64_t());
        const std::uint64_t mag = c < 0 ? 0 - std::uint64_t(c) : std::uint64_t(c);
        return QVariant(scaledText(c < 0, mag, 4));
    }
    case VT_DECIMAL: {
        const DecimalValue d = get(DecimalValue());
        if (d.scale > 28)
            return QVariant::fromValue(NoTextValue());
        const unsigned __int128 mag = (static_cast<unsigned __int128>(d.hi32) << 64) | d.lo64;
        return QVariant(scaledText(d.sign & 0x80, mag, d.scale));
    }
    case VT_I1:
        return QVariant(int(get(std::int8_t())));
    case VT_UI2:
        return QVariant(uint(get(std::uint16_t())));
    case VT_UI4:
    case VT_UINT:
        return QVariant(uint(get(std::uint32_t())));
    case VT_INT:
        return QVariant(int(get(std::int32_t())));
    case VT_I8:
        return QVariant(qlonglong(get(std::int64_t())));
    case VT_UI8:
        return QVariant(qulonglong(get(std::uint64_t())));
    default:
        return std::nullopt;
    }
}

// A Variant argument as the engine takes it: left out -> no value.  Nothing
// fails here: a value without a text form fails where the engine converts
// it, after the type check, the Activity event and the input filter.
std::optional<QVariant> valueOf(const VARIANT& in)
{
    if (in.vt & VT_BYREF) {
        if (in.byref) {
            const VARTYPE base = VARTYPE(in.vt & ~VT_BYREF);
            if (std::optional<QVariant> v = extraValue(base, in.byref))
                return v;
        }
    } else if (std::optional<QVariant> v = extraValue(in.vt, valueIn(in, in.vt))) {
        return v;
    }
    Variant v;
    if (FAILED(VariantCopyInd(&v, &in)))
        return QVariant::fromValue(NoTextValue());
    switch (v.vt) {
    case VT_ERROR:
        if (v.scode == DISP_E_PARAMNOTFOUND)
            return std::nullopt;
        return QVariant(qlonglong(v.scode));
    case VT_EMPTY:
        return QVariant(QString());
    case VT_NULL:
        return QVariant(); // cannot be converted to text
    case VT_I2:
        return QVariant(int(v.iVal));
    case VT_I4:
        return QVariant(int(v.lVal));
    case VT_UI1:
        return QVariant(int(v.bVal));
    case VT_R4:
        return QVariant(v.fltVal);
    case VT_R8:
        return QVariant(v.dblVal);
    case VT_BOOL:
        return QVariant(v.boolVal != VARIANT_FALSE);
    case VT_BSTR:
        return QVariant(fromBstr(v.bstrVal));
    case VT_DATE:
        return QVariant(dateFromOle(v.date));
    default:
        if (std::optional<QVariant> x = extraValue(v.vt, valueIn(v, v.vt)))
            return x; // a reference to a variant that holds one of them
        return QVariant::fromValue(NoTextValue());
    }
}

Variant variantOf(const QVariant& q)
{
    Variant v;
    switch (q.metaType().id()) {
    case QMetaType::UnknownType:
        break; // Empty
    case QMetaType::Short:
        v.vt = VT_I2;
        v.iVal = q.value<qint16>();
        break;
    case QMetaType::Int:
        v.vt = VT_I4;
        v.lVal = q.toInt();
        break;
    case QMetaType::Double:
        v.vt = VT_R8;
        v.dblVal = q.toDouble();
        break;
    case QMetaType::Bool:
        v.vt = VT_BOOL;
        v.boolVal = vbool(q.toBool());
        break;
    default:
        v.vt = VT_BSTR;
        v.bstrVal = toBstr(q.toString());
        break;
    }
    return v;
}

// --- EventLog ---------------------------------------------------------------

const DispInterfaceDesc& eventLogDesc();

class EventLogObject : public DispatchImpl<_EventLog, eventLogDesc>,
                       public ISupportErrorInfo,
                       public IEventSource,
                       private EventLogEvents {
public:
    static ServerModule& serverModule() { return g_module; }

    EventLogObject() { m_log.Advise(this); }

    void* interfaceFor(REFIID riid)
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == _EventLog::iid)
            return static_cast<_EventLog*>(this);
        if (riid == IID_ISupportErrorInfo)
            return static_cast<ISupportErrorInfo*>(this);
        if (riid == IEventSource::iid)
            return static_cast<IEventSource*>(this);
        return nullptr;
    }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == _EventLog::iid ? S_OK : S_FALSE; }
    HRESULT Advise(REFIID sinkIid, IUnknown* sink, DWORD* cookie) override
    {
        if (!(sinkIid == __EventLog::iid))
            return CONNECT_E_NOCONNECTION;
        return m_sinks.advise(sink, cookie);
    }
    HRESULT Unadvise(REFIID sinkIid, DWORD cookie) override
    {
        if (!(sinkIid == __EventLog::iid))
            return CONNECT_E_NOCONNECTION;
        return m_sinks.unadvise(cookie);
    }

#define QUILLET_GET(name, T, expr)                                                                                     \
    HRESULT get_##name(T* pVal) override                                                                               \
    {                                                                                                                  \
        if (!pVal)                                                                                                     \
            return E_POINTER;                                                                                          \
        return guarded([&] { *pVal = (expr); });                                                                       \
    }
#define QUILLET_PUT(name, T, stmt)                                                                                     \
    HRESULT put_##name(T v) override { return guarded([&] { stmt; }); }

    QUILLET_GET(FilterChoiceDescriptions, BSTR, toBstr(m_log.FilterChoiceDescriptions()))
    QUILLET_GET(FilterChoiceSources, BSTR, toBstr(m_log.FilterChoiceSources()))
    QUILLET_PUT(InputEventMode, LONG, m_log.InputEventMode(v))
    QUILLET_GET(InputEventMode, LONG, m_log.InputEventMode())
    HRESULT put_InputEvents(LONG e, VARIANT_BOOL v) override
    {
        return guarded([&] { m_log.InputEvents(e, v != VARIANT_FALSE); });
    }
    HRESULT get_InputEvents(LONG e, VARIANT_BOOL* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        return guarded([&] { *pVal = vbool(m_log.InputEvents(e)); });
    }
    QUILLET_GET(DisplayCoupleTimeAndDate, VARIANT_BOOL, vbool(m_log.DisplayCoupleTimeAndDate()))
    QUILLET_PUT(DisplayCoupleTimeAndDate, VARIANT_BOOL, m_log.DisplayCoupleTimeAndDate(v != VARIANT_FALSE))
    QUILLET_PUT(DisplayRows, SHORT, m_log.DisplayRows(v))
    QUILLET_GET(DisplayRows, SHORT, m_log.DisplayRows())
    QUILLET_PUT(DisplayEndValue, BSTR, m_log.DisplayEndValue(fromBstr(v)))
    QUILLET_GET(DisplayEndValue, BSTR, toBstr(m_log.DisplayEndValue()))
    QUILLET_PUT(DisplayStartValue, BSTR, m_log.DisplayStartValue(fromBstr(v)))
    QUILLET_GET(DisplayStartValue, BSTR, toBstr(m_log.DisplayStartValue()))
    QUILLET_PUT(DisplayValueMode, LONG, m_log.DisplayValueMode(v))
    QUILLET_GET(DisplayValueMode, LONG, m_log.DisplayValueMode())
    QUILLET_PUT(DisplayDescriptions, BSTR, m_log.DisplayDescriptions(fromBstr(v)))
    QUILLET_GET(DisplayDescriptions, BSTR, toBstr(m_log.DisplayDescriptions()))
    QUILLET_PUT(DisplayDescriptionMode, LONG, m_log.DisplayDescriptionMode(v))
    QUILLET_GET(DisplayDescriptionMode, LONG, m_log.DisplayDescriptionMode())
    QUILLET_PUT(DisplaySources, BSTR, m_log.DisplaySources(fromBstr(v)))
    QUILLET_GET(DisplaySources, BSTR, toBstr(m_log.DisplaySources()))
    QUILLET_PUT(DisplaySourceMode, LONG, m_log.DisplaySourceMode(v))
    QUILLET_GET(DisplaySourceMode, LONG, m_log.DisplaySourceMode())
    HRESULT put_DisplayEvents(LONG e, VARIANT_BOOL v) override
    {
        return guarded([&] { m_log.DisplayEvents(e, v != VARIANT_FALSE); });
    }
    HRESULT get_DisplayEvents(LONG e, VARIANT_BOOL* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        return guarded([&] { *pVal = vbool(m_log.DisplayEvents(e)); });
    }
    QUILLET_PUT(DisplayEventMode, LONG, m_log.DisplayEventMode(v))
    QUILLET_GET(DisplayEventMode, LONG, m_log.DisplayEventMode())
    QUILLET_PUT(DisplayEndTime, DATE, m_log.DisplayEndTime(dateFromOle(v)))
    QUILLET_GET(DisplayEndTime, DATE, dateToOle(m_log.DisplayEndTime()))
    QUILLET_PUT(DisplayStartTime, DATE, m_log.DisplayStartTime(dateFromOle(v)))
    QUILLET_GET(DisplayStartTime, DATE, dateToOle(m_log.DisplayStartTime()))
    QUILLET_PUT(DisplayTimeMode, LONG, m_log.DisplayTimeMode(v))
    QUILLET_GET(DisplayTimeMode, LONG, m_log.DisplayTimeMode())
    QUILLET_PUT(DisplayEndDate, DATE, m_log.DisplayEndDate(dateFromOle(v)))
    QUILLET_GET(DisplayEndDate, DATE, dateToOle(m_log.DisplayEndDate()))
    QUILLET_PUT(DisplayStartDate, DATE, m_log.DisplayStartDate(dateFromOle(v)))
    QUILLET_GET(DisplayStartDate, DATE, dateToOle(m_log.DisplayStartDate()))
    QUILLET_PUT(DisplayDateMode, LONG, m_log.DisplayDateMode(v))
    QUILLET_GET(DisplayDateMode, LONG, m_log.DisplayDateMode())

    HRESULT Append(LONG eEvent, BSTR vSource, BSTR vDescription, VARIANT vValue) override
    {
        return guarded([&] {
            const std::optional<QVariant> value = valueOf(vValue); // never fails
            // The Activity of this call carries the caller's own Variant.
            m_callerValue = &vValue;
            m_callerEvent = eEvent;
            struct Reset {
                const VARIANT*& p;
                ~Reset() { p = nullptr; }
            } reset{m_callerValue};
            m_log.Append(eEvent, fromBstr(vSource), fromBstr(vDescription), value);
        });
    }
    HRESULT Refresh(VARIANT_BOOL bFillForward) override
    {
        return guarded([&] { m_log.Refresh(bFillForward != VARIANT_FALSE); });
    }
    HRESULT StopSearch() override { return guarded([&] { m_log.StopSearch(); }); }
    HRESULT NextRow() override { return guarded([&] { m_log.NextRow(); }); }
    HRESULT PrevRow() override { return guarded([&] { m_log.PrevRow(); }); }
    HRESULT NextPage() override { return guarded([&] { m_log.NextPage(); }); }
    HRESULT PrevPage() override { return guarded([&] { m_log.PrevPage(); }); }
    HRESULT get_DisplayData(LONG Column, SHORT Row, VARIANT* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        return guarded([&] {
            Variant v = variantOf(m_log.DisplayData(Column, Row));
            VariantClear(pVal);
            *pVal = v;
            VariantInit(&v);
        });
    }
    QUILLET_GET(DisplayNextRow, SHORT, m_log.DisplayNextRow())
    QUILLET_GET(StartOfLog, VARIANT_BOOL, vbool(m_log.StartOfLog()))
    QUILLET_GET(EndOfLog, VARIANT_BOOL, vbool(m_log.EndOfLog()))
    QUILLET_GET(FilterChoicesFile, BSTR, toBstr(m_log.FilterChoicesFile()))
    QUILLET_PUT(FilterChoicesFile, BSTR, m_log.FilterChoicesFile(fromBstr(v)))
    QUILLET_GET(LogFilePath, BSTR, toBstr(m_log.LogFilePath()))
    QUILLET_PUT(LogFilePath, BSTR, m_log.LogFilePath(fromBstr(v)))
#undef QUILLET_GET
#undef QUILLET_PUT

protected:
    ~EventLogObject() { m_log.Unadvise(this); }

private:
    void Activity(int32_t eEvent, const QString& vSource, const QString& vDescription,
                  const std::optional<QVariant>& vValue) override
    {
        Variant value;
        if (m_callerValue && eEvent == m_callerEvent) {
            value = Variant(*m_callerValue);
        } else if (vValue) {
            value = variantOf(*vValue);
        } else {
            value = Variant::missing();
        }
        m_callerValue = nullptr; // only the first Activity is the caller's
        Bstr source(vSource.toStdString()), description(vDescription.toStdString());
        m_sinks.fire([&](__EventLog* s) { s->Activity(eEvent, source.get(), description.get(), value); });
    }
    void Change(ChangeModes eMode) override
    {
        m_sinks.fire([&](__EventLog* s) { s->Change(eMode); });
    }

    EventLog m_log;
    EventSinks<__EventLog> m_sinks;
    const VARIANT* m_callerValue = nullptr;
    LONG m_callerEvent = 0;
};

const DispInterfaceDesc& eventLogDesc()
{
    constexpr USHORT ret = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
    constexpr USHORT opt = PARAMFLAG_FIN | PARAMFLAG_FOPT;
    static const DispInterfaceDesc d{
        "_EventLog", _EventLog::iid, "The event log: entries, input filter and the paged view.", 0,
        {
            dispPropGet<&_EventLog::get_FilterChoiceDescriptions>("FilterChoiceDescriptions", 1, {{"pVal", ret}}),
            dispPropGet<&_EventLog::get_FilterChoiceSources>("FilterChoiceSources", 2, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_InputEventMode>("InputEventMode", 3, {{"v"}}),
            dispPropGet<&_EventLog::get_InputEventMode>("InputEventMode", 3, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_InputEvents>("InputEvents", 4, {{"eEvent"}, {"v", PARAMFLAG_FIN, VT_BOOL}}),
            dispPropGet<&_EventLog::get_InputEvents>("InputEvents", 4, {{"eEvent"}, {"pVal", ret, VT_BOOL}}),
            dispPropGet<&_EventLog::get_DisplayCoupleTimeAndDate>("DisplayCoupleTimeAndDate", 5,
                                                                  {{"pVal", ret, VT_BOOL}}),
            dispPropPut<&_EventLog::put_DisplayCoupleTimeAndDate>("DisplayCoupleTimeAndDate", 5,
                                                                  {{"v", PARAMFLAG_FIN, VT_BOOL}}),
            dispPropPut<&_EventLog::put_DisplayRows>("DisplayRows", 6, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplayRows>("DisplayRows", 6, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_DisplayEndValue>("DisplayEndValue", 7, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplayEndValue>("DisplayEndValue", 7, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_DisplayStartValue>("DisplayStartValue", 8, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplayStartValue>("DisplayStartValue", 8, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_DisplayValueMode>("DisplayValueMode", 9, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplayValueMode>("DisplayValueMode", 9, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_DisplayDescriptions>("DisplayDescriptions", 10, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplayDescriptions>("DisplayDescriptions", 10, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_DisplayDescriptionMode>("DisplayDescriptionMode", 11, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplayDescriptionMode>("DisplayDescriptionMode", 11, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_DisplaySources>("DisplaySources", 12, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplaySources>("DisplaySources", 12, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_DisplaySourceMode>("DisplaySourceMode", 13, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplaySourceMode>("DisplaySourceMode", 13, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_DisplayEvents>("DisplayEvents", 14, {{"eEvent"}, {"v", PARAMFLAG_FIN, VT_BOOL}}),
            dispPropGet<&_EventLog::get_DisplayEvents>("DisplayEvents", 14, {{"eEvent"}, {"pVal", ret, VT_BOOL}}),
            dispPropPut<&_EventLog::put_DisplayEventMode>("DisplayEventMode", 15, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplayEventMode>("DisplayEventMode", 15, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_DisplayEndTime>("DisplayEndTime", 16, {{"v", PARAMFLAG_FIN, VT_DATE}}),
            dispPropGet<&_EventLog::get_DisplayEndTime>("DisplayEndTime", 16, {{"pVal", ret, VT_DATE}}),
            dispPropPut<&_EventLog::put_DisplayStartTime>("DisplayStartTime", 17, {{"v", PARAMFLAG_FIN, VT_DATE}}),
            dispPropGet<&_EventLog::get_DisplayStartTime>("DisplayStartTime", 17, {{"pVal", ret, VT_DATE}}),
            dispPropPut<&_EventLog::put_DisplayTimeMode>("DisplayTimeMode", 18, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplayTimeMode>("DisplayTimeMode", 18, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_DisplayEndDate>("DisplayEndDate", 19, {{"v", PARAMFLAG_FIN, VT_DATE}}),
            dispPropGet<&_EventLog::get_DisplayEndDate>("DisplayEndDate", 19, {{"pVal", ret, VT_DATE}}),
            dispPropPut<&_EventLog::put_DisplayStartDate>("DisplayStartDate", 20, {{"v", PARAMFLAG_FIN, VT_DATE}}),
            dispPropGet<&_EventLog::get_DisplayStartDate>("DisplayStartDate", 20, {{"pVal", ret, VT_DATE}}),
            dispPropPut<&_EventLog::put_DisplayDateMode>("DisplayDateMode", 21, {{"v"}}),
            dispPropGet<&_EventLog::get_DisplayDateMode>("DisplayDateMode", 21, {{"pVal", ret}}),
            dispMethod<&_EventLog::Append>("Append", 22,
                                           {{"eEvent"}, {"vSource", opt}, {"vDescription", opt}, {"vValue", opt}}),
            dispMethod<&_EventLog::Refresh>("Refresh", 23, {{"bFillForward", PARAMFLAG_FIN, VT_BOOL}}),
            dispMethod<&_EventLog::StopSearch>("StopSearch", 24, {}),
            dispMethod<&_EventLog::NextRow>("NextRow", 25, {}),
            dispMethod<&_EventLog::PrevRow>("PrevRow", 26, {}),
            dispMethod<&_EventLog::NextPage>("NextPage", 27, {}),
            dispMethod<&_EventLog::PrevPage>("PrevPage", 28, {}),
            dispPropGet<&_EventLog::get_DisplayData>("DisplayData", 29, {{"Column"}, {"Row"}, {"pVal", ret}}),
            dispPropGet<&_EventLog::get_DisplayNextRow>("DisplayNextRow", 30, {{"pVal", ret}}),
            dispPropGet<&_EventLog::get_StartOfLog>("StartOfLog", 31, {{"pVal", ret, VT_BOOL}}),
            dispPropGet<&_EventLog::get_EndOfLog>("EndOfLog", 32, {{"pVal", ret, VT_BOOL}}),
            dispPropGet<&_EventLog::get_FilterChoicesFile>("FilterChoicesFile", 33, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_FilterChoicesFile>("FilterChoicesFile", 33, {{"v"}}),
            dispPropGet<&_EventLog::get_LogFilePath>("LogFilePath", 34, {{"pVal", ret}}),
            dispPropPut<&_EventLog::put_LogFilePath>("LogFilePath", 34, {{"v"}}),
        }};
    return d;
}

// --- clsEventUtils --------------------------------------------------------------

const DispInterfaceDesc& eventUtilsDesc();

class EventUtilsObject : public DispatchImpl<_clsEventUtils, eventUtilsDesc>, public ISupportErrorInfo {
public:
    static ServerModule& serverModule() { return g_module; }

    void* interfaceFor(REFIID riid)
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == _clsEventUtils::iid)
            return static_cast<_clsEventUtils*>(this);
        if (riid == IID_ISupportErrorInfo)
            return static_cast<ISupportErrorInfo*>(this);
        return nullptr;
    }
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override
    {
        return riid == _clsEventUtils::iid ? S_OK : S_FALSE;
    }

    HRESULT BuildFilename(DATE dDate, BSTR* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        return guarded([&] { *pVal = toBstr(clsEventUtils::BuildFilename(dateFromOle(dDate))); });
    }
    HRESULT Event2Name(LONG eEvent, BSTR* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        return guarded([&] { *pVal = toBstr(clsEventUtils::Event2Name(eEvent)); });
    }
    HRESULT Name2Event(BSTR sName, LONG* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        return guarded([&] { *pVal = clsEventUtils::Name2Event(fromBstr(sName)); });
    }
    HRESULT MySplit(BSTR strSource, BSTR strChar, VARIANT* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        return guarded([&] {
            const QStringList parts = clsEventUtils::MySplit(fromBstr(strSource), fromBstr(strChar));
            SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, ULONG(parts.size()));
            if (!psa)
                throw std::bad_alloc();
            BSTR* data = nullptr;
            if (FAILED(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)))) {
                SafeArrayDestroy(psa);
                throw std::bad_alloc();
            }
            for (qsizetype i = 0; i < parts.size(); ++i)
                data[i] = toBstr(parts[i]);
            SafeArrayUnaccessData(psa);
            VariantClear(pVal);
            pVal->vt = VT_ARRAY | VT_BSTR;
            pVal->parray = psa;
        });
    }

protected:
    ~EventUtilsObject() = default;
};

const DispInterfaceDesc& eventUtilsDesc()
{
    constexpr USHORT ret = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
    static const DispInterfaceDesc d{
        "_clsEventUtils", _clsEventUtils::iid, "Log file names, event names and line splitting.", 0,
        {
            dispMethod<&_clsEventUtils::BuildFilename>("BuildFilename", 1,
                                                       {{"dDate", PARAMFLAG_FIN, VT_DATE}, {"pVal", ret}}),
            dispMethod<&_clsEventUtils::Event2Name>("Event2Name", 2, {{"eEvent"}, {"pVal", ret}}),
            dispMethod<&_clsEventUtils::Name2Event>("Name2Event", 3, {{"sName"}, {"pVal", ret}}),
            dispMethod<&_clsEventUtils::MySplit>("MySplit", 4, {{"strSource"}, {"strChar"}, {"pVal", ret}}),
        }};
    return d;
}

const char* const kEventLogName = "Quillet EventLog";
const char* const kEventUtilsName = "Quillet clsEventUtils";

registry::TypeLibRegistration typeLib(const std::string& path)
{
    return {LIBID_Quillet, "5.2", "Quillet", path, "",
            {{_EventLog::iid, "_EventLog"},
             {__EventLog::iid, "__EventLog"},
             {_clsEventUtils::iid, "_clsEventUtils"},
             {_clsEventLogEnum::iid, "_clsEventLogEnum"}}};
}

} // namespace

QDateTime dateFromOle(DATE d)
{
    if (!std::isfinite(d))
        d = 0;
    // The whole days count from 30/12/1899; the fraction is the time of day,
    // also for dates before it (-1.25 is 29/12/1899 06:00).
    const double days = std::trunc(d);
    const double frac = std::fabs(d - days);
    qint64 msecs = qint64(std::llround(frac * 86400000.0));
    qint64 jd = detail::julianDay1899() + qint64(days);
    if (msecs >= 86400000) {
        msecs -= 86400000;
        jd += days < 0 ? -1 : 1;
    }
    return QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

DATE dateToOle(const QDateTime& dt)
{
    const double days = double(dt.date().toJulianDay() - detail::julianDay1899());
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days < 0 ? days - frac : days + frac;
}

const DispInterfaceDesc& eventLogEventsDesc()
{
    static const DispInterfaceDesc d{
        "__EventLog", __EventLog::iid, "The events of EventLog.", 0,
        {
            dispMethod<&__EventLog::Change>("Change", 1, {{"eMode"}}),
            dispMethod<&__EventLog::Activity>("Activity", 2,
                                              {{"eEvent"}, {"vSource"}, {"vDescription"}, {"vValue"}}),
        }};
    return d;
}

} // namespace quillet

using namespace quillet;

CORVANA_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    static const ClassEntry classes[] = {
        {CLSID_EventLog, &ClassFactory<EventLogObject>::create},
        {CLSID_clsEventUtils, &ClassFactory<EventUtilsObject>::create},
    };
    return getClassObject(classes, clsid, riid, ppv);
}

CORVANA_COM_EXPORT HRESULT DllCanUnloadNow()
{
    return g_module.canUnloadNow();
}

CORVANA_COM_EXPORT HRESULT DllRegisterServer()
{
    const std::string path = modulePath(reinterpret_cast<const void*>(&DllRegisterServer));
    return registry::update([&](registry::Store& s) {
        auto cls = [&](const CLSID& clsid, const char* progId, const char* name) {
            const std::string id = guidToString(clsid);
            const std::string key = "CLSID\\" + id;
            s.setValue(key, "", name);
            s.setValue(key + "\\InprocServer32", "", path);
            s.setValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
            s.setValue(key + "\\TypeLib", "", guidToString(LIBID_Quillet));
            s.setValue(key + "\\Version", "", "5.2");
            if (progId) {
                s.setValue(key + "\\ProgID", "", progId);
                s.setValue(progId, "", name);
                s.setValue(std::string(progId) + "\\CLSID", "", id);
            }
        };
        cls(CLSID_EventLog, kProgIdEventLog, kEventLogName);
        cls(CLSID_clsEventUtils, kProgIdEventUtils, kEventUtilsName);
        registry::registerTypeLib(s, typeLib(path));
    });
}

CORVANA_COM_EXPORT HRESULT DllUnregisterServer()
{
    return registry::update([](registry::Store& s) {
        s.deleteTree(kProgIdEventLog);
        s.deleteTree(kProgIdEventUtils);
        s.deleteTree("CLSID\\" + guidToString(CLSID_EventLog));
        s.deleteTree("CLSID\\" + guidToString(CLSID_clsEventUtils));
        registry::unregisterTypeLib(s, typeLib(""));
    });
}
