// Creation by ProgID and class identifier, aggregation, unloading,
// registration and unregistration through the store.
#include "ServerFixture.h"

#include "ComErrorInfo.h"
#include "ComMessages.h"

#include <atomic>
#include <fstream>
#include <thread>

using namespace corvana::com;

namespace {

// Exercises the path from a store entry to a live object and back: registering the test server,
// finding its class, creating and aggregating objects, raising events and unloading the library.
// Tests that expect a creation to succeed call registerTestServer first, because the class is
// looked up in the store. Objects are held in inner blocks or set to null so that their references
// are gone before the library is freed and loadedServerCount is checked. The plain RegistryStore
// and ClassIdText tests need no server.
std::vector<std::string> allKeys(const registry::Store& s) {
    // Every key, found by walking down from the roots.
    std::vector<std::string> out;
    std::vector<std::string> todo;
    for (const auto& root : s.subkeys(""))
        todo.push_back(root);
    while (!todo.empty()) {
        std::string k = todo.back();
        todo.pop_back();
        out.push_back(k);
        // subkeys gives names relative to the key, so the full path is put together here:
        // "Corvana.TestCalc" and "CurVer" become "Corvana.TestCalc\CurVer".
        for (const auto& sub : s.subkeys(k))
            todo.push_back(k + "\\" + sub);
    }
    // The order of the walk depends on the stack; sorting lets the lists of two stores be compared
    // with ==.
    std::sort(out.begin(), out.end());
    return out;
}

// Resolves the ProgID to a class and creates it. A failed step is only recorded as a test failure
// and the result may then be empty, so callers check the pointer before using it.
ComPtr<ICalc> createByProgId(const char* progId) {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(utf8ToUtf16(progId).c_str(), &clsid), S_OK);
    ComPtr<ICalc> calc;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, ICalc::iid, calc.putVoid()), S_OK);
    return calc;
}

} // namespace

using Activation = ServerFixture;

