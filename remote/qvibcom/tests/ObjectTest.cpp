// The object: its interfaces, identity, aggregation, DISPIDs and the type
// library's description.
#include "QvibComFixture.h"
#include "QvibComTypeLib.h"

#include <dlfcn.h>

using namespace qvibcomtest;

namespace {

using ObjectTest = QvibComTest;

template <class T>
void* ask(IUnknown* o) {
    void* p = nullptr;
    EXPECT_EQ(o->QueryInterface(T::iid, &p), S_OK);
    return p;
}

// COM demands that a query for IUnknown gives the same pointer from whichever interface it starts.
// The test collects the object's interfaces and checks them against that rule.
TEST_F(ObjectTest, AnswersItsInterfacesWithOneIdentity) {
    ComPtr<IUnknown> unk = create<IUnknown>();
    ASSERT_TRUE(unk);
    ComPtr<IIo> io = unk.as<IIo>();
    ComPtr<IConfig> config = unk.as<IConfig>();
    ComPtr<IControl> control = unk.as<IControl>();
    ComPtr<ISync> sync = unk.as<ISync>();
    ComPtr<IQvib> qvib = unk.as<IQvib>();
    ComPtr<IDispatch> disp = unk.as<IDispatch>();
    ComPtr<ISupportErrorInfo> support = unk.as<ISupportErrorInfo>();
    ASSERT_TRUE(io && config && control && sync && qvib && disp && support);

    // IUnknown is reached through IIo; IDispatch is IQvib's.
    EXPECT_EQ(static_cast<void*>(unk.get()), static_cast<void*>(io.get()));
    // Compared as plain addresses, so that no conversion between the interface types can shift a
    // pointer before the comparison.
    EXPECT_EQ(static_cast<void*>(disp.get()), static_cast<void*>(qvib.get()));
    // Interfaces of one object may lie at different addresses, so identity is tested with
    // sameObject and not with ==.
    for (IUnknown* p : std::initializer_list<IUnknown*>{io.get(), config.get(), control.get(), sync.get(), qvib.get(),
                                                         disp.get(), support.get()})
        EXPECT_TRUE(corvana::com::sameObject(p, unk.get()));

    // Starts out non-null so that the check after the query proves that a refused interface sets
    // the out pointer to null.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(unk->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(unk->QueryInterface(IErrorInfo::iid, &none), E_NOINTERFACE);
}

// S_FALSE is a success code as well, so the answers are compared exactly; SUCCEEDED would accept
// both. The general COM interfaces, ISupportErrorInfo among them, are answered with S_FALSE.
TEST_F(ObjectTest, SaysForWhichInterfacesItSetsErrorInformation) {
    ComPtr<ISupportErrorInfo> support = create<ISupportErrorInfo>();
    ASSERT_TRUE(support);
    for (const IID& iid : {IQvib::iid, IConfig::iid, IControl::iid, IIo::iid, ISync::iid})
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(iid), S_OK) << corvana::com::guidToString(iid);
    for (const IID& iid : {IID_IUnknown, IID_IDispatch, IID_ISupportErrorInfo, IID_IClassFactory})
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(iid), S_FALSE) << corvana::com::guidToString(iid);
}

