// The service-request watcher of one VISA session: a thread that waits for
// the instrument's SRQ through Qvib32 while enabled and hands each one to
// the VISA services as an event.  Started paused; run, pause and stop are
// commands it reads once per pass.
//
// A running watcher holds a wait-for-SRQ exchange (QVDLLWaitSrq), which the
// instrument answers when it raises SRQ or its hold ends; it asks nothing
// between.  Qvib32 sends the application's control calls (viReadSTB,
// viClear ...) at once beside a held wait, and the instrument answers the
// wait and then the call, so they do not wait for the hold.  The session
// owns the watcher and, on close, stops it and waits for its thread to end;
// the thread holds a reference of its own, so that a close from inside an
// event handler (on the watcher's thread) leaves it to end by itself.
#pragma once

#include "visa_passport.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace qvviqvib {

// Raises the calling thread's priority above normal (its nice value by one).
// False when the system refuses, as it does to an ordinary user: the
// watcher then runs at normal priority.
bool RaiseThreadPriority();
// How the priority is set (setpriority(2)); tests replace it to take the
// path of a refusal.  Returns the previous one.
using PriorityCall = int (*)(int which, id_t who, int priority);
PriorityCall SetPriorityCall(PriorityCall call);

class SrqWatcher : public std::enable_shared_from_this<SrqWatcher> {
public:
    enum Command { Run = 0, Pause = 1, Stop = 2 };
    enum State { AboutToWait = 0, Paused = 1, BackFromWait = 2, NoThread = 3 };
    // After a wait that failed (no answer, connection closed) the next one
    // waits this long first, or until a new command.
    static constexpr std::chrono::milliseconds kRetryPause{50};

    SrqWatcher() = default;
    ~SrqWatcher();  // stops and joins
    SrqWatcher(const SrqWatcher&) = delete;
    SrqWatcher& operator=(const SrqWatcher&) = delete;

    // Starts the thread with the command pause.  False when no thread could
    // be started.  A second call changes nothing.
    bool start(ViSvcSession* rec, ViEventType type, std::int16_t ud);
    void run(ViEventType type);
    void pause();
    void stop();
    // Waits until the thread has ended (after stop); on the watcher's own
    // thread it lets the thread end by itself.
    void join();

    State state() const;
    bool started() const;

private:
    void threadProc();

    mutable std::mutex lock_;
    std::condition_variable commanded_;  // a new command ends a pause at once
    ViSvcSession* rec_ = nullptr;
    ViEventType eventType_ = VI_EVENT_SERVICE_REQ;
    std::int16_t ud_ = -1;
    std::int16_t ibsta_ = 0, iberr_ = 0;
    std::int32_t ibcntl_ = 0;
    Command command_ = Run;
    State state_ = NoThread;
    const ViUInt32 pauseValue_ = 1;
    std::thread thread_;
};

}  // namespace qvviqvib
