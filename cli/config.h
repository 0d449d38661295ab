// The per-user settings file: ~/.config/ravofax/config.ini (or
// $XDG_CONFIG_HOME), %APPDATA%\ravofax\config.ini on Windows. Every key is
// optional; the command line and the environment come first.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct Config {
    std::string path;  // the file read, empty when there is none
    std::string lib;   // the library folder (RAVOFAX_LIB, --lib)
    std::string user;  // the user id (RAVOFAX_USER, --user)
    // Where the session id is: a file whose first line it is, or a variable
    // of the environment that holds it; `session` only when the user has
    // written the id itself into the file.
    std::string sessionFile, sessionEnv, session;
    std::string saveDir;  // the default of watch --save
    std::string viewer;   // the program that opens saved faxes
    std::vector<std::string> warnings;
};

// Reads the file at `path` (the default place when empty); a missing file
// is an empty configuration, a key it does not know a warning.
Config LoadConfig(const std::string& path = {});
std::string DefaultConfigPath();

// The session id the configuration points to, or empty; `warning` tells of
// a session file that others may read, or one that cannot be read.
std::string SessionFromConfig(const Config& c, std::string& warning);

// "~/x" -> the home folder's x; a relative path is taken from `base`.
std::string ExpandPath(const std::string& utf8, const std::string& base);

}  // namespace cli
