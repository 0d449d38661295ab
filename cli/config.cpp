/*
 * Loads the user's settings from one INI file and finds the session id they lead to. LoadConfig
 * parses the file, fills a Config through a table of key names, and collects what it cannot use as
 * warnings instead of failing. Path values go through ExpandPath, with the config file's own
 * folder as base. SessionFromConfig then works on the loaded Config, so its session file path is
 * already expanded.
 */
#include "config.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "os.h"

namespace cli {

std::string DefaultConfigPath() { return os::Utf8Of(os::PathOf(os::ConfigDir()) / "config.ini"); }

std::string ExpandPath(const std::string& utf8, const std::string& base) {
    namespace fs = std::filesystem;
    // An unset value stays empty; joined to the base it would turn into the folder itself.
    if (utf8.empty()) return utf8;
    // "~/x" drops two characters and joins "x" to the home folder; "~" and "~/" leave nothing to
    // join. "~name/x" does not match and is handled as a relative path.
    if (utf8 == "~" || utf8.compare(0, 2, "~/") == 0 || utf8.compare(0, 2, "~\\") == 0)
        return os::Utf8Of(os::PathOf(os::HomeDir()) / os::PathOf(utf8.size() > 2 ? utf8.substr(2) : std::string()));
    const fs::path p = os::PathOf(utf8);
    if (p.is_absolute() || base.empty()) return utf8;
    return os::Utf8Of(os::PathOf(base) / p);
}

Config LoadConfig(const std::string& given) {
    namespace fs = std::filesystem;
    Config c;
    const std::string path = given.empty() ? DefaultConfigPath() : given;
    std::ifstream in(os::PathOf(path), std::ios::binary);
    // The path stays empty here, which tells the caller that no file was read.
    if (!in) return c;
    std::ostringstream content;
    content << in.rdbuf();
    // Set before parsing, so a file that opens but does not parse is still named.
    c.path = path;
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (ini.LoadData(content.str()) < 0) {
        c.warnings.push_back(path + " could not be read as an INI file; it is ignored");
        return c;
    }
    // Relative paths in the file count from its own folder, so they do not depend on where the
    // program is started.
    const std::string base = os::Utf8Of(os::PathOf(path).parent_path());
    struct Key {
        const char* name;
        std::string* value;
        bool isPath;
    } keys[] = {
        {"lib", &c.lib, true},
        {"user", &c.user, false},
        {"session_file", &c.sessionFile, true},
        {"session_env", &c.sessionEnv, false},
        {"session", &c.session, false},
        {"save_dir", &c.saveDir, true},
        {"viewer", &c.viewer, false},
    };
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& s : sections) {
        const std::string section = s.pItem;
        // Keys above the first section header are listed under the empty section name, the only
        // one accepted.
        if (!section.empty()) {
            c.warnings.push_back(path + ": section [" + section + "] is not used; the keys stand at the top");
            continue;
        }
        CSimpleIniA::TNamesDepend names;
        ini.GetAllKeys(s.pItem, names);
        for (const auto& n : names) {
            const std::string name = n.pItem;
            bool known = false;
            for (Key& k : keys) {
                if (name != k.name) continue;
                known = true;
                const char* v = ini.GetValue(s.pItem, n.pItem, "");
                *k.value = k.isPath ? ExpandPath(v, base) : std::string(v);
            }
            if (!known)
                c.warnings.push_back(path + ": unknown key " + name +
                                     " (known: lib, user, session_file, session_env, session, save_dir, viewer)");
        }
    }
    return c;
}

std::string SessionFromConfig(const Config& c, std::string& warning) {
    warning.clear();
    if (!c.sessionFile.empty()) {
        std::ifstream in(os::PathOf(c.sessionFile), std::ios::binary);
        std::string line;
        // A configured file that fails ends the search: the result is empty, with no fallback to
        // the variable or the inline id.
        if (!in || !std::getline(in, line)) {
            warning = "session_file " + c.sessionFile + " cannot be read";
            return {};
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // This only warns; the id is still returned.
        if (os::ReadableByOthers(c.sessionFile))
            warning = "session_file " + c.sessionFile + " can be read by other users (chmod 600 it)";
        return line;
    }
    if (!c.sessionEnv.empty()) return os::Env(c.sessionEnv.c_str());
    return c.session;
}

}  // namespace cli
