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

class Child {
public:
    // env: variables set (or, with an empty value, removed) on top of this process's.
    Child(const std::string& program, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // True once stdout holds the text.
    bool WaitForOut(const std::string& text, std::chrono::milliseconds timeout);
    // Ctrl-C, as a terminal sends it.
    void Interrupt();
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
           std::chrono::seconds timeout = std::chrono::seconds(120));

}  // namespace clitest
