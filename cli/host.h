// The program's hold on the module: the fax client library loaded from the
// library folder, the log switched on with --log, the session opened, and
// all of it undone in reverse on every way out.
#pragma once

#include <string>

#include "events.h"
#include "output.h"

namespace cli {

// What a command runs with, resolved from the command line, the
// environment and the settings file, in that order.
struct Settings {
    std::string lib;      // absolute, UTF-8
    std::string user;     // UTF-8
    std::string session;  // never shown, never logged
    std::string saveDir;  // default of watch --save; empty for none
    std::string viewer;   // empty: the desktop's own
    bool log = false;
};

// The default library folder: the bundled stand-in, found relative to the program.
std::string DefaultLibDir();
std::string AbsolutePath(const std::string& utf8);

// The library in that folder is the bundled stand-in, which simulates the
// service on this machine.
bool IsStandIn(const std::string& libDir);

// The module's last error as a Failure of the right exit code, with a hint
// where one helps.
Failure ModuleFailure(const std::string& what, const std::string& libDir = {});
// The module's last message, UTF-8, its line breaks made blanks.
std::string LastMessage();

class Host {
public:
    Host(const Settings& s, const Output& out);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads the library (and switches the log on); throws a Failure.
    void Init();
    // Init, then login; throws a Failure.
    void Open();
    // Routes the module's messages of the chosen kinds to the window.
    void Listen(EventWindow& w, bool sendResults, bool received);
    const std::string& libDir() const { return m_s.lib; }
    const std::string& user() const { return m_s.user; }

private:
    Settings m_s;
    const Output& m_out;
    bool m_init = false;
    bool m_login = false;
    bool m_listening = false;
};

// Text for the module: CP949, or a usage Failure naming the field.
std::string ToModule(const std::string& utf8, const char* field);

}  // namespace cli
