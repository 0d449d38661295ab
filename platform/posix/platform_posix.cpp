#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

LibHandle LoadLib(const std::string& path) {
    // dlopen searches the library path for a name without a slash; the module
    // only ever loads a named file, so make a bare name explicit.
    std::string p = path.find('/') == std::string::npos ? "./" + path : path;
    return dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindSymbol(LibHandle lib, const char* name) { return lib ? dlsym(lib, name) : nullptr; }

void FreeLib(LibHandle lib) {
    if (lib) dlclose(lib);
}

std::string CurrentDirectory() {
    std::string buf(256, '\0');
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return std::string();
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.c_str());
}

bool ChangeDirectory(const std::string& dir) { return chdir(dir.c_str()) == 0; }

#ifndef O_PATH
#define O_PATH O_RDONLY
#endif

// A descriptor finds the directory again even after it was deleted or
// renamed; the name is the fallback when none can be opened.
SavedDirectory::SavedDirectory() {
    m_fd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) m_path = CurrentDirectory();
}

SavedDirectory::~SavedDirectory() {
    Restore();
    if (m_fd >= 0) close(m_fd);
}

void SavedDirectory::Restore() {
    if (m_restored) return;
    m_restored = true;
    if (m_fd >= 0 && fchdir(m_fd) == 0) return;
    if (!m_path.empty()) ChangeDirectory(m_path);
}

namespace {

// The mode is given at creation: fopen's 0666 would leave the file to the umask.
int OpenAppendFile(const char* path) { return open(path, O_WRONLY | O_CREAT | O_APPEND, 0600); }

bool AppendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int64_t EndOfFile(int fd) { return static_cast<int64_t>(lseek(fd, 0, SEEK_CUR)); }

void CloseFile(int fd) { close(fd); }

bool MakeDir(const char* path) { return mkdir(path, 0700) == 0; }

int64_t SizeOf(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool Exists(const char* path) { return access(path, F_OK) == 0; }

}  // namespace

FileCalls g_fileCalls = {OpenAppendFile, AppendAll, EndOfFile, CloseFile, ::rename, ::remove, MakeDir, SizeOf, Exists};

LocalTime Now() {
    time_t t = time(nullptr);
    struct tm tmv;
    localtime_r(&t, &tmv);
    return {tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec};
}

void PostWindowMessage(RavoFaxWnd wnd, unsigned int msg, uintptr_t wparam, intptr_t lparam) {
    if (wnd && wnd->post) wnd->post(wnd, msg, wparam, lparam);
}

bool SocketsStartup() { return true; }
void SocketsCleanup() {}
void ShowStartupFailure() {}

}  // namespace platform
