#include "client/client.h"

#include "log/fax_log.h"

namespace ravofax {

CVelomaFaxClient* g_pFaxClient = nullptr;

namespace {
constexpr const char* kInitLog = "CVelomaFaxClient::InitVelomaFax";
constexpr const char* kExitLog = "CVelomaFaxClient::ExitVelomaFax";
constexpr const char* kLibFile = "lumioCLIB.dll";
constexpr const char* kConfFile = "lumio.conf";
}  // namespace

CVelomaFaxClient::CVelomaFaxClient() = default;

CVelomaFaxClient::~CVelomaFaxClient() {
    if (g_pFaxLog) g_pFaxLog->Shutdown();
    VelomaFaxLogout();
    m_lstSendDetail.Clear();
    m_lstRecvDetail.Clear();
    m_lstDestAddr.clear();
}

void CVelomaFaxClient::SetLastErrorCode(int code) noexcept {
    m_nLastErrorCode = code;
    m_strLastErrorMsg = ErrorMessage(code);
}

void CVelomaFaxClient::BeginOp(const char* logName, int line) {
    SetLastErrorCode(kErrNone);
    WriteLog(logName, line, "");
}

bool CVelomaFaxClient::RequireLib(const char* logName, int line, const char* failText) {
    if (m_hFaxLib) return true;
    if (failText) WriteLog(logName, line, "%s", failText);
    SetLastErrorCode(kErrNotInitialized);
    return false;
}

bool CVelomaFaxClient::RequireArgs(bool present, const char* logName, int line, const char* failText) {
    if (present) return true;
    if (failText) WriteLog(logName, line, "%s", failText);
    SetLastErrorCode(kErrParameter);
    return false;
}

bool CVelomaFaxClient::RequireLogin(const char* logName, int line, const char* failText) {
    if (m_bLogin) return true;
    if (failText) WriteLog(logName, line, "%s", failText);
    SetLastErrorCode(kErrNotLoggedIn);
    return false;
}

void CVelomaFaxClient::ExitVelomaFax() {
    ClearDestAddr();
    if (m_hFaxLib) {
        platform::FreeLib(m_hFaxLib);
        m_hFaxLib = nullptr;
    }
    WriteLog(kExitLog, __LINE__, "");
    WriteLog(kExitLog, __LINE__, "[EXIT VELOMAFAX]");
}

int CVelomaFaxClient::InitVelomaFax(const char* szFaxLibDir) {
    ExitVelomaFax();

    std::string libPath, confPath;
    // An empty name is the current directory, as a null one: appending the
    // separator to it would name the root of the file system (of the current
    // drive on Windows), which other users may be able to write.
    if (szFaxLibDir && *szFaxLibDir) {
        m_strFaxLibDir = szFaxLibDir;
        libPath = m_strFaxLibDir + platform::kPathSep + kLibFile;
        confPath = m_strFaxLibDir + platform::kPathSep + kConfFile;
    } else {
        // The tests look in the current directory, and so does the load: a
        // bare name would let the system's search order pick another DLL.
        // A current directory without a readable name is still ".", never
        // the root that an empty name would make of the path.
        m_strFaxLibDir = platform::CurrentDirectory();
        const std::string base = m_strFaxLibDir.empty() ? std::string(".") : m_strFaxLibDir;
        libPath = base + platform::kPathSep + kLibFile;
        confPath = base + platform::kPathSep + kConfFile;
    }

    SetLastErrorCode(kErrNone);
    WriteLog(kInitLog, __LINE__, "");

    if (!platform::PathExists(confPath)) {
        WriteLog(kInitLog, __LINE__, "[INIT VELOMAFAX] CONF FILE NOT FOUND");
        SetLastErrorCode(kErrConfNotFound);
        return 0;
    }
    if (!platform::PathExists(libPath)) {
        WriteLog(kInitLog, __LINE__, "[INIT VELOMAFAX] lumCLIB.dll FILE NOT FOUND");
        SetLastErrorCode(kErrLibNotFound);
        return 0;
    }
    m_hFaxLib = platform::LoadLib(libPath);
    if (!m_hFaxLib) {
        WriteLog(kInitLog, __LINE__, "[INIT VELOMAFAX] lumCLIB.dll NOT LOADED");
        SetLastErrorCode(kErrLibNotLoaded);
        return 0;
    }
    WriteLog(kInitLog, __LINE__, "[INIT VELOMAFAX OK]");
    return 1;
}

void CVelomaFaxClient::VelomaFaxDebug(int nDebug) {
    m_nDebug = nDebug;
    if (!g_pFaxLog) return;
    // What can fail comes first: a switch that fails leaves the log as it was.
    // A current directory without a readable name gives the log no place
    // (an empty name would put it at the root): its lines are dropped.
    std::string base = m_strFaxLibDir.empty() ? platform::CurrentDirectory() : m_strFaxLibDir;
    std::string dir = base.empty() ? std::string() : base + platform::kPathSep + kLogDirName;
    g_pFaxLog->Suspend(true);
    if (!dir.empty()) platform::CreateDir(dir);
    g_pFaxLog->Suspend(false);
    g_pFaxLog->OpenLog(dir, nDebug);
}

}  // namespace ravofax
