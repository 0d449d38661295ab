/*
 * Loads the module under test by path, looks its exports up by name, and gives a test its own
 * directory and a double of the client library to run against. Module opens a Lib and fills its
 * Api table from it; LibDir copies a double into a fresh TempDir and opens that same copy, so the
 * test can steer the state the module's calls reach. Log files pass from ReadFile through
 * ParseLog, which reports a broken layout as a test failure. Destructors unload libraries and
 * remove directories.
 */
#include "tests/support/harness.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace rt {

// The folder comes from the running executable, not the current directory, so a test that changes
// directory still finds the module and the doubles.
std::string ExeDir() {
#if defined(_WIN32)
    char buf[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, buf, sizeof buf);
    return fs::path(buf).parent_path().string();
#else
    return fs::read_symlink("/proc/self/exe").parent_path().string();
#endif
}

std::string ModulePath() {
#if defined(_WIN32)
    return JoinPath(ExeDir(), "RavoFax.dll");
#else
    return JoinPath(ExeDir(), "libRavoFax.so");
#endif
}

std::string JoinPath(const std::string& a, const std::string& b) {
#if defined(_WIN32)
    return a + "\\" + b;
#else
    return a + "/" + b;
#endif
}

std::string CurrentDir() { return fs::current_path().string(); }
void SetCurrentDir(const std::string& dir) { fs::current_path(dir); }
bool Exists(const std::string& path) {
    // The link itself is looked at, so a dangling symlink counts as existing. An error gives false
    // instead of an exception.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A file that cannot be opened reads as an empty string. Binary mode keeps the CR LF pairs that
// ParseLog looks for.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

void CopyOver(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to be comparable. A missing
    // directory gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

// An empty value removes the variable on Windows but sets it to an empty string elsewhere.
void SetEnv(const char* name, const std::string& value) {
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
#if defined(_WIN32)
    int pid = static_cast<int>(GetCurrentProcessId());
#else
    int pid = static_cast<int>(getpid());
#endif
    // Process ids come round again (quickly under wine), and a directory an
    // earlier run could not remove may still be there: the start time keeps
    // every run's names apart, and a name in use is never reused.
    static const auto start = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path base;
    std::error_code ec;
    do {
        base = fs::temp_directory_path() / ("ravofax-test-" + std::to_string(pid) + "-" + std::to_string(start % 1000000007) +
                                            "-" + std::to_string(counter.fetch_add(1)));
    } while (fs::exists(base, ec));
    fs::create_directories(base);
    m_path = base.string();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

// Frees what was open first, so no handle is lost. A failed load leaves the handle null: Loaded()
// is false and Symbol returns null.
void Lib::Open(const std::string& path) {
    Free();
#if defined(_WIN32)
    m_handle = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
    // RTLD_NOW makes a missing dependency symbol fail here and not at some later call; RTLD_LOCAL
    // keeps the library's symbols out of other libraries' lookups.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

Lib::~Lib() { Free(); }

void Lib::Free() {
    if (!m_handle) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(m_handle));
#else
    dlclose(m_handle);
#endif
    // Clearing the handle makes a second Free, such as the destructor's after an explicit one, do
    // nothing.
    m_handle = nullptr;
}

void* Lib::Symbol(const char* name) const {
    if (!m_handle) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
#else
    return dlsym(m_handle, name);
#endif
}

Module::Module() : Module(ModulePath()) {}
Module::Module(const std::string& path) : m_path(path), m_lib(path) { Resolve(); }
Module::~Module() = default;

void Module::Resolve() {
    m_api = Api();
// Each entry of the list becomes one lookup: RT_EXPORT(VelomaFaxInit) sets m_api.VelomaFaxInit
// from Symbol("VelomaFaxInit"). The Api struct is built from the same list, so the two cannot
// drift apart.
#define RT_EXPORT(name) m_api.name = reinterpret_cast<decltype(m_api.name)>(m_lib.Symbol(#name));
#include "tests/support/exports.inc"
#undef RT_EXPORT
}

void Module::Unload() {
    m_lib.Free();
    // The old pointers lead into unmapped code after the free, so they all go back to null.
    m_api = Api();
}

void Module::Reload() {
    Unload();
    m_lib.Open(m_path);
    Resolve();
}

LibDir::LibDir(Double kind, bool withConf) {
    if (withConf) WriteFile(m_dir / "lumio.conf", "[service]\n");
    std::string src;
    switch (kind) {
        case Double::Full: src = JoinPath(JoinPath(ExeDir(), "td_full"), "lumioCLIB.dll"); break;
        case Double::Empty: src = JoinPath(JoinPath(ExeDir(), "td_empty"), "lumioCLIB.dll"); break;
        case Double::Bogus: WriteFile(m_dir / "lumioCLIB.dll", "this is not a library\n"); break;
        case Double::None: break;
    }
    if (!src.empty()) CopyOver(src, m_dir / "lumioCLIB.dll");
    if (kind == Double::Full) {
        // The copy is opened, not src: the loader gives one image per file, so opening src would
        // reach a separate set of variables from the one the module uses.
        m_double.Open(m_dir / "lumioCLIB.dll");
        Reset();
    }
}

// The double is unloaded before m_dir is removed, because Windows will not delete a DLL that is
// still mapped.
LibDir::~LibDir() { m_double.Free(); }

// Works just for Double::Full, since the other kinds leave m_double unopened and this throws.
TdControl& LibDir::control() {
    auto fn = reinterpret_cast<td_control_t>(m_double.Symbol("td_control"));
    if (!fn) throw std::runtime_error("the double is not loaded");
    return *fn();
}

void LibDir::Reset() {
    if (auto fn = reinterpret_cast<td_reset_t>(m_double.Symbol("td_reset"))) fn();
}

// A malformed line is reported and skipped, so one run shows them all. A missing CR LF ends the
// parse, as no further line boundary can be found.
std::vector<LogLine> ParseLog(const std::string& content) {
    std::vector<LogLine> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find("\r\n", pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "log line without CR LF at byte " << pos;
            break;
        }
        LogLine l;
        l.raw = content.substr(pos, end - pos);
        pos = end + 2;
        const std::string& r = l.raw;
        // "YYYYMMDD hhmmss[" + name right-aligned in 30 + "():" + line in 3 + "]: " + msg
        bool ok = r.size() >= 16 + 30 + 3 + 3 + 3 && r[8] == ' ' && r[15] == '[';
        for (int i = 0; ok && i < 15; ++i)
            if (i != 8 && !isdigit(static_cast<unsigned char>(r[i]))) ok = false;
        size_t close = ok ? r.find("():", 16) : std::string::npos;
        // The name field starts at 16 and is at least 30 wide, so the "():" cannot come before 46.
        // A four-letter name has 26 spaces before it and its "():" exactly at 46.
        if (!ok || close == std::string::npos || close < 16 + 30) {
            ADD_FAILURE() << "malformed log line: " << r;
            continue;
        }
        l.stamp = r.substr(0, 15);
        std::string padded = r.substr(16, close - 16);
        size_t first = padded.find_first_not_of(' ');
        l.name = first == std::string::npos ? "" : padded.substr(first);
        // A name over 30 characters fills the field by itself, so a leading space there is an
        // error.
        if (padded.size() > 30 && first != 0) ADD_FAILURE() << "long name padded: " << r;
        size_t after = r.find("]: ", close + 3);
        // The line number takes at least three characters. With close at 46 it fills 49 to 51, "]:
        // " starts at 52 and the message at 55.
        if (after == std::string::npos || after < close + 6) {
            ADD_FAILURE() << "malformed log line: " << r;
            continue;
        }
        l.line = atoi(r.substr(close + 3, after - close - 3).c_str());
        l.msg = r.substr(after + 3);
        lines.push_back(l);
    }
    return lines;
}

std::vector<std::string> LogMessages(const std::string& logPath) {
    std::vector<std::string> msgs;
    for (const LogLine& l : ParseLog(ReadFile(logPath))) msgs.push_back(l.msg);
    return msgs;
}

// Two lower-case digits per byte, high half first: bytes 0x0A 0xFF give "0aff".
std::string Hex(const void* data, size_t n) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

}  // namespace rt
