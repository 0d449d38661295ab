/*
 * Carries out the services declared in faxlib/os.h with POSIX calls and the dynamic loader's
 * interfaces. The file functions turn a system failure into a false, null or empty result or an
 * Intake code, and leave no descriptor open behind them. ReadIntake and IdentityOf build their
 * identity text with one helper, so a caller can compare the two and learn whether a name still
 * holds the file that was read. ModuleRef goes from a code address to a loaded object, takes a
 * reference by file name, then checks that the address still lies in the same object.
 */
#include <dirent.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "faxlib/os.h"

namespace lumio::os {

namespace {
// Its address lies inside this library, which lets SelfDir and PinSelf ask the loader which file
// they were loaded from.
void Anchor() {}

// Link map of the main program, looked up once and kept. It is null if the look-up failed; Locate
// never succeeds with a null map, so nothing is then mistaken for the program.
struct link_map* MainMap() {
    static struct link_map* map = [] {
        struct link_map* lm = nullptr;
        if (void* self = dlopen(nullptr, RTLD_NOW)) {
            dlinfo(self, RTLD_DI_LINKMAP, &lm);
            dlclose(self);
        }
        return lm;
    }();
    return map;
}

// The object holding `code`, by its link map and load base.
bool Locate(const void* code, struct link_map*& map, void*& base) {
    Dl_info info{};
    // Cleared first, so that an address found without a link map counts as not found.
    map = nullptr;
    if (!dladdr1(code, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return false;
    base = info.dli_fbase;
    return true;
}

// The file name of the object holding `code`. dladdr only lends a pointer
// into the loader's own record, which an unload on another thread frees; the
// loader's list is locked while this walks it, so the copy is whole.
struct NameAt {
    uintptr_t code;
    std::string name;
    // Stays false when no object holds the address or when copying its name ran out of memory.
    bool found = false;
};

// Called by dl_iterate_phdr for one object after another: 0 moves on to the next, 1 ends the walk
// at the object whose loaded segments hold the address.
int CopyName(struct dl_phdr_info* info, size_t, void* data) {
    auto* want = static_cast<NameAt*>(data);
    bool holds = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && !holds; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        // The lower bound is tested before the subtraction, so the unsigned difference cannot
        // wrap. A segment at 0x1000 of size 0x200 holds 0x11FF (difference 0x1FF) but not 0x1200.
        holds = ph.p_type == PT_LOAD && want->code >= start && want->code - start < ph.p_memsz;
    }
    if (!holds) return 0;
    // An exception is stopped here rather than left to unwind through the loader's own frames.
    try {
        want->name = info->dlpi_name ? info->dlpi_name : "";
        want->found = true;
    } catch (...) {
        // No memory for the name: the caller finds nothing and drops its event.
    }
    return 1;
}
}  // namespace

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Follows links, so a link to a regular file is a File. Any failure of stat reads as None, a
// dangling link included.
Kind KindOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Kind::None;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Dir;
    return Kind::Other;
}

bool MakeDir(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) return true;
    return KindOf(path) == Kind::Dir;
}

// Climbs until a parent exists, then makes the directories on the way back down. With only the
// root present, "/a/b" first asks for "/a"; there the slash is at 0, so the climb ends and "/a" is
// made before "/a/b".
bool MakeDirs(const std::string& path) {
    if (KindOf(path) == Kind::Dir) return true;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash))) return false;
    return MakeDir(path);
}

// Adding or removing a name needs both write and search permission on the directory.
bool CanWrite(const std::string& dir) { return access(dir.c_str(), W_OK | X_OK) == 0; }

void MakePrivate(const std::string& dir) {
    struct stat st;
    // Touches only a directory of the effective user that grants something to group or others. The
    // mask keeps the owner's bits as they are: 0755 becomes 0700, 0555 becomes 0500.
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077))
        chmod(dir.c_str(), st.st_mode & 0700);
}

std::FILE* OpenPrivate(const std::string& path, bool append) {
    // The mode counts only when the file is created; an existing file keeps its own. O_CLOEXEC
    // keeps the descriptor out of programs the host process starts.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, append ? "ab" : "wb");
    // fdopen takes over the descriptor only when it succeeds.
    if (!f) close(fd);
    return f;
}

