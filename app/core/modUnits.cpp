#include "modUnits.h"

#include "CvFactory.h"

namespace modUtility {

namespace {
UnitsFactory& factory()
{
    static UnitsFactory f;
    return f;
}
std::shared_ptr<cvdata::ICvUnits>& moduleFormatter()
{
    static std::shared_ptr<cvdata::ICvUnits> f;
    return f;
}
} // namespace

std::shared_ptr<cvdata::ICvUnits> CreateUnitsFormatter()
{
    return factory() ? factory()() : cvdata::NewUnits();
}

std::shared_ptr<cvdata::ICvUnits> ModuleUnitsFormatter()
{
    if (!moduleFormatter())
        moduleFormatter() = CreateUnitsFormatter();
    return moduleFormatter();
}

void ReleaseModuleUnitsFormatter()
{
    moduleFormatter().reset();
}

void SetUnitsFactoryForTests(UnitsFactory f)
{
    factory() = std::move(f);
}

} // namespace modUtility
