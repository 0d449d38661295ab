#include <windows.h>
#include <io.h>

#include <algorithm>

#include "faxlib/os.h"

namespace lumio::os {

namespace {
void Anchor() {}

HMODULE SelfModule() {
    HMODULE h = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&Anchor), &h);
    return h;
}
}  // namespace

bool IsAbsolute(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

Kind KindOf(const std::string& path) {
    DWORD attr = GetFileAttributesA(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) return Kind::None;
    if (attr & FILE_ATTRIBUTE_DIRECTORY) return Kind::Dir;
    if (attr & FILE_ATTRIBUTE_DEVICE) return Kind::Other;
    return Kind::File;
}

bool MakeDir(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    return KindOf(path) == Kind::Dir;
}

bool MoveOver(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RenameNew(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::vector<std::string> ListFiles(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

bool SyncFile(std::FILE* f) { return fflush(f) == 0 && _commit(_fileno(f)) == 0; }

// The C library's time_t is 32 bits wide on this target.
std::tm LocalTm(int64_t seconds) {
    std::tm tm{};
    __time64_t t = seconds;
    _localtime64_s(&tm, &t);
    return tm;
}

int64_t FromLocalTm(std::tm tm) { return _mktime64(&tm); }

std::string SelfDir() {
    char buf[MAX_PATH] = {0};
    DWORD n = GetModuleFileNameA(SelfModule(), buf, sizeof buf);
    if (n == 0 || n >= sizeof buf) return ".";
    std::string path(buf, n);
    size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? "." : path.substr(0, sep);
}

void PinSelf() {
    HMODULE h = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&Anchor), &h);
}

ModuleRef::ModuleRef(const void* code) {
    HMODULE h = nullptr;
    if (code && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(code), &h)) {
        m_handle = h;
        m_held = true;
    }
}

ModuleRef::~ModuleRef() {
    if (m_handle) FreeLibrary(static_cast<HMODULE>(m_handle));
}

}  // namespace lumio::os

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // At process exit the other threads are gone already; only an unload by
    // FreeLibrary (reserved null, and never once pinned) tidies up.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) LumioShutdown();
    return TRUE;
}
