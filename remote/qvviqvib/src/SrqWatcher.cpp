/*
 * Runs a background thread that waits for service requests on one connection and passes them on as
 * VISA events. Callers set a command under the lock and signal it; the thread copies the command,
 * publishes a matching state and then waits for a request, sleeps or ends. It must be started
 * before a command has any effect, and stopped before it is joined. The thread holds a reference
 * to its watcher, so the object outlives the loop.
 */
#include "SrqWatcher.h"

#include "PassportCore.h"

#include "qvib32.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace qvviqvib {
namespace {
// The lambda casts the plain int to the enum type that the C library's setpriority declares here.
std::atomic<PriorityCall> g_setPriority{[](int which, id_t who, int priority) {
    return ::setpriority(static_cast<__priority_which_t>(which), who, priority);
}};
}  // namespace

PriorityCall SetPriorityCall(PriorityCall call)
{
    return g_setPriority.exchange(call);
}

bool RaiseThreadPriority()
{
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    // -1 is a valid nice value, so only errno, cleared beforehand, can tell a failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, tid);
    // A lower nice value means a higher priority: 0 becomes -1. On Linux the thread id limits the
    // change to this thread.
    return errno == 0 && g_setPriority.load()(PRIO_PROCESS, tid, nice - 1) == 0;
}

SrqWatcher::~SrqWatcher()
{
    // The thread's reference may be the last one, so this can run on the watcher thread itself;
    // join() then detaches.
    stop();
    join();
}

bool SrqWatcher::start(ViSvcSession* rec, ViEventType type, std::int16_t ud)
{
    std::lock_guard<std::mutex> g(lock_);
    // A second start creates no new thread and only reports whether there is one.
    if (state_ != NoThread || thread_.joinable())
        return thread_.joinable();
    rec_ = rec;
    eventType_ = type;
    ud_ = ud;
    command_ = Pause;
    state_ = Paused;
    try {
        // The new thread's first step needs lock_, so it cannot go on until thread_ has been
        // assigned and this function has returned.
        thread_ = std::thread([self = shared_from_this()] { self->threadProc(); });
    } catch (const std::system_error&) {
        // Put back so that a later start can try again.
        state_ = NoThread;
        return false;
    }
    return true;
}

void SrqWatcher::run(ViEventType type)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        eventType_ = type;
        // Stop is final: neither run() nor pause() can replace it.
        if (command_ != Stop)
            command_ = Run;
    }
    commanded_.notify_all();
}

void SrqWatcher::pause()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        if (command_ != Stop)
            command_ = Pause;
    }
    commanded_.notify_all();
}

// Only leaves the command. It does not interrupt a Qvib32 wait; the session's close does that
// through the connection.
void SrqWatcher::stop()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        command_ = Stop;
    }
    commanded_.notify_all();
}

void SrqWatcher::join()
{
    // Makes a second join harmless. lock_ is not taken here, since the thread needs it to finish.
    if (!thread_.joinable())
        return;
    // A thread cannot join itself.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

SrqWatcher::State SrqWatcher::state() const
{
    std::lock_guard<std::mutex> g(lock_);
    return state_;
}

bool SrqWatcher::started() const
{
    // Stays true after the loop has ended, until join() is called.
    return thread_.joinable();
}

void SrqWatcher::threadProc()
{
    // Above normal priority where allowed; an ordinary user may not raise
    // it, and then the watcher runs at normal priority.
    if (!RaiseThreadPriority())
        Debug("SRQ watcher runs at normal priority");

    for (;;) {
        State passState = NoThread;
        try {
            Command command;
            {
                // Command and state change under one lock, so state() does not show a state that
                // belongs to an older command.
                std::lock_guard<std::mutex> g(lock_);
                command = command_;
                state_ = command == Run ? AboutToWait : command == Pause ? Paused : NoThread;
                passState = state_;
            }
            if (command == Stop)
                return;
            bool waitFailed = false;
            if (command == Run) {
                std::int16_t srq = 0;
                ::QVDLLWaitSrq(ud_, &srq, &ibsta_, &iberr_, &ibcntl_);
                const bool waited = MapStatus(ibsta_, iberr_) == VI_SUCCESS;
                waitFailed = !waited;
                bool deliver = false;
                ViEventType type;
                {
                    // The wait ran without the lock, so the command may have changed meanwhile and
                    // is read again. If pause() came during the wait, a request with srq = 1 is
                    // not delivered.
                    std::lock_guard<std::mutex> g(lock_);
                    state_ = command_ == Run ? BackFromWait : command_ == Pause ? Paused : NoThread;
                    passState = state_;
                    deliver = waited && srq != 0 && command_ == Run;
                    type = eventType_;
                }
                // lock_ is free here, so run(), pause() and stop() do not block during a delivery.
                if (deliver) {
                    ViUInt32 value1 = 0, value2 = 0;
                    if (viSvcNewEvent(rec_, type, &value1, &value2) >= VI_SUCCESS)
                        viSvcDeliverEvent(rec_, value1, value2);
                }
            }
            if (passState == Paused || (passState != NoThread && waitFailed)) {
                // A paused watcher waits here for its next command; after a
                // failed wait (which may fail at once, on a closed
                // connection) the next one waits a moment.
                std::unique_lock<std::mutex> g(lock_);
                // The conditions are checked before sleeping, so a command given just before is
                // not missed. After a failed wait, a pause or stop ends the delay early.
                if (passState == Paused)
                    commanded_.wait(g, [&] { return command_ != Pause; });
                else
                    commanded_.wait_for(g, kRetryPause, [&] { return command_ != command; });
            }
            viSvcPause(pauseValue_);
            // A stop seen after the wait ends the thread here, without another pass.
            if (passState == NoThread)
                return;
        } catch (...) {
            Debug("SRQ_EventThreadProc() exception!");
            // An exception ends the watcher for good, but its thread must still be joined.
            std::lock_guard<std::mutex> g(lock_);
            state_ = NoThread;
            return;
        }
    }
}

}  // namespace qvviqvib
