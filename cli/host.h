// The program's hold on the module: the fax client library loaded from
// --lib, the log switched on with --log, the session opened, and all of it
// undone in reverse on every way out.
#pragma once

#include <filesystem>
#include <string>

#include "cli/events.h"
#include "cli/output.h"

namespace cli {

struct CommonOptions {
    std::string lib;      // UTF-8; empty: the stand-in installed with the program
    std::string user;     // UTF-8
    std::string session;  // never shown, never logged
    bool log = false;
    bool json = false;
};

std::filesystem::path PathOf(const std::string& utf8);
// The directory the program runs from, UTF-8.
std::string ProgramDir();
// The default of --lib: the bundled stand-in, found relative to the program.
std::string DefaultLibDir();
std::string AbsolutePath(const std::string& utf8);
bool IsRegularFile(const std::string& utf8);
bool IsDirectory(const std::string& utf8);

// The module's last error as a Failure of the right exit code, with a hint
// where one helps.
Failure ModuleFailure(const std::string& what, const std::string& libDir = {});
// The module's last message, UTF-8, its line breaks made blanks.
std::string LastMessage();

class Host {
public:
    explicit Host(const CommonOptions& opt);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads the library (and switches the log on); throws a Failure.
    void Init();
    // Init, then login; throws a Failure.
    void Open();
    // Routes the module's messages of the chosen kinds to the window.
    void Listen(EventWindow& w, bool sendResults, bool received);
    const std::string& libDir() const { return m_libDir; }
    const std::string& user() const { return m_opt.user; }

private:
    CommonOptions m_opt;
    std::string m_libDir;
    bool m_init = false;
    bool m_login = false;
    bool m_listening = false;
};

// Text for the module: CP949, or a usage Failure naming the field.
std::string ToModule(const std::string& utf8, const char* field);

}  // namespace cli
