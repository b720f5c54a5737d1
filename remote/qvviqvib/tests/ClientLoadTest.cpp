// A VISA client program's view: the VISA library loaded with dlopen, the
// standard entry points resolved by name, the passport found in its default
// folder beside the library, and an instrument asked for its identity.
#include "QvibSimulator.h"

#include <dlfcn.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What a client declares for itself: plain C types, no project header.
using Session = uint32_t;
using Status = int32_t;
using OpenDefaultRM = Status (*)(Session*);
using Open = Status (*)(Session, const char*, uint32_t, uint32_t, Session*);
using Write = Status (*)(Session, const unsigned char*, uint32_t, uint32_t*);
using Read = Status (*)(Session, unsigned char*, uint32_t, uint32_t*);
using Close = Status (*)(uint32_t);
using StatusDesc = Status (*)(uint32_t, Status, char*);

}  // namespace

TEST(VisaClient, LoadsTheLibraryAndQueriesAnInstrument)
{
    qvibsim::Simulator sim;
    ASSERT_TRUE(sim.startAnywhere());
    ::unsetenv("CORVANA_VISA_PASSPORT_DIR");
    ::unsetenv("CORVANA_VISA_DIR");

    void* visa = ::dlopen(std::getenv("CORVANA_VISA_LIBRARY"), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(visa) << ::dlerror();
    for (const char* name :
         {"viOpenDefaultRM", "viFindRsrc", "viFindNext", "viParseRsrc", "viParseRsrcEx", "viOpen", "viClose",
          "viGetAttribute", "viSetAttribute", "viRead", "viWrite", "viAssertTrigger", "viReadSTB", "viClear",
          "viTerminate", "viEnableEvent", "viDisableEvent", "viDiscardEvents", "viWaitOnEvent",
          "viInstallHandler", "viUninstallHandler", "viStatusDesc"})
        EXPECT_TRUE(::dlsym(visa, name)) << name;
    EXPECT_FALSE(::dlsym(visa, "LoadPassports"));  // nothing else leaks out

    auto openRM = reinterpret_cast<OpenDefaultRM>(::dlsym(visa, "viOpenDefaultRM"));
    auto open = reinterpret_cast<Open>(::dlsym(visa, "viOpen"));
    auto write = reinterpret_cast<Write>(::dlsym(visa, "viWrite"));
    auto read = reinterpret_cast<Read>(::dlsym(visa, "viRead"));
    auto close = reinterpret_cast<Close>(::dlsym(visa, "viClose"));
    auto statusDesc = reinterpret_cast<StatusDesc>(::dlsym(visa, "viStatusDesc"));

    Session rm = 0, vi = 0;
    ASSERT_EQ(openRM(&rm), 0);
    const std::string name = "QVIB::" + sim.address() + "::INSTR";
    const Status opened = open(rm, name.c_str(), 0, 0, &vi);
    char desc[256] = {};
    statusDesc(rm, opened, desc);
    ASSERT_EQ(opened, 0) << desc;
    uint32_t n = 0;
    ASSERT_EQ(write(vi, reinterpret_cast<const unsigned char*>("*IDN?"), 5, &n), 0);
    EXPECT_EQ(n, 5u);
    unsigned char reply[256] = {};
    ASSERT_EQ(read(vi, reply, sizeof reply, &n), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), n), std::string(qvibsim::Simulator::kIdentity) + "\n");
    EXPECT_EQ(close(vi), 0);
    EXPECT_EQ(close(rm), 0);
    ::dlclose(visa);
}
