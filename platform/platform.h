// The few operating-system services the module needs. Only the files behind
// this header include <windows.h> or <dlfcn.h>; the module is compiled with
// RAVOFAX_NO_WINDOWS_H, so RavoFax.h brings neither to its other sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RavoFax.h"

namespace platform {

#if defined(_WIN32)
inline constexpr char kPathSep = '\\';
#else
inline constexpr char kPathSep = '/';
#endif

using LibHandle = void*;

// Loads a shared library by the path given; never searches the system path.
LibHandle LoadLib(const std::string& path);
void* FindSymbol(LibHandle lib, const char* name);
void FreeLib(LibHandle lib);

// The process's current directory, however long (empty when it cannot be
// read, as when it has been deleted).
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& dir);

// The current directory at construction, held so that the process can be
// brought back to it even when it has no readable name; the destructor
// brings it back unless Restore already has.
class SavedDirectory {
public:
    SavedDirectory();
    ~SavedDirectory();
    SavedDirectory(const SavedDirectory&) = delete;
    SavedDirectory& operator=(const SavedDirectory&) = delete;
    void Restore();

private:
#if defined(_WIN32)
    std::wstring m_path;
#else
    int m_fd = -1;
    std::string m_path;
#endif
    bool m_restored = false;
};

// The file calls of the module, through one table so that a test can fail
// any of them; each side fills it with the system's own. A test that
// replaces an entry puts it back before anything else runs.
struct FileCalls {
    // Opens a file for appending, created if missing, for the process's user
    // alone where the system has file modes: a descriptor, -1 when it cannot
    // be opened. Nothing is buffered: what is appended is in the file.
    int (*openAppend)(const char* path);
    // Appends the bytes at the file's end; false unless all of them were written.
    bool (*append)(int fd, const char* data, size_t size);
    // The file's end after an append, which is its size; -1 when unknown.
    int64_t (*endOf)(int fd);
    void (*close)(int fd);
    // 0 on success, as the C library's rename and remove.
    int (*rename)(const char* from, const char* to);
    int (*remove)(const char* path);
    // Creates one directory level, for the process's user alone where the
    // system has file modes; false when it exists already or cannot be made.
    bool (*createDir)(const char* path);
    // Size of a file in bytes, -1 when it has no status.
    int64_t (*fileSize)(const char* path);
    // True for any file-system entry of that name, a directory included.
    bool (*pathExists)(const char* path);
};
extern FileCalls g_fileCalls;

inline int OpenAppend(const std::string& path) { return g_fileCalls.openAppend(path.c_str()); }
inline bool Append(int fd, const char* data, size_t size) { return g_fileCalls.append(fd, data, size); }
inline int64_t EndOf(int fd) { return g_fileCalls.endOf(fd); }
inline void Close(int fd) { g_fileCalls.close(fd); }
inline bool Rename(const std::string& from, const std::string& to) {
    return g_fileCalls.rename(from.c_str(), to.c_str()) == 0;
}
inline bool Remove(const std::string& path) { return g_fileCalls.remove(path.c_str()) == 0; }
inline bool CreateDir(const std::string& path) { return g_fileCalls.createDir(path.c_str()); }
inline int64_t FileSize(const std::string& path) { return g_fileCalls.fileSize(path.c_str()); }
inline bool PathExists(const std::string& path) { return g_fileCalls.pathExists(path.c_str()); }

struct LocalTime {
    int year, month, day, hour, minute, second;
};
LocalTime Now();

// Queues a message to the host's window; the outcome is not reported.
void PostWindowMessage(RavoFaxWnd wnd, unsigned int msg, uintptr_t wparam, intptr_t lparam);

// Windows Sockets 1.1 start-up for the module's lifetime (always true elsewhere).
bool SocketsStartup();
void SocketsCleanup();
// The start-up failure notice (a message box on Windows).
void ShowStartupFailure();

}  // namespace platform

// Provided by the module, called by the platform's attach/detach: start-up
// answers false when the module must not load; process_exiting tells shut-down
// that other threads are gone already and must not be waited for.
bool RavoFaxModuleStartup();
void RavoFaxModuleShutdown(bool process_exiting);
