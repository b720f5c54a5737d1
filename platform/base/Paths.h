#pragma once
// The folders the program builds its file names from.  Every path is made
// here, with "/" as the only separator.
#include <QString>
#include <initializer_list>

namespace corvana::Paths {

// $ProgramData when set, else $XDG_CONFIG_HOME, else ~/.config.
QString programDataFolder();
// $PUBLIC when set, else the home folder.
QString publicFolder();
// Per-user state folder ($XDG_STATE_HOME or ~/.local/state): what a
// Windows program would have put in the temp folder (default log folder).
QString stateFolder();
// The folder holding the running executable: language files, help and
// templates lie there.  $CORVANA_PROGRAM_DIR overrides it (tests, demos).
QString programFolder();
void setProgramFolderForTests(const QString& folder);

// The settings file: programDataFolder() + "/Brenmark/Corvana/Corvana.ini".
QString settingsFile();
// The read-only machine-wide settings that stand in for the registry key
// HKLM\SOFTWARE\Brenmark\Corvana: /etc/Brenmark/Corvana/Corvana.ini
// ($CORVANA_MACHINE_INI overrides it).
QString machineSettingsFile();
// publicFolder() + "/Documents/Brenmark/Corvana/Data/".
QString defaultDataFolder();

// Joins path elements with exactly one "/" between them; a trailing "/" on
// the last element is kept.
QString join(std::initializer_list<QString> parts);

} // namespace corvana::Paths
