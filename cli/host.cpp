/*
 * Takes the module through a fixed sequence: Init loads the library, Open calls Init and then logs
 * in, and Listen points the module's events at a window. A flag is set once a stage has succeeded,
 * and the destructor reads these flags, so a Host abandoned by an exception halfway undoes just
 * what it reached. Module calls report trouble through their return value, which ModuleFailure
 * turns into an exception carrying an exit code, the module's message and a hint.
 */
#include "host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "RavoFax.h"
#include "encoding.h"
#include "os.h"

namespace fs = std::filesystem;

namespace cli {

namespace {
// The module hands these to the fax client library's bind unread.
constexpr int kBindValue1 = 0;
constexpr int kBindValue2 = 0;

// The bundled stand-in carries this text; the service's own library never would.
constexpr std::string_view kStandInMark = "RavoFax stand-in: simulation, no fax leaves this machine";
}  // namespace

std::string DefaultLibDir() {
    // In the build tree the stand-in has a folder of its own; an installed
    // Linux tree keeps it under lib/; in the Windows package it lies beside
    // the program.
    const fs::path dir = os::PathOf(os::ProgramDir());
    // The first candidate that is an existing directory wins, so standin beside the program goes
    // ahead of the path set at build time. With no candidate present the program's own folder is
    // returned.
    std::vector<fs::path> candidates{dir / "standin"};
#if defined(RAVOFAX_STANDIN_RELDIR)
    candidates.push_back((dir / RAVOFAX_STANDIN_RELDIR).lexically_normal());
#endif
    for (const fs::path& c : candidates) {
        // With an error code passed in, is_directory does not throw; a folder that cannot be
        // examined counts as absent.
        std::error_code ec;
        if (fs::is_directory(c, ec)) return os::Utf8Of(c);
    }
    return os::Utf8Of(dir);
}

std::string AbsolutePath(const std::string& utf8) {
    std::error_code ec;
    fs::path p = fs::absolute(os::PathOf(utf8), ec);
    if (ec) return utf8;
    p = p.lexically_normal();
    std::string s = os::Utf8Of(p);
    // The module adds its own separator before the file names.
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\') && !(s.size() == 3 && s[1] == ':')) s.pop_back();
    return s;
}

// Searches the raw bytes of lumioCLIB.dll instead of loading it. A file that cannot be opened
// gives false, the same answer as a file without the mark.
bool IsStandIn(const std::string& libDir) {
    std::ifstream in(os::PathOf(libDir) / "lumioCLIB.dll", std::ios::binary);
    if (!in) return false;
    // Read in blocks that overlap by the mark's length, so it is found across a border.
    std::vector<char> buf(1 << 20);
    size_t kept = 0;
    for (;;) {
        in.read(buf.data() + kept, static_cast<std::streamsize>(buf.size() - kept));
        const size_t n = kept + static_cast<size_t>(in.gcount());
        // No new bytes came, and the carried-over tail is too short to hold the mark.
        if (n == kept) return false;
        if (std::string_view(buf.data(), n).find(kStandInMark) != std::string_view::npos) return true;
        // A short last block sets the stream's fail state, but it has been searched by now, so the
        // loop can end.
        if (!in) return false;
        // A mark cut by the border has at most its length less one in the earlier block. For the
        // 56-byte mark, 55 bytes move to the front and the next read fills in behind them.
        kept = std::min(n, kStandInMark.size() - 1);
        std::memmove(buf.data(), buf.data() + n - kept, kept);
    }
}

// Dropping each carriage return and turning each newline into a blank makes a CR LF pair one
// blank, not two.
std::string LastMessage() {
    std::string msg = Cp949ToUtf8(VelomaFaxLastErrorMsg());
    std::string out;
    for (char c : msg) {
        if (c == '\r') continue;
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

// Reads the module's last error, so call it straight after the failed call, before another module
// call can change that state.
Failure ModuleFailure(const std::string& what, const std::string& libDir) {
    const int code = VelomaFaxLastErrorCode();
    std::string hint;
    // Refused is the starting value; the cases about loading the library change it to setup. A
    // code not listed keeps refused and gets an empty hint.
    int exit = kExitRefused;
    switch (code) {
        case RAVOFAX_ERR_CONF_NOT_FOUND:
            exit = kExitSetup, hint = "check --lib: lumio.conf was not found in " + libDir;
            break;
        case RAVOFAX_ERR_LIB_NOT_FOUND:
            exit = kExitSetup, hint = "check --lib: lumioCLIB.dll was not found in " + libDir;
            break;
        case RAVOFAX_ERR_LIB_NOT_LOADED:
            exit = kExitSetup;
            hint = "check --lib: lumioCLIB.dll in " + libDir + " could not be loaded (built for another system?)";
            break;
        case RAVOFAX_ERR_NOT_INITIALIZED:
            exit = kExitSetup, hint = "the fax client library is not loaded";
            break;
        case RAVOFAX_ERR_FUNCTION_NOT_FOUND:
            exit = kExitSetup;
            hint = "the fax client library in " + libDir + " lacks a function this command needs";
            break;
        case RAVOFAX_ERR_AUTH:
            hint = "check --user or RAVOFAX_USER";
            break;
        case RAVOFAX_ERR_PASSWORD:
            hint = "check --session or RAVOFAX_SESSION";
            break;
        case RAVOFAX_ERR_SUSPENDED:
            hint = "the account is suspended";
            break;
        case RAVOFAX_ERR_BALANCE:
            hint = "the account's balance is too low for this fax";
            break;
        case RAVOFAX_ERR_NO_DATA:
            hint = "no such job or mailbox item";
            break;
        case RAVOFAX_ERR_ATTACHMENT:
            hint = "the service could not take the document given with --file";
            break;
        case RAVOFAX_ERR_FILE_NOT_EXIST:
            hint = "check --file";
            break;
        case RAVOFAX_ERR_DATE:
            hint = "check --at";
            break;
        default:
            break;
    }
    return Failure(exit, what, code, LastMessage(), hint);
}

// The exception names the field and not its text, because Open sends the session id through here
// and that must not be shown.
std::string ToModule(const std::string& utf8, const char* field) {
    std::string out;
    if (!Utf8ToCp949(utf8, out))
        throw Failure(kExitUsage, std::string(field) + " has characters that CP949 cannot write");
    return out;
}

Host::Host(const Settings& s, const Output& out) : m_s(s), m_out(out) {}

// The order matters: events are withdrawn first, and logout still needs the loaded library, so
// VelomaFaxExit comes last.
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
    if (!Utf8ToNativePath(m_s.lib, dir))
        throw Failure(kExitUsage, "--lib " + m_s.lib + " cannot be named in this system's code page");
    if (!VelomaFaxInit(dir.c_str()) || !VelomaIsInit())
        throw ModuleFailure("cannot load the fax client library", m_s.lib);
    // Set before the notice and the log switch, so that an exception from there on still unloads
    // the library.
    m_init = true;
    if (IsStandIn(m_s.lib)) m_out.Notice("simulation: no fax leaves this machine (the stand-in in " + m_s.lib + ")");
    // The log lands in FAX_LOG under the library's directory.
    if (m_s.log) VelomaFaxDebug(1);
}

// Missing or unconvertible credentials are reported before Init, so such a mistake does not load
// the library.
void Host::Open() {
    if (m_s.user.empty()) throw Failure(kExitUsage, "no user: give --user or set RAVOFAX_USER");
    if (m_s.session.empty()) throw Failure(kExitUsage, "no session id: set RAVOFAX_SESSION (or give --session)");
    const std::string user = ToModule(m_s.user, "--user");
    const std::string session = ToModule(m_s.session, "the session id");
    Init();
    if (!VelomaFaxLogin(kBindValue1, kBindValue2, user.c_str(), session.c_str()))
        throw ModuleFailure("login as " + m_s.user + " failed", m_s.lib);
    m_login = true;
}

// The module holds the window's handle until the destructor withdraws it, so the window must
// outlive this Host.
void Host::Listen(EventWindow& w, bool sendResults, bool received) {
    if (!w.Handle()) throw Failure(kExitSetup, "cannot create the window for the module's messages");
    if (sendResults) VelomaFaxSendEvent(w.Handle(), kSendResultMsg);
    if (received) VelomaFaxRecvEvent(w.Handle(), kReceivedMsg);
    m_listening = true;
}

}  // namespace cli
