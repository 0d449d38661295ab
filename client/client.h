// CVelomaFaxClient: the one object that holds all state of the module.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "RavoFax.h"
#include "client/error_table.h"
#include "interface/lumio_api.h"
#include "events/event_store.h"
#include "log/fax_log.h"
#include "platform/platform.h"
#include "submit/dest_list.h"

namespace ravofax {

class CVelomaFaxClient {
public:
    CVelomaFaxClient();
    ~CVelomaFaxClient();
    CVelomaFaxClient(const CVelomaFaxClient&) = delete;
    CVelomaFaxClient& operator=(const CVelomaFaxClient&) = delete;

    // Library loading.
    int InitVelomaFax(const char* szFaxLibDir);
    void ExitVelomaFax();

    // Session.
    int VelomaFaxLogin(int nBindValue1, int nBindValue2, const char* szUserId, const char* szSessionId);
    void VelomaFaxLogout();

    // Last error.
    void SetLastErrorCode(int code) noexcept;
    int LastErrorCode() const { return m_nLastErrorCode; }
    const char* LastErrorMsg() const { return m_strLastErrorMsg; }

    // Destination list.
    int AddDestAddr(const char* szName, const char* szFaxNumber);
    int ClearDestAddr();
    int GetDestAddr(tag_FAX_DEST_ADDR_LIST* pDestAddrList);
    int DestAddrCount() const { return static_cast<int>(m_lstDestAddr.size()); }
    const DestAddrList& DestAddrs() const { return m_lstDestAddr; }

    // Submission.
    int VelomaFaxSend(int nMsgId, int nJobType, int nFeeType, const char* szSubject, const char* szFilePath,
                      int* pnRetMsgId, int* pnRetJobId, int* pnRetJobType, int* pnRetPages);
    int VelomaFaxReserve(int nMsgId, int nJobType, int nFeeType, const char* szSubject, const char* szFilePath,
                         const char* szReserveTime, int* pnRetMsgId, int* pnRetJobId, int* pnRetJobType,
                         int* pnRetPages);
    int VelomaFaxReSend(int nJobId, int nSubJobId);
    int VelomaFaxJobCancel(int nJobId, int nSubJobId);

    // Queries.
    int VelomaFaxJobList(int nPageLines, int nPageIndex, const char* szStartTime, const char* szEndTime,
                         tag_FAX_JOBID_LIST* pJobIdList);
    int GetJobIDInfo(tag_FAX_JOBID_INFO* pInfo, char* szJobInfo);
    int VelomaFaxJobInfo(int nJobId, int nSubJobId);
    int VelomaFaxJobStatusInfo(int nJobId, tag_FAX_JOB_STATUS_INFO* pJobStatusInfo);
    int GetJobStatusInfo(tag_FAX_JOB_STATUS_INFO* pInfo, char* szJobInfo);
    int VelomaFaxMbnNew(int nPageLines, int nPageIndex, const char* szStartTime, const char* szEndTime,
                        tag_FAX_MBN_INFO_LIST* pMbnInfoList);
    int VelomaFaxMbnList(int nPageLines, int nPageIndex, int nStartTime, int nEndTime,
                         tag_FAX_MBN_INFO_LIST* pMbnInfoList);
    int VelomaFaxMbnInfo(int nMbnArg);
    int GetMbnInfo(tag_FAX_MBN_INFO* pInfo, char* szMbnInfo);
    int VelomaFaxConfig(int nUseInfoMail, const char* szMail, int nUseInfoSms, const char* szSms,
                        int nUseInfoMobile, const char* szMobile);

    // Events (called from the library's threads).
    void VelomaFaxSendDetail(const char* szJobType, int nJobId, int nSubJobId, const char* szDestAddr,
                             int nRetCode, const char* szStartTime, const char* szEndTime, int nDuration,
                             int nPages, int nFee, const char* szDownFile, const char* szRecvId);
    void VelomaFaxRecvDetail(const char* szMbnNo, int nJobId, int nSubJobId, const char* szSndAddr,
                             int nRetCode, const char* szStartTime, const char* szEndTime, int nDuration,
                             int nPages, int nFee, const char* szDownFile, int nMsgId);
    void SetSendEvent(RavoFaxWnd hWnd, unsigned int uMsg);
    void SetRecvEvent(RavoFaxWnd hWnd, unsigned int uMsg);

    // Stored event records.
    int VelomaFaxSendDetailInfo(uint64_t posDetail, tag_FAX_SEND_DETAIL_INFO* pSendDetailInfo);
    int VelomaFaxRecvDetailInfo(uint64_t posDetail, tag_FAX_RECV_DETAIL_INFO* pRecvDetailInfo);
    void VelomaFaxRmvSendDetail(uint64_t posDetail);
    void VelomaFaxRmvRecvDetail(uint64_t posDetail);
    void RemoveAllSendDetailList();
    void RemoveAllRecvDetailList();

    // Log switch.
    void VelomaFaxDebug(int nDebug);

    bool IsInit() const { return m_hFaxLib != nullptr; }

private:
    // The shared frame of an operation that reaches the library. Each check
    // logs its text and sets its code when it fails, and answers false.
    // A null failText logs nothing for that check.
    void BeginOp(const char* logName, int line);
    bool RequireLib(const char* logName, int line, const char* failText);
    bool RequireArgs(bool present, const char* logName, int line, const char* failText);
    bool RequireLogin(const char* logName, int line, const char* failText);
    // Entry points are looked up at every use, never cached.
    template <class Fn>
    Fn LookUp(const char* entryName, const char* logName, int line, const char* failText) {
        Fn fn = reinterpret_cast<Fn>(platform::FindSymbol(m_hFaxLib, entryName));
        if (!fn) {
            if (failText) WriteLog(logName, line, "%s", failText);
            SetLastErrorCode(kErrFunctionNotFound);
        }
        return fn;
    }

public:
    // Members, in the order of the interface description.
    std::string m_strUserId;
    std::string m_strSessionId;
    int m_nBindValue1 = -1;
    int m_nBindValue2 = -1;
    int m_bLogin = 0;
    platform::LibHandle m_hFaxLib = nullptr;
    int m_nLastErrorCode = 0;
    // Points into the fixed message table: setting an error never allocates.
    const char* m_strLastErrorMsg = "";
    DestAddrList m_lstDestAddr;
    std::atomic<RavoFaxWnd> m_hSendEventWnd{nullptr};
    std::atomic<RavoFaxWnd> m_hRecvEventWnd{nullptr};
    std::atomic<unsigned int> m_uSendEventMsg{0};
    std::atomic<unsigned int> m_uRecvEventMsg{0};
    EventStore<tag_FAX_SEND_DETAIL_INFO> m_lstSendDetail{0};
    EventStore<tag_FAX_RECV_DETAIL_INFO> m_lstRecvDetail{1};
    std::string m_strFaxLibDir;
    int m_nDebug = 0;
};

// Alive from module start-up to shut-down.
extern CVelomaFaxClient* g_pFaxClient;

}  // namespace ravofax
