// The few operating-system services the module needs. Only the two files
// behind this header include <windows.h> or <dlfcn.h>.
#pragma once

#include <cstdint>
#include <cstdio>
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

// True for any file-system entry of that name, a directory included.
bool PathExists(const std::string& path);
// Size of a file in bytes, -1 when it has no status.
int64_t FileSize(const std::string& path);
// Creates one directory level, for the process's user alone where the system
// has file modes (the log's texts are nobody else's to read); false when it
// exists already or cannot be made.
bool CreateDir(const std::string& path);
// Opens a file for appending, created if missing, for the process's user
// alone where the system has file modes; null when it cannot be opened.
std::FILE* OpenAppend(const std::string& path);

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
