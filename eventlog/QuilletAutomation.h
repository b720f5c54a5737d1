#pragma once
// Quillet's automation interface: the type library "Quillet" 5.2 with the
// classes EventLog and clsEventUtils, the empty clsEventLogEnum, the dual
// interface _EventLog (its entries in their binding order: clients call it
// by entry), the utilities' _clsEventUtils and the event interface
// __EventLog.  A client creates EventLog by class identifier or by the ProgID
// "Quillet.EventLog" through the automation runtime.
#include "EventLogTypes.h"

#include <ComDispatch.h>
#include <ComEvents.h>

namespace quillet {
inline constexpr GUID LIBID_Quillet = corvana::com::guid("A998EFEC-9877-11D5-A67C-0000865207C9");
inline constexpr CLSID CLSID_EventLog = corvana::com::guid("F4C3FC53-C38B-4884-882D-104B85EAE11E");
inline constexpr CLSID CLSID_clsEventUtils = corvana::com::guid("C7A43BC3-EA8E-4E99-B9F2-A10596BD48AA");
inline constexpr CLSID CLSID_clsEventLogEnum = corvana::com::guid("84138186-1465-4C23-87F4-6D4E205E1E56");
inline constexpr const char* kProgIdEventLog = "Quillet.EventLog";
inline constexpr const char* kProgIdEventUtils = "Quillet.clsEventUtils";
} // namespace quillet

