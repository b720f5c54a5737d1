// Per-thread error information.
#include "ComErrorInfo.h"

#include <gtest/gtest.h>
#include <thread>

using namespace corvana::com;

namespace {
constexpr IID kItf = guid("0D9A3C4E-6C1B-4E55-9A0B-7E2F00C0FFEE");

// Builds an error object through the creating interface and leaves it in the calling thread's
// error slot. A failed ASSERT here returns from this helper alone, so the calling test still runs
// on.
void raise(const char* description, DWORD context) {
    ComPtr<ICreateErrorInfo> c;
    ASSERT_EQ(CreateErrorInfo(c.put()), S_OK);
    c->SetGUID(kItf);
    c->SetSource(u"QvibCom.QvibObj.2");
    c->SetDescription(utf8ToUtf16(description).c_str());
    c->SetHelpFile(u"QvibCom.hlp");
    c->SetHelpContext(context);
    // The slot takes the reading interface, hence the query. It has to hold its own reference,
    // because c is released as soon as this function returns.
    ASSERT_EQ(SetErrorInfo(0, c.as<IErrorInfo>().get()), S_OK);
}
} // namespace

TEST(ErrorInfo, IsSetAndReadOnce) {
    raise("Error IBERR_TIMEOUT: Timeout expired.", 0x3006B);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    ErrorDetails d = readErrorInfo(info.get());
    EXPECT_EQ(d.guid, kItf);
    EXPECT_EQ(d.source, "QvibCom.QvibObj.2");
    EXPECT_EQ(d.description, "Error IBERR_TIMEOUT: Timeout expired.");
    EXPECT_EQ(d.helpFile, "QvibCom.hlp");
    EXPECT_EQ(d.helpContext, 0x3006Bu);

    ComPtr<IErrorInfo> again;
    EXPECT_EQ(GetErrorInfo(0, again.put()), S_FALSE); // taken off the thread
    EXPECT_FALSE(again);
}

TEST(ErrorInfo, UnsetFieldsReadAsNull) {
    ComPtr<ICreateErrorInfo> c;
    ASSERT_EQ(CreateErrorInfo(c.put()), S_OK);
    auto info = c.as<IErrorInfo>();
    Bstr s;
    EXPECT_EQ(info->GetDescription(s.put()), S_OK);
    EXPECT_TRUE(s.isNull());
    // Starts at 7 so that the 0 expected below can only come from the call having written it.
    DWORD ctx = 7;
    EXPECT_EQ(info->GetHelpContext(&ctx), S_OK);
    EXPECT_EQ(ctx, 0u);
}

TEST(ErrorInfo, ChainsAnUnfetchedErrorIntoTheNext) {
    // What a server's reporter does: take the pending object, join texts.
    raise("first", 1);
    ComPtr<IErrorInfo> pending;
    ASSERT_EQ(GetErrorInfo(0, pending.put()), S_OK);
    std::string text = readErrorInfo(pending.get()).description + "\n\n" + "second";
    pending = nullptr;
    // setErrorInfo hands back the code it was given, which lets a method store the details and
    // return the failure in one statement, as Calc::Fail does.
    EXPECT_EQ(setErrorInfo(E_FAIL, ErrorDetails{kItf, "src", text, "h.hlp", 2}), E_FAIL);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    EXPECT_EQ(readErrorInfo(info.get()).description, "first\n\nsecond");
}

TEST(ErrorInfo, BelongsToTheThread) {
    raise("main thread", 1);
    bool otherSawNone = false;
    // The thread looks at its slot before raising its own error, or it would find that one. The
    // flag is written there and read only after join, so it needs no lock.
    std::thread t([&] {
        ComPtr<IErrorInfo> info;
        otherSawNone = GetErrorInfo(0, info.put()) == S_FALSE;
        raise("left behind on a thread that ends", 2); // released with the thread
    });
    t.join();
    EXPECT_TRUE(otherSawNone);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    EXPECT_EQ(readErrorInfo(info.get()).description, "main thread");
    EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
    EXPECT_EQ(GetErrorInfo(0, info.put()), S_FALSE);
}
