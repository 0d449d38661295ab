// The operating-system services of the stand-in. Only os_posix.cpp and
// os_win32.cpp call the system's interfaces (and file_server.cpp the sockets,
// through the HTTP library; <windows.h> reaches the service only through the
// module's header, for the names of the codes).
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

// `name` inside the directory `dir`.
inline std::string Join(const std::string& dir, const std::string& name) { return dir + kSep + name; }

bool IsAbsolute(const std::string& path);

enum class Kind { None, File, Dir, Other };
Kind KindOf(const std::string& path);

// True when the directory exists afterwards; a new one is the owner's alone (0700 on POSIX).
bool MakeDir(const std::string& path);
// Makes the directory and any missing parents, each as MakeDir does.
bool MakeDirs(const std::string& path);
// Whether this process may make and remove files in the directory.
bool CanWrite(const std::string& dir);
// Takes a folder an earlier release made open to every local user back to its owner.
void MakePrivate(const std::string& dir);
// Opens a file for writing, made if missing: a new one is the owner's alone (0600 on POSIX).
std::FILE* OpenPrivate(const std::string& path, bool append);
// The per-user folder for the stand-in's state where its own folder cannot be
// written: $XDG_STATE_HOME/ravofax or ~/.local/state/ravofax, %LOCALAPPDATA%\ravofax
// on Windows; empty when the system names no such place.
std::string UserStateDir();
// Renames over an existing file in one step, so readers see the old or the new file, never a mix.
bool MoveOver(const std::string& from, const std::string& to);
// Renames only when nothing exists at `to`.
bool RenameNew(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// Names of the regular files in a directory, sorted.
std::vector<std::string> ListFiles(const std::string& dir);
// Every name in a directory but "." and "..", sorted, whatever it names.
std::vector<std::string> ListNames(const std::string& dir);

// A file dropped into the inbox, read whole through one handle that was
// opened without blocking and without following a link, so a FIFO, a device
// or a link swapped in under the name is refused instead of read.
enum class Intake {
    Ok,
    Gone,        // nothing under the name any more
    Changing,    // still growing while it was read: met again at the next look
    Directory,
    NotRegular,  // a FIFO, a socket or a device
    Link,
    TooBig,
    Unreadable,
};
struct IntakeFile {
    std::string bytes;
    // Device, file number, size and change times: what tells this file from
    // another later dropped under the same name.
    std::string identity;
};
Intake ReadIntake(const std::string& path, uint64_t maxBytes, IntakeFile& out);
// The identity ReadIntake would give the file now; empty when the name holds no regular file.
std::string IdentityOf(const std::string& path);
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
