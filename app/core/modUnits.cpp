/*
 * Makes units formatters from a replaceable factory and applies the remembered micro and Unicode
 * modes to them, while the setters also update the module-wide instance when it exists.
 */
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
// No value means the mode was not chosen or was reset; a new formatter then keeps its own default.
std::optional<bool> g_micro;
std::optional<bool> g_unicode;
} // namespace

std::shared_ptr<cvdata::ICvUnits> CreateUnitsFormatter()
{
    auto f = factory() ? factory()() : cvdata::NewUnits();
    if (g_micro)
        f->setMicroMode(*g_micro);
    if (g_unicode)
        f->setUnicodeMode(*g_unicode);
    return f;
}

void SetUnitsMicroMode(bool on)
{
    g_micro = on;
    if (moduleFormatter())
        moduleFormatter()->setMicroMode(on);
}

void SetUnitsUnicodeMode(bool on)
{
    g_unicode = on;
    if (moduleFormatter())
        moduleFormatter()->setUnicodeMode(on);
}

void ResetUnitsModesForTests()
{
    // Clears only the remembered choices; a module-wide formatter that already exists is not
    // touched.
    g_micro.reset();
    g_unicode.reset();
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
