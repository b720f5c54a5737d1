// The library as clients create it: by ProgID through the automation
// runtime, called by its entries and late-bound, with its events arriving
// at a registered sink.  The test reaches the library only through the
// runtime (it does not link it).
#include "QuilletAutomation.h"

#include <ComActivation.h>
#include <ComRegistry.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <thread>

using namespace corvana::com;
using namespace quillet;

namespace {

// Copies the characters, so the result stays valid after the BSTR is freed.
QString str(BSTR b)
{
    const std::u16string_view v = view(b);
    return QString::fromUtf16(v.data(), qsizetype(v.size()));
}

// A sink of the log's events that records them.
class Sink final : public __EventLog {
public:
    // The texts are held as QString because the BSTR arguments of an event belong to the caller
    // and may be freed once the call returns.
    struct Activity {
        LONG type;
        QString source, description;
        Variant value;
    };
    std::vector<Activity> activities;
    std::vector<LONG> changes;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // One pointer serves all three interfaces, since __EventLog derives from IDispatch and
        // that from IUnknown.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __EventLog::iid) {
            *ppv = static_cast<__EventLog*>(this);
            // The caller gets a counted reference and releases it later; without this the count
            // checked through refs() would fall too low.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; } // lives on the test's stack
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Late-bound delivery is refused, so events are recorded only when the source calls Change and
    // Activity directly.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Change(LONG eMode) override
    {
        changes.push_back(eMode);
        return S_OK;
    }
    HRESULT Activity(LONG eEvent, BSTR vSource, BSTR vDescription, VARIANT vValue) override
    {
        activities.push_back({eEvent, str(vSource), str(vDescription), Variant(vValue)});
        return S_OK;
    }
    ULONG refs() const { return m_refs; }

private:
    // Starts at 1 for the test's own reference. A count back at 1 after Unadvise shows that the
    // log gave up what it took in Advise.
    ULONG m_refs = 1;
};

// Registers the library in a store of its own for each test, then creates objects through the
// runtime. A test body runs inside onFreshThread, sets the filter-choices file and the log folder
// before its first Append, and reads the result back with logLines.
class AutomationTest : public ::testing::Test {
protected:
    // Each thread has its own log (engine and write-once settings live as
    // long as the library stays on the thread), so every test runs on a
    // thread of its own.
    template <class F>
    static void onFreshThread(F&& f)
    {
        std::thread t(std::forward<F>(f));
        // Joining here keeps the locals captured by reference alive for the whole body, and ends
        // the thread's log before TearDown runs.
        t.join();
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = dir.path() + "/Classes.reg";
        // Must come before registerServer, so that the registration goes to the store in the
        // temporary directory.
        qputenv("CORVANA_COM_REGISTRY", QFile::encodeName(store));
        const QString lib = qEnvironmentVariable("CORVANA_PROGRAM_DIR") + "/libquillet.so";
        ASSERT_TRUE(QFile::exists(lib)) << lib.toStdString();
        ASSERT_EQ(registerServer(lib.toStdString()), S_OK);
        // The trailing slash is needed: file names are appended to this string directly.
        folder = dir.path() + "/Log/";
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // Lets the runtime unload the library once no object uses it, while the registry variable
        // is still set.
        CoFreeUnusedLibraries();
        // The store disappears with the temporary directory, so the variable must not stay behind
        // pointing at it.
        qunsetenv("CORVANA_COM_REGISTRY");
    }
    // Takes the client's route: ProgID to class ID, then class ID to object. It uses EXPECT
    // because ASSERT cannot leave a function that returns a value, so after a failure the pointer
    // may be null.
    ComPtr<_EventLog> create()
    {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"Quillet.EventLog", &clsid), S_OK);
        EXPECT_TRUE(clsid == CLSID_EventLog);
        ComPtr<_EventLog> log;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, _EventLog::iid, log.putVoid()), S_OK);
        return log;
    }
    // The lines of the only log file written (the hour is the clock's).
    QList<QByteArray> logLines()
    {
        // Sorting by name is sorting by time, as the names carry year, month, day and hour.
        // Entries stay in order even when a test runs across the full hour and a second file
        // appears.
        const QStringList files = QDir(folder).entryList({"EVENT-*.CSV"}, QDir::Files, QDir::Name);
        QList<QByteArray> out;
        for (const QString& f : files) {
            QFile file(folder + f);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            // Splitting at the line feed leaves the carriage return on each line, which is why the
            // expected endings below finish with \r. The empty piece after the last line feed and
            // the header line are dropped.
            for (const QByteArray& l : file.readAll().split('\n'))
                if (!l.isEmpty() && !l.startsWith("Date,"))
                    out << l;
        }
        return out;
    }

    QTemporaryDir dir;
    QString store, folder;
};

