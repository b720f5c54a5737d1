#pragma once
// The settings store: one INI-style file per machine (UTF-16LE with BOM, CR LF
// lines), written by our own writer, plus a change log of the same layout in
// the data folder.  Values the file does not hold fall back to a read-only
// machine-wide source (the INI at Paths::machineSettingsFile()), then to the
// caller's default.  No cache: every call reads the whole file again.
#include <QString>
#include <functional>
#include <memory>

namespace modRegistry {

// Value stand-in for the registry's HKLM "SOFTWARE\Brenmark\Corvana\<section>"
// key: returns the value of `key` in `section`, or the empty text.
class IMachineSettings {
public:
    virtual ~IMachineSettings() = default;
    virtual QString value(const QString& section, const QString& key) const = 0;
};

// Reads Paths::machineSettingsFile() on every call; a missing file holds nothing.
class MachineIniSettings : public IMachineSettings {
public:
    QString value(const QString& section, const QString& key) const override;
};

// Replaces the machine-wide source (tests); nullptr restores the INI reader.
void SetMachineSettings(std::shared_ptr<IMachineSettings> source);

QString ReadSetting(const QString& section, const QString& key, const QString& def);
void WriteSetting(const QString& section, const QString& key, const QString& value);
void RemoveSetting(const QString& section, const QString& key);
// The data folder, always ending with "/".
QString GetDataFolder();
// GetDataFolder() + "Log/CorvanaReg.log".
QString ChangeLogFile();

// The reader: `value` holds the default on entry and the result on return
// (with the CR of the line end still attached when the key line was found).
void MyGetProfileString(const QString& file, const QString& section, const QString& key, QString& value);
// The writer: rewrites the whole file, never leaving a half-written one.
void MyWriteProfileString(const QString& file, const QString& section, const QString& key, const QString& value);

// Test seam: called after the first half of the new file has been written;
// returning false makes that write fail there.
void SetWriteInterruptForTests(std::function<bool()> carryOn);

} // namespace modRegistry
