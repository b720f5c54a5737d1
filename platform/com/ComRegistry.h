#pragma once
// The registration store: what the class registrations of the system
// registry would hold, in one text file of the user.
//
// The file is $CORVANA_COM_REGISTRY when that is set (tests point it at a
// folder of their own), else Brenmark/Classes.reg in the configuration
// folder the settings file also uses: $ProgramData, else $XDG_CONFIG_HOME,
// else ~/.config.  Format (UTF-8):
//
//   ; comment
//   [QvibCom.QvibObj\CLSID]
//   @="{0F8A...}"
//   "ThreadingModel"="Apartment"
//
// A section is a key (path parts joined by "\"), "@" its default value; in
// quoted text \\ \" \n \r stand for themselves.  Key and value names compare
// without regard to case.  Changes go through update(), which holds a lock
// on the store, rereads it, applies the change and replaces the file whole.
#include "ComBase.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvana::com::registry {

struct LessNoCase {
    bool operator()(const std::string& a, const std::string& b) const;
};

class Store {
public:
    // Value "" is the key's default value.  Setting a value creates the key
    // and every key above it.
    void setValue(const std::string& key, const std::string& name, const std::string& value);
    std::optional<std::string> value(const std::string& key, const std::string& name = "") const;
    void createKey(const std::string& key);
    bool hasKey(const std::string& key) const;
    // The key, its values and every key below it.  False when it did not exist.
    bool deleteTree(const std::string& key);
    bool deleteValue(const std::string& key, const std::string& name);
    // Names of the keys directly below key.
    std::vector<std::string> subkeys(const std::string& key) const;
    bool empty() const { return m_keys.empty(); }

    std::string serialize() const;
    // Reads the file's text; lines that cannot be read are counted in *badLines
    // (and left out).
    static Store parse(std::string_view text, int* badLines = nullptr);

    friend bool operator==(const Store&, const Store&) = default;

private:
    std::map<std::string, std::map<std::string, std::string, LessNoCase>, LessNoCase> m_keys;
};

std::string storePath();

// The store as it is on disk now (empty when there is no file).
Store load();
std::optional<std::string> readValue(const std::string& key, const std::string& name = "");

// Applies change to the store under the store's lock and writes it back.
// HRESULT_REGISTRY_CORRUPT (the store is corrupt) when the file holds lines
// that cannot be read: they would be lost by rewriting it; E_ACCESSDENIED /
// E_FAIL when the file cannot be written.
HRESULT update(const std::function<void(Store&)>& change);

// Type library entries: "TypeLib\{libid}\<version>" with its help text,
// "0\linux64" = the library path, "FLAGS" and "HELPDIR"; and for each
// interface "Interface\{iid}" with its name and "TypeLib" = libid.
struct TypeLibRegistration {
    GUID libid;
    std::string version;    // "1.1"
    std::string helpString; // "QvibCom 1.1 Type Library"
    std::string path;       // the server library
    std::string helpDir;
    struct Interface {
        IID iid;
        std::string name;
    };
    std::vector<Interface> interfaces;
};
void registerTypeLib(Store& store, const TypeLibRegistration& lib);
// Removes the version's key (and the library's key when no other version is
// left) and the interfaces' keys.
void unregisterTypeLib(Store& store, const TypeLibRegistration& lib);

} // namespace corvana::com::registry