// Follows two entries along the three ways they leave the library: the file, the events at the
// sink and the display cells.
TEST_F(AutomationTest, CreatedByProgIdWritesAndRaisesEvents)
{
    onFreshThread([&] {
        ComPtr<_EventLog> log = create();
        ASSERT_TRUE(log);
        Sink sink;
        ComPtr<IEventSource> source = log.as<IEventSource>();
        ASSERT_TRUE(source);
        DWORD cookie = 0;
        // The sink is connected before the first Append, so both activities are seen.
        ASSERT_EQ(source->Advise(__EventLog::iid, &sink, &cookie), S_OK);

        Bstr filter((folder + "filter.txt").toStdString()), path(folder.toStdString());
        ASSERT_EQ(log->put_FilterChoicesFile(filter.get()), S_OK);
        ASSERT_EQ(log->put_LogFilePath(path.get()), S_OK);
        Bstr src("XCvGui.mdiScan.MDIForm_Load"), desc("Session started");
        ASSERT_EQ(log->Append(etInfo, src.get(), desc.get(), Variant::missing()), S_OK);
        // Null texts are accepted and become empty fields, giving ",Set,,,42" in the file.
        ASSERT_EQ(log->Append(etSet, nullptr, nullptr, Variant::i2(42)), S_OK);

        const auto lines = logLines();
        ASSERT_EQ(lines.size(), 2);
        // The line ends in a comma because a missing value still has its field, left empty.
        EXPECT_TRUE(lines[0].endsWith(",Info,XCvGui.mdiScan.MDIForm_Load,Session started,\r")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].endsWith(",Set,,,42\r")) << lines[1].toStdString();

        ASSERT_EQ(sink.activities.size(), 2u);
        EXPECT_EQ(sink.activities[0].type, etInfo);
        EXPECT_EQ(sink.activities[0].source, "XCvGui.mdiScan.MDIForm_Load");
        // An omitted optional argument travels as a variant of type VT_ERROR, and the event passes
        // it on unchanged.
        EXPECT_EQ(sink.activities[0].value.vt, VT_ERROR); // no value given
        EXPECT_EQ(sink.activities[1].value.vt, VT_I2);   // the caller's own Variant
        EXPECT_EQ(sink.activities[1].value.iVal, 42);

        // Change arrives when the display changes.
        ASSERT_EQ(log->put_DisplayRows(5), S_OK);
        EXPECT_FALSE(sink.changes.empty());
        // Only the last change is checked, so setting the rows may raise others before it.
        EXPECT_EQ(sink.changes.back(), cmRefresh);
        SHORT next = 0;
        ASSERT_EQ(log->get_DisplayNextRow(&next), S_OK);
        // Two entries fill rows 1 and 2, so the next row is 3.
        EXPECT_EQ(next, 3);
        Variant cell;
        // Row 2 holds the entry written first: the newest entry is in row 1.
        ASSERT_EQ(log->get_DisplayData(dcDescription, 2, &cell), S_OK);
        ASSERT_EQ(cell.vt, VT_BSTR);
        EXPECT_EQ(str(cell.bstrVal), "Session started");
        ASSERT_EQ(log->get_DisplayData(dcLength, 1, &cell), S_OK);
        EXPECT_EQ(cell.vt, VT_I2);

        // Cleared so that the comparison below sees only what the next Append raises, which must
        // be exactly one insertion at the top.
        sink.changes.clear();
        ASSERT_EQ(log->Append(etInfo, nullptr, nullptr, Variant::missing()), S_OK);
        EXPECT_EQ(sink.changes, std::vector<LONG>({cmInsertAtTop}));

        // The sink is destroyed before the log, being declared after it, so the connection has to
        // end here or the log would keep a pointer to a dead object.
        ASSERT_EQ(source->Unadvise(__EventLog::iid, cookie), S_OK);
        EXPECT_EQ(sink.refs(), 1u);
    });
}

