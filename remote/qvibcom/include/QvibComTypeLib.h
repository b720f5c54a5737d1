#pragma once
// QvibCom's type library as data: the library's name, identifier, version,
// locale and help, the class QvibObj, and the descriptions of its five dual,
// automation-compatible, non-extensible interfaces (members in virtual-table
// order with DISPIDs, parameters, help strings and help contexts).
//
// The server library exports it as
//     extern "C" const qvibcom::TypeLibDesc* QvibComTypeLib();
// which a client that needs the help texts looks up with dlsym in the
// library that the runtime loaded (the InprocServer32 path).
#include "QvibCom.h"

#include <vector>

namespace qvibcom {

struct TypeLibDesc {
    const char* name;       // "QVib"
    GUID libid;
    WORD majorVersion;      // 1
    WORD minorVersion;      // 1
    LCID locale;            // 0x409
    const char* helpString; // "QvibCom 1.1 Type Library"
    const char* helpFile;   // "QvibCom.hlp"
    DWORD helpContext;      // 0x10000

    struct Coclass {
        CLSID clsid;
        const char* name;       // "QvibObj"
        const char* helpString; // "QvibObj Class (GPIB over TCP/IP)"
        DWORD helpContext;      // 0x10001
    } coclass;

    struct Interface {
        const corvana::com::DispInterfaceDesc* desc;
        bool isDefault; // IQvib
    };
    // In the class's order: IIo, IConfig, IControl, ISync, IQvib.
    std::vector<Interface> interfaces;
};

using QvibComTypeLibFn = const TypeLibDesc* (*)();
inline constexpr const char* kTypeLibEntry = "QvibComTypeLib";

} // namespace qvibcom
