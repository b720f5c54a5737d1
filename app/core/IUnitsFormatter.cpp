/*
 * Keeps one replaceable factory for units formatters and one shared formatter made from it on
 * demand. CreateUnitsFormatter makes a fresh object per call and throws without one, while
 * ModuleUnitsFormatter reuses its object and may return null.
 */
#include "IUnitsFormatter.h"

#include "CorvanaError.h"

namespace modUtility {

namespace {
UnitsFormatterFactory& factory()
{
    static UnitsFormatterFactory f;
    return f;
}
std::shared_ptr<IUnitsFormatter>& moduleFormatter()
{
    static std::shared_ptr<IUnitsFormatter> f;
    return f;
}
} // namespace

void SetUnitsFormatterFactory(UnitsFormatterFactory f)
{
    // A shared formatter already made survives this change; ReleaseModuleUnitsFormatter must drop
    // it before the new factory takes effect there.
    factory() = std::move(f);
}

bool HasUnitsFormatterFactory()
{
    return static_cast<bool>(factory());
}

std::shared_ptr<IUnitsFormatter> CreateUnitsFormatter()
{
    std::shared_ptr<IUnitsFormatter> f = factory() ? factory()() : nullptr;
    if (!f)
        throw corvana::CorvanaError(429, QStringLiteral("The units formatter is not available"),
                                    QStringLiteral("modUtility.CreateUnitsFormatter"));
    return f;
}

std::shared_ptr<IUnitsFormatter> ModuleUnitsFormatter()
{
    if (!moduleFormatter() && factory())
        moduleFormatter() = factory()();
    return moduleFormatter();
}

void ReleaseModuleUnitsFormatter()
{
    moduleFormatter().reset();
}

} // namespace modUtility
