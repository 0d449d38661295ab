// What the program says: text for people, or one JSON object per line for
// scripts (--json). Errors are one line either way.
#pragma once

#include <stdexcept>
#include <string>

#include "json.h"

namespace cli {

// The documented exit codes.
enum Exit {
    kExitOk = 0,
    kExitRefused = 1,        // the service (or the module) refused
    kExitUsage = 2,          // the command line or an input file is wrong
    kExitSetup = 3,          // the fax client library or its configuration is missing or unusable
    kExitPartial = 4,        // not every destination was delivered
    kExitInterrupted = 130,  // Ctrl-C before the work was done
    kExitTerminated = 143    // asked to end (SIGTERM, a closing console)
};

// A failure that ends the command: its exit code and its one line.
struct Failure : std::runtime_error {
    Failure(int exitCode, std::string what, int moduleCode = 0, std::string moduleMsg = {}, std::string hint = {})
        : std::runtime_error(what),
          exit(exitCode),
          code(moduleCode),
          message(std::move(moduleMsg)),
          hint(std::move(hint)) {}
    int exit;
    int code;             // the module's code, 0 when the program found the fault itself
    std::string message;  // the module's message, UTF-8, on one line
    std::string hint;
};

// What a warning is about, for the JSON record; absent parts are null.
struct About {
    std::string name, number;
    int line = 0;
};

class Output {
public:
    explicit Output(bool json, bool quiet = false) : m_json(json), m_quiet(quiet) {}
    bool json() const { return m_json; }

    // A line for people (not in JSON mode); '\n' is added.
    void Text(const std::string& utf8) const;
    // A record for scripts (JSON mode only), always UTF-8.
    void Record(const JsonObject& obj) const;
    // Builds the record only when it is printed.
    template <class Make>
    void Json(Make make) const {
        if (m_json) Record(make());
    }
    void Warning(const std::string& utf8, const About& about = {}) const;
    // A line about the whole run on standard error, in both modes; --quiet drops it.
    void Notice(const std::string& utf8) const;
    void Error(const Failure& f) const;

    // The progress line: on a terminal only, rewritten in place, never in
    // JSON mode, and not while standard output feeds a pipe, whose reader
    // would print onto the same line.
    bool ProgressShown() const;
    void Progress(const std::string& utf8);
    void EndProgress();

private:
    bool m_json;
    bool m_quiet;
    int m_progressWidth = -1;
};

}  // namespace cli
