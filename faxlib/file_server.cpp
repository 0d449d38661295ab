#include "faxlib/file_server.h"

#include <httplib.h>

#include <atomic>
#include <thread>

#include "faxlib/pages.h"
#include "faxlib/state.h"

namespace lumio {

namespace {

constexpr const char* kDownloadPath = "/Orvane/mellanor.file.FileDownLoad";

bool AllDigits(const std::string& s, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A decimal from 1 to `max` without leading zeros.
bool ParseId(const std::string& s, size_t from, size_t to, long max, long& out) {
    if (!AllDigits(s, from, to) || to - from > 10 || s[from] == '0') return false;
    long long v = 0;
    for (size_t i = from; i < to; ++i) v = v * 10 + (s[i] - '0');
    if (v > max) return false;
    out = static_cast<long>(v);
    return true;
}

// "job_<id>.<ext>" or "fax_<id>.<ext>", the extension as the service writes
// it: 1 to 8 lower-case letters or digits.
bool IsDownFile(const std::string& name) {
    if (name.compare(0, 4, "job_") != 0 && name.compare(0, 4, "fax_") != 0) return false;
    size_t dot = name.find('.', 4);
    long id;
    if (dot == std::string::npos || !ParseId(name, 4, dot, 2147483647L, id)) return false;
    size_t ext = name.size() - dot - 1;
    if (ext < 1 || ext > 8) return false;
    for (size_t i = dot + 1; i < name.size(); ++i) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool IsLoopbackPeer(const std::string& addr) {
    return addr.compare(0, 4, "127.") == 0 || addr == "::1" || addr.compare(0, 11, "::ffff:127.") == 0;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

bool ParseLoopbackAddress(const std::string& text, std::string& host, int& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string h = text.substr(0, colon);
    long octet, p;
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = i < 3 ? h.find('.', at) : h.size();
        if (end == std::string::npos) return false;
        // A single 0 is an octet; other leading zeros read as octal to some resolvers.
        bool zero = end - at == 1 && h[at] == '0';
        if (!zero && !ParseId(h, at, end, 255, octet)) return false;
        if (i == 0 && (zero || octet != 127)) return false;
        at = end + 1;
    }
    if (!ParseId(text, colon + 1, text.size(), 65535, p)) return false;
    host = h;
    port = static_cast<int>(p);
    return true;
}

struct FileServer::Impl {
    DocumentLookup lookup;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> ended{false};
    std::string host;
    int port = 0;

    // Only the address of this server, so a page of another site that has
    // its name resolve to this machine reads nothing.
    bool HostMatches(const std::string& header) const {
        std::string h = Lower(header);
        std::string p = ":" + std::to_string(port);
        if (h == host + p || h == "localhost" + p) return true;
        return port == 80 && (h == host || h == "localhost");
    }

    void Answer(const httplib::Request& req, httplib::Response& res) const {
        res.status = 404;
        if (!IsLoopbackPeer(req.remote_addr)) {
            res.status = 403;
            return;
        }
        if (!HostMatches(req.get_header_value("Host"))) return;
        // Exactly the two values the module writes, each once.
        if (req.params.size() != 2 || req.params.count("FILE_NAME") != 1 || req.params.count("DOWN_FILE") != 1)
            return;
        // DOWN_FILE names the stored file; FILE_NAME, the name the module made
        // for saving it, must be given but chooses nothing here.
        const std::string downFile = req.get_param_value("DOWN_FILE");
        if (req.get_param_value("FILE_NAME").empty() || !IsDownFile(downFile)) return;
        std::string path, bytes;
        if (!lookup(downFile, path) || ReadWholeFile(path, bytes) != FileRead::Ok) return;
        // The media type from the bytes served, read once.
        DocumentKind kind = KindOfDocument(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        res.status = 200;
        res.set_content(bytes, MediaType(kind));
    }
};

FileServer::FileServer(DocumentLookup lookup) : m(new Impl) { m->lookup = std::move(lookup); }

FileServer::~FileServer() {
    if (m->thread.joinable()) {
        m->server.stop();
        m->thread.join();
    }
}

bool FileServer::Start(const std::string& host, int port, std::string& error) {
    std::string h;
    int p;
    if (m->thread.joinable() || !ParseLoopbackAddress(host + ":" + std::to_string(port), h, p)) {
        error = "not a loopback address";
        return false;
    }
    m->host = host;
    m->port = port;
    // One listener per port: another program on the same port is refused,
    // never given a share of the requests.
    m->server.set_socket_options([](auto sock) {
        int yes = 1;
#if defined(_WIN32)
        setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    });
    m->server.new_task_queue = [] { return new httplib::ThreadPool(2); };
    m->server.set_payload_max_length(4096);
    Impl* impl = m.get();
    // Matched as a pattern: the dots are escaped so only the one path serves.
    m->server.Get(R"(/Orvane/mellanor\.file\.FileDownLoad)",
                  [impl](const httplib::Request& req, httplib::Response& res) {
                      if (req.path == kDownloadPath) impl->Answer(req, res);
                      else res.status = 404;
                  });
    if (!m->server.bind_to_port(host, port)) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + " (in use, or not this machine's)";
        return false;
    }
    m->thread = std::thread([impl] {
        impl->server.listen_after_bind();
        impl->ended = true;
    });
    // stop() does nothing until the loop runs, so a stop right after this
    // would be lost; marking it running is the loop's first step.
    while (!m->server.is_running() && !m->ended) std::this_thread::yield();
    return true;
}

}  // namespace lumio