TEST_F(Activation, RegistersExactlyItsEntries) {
    registerTestServer();
    registry::Store s = registry::load();
    const std::string clsid = guidToString(CLSID_TestCalc);
    EXPECT_EQ(s.value("Corvana.TestCalc.1\\CLSID"), clsid);
    EXPECT_EQ(s.value("Corvana.TestCalc\\CurVer"), "Corvana.TestCalc.1");
    // The store holds the canonical path, so the fixture's path is made canonical too before
    // comparing.
    EXPECT_EQ(s.value("CLSID\\" + clsid + "\\InprocServer32"), std::filesystem::canonical(m_server).string());
    EXPECT_EQ(s.value("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(s.value("clsid\\" + clsid + "\\progid"), "Corvana.TestCalc.1"); // names ignore case
    EXPECT_EQ(s.value("TypeLib\\" + guidToString(LIBID_TestCalc) + "\\1.0"), "Test 1.0 Type Library");
    EXPECT_EQ(s.value("Interface\\" + guidToString(ICalc::iid) + "\\TypeLib"), guidToString(LIBID_TestCalc));

    // The versioned ProgID comes back, not "Corvana.TestCalc". The string is allocated for the
    // caller, who frees it with CoTaskMemFree.
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_TestCalc, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"Corvana.TestCalc.1");
    CoTaskMemFree(progId);
}

// Compares snapshots of the store taken before registration and after unregistration. The foreign
// entries are chosen to lie beside the server's own, under the same root keys.
TEST_F(Activation, UnregistrationRemovesExactlyItsEntries) {
    // Somebody else's registrations are there before and must stay.
    ASSERT_EQ(registry::update([](registry::Store& s) {
                  s.setValue("Other.Thing\\CLSID", "", "{00000000-0000-0000-0000-0000000000AA}");
                  s.setValue("CLSID\\{00000000-0000-0000-0000-0000000000AA}\\InprocServer32", "", "/x/lib.so");
                  // Shares the type library's key with the server's "1.0" entry: unregistering may
                  // remove "1.0" but not the parent, which still has "2.0" below it.
                  s.setValue("TypeLib\\" + guidToString(LIBID_TestCalc) + "\\2.0", "", "a later version");
                  s.setValue("Interface\\{00000000-0000-0000-0000-0000000000BB}", "", "IOther");
              }),
              S_OK);
    const registry::Store before = registry::load();
    registerTestServer();
    // Shows that registration did add keys; otherwise the comparison below would pass without
    // anything having been removed.
    EXPECT_NE(allKeys(registry::load()), allKeys(before));
    ASSERT_EQ(unregisterServer(m_server), S_OK);
    const registry::Store after = registry::load();
    EXPECT_EQ(allKeys(after), allKeys(before));
    EXPECT_TRUE(after == before);
    EXPECT_TRUE(after.hasKey("CLSID")); // the CLSID key itself is never removed

    // Without other registrations only the shared root keys stay.
    std::filesystem::remove(m_store);
    // With the file gone, registration starts from an empty store, so whatever is left afterwards
    // was created by the server's own registration.
    registerTestServer();
    ASSERT_EQ(unregisterServer(m_server), S_OK);
    EXPECT_EQ(allKeys(registry::load()), (std::vector<std::string>{"CLSID", "Interface", "TypeLib"}));
}

// Follows the library's life through loadedServerCount: 0 after registration, 1 while objects, a
// factory or a lock exist, and 0 again once they are gone and CoFreeUnusedLibraries has run.
// Releasing alone is not what the test relies on; it asks for the unloading each time.
TEST_F(Activation, CreatesByProgIdAndByClassIdUsesReleasesAndUnloads) {
    registerTestServer();
    EXPECT_EQ(loadedServerCount(), 0u);
    {
        ComPtr<ICalc> a = createByProgId("Corvana.TestCalc.1");
        ASSERT_TRUE(a);
        ComPtr<ICalc> b = createByProgId("corvana.testcalc"); // the version-independent ProgID
        ASSERT_TRUE(b);
        ComPtr<IUnknown> c;
        ASSERT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, c.putVoid()), S_OK);
        EXPECT_EQ(OleRun(c.get()), S_OK);
        EXPECT_EQ(loadedServerCount(), 1u); // one library for all three

        ASSERT_EQ(a->put_Offset(1, 42), S_OK);
        LONG v = 0;
        ASSERT_EQ(a->get_Offset(1, &v), S_OK);
        EXPECT_EQ(v, 42);
        EXPECT_EQ(b->get_Offset(1, &v), S_OK);
        EXPECT_EQ(v, 0); // separate objects
        EXPECT_FALSE(sameObject(a.get(), b.get()));
        // Asking the same object for another interface may give another pointer, so identity is
        // tested with sameObject and not by comparing addresses.
        EXPECT_TRUE(sameObject(c.get(), c.as<ICalc>().get()));

        CoFreeUnusedLibraries(); // objects alive: stays loaded
        EXPECT_EQ(loadedServerCount(), 1u);
    }
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedServerCount(), 0u);

    // A held class factory or a server lock keeps it loaded too.
    ComPtr<IClassFactory> f;
    ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_ALL, nullptr, IID_IClassFactory, f.putVoid()), S_OK);
    // The lock outlives the factory it was taken through: with f released and no object alive, it
    // alone keeps the library loaded.
    ASSERT_EQ(f->LockServer(1), S_OK);
    f = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedServerCount(), 1u);
    // Unlocking needs a factory again, and any factory of the class will do, since the lock
    // belongs to the server and not to the one factory object.
    ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_ALL, nullptr, IID_IClassFactory, f.putVoid()), S_OK);
    ASSERT_EQ(f->LockServer(0), S_OK);
    f = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedServerCount(), 0u);
}