TEST_F(AutomationTest, TwoObjectsShareTheThreadsLog)
{
    // A mode set through one object is read through the other, because both work on the engine of
    // the thread they were created on.
    onFreshThread([&] {
        ComPtr<_EventLog> a = create(), b = create();
        ASSERT_EQ(a->put_InputEventMode(fmFilter), S_OK);
        LONG mode = 0;
        ASSERT_EQ(b->get_InputEventMode(&mode), S_OK);
        EXPECT_EQ(mode, fmFilter);
        ASSERT_EQ(a->put_InputEventMode(fmAny), S_OK);
    });
}

TEST_F(AutomationTest, FailuresAreResultCodesWithErrorInformation)
{
    onFreshThread([&] {
        ComPtr<_EventLog> log = create();
        Bstr filter((folder + "filter.txt").toStdString()), path(folder.toStdString());
        log->put_FilterChoicesFile(filter.get());
        log->put_LogFilePath(path.get());
        EXPECT_EQ(log->Append(7, nullptr, nullptr, Variant::missing()), HRESULT(-2147221124));
        ComPtr<IErrorInfo> info;
        // Fetching the error object also clears it for the thread, so it is read once, right after
        // the call that failed.
        ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
        const ErrorDetails d = readErrorInfo(info.get());
        EXPECT_EQ(d.source, "clsRealEventLog.Append");
        EXPECT_EQ(d.description, "Invalid property value (7)");
        // A runtime error keeps its number in the runtime's facility.
        VARIANT_BOOL flag = 0;
        // Index 0 is no event type. The low 16 bits of the result hold the runtime error number,
        // here 9.
        EXPECT_EQ(log->get_InputEvents(0, &flag), hresultOf(0x800A0009));
        // Late-bound: the same error as an exception.
        EXCEPINFO ex{};
        // The call itself reports only DISP_E_EXCEPTION; the library's own result code is in the
        // scode field, with the text beside it.
        EXPECT_EQ(invokeByName(log.get(), "Append", DISPATCH_METHOD, {Variant::i4(0)}, nullptr, &ex), DISP_E_EXCEPTION);
        EXPECT_EQ(ex.scode, HRESULT(-2147221124));
        EXPECT_EQ(str(ex.bstrDescription), "Invalid property value (0)");
        // The strings in the exception record belong to the caller, so they are released here.
        clearExcepInfo(&ex);
    });
}