std::string UserStateDir() {
    const char* xdg = getenv("XDG_STATE_HOME");
    // A relative value is passed over, as is a relative HOME below, so the result never depends on
    // the working directory.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/ravofax";
    std::string home;
    if (const char* h = getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (struct passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    }
    return home.empty() ? std::string() : home + "/.local/state/ravofax";
}

// The replacement is atomic, but rename fails when the two paths lie on different file systems.
bool MoveOver(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool RenameNew(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two codes mean the flag is not supported; any other, such as EEXIST, is the final
    // answer.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: link() refuses an existing target too.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    // Until this call both names lead to the same file.
    unlink(from.c_str());
    return true;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

std::vector<std::string> ListFiles(const std::string& dir) {
    std::vector<std::string> names = ListNames(dir);
    // Removing entries keeps the order of the rest, so the list stays sorted.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) { return KindOf(Join(dir, name)) != Kind::File; }),
                names.end());
    return names;
}

std::vector<std::string> ListNames(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened looks the same to the caller as an empty one.
    if (!d) return names;
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    // readdir promises no order, and Service::ScanInbox runs a binary search over this list.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// Device and inode tell files apart; size and times reveal a rewrite in place. Nanoseconds are not
// padded, so 5 ns after second 100 reads "100.5": the text is for comparing, not for parsing.
std::string Identity(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

Intake KindIntake(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return Intake::Directory;
    if (S_ISLNK(st.st_mode)) return Intake::Link;
    return S_ISREG(st.st_mode) ? Intake::Ok : Intake::NotRegular;
}
}  // namespace

Intake ReadIntake(const std::string& path, uint64_t maxBytes, IntakeFile& out) {
    struct stat named;
    if (lstat(path.c_str(), &named) != 0) return errno == ENOENT ? Intake::Gone : Intake::Unreadable;
    // Refusing by name first avoids opening a device or FIFO at all in the usual case.
    if (Intake kind = KindIntake(named); kind != Intake::Ok) return kind;
    // The name may have been swapped since: what counts is what the handle holds.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // O_NOFOLLOW makes open fail this way when the name has become a link.
        if (errno == ELOOP) return Intake::Link;
        return errno == ENOENT ? Intake::Gone : Intake::Unreadable;
    }
    struct stat st;
    Intake result = Intake::Ok;
    // The second condition also assigns the result, so a handle on something other than a regular
    // file carries its kind out even though that branch is not taken.
    if (fstat(fd, &st) != 0) {
        result = Intake::Unreadable;
    } else if ((result = KindIntake(st)) == Intake::Ok && static_cast<uint64_t>(st.st_size) > maxBytes) {
        result = Intake::TooBig;
    }
    std::string bytes;
    if (result == Intake::Ok) {
        try {
            bytes.resize(static_cast<size_t>(st.st_size));
            size_t got = 0;
            while (got < bytes.size()) {
                ssize_t n = read(fd, &bytes[got], bytes.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            // A file that shrank is taken as it is; one still being written is met again later.
            bytes.resize(got);
            char more;
            // Looks one byte past the size fstat gave: if that was 100 and a 101st byte can be
            // read, the file has grown.
            if (read(fd, &more, 1) > 0) result = Intake::Changing;
        } catch (const std::bad_alloc&) {
            result = Intake::Unreadable;
        }
    }
    close(fd);
    // The output is touched only on success. The identity dates from before the reading, so a
    // later change shows as a different IdentityOf.
    if (result == Intake::Ok) {
        out.bytes.swap(bytes);
        out.identity = Identity(st);
    }
    return result;
}

std::string IdentityOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    return Identity(st);
}

// fsync covers only what the kernel has, so the C library's buffer must be flushed first.
bool SyncFile(std::FILE* f) { return fflush(f) == 0 && fsync(fileno(f)) == 0; }

std::tm LocalTm(int64_t seconds) {
    std::tm tm{};
    std::time_t t = static_cast<std::time_t>(seconds);
    localtime_r(&t, &tm);
    return tm;
}

// Takes a copy because mktime normalizes the structure it is given.
int64_t FromLocalTm(std::tm tm) { return static_cast<int64_t>(mktime(&tm)); }

std::string SelfDir() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Anchor), &info) || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    // Links are resolved so that the directory is that of the real library file; if this fails,
    // the loader's name is used.
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        free(real);
    }
    size_t slash = path.rfind('/');
    // For "/x.so" the result is empty, and Join still forms a path directly under the root.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

void PinSelf() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Anchor), &info) || !info.dli_fname) return;
    // The handle is kept for good; RTLD_NODELETE makes every later dlclose harmless.
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

ModuleRef::ModuleRef(const void* code) {
    struct link_map* map;
    void* base;
    if (!code || !Locate(code, map, base)) return;
    // No handle is kept in this case, so the destructor has nothing to close.
    if (map == MainMap()) {
        m_held = true;  // the program itself is never unloaded
        return;
    }
    NameAt path{reinterpret_cast<uintptr_t>(code), {}};
    dl_iterate_phdr(CopyName, &path);
    if (!path.found || path.name.empty()) return;
    // RTLD_NOLOAD yields null when the object is already gone, instead of loading it afresh.
    void* handle = dlopen(path.name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return;
    // The object may have been unloaded and another loaded under the same
    // name between the look-up and the reference: only the same mapping counts.
    struct link_map* again;
    void* againBase;
    struct link_map* held = nullptr;
    // The address must resolve to the same map and base as before, and the handle must refer to
    // that map too; otherwise the reference just taken is given back.
    if (!Locate(code, again, againBase) || again != map || againBase != base ||
        dlinfo(handle, RTLD_DI_LINKMAP, &held) != 0 || held != map) {
        dlclose(handle);
        return;
    }
    m_handle = handle;
    m_held = true;
}

ModuleRef::~ModuleRef() {
    if (m_handle) dlclose(m_handle);
}

}  // namespace lumio::os

__attribute__((destructor)) static void LumioUnload() { LumioShutdown(); }
