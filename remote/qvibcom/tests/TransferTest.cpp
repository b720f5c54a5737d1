// Data transfer (IIo and IQvib's ibwrt/ibrd) against the instrument
// simulator, through the virtual table and late-bound.
#include "QvibComFixture.h"

#include <fstream>
#include <sstream>

using namespace qvibcomtest;

namespace {

// Exercises writes and reads in their string, binary and file forms, comparing what the instrument
// answers with bytes computed here. A typical test opens a handle, sends "*IDN?" or "SIM:DATA? n",
// reads the answer and looks at the count. An answer stays pending until it is read, which several
// tests use to show that a refused read took nothing; likewise the simulator's message list shows
// that a refused write sent nothing. TransferTest calls through m_client, while ScriptingTest
// calls IQvib and picks the direct or the late-bound path in its own helpers. Failures are checked
// by result, message number and reporting interface.
const std::string kIdn = std::string(qvibsim::Simulator::kIdentity) + "\n";

// A query whose answer is n identities joined by ';' (43 n - 1 + 1 bytes).
std::string identities(int n) {
    std::string q;
    for (int i = 0; i < n; ++i) {
        // The separator goes before each query but the first, so n = 2 gives "*IDN?;*IDN?".
        if (i)
            q += ';';
        q += "*IDN?";
    }
    return q;
}

// The simulator's binary block for "SIM:DATA? n".
std::string simData(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(static_cast<std::uint8_t>(i * 31 + 7));
    return s;
}

// Checks the VARIANT's type and lower bound on the way to its bytes. It uses EXPECT because a
// function that returns a value cannot use ASSERT, so it has to return by itself on a wrong type.
std::string arrayBytes(const VARIANT& v) {
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
    if (v.vt != (VT_ARRAY | VT_UI1))
        return {};
    // Starts at -1 so that a failed bound query shows up as a mismatch and does not pass for 0.
    LONG lower = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    EXPECT_EQ(lower, 0);
    // An array that cannot be read gives a marker text instead of an empty string, which a test
    // expecting no bytes would accept.
    return corvana::com::bytesOf(v.parray).value_or("<unreadable>");
}

class TransferTest : public QvibComViaTest {
protected:
    // A failing ASSERT leaves only this helper; the calling test goes on.
    void write(SHORT ud, const std::string& text) {
        Bstr b(text);
        ASSERT_EQ(m_client->ibwrt(ud, b.get()), S_OK) << text;
    }
};

TEST_P(TransferTest, StringWriteAndReadWithTheDefaultCount) {
    const SHORT ud = open();
    write(ud, "*IDN?");
    // A count of 0 asks for the default buffer size, and on return holds the number of bytes read,
    // the final newline included.
    LONG count = 0;
    Bstr text;
    EXPECT_EQ(m_client->ibrd(ud, &count, text.put()), S_OK);
    EXPECT_EQ(text.utf8(), kIdn);
    EXPECT_EQ(count, LONG(kIdn.size()));
    EXPECT_EQ(m_sim.deviceMessages().back(), "*IDN?");
}

TEST_P(TransferTest, StringReadCountRules) {
    const SHORT ud = open();
    // The default buffer came back full: 1023 bytes and message 123.
    const std::string all = identities(25);
    write(ud, all);
    LONG count = 0;
    Bstr text;
    EXPECT_QVIB_FAILURE(m_client->ibrd(ud, &count, text.put()), STG_E_INSUFFICIENTMEMORY, 123, IIo::iid);
    EXPECT_EQ(count, 1023);
    // The expected text leaves out the final newline: it has 1074 characters, and the cut at 1023
    // comes well before the end.
    std::string whole;
    for (int i = 0; i < 25; ++i)
        whole += (i ? ";" : "") + std::string(qvibsim::Simulator::kIdentity);
    // Although the call fails, the part that fitted is handed over together with its count.
    EXPECT_EQ(text.utf8(), whole.substr(0, 1023));

    // A count of the caller's own: a full buffer is success.
    write(ud, "*IDN?");
    count = 10;
    EXPECT_EQ(m_client->ibrd(ud, &count, text.put()), S_OK);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(text.utf8(), kIdn.substr(0, 10));

    // The rest of the answer cut at 10 bytes must not come first here: a new query replaces what
    // was left unread.
    write(ud, "*IDN?");
    count = 100;
    EXPECT_EQ(m_client->ibrd(ud, &count, text.put()), S_OK);
    EXPECT_EQ(count, LONG(kIdn.size()));
    EXPECT_EQ(text.utf8(), kIdn);
}

TEST_P(TransferTest, StringReadWithAnImpossibleCountReadsNothing) {
    const SHORT ud = open();
    write(ud, "*IDN?");
    // Negative counts and counts above 16 MiB: the third is 16 * 1024 * 1024 + 1 = 16777217, the
    // last the largest LONG.
    for (LONG bad : {LONG(-1), LONG(-1023), LONG(16 * 1024 * 1024 + 1), LONG(0x7FFFFFFF)}) {
        LONG count = bad;
        BSTR text = nullptr;
        EXPECT_QVIB_FAILURE(m_client->ibrd(ud, &count, &text), E_OUTOFMEMORY, 121, IIo::iid);
        // Neither the count nor the string pointer may be touched when the request is refused.
        EXPECT_EQ(count, bad);
        EXPECT_EQ(text, nullptr);
    }
    // The answer is still there for a proper read.
    LONG count = 0;
    Bstr text;
    EXPECT_EQ(m_client->ibrd(ud, &count, text.put()), S_OK);
    EXPECT_EQ(text.utf8(), kIdn);
}

TEST_P(TransferTest, StringReadStopsAtAZeroByte) {
    const SHORT ud = open();
    write(ud, "SIM:DATA? 240"); // byte 231 of the block is 0
    LONG count = 0;
    Bstr text;
    EXPECT_EQ(m_client->ibrd(ud, &count, text.put()), S_OK);
    // The count tells the bytes received, zero byte and all, while the text ends before it: 231 *
    // 31 + 7 = 7168 = 28 * 256, so byte 231 is 0.
    EXPECT_EQ(count, 240);
    const std::string block = simData(240);
    // The block holds bytes that are not valid UTF-8, such as 131 at index 4 right after an ASCII
    // letter. So the length is compared after the same kind of conversion, not the text.
    EXPECT_EQ(text.length(), corvana::com::utf8ToUtf16(block.substr(0, 231)).size());
}

TEST_P(TransferTest, TextGoesOutAsUtf8UpToTheFirstNul) {
    const SHORT ud = open();
    write(ud, "FREQ 1e6 \xC2\xB5V"); // µ
    // The length is given explicitly, 4 + 1 + 5 = 10, because a view made from the literal alone
    // would stop at the embedded NUL.
    Bstr withNul(std::u16string_view(u"*RST\0*IDN?", 10));
    ASSERT_EQ(withNul.length(), 10u);
    EXPECT_EQ(m_client->ibwrt(ud, withNul.get()), S_OK);
    const auto messages = deviceMessages(2);
    // Guards the indexing from the end in the next line.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "FREQ 1e6 \xC2\xB5V");
    EXPECT_EQ(messages.back(), "*RST");
}

TEST_P(TransferTest, NullStringsAreRefused) {
    const SHORT ud = open();
    EXPECT_QVIB_FAILURE(m_client->ibwrt(ud, nullptr), E_INVALIDARG, 131, IIo::iid);
    LONG count = 7;
    EXPECT_QVIB_FAILURE(m_client->ibwrtf(ud, nullptr, &count), E_INVALIDARG, 131, IIo::iid);
    EXPECT_QVIB_FAILURE(m_client->ibrdf(ud, nullptr, &count), E_INVALIDARG, 131, IIo::iid);
    SHORT found = 0;
    // The same message number, but reported by IControl, the interface ibfind belongs to.
    EXPECT_QVIB_FAILURE(m_client->ibfind(nullptr, &found), E_INVALIDARG, 131, IControl::iid);
    EXPECT_TRUE(m_sim.deviceMessages().empty());
}

TEST_P(TransferTest, BinaryReadCountRules) {
    const SHORT ud = open();
    // Default size: 2048 of 5000 bytes and message 123.
    write(ud, "SIM:DATA? 5000");
    LONG count = 0;
    Variant data;
    EXPECT_QVIB_FAILURE(m_client->ilrd(ud, &count, &data), STG_E_INSUFFICIENTMEMORY, 123, IIo::iid);
    EXPECT_EQ(count, 2048);
    EXPECT_EQ(arrayBytes(data), simData(2048));

    // A larger count than the answer: the array shrinks to what came.
    write(ud, "SIM:DATA? 10");
    count = 100;
    // The array from the previous read belongs to the test and is freed before data goes out again
    // as an out argument.
    VariantClear(&data);
    EXPECT_EQ(m_client->ilrd(ud, &count, &data), S_OK);
    EXPECT_EQ(count, 10);
    // Starts at byte 0 of the new block, so nothing of the 2952 bytes left from the 5000 comes
    // before it.
    EXPECT_EQ(arrayBytes(data), simData(10));

    // The default count with a short answer.
    write(ud, "SIM:DATA? 300");
    count = 0;
    VariantClear(&data);
    EXPECT_EQ(m_client->ilrd(ud, &count, &data), S_OK);
    EXPECT_EQ(count, 300);
    EXPECT_EQ(arrayBytes(data), simData(300));
}

TEST_P(TransferTest, BinaryReadWithANegativeCountGetsNoArray) {
    const SHORT ud = open();
    LONG count = -5;
    Variant data;
    // No query was sent, yet the failure is 126 and not a timeout: the array is refused before the
    // instrument is read.
    EXPECT_QVIB_FAILURE(m_client->ilrd(ud, &count, &data), E_OUTOFMEMORY, 126, IIo::iid);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(data.vt, VT_EMPTY);
}

TEST_P(TransferTest, BinaryWrite) {
    const SHORT ud = open();
    Variant bytes = Variant::array(corvana::com::byteArrayFrom("*IDN?", 5)); // any lower bound
    EXPECT_EQ(m_client->ilwrt(ud, bytes), S_OK);
    LONG count = 0;
    Bstr text;
    EXPECT_EQ(m_client->ibrd(ud, &count, text.put()), S_OK);
    EXPECT_EQ(text.utf8(), kIdn);
    EXPECT_EQ(m_sim.deviceMessages().back(), "*IDN?");

    Variant empty = Variant::array(corvana::com::byteArrayFrom(""));
    // An empty byte array has the right type but nothing to send, hence 128, while the values of
    // other types below give 127.
    EXPECT_QVIB_FAILURE(m_client->ilwrt(ud, empty), E_INVALIDARG, 128, IIo::iid);
    EXPECT_QVIB_FAILURE(m_client->ilwrt(ud, Variant::string("*IDN?")), E_INVALIDARG, 127, IIo::iid);
    EXPECT_QVIB_FAILURE(m_client->ilwrt(ud, Variant::i4(3)), E_INVALIDARG, 127, IIo::iid);
    // Only the first write reached the instrument.
    EXPECT_EQ(m_sim.deviceMessages().size(), 1u);
}

TEST_P(TransferTest, BinaryWriteByReferenceIsNotAByteArray) {
    const SHORT ud = open();
    Variant bytes = Variant::array(corvana::com::byteArrayFrom("*RST"));
    Variant ref;
    ref.vt = VT_BYREF | VT_VARIANT;
    // Only a pointer to bytes, which keeps ownership of the array and has to outlive the calls
    // that use ref.
    ref.pvarVal = &bytes;
    // Late-bound too, the VARIANT reaches the method as the caller gave it.
    EXPECT_QVIB_FAILURE(m_client->ilwrt(ud, ref), E_INVALIDARG, 127, IIo::iid);
    EXPECT_TRUE(m_sim.deviceMessages().empty());
}

TEST_P(TransferTest, ArrayFaultsAreReported) {
    const SHORT ud = open();
    Variant bytes = Variant::array(corvana::com::byteArrayFrom("*RST"));
    // A lock that fails: message 125 with no result of its own.
    corvana::com::injectSafeArrayFailure(corvana::com::SafeArrayOp::Lock, E_UNEXPECTED);
    EXPECT_QVIB_FAILURE(m_client->ilwrt(ud, bytes), DISP_E_EXCEPTION, 125, IIo::iid);
    // A failing bounds query keeps the result it was given, unlike the failing lock above, and
    // looks to the caller like an empty array.
    corvana::com::injectSafeArrayFailure(corvana::com::SafeArrayOp::Bounds, E_INVALIDARG);
    EXPECT_QVIB_FAILURE(m_client->ilwrt(ud, bytes), E_INVALIDARG, 128, IIo::iid);
    EXPECT_TRUE(m_sim.deviceMessages().empty());

    // The read's array: creation, lock and shrink.
    LONG count = 0;
    Variant data;
    // No query is needed for these two reads, which fail before the instrument is asked. An
    // injected failure is used up by the call it hits: the second read gets past creation and
    // fails at its lock.
    corvana::com::injectSafeArrayFailure(corvana::com::SafeArrayOp::Create, E_OUTOFMEMORY);
    EXPECT_QVIB_FAILURE(m_client->ilrd(ud, &count, &data), E_OUTOFMEMORY, 126, IIo::iid);
    corvana::com::injectSafeArrayFailure(corvana::com::SafeArrayOp::Lock, DISP_E_ARRAYISLOCKED);
    // On the read side the lock's own result is passed on, where the write reported
    // DISP_E_EXCEPTION.
    EXPECT_QVIB_FAILURE(m_client->ilrd(ud, &count, &data), DISP_E_ARRAYISLOCKED, 125, IIo::iid);
    EXPECT_EQ(data.vt, VT_EMPTY);
    // An unlock that fails after the read: the array does not reach the
    // caller, and is not left behind either (the leak checker would say).
    write(ud, "*IDN?");
    corvana::com::injectSafeArrayFailure(corvana::com::SafeArrayOp::Unlock, E_UNEXPECTED);
    EXPECT_QVIB_FAILURE(m_client->ilrd(ud, &count, &data), E_UNEXPECTED, 125, IIo::iid);
    EXPECT_EQ(data.vt, VT_EMPTY);

    // The read before took its answer from the instrument although it failed, so a new query is
    // needed.
    write(ud, "*IDN?");
    corvana::com::injectSafeArrayFailure(corvana::com::SafeArrayOp::Redim, E_OUTOFMEMORY);
    EXPECT_QVIB_FAILURE(m_client->ilrd(ud, &count, &data), E_OUTOFMEMORY, 125, IIo::iid);
    // What was read reached the caller, in the array of full size.
    ASSERT_EQ(data.vt, VT_ARRAY | VT_UI1);
    // Since the shrink failed, the array is longer than the answer, and only the part that was
    // read is compared.
    EXPECT_EQ(arrayBytes(data).substr(0, kIdn.size()), kIdn);
    EXPECT_EQ(count, 0) << "the count stays as it was";
}

TEST_P(TransferTest, FileTransfers) {
    const SHORT ud = open();
    const std::filesystem::path out = m_dir / "query.txt";
    std::ofstream(out, std::ios::binary) << "*IDN?";
    Bstr outName(out.string());
    // Starts at a value no transfer gives, so a count that was not written back is noticed.
    LONG count = -1;
    EXPECT_EQ(m_client->ibwrtf(ud, outName.get(), &count), S_OK);
    // The file's five characters are sent as they are; it has no newline.
    EXPECT_EQ(count, 5);

    // The two bytes are one character in UTF-8, so the name must survive the way through the BSTR
    // and back to a file name.
    const std::filesystem::path in = m_dir / "answer \xC3\xA4.txt"; // a name beyond ASCII
    Bstr inName(in.string());
    count = -1;
    EXPECT_EQ(m_client->ibrdf(ud, inName.get(), &count), S_OK);
    EXPECT_EQ(count, LONG(kIdn.size()));
    std::ifstream f(in, std::ios::binary);
    std::stringstream got;
    got << f.rdbuf();
    EXPECT_EQ(got.str(), kIdn);

    Bstr missing((m_dir / "missing" / "none.txt").string());
    count = -1;
    EXPECT_QVIB_FAILURE(m_client->ibwrtf(ud, missing.get(), &count), HRESULT_FILE_NOT_FOUND, 103, IIo::iid);
    // Only the direct call is held to this; late-bound, the count after a failure is not checked.
    if (GetParam() == Via::VTable) {
        EXPECT_EQ(count, 0) << "the count is written before the status test";
    }
}

TEST_P(TransferTest, ReadThatTimesOut) {
    const SHORT ud = open();
    // No query is sent, so nothing can arrive and both reads must run into the timeout.
    ASSERT_EQ(m_client->ibtmo(ud, 1), S_OK);
    LONG count = 0;
    Bstr text;
    EXPECT_QVIB_FAILURE(m_client->ibrd(ud, &count, text.put()), HRESULT_TIMEOUT, 107, IIo::iid);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(text.isNull()) << "the (empty) text is handed over before the status test";
    EXPECT_EQ(text.utf8(), "");
    Variant data;
    EXPECT_QVIB_FAILURE(m_client->ilrd(ud, &count, &data), HRESULT_TIMEOUT, 107, IIo::iid);
    // The binary read also hands over its result before failing: a real byte array with no
    // elements, as arrayBytes checks the type too.
    EXPECT_EQ(arrayBytes(data), "");
}

TEST_P(TransferTest, UnknownHandle) {
    LONG count = 0;
    Bstr text;
    // Neither -1 nor 4321 was opened here, so reading and writing must both report the handle
    // itself.
    EXPECT_QVIB_FAILURE(m_client->ibrd(-1, &count, text.put()), E_HANDLE, 106, IIo::iid);
    Bstr query("*IDN?");
    EXPECT_QVIB_FAILURE(m_client->ibwrt(4321, query.get()), E_HANDLE, 106, IIo::iid);
}

INSTANTIATE_TEST_SUITE_P(Both, TransferTest, ::testing::Values(Via::VTable, Via::LateBound), viaName);

// ---- IQvib's own ibwrt and ibrd ----

class ScriptingTest : public QvibComViaTest {
protected:
    // The base class goes first, because the IQvib pointer is taken from its m_object.
    void SetUp() override {
        QvibComViaTest::SetUp();
        m_qvib = m_object.as<IQvib>();
        ASSERT_TRUE(m_qvib);
    }
    void TearDown() override {
        // This extra reference is dropped before the base class takes down what it set up.
        m_qvib.reset();
        QvibComViaTest::TearDown();
    }
    // Sends the same VARIANT either straight through the interface or by method name.
    HRESULT ibwrt(SHORT ud, const VARIANT& v) {
        if (GetParam() == Via::VTable)
            return m_qvib->ibwrt(ud, v);
        return corvana::com::invokeByName(m_qvib.get(), "ibwrt", DISPATCH_METHOD, {Variant::i2(ud), Variant(v)},
                                          nullptr);
    }
    // count: null = left out.  Late-bound, the count goes by reference.
    HRESULT ibrd(SHORT ud, VARIANT* count, bool binary, VARIANT* out, bool passBinary = true) {
        if (GetParam() == Via::VTable) {
            Variant missing = Variant::missing();
            return m_qvib->ibrd(ud, count ? count : &missing, binary ? VARIANT_TRUE : VARIANT_FALSE, out);
        }
        std::vector<Variant> args{Variant::i2(ud)};
        // Passed by reference so that the method can write the number of bytes back into the
        // caller's VARIANT.
        args.push_back(count ? refVariant(count) : Variant::missing());
        if (passBinary)
            args.push_back(Variant::boolean(binary));
        return corvana::com::invokeByName(m_qvib.get(), "ibrd", DISPATCH_METHOD, std::move(args), out);
    }

