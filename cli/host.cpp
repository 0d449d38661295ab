#include "cli/host.h"

#include <filesystem>
#include <vector>

#include "RavoFax.h"
#include "cli/encoding.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace cli {

namespace {
// The module hands these to the fax client library's bind unread.
constexpr int kBindValue1 = 0;
constexpr int kBindValue2 = 0;

std::string Utf8Of(const fs::path& p) {
#if defined(_WIN32)
    return WideToUtf8(p.wstring());
#else
    return p.string();
#endif
}
}  // namespace

fs::path PathOf(const std::string& utf8) {
#if defined(_WIN32)
    return fs::path(Utf8ToWide(utf8));
#else
    return fs::path(utf8);
#endif
}

std::string ProgramDir() {
#if defined(_WIN32)
    std::vector<wchar_t> buf(32768);
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    return Utf8Of(fs::path(std::wstring(buf.data(), n)).parent_path());
#else
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : Utf8Of(exe.parent_path());
#endif
}

std::string DefaultLibDir() {
    // In the build tree the stand-in has a folder of its own; an installed
    // Linux tree keeps it under lib/; in the Windows package it lies beside
    // the program.
    const fs::path dir = PathOf(ProgramDir());
    std::vector<fs::path> candidates{dir / "standin"};
#if defined(RAVOFAX_STANDIN_RELDIR)
    candidates.push_back((dir / RAVOFAX_STANDIN_RELDIR).lexically_normal());
#endif
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::is_directory(c, ec)) return Utf8Of(c);
    }
    return Utf8Of(dir);
}

std::string AbsolutePath(const std::string& utf8) {
    std::error_code ec;
    fs::path p = fs::absolute(PathOf(utf8), ec);
    if (ec) return utf8;
    p = p.lexically_normal();
    std::string s = Utf8Of(p);
    // The module adds its own separator before the file names.
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\') && !(s.size() == 3 && s[1] == ':')) s.pop_back();
    return s;
}

bool IsRegularFile(const std::string& utf8) {
    std::error_code ec;
    return fs::is_regular_file(PathOf(utf8), ec);
}

bool IsDirectory(const std::string& utf8) {
    std::error_code ec;
    return fs::is_directory(PathOf(utf8), ec);
}

std::string LastMessage() {
    std::string msg = Cp949ToUtf8(VelomaFaxLastErrorMsg());
    std::string out;
    for (char c : msg) {
        if (c == '\r') continue;
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

Failure ModuleFailure(const std::string& what, const std::string& libDir) {
    const int code = VelomaFaxLastErrorCode();
    std::string hint;
    int exit = kExitRefused;
    switch (code) {
        case 3602:
            exit = kExitSetup, hint = "check --lib: lumio.conf was not found in " + libDir;
            break;
        case 3603:
            exit = kExitSetup, hint = "check --lib: lumioCLIB.dll was not found in " + libDir;
            break;
        case 3604:
            exit = kExitSetup;
            hint = "check --lib: lumioCLIB.dll in " + libDir + " could not be loaded (built for another system?)";
            break;
        case 3600:
            exit = kExitSetup, hint = "the fax client library is not loaded";
            break;
        case 3601:
            exit = kExitSetup;
            hint = "the fax client library in " + libDir + " lacks a function this command needs";
            break;
        case 25:
            hint = "check --user or RAVOFAX_USER";
            break;
        case 17:
            hint = "check --session or RAVOFAX_SESSION";
            break;
        case 9:
            hint = "the account is suspended";
            break;
        case 7:
            hint = "the account's balance is too low for this fax";
            break;
        case 18:
            hint = "no such job or mailbox item";
            break;
        case 20:
            hint = "check --file";
            break;
        case 35:
            hint = "check --at: YYYYMMDDhhmm";
            break;
        default:
            break;
    }
    return Failure(exit, what, code, LastMessage(), hint);
}

std::string ToModule(const std::string& utf8, const char* field) {
    std::string out;
    if (!Utf8ToCp949(utf8, out))
        throw Failure(kExitUsage, std::string(field) + " has characters that CP949 cannot write");
    return out;
}

Host::Host(const CommonOptions& opt) : m_opt(opt) {
    m_libDir = AbsolutePath(m_opt.lib.empty() ? DefaultLibDir() : m_opt.lib);
}

Host::~Host() {
    if (m_listening) {
        VelomaFaxSendEvent(nullptr, 0);
        VelomaFaxRecvEvent(nullptr, 0);
    }
    if (m_login) VelomaFaxLogout();
    if (m_init) VelomaFaxExit();
}

void Host::Init() {
    if (m_init) return;
    std::string dir;
    if (!Utf8ToNativePath(m_libDir, dir))
        throw Failure(kExitUsage, "--lib " + m_libDir + " cannot be named in this system's code page");
    if (!VelomaFaxInit(dir.c_str()) || !VelomaIsInit())
        throw ModuleFailure("cannot load the fax client library", m_libDir);
    m_init = true;
    // The log lands in FAX_LOG under the library's directory.
    if (m_opt.log) VelomaFaxDebug(1);
}

void Host::Open() {
    if (m_opt.user.empty()) throw Failure(kExitUsage, "no user: give --user or set RAVOFAX_USER");
    if (m_opt.session.empty()) throw Failure(kExitUsage, "no session id: set RAVOFAX_SESSION (or give --session)");
    const std::string user = ToModule(m_opt.user, "--user");
    const std::string session = ToModule(m_opt.session, "the session id");
    Init();
    if (!VelomaFaxLogin(kBindValue1, kBindValue2, user.c_str(), session.c_str()))
        throw ModuleFailure("login as " + m_opt.user + " failed", m_libDir);
    m_login = true;
}

void Host::Listen(EventWindow& w, bool sendResults, bool received) {
    if (!w.Handle()) throw Failure(kExitSetup, "cannot create the window for the module's messages");
    if (sendResults) VelomaFaxSendEvent(w.Handle(), kSendResultMsg);
    if (received) VelomaFaxRecvEvent(w.Handle(), kReceivedMsg);
    m_listening = true;
}

}  // namespace cli
