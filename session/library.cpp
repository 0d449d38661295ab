// Loading and unloading the fax client library, and the log switch, whose
// directory follows the library's.
#include "client/operation.h"
#include "log/fax_log.h"
#include "session/session.h"
#include "submit/submit.h"

namespace ravofax::session {

namespace {
constexpr const char* kLibFile = "lumioCLIB.dll";
constexpr const char* kConfFile = "lumio.conf";
}  // namespace

void ExitVelomaFax(CVelomaFaxClient& c) {
    static constexpr Logger log("CVelomaFaxClient::ExitVelomaFax");
    submit::ClearDestAddr(c);
    if (platform::LibHandle lib = c.FaxLib()) {
        platform::FreeLib(lib);
        c.SetFaxLib(nullptr);
    }
    log("");
    log("[EXIT VELOMAFAX]");
}

int InitVelomaFax(CVelomaFaxClient& c, const char* szFaxLibDir) {
    ExitVelomaFax(c);

    // An empty name is the current directory, as a null one: appending the
    // separator to it would name the root of the file system (of the current
    // drive on Windows), which other users may be able to write. Both files
    // are then looked for, and the library loaded, by the current
    // directory's full name: a bare name would let the system's search order
    // pick another DLL. A current directory without a readable name is still
    // ".", never the root that an empty name would make of the path.
    c.SetFaxLibDir(szFaxLibDir && *szFaxLibDir ? std::string(szFaxLibDir) : platform::CurrentDirectory());
    const std::string base = c.FaxLibDir().empty() ? std::string(".") : c.FaxLibDir();
    const std::string libPath = base + platform::kPathSep + kLibFile;
    const std::string confPath = base + platform::kPathSep + kConfFile;

    // "lumCLIB.dll" is the name hosts' log parsers have always seen: it stays.
    static constexpr OperationTexts kTexts{.name = "CVelomaFaxClient::InitVelomaFax"};
    Operation op(c, kTexts);
    if (!platform::PathExists(confPath))
        return op.Refuse(RAVOFAX_ERR_CONF_NOT_FOUND, "[INIT VELOMAFAX] CONF FILE NOT FOUND");
    if (!platform::PathExists(libPath))
        return op.Refuse(RAVOFAX_ERR_LIB_NOT_FOUND, "[INIT VELOMAFAX] lumCLIB.dll FILE NOT FOUND");
    c.SetFaxLib(platform::LoadLib(libPath));
    if (!c.FaxLib()) return op.Refuse(RAVOFAX_ERR_LIB_NOT_LOADED, "[INIT VELOMAFAX] lumCLIB.dll NOT LOADED");
    op("[INIT VELOMAFAX OK]");
    return 1;
}

void Debug(CVelomaFaxClient& c, int nDebug) {
    c.SetDebug(nDebug);
    if (!g_pFaxLog) return;
    // What can fail comes first: a switch that fails leaves the log as it was.
    // A current directory without a readable name gives the log no place
    // (an empty name would put it at the root): its lines are dropped.
    std::string base = c.FaxLibDir().empty() ? platform::CurrentDirectory() : c.FaxLibDir();
    std::string dir = base.empty() ? std::string() : base + platform::kPathSep + kLogDirName;
    g_pFaxLog->Suspend(true);
    if (!dir.empty()) platform::CreateDir(dir);
    g_pFaxLog->Suspend(false);
    g_pFaxLog->OpenLog(dir, nDebug);
}

}  // namespace ravofax::session
