// A library in the passport folder whose attach registers no operations:
// the services must not keep it.
#include "visa_passport.h"

namespace {
ViSvcLock g_lock = nullptr;

__attribute__((constructor)) void Attach()
{
    viSvcCreateLock("broken passport lock", 1, 1, &g_lock);
}
}  // namespace