// Goes through IDispatch alone, with names looked up at run time, and expects the same effects as
// the direct calls.
TEST_F(AutomationTest, LateBoundCallsByName)
{
    onFreshThread([&] {
        ComPtr<_EventLog> log = create();
        ComPtr<IDispatch> disp = log.as<IDispatch>();
        ASSERT_EQ(invokeByName(disp.get(), "FilterChoicesFile", DISPATCH_PROPERTYPUT,
                               {Variant::string((folder + "filter.txt").toStdString())}, nullptr),
                  S_OK);
        ASSERT_EQ(invokeByName(disp.get(), "LogFilePath", DISPATCH_PROPERTYPUT, {Variant::string(folder.toStdString())},
                               nullptr),
                  S_OK);
        // The arguments are listed in declared order and the fourth, the value, is left out, so
        // the written line ends with an empty field.
        ASSERT_EQ(invokeByName(disp.get(), "Append", DISPATCH_METHOD,
                               {Variant::i4(etWarning), Variant::string("a,b"), Variant::string("late")}, nullptr),
                  S_OK);
        Variant sources;
        ASSERT_EQ(invokeByName(disp.get(), "FilterChoiceSources", DISPATCH_PROPERTYGET, {}, &sources), S_OK);
        // The list has a comma before and after each choice, so a source that contains a comma is
        // quoted to stay one item.
        EXPECT_EQ(str(sources.bstrVal), ",\"a,b\",");
        Variant start;
        // The date goes in as a plain double: 46000.75 is 9 December 2025, 18:00. It comes back
        // typed as a date, without the .75.
        ASSERT_EQ(invokeByName(disp.get(), "DisplayStartDate", DISPATCH_PROPERTYPUT, {Variant::r8(46000.75)}, nullptr),
                  S_OK);
        ASSERT_EQ(invokeByName(disp.get(), "DisplayStartDate", DISPATCH_PROPERTYGET, {}, &start), S_OK);
        EXPECT_EQ(start.vt, VT_DATE);
        EXPECT_DOUBLE_EQ(start.date, 46000.0); // only the date part is kept
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(",Warning,\"a,b\",late,\r"));
    });
}

// Clients bind to the entries by position: check a few against the order.
TEST_F(AutomationTest, EntryOrderIsTheBindingOrder)
{
    onFreshThread([&] {
        ComPtr<_EventLog> log = create();
        // The object starts with the pointer to its table of entries. The casts below switch off
        // type checking, so each function type must match the signature of the entry it is used
        // for.
        void** vtbl = *reinterpret_cast<void***>(log.get());
        // An entry's slot is 7 plus its 0-based position, so Append, entry 40, is slot 47.
        // Inserting or moving a method in the interface shifts the later slots and breaks clients
        // already built against it.
        constexpr int first = 7; // after IUnknown (3) and IDispatch (4)
        using GetBool = HRESULT (*)(_EventLog*, VARIANT_BOOL*);
        using PutBool = HRESULT (*)(_EventLog*, VARIANT_BOOL);
        using PutLong = HRESULT (*)(_EventLog*, LONG);
        using GetLong = HRESULT (*)(_EventLog*, LONG*);
        using PutStr = HRESULT (*)(_EventLog*, BSTR);
        using GetStr = HRESULT (*)(_EventLog*, BSTR*);
        // 3 InputEventMode: Let, Get
        ASSERT_EQ(reinterpret_cast<PutLong>(vtbl[first + 2])(log.get(), 1), S_OK);
        LONG mode = 0;
        // The setter comes before the getter for this property, but after it for the next one; the
        // order is fixed for each property and cannot be assumed.
        ASSERT_EQ(reinterpret_cast<GetLong>(vtbl[first + 3])(log.get(), &mode), S_OK);
        EXPECT_EQ(mode, 1);
        log->put_InputEventMode(0);
        // 5 DisplayCoupleTimeAndDate: Get, Let
        ASSERT_EQ(reinterpret_cast<PutBool>(vtbl[first + 7])(log.get(), VARIANT_TRUE), S_OK);
        VARIANT_BOOL couple = 0;
        ASSERT_EQ(reinterpret_cast<GetBool>(vtbl[first + 6])(log.get(), &couple), S_OK);
        // VARIANT_TRUE is -1, so a getter that answered with 1 would fail here.
        EXPECT_EQ(couple, VARIANT_TRUE);
        // 22 Append is entry 40 (0-based); 34 LogFilePath Get, Let are the last two
        Bstr filter((folder + "filter.txt").toStdString()), path(folder.toStdString());
        log->put_FilterChoicesFile(filter.get());
        ASSERT_EQ(reinterpret_cast<PutStr>(vtbl[first + 54])(log.get(), path.get()), S_OK);
        BSTR got = nullptr;
        ASSERT_EQ(reinterpret_cast<GetStr>(vtbl[first + 53])(log.get(), &got), S_OK);
        EXPECT_EQ(str(got), folder);
        // A string returned through an out parameter belongs to the caller; str has already copied
        // it.
        SysFreeString(got);
        using AppendFn = HRESULT (*)(_EventLog*, LONG, BSTR, BSTR, VARIANT);
        Bstr d("by entry");
        // The source is null and the description is set, so a swap of the two parameters would
        // show in the written line.
        ASSERT_EQ(reinterpret_cast<AppendFn>(vtbl[first + 40])(log.get(), etDebug, nullptr, d.get(), Variant::missing()),
                  S_OK);
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(",Debug,,by entry,\r"));
    });
}

