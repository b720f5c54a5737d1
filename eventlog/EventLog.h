/*
 * Declares a thin front for clsRealEventLog and the interface through which clients hear from it.
 * Calls go down unchanged through a shared pointer: a property's setter and getter share one name
 * and differ by their arguments, and no value is checked or cached on the way. Events come back up
 * through the privately inherited Listener and are handed to the sinks in m_sinks. A client
 * therefore creates an EventLog, registers a sink with Advise, and takes it out with Unadvise
 * before the sink is destroyed.
 */
#pragma once
// The class clients create.  It holds nothing but its reference to the
// thread's shared engine: every EventLog object of a thread sees the same
// settings, the same display and every entry appended through any of them,
// and each raises the engine's events to its own sinks.
#include "EventLogTypes.h"

#include <QDateTime>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "clsRealEventLog.h"

namespace quillet {

// The event sink of EventLog (its outgoing interface).
class QUILLET_EXPORT EventLogEvents {
public:
    virtual ~EventLogEvents() = default;
    // Every Append whose type is valid, before the input filter; vValue is
    // empty when the caller gave no value.
    virtual void Activity(int32_t eEvent, const QString& vSource, const QString& vDescription,
                          const std::optional<QVariant>& vValue) = 0;
    // The display buffer changed.
    virtual void Change(ChangeModes eMode) = 0;
};

// The Listener base is private, so the engine can call back into the object while clients can
// neither convert it to a Listener nor call the two handlers.
class QUILLET_EXPORT EventLog : private clsRealEventLog::Listener {
public:
    EventLog();
    ~EventLog() override;
    // The engine is given this object's address when it is constructed, and a member-wise copy
    // would hold the engine without being subscribed to it. Declaring the copy operations deleted
    // also leaves the class without moves, so the address stays valid for the object's life.
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // A null sink or one already registered is ignored, so two calls with the same sink still give
    // one call per event. The sink is not owned.
    void Advise(EventLogEvents* sink);
    // Removing a sink that was not registered does nothing. It may be called from inside a sink's
    // handler; the removed sink then gets no further call, not even for the event being delivered.
    void Unadvise(EventLogEvents* sink);
    // The pump the view operations call between lines (a Qt client passes
    // its event pump; the default lets the Qt event loop of the thread run).
    void SetMessagePump(MessagePump pump) { moEventLog->SetMessagePump(std::move(pump)); }

