// The service's file server on a loopback address: each stored document at
// the download address the module builds for it, and nothing else.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace lumio {

// Finds the stored file a download address's DOWN_FILE names (a submitted
// document "job_<id>.<ext>" or a received fax "fax_<id>.<ext>"): its path,
// false when the service keeps none under exactly that name. The one way the
// server reaches the store.
using DocumentLookup = std::function<bool(const std::string& downFile, std::string& path)>;

// "127.a.b.c:PORT" with a port from 1 to 65535, taken apart; false for any
// other text, so the server never listens beyond this machine.
bool ParseLoopbackAddress(const std::string& text, std::string& host, int& port);

class FileServer {
public:
    explicit FileServer(DocumentLookup lookup);
    // Stops the server and waits for requests in progress.
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;
    // Listens on a loopback address, answering on a thread of its own; false,
    // with the reason, when the address is taken or not loopback.
    bool Start(const std::string& host, int port, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace lumio
