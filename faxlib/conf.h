// lumio.conf: the service settings and the accounts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lumio {

struct Account {
    std::string section;
    std::string userId;
    std::string sessionId;
    bool suspended = false;
};

struct Config {
    std::string stateDir = "lumio_state";
    std::string ownNumber = "0299990000";
    int deliveryDelayMs = 1000;
    int pageFee = 50;
    int startingBalance = 100000;
    int retryCount = 2;
    int retryDelayMs = 1000;
    int secondsPerPage = 20;
    bool reserveImmediate = false;
    bool duplicateResults = false;
    int inboxPollMs = 1000;
    int inboxMaxBytes = 50 * 1024 * 1024;
    std::string fileServer;  // loopback address of the file server; empty: none
    std::vector<Account> accounts;

    const Account* FindAccount(const std::string& userId) const;
};

// Reads the text of a lumio.conf. On a malformed value it answers false and
// names the section and key in `error`.
bool ParseConf(const char* data, size_t size, Config& out, std::string& error);

enum class ConfLoad { Ok, Missing, Malformed };
ConfLoad LoadConf(const std::string& path, Config& out, std::string& error);

}  // namespace lumio