    QString FilterChoiceDescriptions() const { return moEventLog->FilterChoiceDescriptions(); }
    QString FilterChoiceSources() const { return moEventLog->FilterChoiceSources(); }
    // Setters of enumerated settings take a plain int32_t and getters return the enumeration, so a
    // number outside the enumeration reaches the engine as it is.
    void InputEventMode(int32_t v) { moEventLog->InputEventMode(v); }
    FilterModes InputEventMode() const { return moEventLog->InputEventMode(); }
    void InputEvents(int32_t eEvent, bool v) { moEventLog->InputEvents(eEvent, v); }
    bool InputEvents(int32_t eEvent) const { return moEventLog->InputEvents(eEvent); }
    bool DisplayCoupleTimeAndDate() const { return moEventLog->DisplayCoupleTimeAndDate(); }
    void DisplayCoupleTimeAndDate(bool v) { moEventLog->DisplayCoupleTimeAndDate(v); }
    // The row count goes in as 32 bits and comes back as 16.
    void DisplayRows(int32_t v) { moEventLog->DisplayRows(v); }
    int16_t DisplayRows() const { return moEventLog->DisplayRows(); }
    void DisplayEndValue(const QString& v) { moEventLog->DisplayEndValue(v); }
    QString DisplayEndValue() const { return moEventLog->DisplayEndValue(); }
    void DisplayStartValue(const QString& v) { moEventLog->DisplayStartValue(v); }
    QString DisplayStartValue() const { return moEventLog->DisplayStartValue(); }
    void DisplayValueMode(int32_t v) { moEventLog->DisplayValueMode(v); }
    LimitModes DisplayValueMode() const { return moEventLog->DisplayValueMode(); }
    void DisplayDescriptions(const QString& v) { moEventLog->DisplayDescriptions(v); }
    QString DisplayDescriptions() const { return moEventLog->DisplayDescriptions(); }
    void DisplayDescriptionMode(int32_t v) { moEventLog->DisplayDescriptionMode(v); }
    FilterModes DisplayDescriptionMode() const { return moEventLog->DisplayDescriptionMode(); }
    void DisplaySources(const QString& v) { moEventLog->DisplaySources(v); }
    QString DisplaySources() const { return moEventLog->DisplaySources(); }
    void DisplaySourceMode(int32_t v) { moEventLog->DisplaySourceMode(v); }
    FilterModes DisplaySourceMode() const { return moEventLog->DisplaySourceMode(); }
    void DisplayEvents(int32_t eEvent, bool v) { moEventLog->DisplayEvents(eEvent, v); }
    bool DisplayEvents(int32_t eEvent) const { return moEventLog->DisplayEvents(eEvent); }
    void DisplayEventMode(int32_t v) { moEventLog->DisplayEventMode(v); }
    FilterModes DisplayEventMode() const { return moEventLog->DisplayEventMode(); }
    void DisplayEndTime(const QDateTime& v) { moEventLog->DisplayEndTime(v); }
    QDateTime DisplayEndTime() const { return moEventLog->DisplayEndTime(); }
    void DisplayStartTime(const QDateTime& v) { moEventLog->DisplayStartTime(v); }
    QDateTime DisplayStartTime() const { return moEventLog->DisplayStartTime(); }
    void DisplayTimeMode(int32_t v) { moEventLog->DisplayTimeMode(v); }
    LimitModes DisplayTimeMode() const { return moEventLog->DisplayTimeMode(); }
    // The date settings, like the time settings, carry a whole QDateTime; nothing is cut off here
    // before the engine gets it.
    void DisplayEndDate(const QDateTime& v) { moEventLog->DisplayEndDate(v); }
    QDateTime DisplayEndDate() const { return moEventLog->DisplayEndDate(); }
    void DisplayStartDate(const QDateTime& v) { moEventLog->DisplayStartDate(v); }
    QDateTime DisplayStartDate() const { return moEventLog->DisplayStartDate(); }
    void DisplayDateMode(int32_t v) { moEventLog->DisplayDateMode(v); }
    LimitModes DisplayDateMode() const { return moEventLog->DisplayDateMode(); }
    // Leaving vValue out passes nullopt, which is distinct from passing an empty QVariant; sinks
    // can tell the two apart.
    void Append(int32_t eEvent, const QString& vSource = {}, const QString& vDescription = {},
                const std::optional<QVariant>& vValue = std::nullopt)
    {
        moEventLog->Append(eEvent, vSource, vDescription, vValue);
    }
    void Refresh(bool bFillForward) { moEventLog->Refresh(bFillForward); }
    // The message pump runs client code between lines, so this can be called while a Refresh or a
    // page move on the same thread is still under way.
    void StopSearch() { moEventLog->StopSearch(); }
    void NextRow() { moEventLog->NextRow(); }
    void PrevRow() { moEventLog->PrevRow(); }
    void NextPage() { moEventLog->NextPage(); }
    void PrevPage() { moEventLog->PrevPage(); }
    QVariant DisplayData(int32_t Column, int32_t Row) const { return moEventLog->DisplayData(Column, Row); }
    int16_t DisplayNextRow() const { return moEventLog->DisplayNextRow(); }
    bool StartOfLog() const { return moEventLog->StartOfLog(); }
    bool EndOfLog() const { return moEventLog->EndOfLog(); }
    QString FilterChoicesFile() const { return moEventLog->FilterChoicesFile(); }
    void FilterChoicesFile(const QString& v) { moEventLog->FilterChoicesFile(v); }
    QString LogFilePath() const { return moEventLog->LogFilePath(); }
    void LogFilePath(const QString& v) { moEventLog->LogFilePath(v); }

private:
    void OnActivity(int32_t eEvent, const QString& vSource, const QString& vDescription,
                    const std::optional<QVariant>& vValue) override;
    void OnChange(ChangeModes eMode) override;

    // Holding a share keeps the engine alive until after the destructor's body has run, so
    // Unsubscribe still has an engine to call.
    std::shared_ptr<clsRealEventLog> moEventLog;
    // Plain pointers, without nulls or duplicates because Advise refuses both.
    std::vector<EventLogEvents*> m_sinks;
};

} // namespace quillet
