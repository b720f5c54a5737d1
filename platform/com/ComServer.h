#pragma once
// Building blocks of a server library: the module's object count (what
// DllCanUnloadNow answers from), counted objects with or without
// aggregation, and class factories.
//
// An object class T derives from its interfaces, leaves the three IUnknown
// methods to the wrappers below and provides
//     void* interfaceFor(REFIID iid);      // the interface pointer, or null;
//                                          // IID_IUnknown gives the identity
//     static corvana::com::ServerModule& serverModule();   // its library's count
// ComObject<T> adds the reference count; ComAggObject<T> makes T aggregatable.
#include "ComActivation.h"

#include <atomic>
#include <new>
#include <utility>

namespace corvana::com {

// One per server library (a static object of the library, reached through a
// static member function of its classes, never a free function: free
// functions of the same name in two libraries would bind to one).
class ServerModule {
public:
    void lock() { ++m_count; }
    void unlock() { --m_count; }
    bool canUnload() const { return m_count.load() == 0; }
    long count() const { return m_count.load(); }
    // DllCanUnloadNow's answer.
    HRESULT canUnloadNow() const { return canUnload() ? S_OK : S_FALSE; }

private:
    std::atomic<long> m_count{0};
};

namespace detail {
template <class T>
void moduleLock() {
    if constexpr (requires { T::serverModule(); })
        T::serverModule().lock();
}
template <class T>
void moduleUnlock() {
    if constexpr (requires { T::serverModule(); })
        T::serverModule().unlock();
}
} // namespace detail

// T with its own reference count; starts with one reference.
template <class T>
class ComObject final : public T {
public:
    template <class... A>
    explicit ComObject(A&&... a) : T(std::forward<A>(a)...) {
        detail::moduleLock<T>();
    }
    ~ComObject() { detail::moduleUnlock<T>(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = this->interfaceFor(riid);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    // A new object, asked for riid; the creation reference is handed over.
    template <class... A>
    static HRESULT create(REFIID riid, void** ppv, A&&... a) {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        auto* obj = new (std::nothrow) ComObject(std::forward<A>(a)...);
        if (!obj)
            return E_OUTOFMEMORY;
        HRESULT hr = obj->QueryInterface(riid, ppv);
        obj->Release();
        return hr;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// T inside an outer object: its interfaces delegate IUnknown to the outer
// object; the outer object holds the inner, non-delegating IUnknown.
template <class T>
class ComAggObject final : public T {
public:
    template <class... A>
    explicit ComAggObject(IUnknown* outer, A&&... a) : T(std::forward<A>(a)...), m_outer(outer) {
        m_inner.self = this;
        detail::moduleLock<T>();
    }
    ~ComAggObject() { detail::moduleUnlock<T>(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return m_outer->QueryInterface(riid, ppv); }
    ULONG AddRef() override { return m_outer->AddRef(); }
    ULONG Release() override { return m_outer->Release(); }

    IUnknown* inner() { return &m_inner; }

    // A new aggregated object; *ppv receives its inner IUnknown.
    template <class... A>
    static HRESULT create(IUnknown* outer, void** ppv, A&&... a) {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!outer)
            return E_INVALIDARG;
        auto* obj = new (std::nothrow) ComAggObject(outer, std::forward<A>(a)...);
        if (!obj)
            return E_OUTOFMEMORY;
        *ppv = obj->inner(); // the creation reference is the inner one
        return S_OK;
    }

private:
    struct Inner final : IUnknown {
        ComAggObject* self = nullptr;
        HRESULT QueryInterface(REFIID riid, void** ppv) override {
            if (!ppv)
                return E_POINTER;
            if (riid == IID_IUnknown) {
                *ppv = static_cast<IUnknown*>(this);
                AddRef();
                return S_OK;
            }
            *ppv = self->interfaceFor(riid);
            if (!*ppv)
                return E_NOINTERFACE;
            static_cast<IUnknown*>(*ppv)->AddRef(); // delegates to the outer object
            return S_OK;
        }
        ULONG AddRef() override { return ++self->m_refs; }
        ULONG Release() override {
            const ULONG n = --self->m_refs;
            if (n == 0)
                delete self;
            return n;
        }
    };

    IUnknown* m_outer;
    Inner m_inner;
    std::atomic<ULONG> m_refs{1};
};

// The class factory of T.  Aggregatable: whether T may be created inside an
// outer object (then only IUnknown may be asked for, as the model requires).
template <class T, bool Aggregatable = false>
class ClassFactory final : public IClassFactory {
public:
    ClassFactory() { detail::moduleLock<T>(); }
    ~ClassFactory() { detail::moduleUnlock<T>(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer) {
            if (!Aggregatable || !(riid == IID_IUnknown))
                return CLASS_E_NOAGGREGATION;
            if constexpr (Aggregatable)
                return ComAggObject<T>::create(outer, ppv);
        }
        return ComObject<T>::create(riid, ppv);
    }
    HRESULT LockServer(int fLock) override {
        if (fLock)
            detail::moduleLock<T>();
        else
            detail::moduleUnlock<T>();
        return S_OK;
    }

    static HRESULT create(REFIID riid, void** ppv) {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        auto* f = new (std::nothrow) ClassFactory;
        if (!f)
            return E_OUTOFMEMORY;
        HRESULT hr = f->QueryInterface(riid, ppv);
        f->Release();
        return hr;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// DllGetClassObject over a table of the library's creatable classes:
//   CORVANA_COM_EXPORT HRESULT DllGetClassObject(REFCLSID c, REFIID i, void** p) {
//       static const ClassEntry classes[] = {{CLSID_QvibObj, &ClassFactory<QvibObj, true>::create}};
//       return getClassObject(classes, c, i, p);
//   }
struct ClassEntry {
    CLSID clsid;
    HRESULT (*factory)(REFIID riid, void** ppv);
};
template <std::size_t N>
HRESULT getClassObject(const ClassEntry (&classes)[N], REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (const ClassEntry& e : classes)
        if (e.clsid == clsid)
            return e.factory(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace corvana::com