// The default interface of EventLog.  Strings are BSTR, Booleans
// VARIANT_BOOL, the enumerations 32-bit, Integer 16-bit, Date DATE.
struct _EventLog : IDispatch {
    static constexpr IID iid = corvana::com::guid("23CE2374-B497-4A60-B834-372A299D6C06");
    virtual HRESULT get_FilterChoiceDescriptions(BSTR* pVal) = 0;
    virtual HRESULT get_FilterChoiceSources(BSTR* pVal) = 0;
    virtual HRESULT put_InputEventMode(LONG v) = 0;
    virtual HRESULT get_InputEventMode(LONG* pVal) = 0;
    virtual HRESULT put_InputEvents(LONG eEvent, VARIANT_BOOL v) = 0;
    virtual HRESULT get_InputEvents(LONG eEvent, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT get_DisplayCoupleTimeAndDate(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_DisplayCoupleTimeAndDate(VARIANT_BOOL v) = 0;
    virtual HRESULT put_DisplayRows(SHORT v) = 0;
    virtual HRESULT get_DisplayRows(SHORT* pVal) = 0;
    virtual HRESULT put_DisplayEndValue(BSTR v) = 0;
    virtual HRESULT get_DisplayEndValue(BSTR* pVal) = 0;
    virtual HRESULT put_DisplayStartValue(BSTR v) = 0;
    virtual HRESULT get_DisplayStartValue(BSTR* pVal) = 0;
    virtual HRESULT put_DisplayValueMode(LONG v) = 0;
    virtual HRESULT get_DisplayValueMode(LONG* pVal) = 0;
    virtual HRESULT put_DisplayDescriptions(BSTR v) = 0;
    virtual HRESULT get_DisplayDescriptions(BSTR* pVal) = 0;
    virtual HRESULT put_DisplayDescriptionMode(LONG v) = 0;
    virtual HRESULT get_DisplayDescriptionMode(LONG* pVal) = 0;
    virtual HRESULT put_DisplaySources(BSTR v) = 0;
    virtual HRESULT get_DisplaySources(BSTR* pVal) = 0;
    virtual HRESULT put_DisplaySourceMode(LONG v) = 0;
    virtual HRESULT get_DisplaySourceMode(LONG* pVal) = 0;
    virtual HRESULT put_DisplayEvents(LONG eEvent, VARIANT_BOOL v) = 0;
    virtual HRESULT get_DisplayEvents(LONG eEvent, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_DisplayEventMode(LONG v) = 0;
    virtual HRESULT get_DisplayEventMode(LONG* pVal) = 0;
    virtual HRESULT put_DisplayEndTime(DATE v) = 0;
    virtual HRESULT get_DisplayEndTime(DATE* pVal) = 0;
    virtual HRESULT put_DisplayStartTime(DATE v) = 0;
    virtual HRESULT get_DisplayStartTime(DATE* pVal) = 0;
    virtual HRESULT put_DisplayTimeMode(LONG v) = 0;
    virtual HRESULT get_DisplayTimeMode(LONG* pVal) = 0;
    virtual HRESULT put_DisplayEndDate(DATE v) = 0;
    virtual HRESULT get_DisplayEndDate(DATE* pVal) = 0;
    virtual HRESULT put_DisplayStartDate(DATE v) = 0;
    virtual HRESULT get_DisplayStartDate(DATE* pVal) = 0;
    virtual HRESULT put_DisplayDateMode(LONG v) = 0;
    virtual HRESULT get_DisplayDateMode(LONG* pVal) = 0;
    // vSource and vDescription may be null (left out); vValue left out is
    // VT_ERROR with DISP_E_PARAMNOTFOUND.
    virtual HRESULT Append(LONG eEvent, BSTR vSource, BSTR vDescription, VARIANT vValue) = 0;
    virtual HRESULT Refresh(VARIANT_BOOL bFillForward) = 0;
    virtual HRESULT StopSearch() = 0;
    virtual HRESULT NextRow() = 0;
    virtual HRESULT PrevRow() = 0;
    virtual HRESULT NextPage() = 0;
    virtual HRESULT PrevPage() = 0;
    virtual HRESULT get_DisplayData(LONG Column, SHORT Row, VARIANT* pVal) = 0;
    virtual HRESULT get_DisplayNextRow(SHORT* pVal) = 0;
    virtual HRESULT get_StartOfLog(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT get_EndOfLog(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT get_FilterChoicesFile(BSTR* pVal) = 0;
    virtual HRESULT put_FilterChoicesFile(BSTR v) = 0;
    virtual HRESULT get_LogFilePath(BSTR* pVal) = 0;
    virtual HRESULT put_LogFilePath(BSTR v) = 0;

protected:
    ~_EventLog() = default;
};

// The events of EventLog (dispatch ids: Change 1, Activity 2).  A sink
// implements this interface and registers through IEventSource::Advise.
struct __EventLog : IDispatch {
    static constexpr IID iid = corvana::com::guid("077A8331-C786-4B13-9C31-65AD65F0070C");
    virtual HRESULT Change(LONG eMode) = 0;
    // vValue is VT_ERROR with DISP_E_PARAMNOTFOUND when the caller gave none.
    virtual HRESULT Activity(LONG eEvent, BSTR vSource, BSTR vDescription, VARIANT vValue) = 0;

protected:
    ~__EventLog() = default;
};

struct _clsEventUtils : IDispatch {
    static constexpr IID iid = corvana::com::guid("20DD6F14-EE0B-4BA1-985B-E0FF1CC2EFF5");
    virtual HRESULT BuildFilename(DATE dDate, BSTR* pVal) = 0;
    virtual HRESULT Event2Name(LONG eEvent, BSTR* pVal) = 0;
    virtual HRESULT Name2Event(BSTR sName, LONG* pVal) = 0;
    // The fields as an array of strings (VT_ARRAY | VT_BSTR, lower bound 0).
    virtual HRESULT MySplit(BSTR strSource, BSTR strChar, VARIANT* pVal) = 0;

protected:
    ~_clsEventUtils() = default;
};

struct _clsEventLogEnum : IDispatch {
    static constexpr IID iid = corvana::com::guid("16D3E598-E93B-4D63-A6CA-F368E1D199C7");

protected:
    ~_clsEventLogEnum() = default;
};

namespace quillet {
// The description of __EventLog, for a sink that answers late-bound calls
// (DispatchImpl<__EventLog, eventLogEventsDesc>).
QUILLET_EXPORT const corvana::com::DispInterfaceDesc& eventLogEventsDesc();
// Automation dates (days since 30/12/1899) and back.
QUILLET_EXPORT QDateTime dateFromOle(DATE d);
QUILLET_EXPORT DATE dateToOle(const QDateTime& dt);
} // namespace quillet
