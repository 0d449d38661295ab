// The built ravofax program run as a person or a script runs it: its own
// process, arguments and environment, stdout and stderr read apart.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace clitest {

struct Result {
    int exit = -1;
    std::string out, err;  // line ends made '\n'
};

struct Options {
    std::string cwd;    // the program's working directory; empty: this process's
    std::string input;  // what the program reads on standard input (else nothing)
    // Standard error on a terminal of its own rather than a pipe (not on
    // Windows); standard output stays a pipe.
    bool errTerminal = false;
};

class Child {
public:
    // env: variables set (or, with an empty value, removed) on top of this process's.
    Child(const std::string& program, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& env = {}, const Options& options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // True once stdout (stderr) holds the text.
    bool WaitForOut(const std::string& text, std::chrono::milliseconds timeout);
    bool WaitForErr(const std::string& text, std::chrono::milliseconds timeout);
    // Ctrl-C, as a terminal sends it.
    void Interrupt();
    // A polite kill (SIGTERM; not on Windows).
    void Terminate();
    // What the process list shows of the program's command line (empty where
    // the system has no /proc).
    std::string CommandLine() const;
    // Kills the program when it outlives the time; its exit is then -1.
    Result Wait(std::chrono::seconds timeout = std::chrono::seconds(120));

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::map<std::string, std::string>& env = {},
           std::chrono::seconds timeout = std::chrono::seconds(120), const Options& options = {});

}  // namespace clitest