TEST_F(AutomationTest, EventUtilsByProgId)
{
    onFreshThread([&] {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"Quillet.clsEventUtils", &clsid), S_OK);
        ComPtr<_clsEventUtils> utils;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, _clsEventUtils::iid, utils.putVoid()), S_OK);
        BSTR name = nullptr;
        ASSERT_EQ(utils->BuildFilename(46331.5, &name), S_OK); // 5 November 2026, 12:00
        EXPECT_EQ(str(name), "EVENT-20261105-12.CSV");
        SysFreeString(name);
        LONG type = 0;
        Bstr warning("Warning");
        ASSERT_EQ(utils->Name2Event(warning.get(), &type), S_OK);
        EXPECT_EQ(type, etWarning);
        Variant parts;
        // Five separating commas outside the quotes make six fields, indexes 0 to 5. The comma
        // inside "a,b" does not split, and the last field is empty.
        Bstr line("05/11/2026,12:00:00.00,Info,\"a,b\",d,"), comma(",");
        ASSERT_EQ(utils->MySplit(line.get(), comma.get(), &parts), S_OK);
        ASSERT_EQ(parts.vt, VT_ARRAY | VT_BSTR);
        LONG lo = 0, hi = 0;
        SafeArrayGetLBound(parts.parray, 1, &lo);
        SafeArrayGetUBound(parts.parray, 1, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 5);
        BSTR* data = nullptr;
        ASSERT_EQ(SafeArrayAccessData(parts.parray, reinterpret_cast<void**>(&data)), S_OK);
        // The field comes back without its quotes.
        EXPECT_EQ(str(data[3]), "a,b");
        // Access locks the array, and a locked array cannot be destroyed, so it is unlocked before
        // the variant that owns it goes away.
        SafeArrayUnaccessData(parts.parray);
        // The enumeration holder cannot be created.
        ComPtr<IUnknown> none;
        EXPECT_NE(CoCreateInstance(CLSID_clsEventLogEnum, nullptr, CLSCTX_ALL, IID_IUnknown, none.putVoid()), S_OK);
    });
}

TEST_F(AutomationTest, UnregistrationRemovesTheClasses)
{
    onFreshThread([&] {
        const QString lib = qEnvironmentVariable("CORVANA_PROGRAM_DIR") + "/libquillet.so";
        ASSERT_EQ(unregisterServer(lib.toStdString()), S_OK);
        CLSID clsid{};
        // Both ways in must be closed: the ProgID no longer resolves, and the class ID, though
        // known to the caller, no longer creates an object.
        EXPECT_EQ(CLSIDFromProgID(u"Quillet.EventLog", &clsid), CO_E_CLASSSTRING);
        ComPtr<IUnknown> none;
        EXPECT_EQ(CoCreateInstance(CLSID_EventLog, nullptr, CLSCTX_ALL, IID_IUnknown, none.putVoid()),
                  REGDB_E_CLASSNOTREG);
    });
}

} // namespace

