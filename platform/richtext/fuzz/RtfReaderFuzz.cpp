#include "RtfReader.h"

#include <QTextDocument>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
    richtext::RtfContent out = richtext::readRtf(in);
    (void)out.body->characterCount();
    return 0;
}
