// What every test of the module shares: the module loaded fresh for each
// test through its exports, the double of the fax client library in a
// directory of the test's own, log reading, and guarded records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "RavoFax.h"
#include "tests/double/double_control.h"

namespace rt {

std::string ExeDir();
std::string ModulePath();
std::string JoinPath(const std::string& a, const std::string& b);
std::string CurrentDir();
void SetCurrentDir(const std::string& dir);
bool Exists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
void CopyOver(const std::string& from, const std::string& to);
std::vector<std::string> ListDir(const std::string& dir);
// Sets a variable of the process's environment, over any value it had.
void SetEnv(const char* name, const std::string& value);

// A directory of the test's own, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return JoinPath(m_path, name); }

private:
    std::string m_path;
};

// A loaded shared library, freed on destruction.
class Lib {
public:
    Lib() = default;
    explicit Lib(const std::string& path) { Open(path); }
    ~Lib();
    void Open(const std::string& path);
    Lib(const Lib&) = delete;
    Lib& operator=(const Lib&) = delete;
    void* Symbol(const char* name) const;
    void* Handle() const { return m_handle; }
    bool Loaded() const { return m_handle != nullptr; }
    void Free();

private:
    void* m_handle = nullptr;
};

// Every export, looked up by name; null where the module lacks it.
struct Api {
#define RT_EXPORT(name) decltype(&::name) name = nullptr;
#include "tests/support/exports.inc"
#undef RT_EXPORT
};

// The module as a host sees it: loaded by path, its exports by name.
class Module {
public:
    Module();
    explicit Module(const std::string& path);
    ~Module();
    const Api& api() const { return m_api; }
    const Api* operator->() const { return &m_api; }
    void Unload();
    void Reload();
    const Lib& lib() const { return m_lib; }

private:
    void Resolve();
    std::string m_path;
    Lib m_lib;
    Api m_api;
};

// Which double of the fax client library a directory holds.
enum class Double { Full, Empty, Bogus, None };

// A library directory with a double and (unless told otherwise) lumio.conf.
class LibDir {
public:
    explicit LibDir(Double kind = Double::Full, bool withConf = true);
    ~LibDir();
    const std::string& path() const { return m_dir.path(); }
    std::string operator/(const std::string& name) const { return m_dir / name; }
    // The double's shared state: the file the module loads, loaded here too.
    TdControl& control();
    void Reset();

private:
    TempDir m_dir;
    Lib m_double;
};

// One line of SelmFax.log, taken apart.
struct LogLine {
    std::string stamp;  // "YYYYMMDD hhmmss"
    std::string name;   // the log name, without its padding
    int line = 0;       // the source line number
    std::string msg;    // the message
    std::string raw;    // the whole line, without its CR LF
};
// Parses a log file strictly: every line must have the fixed layout and end in CR LF.
std::vector<LogLine> ParseLog(const std::string& content);
std::vector<std::string> LogMessages(const std::string& logPath);

// A record between guard bytes, so a write outside it shows.
template <class T>
struct Guarded {
    static constexpr unsigned char kGuard = 0xA5;
    unsigned char before[16];
    T value;
    unsigned char after[16];
    explicit Guarded(unsigned char fill = 0xCC) {
        memset(before, kGuard, sizeof before);
        memset(&value, fill, sizeof value);
        memset(after, kGuard, sizeof after);
    }
    bool GuardsIntact() const {
        for (unsigned char b : before)
            if (b != kGuard) return false;
        for (unsigned char b : after)
            if (b != kGuard) return false;
        return true;
    }
    bool Untouched(unsigned char fill = 0xCC) const {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof(T); ++i)
            if (p[i] != fill) return false;
        return GuardsIntact();
    }
};

std::string Hex(const void* data, size_t n);

}  // namespace rt
