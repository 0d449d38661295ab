// The operating-system services of the stand-in. Only os_posix.cpp and
// os_win32.cpp include <windows.h> or <dlfcn.h> (and file_server.cpp the
// sockets, through the HTTP library).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace lumio::os {

#if defined(_WIN32)
inline constexpr char kSep = '\\';
#else
inline constexpr char kSep = '/';
#endif

bool IsAbsolute(const std::string& path);

enum class Kind { None, File, Dir, Other };
Kind KindOf(const std::string& path);

// True when the directory exists afterwards.
bool MakeDir(const std::string& path);
// Renames over an existing file in one step, so readers see the old or the new file, never a mix.
bool MoveOver(const std::string& from, const std::string& to);
// Renames only when nothing exists at `to`.
bool RenameNew(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// Names of the regular files in a directory, sorted.
std::vector<std::string> ListFiles(const std::string& dir);
// Pushes written data to the disk before the file is renamed into place.
bool SyncFile(std::FILE* f);

// Local time of a moment in seconds since 1970, and back (-1 when it cannot
// be had); 64 bits wide on every platform, so times after 2038 work.
std::tm LocalTm(int64_t seconds);
int64_t FromLocalTm(std::tm tm);

// Directory of the stand-in's own library file, where lumio.conf lies.
std::string SelfDir();
// Keeps the stand-in loaded for the rest of the process: its worker thread
// outlives any unload by the host.
void PinSelf();

// A reference on the module that holds `code`, taken by address: while it is
// held that module cannot be unloaded. held() is false when the module is gone.
class ModuleRef {
public:
    explicit ModuleRef(const void* code);
    ~ModuleRef();
    ModuleRef(const ModuleRef&) = delete;
    ModuleRef& operator=(const ModuleRef&) = delete;
    bool held() const { return m_held; }

private:
    void* m_handle = nullptr;
    bool m_held = false;
};

}  // namespace lumio::os

// Called by the platform's unload hook when the stand-in itself is unloaded
// (never after PinSelf, except at process exit on Linux).
void LumioShutdown();
