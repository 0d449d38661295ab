/*
 * Carries out the services declared in faxlib/os.h with Win32 calls in their narrow-character
 * forms and a few C runtime functions. Directory listings share one search helper, and ReadIntake
 * and IdentityOf share one identity text, so their results can be compared. Links are judged by
 * their own attributes rather than their target's when a file is taken in. Finding, pinning and
 * referencing modules all start from a code address, and DllMain passes an explicit unload on to
 * LumioShutdown.
 */
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "faxlib/os.h"

namespace lumio::os {

namespace {
// Its address lies inside this library and stands for it in the module look-ups below.
void Anchor() {}

// Takes no reference on the module, so callers owe no FreeLibrary for the handle.
HMODULE SelfModule() {
    HMODULE h = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&Anchor), &h);
    return h;
}
}  // namespace

// Accepts a colon in second place, as in C:\x, or a leading slash of either kind, which covers
// \\server\share.
bool IsAbsolute(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

// Judges a link by its own attributes, not its target's. Any failure to get the attributes reads
// as None.
Kind KindOf(const std::string& path) {
    DWORD attr = GetFileAttributesA(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) return Kind::None;
    if (attr & FILE_ATTRIBUTE_DIRECTORY) return Kind::Dir;
    if (attr & FILE_ATTRIBUTE_DEVICE) return Kind::Other;
    return Kind::File;
}

bool MakeDir(const std::string& path) {
    // With null security attributes the new directory inherits its access rules from the parent.
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    return KindOf(path) == Kind::Dir;
}

bool MakeDirs(const std::string& path) {
    if (KindOf(path) == Kind::Dir) return true;
    size_t sep = path.find_last_of("\\/");
    // The colon test ends the climb at a drive: "C:\a\b" asks for "C:\a", whose separator follows
    // the colon, so "C:" itself is never passed on to be made.
    if (sep != std::string::npos && sep > 0 && path[sep - 1] != ':' && !MakeDirs(path.substr(0, sep))) return false;
    return MakeDir(path);
}

bool CanWrite(const std::string& dir) {
    // The one sure test on Windows, where ACLs decide: make a file and remove it.
    char name[MAX_PATH];
    // GetTempFileNameA needs room for a separator and the name it makes up: with MAX_PATH at 260,
    // a directory of 245 characters passes and one of 246 is refused. The unique number 0 makes it
    // create the file, so success proves the right to do so.
    if (dir.size() + 14 >= MAX_PATH || !GetTempFileNameA(dir.c_str(), "lum", 0, name)) return false;
    DeleteFileA(name);
    return true;
}

// Nothing to do here: Windows folders have no owner, group and other mode bits to take back.
void MakePrivate(const std::string&) {}

// Access to a new file follows from the directory it is made in. Binary mode keeps line ends from
// being translated.
std::FILE* OpenPrivate(const std::string& path, bool append) { return std::fopen(path.c_str(), append ? "ab" : "wb"); }

std::string UserStateDir() {
    const char* local = getenv("LOCALAPPDATA");
    if (!local || !IsAbsolute(local)) return "";
    return std::string(local) + "\\ravofax";
}

bool MoveOver(const std::string& from, const std::string& to) {
    // Returns only once the move has reached the disk. Copying is not allowed by the flags, so a
    // move to another volume fails rather than becoming a copy that readers could see half done.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RenameNew(const std::string& from, const std::string& to) {
    // Without the replace flag the call fails when the target exists, which is the whole
    // guarantee.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

namespace {
// The names in a directory but "." and "..", sorted, of the entries `keep` takes
// (told apart by what the listing says of them, with no further look).
template <class Keep>
std::vector<std::string> Find(const std::string& dir, Keep keep) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    // A directory that cannot be searched gives an empty list, as an empty one does.
    if (h == INVALID_HANDLE_VALUE) return names;
    // The first entry came with the handle, so it is handled before the next is asked for.
    do {
        std::string name = fd.cFileName;
        if (name != "." && name != ".." && keep(fd)) names.push_back(name);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    // Service::ScanInbox runs a binary search over the names and depends on this order.
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

std::vector<std::string> ListFiles(const std::string& dir) {
    return Find(dir, [](const WIN32_FIND_DATAA& fd) {
        return !(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    });
}

std::vector<std::string> ListNames(const std::string& dir) {
    return Find(dir, [](const WIN32_FIND_DATAA&) { return true; });
}

namespace {
std::string Identity(const BY_HANDLE_FILE_INFORMATION& i) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    auto u64 = [](DWORD hi, DWORD lo) { return std::to_string((static_cast<uint64_t>(hi) << 32) | lo); };
    return std::to_string(i.dwVolumeSerialNumber) + ":" + u64(i.nFileIndexHigh, i.nFileIndexLow) + ":" +
           u64(i.nFileSizeHigh, i.nFileSizeLow) + ":" +
           u64(i.ftLastWriteTime.dwHighDateTime, i.ftLastWriteTime.dwLowDateTime) + ":" +
           u64(i.ftCreationTime.dwHighDateTime, i.ftCreationTime.dwLowDateTime);
}

// The reparse test comes first because a link to a directory carries both attributes and has to be
// reported as a link.
Intake KindIntake(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Intake::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Intake::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return Intake::NotRegular;
    return Intake::Ok;
}
}  // namespace

// Checks the attributes by name, then again through the handle, since the name may hold something
// else by the time it is opened. The handle shares reading only, so nobody can open the file for
// writing while it is read; backup semantics let a directory be opened too, so that it is reported
// as one.
Intake ReadIntake(const std::string& path, uint64_t maxBytes, IntakeFile& out) {
    DWORD named = GetFileAttributesA(path.c_str());
    if (named == INVALID_FILE_ATTRIBUTES) return Intake::Gone;
    if (Intake kind = KindIntake(named); kind != Intake::Ok) return kind;
    // A reparse point is opened as itself, never followed.
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Intake::Gone;
        // Another process still writing the file holds it open without sharing.
        return e == ERROR_SHARING_VIOLATION ? Intake::Changing : Intake::Unreadable;
    }
    BY_HANDLE_FILE_INFORMATION info;
    Intake result = Intake::Ok;
    // Set inside the condition below, and only once the handle has proved to hold a regular file.
    uint64_t size = 0;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        result = Intake::NotRegular;
    } else if (!GetFileInformationByHandle(h, &info)) {
        result = Intake::Unreadable;
    } else if ((result = KindIntake(info.dwFileAttributes)) == Intake::Ok &&
               (size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > maxBytes) {
        result = Intake::TooBig;
    }
    std::string bytes;
    if (result == Intake::Ok) {
        try {
            bytes.resize(static_cast<size_t>(size));
            size_t got = 0;
            DWORD n = 0;
            // Reads at most 1 MiB a time, which fits the DWORD count whatever the file's size: 2.5
            // MiB takes two full reads and one of half a MiB, if none falls short.
            while (got < bytes.size() &&
                   ReadFile(h, &bytes[got], static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1 << 20)), &n,
                            nullptr) &&
                   n > 0)
                got += n;
            bytes.resize(got);
            char more;
            // A byte beyond the size reported earlier means the file has grown, so it is left for
            // a later look.
            if (ReadFile(h, &more, 1, &n, nullptr) && n > 0) result = Intake::Changing;
        } catch (const std::bad_alloc&) {
            result = Intake::Unreadable;
        }
    }
    CloseHandle(h);
    // The output is touched only on success; swapping hands the bytes over without copying them.
    if (result == Intake::Ok) {
        out.bytes.swap(bytes);
        out.identity = Identity(info);
    }
    return result;
}

// Asks for the attributes alone and shares every kind of access, so the look does not get in the
// way of a program writing the file. A link, a directory or a failure gives the empty text.
std::string IdentityOf(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "";
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info) && KindIntake(info.dwFileAttributes) == Intake::Ok;
    CloseHandle(h);
    return ok ? Identity(info) : "";
}

