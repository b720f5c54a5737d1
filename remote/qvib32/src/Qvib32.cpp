// The C interface: the session list, the lock of QVDLLibfind and the status
// triple of every call.  No exception leaves these functions.
#include "qvib32.h"

#include "CommunicationChannel.h"
#include "ErrorMapping.h"
#include "InstrumentSession.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace qvib {
namespace {

constexpr std::int16_t kStaNone = 0;
constexpr std::int16_t kStaCmpl = 0x0100;
constexpr std::int16_t kStaErr = static_cast<std::int16_t>(0x8000);
constexpr std::int16_t kStaTimo = static_cast<std::int16_t>(0xC000);
constexpr std::uint32_t kFileChunk = 1024;

struct Library {
    std::mutex findLock;  // one session set-up at a time
    SessionList sessions;
    CClientInetCommunicationChannelFactory factory;

    ~Library()
    {
        // Newest first, each sending its pending notice.
        for (auto& session : sessions.TakeAll()) {
            try {
                session->Close();
            } catch (...) {
            }
        }
    }
};

// In the library's own storage, ended by the library's own destructor (at
// its unload, or at process exit after the libraries that depend on it, such
// as a VISA passport, have closed what they hold through it).  An exit
// handler would end it while those still call in.
alignas(Library) unsigned char g_libraryStorage[sizeof(Library)];
std::atomic<Library*> g_library{nullptr};

Library& Lib()
{
    static Library* library = [] {
        Library* made = new (g_libraryStorage) Library;
        g_library = made;
        return made;
    }();
    return *library;
}

__attribute__((destructor)) void EndLibrary()
{
    if (Library* lib = g_library.exchange(nullptr))
        lib->~Library();
}

struct Status {
    std::int16_t sta = kStaNone;
    std::int16_t err = 0;
    std::int32_t cntl = 0;

    void set(std::int16_t s, std::int16_t e)
    {
        sta = s;
        err = e;
    }
};

std::int16_t Store(const Status& st, std::int16_t* ibsta, std::int16_t* iberr, std::int32_t* ibcntl)
{
    if (ibsta)
        *ibsta = st.sta;
    if (iberr)
        *iberr = st.err;
    if (ibcntl)
        *ibcntl = st.cntl;
    return st.sta;
}

// Common frame: find the session, run the operation, map what it raises.
template <class Operation>
std::int16_t Run(std::int16_t ud, std::int16_t* ibsta, std::int16_t* iberr, std::int32_t* ibcntl,
                 std::int32_t initialCount, Operation&& operation)
{
    Status st;
    st.cntl = initialCount;
    try {
        auto session = Lib().sessions.Find(ud);
        if (!session) {
            st.set(kStaErr, IBERR_NO_DEVICE);
        } else {
            operation(*session, st);
        }
    } catch (const SessionClosed&) {
        st.set(kStaErr, IBERR_NO_DEVICE);
    } catch (const SystemError& e) {
        st.set(kStaErr, MapSystemError(e.code()));
    } catch (...) {
        st.set(kStaErr, IBERR_UNKNOWN);
    }
    return Store(st, ibsta, iberr, ibcntl);
}

void WriteOutcome(WriteResult result, Status& st)
{
    switch (result) {
    case WriteResult::Done: st.set(kStaCmpl, 0); break;
    case WriteResult::TimedOut: st.set(kStaTimo, IBERR_TIMEOUT); break;
    case WriteResult::Short: st.set(kStaErr, IBERR_UNKNOWN); break;
    }
}

std::int16_t ReadInto(std::int16_t ud, void* buffer, std::uint32_t count, std::int16_t* ibsta,
                      std::int16_t* iberr, std::int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0, [&](InstrumentDevice& s, Status& st) {
        std::uint32_t read = 0;
        if (s.Read(buffer, count, read)) {
            st.cntl = static_cast<std::int32_t>(read);
            st.set(kStaCmpl, 0);
        } else {
            st.cntl = 0;
            st.set(kStaTimo, IBERR_TIMEOUT);
        }
    });
}