// Sets up the store step by step so that creation gets further each time before it fails: no
// store, class not listed, unsuitable context, interface refused, library not found, library
// without the server's entry points. Each stage has its own result or shares REGDB_E_CLASSNOTREG.
TEST_F(Activation, ReportsWhatCannotBeCreated) {
    ComPtr<IUnknown> u;
    // Nothing registered at all (no store file).
    EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, IID_IUnknown, u.putVoid()), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(systemMessageText(REGDB_E_CLASSNOTREG), "Class not registered\r\n");
    CLSID c;
    EXPECT_EQ(CLSIDFromProgID(u"Corvana.TestCalc.1", &c), CO_E_CLASSSTRING);
    LPOLESTR p = nullptr;
    EXPECT_EQ(ProgIDFromCLSID(CLSID_TestCalc, &p), REGDB_E_CLASSNOTREG);

    registerTestServer();
    // Registered, but another class of the store.
    constexpr CLSID other = guid("7A0E3D51-92C4-4C1B-8B7E-0F5A1C2D3EFF");
    EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_ALL, IID_IUnknown, u.putVoid()), REGDB_E_CLASSNOTREG);
    // Only out-of-process contexts asked for.
    EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, u.putVoid()),
              REGDB_E_CLASSNOTREG);
    // An interface the class does not have.
    ComPtr<IClassFactory> notOffered;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, IID_IClassFactory, notOffered.putVoid()),
              E_NOINTERFACE);
    EXPECT_FALSE(notOffered);

    // A store entry naming a library that is not there, or a bare name.
    for (const char* lib : {"/nonexistent/libnothing.so", "libcom_test_server.so"}) {
        // Each round overwrites the same default value, so nothing has to be cleaned up between
        // the cases.
        ASSERT_EQ(registry::update([&](registry::Store& s) {
                      s.setValue("CLSID\\" + guidToString(other) + "\\InprocServer32", "", lib);
                  }),
                  S_OK);
        EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_ALL, IID_IUnknown, u.putVoid()), CO_E_DLLNOTFOUND) << lib;
    }
    // A library that is no server.
    ASSERT_EQ(registry::update([&](registry::Store& s) {
                  // Names the module that holds CoCreateInstance itself. That file exists and
                  // loads, so the failure has to come from what it lacks as a server, hence
                  // CO_E_ERRORINDLL and not CO_E_DLLNOTFOUND.
                  s.setValue("CLSID\\" + guidToString(other) + "\\InprocServer32", "",
                             modulePath(reinterpret_cast<const void*>(&CoCreateInstance)));
              }),
              S_OK);
    EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_ALL, IID_IUnknown, u.putVoid()), CO_E_ERRORINDLL);
}

namespace {

// An outer object that aggregates the test class and exposes its ICalc.
class Outer final : public IUnknown {
public:
    // Passes itself as the controlling object and keeps the inner object's own IUnknown, the one
    // interface that does not delegate back to the outer. It must run before ICalc is asked for,
    // as that request goes through m_inner.
    HRESULT init() {
        return CoCreateInstance(CLSID_TestCalc, this, CLSCTX_ALL, IID_IUnknown, m_inner.putVoid());
    }
    // Answers IUnknown itself, which gives the pair a single identity, and hands ICalc requests to
    // the inner object. No AddRef is needed for ICalc: the inner interface counts on this object.
    // All other interfaces are refused even if the inner object has them.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        if (riid == ICalc::iid)
            return m_inner->QueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    // The new count is kept in a local because m_refs is gone after the delete.
    ULONG Release() override {
        ULONG n = --m_refs;
        if (!n)
            delete this;
        return n;
    }
    ULONG refs() const { return m_refs; }

private:
    // Private, so the object can only live on the heap and end through Release. Destroying m_inner
    // then releases the inner object.
    ~Outer() = default;
    // Starts at 1 for whoever called new; the tests give that reference back with an explicit
    // Release.
    ULONG m_refs = 1;
    ComPtr<IUnknown> m_inner;
};

} // namespace

