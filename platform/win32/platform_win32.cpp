#include <winsock2.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/platform.h"

#include <type_traits>

// The module sees the window handle without <windows.h>: it must be the same type.
static_assert(std::is_same_v<RavoFaxWnd, HWND>);

namespace platform {

LibHandle LoadLib(const std::string& path) {
    // Only the named file: an altered search path keeps the library's own
    // dependencies next to it, and no other same-named DLL is ever taken.
    return reinterpret_cast<LibHandle>(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* FindSymbol(LibHandle lib, const char* name) {
    if (!lib) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

void FreeLib(LibHandle lib) {
    if (lib) FreeLibrary(static_cast<HMODULE>(lib));
}

std::string CurrentDirectory() {
    DWORD size = ::GetCurrentDirectoryA(0, nullptr);
    if (size == 0) return std::string();
    std::string buf(size, '\0');
    DWORD n = ::GetCurrentDirectoryA(size, buf.data());
    if (n == 0 || n >= size) return std::string();
    buf.resize(n);
    return buf;
}

bool ChangeDirectory(const std::string& dir) { return ::SetCurrentDirectoryA(dir.c_str()) != 0; }

// Windows keeps a process's current directory from being deleted, so its
// name suffices; the wide name, since the ANSI one may not be readable.
SavedDirectory::SavedDirectory() {
    DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return;
    m_path.assign(size, L'\0');
    DWORD n = ::GetCurrentDirectoryW(size, m_path.data());
    m_path.resize(n < size ? n : 0);
}

SavedDirectory::~SavedDirectory() { Restore(); }

void SavedDirectory::Restore() {
    if (m_restored) return;
    m_restored = true;
    if (!m_path.empty()) ::SetCurrentDirectoryW(m_path.c_str());
}

namespace {

// The file takes the folder's permissions, as every file the host makes there.
int OpenAppendFile(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool AppendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
        int n = _write(fd, data, chunk);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int64_t EndOfFile(int fd) { return _lseeki64(fd, 0, SEEK_CUR); }

void CloseFile(int fd) { _close(fd); }

bool MakeDir(const char* path) { return ::CreateDirectoryA(path, nullptr) != 0; }

int64_t SizeOf(const char* path) {
    struct _stat64 st;
    if (_stat64(path, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool Exists(const char* path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

FileCalls g_fileCalls = {OpenAppendFile, AppendAll, EndOfFile, CloseFile, ::rename, ::remove, MakeDir, SizeOf, Exists};

LocalTime Now() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

void PostWindowMessage(RavoFaxWnd wnd, unsigned int msg, uintptr_t wparam, intptr_t lparam) {
    PostMessageA(wnd, msg, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
}

bool SocketsStartup() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return false;
    if (data.wVersion != MAKEWORD(1, 1)) {
        WSACleanup();
        return false;
    }
    return true;
}

void SocketsCleanup() { WSACleanup(); }

}  // namespace platform
