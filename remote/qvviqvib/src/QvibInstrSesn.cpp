/*
 * Carries a VISA session from its open, through reads, writes and attributes, to its close. An
 * open resolves and pings the host, takes a Qvib32 connection, sends it the settings, reads the
 * identity and starts a paused SRQ watcher. Operations leave their status in the session's own
 * fields, and the next step maps it to a VISA result. Sessions can share a connection, so a use
 * count decides which close shuts it down. Opening and closing run under the passport lock, while
 * the count and the set of open sessions have a mutex of their own.
 */
#include "QvibInstrSesn.h"

#include "PassportCore.h"

#include "qvib32.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>

namespace qvviqvib {
namespace {

// What the passport keeps across its sessions: how many sessions use each
// connection, and the sessions that are open.  In the passport's own storage
// and never destroyed: the detach at process exit closes the sessions a
// client left open after the exit handlers have run, and both containers
// are empty (hold no memory) once every session is closed.
struct PassportState {
    // Guards both containers below.
    std::mutex lock;
    // Keyed by connection. An entry goes when its count reaches 0, so a stored count is at least 1
    // between calls.
    std::map<std::int16_t, int> users;
    std::set<QvibInstrSesn*> sessions;
};

PassportState& State()
{
    // Placement new into static storage registers no destructor, and the static pointer makes the
    // construction happen once, even with several threads.
    alignas(PassportState) static unsigned char storage[sizeof(PassportState)];
    static PassportState* state = new (storage) PassportState;
    return *state;
}

// The caller's buffer must hold VI_SVC_BUFLEN bytes; longer text is cut to leave room for the
// terminator.
void CopyOut(void* value, const char* text)
{
    char* out = static_cast<char*>(value);
    const std::size_t n = ::strnlen(text, VI_SVC_BUFLEN - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// Clearing the whole field first leaves its last byte 0, so cut text is still terminated.
void SetText(char (&field)[VI_SVC_BUFLEN], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// The maker's VXI manufacturer identification number (a setting).
ViUInt16 ManufacturerId()
{
    // Base 0 accepts decimal, 0x hexadecimal and leading-0 octal: "0x10" gives 16. The low 16 bits
    // are kept, and text that is no number gives 0.
    if (const char* text = std::getenv("QVVIQVIB_MANF_ID"); text && *text)
        return static_cast<ViUInt16>(std::strtoul(text, nullptr, 0));
    return 0x0FFF;
}

// The host's first IPv4 address in dotted form; empty when none.
std::string Resolve(const std::string& host)
{
    in_addr address{};
    // A dotted address comes back unchanged, and open() relies on that to tell an address from a
    // name.
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1)
        return host;
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return text;
}

}  // namespace

void RetainConnection(std::int16_t ud)
{
    PassportState& state = State();
    std::lock_guard<std::mutex> g(state.lock);
    // The first use creates the entry at 0 before it is counted.
    ++state.users[ud];
}

bool ReleaseConnection(std::int16_t ud)
{
    PassportState& state = State();
    std::lock_guard<std::mutex> g(state.lock);
    auto it = state.users.find(ud);
    // A connection that was never counted has no other user, so the caller may close it.
    if (it == state.users.end())
        return true;
    // With two sessions on a connection, the first release leaves 1 and answers false; the second
    // reaches 0 and answers true.
    if (--it->second > 0)
        return false;
    state.users.erase(it);
    return true;
}

void CloseOpenSessions()
{
    PassportState& state = State();
    for (;;) {
        QvibInstrSesn* session = nullptr;
        {
            // The mutex is held only to pick a session. close() takes it again to release the
            // connection and to leave the set, so holding it across that call would deadlock.
            std::lock_guard<std::mutex> g(state.lock);
            if (state.sessions.empty())
                return;
            session = *state.sessions.begin();
        }
        // A closed session leaves the set as it is destroyed; one whose close
        // failed is left to the process's end.
        if (session->close() < VI_SUCCESS) {
            // Taking the failed session out is what lets the loop move on and end.
            std::lock_guard<std::mutex> g(state.lock);
            state.sessions.erase(session);
        }
    }
}

// The session is in the set from its construction, so CloseOpenSessions also reaches one whose
// open failed or never ran. The watcher has no thread until open() starts it, and it must be held
// by a shared_ptr because its thread keeps a reference to it.
QvibInstrSesn::QvibInstrSesn(ViSvcSession* rec) : watcher_(std::make_shared<SrqWatcher>()), rec_(rec)
{
    PassportState& state = State();
    std::lock_guard<std::mutex> g(state.lock);
    state.sessions.insert(this);
}

QvibInstrSesn::~QvibInstrSesn()
{
    // close() normally deletes the object itself and sets closed_ first. On a direct delete the
    // flag is still false, and inDestruction_ then keeps close() from deleting a second time.
    if (!closed_) {
        inDestruction_ = true;
        close();
    }
    PassportState& state = State();
    std::lock_guard<std::mutex> g(state.lock);
    state.sessions.erase(this);
}

// Judges the latest Qvib32 call, so it must be asked before another call overwrites the status
// fields.
ViStatus QvibInstrSesn::mapped() const
{
    return MapStatus(ibsta_, iberr_);
}

ViStatus QvibInstrSesn::queryAttributeForFind(ViAttr, void*)
{
    return VI_ERROR_NSUP_ATTR;
}

ViStatus QvibInstrSesn::open(ViConstRsrc name)
{
    std::string host;
    // The prefix test is stricter about the start: it turns away a name with leading colons, which
    // CheckResourceName alone would accept.
    if (!HasQvibPrefix(name) || !CheckResourceName(name, &host))
        return VI_ERROR_RSRC_NFOUND;
    rec_->intfType = VI_INTF_TCPIP;
    rec_->intfNum = 0;
    if (viSvcAcquireLock(PassportLock(), -1, 0) < VI_SUCCESS)
        return VI_ERROR_SYSTEM_ERROR;

    SetText(resourceName_, name);
    SetText(address_, host);
    SetText(hostName_, "");
    ViStatus status = VI_SUCCESS;
    // Runs once; a break leads to the common ending below, so a failed step still releases the
    // lock.
    do {
        const std::string dotted = Resolve(host);
        if (dotted.empty()) {
            status = VI_ERROR_RSRC_NFOUND;
            break;
        }
        // They differ only when a name was looked up. The name is then kept as the host name and
        // the numeric form as the address; for a dotted address the host name stays empty.
        if (dotted != host) {
            SetText(hostName_, host.substr(0, 254));
            SetText(address_, dotted.substr(0, 254));
        }
        if (!Ping(address_)) {
            status = VI_ERROR_RSRC_NFOUND;
            break;
        }
        ud_ = ::QVDLLibfind(address_, &ibsta_, &iberr_, &ibcntl_);
        // A negative descriptor counts as a failure even when the status is good. It is reset to
        // -1 so that close() finds no connection to release.
        if ((status = mapped()) < VI_SUCCESS || ud_ < 0) {
            ud_ = -1;
            status = status < VI_SUCCESS ? status : VI_ERROR_RSRC_NFOUND;
            break;
        }
        RetainConnection(ud_);
        // From here on a failed step leaves the connection counted; close() gives it back.
        holdsConnection_ = true;
        ::QVDLLibtmo(ud_, timeout_, &ibsta_, &iberr_, &ibcntl_);
        if ((status = mapped()) < VI_SUCCESS)
            break;
        ::QVDLLibeot(ud_, endFlag_, &ibsta_, &iberr_, &ibcntl_);
        if ((status = mapped()) < VI_SUCCESS)
            break;
        ::QVDLLibwrt(ud_, "*IDN?", &ibsta_, &iberr_, &ibcntl_);
        if ((status = mapped()) < VI_SUCCESS)
            break;
        // One byte fewer than the buffer is read, so the zeroed last byte ends the text that
        // ParseIdentity gets.
        std::memset(identityReply_, 0, sizeof identityReply_);
        ::QVDLLilrd(ud_, identityReply_, sizeof identityReply_ - 1, &ibsta_, &iberr_, &ibcntl_);
        if ((status = mapped()) < VI_SUCCESS)
            break;
        const Identity id = ParseIdentity(identityReply_);
        manufacturer_ = id.manufacturer;
        model_ = id.model;
        serial_ = id.serial;
        firmware_ = id.firmware;
        // Comes last, once the connection has proved itself. The watcher starts paused and waits
        // for requests only after enableEvent.
        if (!watcher_->start(rec_, VI_EVENT_SERVICE_REQ, ud_))
            status = VI_ERROR_NENABLED;
    } while (false);

    // Reached after success and failure alike: the record gets its event type, this object and the
    // operation table before the lock is released.
    const ViEventType types[] = {VI_EVENT_SERVICE_REQ};
    viSvcDeclareEvents(rec_, 1, types, 0);
    rec_->passportObject = this;
    viSvcAttachOpTable(rec_, PassportTable(), 0, 0, 0);
    viSvcReleaseLock(PassportLock(), 0);
    return status;
}

ViStatus QvibInstrSesn::close()
{
    // On this failure nothing has been touched and the object lives on.
    if (viSvcAcquireLock(PassportLock(), -1, 0) < VI_SUCCESS)
        return VI_ERROR_SYSTEM_ERROR;
    // The watcher may be inside a wait on the connection: tell it to stop,
    // and when this session is the connection's last user, close the
    // connection, which ends that wait at once (Qvib32 keeps the session
    // alive for a call in progress).  Other sessions on the same address
    // keep their connection.
    const bool waiting = watcher_->state() == SrqWatcher::AboutToWait;
    watcher_->stop();
    if (ud_ >= 0 && holdsConnection_) {
        // Cleared first, so that this session is counted out only once.
        holdsConnection_ = false;
        if (ReleaseConnection(ud_)) {
            ::QVDLLibonl(ud_, 0, &ibsta_, &iberr_, &ibcntl_);
        } else if (waiting) {
            // The connection stays for the other sessions: a request beside
            // the watcher's held wait makes the instrument answer that wait
            // now, instead of when its hold ends.
            std::int16_t srq = 0;
            ::QVDLLTestSrq(ud_, &srq, &ibsta_, &iberr_, &ibcntl_);
        }
    }
    // Released before the join, so that a watcher slow to end does not hold up other opens and
    // closes.
    viSvcReleaseLock(PassportLock(), 0);
    // Nothing of this session may be freed while its watcher still runs.
    watcher_->join();
    // The record must not go on pointing at an object that is about to be deleted.
    if (rec_)
        rec_->passportObject = nullptr;
    rec_ = nullptr;
    // After a successful close the caller must not touch the object again. closed_ is set before
    // the delete so that the destructor does not call close() once more.
    if (!inDestruction_) {
        closed_ = true;
        delete this;
    }
    return VI_SUCCESS;
}

// Answers from stored fields, without asking the instrument. The attribute decides what value must
// point to: a text buffer of VI_SVC_BUFLEN bytes, a ViUInt32 or a ViUInt16.
ViStatus QvibInstrSesn::getAttribute(ViAttr attr, void* value)
{
    if (!value)
        return VI_ERROR_INV_PARAMETER;
    switch (attr) {
    case VI_ATTR_RSRC_CLASS: CopyOut(value, "INSTR"); break;
    case VI_ATTR_RSRC_NAME: CopyOut(value, resourceName_); break;
    case VI_ATTR_MANF_NAME: CopyOut(value, "Brenmark"); break;
    case VI_ATTR_INTF_INST_NAME: CopyOut(value, model_.c_str()); break;
    case VI_ATTR_RSRC_MANF_NAME: CopyOut(value, manufacturer_.c_str()); break;
    case VI_ATTR_TCPIP_ADDR: CopyOut(value, address_); break;
    case VI_ATTR_TCPIP_HOSTNAME: CopyOut(value, hostName_); break;
    case QVIB_ATTR_PASSPORT_VERSION: *static_cast<ViUInt32*>(value) = kPassportVersion; break;
    case VI_ATTR_RSRC_IMPL_VERSION: *static_cast<ViUInt32*>(value) = FirmwareVersion(firmware_); break;
    case VI_ATTR_SEND_END_EN: *static_cast<ViUInt16*>(value) = static_cast<ViUInt16>(endFlag_); break;
    // Stored in whole seconds, so a time-out set as 1500 ms reads back as 2000.
    case VI_ATTR_TMO_VALUE:
        *static_cast<ViUInt32*>(value) = static_cast<ViUInt32>(static_cast<std::int32_t>(timeout_) * 1000);
        break;
    case VI_ATTR_MANF_ID:
    case VI_ATTR_RSRC_MANF_ID: *static_cast<ViUInt16*>(value) = ManufacturerId(); break;
    case VI_ATTR_RSRC_SPEC_VERSION: *static_cast<ViUInt32*>(value) = 0x00200200u; break;
    default: return VI_ERROR_NSUP_ATTR;
    }
    return VI_SUCCESS;
}

ViStatus QvibInstrSesn::setAttribute(ViAttr attr, ViAttrState value)
{
    switch (attr) {
    case VI_ATTR_TMO_VALUE:
        // Stored before the call, so getAttribute reports the new value even if the connection
        // refuses it.
        timeout_ = TimeoutSeconds(static_cast<ViUInt32>(value));
        ::QVDLLibtmo(ud_, timeout_, &ibsta_, &iberr_, &ibcntl_);
        return mapped();
    case VI_ATTR_SEND_END_EN:
        endFlag_ = static_cast<std::int16_t>(value);
        ::QVDLLibeot(ud_, endFlag_, &ibsta_, &iberr_, &ibcntl_);
        return mapped();
    // This attribute and the next act as commands: nothing is stored, and getAttribute does not
    // support them. Going to local ignores the value.
    case QVIB_ATTR_REMOTE:
        ::QVDLLibsre(ud_, static_cast<std::int16_t>(value), &ibsta_, &iberr_, &ibcntl_);
        return mapped();
    case QVIB_ATTR_GO_TO_LOCAL:
        ::QVDLLibloc(ud_, &ibsta_, &iberr_, &ibcntl_);
        return mapped();
    // Readable attributes listed here answer "read only"; the rest fall to "not supported".
    case QVIB_ATTR_PASSPORT_VERSION:
    case VI_ATTR_RSRC_IMPL_VERSION:
    case VI_ATTR_RSRC_NAME:
    case VI_ATTR_RSRC_SPEC_VERSION:
    case VI_ATTR_RSRC_MANF_ID:
    case VI_ATTR_INTF_INST_NAME:
    case VI_ATTR_RSRC_MANF_NAME: return VI_ERROR_ATTR_READONLY;
    default: return VI_ERROR_NSUP_ATTR;
    }
}

ViStatus QvibInstrSesn::write(ViConstBuf buffer, ViUInt32 count, ViPUInt32 written)
{
    ::QVDLLilwrt(ud_, buffer, count, &ibsta_, &iberr_, &ibcntl_);
    const ViStatus status = mapped();
    // The count is stored on success only; after a failure *written keeps its old value.
    if (status == VI_SUCCESS && written)
        *written = static_cast<ViUInt32>(ibcntl_);
    return status;
}

ViStatus QvibInstrSesn::read(ViPBuf buffer, ViUInt32 count, ViPUInt32 got)
{
    if (count)
        std::memset(buffer, 0, count);
    ::QVDLLilrd(ud_, buffer, count, &ibsta_, &iberr_, &ibcntl_);
    // Unlike in write(), the count is handed over after a failure too, so a caller can see how
    // much arrived before it.
    if (got)
        *got = static_cast<ViUInt32>(ibcntl_);
    const ViStatus status = mapped();
    // A full buffer may mean that more is waiting: 100 bytes for a count of 100 answer
    // VI_SUCCESS_MAX_CNT, 40 bytes answer plain success.
    if (status == VI_SUCCESS && static_cast<ViUInt32>(ibcntl_) == count)
        return VI_SUCCESS_MAX_CNT;
    return status;
}

// The trigger goes out as an ordinary "*TRG" message, whatever protocol was asked for.
ViStatus QvibInstrSesn::assertTrigger(ViUInt16)
{
    ::QVDLLibwrt(ud_, "*TRG", &ibsta_, &iberr_, &ibcntl_);
    return mapped();
}

ViStatus QvibInstrSesn::readSTB(ViPUInt16 status)
{
    char byte = 0;
    ::QVDLLibrsp(ud_, &byte, &ibsta_, &iberr_, &ibcntl_);
    const ViStatus result = mapped();
    // The casts extend the sign whether or not char is signed here: 0x50 gives 0x0050, 0xC0 gives
    // 0xFFC0.
    if (result == VI_SUCCESS && status)
        *status = static_cast<ViUInt16>(static_cast<std::int16_t>(static_cast<std::int8_t>(byte)));
    return result;
}

ViStatus QvibInstrSesn::clear()
{
    ::QVDLLibclr(ud_, &ibsta_, &iberr_, &ibcntl_);
    return mapped();
}

ViStatus QvibInstrSesn::enableEvent(ViEventType type, ViUInt16, ViEventFilter)
{
    if (type == VI_EVENT_SERVICE_REQ) {
        // This only sets the watcher's command, so success does not mean that the wait has begun.
        watcher_->run(type);
        return VI_SUCCESS;
    }
    // Accepted without any action; the watcher handles service requests only.
    if (type == VI_EVENT_IO_COMPLETION)
        return VI_SUCCESS;
    return VI_ERROR_INV_EVENT;
}

ViStatus QvibInstrSesn::disableEvent(ViEventType type, ViUInt16)
{
    if (type == VI_EVENT_SERVICE_REQ) {
        // A wait in progress is not cut short, but a request it brings back while paused is
        // dropped.
        watcher_->pause();
        return VI_SUCCESS;
    }
    return VI_ERROR_INV_EVENT;
}

}  // namespace qvviqvib