TEST_F(Activation, AggregatesIntoAnOuterObject) {
    registerTestServer();
    auto* outer = new Outer;
    ASSERT_EQ(outer->init(), S_OK);
    {
        ComPtr<ICalc> calc;
        ASSERT_EQ(outer->QueryInterface(ICalc::iid, calc.putVoid()), S_OK);
        // One reference from new and one from calc. The inner IUnknown held in m_inner does not
        // add to it, or the two objects would keep each other alive.
        EXPECT_EQ(outer->refs(), 2u); // the inner object counts on the outer one
        // The inner interfaces answer with the outer identity.
        ComPtr<IUnknown> id;
        ASSERT_EQ(calc->QueryInterface(IID_IUnknown, id.putVoid()), S_OK);
        EXPECT_EQ(id.get(), static_cast<IUnknown*>(outer));
        // ... and hide what the outer object does not expose.
        ComPtr<ISupportErrorInfo> sei;
        EXPECT_EQ(calc->QueryInterface(IID_ISupportErrorInfo, sei.putVoid()), E_NOINTERFACE);
        ASSERT_EQ(calc->put_Offset(3, 7), S_OK);
    }
    EXPECT_EQ(outer->refs(), 1u);
    // Drops the reference from new, the last one, so the outer object deletes itself and releases
    // the inner one with it. Only then can the library be unloaded.
    outer->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedServerCount(), 0u); // the inner object went with the outer

    // Aggregation must ask for IUnknown.
    Outer* o2 = new Outer;
    ComPtr<ICalc> bad;
    // An outer object needs the inner one's own IUnknown to control its lifetime, so any other
    // interface is refused at creation. o2 is left with the reference from new, which the Release
    // below gives back.
    EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, o2, CLSCTX_ALL, ICalc::iid, bad.putVoid()), CLASS_E_NOAGGREGATION);
    o2->Release();
}

namespace {
// Records each event it receives. It is a local variable of the test, so Release only counts and
// never deletes; refs starts at 1, and a registration shows as 2.
struct Sink final : ICalcEvents {
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == ICalcEvents::iid) {
            *ppv = static_cast<ICalcEvents*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; } // lives on the stack
    HRESULT Changed(SHORT index, LONG value) override {
        // Recorded before the callback runs, so the event is already noted when the callback
        // changes the registrations.
        seen.emplace_back(index, value);
        if (onChanged)
            onChanged();
        return S_OK;
    }
    ULONG refs = 1;
    std::vector<std::pair<SHORT, LONG>> seen;
    std::function<void()> onChanged;
};
// Offers IUnknown only, so a source asking it for the event interface gets E_NOINTERFACE. The
// counts are fixed numbers because nothing depends on its lifetime.
struct NotASink final : IUnknown {
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = riid == IID_IUnknown ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
};
} // namespace