// An outer object that aggregates QvibObj and answers everything else itself.
class Outer final : public IUnknown {
public:
    // Passes itself as the controlling object and asks for IUnknown, the one interface allowed
    // when aggregating. The pointer received is the inner object's own IUnknown, which does not
    // delegate to this object, so holding it in m_inner adds nothing to m_refs and makes no cycle.
    HRESULT init() {
        return CoCreateInstance(qvibcom::CLSID_QvibObj, this, CLSCTX_ALL, IID_IUnknown, m_inner.putVoid());
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // The aggregate has one identity, the outer one, so this query must not reach the inner
        // object.
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // The interface returned delegates its AddRef and Release to this object, so the reference
        // counts here although the inner object handed it out.
        return m_inner ? m_inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is copied because m_refs no longer exists after the delete.
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    ULONG refs() const { return m_refs; }

private:
    // Private, so that an Outer lives on the heap and ends through Release; one on the stack would
    // not compile.
    ~Outer() = default;
    // The creator holds the first reference and gives it back with Release; no AddRef follows the
    // new.
    ULONG m_refs = 1;
    ComPtr<IUnknown> m_inner;
};

TEST_F(ObjectTest, CanBeAggregated) {
    Outer* outer = new Outer;
    ASSERT_EQ(outer->init(), S_OK);
    {
        // The pointers live in a block of their own, so their references are gone before the final
        // Release below.
        ComPtr<IQvib> qvib;
        ASSERT_EQ(outer->QueryInterface(IQvib::iid, qvib.putVoid()), S_OK);
        // One reference from new and one from qvib make 2; m_inner is not counted.
        EXPECT_EQ(outer->refs(), 2u) << "the inner object's interfaces count on the outer object";
        // Its interfaces give the outer identity back.
        ComPtr<IUnknown> identity;
        ASSERT_EQ(qvib->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
        EXPECT_EQ(identity.get(), static_cast<IUnknown*>(outer));
        // This query starts at an inner interface, goes to the outer object and from there back to
        // the inner one.
        ComPtr<IControl> control = qvib.as<IControl>();
        ASSERT_TRUE(control);
        EXPECT_QVIB_FAILURE(control->ibclr(-1), E_HANDLE, 106, IControl::iid);
    }
    outer->Release();

    // Aggregated, only IUnknown may be asked for.
    ComPtr<IQvib> direct;
    // Never initialised, so it has no inner object and holds just the creator's reference; the
    // Release after the refused creation is meant to delete it.
    Outer* other = new Outer;
    EXPECT_EQ(CoCreateInstance(qvibcom::CLSID_QvibObj, other, CLSCTX_ALL, IQvib::iid, direct.putVoid()),
              CLASS_E_NOAGGREGATION);
    other->Release();
}

// One expected method. The rows serve two tests: the name lookup uses name and dispid, and the
// type library test compares all four fields. That test goes by position, so rows must stay in
// virtual-table order.
struct Member {
    const char* name;
    DISPID dispid;
    DWORD helpContext;
    const char* helpString;
};

// DISPIDs are counted per interface: ibwrt is 1 here and 8 in IQvib, so an id from one interface
// must not be used on another.
const std::vector<Member> kIo = {
    {"ibwrt", 1, 0x10107, "Writes a string to the instrument."},
    {"ilwrt", 2, 0x10109, "Writes binary data to the instrument."},
    {"ibwrtf", 3, 0x10110, "Writes the contents of a file to the instrument."},
    {"ibrd", 4, 0x10111, "Reads data from the instrument into a string."},
    {"ilrd", 5, 0x10113, "Reads data from the instrument into a binary stream."},
    {"ibrdf", 6, 0x10114, "Reads data from the instrument into a file."},
};
const std::vector<Member> kConfig = {
    {"ibeot", 1, 0x10100, "Sets whether strings will be sent with the END message or not."},
    {"ibtmo", 2, 0x10101, "Sets the timeout for all operations."},
};
const std::vector<Member> kControl = {
    {"ibfind", 1, 0x10102, "Provides a handle with which to access the named instrument."},
    {"ibloc", 2, 0x10103, "Sets the instrument temporarily into local mode."},
    {"ibonl", 3, 0x10104, "Takes a device offline or leaves it online."},
    {"ibrsp", 4, 0x10105, "Conduct a serial poll and return instrument's status byte."},
    {"ibsre", 5, 0x10106, "Sets the instrument into remote/local mode."},
    {"ibclr", 6, 0x10117, "Sends Selected Device Clear (SDC) message to the instrument."},
};
const std::vector<Member> kSync = {
    {"TestSrq", 1, 0x10115, "Tests the SRQ-bit of the instrument and returns the status."},
    {"WaitSrq", 2, 0x10116, "Returns when the SRQ of this instrument is set (or timeout is reached)."},
};
// Position and DISPID are separate things: ibclr stands eighth, between 7 and 8, but has DISPID
// 31. There is no ilwrt or ilrd, since ibwrt and ibrd take binary data as well, which is why their
// help contexts differ from those in IIo.
const std::vector<Member> kQvib = {
    {"ibeot", 1, 0x10100, "Sets whether strings will be sent with the END message or not."},
    {"ibtmo", 2, 0x10101, "Sets the timeout for all operations."},
    {"ibfind", 3, 0x10102, "Provides a handle with which to access the named instrument."},
    {"ibloc", 4, 0x10103, "Sets the instrument temporarily into local mode."},
    {"ibonl", 5, 0x10104, "Takes a device offline or leaves it online."},
    {"ibrsp", 6, 0x10105, "Conduct a serial poll and return instrument's status byte."},
    {"ibsre", 7, 0x10106, "Sets the instrument into remote/local mode."},
    {"ibclr", 31, 0x10117, "Sends Selected Device Clear (SDC) message to the instrument."},
    {"ibwrt", 8, 0x10108, "Writes a string or binary data to the instrument."},
    {"ibwrtf", 9, 0x10110, "Writes the contents of a file to the instrument."},
    {"ibrd", 10, 0x10112, "Reads data from the instrument into a string or a binary stream."},
    {"ibrdf", 11, 0x10114, "Reads data from the instrument into a file."},
    {"TestSrq", 12, 0x10115, "Tests the SRQ-bit of the instrument and returns the status."},
    {"WaitSrq", 13, 0x10116, "Returns when the SRQ of this instrument is set (or timeout is reached)."},
};

// An interface as the type library must describe it. The member list is held by pointer, and the
// lookup test also compares that pointer to tell which interface it has.
struct InterfaceCase {
    const char* name;
    IID iid;
    DWORD helpContext;
    const char* helpString;
    const std::vector<Member>* members;
};
// The order must be that of the library's interface list, because the two are walked with one
// index.
const std::vector<InterfaceCase> kInterfaces = {
    {"IIo", IIo::iid, 0x10022, "Methods to communicate with instruments connected to the QVIB-Interface.", &kIo},
    {"IConfig", IConfig::iid, 0x10020, "Methods to configure the QVIB-Interface.", &kConfig},
    {"IControl", IControl::iid, 0x10021, "Methods to control the QVIB-Interface and instruments connected to it.",
     &kControl},
    {"ISync", ISync::iid, 0x10023, "Methods to synchronize with instruments connected to the QVIB-Interface.", &kSync},
    {"IQvib", IQvib::iid, 0x10024,
     "Methods for the QVIB-Interface. Purpose: For scripting clients which cannot access multiple interfaces.",
     &kQvib},
};

// Each name is looked up on the interface that owns it, so the same name may give different ids:
// ibclr is 6 on IControl and 31 on IQvib.
TEST_F(ObjectTest, EachInterfaceAnswersItsOwnDispids) {
    ComPtr<IUnknown> unk = create<IUnknown>();
    ASSERT_TRUE(unk);
    for (const InterfaceCase& c : kInterfaces) {
        ComPtr<IDispatch> disp;
        ASSERT_EQ(unk->QueryInterface(c.iid, disp.putVoid()), S_OK) << c.name;
        for (const Member& m : *c.members) {
            // GetIDsOfNames takes pointers to writable characters, hence a named, non-const string
            // that lives through the call.
            std::u16string wide = corvana::com::utf8ToUtf16(m.name);
            LPOLESTR names[] = {wide.data()};
            DISPID id = 0;
            EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK) << c.name << "." << m.name;
            EXPECT_EQ(id, m.dispid) << c.name << "." << m.name;
        }
        // Names are found without regard to case; foreign ones are not.
        std::u16string upper = u"IBCLR";
        LPOLESTR names[] = {upper.data()};
        DISPID id = 0;
        // Of the five interfaces just IControl and IQvib have ibclr; the others must refuse the
        // name even though the same object implements it elsewhere.
        const bool hasClr = c.members == &kControl || c.members == &kQvib;
        EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), hasClr ? S_OK : DISP_E_UNKNOWNNAME) << c.name;
    }
    // The object's IDispatch is IQvib's: ilwrt and ilrd have no entry there.
    ComPtr<IDispatch> disp = unk.as<IDispatch>();
    std::u16string ilrd = u"ilrd";
    LPOLESTR names[] = {ilrd.data()};
    DISPID id = 0;
    EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), DISP_E_UNKNOWNNAME);
}

