#pragma once
// Texts of the measurement window by id, with parameters that may come from
// outside (file and folder names, captions, receiver names) and so may hold
// the "|" that the plain parameter string would split at.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace measurement {

QString ResText(int32_t id, const QStringList& params = {});

} // namespace measurement