TEST_F(Activation, RaisesEventsToRegisteredSinksSynchronously) {
    registerTestServer();
    ComPtr<ICalc> calc = createByProgId(kTestCalcProgId);
    auto source = calc.as<IEventSource>();
    ASSERT_TRUE(source);
    Sink first, second;
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(source->Advise(ICalcEvents::iid, &first, &c1), S_OK);
    ASSERT_EQ(source->Advise(ICalcEvents::iid, &second, &c2), S_OK);
    EXPECT_NE(c1, c2);
    EXPECT_EQ(first.refs, 2u); // held while registered

    // The first sink unregisters the second while the event is delivered: the
    // event still reaches both, the next one only the first.
    first.onChanged = [&] { source->Unadvise(ICalcEvents::iid, c2); };
    ASSERT_EQ(calc->put_Offset(2, 9), S_OK);
    // Checked right after put_Offset without waiting: the sinks are called before the method
    // returns.
    EXPECT_EQ(first.seen, (std::vector<std::pair<SHORT, LONG>>{{2, 9}}));
    EXPECT_EQ(second.seen, first.seen);
    // Otherwise the next event would try to unregister c2 a second time.
    first.onChanged = nullptr;
    ASSERT_EQ(calc->put_Offset(2, 10), S_OK);
    EXPECT_EQ(first.seen.size(), 2u);
    EXPECT_EQ(second.seen.size(), 1u);
    // Back to the sink's own reference: neither the registration nor the delivery still holds it.
    EXPECT_EQ(second.refs, 1u);

    // The callback has already removed c2, so the cookie no longer names a connection.
    EXPECT_EQ(source->Unadvise(ICalcEvents::iid, c2), CONNECT_E_NOCONNECTION);
    NotASink wrong;
    DWORD c3 = 0;
    EXPECT_EQ(source->Advise(ICalcEvents::iid, &wrong, &c3), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(source->Advise(ICalc::iid, &first, &c3), CONNECT_E_NOCONNECTION);
    // The sinks are declared after calc and are destroyed before it, so the registration must end
    // here, or the object would keep a pointer to a dead local.
    ASSERT_EQ(source->Unadvise(ICalcEvents::iid, c1), S_OK);
    EXPECT_EQ(first.refs, 1u);
}

// Reading tolerates a broken line, but rewriting does not: a rewrite would save only what was
// understood and lose the rest. Registration therefore fails and leaves the file's text alone.
TEST_F(Activation, RefusesToRewriteAStoreItCannotRead) {
    {
        std::ofstream out(m_store);
        out << "[CLSID\\{00000000-0000-0000-0000-0000000000AA}]\n@=\"ok\"\nthis line is broken\n";
    }
    EXPECT_EQ(registry::readValue("CLSID\\{00000000-0000-0000-0000-0000000000AA}"), "ok"); // still readable
    EXPECT_EQ(corvana::com::registerServer(m_server), HRESULT_REGISTRY_CORRUPT);
    std::ifstream in(m_store);
    // The extra parentheses keep this from being read as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("this line is broken"), std::string::npos); // nothing lost
}

// Uses what the text form has to escape (quotes, backslashes, line ends) and a key without values,
// which survives only if the key itself is written out. Lookups ignore case, while values come
// back character for character.
TEST(RegistryStore, RoundTripsThroughItsText) {
    registry::Store s;
    s.setValue("A\\B", "", "default \"quoted\" back\\slash");
    s.setValue("A\\B", "Name", "two\nlines\r");
    s.createKey("Empty\\Key");
    int bad = -1;
    registry::Store back = registry::Store::parse(s.serialize(), &bad);
    EXPECT_EQ(bad, 0);
    EXPECT_TRUE(back == s);
    EXPECT_TRUE(back.hasKey("a\\b"));
    EXPECT_TRUE(back.hasKey("Empty\\Key"));
    EXPECT_EQ(back.value("A\\B", "name"), "two\nlines\r");

    // Each text has exactly one bad line. As bad is reused and is 1 every time, parse must set the
    // count afresh and not add to it.
    const char* broken[] = {"@=\"no key\"", "[A]\n@=unquoted", "[A]\n\"n\"=\"v", "[A]\n=\"v\"",
                            "[A]\n@=\"bad \\q escape\"", "[]", "[A]\n@=\"v\" trailing"};
    for (const char* text : broken) {
        registry::Store::parse(text, &bad);
        EXPECT_EQ(bad, 1) << text;
    }
}

TEST_F(Activation, RegistrationToolWritesAndRemovesTheEntries) {
    const std::string tool = std::string(std::getenv("CORVANA_PROGRAM_DIR")) + "/corvana-regsvr";
    // The tool is a separate process, so the value read back below has been through the store file
    // and not just through this process's memory.
    ASSERT_EQ(std::system((tool + " " + m_server + " > /dev/null").c_str()), 0);
    EXPECT_EQ(registry::readValue("Corvana.TestCalc.1\\CLSID"), guidToString(CLSID_TestCalc));
    ASSERT_EQ(std::system((tool + " -u " + m_server + " > /dev/null").c_str()), 0);
    EXPECT_FALSE(registry::readValue("Corvana.TestCalc.1\\CLSID"));
    EXPECT_NE(std::system((tool + " /nonexistent/lib.so 2> /dev/null").c_str()), 0);
}

// Shows the order in which the places are tried: ProgramData comes before XDG_CONFIG_HOME, and
// that before .config under HOME. CORVANA_COM_REGISTRY names the whole file, so no folder or file
// name is appended to it.
TEST(RegistryStore, LivesInTheConfigurationFolderUnlessMoved) {
    // Sets an environment variable, or clears it when value is null, for as long as the object
    // lives. Nested objects are undone in reverse order, so the value of the enclosing scope
    // returns.
    struct Env {
        std::string name;
        std::optional<std::string> old;
        Env(std::string n, const char* value) : name(std::move(n)) {
            // Copied into a string, because the pointer from getenv may not survive the setenv
            // that follows.
            if (const char* o = std::getenv(name.c_str()))
                old = o;
            if (value)
                ::setenv(name.c_str(), value, 1);
            else
                ::unsetenv(name.c_str());
        }
        ~Env() {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    };
    Env moved("CORVANA_COM_REGISTRY", nullptr), pd("ProgramData", nullptr), xdg("XDG_CONFIG_HOME", "/cfg"),
        home("HOME", "/home/u");
    EXPECT_EQ(registry::storePath(), "/cfg/Brenmark/Classes.reg");
    {
        Env noXdg("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(registry::storePath(), "/home/u/.config/Brenmark/Classes.reg");
    }
    {
        Env programData("ProgramData", "/pd");
        EXPECT_EQ(registry::storePath(), "/pd/Brenmark/Classes.reg");
    }
    Env test("CORVANA_COM_REGISTRY", "/tmp/x/Classes.reg");
    EXPECT_EQ(registry::storePath(), "/tmp/x/Classes.reg");
}

TEST_F(Activation, LastUninitializeOfAThreadUnloadsWhatMayGo) {
    registerTestServer();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // S_FALSE is a success too and counts as a second initialization, so two CoUninitialize calls
    // are needed below.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE); // already
    {
        ComPtr<ICalc> calc = createByProgId(kTestCalcProgId);
        EXPECT_EQ(loadedServerCount(), 1u);
    }
    CoUninitialize();
    EXPECT_EQ(loadedServerCount(), 1u); // not the last one yet
    CoUninitialize();
    EXPECT_EQ(loadedServerCount(), 0u);
}

TEST(ClassIdText, ConvertsBothWays) {
    // Room for 32 digits, 4 hyphens, 2 braces and the terminating zero: 32 + 4 + 2 + 1 = 39.
    OLECHAR buf[39];
    EXPECT_EQ(StringFromGUID2(CLSID_TestCalc, buf, 39), 39);
    EXPECT_EQ(std::u16string(buf), u"{7A0E3D51-92C4-4C1B-8B7E-0F5A1C2D3E41}");
    EXPECT_EQ(StringFromGUID2(CLSID_TestCalc, buf, 38), 0); // no room for the zero
    CLSID c;
    // Reads buf after the refused call above, so this also needs that call to have left the
    // earlier text in place.
    EXPECT_EQ(CLSIDFromString(buf, &c), S_OK);
    EXPECT_EQ(c, CLSID_TestCalc);
    EXPECT_EQ(CLSIDFromString(u"7A0E3D51-92C4-4C1B-8B7E-0F5A1C2D3E41", &c), CO_E_CLASSSTRING); // braces required
    // A failed conversion clears the result; c held the class identifier from the successful call.
    EXPECT_EQ(c, GUID_NULL);
}

// Two threads create, use and release objects while each also asks for unused libraries to be
// freed. An unload must never hit the other thread between finding the class and holding its
// object, which would show as a failed call or a crash.
TEST_F(Activation, CreationAndUnloadingOnSeveralThreadsDoNotCollide) {
    registerTestServer();
    std::atomic<int> failures{0};
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            ComPtr<ICalc> calc;
            // The || skips put_Offset when creation failed, as calc is empty then.
            if (FAILED(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, ICalc::iid, calc.putVoid())) ||
                FAILED(calc->put_Offset(1, i)))
                ++failures;
            calc = nullptr;
            CoFreeUnusedLibraries();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // With both threads joined and all objects released, this last call makes the result
    // independent of how the threads interleaved.
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedServerCount(), 0u);
}