namespace {
// A variant of a numeric type, with its value's bytes.
template <class T>
Variant raw(VARTYPE vt, T value)
{
    Variant v;
    v.vt = vt;
    // The members of the variant's union share one address, so copying to lVal also fills the
    // wider 64-bit types. T must have the size that vt implies, or the reader sees wrong or
    // leftover bytes.
    std::memcpy(&v.lVal, &value, sizeof value);
    return v;
}
// Builds hi * 2^64 + lo, divided by 10 to the power of scale: lo 150 with scale 2 is 1.50.
Variant decimal(bool negative, std::uint32_t hi, std::uint64_t lo, std::uint8_t scale)
{
    Variant v;
    const std::uint8_t head[4] = {VT_DECIMAL, 0, scale, std::uint8_t(negative ? 0x80 : 0)}; // type, scale, sign
    // A decimal does not sit in the union like the other types but overlays the variant from its
    // first byte, type field included. Hence the writes at offsets 0, 4 and 8 for 16 bytes in all.
    char* bytes = reinterpret_cast<char*>(static_cast<void*>(&v));
    std::memcpy(bytes, head, 4);
    std::memcpy(bytes + 4, &hi, 4);
    std::memcpy(bytes + 8, &lo, 8);
    return v;
}
} // namespace

// Currency, 64-bit and unsigned integers and Decimal are written in their
// standard text form.
TEST_F(AutomationTest, AppendTakesTheNumericVariantTypes)
{
    struct Case {
        const char* what;
        Variant value;
        const char* text;
    };
    std::vector<Case> cases;
    // Currency is an integer count of ten-thousandths: 125000 / 10000 = 12.5, with trailing zeros
    // dropped.
    cases.push_back({"currency", raw<std::int64_t>(VT_CY, 125000), "12.5"});
    cases.push_back({"negative currency", raw<std::int64_t>(VT_CY, -1), "-0.0001"});
    cases.push_back({"whole currency", raw<std::int64_t>(VT_CY, 1000000), "100"});
    cases.push_back({"I1", raw<std::int8_t>(VT_I1, -5), "-5"});
    cases.push_back({"UI2", raw<std::uint16_t>(VT_UI2, 65535), "65535"});
    // Above the signed 32-bit maximum of 2147483647, so reading it as signed would give a negative
    // number.
    cases.push_back({"UI4", raw<std::uint32_t>(VT_UI4, 4000000000u), "4000000000"});
    cases.push_back({"I8", raw<std::int64_t>(VT_I8, -9000000000000000000LL), "-9000000000000000000"});
    // Above the signed 64-bit maximum, so it has to be formatted as unsigned.
    cases.push_back({"UI8", raw<std::uint64_t>(VT_UI8, 18000000000000000000ULL), "18000000000000000000"});
    cases.push_back({"INT", raw<std::int32_t>(VT_INT, -7), "-7"});
    cases.push_back({"UINT", raw<std::uint32_t>(VT_UINT, 7), "7"});
    cases.push_back({"decimal", decimal(false, 0, 150, 2), "1.5"});
    // The digit 5 with three places needs zeros filled in after the point, and one before it.
    cases.push_back({"negative decimal below one", decimal(true, 0, 5, 3), "-0.005"});
    // This is 2^96 - 1, the largest decimal. Its 29 digits do not fit a double, so the text must
    // come from exact integer arithmetic.
    cases.push_back({"decimal of 96 bits", decimal(false, 0xFFFFFFFFu, ~0ULL, 0), "79228162514264337593543950335"});
    // The same 29 digits with 28 places leave a single digit before the point.
    cases.push_back({"decimal of 96 bits and 28 places", decimal(true, 0xFFFFFFFFu, ~0ULL, 28),
                     "-7.9228162514264337593543950335"});
    onFreshThread([&] {
        ComPtr<_EventLog> log = create();
        Bstr filter((folder + "filter.txt").toStdString()), path(folder.toStdString());
        ASSERT_EQ(log->put_FilterChoicesFile(filter.get()), S_OK);
        ASSERT_EQ(log->put_LogFilePath(path.get()), S_OK);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_EQ(log->Append(etInfo, nullptr, nullptr, c.value), S_OK);
            // By reference, as a late-bound caller's variable arrives.
            Variant ref;
            ref.vt = VARTYPE(c.value.vt | VT_BYREF);
            // For a decimal the reference points at the whole variant, because the number overlays
            // it from the first byte; for the other types it points at the value field.
            ref.byref = c.value.vt == VT_DECIMAL ? static_cast<void*>(const_cast<Variant*>(&c.value))
                                         : static_cast<void*>(const_cast<LONG*>(&c.value.lVal));
            ASSERT_EQ(log->Append(etInfo, nullptr, nullptr, ref), S_OK);
            // The pointer is borrowed from the case, so the type is reset before the destructor
            // runs.
            ref.vt = VT_EMPTY; // owns nothing
            const auto lines = logLines();
            ASSERT_GE(lines.size(), 2);
            // The entry passed by value is the last but one line, the one passed by reference the
            // last.
            EXPECT_TRUE(lines[lines.size() - 2].endsWith(QByteArray(",Info,,,") + c.text + "\r"))
                << lines[lines.size() - 2].toStdString();
            // Skips the date and time, which may differ between the two entries: 10 characters, a
            // comma, 11 characters and a comma make 23.
            EXPECT_EQ(lines.last().mid(23), lines[lines.size() - 2].mid(23));
        }
    });
}

