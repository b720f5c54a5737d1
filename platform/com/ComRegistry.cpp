/*
 * Keeps a tree of keys and values as one flat sorted map from full key path to values, and moves
 * it to and from a text file. Paths pass through normaliseKey before they reach the map, so
 * differently written separators meet at one entry. Reading parses the file afresh without a lock;
 * update takes the lock, rereads, runs the caller's change and swaps in a new file by renaming.
 * The type library functions only edit the Store they are handed, so their work reaches the disk
 * when they run inside update.
 */
#include "ComRegistry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace corvana::com::registry {

namespace {

// Folds ASCII letters only; bytes of multi-byte UTF-8 characters pass unchanged, so accented
// letters still differ by case.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Keys are kept without leading, trailing or doubled separators.
std::string normaliseKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += (c == '\n' || c == '\r') ? ' ' : c; // a key is one line of the file
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (fold(s[i]) != fold(prefix[i]))
            return false;
    return true;
}

// Line breaks must be escaped because parse splits the text at each newline before it looks at
// quotes.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted text at s[pos]; pos ends after the closing quote.
std::optional<std::string> unquote(std::string_view s, std::size_t& pos) {
    // On success pos lets the caller go on: for "a\"b"=... the result is a"b and pos stands on the
    // equals sign. A missing quote at either end, a trailing backslash or an unknown escape gives
    // nullopt.
    if (pos >= s.size() || s[pos] != '"')
        return std::nullopt;
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\') {
            if (++pos >= s.size())
                return std::nullopt;
            switch (s[pos]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return std::nullopt;
            }
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// Holds an exclusive flock for the lifetime of the object, waiting until other holders let go. fd
// stays -1 when the lock was not obtained, which the user must check.
struct FileLock {
    int fd = -1;
    explicit FileLock(const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // The lock file itself stays on disk: were it deleted, one process could wait on the old file
    // while another locks a new one of the same name.
    ~FileLock() {
        if (fd >= 0) {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
    }
};

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// Orders the map and also decides equality: two names are the same when neither is less. Bytes
// compare unsigned, so those above 0x7F sort after ASCII whether or not char is signed.
bool LessNoCase::operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = fold(a[i]), y = fold(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

void Store::setValue(const std::string& key, const std::string& name, const std::string& value) {
    // Adds the parents as entries of their own; the assignment below would create only the full
    // path, and subkeys could not list the levels above it.
    createKey(key);
    m_keys[normaliseKey(key)][name] = value;
}

// A missing key and a missing value both give nullopt; a value stored as empty text gives an empty
// string.
std::optional<std::string> Store::value(const std::string& key, const std::string& name) const {
    auto k = m_keys.find(normaliseKey(key));
    if (k == m_keys.end())
        return std::nullopt;
    auto v = k->second.find(name);
    if (v == k->second.end())
        return std::nullopt;
    return v->second;
}

void Store::createKey(const std::string& key) {
    const std::string k = normaliseKey(key);
    // For A\B\C this adds A, then A\B; the full path follows after the loop. Indexing leaves an
    // existing entry and its values as they are.
    for (std::size_t pos = k.find('\\'); pos != std::string::npos; pos = k.find('\\', pos + 1))
        m_keys[k.substr(0, pos)];
    if (!k.empty())
        m_keys[k];
}

bool Store::hasKey(const std::string& key) const { return m_keys.count(normaliseKey(key)) != 0; }

bool Store::deleteTree(const std::string& key) {
    const std::string k = normaliseKey(key);
    if (k.empty())
        return false;
    bool found = false;
    // The added separator keeps A\BC from counting as a child of A\B.
    const std::string below = k + "\\";
    // Walks the whole map because a subtree need not be contiguous: A-X sorts between A and A\B,
    // since '-' is below the backslash.
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (!LessNoCase()(it->first, k) && !LessNoCase()(k, it->first)) {
            found = true;
            it = m_keys.erase(it);
        } else if (startsWithNoCase(it->first, below)) {
            it = m_keys.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

// The key stays even when its last value goes.
bool Store::deleteValue(const std::string& key, const std::string& name) {
    auto k = m_keys.find(normaliseKey(key));
    return k != m_keys.end() && k->second.erase(name) != 0;
}

std::vector<std::string> Store::subkeys(const std::string& key) const {
    const std::string k = normaliseKey(key);
    // An empty key stands for the root: the empty prefix matches every entry, so the top-level
    // names are listed.
    const std::string below = k.empty() ? std::string() : k + "\\";
    std::vector<std::string> out;
    for (const auto& [name, values] : m_keys) {
        if (!startsWithNoCase(name, below) || name.size() == below.size())
            continue;
        // With key TypeLib, the entry TypeLib\X gives X, while TypeLib\X\1.1 leaves a rest with a
        // separator and is skipped as a deeper level.
        const std::string rest = name.substr(below.size());
        if (rest.find('\\') == std::string::npos)
            out.push_back(rest);
    }
    return out;
}

std::string Store::serialize() const {
    std::string out = "; Corvana class registrations\n";
    for (const auto& [key, values] : m_keys) {
        out += "\n[" + key + "]\n";
        // Only the default value is written as a bare @; a value really named @ comes out quoted,
        // so parse can tell them apart.
        for (const auto& [name, value] : values)
            out += (name.empty() ? std::string("@") : quote(name)) + "=" + quote(value) + "\n";
    }
    return out;
}

Store Store::parse(std::string_view text, int* badLines) {
    Store store;
    int bad = 0;
    std::string current;
    bool inKey = false;
    std::size_t start = 0;
    // Ends because start becomes text.size() + 1 after the last line; a text that ends in a
    // newline just gives one more empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::size_t lead = 0;
        while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t'))
            ++lead;
        line.remove_prefix(lead);
        // Skipped lines are not counted as bad, but they are not stored either, so a rewrite
        // through update does not carry them over.
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                ++bad;
                // Values after an unreadable header are then counted as bad instead of landing in
                // the previous key.
                inKey = false;
                continue;
            }
            current = normaliseKey(std::string(line.substr(1, line.size() - 2)));
            inKey = !current.empty();
            if (inKey)
                store.createKey(current);
            else
                ++bad;
            continue;
        }
        if (!inKey) {
            ++bad;
            continue;
        }
        std::size_t pos = 0;
        std::string name;
        if (line.front() == '@') {
            pos = 1;
        } else {
            auto n = unquote(line, pos);
            // An empty quoted name is refused, as the default value has only the @ form.
            if (!n || n->empty()) {
                ++bad;
                continue;
            }
            name = *n;
        }
        if (pos >= line.size() || line[pos] != '=') {
            ++bad;
            continue;
        }
        ++pos;
        auto v = unquote(line, pos);
        // Nothing may follow the closing quote, not even a blank.
        if (!v || pos != line.size()) {
            ++bad;
            continue;
        }
        // When a name occurs twice under a key, the later line wins.
        store.m_keys[current][name] = *v;
    }
    if (badLines)
        *badLines = bad;
    return store;
}

std::string storePath() {
    // A variable that is set but empty counts as unset, here and in the choices below.
    if (const char* p = std::getenv("CORVANA_COM_REGISTRY"); p && *p)
        return p;
    // The folder the program keeps its configuration in (as its settings file).
    std::string base;
    if (const char* pd = std::getenv("ProgramData"); pd && *pd)
        base = pd;
    else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.config";
    else
        base = ".config";
    return base + "/Brenmark/Classes.reg";
}

// Needs no lock, since update replaces the file by a rename and a reader gets either the old or
// the new text. Unreadable lines are left out without notice.
Store load() {
    auto text = readFile(storePath());
    return text ? Store::parse(*text) : Store();
}

// Parses the whole file on each call; to read several values that belong together, use one load().
std::optional<std::string> readValue(const std::string& key, const std::string& name) {
    return load().value(key, name);
}

HRESULT update(const std::function<void(Store&)>& change) {
    namespace fs = std::filesystem;
    const std::string path = storePath();
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, ec);
    // The lock sits on a file of its own because the rename below replaces the store file, and a
    // lock on that would stay with the replaced one.
    FileLock lock(path + ".lock");
    if (lock.fd < 0)
        return errno == EACCES ? E_ACCESSDENIED : E_FAIL;

    Store store;
    if (auto text = readFile(path)) {
        int bad = 0;
        store = Store::parse(*text, &bad);
        if (bad)
            return HRESULT_REGISTRY_CORRUPT; // rewriting would drop the unreadable lines
    }
    // Runs with the lock held, so change must not call update itself: the second flock would wait
    // for the first forever.
    change(store);

    // The temporary file lies beside the store, which keeps the rename within one file system,
    // where it replaces the target in one step.
    const std::string tmp = path + ".tmp." + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return E_ACCESSDENIED;
        out << store.serialize();
        // Pushes buffered text out now, so that a write error shows in the stream state before the
        // old file is replaced.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return E_FAIL;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return E_FAIL;
    }
    return S_OK;
}

// The interface keys carry no version in their path, so registering another version of the library
// overwrites their name and Version.
void registerTypeLib(Store& store, const TypeLibRegistration& lib) {
    const std::string libid = guidToString(lib.libid);
    const std::string base = "TypeLib\\" + libid + "\\" + lib.version;
    store.setValue(base, "", lib.helpString);
    store.setValue(base + "\\0\\linux64", "", lib.path);
    store.setValue(base + "\\FLAGS", "", "0");
    store.setValue(base + "\\HELPDIR", "", lib.helpDir);
    for (const auto& itf : lib.interfaces) {
        const std::string key = "Interface\\" + guidToString(itf.iid);
        store.setValue(key, "", itf.name);
        store.setValue(key + "\\TypeLib", "", libid);
        store.setValue(key + "\\TypeLib", "Version", lib.version);
    }
}

void unregisterTypeLib(Store& store, const TypeLibRegistration& lib) {
    const std::string libKey = "TypeLib\\" + guidToString(lib.libid);
    store.deleteTree(libKey + "\\" + lib.version);
    // The version's key must be gone by now, or subkeys would still list it and the library's key
    // would stay.
    if (store.hasKey(libKey) && store.subkeys(libKey).empty())
        store.deleteTree(libKey);
    for (const auto& itf : lib.interfaces)
        store.deleteTree("Interface\\" + guidToString(itf.iid));
}

} // namespace corvana::com::registry