std::int16_t WriteFrom(std::int16_t ud, const void* buffer, std::uint32_t count, std::int16_t* ibsta,
                       std::int16_t* iberr, std::int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0, [&](InstrumentDevice& s, Status& st) {
        std::uint32_t written = 0;
        const WriteResult result = s.Write(buffer, count, written, false);
        st.cntl = static_cast<std::int32_t>(written);
        WriteOutcome(result, st);
    });
}

// Exchanges that either get an answer or time out.
void AnsweredOutcome(bool answered, std::int16_t successSta, Status& st)
{
    if (answered)
        st.set(successSta, 0);
    else
        st.set(kStaTimo, IBERR_TIMEOUT);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The file and the chunk buffer of a file transfer.
struct FileTransfer {
    File file;
    std::unique_ptr<std::uint8_t[]> buffer;

    // False, with the status set, when the file does not open or the buffer
    // cannot be had.
    bool Open(const char* fileName, const char* mode, Status& st)
    {
        file.reset(fileName ? std::fopen(fileName, mode) : nullptr);
        if (!file) {
            st.set(kStaErr, IBERR_FILE);
            return false;
        }
        buffer.reset(new (std::nothrow) std::uint8_t[kFileChunk]);
        if (!buffer) {
            st.set(kStaErr, IBERR_MEM);
            return false;
        }
        return true;
    }
};

}  // namespace
}  // namespace qvib

using namespace qvib;

extern "C" {

int16_t QVDLLibfind(const char* host, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    Status st;
    std::int16_t ud = -1;
    try {
        Library& lib = Lib();
        std::lock_guard<std::mutex> guard(lib.findLock);
        if (host) {
            const std::string name = ::strcasecmp(host, "@local") == 0 ? std::string("127.0.0.1") : std::string(host);
            if (auto found = lib.sessions.FindByName(name)) {
                ud = found->ud();
            } else {
                const std::int16_t handle = lib.sessions.TakeHandle();
                if (handle != -1) {
                    try {
                        auto session = std::make_shared<InstrumentConnection>(handle, name, lib.factory);
                        lib.sessions.Add(session);
                        ud = handle;
                    } catch (...) {
                        // the handle stays used
                    }
                }
            }
        }
    } catch (...) {
        ud = -1;
    }
    if (ud == -1)
        st.set(kStaErr, IBERR_CONNECT);
    else
        st.set(kStaCmpl, 0);
    Store(st, ibsta, iberr, ibcntl);
    return ud;
}

int16_t QVDLLibonl(int16_t ud, int16_t v, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0, [&](InstrumentDevice& s, Status& st) {
        if (v == 0) {
            if (auto removed = Lib().sessions.Remove(s.ud()))
                removed->Close();
        }
        st.set(kStaNone, 0);
    });
}

int16_t QVDLLibtmo(int16_t ud, int16_t v, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0, [&](InstrumentDevice& s, Status& st) {
        if (v >= 0)
            s.SetTimeout(static_cast<std::int32_t>(v) * 1000);
        st.set(kStaNone, 0);
    });
}

int16_t QVDLLibeot(int16_t ud, int16_t v, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0, [&](InstrumentDevice& s, Status& st) {
        s.SetEndOnWrite(v == 1);
        st.set(kStaNone, 0);
    });
}

int16_t QVDLLilwrt(int16_t ud, const void* buffer, uint32_t count, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return WriteFrom(ud, buffer, count, ibsta, iberr, ibcntl);
}

int16_t QVDLLibwrt(int16_t ud, const char* text, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    const std::uint32_t count = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
    return WriteFrom(ud, text ? text : "", count, ibsta, iberr, ibcntl);
}

int16_t QVDLLilrd(int16_t ud, void* buffer, uint32_t count, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return ReadInto(ud, buffer, count, ibsta, iberr, ibcntl);
}

