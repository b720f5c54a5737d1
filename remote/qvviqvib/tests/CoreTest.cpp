// The passport's own rules: resource names, the identity reply, firmware
// versions, timeouts and the status mapping.
#include "PassportCore.h"

#include <gtest/gtest.h>

using namespace qvviqvib;

// The host is compared only for accepted names, so the empty host in a refused row is never
// checked. Accepted names may lack the host or the closing INSTR, and case does not matter; a
// number after QVIB, a single or triple colon and a fourth part are refused.
TEST(ResourceName, ValidityAndHost)
{
    struct Case {
        const char* name;
        bool valid;
        const char* host;
    } cases[] = {
        {"QVIB::192.168.1.10::INSTR", true, "192.168.1.10"},
        {"qvib::host::instr", true, "host"},
        {"QVIB::meter1", true, "meter1"},
        {"QVIB", true, ""},
        {"QVIB::", true, ""},
        {"", true, ""},       // no token fails; viOpen's prefix test refuses it
        {"::::", true, ""},
        {"QVIB:host::INSTR", false, ""},
        {"QVIB::host:::INSTR", false, ""},
        {"QVIB::host::INSTR::x", false, ""},
        {"QVIB::host::SOCKET", false, ""},
        {"GPIB0::5::INSTR", false, ""},
        {"QVIB0::host::INSTR", false, ""},
    };
    for (const auto& c : cases) {
        // A value no row expects, so an accepted name without a host has to write the empty string
        // itself.
        std::string host = "unchanged";
        EXPECT_EQ(CheckResourceName(c.name, &host), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(host, c.host) << c.name;
        }
    }
    EXPECT_FALSE(CheckResourceName(nullptr));
    // 6 + 242 + 7 characters make 255, which with the terminating null fills 256 bytes exactly.
    const std::string longest = "QVIB::" + std::string(242, 'h') + "::INSTR";  // 255 characters
    ASSERT_EQ(longest.size(), 255u);
    EXPECT_TRUE(CheckResourceName(longest.c_str()));
    EXPECT_FALSE(CheckResourceName((longest + "x").c_str()));  // does not fit the 256-byte buffers

    EXPECT_TRUE(HasQvibPrefix("qViB::x"));
    EXPECT_FALSE(HasQvibPrefix("QVI"));
    EXPECT_FALSE(HasQvibPrefix(nullptr));
}

// An empty field keeps its place: "A,,,..5.x7" still gives the fourth field as firmware, and
// fields after the fourth are dropped. FirmwareVersion packs the parts as major << 20, minor << 8
// and sub-minor, so 1.20.3 becomes 0x100000 + 0x1400 + 3 = 0x00101403. Leading dots are skipped,
// which makes 5 the major part of "..5.x7".
TEST(Identity, FieldsWithoutTheLineEnd)
{
    struct Case {
        const char* reply;
        const char* manufacturer;
        const char* model;
        const char* serial;
        const char* firmware;
        ViVersion version;
    } cases[] = {
        {"A,B,C,1.4.7\n", "A", "B", "C", "1.4.7", 0x00100407},
        {"X,Y\n", "X", "Y", "", "", 0},
        {"A,B,C,1.20.3", "A", "B", "C", "1.20.3", 0x00101403},  // no line feed: nothing lost
        {"A,B,C,2.1\r\n", "A", "B", "C", "2.1", 0x00200100},
        {"A,B,C,1.2.3,extra,more\n", "A", "B", "C", "1.2.3", 0x00100203},
        {"Brenmark,QVIB-SIM Test Receiver,100001,1.0\n", "Brenmark", "QVIB-SIM Test Receiver", "100001", "1.0",
         0x00100000},
        {"", "", "", "", "", 0},
        {"\n", "", "", "", "", 0},
        {"A,,,..5.x7\n", "A", "", "", "..5.x7", 0x00500000},
    };
    for (const auto& c : cases) {
        const Identity id = ParseIdentity(c.reply);
        EXPECT_EQ(id.manufacturer, c.manufacturer) << c.reply;
        EXPECT_EQ(id.model, c.model) << c.reply;
        EXPECT_EQ(id.serial, c.serial) << c.reply;
        EXPECT_EQ(id.firmware, c.firmware) << c.reply;
        EXPECT_EQ(FirmwareVersion(id.firmware), c.version) << c.reply;
    }
    // "V3" counts as 0 but still takes the major place, leaving 2 << 8 and 1.
    EXPECT_EQ(FirmwareVersion("V3.2.1"), 0x00000201u);  // no leading digits: 0
}

// Part seconds round up, so 1 ms becomes 1 s and not 0, which is also the result for an infinite
// timeout. The largest result is 32767: 32768000 ms would be 32768 s, one more than 16 signed bits
// hold.
TEST(Timeout, MillisecondsToSeconds)
{
    struct Case {
        ViUInt32 ms;
        std::int16_t seconds;
    } cases[] = {
        {0, 0}, {1, 1}, {1000, 1}, {1500, 2}, {5000, 5}, {VI_TMO_INFINITE, 0},
        {32767000, 32767}, {32768000, 32767}, {4000000000u, 32767},  // clamped, never wrapped
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeoutSeconds(c.ms), c.seconds) << c.ms;
}

// The timeout bit 0x4000 decides first: 0xC000 has the error bit 0x8000 as well and still maps to
// a timeout, whatever iberr says. With the error bit alone, iberr picks the status.
TEST(StatusMapping, FromTheCInterface)
{
    struct Case {
        std::uint16_t ibsta;
        std::int16_t iberr;
        ViStatus status;
    } cases[] = {
        {0xC000, 5, VI_ERROR_TMO},    {0x8000, 6, VI_ERROR_RSRC_BUSY}, {0x8000, 3, VI_ERROR_RSRC_NFOUND},
        {0x8000, -1, VI_ERROR_RSRC_NFOUND}, {0x4000, 0, VI_ERROR_TMO},  {0x0100, 0, VI_SUCCESS},
        {0, 0, VI_SUCCESS},
    };
    // The table keeps ibsta unsigned because 0x8000 and 0xC000 do not fit a signed 16-bit
    // initializer; the cast keeps the bits.
    for (const auto& c : cases)
        EXPECT_EQ(MapStatus(static_cast<std::int16_t>(c.ibsta), c.iberr), c.status) << c.ibsta << "/" << c.iberr;
}