// A value without a text form fails only where the value is converted:
// after the type check, the Activity event and the input filter, and after
// the filter choices of the entry have been taken.
TEST_F(AutomationTest, AppendConvertsTheValueAfterCheckActivityAndFilter)
{
    onFreshThread([&] {
        ComPtr<_EventLog> log = create();
        Sink sink;
        ComPtr<IEventSource> source = log.as<IEventSource>();
        DWORD cookie = 0;
        ASSERT_EQ(source->Advise(__EventLog::iid, &sink, &cookie), S_OK);
        Bstr filter((folder + "filter.txt").toStdString()), path(folder.toStdString());
        ASSERT_EQ(log->put_FilterChoicesFile(filter.get()), S_OK);
        ASSERT_EQ(log->put_LogFilePath(path.get()), S_OK);
        // The value that cannot be converted serves as a probe: a step that returns something
        // other than the conversion error must have come before the conversion.
        Variant noText;
        noText.vt = VT_UNKNOWN; // an object: no text form
        noText.punkVal = nullptr;

        // 1. The type check comes first.
        EXPECT_EQ(log->Append(7, nullptr, nullptr, noText), HRESULT(-2147221124));
        // 3. The input filter ends the call before the value is looked at.
        ASSERT_EQ(log->put_InputEventMode(fmFilter), S_OK);
        // Only errors are let through here, so the debug entry below is filtered out.
        ASSERT_EQ(log->put_InputEvents(etError, VARIANT_TRUE), S_OK);
        // Cleared so that the count below covers the filtered call alone.
        sink.activities.clear();
        EXPECT_EQ(log->Append(etDebug, nullptr, nullptr, noText), S_OK);
        ASSERT_EQ(sink.activities.size(), 1u); // 2. Activity before the filter
        EXPECT_EQ(sink.activities[0].value.vt, VT_UNKNOWN);
        // 8. Otherwise the conversion fails, after the source became a choice.
        ASSERT_EQ(log->put_InputEventMode(fmAny), S_OK);
        Bstr src("Fresh.Source");
        // This is the conversion error, a type mismatch: the low 16 bits are 0x0D, runtime error
        // 13.
        EXPECT_EQ(log->Append(etInfo, src.get(), nullptr, noText), hresultOf(0x800A000D));
        // One activity from the filtered call and one from this, which was raised although the
        // call then failed.
        EXPECT_EQ(sink.activities.size(), 2u);
        BSTR choices = nullptr;
        ASSERT_EQ(log->get_FilterChoiceSources(&choices), S_OK);
        // The surrounding commas make this a match of the whole item. The adopted string is freed
        // at the end of the statement.
        EXPECT_TRUE(str(Bstr::adopt(choices).get()).contains(",Fresh.Source,"));
        // The failed entry must leave no Info line; a line of another type that mentions the
        // source would be accepted.
        for (const QByteArray& l : logLines())
            EXPECT_FALSE(l.contains("Fresh.Source") && l.contains(",Info,")) << l.toStdString();
        // Disconnects while the sink still exists, as it is destroyed before the log.
        ASSERT_EQ(source->Unadvise(__EventLog::iid, cookie), S_OK);
    });
}
