// The services passports call, and the VISA C interface over a test
// passport: loading, finding, opening, events, handlers.
#include "visa_passport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tag keeps the tests of one run apart and the process id keeps parallel runs apart. Leftovers
// under the same name are removed first, so the folder starts empty; the caller removes it
// afterwards.
fs::path TempFolder(const std::string& tag)
{
    fs::path dir = fs::temp_directory_path() / ("visa-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Passes "." as the default, so a key that is missing reads as "." while a key present without a
// value reads as the empty string.
std::string Read(const char* path, const char* section, const char* key, ViStatus* status = nullptr)
{
    char buffer[VI_SVC_BUFLEN];
    // The filler leaves no terminator behind, so the returned string is right only if the service
    // ends its own output, also when it fails.
    std::memset(buffer, 'x', sizeof buffer);
    const ViStatus s = viSvcReadProfileString(path, section, key, ".", buffer);
    if (status)
        *status = s;
    return buffer;
}

}  // namespace

TEST(ProfileRead, KeysSectionsDefaultsAndLongValues)
{
    const fs::path dir = TempFolder("profile");
    const std::string file = (dir / "a.ini").string();
    {
        // Binary mode keeps the \r\n line ends as written, and the enclosing block closes the
        // stream so that the text is on disk before the first read.
        std::ofstream out(file, std::ios::binary);
        // The file opens with a UTF-8 byte order mark, and a Name0 in another section comes first
        // and must not be picked up. The wanted Name0 has blanks around its value, which the read
        // has to strip.
        out << "\xEF\xBB\xBF; comment\r\n[Other]\r\nName0=wrong\r\n[qvib-rsrc-alias]\r\n"
            << "Name0 = QVIB::a::INSTR \r\nname1=QVIB::b\r\nEmpty=\r\nLong=" << std::string(256, 'h') << "\r\n"
            << "Edge=" << std::string(255, 'e') << "\r\n";
    }
    // 255 characters still come back whole; 256 give an error and an empty value. Key and section
    // names are asked for in a different case than the file has.
    struct Case {
        const char* key;
        std::string value;
        ViStatus status;
    } cases[] = {
        {"Name0", "QVIB::a::INSTR", VI_SUCCESS},
        {"NAME1", "QVIB::b", VI_SUCCESS},
        {"Empty", "", VI_SUCCESS},
        {"Name2", ".", VI_SUCCESS},
        {"Edge", std::string(255, 'e'), VI_SUCCESS},
        {"Long", "", VI_ERROR_RSRC_NFOUND},  // never cut into another name
    };
    for (const auto& c : cases) {
        ViStatus status = 0;
        EXPECT_EQ(Read(file.c_str(), "QVIB-RSRC-ALIAS", c.key, &status), c.value) << c.key;
        EXPECT_EQ(status, c.status) << c.key;
    }
    // A file that does not exist and an empty path both give the default, just as a missing key
    // does.
    EXPECT_EQ(Read((dir / "missing.ini").c_str(), "QVIB-RSRC-ALIAS", "Name0"), ".");
    EXPECT_EQ(Read("", "QVIB-RSRC-ALIAS", "Name0"), ".");
    fs::remove_all(dir);
}

TEST(Services, TokenCompareIgnoresCase)
{
    EXPECT_TRUE(viSvcTokenIs("qvib", "QVIB"));
    EXPECT_TRUE(viSvcTokenIs("Instr", "INSTR"));
    EXPECT_FALSE(viSvcTokenIs("QVIB0", "QVIB"));
    EXPECT_FALSE(viSvcTokenIs("", "QVIB"));
    EXPECT_FALSE(viSvcTokenIs(nullptr, "QVIB"));
}

TEST(Services, FolderFromTheEnvironmentWithoutTrailingSlash)
{
    ::setenv("CORVANA_VISA_DIR", "/opt/visa/", 1);
    char buffer[VI_SVC_BUFLEN] = {};
    EXPECT_EQ(viSvcServicesFolder(buffer), VI_SUCCESS);
    EXPECT_STREQ(buffer, "/opt/visa");
    ::unsetenv("CORVANA_VISA_DIR");
    // With the variable unset the folder has to be found another way, and the check below accepts
    // it only if the services library lies in it.
    EXPECT_EQ(viSvcServicesFolder(buffer), VI_SUCCESS);
    EXPECT_TRUE(fs::exists(fs::path(buffer) / "libcorvana_visa.so")) << buffer;
}

TEST(Services, NamedLocksAreSharedAndTimeOut)
{
    ViSvcLock a = nullptr, b = nullptr;
    ASSERT_EQ(viSvcCreateLock("services test lock", 1, 1, &a), VI_SUCCESS);
    ASSERT_EQ(viSvcCreateLock("services test lock", 1, 1, &b), VI_SUCCESS);
    // Creating a lock under a name already in use gives back the same handle, so holders in
    // different libraries can meet on one lock.
    EXPECT_EQ(a, b);
    ASSERT_EQ(viSvcAcquireLock(a, -1, 0), VI_SUCCESS);
    // The holder itself times out after 50 ms: a second take by the same thread does not nest.
    EXPECT_EQ(viSvcAcquireLock(a, 50, 0), VI_ERROR_TMO);
    // Written by the other thread while this one reads it, hence atomic.
    std::atomic<bool> taken{false};
    std::thread other([&] {
        taken = viSvcAcquireLock(a, -1, 0) == VI_SUCCESS;
        viSvcReleaseLock(a, 0);
    });
    // Gives the other thread time to reach its endless wait; it must still be waiting when the
    // flag is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken);
    EXPECT_EQ(viSvcReleaseLock(a, 0), VI_SUCCESS);
    // The join ensures that the other thread has released too, so takes and releases balance and
    // the release below is one too many.
    other.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(viSvcReleaseLock(a, 0), VI_ERROR_INV_PARAMETER);  // more releases than takes
}

// A passport folder with the test passport and one that registers nothing.
class PassportFolder : public ::testing::Test {
protected:
    // The order matters: both libraries and the folder variable must be in place before the
    // manager is opened, since that is when the passports are loaded. The two VISA_..._PASSPORT
    // variables must name the built libraries.
    void SetUp() override
    {
        dir = TempFolder("passports");
        testPassport = (dir / "libvisa_test_passport.so").string();
        brokenPassport = (dir / "libvisa_broken_passport.so").string();
        fs::copy_file(std::getenv("VISA_TEST_PASSPORT"), testPassport);
        fs::copy_file(std::getenv("VISA_BROKEN_PASSPORT"), brokenPassport);
        // A file that is no library must not keep the manager from opening.
        std::ofstream(dir / "notes.txt") << "not a library";
        ::setenv("CORVANA_VISA_PASSPORT_DIR", dir.c_str(), 1);
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    }
    void TearDown() override
    {
        // A test that closes the manager itself sets rm to VI_NULL, so it is not closed twice. The
        // close comes before the folder is removed, while the passport may still be loaded from
        // it.
        if (rm)
            viClose(rm);
        ::unsetenv("CORVANA_VISA_PASSPORT_DIR");
        fs::remove_all(dir);
    }
    bool Loaded(const std::string& path) const
    {
        // RTLD_NOLOAD gives a handle only if the library is already in the process. That handle
        // counts as a reference, so it is dropped again; otherwise asking would keep the passport
        // loaded and spoil the unload check.
        void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            ::dlclose(h);
        return h != nullptr;
    }
    template <class F>
    F Hook(const char* name)
    {
        // The reference is given back before the function is used, so the pointer stays valid only
        // while the services keep the passport loaded, that is, while a manager is open.
        void* h = ::dlopen(testPassport.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_TRUE(h);
        F f = reinterpret_cast<F>(::dlsym(h, name));
        ::dlclose(h);
        return f;
    }
    ViSession Open(const char* name = "TEST::A::INSTR")
    {
        ViSession vi = VI_NULL;
        EXPECT_EQ(viOpen(rm, name, VI_NO_LOCK, 0, &vi), VI_SUCCESS);
        return vi;
    }
    // Makes the test passport raise a service request on the session and returns the status it
    // reports, which is how the tests see whether an event was queued, dropped or not wanted.
    ViStatus Raise(ViSession vi)
    {
        return Hook<ViStatus (*)(ViSession, ViEventType)>("TestPassportRaise")(vi, VI_EVENT_SERVICE_REQ);
    }

    fs::path dir;
    std::string testPassport, brokenPassport;
    ViSession rm = VI_NULL;
};

TEST_F(PassportFolder, LoadsPassportsKeepsOnlyThoseThatRegisterAndUnloadsWithTheLastManager)
{
    EXPECT_TRUE(Loaded(testPassport));
    EXPECT_FALSE(Loaded(brokenPassport));
    ViSession second = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&second), VI_SUCCESS);
    // Each open gives its own manager session. Closing the second leaves the passport loaded
    // because rm is still open.
    EXPECT_NE(second, rm);
    EXPECT_EQ(viClose(second), VI_SUCCESS);
    EXPECT_TRUE(Loaded(testPassport));
    const ViSession vi = Open();
    EXPECT_EQ(viClose(rm), VI_SUCCESS);  // closes its sessions too
    rm = VI_NULL;
    EXPECT_FALSE(Loaded(testPassport));
    char buffer[8] = {};
    ViUInt32 got = 0;
    // The session went with its manager and its passport is unloaded, so the services must refuse
    // the handle without calling into the library.
    EXPECT_EQ(viRead(vi, reinterpret_cast<ViPBuf>(buffer), 5, &got), VI_ERROR_INV_OBJECT);
}

