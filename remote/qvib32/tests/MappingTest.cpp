// System error codes as iberr, and where diagnostics go.
#include "Diagnostics.h"
#include "ErrorMapping.h"

#include <cerrno>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace qvib;

namespace {

// The tests pin down how errno values become iberr codes and where diagnostic text ends up. The
// mapping is checked as a table, including unlisted codes and 0, which give -1. The diagnostics
// tests switch the environment variable and the sink, and put both back afterwards because they
// are shared by the whole process.
TEST(ErrorMapping, SystemCodesMapAsTheWinsockTable)
{
    const struct {
        int code;
        std::int16_t iberr;
    } cases[] = {
        {ECONNRESET, 2}, {ECONNABORTED, 2}, {EPIPE, 2},          {EINVAL, 2},       {EMFILE, 2},
        {EPROTOTYPE, 2}, {EPROTONOSUPPORT, 2}, {ESOCKTNOSUPPORT, 2}, {EAFNOSUPPORT, 2}, {ENOBUFS, 2},
        {EINPROGRESS, 6}, {EALREADY, 6},      {ETIMEDOUT, -1},     {ENOENT, -1},      {0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapSystemError(c.code), c.iberr) << "errno " << c.code;
}

TEST(Diagnostics, LinesGoToStderrOnlyWhenAsked)
{
    ::unsetenv("QVIB_DEBUG");
    ::unsetenv("QVIB32_DEBUG");
    testing::internal::CaptureStderr();
    // The error code comes back unchanged even when nothing is printed.
    EXPECT_EQ(DiagnosticLine("quiet", 11), 11);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    ::setenv("QVIB_DEBUG", "1", 1);
    // The variable is set after a quiet call and must still take effect, so the setting may not be
    // fixed at first use.
    testing::internal::CaptureStderr();
    DiagnosticLine("CSocketCommunicationChannelBase::SetNoDelay(): error changing socket option", 9);
    DiagnosticWrite("piece\n");
    // DiagnosticLine adds the code and a line end to its text; DiagnosticWrite passes its text on
    // as it is.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CSocketCommunicationChannelBase::SetNoDelay(): error changing socket option, WSALastError() = 9\n"
              "piece\n");
    ::unsetenv("QVIB_DEBUG");

    std::string captured;
    SetDiagnosticSink([&](std::string_view t) { captured += t; });
    DiagnosticWrite("to the sink");
    // Removed before the captured string it refers to goes out of scope.
    SetDiagnosticSink({});
    EXPECT_EQ(captured, "to the sink");
}

}  // namespace