    ComPtr<IQvib> m_qvib;
};

TEST_P(ScriptingTest, WriteDispatchesOnTheVariantType) {
    const SHORT ud = open();
    EXPECT_EQ(ibwrt(ud, Variant::string("*RST")), S_OK);
    EXPECT_EQ(ibwrt(ud, Variant::array(corvana::com::byteArrayFrom("*CLS"))), S_OK);
    ASSERT_EQ(deviceMessages(2).size(), 2u);

    // A string VARIANT holding a null string goes to IIo's write, which refuses it.
    Variant nullString;
    nullString.vt = VT_BSTR;
    nullString.bstrVal = nullptr;
    // The interface in the error tells who refused: IIo for a value that was passed on to its
    // write, IQvib for a type that fits neither kind of write.
    EXPECT_QVIB_FAILURE(ibwrt(ud, nullString), E_INVALIDARG, 131, IIo::iid);
    Variant emptyArray = Variant::array(corvana::com::byteArrayFrom(""));
    EXPECT_QVIB_FAILURE(ibwrt(ud, emptyArray), E_INVALIDARG, 128, IIo::iid);
    Variant null;
    null.vt = VT_NULL;
    for (const Variant& v : {Variant::i4(5), Variant::r8(1.5), Variant(), null})
        EXPECT_QVIB_FAILURE(ibwrt(ud, v), E_INVALIDARG, 130, IQvib::iid);
    if (GetParam() == Via::VTable) {
        // Late-bound, a left-out argument never reaches the method.
        EXPECT_QVIB_FAILURE(ibwrt(ud, Variant::missing()), E_INVALIDARG, 130, IQvib::iid);
    }
    // The exact list shows that none of the refused values sent anything.
    EXPECT_EQ(m_sim.deviceMessages(), (std::vector<std::string>{"*RST", "*CLS"}));
}

TEST_P(ScriptingTest, ReadWithTheCountLeftOut) {
    const SHORT ud = open();
    ASSERT_EQ(ibwrt(ud, Variant::string("*IDN?")), S_OK);
    Variant out;
    // Leaving out the flag as well gives a string.
    EXPECT_EQ(ibrd(ud, nullptr, false, &out, /*passBinary*/ false), S_OK);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(corvana::com::toUtf8(out.bstrVal), kIdn);

    // The default buffer filled: the IIo read's message.
    ASSERT_EQ(ibwrt(ud, Variant::string(identities(25))), S_OK);
    VariantClear(&out);
    Variant count; // VT_EMPTY counts as left out
    EXPECT_QVIB_FAILURE(ibrd(ud, &count, false, &out), STG_E_INSUFFICIENTMEMORY, 123, IIo::iid);
    EXPECT_EQ(count.vt, VT_EMPTY) << "a failed read leaves the count as it was";
    // Unlike IIo's own string read, which hands over the 1023 bytes that fitted, this one returns
    // no text when it fails.
    EXPECT_EQ(out.vt, VT_EMPTY);
}

TEST_P(ScriptingTest, ReadCountTypes) {
    const SHORT ud = open();
    // VT_I2 and VT_I4 counts; the count comes back as VT_I4 bytes read.
    ASSERT_EQ(ibwrt(ud, Variant::string("*IDN?")), S_OK);
    Variant count = Variant::i2(8);
    Variant out;
    EXPECT_EQ(ibrd(ud, &count, false, &out), S_OK);
    // The type changes as well: a VT_I2 of 8 goes in and a VT_I4 of 8 comes out.
    EXPECT_EQ(count.vt, VT_I4);
    EXPECT_EQ(count.lVal, 8);
    EXPECT_EQ(corvana::com::toUtf8(out.bstrVal), kIdn.substr(0, 8));

    ASSERT_EQ(ibwrt(ud, Variant::string("SIM:DATA? 20")), S_OK);
    // The count is only an upper limit: 1000 goes in, 20 comes back, and the array has 20 bytes.
    count = Variant::i4(1000);
    VariantClear(&out);
    EXPECT_EQ(ibrd(ud, &count, true, &out), S_OK);
    EXPECT_EQ(count.vt, VT_I4);
    EXPECT_EQ(count.lVal, 20);
    EXPECT_EQ(arrayBytes(out), simData(20));

    // A VT_R8 count is refused and nothing is read.
    ASSERT_EQ(ibwrt(ud, Variant::string("*IDN?")), S_OK);
    count = Variant::r8(10.0);
    VariantClear(&out);
    EXPECT_QVIB_FAILURE(ibrd(ud, &count, false, &out), E_INVALIDARG, 129, IQvib::iid);
    EXPECT_EQ(count.vt, VT_R8);
    // Text is not converted either, even where it reads as a number.
    count = Variant::string("10");
    EXPECT_QVIB_FAILURE(ibrd(ud, &count, false, &out), E_INVALIDARG, 129, IQvib::iid);
    // Reading now without a count gives the whole identity, which proves that the two refused
    // reads left the answer in place.
    count = Variant();
    EXPECT_EQ(ibrd(ud, &count, false, &out), S_OK);
    EXPECT_EQ(corvana::com::toUtf8(out.bstrVal), kIdn);
    EXPECT_EQ(count.lVal, LONG(kIdn.size()));
}

TEST_P(ScriptingTest, BinaryReadFailureLeavesWhatCameInTheResult) {
    const SHORT ud = open();
    ASSERT_EQ(ibwrt(ud, Variant::string("SIM:DATA? 3000")), S_OK);
    Variant count = Variant::missing();
    Variant out;
    EXPECT_QVIB_FAILURE(ibrd(ud, &count, true, &out), STG_E_INSUFFICIENTMEMORY, 123, IIo::iid);
    // The left-out marker is still there: no byte count was written over it.
    EXPECT_EQ(count.vt, VT_ERROR);
    if (GetParam() == Via::VTable) {
        // For binary data the first 2048 of the 3000 bytes do arrive despite the failure; only the
        // direct call is checked for this.
        EXPECT_EQ(arrayBytes(out), simData(2048));
    }
}

INSTANTIATE_TEST_SUITE_P(Both, ScriptingTest, ::testing::Values(Via::VTable, Via::LateBound), viaName);

} // namespace