TEST_F(PassportFolder, FindParseOpenRead)
{
    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN] = {};
    // The first match comes back in desc and the rest through the list. With two matches,
    // viFindNext succeeds once and then reports that nothing is left.
    ASSERT_EQ(viFindRsrc(rm, "test::?*", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(desc, "TEST::A::INSTR");
    EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
    EXPECT_STREQ(desc, "TEST::B::INSTR");
    EXPECT_EQ(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(viClose(list), VI_SUCCESS);
    EXPECT_EQ(viFindRsrc(rm, "GPIB?*", &list, &count, desc), VI_ERROR_RSRC_NFOUND);
    // The count still held 2 from the first find, so a find without a match must reset it.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(viFindRsrc(rm, "TEST[", &list, &count, desc), VI_ERROR_INV_EXPR);

    ViUInt16 type = 0, num = 0;
    EXPECT_EQ(viParseRsrc(rm, "TEST::X::INSTR", &type, &num), VI_SUCCESS);
    EXPECT_EQ(type, 99);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(viParseRsrc(rm, "NONE::X::INSTR", &type, &num), VI_ERROR_RSRC_NFOUND);
    // This name has 306 characters, 6 for "TEST::" and 300 more; it is refused even though its
    // prefix is one the test passport knows.
    EXPECT_EQ(viParseRsrc(rm, ("TEST::" + std::string(300, 'x')).c_str(), &type, &num), VI_ERROR_RSRC_NFOUND);

    ViSession vi = VI_NULL;
    EXPECT_EQ(viOpen(rm, "TEST::FAIL::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(vi, VI_NULL);
    vi = Open();
    char buffer[8] = {};
    ViUInt32 got = 0;
    // Asks for 8 bytes and gets 5, so the string is built from the returned count.
    EXPECT_EQ(viRead(vi, reinterpret_cast<ViPBuf>(buffer), 8, &got), VI_SUCCESS);
    EXPECT_EQ(std::string(buffer, got), "hello");
    EXPECT_EQ(viClear(vi), VI_ERROR_NSUP_OPER);  // not registered by this passport
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
}

TEST_F(PassportFolder, QueuedEvents)
{
    const ViSession vi = Open();
    ViEventType type = 0;
    ViEvent event = VI_NULL;
    EXPECT_EQ(viWaitOnEvent(vi, VI_EVENT_SERVICE_REQ, 0, &type, &event), VI_ERROR_NENABLED);
    EXPECT_EQ(Raise(vi), VI_ERROR_NENABLED);  // nothing asked for it: no event made
    EXPECT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL), VI_SUCCESS_EVENT_EN);
    // Once the event is enabled, an empty queue ends in a timeout rather than in the not-enabled
    // error seen above.
    EXPECT_EQ(viWaitOnEvent(vi, VI_EVENT_SERVICE_REQ, 20, &type, &event), VI_ERROR_TMO);

    // The delay lets the main thread enter its wait first, so this checks that a raise wakes a
    // waiter and not just that a queued event is found.
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Raise(vi);
    });
    // Waiting for all enabled events says nothing about which one came, so the type has to be
    // handed back.
    EXPECT_EQ(viWaitOnEvent(vi, VI_ALL_ENABLED_EVENTS, VI_TMO_INFINITE, &type, &event), VI_SUCCESS);
    raiser.join();
    EXPECT_EQ(type, VI_EVENT_SERVICE_REQ);
    ViEventType attr = 0;
    EXPECT_EQ(viGetAttribute(event, VI_ATTR_EVENT_TYPE, &attr), VI_SUCCESS);
    EXPECT_EQ(attr, VI_EVENT_SERVICE_REQ);
    // An event taken from the queue is an object of its own, which the receiver reads and then
    // closes.
    EXPECT_EQ(viClose(event), VI_SUCCESS);

    // The queue holds 50; the rest are dropped with a warning.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Raise(vi), VI_SUCCESS);
    EXPECT_EQ(Raise(vi), VI_WARN_QUEUE_OVERFLOW);
    // Passing VI_NULL for the event takes it off the queue without handing it over. That leaves 49
    // of the 50, which the discard below drops; the wait after it times out because the event is
    // still enabled.
    EXPECT_EQ(viWaitOnEvent(vi, VI_EVENT_SERVICE_REQ, 0, &type, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(viDiscardEvents(vi, VI_ALL_ENABLED_EVENTS, VI_QUEUE), VI_SUCCESS);
    EXPECT_EQ(viWaitOnEvent(vi, VI_EVENT_SERVICE_REQ, 0, &type, &event), VI_ERROR_TMO);
    EXPECT_EQ(viDiscardEvents(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE), VI_SUCCESS_QUEUE_EMPTY);

    // Disabling every enabled event reaches the passport once.
    const auto enabled = Hook<int (*)()>("TestPassportEnabled");
    // Only the difference is compared, so the test does not depend on what the passport counted
    // earlier.
    const int before = enabled();
    EXPECT_EQ(viDisableEvent(vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS);
    EXPECT_EQ(enabled(), before - 1);
    EXPECT_EQ(viWaitOnEvent(vi, VI_EVENT_SERVICE_REQ, 0, &type, &event), VI_ERROR_NENABLED);
    EXPECT_EQ(viEnableEvent(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL), VI_ERROR_INV_EVENT);
    EXPECT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, 3, VI_NULL), VI_ERROR_INV_MECH);
    viClose(vi);
}

TEST_F(PassportFolder, CloseWakesAWaiter)
{
    const ViSession vi = Open();
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL), VI_SUCCESS);
    ViStatus waited = VI_SUCCESS;
    // The wait has no time limit, so only the close can end it; if it did not, the join below
    // would hang. Neither the type nor the event is asked for.
    std::thread waiter([&] { waited = viWaitOnEvent(vi, VI_EVENT_SERVICE_REQ, VI_TMO_INFINITE, nullptr, nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    // The waited status is a plain variable, so it may be read only after the join.
    waiter.join();
    EXPECT_EQ(waited, VI_ERROR_INV_OBJECT);
}

namespace {
// Passed to the handler as its user value. Atomic members let the handler write from whichever
// thread delivers the event.
struct Seen {
    std::atomic<int> calls{0};
    std::atomic<ViSession> session{0};
    std::atomic<ViEventType> type{0};
};
ViStatus OnEvent(ViSession vi, ViEventType type, ViEvent event, ViAddr user)
{
    auto* seen = static_cast<Seen*>(user);
    ViEventType attr = 0;
    // Counts a call only if the event can be read inside the handler and has the announced type,
    // so a bad event shows up as a missing call. The count goes up last, after the session and
    // type belonging to it are stored.
    if (viGetAttribute(event, VI_ATTR_EVENT_TYPE, &attr) == VI_SUCCESS && attr == type) {
        seen->session = vi;
        seen->type = type;
        ++seen->calls;
    }
    return VI_SUCCESS;
}
}  // namespace

TEST_F(PassportFolder, Handlers)
{
    const ViSession vi = Open();
    // The handler writes here through a raw pointer, so this must outlive the time the handler is
    // installed.
    Seen seen;
    // The handler must be installed before its mechanism is enabled; the other order is refused.
    EXPECT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_HNDLR, VI_NULL), VI_ERROR_HNDLR_NINSTALLED);
    EXPECT_EQ(viInstallHandler(vi, VI_EVENT_SERVICE_REQ, nullptr, &seen), VI_ERROR_INV_HNDLR_REF);
    EXPECT_EQ(viInstallHandler(vi, VI_EVENT_IO_COMPLETION, &OnEvent, &seen), VI_ERROR_INV_EVENT);
    ASSERT_EQ(viInstallHandler(vi, VI_EVENT_SERVICE_REQ, &OnEvent, &seen), VI_SUCCESS);
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_HNDLR, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(Raise(vi), VI_SUCCESS);
    // Checked without any wait: the handler has to finish before the raise returns.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.session, vi);
    EXPECT_EQ(seen.type, VI_EVENT_SERVICE_REQ);

    // Suspended: kept, and handed over when the handler is enabled again.
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_SUSPEND_HNDLR, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(Raise(vi), VI_SUCCESS);
    EXPECT_EQ(Raise(vi), VI_SUCCESS);
    EXPECT_EQ(seen.calls, 1);
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_HNDLR, VI_NULL), VI_SUCCESS);
    // The two events held back are delivered during the enable call itself, so the count goes from
    // 1 to 3.
    EXPECT_EQ(seen.calls, 3);

    // A handler is identified by its function together with its user value; the right function
    // with another user value removes nothing.
    EXPECT_EQ(viUninstallHandler(vi, VI_EVENT_SERVICE_REQ, &OnEvent, nullptr), VI_ERROR_INV_HNDLR_REF);
    EXPECT_EQ(viUninstallHandler(vi, VI_EVENT_SERVICE_REQ, &OnEvent, &seen), VI_SUCCESS);
    EXPECT_EQ(Raise(vi), VI_SUCCESS);  // enabled, but no handler left
    EXPECT_EQ(seen.calls, 3);
    viClose(vi);
}

TEST(StatusDesc, KnownAndUnknownCodes)
{
    char desc[VI_FIND_BUFLEN] = {};
    // Descriptions are available without a session or an open manager.
    EXPECT_EQ(viStatusDesc(VI_NULL, VI_ERROR_TMO, desc), VI_SUCCESS);
    EXPECT_STREQ(desc, "Timeout expired before operation completed.");
    EXPECT_EQ(viStatusDesc(VI_NULL, 0x12345, desc), VI_WARN_UNKNOWN_STATUS);
    // An unknown code is still described, as eight hexadecimal digits: 0x12345 is padded to
    // 0x00012345, and the warning tells the caller that the text is generic.
    EXPECT_STREQ(desc, "Unknown status value 0x00012345.");
}
