// Registration entries, creation by ProgID and unloading.
#include "QvibComFixture.h"

#include <fstream>

using namespace qvibcomtest;
namespace registry = corvana::com::registry;
using corvana::com::guidToString;

namespace {

// Checks the server's entries in the registry store and what they make possible: creation by
// ProgID, and unloading once nothing holds the library. The tests share one store file, m_store,
// and one library path, m_library. Since the constructor clears m_registerServer, each test calls
// registerServer itself before it uses the class. The first test compares whole stores as
// serialized text, so an entry too many fails as surely as one too few; the others go through the
// COM runtime functions.
class RegistrationTest : public QvibComTest {
protected:
    RegistrationTest() { m_registerServer = false; }

    // What another server left in the store: must survive our (un)registration.
    static registry::Store seed() {
        // One foreign entry of each kind the server writes too: ProgID, CLSID, TypeLib and
        // Interface. The last three sit under parent keys that both servers share, so removing a
        // whole parent instead of the server's own subkey would show up.
        registry::Store s;
        s.setValue("Other.Thing\\CLSID", "", "{11111111-2222-3333-4444-555555555555}");
        s.setValue("CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", "", "/usr/lib/other.so");
        s.setValue("TypeLib\\{11111111-2222-3333-4444-555555555556}\\1.0", "", "Other");
        s.setValue("Interface\\{11111111-2222-3333-4444-555555555557}", "", "IOther");
        return s;
    }
    void writeStore(const registry::Store& s) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before registerServer reads the store.
        std::ofstream(m_store, std::ios::binary) << s.serialize();
    }
};

TEST_F(RegistrationTest, RegisterWritesExactlyTheClassEntriesAndUnregisterRemovesThem) {
    writeStore(seed());
    ASSERT_EQ(corvana::com::registerServer(m_library), S_OK);

    const std::string clsid = "{FE596214-BBD1-446F-BC3C-AE1495BAD6FF}";
    const std::string libid = "{E0230B75-60F3-4AFC-B067-F46C8D06C861}";
    // Starting from the seed makes the comparison below also prove that the foreign entries are
    // still there after registration.
    registry::Store expected = seed();
    expected.setValue("QvibCom.QvibObj.2", "", "QvibObj Class");
    expected.setValue("QvibCom.QvibObj.2\\CLSID", "", clsid);
    expected.setValue("QvibCom.QvibObj", "", "QvibObj Class");
    expected.setValue("QvibCom.QvibObj\\CLSID", "", clsid);
    expected.setValue("QvibCom.QvibObj\\CurVer", "", "QvibCom.QvibObj.2");
    const std::string key = "CLSID\\" + clsid;
    expected.setValue(key, "", "QvibObj Class");
    expected.setValue(key + "\\ProgID", "", "QvibCom.QvibObj.2");
    expected.setValue(key + "\\VersionIndependentProgID", "", "QvibCom.QvibObj");
    // This key has no value, so it is created on its own instead of through setValue.
    expected.createKey(key + "\\Programmable");
    expected.setValue(key + "\\ToolboxBitmap32", "", m_library + ", 1");
    expected.setValue(key + "\\InprocServer32", "", m_library);
    expected.setValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    expected.setValue(key + "\\TypeLib", "", libid);
    // The type library "QVib" 1.1 and its five interfaces.
    const std::string lib = "TypeLib\\" + libid + "\\1.1";
    expected.setValue(lib, "", "QvibCom 1.1 Type Library");
    expected.setValue(lib + "\\0\\linux64", "", m_library);
    expected.setValue(lib + "\\FLAGS", "", "0");
    // The help folder is the one that holds the library, so it follows m_library wherever the
    // tests run.
    expected.setValue(lib + "\\HELPDIR", "", std::filesystem::path(m_library).parent_path().string());
    for (const auto& [iid, name] : std::vector<std::pair<IID, std::string>>{{IIo::iid, "IIo"},
                                                                           {IConfig::iid, "IConfig"},
                                                                           {IControl::iid, "IControl"},
                                                                           {ISync::iid, "ISync"},
                                                                           {IQvib::iid, "IQvib"}}) {
        const std::string itf = "Interface\\" + guidToString(iid);
        expected.setValue(itf, "", name);
        expected.setValue(itf + "\\TypeLib", "", libid);
        expected.setValue(itf + "\\TypeLib", "Version", "1.1");
    }
    const registry::Store registered = registry::load();
    EXPECT_EQ(registered.serialize(), expected.serialize());

    // Registering twice changes nothing.
    ASSERT_EQ(corvana::com::registerServer(m_library), S_OK);
    EXPECT_EQ(registry::load().serialize(), expected.serialize());

    ASSERT_EQ(corvana::com::unregisterServer(m_library), S_OK);
    const registry::Store after = registry::load();
    // The store must equal the seed again, without even an empty key left from the second
    // registration.
    EXPECT_EQ(after.serialize(), seed().serialize());
    EXPECT_TRUE(after.hasKey("CLSID"));
}

