// What every command shares: the common options, the settings they resolve
// to, the output, Ctrl-C, and the frame that runs a command and turns its
// failure into the exit code.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config.h"
#include "events.h"
#include "host.h"
#include "output.h"

namespace cli {

// The options every command takes, as given.
struct CommonOptions {
    std::string lib, user, session;
    bool log = false, json = false, quiet = false;
};

class Context {
public:
    Settings settings;
    Config config;
    Output* out = nullptr;
    EventWindow* window = nullptr;

    // Set once Ctrl-C (130) or a termination (143) has arrived.
    bool Interrupted() const;
    int InterruptExit() const;
    // Throws the interrupt's Failure, "interrupted: <what>", once one has arrived.
    void CheckInterrupted(const char* what) const;
};

using Example = std::pair<std::string, std::string>;  // the command line, what it does

// Before anything else: the session id leaves the process list, Ctrl-C is
// caught, the window for the module's messages is made.
void Startup(int argc, char** argv);

// A command of the program with the common options, --version, and its
// examples and the exit codes below its help.
CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description,
                     std::vector<Example> examples);
void AddCommonOptions(CLI::App& app);
const std::vector<Example>& ExamplesOf(const CLI::App* command);
extern const char* const kExitCodesText;

// The command's work, run when the command line has been read: `body` gets
// a context with the settings resolved; a Failure it throws becomes the
// error line and the exit code.
void OnRun(CLI::App* command, std::function<int(Context&)> body);

// Reads the command line (Startup's arguments), runs the command and
// returns the exit code; a usage error is one line and exit 2, and never
// shows the value of a session option.
int Run(CLI::App& app);

}  // namespace cli