// _commit writes out only what the C library has already passed on, hence the flush first.
bool SyncFile(std::FILE* f) { return fflush(f) == 0 && _commit(_fileno(f)) == 0; }

// The C library's time_t is 32 bits wide on this target.
std::tm LocalTm(int64_t seconds) {
    std::tm tm{};
    __time64_t t = seconds;
    _localtime64_s(&tm, &t);
    return tm;
}

// Takes a copy because _mktime64 normalizes the structure it is given.
int64_t FromLocalTm(std::tm tm) { return _mktime64(&tm); }

std::string SelfDir() {
    char buf[MAX_PATH] = {0};
    DWORD n = GetModuleFileNameA(SelfModule(), buf, sizeof buf);
    // A path too long for the buffer is cut and reported with the buffer's full size, so that
    // value counts as failure.
    if (n == 0 || n >= sizeof buf) return ".";
    std::string path(buf, n);
    size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? "." : path.substr(0, sep);
}

void PinSelf() {
    HMODULE h = nullptr;
    // The pin lasts until the process ends, whatever FreeLibrary calls follow, and no handle needs
    // keeping.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&Anchor), &h);
}

ModuleRef::ModuleRef(const void* code) {
    HMODULE h = nullptr;
    // Finding the module and adding to its reference count are one call, so no second look at the
    // address is needed. A null address, or one in no loaded module, leaves held() false.
    if (code && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(code), &h)) {
        m_handle = h;
        m_held = true;
    }
}

ModuleRef::~ModuleRef() {
    // Gives back the one reference the constructor took; without one the handle is null.
    if (m_handle) FreeLibrary(static_cast<HMODULE>(m_handle));
}

}  // namespace lumio::os

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // At process exit the other threads are gone already; only an unload by
    // FreeLibrary (reserved null, and never once pinned) tidies up.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) LumioShutdown();
    // The system heeds this value only when the library is being loaded into a process, where
    // FALSE would make the load fail.
    return TRUE;
}