TEST_F(ObjectTest, TypeLibraryDescribesTheClassAndItsInterfaces) {
    ComPtr<IUnknown> unk = create<IUnknown>(); // loads the library
    ASSERT_TRUE(unk);
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the object must
    // be created first. The handle counts as one more use, which the dlclose at the end gives
    // back.
    void* handle = ::dlopen(m_library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_TRUE(handle) << "the runtime has loaded " << m_library;
    // The entry point is found by its exported name, so the test needs no linking against the
    // server.
    auto fn = reinterpret_cast<qvibcom::QvibComTypeLibFn>(::dlsym(handle, qvibcom::kTypeLibEntry));
    ASSERT_TRUE(fn);
    const qvibcom::TypeLibDesc* lib = fn();
    ASSERT_TRUE(lib);
    EXPECT_STREQ(lib->name, "QVib");
    EXPECT_TRUE(lib->libid == qvibcom::LIBID_QVib);
    EXPECT_EQ(lib->majorVersion, 1);
    EXPECT_EQ(lib->minorVersion, 1);
    EXPECT_EQ(lib->locale, 0x409u);
    EXPECT_STREQ(lib->helpString, "QvibCom 1.1 Type Library");
    EXPECT_STREQ(lib->helpFile, "QvibCom.hlp");
    EXPECT_EQ(lib->helpContext, 0x10000u);
    EXPECT_TRUE(lib->coclass.clsid == qvibcom::CLSID_QvibObj);
    EXPECT_STREQ(lib->coclass.helpString, "QvibObj Class (GPIB over TCP/IP)");
    EXPECT_EQ(lib->coclass.helpContext, 0x10001u);

    // Fatal on a mismatch, since the loop indexes the library's list with the size of the expected
    // one.
    ASSERT_EQ(lib->interfaces.size(), kInterfaces.size());
    for (std::size_t i = 0; i < kInterfaces.size(); ++i) {
        const InterfaceCase& c = kInterfaces[i];
        const corvana::com::DispInterfaceDesc& d = *lib->interfaces[i].desc;
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(d.name, c.name);
        EXPECT_TRUE(d.iid == c.iid);
        EXPECT_EQ(d.helpContext, c.helpContext);
        EXPECT_STREQ(d.helpString, c.helpString);
        // IQvib alone is marked as default, in line with the object's IDispatch being IQvib's.
        EXPECT_EQ(lib->interfaces[i].isDefault, c.iid == IQvib::iid);
        // Members in virtual-table order.
        ASSERT_EQ(d.members.size(), c.members->size());
        for (std::size_t k = 0; k < d.members.size(); ++k) {
            const Member& m = (*c.members)[k];
            EXPECT_STREQ(d.members[k].name, m.name);
            EXPECT_EQ(d.members[k].dispid, m.dispid) << m.name;
            EXPECT_EQ(d.members[k].helpContext, m.helpContext) << m.name;
            EXPECT_STREQ(d.members[k].helpString, m.helpString) << m.name;
        }
    }
    // The indexed write-only properties and the optional arguments of IQvib.ibrd.
    const auto& config = *lib->interfaces[1].desc;
    EXPECT_EQ(config.members[0].invkind, DISPATCH_PROPERTYPUT);
    // Index 10 counts rows from 0: ibeot is 0, ibclr 7, ibwrt 8, ibwrtf 9 and ibrd 10. A method
    // inserted before it would move this index.
    const auto& qvibRd = lib->interfaces[4].desc->members[10];
    ASSERT_EQ(qvibRd.params.size(), 4u);
    EXPECT_TRUE(qvibRd.params[1].flags & PARAMFLAG_FOPT);
    EXPECT_EQ(qvibRd.params[2].vt, VT_BOOL);
    // Late-bound callers receive the data as the call's result, which needs a parameter marked as
    // return value.
    EXPECT_TRUE(qvibRd.hasRetval());
    ::dlclose(handle);
}

} // namespace