TEST_F(RegistrationTest, CreatedByEitherProgIdThroughTheRuntime) {
    ASSERT_EQ(corvana::com::registerServer(m_library), S_OK);
    // The version-independent name and the versioned one must both lead to the same class.
    for (const char16_t* progId : {u"QvibCom.QvibObj", u"QvibCom.QvibObj.2"}) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_TRUE(clsid == qvibcom::CLSID_QvibObj);
        // Declared inside the loop, so the object is released before the next ProgID is tried.
        ComPtr<IControl> control;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IControl::iid, control.putVoid()), S_OK);
        // A working object: a call on a handle no connection has reports so.
        EXPECT_QVIB_FAILURE(control->ibloc(-1), E_HANDLE, 106, IControl::iid);
    }
    LPOLESTR progId = nullptr;
    // The way back from CLSID to ProgID gives the versioned name, not the version-independent one.
    ASSERT_EQ(ProgIDFromCLSID(qvibcom::CLSID_QvibObj, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"QvibCom.QvibObj.2");
    // The runtime allocated the string and the caller must free it. The check above is an EXPECT,
    // so a mismatch still gets here.
    CoTaskMemFree(progId);
}

TEST_F(RegistrationTest, NotCreatableOnceUnregistered) {
    // Registering first makes sure that the failures below come from unregistration and not from a
    // store that was empty all along.
    ASSERT_EQ(corvana::com::registerServer(m_library), S_OK);
    ASSERT_EQ(corvana::com::unregisterServer(m_library), S_OK);
    ComPtr<IQvib> qvib;
    EXPECT_EQ(CoCreateInstance(qvibcom::CLSID_QvibObj, nullptr, CLSCTX_ALL, IQvib::iid, qvib.putVoid()),
              REGDB_E_CLASSNOTREG);
    CLSID clsid{};
    // The ProgID lookup fails by itself with a code of its own, before a CLSID is known.
    EXPECT_EQ(CLSIDFromProgID(u"QvibCom.QvibObj", &clsid), CO_E_CLASSSTRING);
}

TEST_F(RegistrationTest, LibraryUnloadsOnlyWhenNoObjectOrLockIsLeft) {
    ASSERT_EQ(corvana::com::registerServer(m_library), S_OK);
    // Unused servers are dropped before counting, and the later checks are relative to this count,
    // so servers that stay loaded for other reasons do not matter.
    CoFreeUnusedLibraries();
    const std::size_t before = corvana::com::loadedServerCount();

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(qvibcom::CLSID_QvibObj, CLSCTX_ALL, nullptr, IID_IClassFactory, factory.putVoid()),
              S_OK);
    ComPtr<IQvib> qvib;
    ASSERT_EQ(factory->CreateInstance(nullptr, IQvib::iid, qvib.putVoid()), S_OK);
    ASSERT_EQ(factory->LockServer(1), S_OK);
    // With the factory gone, only the object and the lock can keep the library loaded.
    factory.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(corvana::com::loadedServerCount(), before + 1) << "an object and a lock are alive";

    qvib.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(corvana::com::loadedServerCount(), before + 1) << "the lock is still held";

    // The lock belongs to the server and not to the factory that set it, so a newly fetched
    // factory can undo it.
    ASSERT_EQ(CoGetClassObject(qvibcom::CLSID_QvibObj, CLSCTX_ALL, nullptr, IID_IClassFactory, factory.putVoid()),
              S_OK);
    ASSERT_EQ(factory->LockServer(0), S_OK);
    // The factory is itself a reference into the library and has to go before the unload is tried.
    factory.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(corvana::com::loadedServerCount(), before);
}

} // namespace