int16_t QVDLLibrd(int16_t ud, void* buffer, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return ReadInto(ud, buffer, UINT32_MAX, ibsta, iberr, ibcntl);
}

int16_t QVDLLibwrtf(int16_t ud, const char* fileName, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0, [&](InstrumentDevice& s, Status& st) {
        FileTransfer transfer;
        if (!transfer.Open(fileName, "rb", st))
            return;
        std::FILE* file = transfer.file.get();
        std::uint8_t* buffer = transfer.buffer.get();
        WriteResult result = WriteResult::Done;
        std::size_t got = 0;
        do {
            got = std::fread(buffer, 1, kFileChunk, file);
            if (std::ferror(file)) {
                st.set(kStaErr, IBERR_FILE);
                return;
            }
            std::uint32_t written = 0;
            result = s.Write(buffer, static_cast<std::uint32_t>(got), written, got == kFileChunk);
            st.cntl += static_cast<std::int32_t>(written);
        } while (got == kFileChunk && result == WriteResult::Done);
        WriteOutcome(result, st);
    });
}

int16_t QVDLLibrdf(int16_t ud, const char* fileName, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0, [&](InstrumentDevice& s, Status& st) {
        FileTransfer transfer;
        if (!transfer.Open(fileName, "wb", st))
            return;
        std::FILE* file = transfer.file.get();
        std::uint8_t* buffer = transfer.buffer.get();
        bool inTime = true;
        std::uint32_t read = 0;
        bool end = false;
        do {
            inTime = s.Read(buffer, kFileChunk, read, &end);
            if (!inTime)
                read = 0;
            const std::size_t put = std::fwrite(buffer, 1, read, file);
            st.cntl += static_cast<std::int32_t>(put);
            if (put < read) {
                st.set(kStaErr, IBERR_FILE);
                return;
            }
            // END closes the reply even when it filled the buffer exactly.
        } while (inTime && read == kFileChunk && !end);
        if (std::fflush(file) != 0) {
            st.set(kStaErr, IBERR_FILE);
            return;
        }
        if (inTime)
            st.set(kStaCmpl, 0);
        else
            st.set(kStaTimo, IBERR_TIMEOUT);
    });
}

int16_t QVDLLibrsp(int16_t ud, char* statusByte, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 1, [&](InstrumentDevice& s, Status& st) {
        std::uint8_t status = 0;
        const bool answered = s.SerialPoll(status);
        if (statusByte)
            *statusByte = static_cast<char>(status);
        AnsweredOutcome(answered, kStaCmpl, st);
    });
}

int16_t QVDLLibsre(int16_t ud, int16_t v, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0, [&](InstrumentDevice& s, Status& st) {
        AnsweredOutcome(s.SetRemote(v == 1), kStaNone, st);
    });
}

int16_t QVDLLibloc(int16_t ud, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0,
               [&](InstrumentDevice& s, Status& st) { AnsweredOutcome(s.GoToLocal(), kStaNone, st); });
}

int16_t QVDLLibclr(int16_t ud, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0,
               [&](InstrumentDevice& s, Status& st) { AnsweredOutcome(s.Clear(), kStaCmpl, st); });
}

int16_t QVDLLTestSrq(int16_t ud, int16_t* srq, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0, [&](InstrumentDevice& s, Status& st) {
        std::int16_t value = 0;
        const bool answered = s.QuerySrq(value);
        if (srq)
            *srq = value;
        AnsweredOutcome(answered, kStaNone, st);
    });
}

int16_t QVDLLWaitSrq(int16_t ud, int16_t* srq, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    return Run(ud, ibsta, iberr, ibcntl, 0, [&](InstrumentDevice& s, Status& st) {
        std::int16_t value = 0;
        const bool answered = s.WaitForSrq(value);
        if (srq)
            *srq = value;
        AnsweredOutcome(answered, kStaNone, st);
    });
}

void QVDLLSwapBytes(void*, int32_t, int32_t) {}

}  // extern "C"
