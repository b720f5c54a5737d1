// The assistant page reader on any bytes: it returns a tree or nothing, and a
// tree it returns can be searched.
#include "AssistantBrowser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (auto root = assistant::ReadPage(bytes)) {
        assistant::FindElement(root.get(), QStringLiteral("asid3"));
        assistant::FindElement(root.get(), QStringLiteral("as31"));
    }
    return 0;
}
