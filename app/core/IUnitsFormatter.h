#pragma once
// What the language layer and the enum texts need of the data component's
// units formatter: formatting a number with a unit, a unit's name, and the
// two switches the language settings set.  The data component's own
// formatter is plugged in through SetUnitsFormatterFactory.
#include <QString>
#include <functional>
#include <memory>

namespace modUtility {

class IUnitsFormatter {
public:
    virtual ~IUnitsFormatter() = default;
    // `precision` may be changed by the formatter (it is passed by reference).
    virtual QString FormatValue(double value, int& precision, const QString& unit, bool flag) = 0;
    virtual QString UnitName(int code) = 0;
    virtual void SetMicroMode(bool on) = 0;
    virtual void SetUnicodeMode(bool on) = 0;
};

using UnitsFormatterFactory = std::function<std::shared_ptr<IUnitsFormatter>()>;

// Installs the factory every "formatter made for the call" comes from;
// an empty factory removes it.
void SetUnitsFormatterFactory(UnitsFormatterFactory factory);
bool HasUnitsFormatterFactory();
// A new formatter; throws CorvanaError when no factory is installed.
std::shared_ptr<IUnitsFormatter> CreateUnitsFormatter();
// The module-wide formatter (made on first use; null without a factory).
std::shared_ptr<IUnitsFormatter> ModuleUnitsFormatter();
void ReleaseModuleUnitsFormatter();

} // namespace modUtility
