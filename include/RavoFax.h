/*
 * RavoFax.h - the host's interface to the RavoFax fax module.
 *
 * RavoFax.dll (32-bit Windows) and libRavoFax.so (Linux) export 30 plain C
 * functions. Every text is a NUL-terminated CP949 string; every record below
 * is laid out byte for byte as the module writes it (little-endian, 32-bit
 * integers, natural alignment).
 *
 * Results: a function that can fail returns 1 for success and 0 for failure;
 * the reason is read with VelomaFaxLastErrorCode / VelomaFaxLastErrorMsg.
 * The host's variables and records are written only on success.
 *
 * Threads: call the module from one host thread at a time. Send results and
 * received faxes arrive on the fax client library's threads and are announced
 * by posting the registered message to the registered window: wParam 0,
 * lParam the position of the stored record.
 *
 * Compiles as C89 and as C++.
 */
#ifndef RAVOFAX_H
#define RAVOFAX_H

#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#define RAVOFAX_CALL __cdecl
#if defined(RAVOFAX_BUILDING) || defined(RAVOFAX_STATIC)
#define RAVOFAX_API
#else
#define RAVOFAX_API __declspec(dllimport)
#endif
typedef HWND RavoFaxWnd;
#else
#define RAVOFAX_CALL
#if defined(RAVOFAX_BUILDING)
#define RAVOFAX_API __attribute__((visibility("default")))
#else
#define RAVOFAX_API
#endif
/* Off Windows a "window" is an object of the host's: posting a message calls
   its post function (from any thread). The host owns the object and its queue. */
struct RavoFaxWindow {
    void (*post)(struct RavoFaxWindow* self, unsigned int uMsg, uintptr_t wParam, intptr_t lParam);
};
typedef struct RavoFaxWindow* RavoFaxWnd;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Position of a stored event record: a nonzero 32-bit value. */
typedef uintptr_t RAVOFAX_POS;

/* One destination, 70 bytes, no padding. */
typedef struct tag_FAX_DEST_ADDR {
    char szName[50];
    char szFaxNumber[20];
} tag_FAX_DEST_ADDR;

/* List records: a count and an array allocated by the module; give the array
   back with VelomaFreeList. */
typedef struct tag_FAX_DEST_ADDR_LIST {
    int nCount;
    tag_FAX_DEST_ADDR* pDestAddr;
} tag_FAX_DEST_ADDR_LIST;

/* One sent job, 388 bytes. */
typedef struct tag_FAX_JOBID_INFO {
    int nJobId;
    int nSubJobId;
    char szSubject[256];
    char szSendTime[20];
    char szFaxNum[20];
    char szFeeNum[20];
    char szName[50];
    int nResult;
    int nCurNo;
    int nTotal;
} tag_FAX_JOBID_INFO;

typedef struct tag_FAX_JOBID_LIST {
    int nCount;
    tag_FAX_JOBID_INFO* pJobIdInfo;
} tag_FAX_JOBID_LIST;

/* Status of one job, 316 bytes. */
typedef struct tag_FAX_JOB_STATUS_INFO {
    int nMsgId;
    int nJobId;
    int nSubJobId;
    int nJobType;
    int nReportType;
    int nResultCode;
    int nResultCnt;
    char szSubject[256];
    char szSendTime[20];
    int nTotalCnt;
    int nSuccessCnt;
    int nErrorCnt;
} tag_FAX_JOB_STATUS_INFO;

/* One received fax in the mailbox, 80 bytes. */
typedef struct tag_FAX_MBN_INFO {
    int nMsgId;
    char szSendNum[20];
    char szRecvNum[20];
    char szRecvTime[20];
    int nPages;
    int bIsOpen;
    int nCurrentNo;
    int nTotalNo;
} tag_FAX_MBN_INFO;

typedef struct tag_FAX_MBN_INFO_LIST {
    int nCount;
    tag_FAX_MBN_INFO* pMbnInfo;
} tag_FAX_MBN_INFO_LIST;

/* One send result, 664 bytes. */
typedef struct tag_FAX_SEND_DETAIL_INFO {
    int nJobType;
    int nJobId;
    int nSubJobId;
    char szDestAddr[64];
    int nRetCode;
    char szStartTime[20];
    char szEndTime[20];
    int nDuration;
    int nPages;
    int nFee;
    char szRecvFile[512];
    char szRecvId[20];
} tag_FAX_SEND_DETAIL_INFO;

/* One received fax, 648 bytes. */
typedef struct tag_FAX_RECV_DETAIL_INFO {
    int nMbnNo;
    int nJobId;
    int nSubJobId;
    char szSndAddr[64];
    int nRetCode;
    char szStartTime[20];
    char szEndTime[20];
    int nDuration;
    int nPages;
    int nFee;
    char szRecvFile[512];
    int nMsgId;
} tag_FAX_RECV_DETAIL_INFO;

/* Library and session. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxInit(const char* szFaxLibDir);
RAVOFAX_API int RAVOFAX_CALL VelomaIsInit(void);
RAVOFAX_API void RAVOFAX_CALL VelomaFaxExit(void);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxLogin(int nBindValue1, int nBindValue2, const char* szUserId,
                                            const char* szSessionId);
RAVOFAX_API void RAVOFAX_CALL VelomaFaxLogout(void);

/* Submission. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxSend(int nMsgId, int nJobType, int nFeeType, const char* szSubject,
                                           const char* szFilePath, int* pnRetMsgId, int* pnRetJobId,
                                           int* pnRetJobType, int* pnRetPages);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxReserve(int nMsgId, int nJobType, int nFeeType, const char* szSubject,
                                              const char* szFilePath, const char* szReserveTime,
                                              int* pnRetMsgId, int* pnRetJobId, int* pnRetJobType,
                                              int* pnRetPages);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxCancel(int nJobId, int nSubJobId);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxReSend(int nJobId, int nSubJobId);

/* Queries. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxJobList(int nPageLines, int nPageIndex, const char* szStartTime,
                                              const char* szEndTime, tag_FAX_JOBID_LIST* pJobIdList);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxJobInfo(int nJobId, int nSubJobId);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxJobStatusInfo(int nJobId, tag_FAX_JOB_STATUS_INFO* pJobStatusInfo);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxMbnInfo(int nMbnArg);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxMbnNew(int nPageLines, int nPageIndex, const char* szStartTime,
                                             const char* szEndTime, tag_FAX_MBN_INFO_LIST* pMbnInfoList);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxMbnList(int nPageLines, int nPageIndex, int nStartTime, int nEndTime,
                                              tag_FAX_MBN_INFO_LIST* pMbnInfoList);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxConfig(int nUseInfoMail, const char* szMail, int nUseInfoSms,
                                             const char* szSms, int nUseInfoMobile, const char* szMobile);
/* pList: any of the three list records; frees its array and nulls it. */
RAVOFAX_API void RAVOFAX_CALL VelomaFreeList(void* pList);

/* Destination list. */
RAVOFAX_API int RAVOFAX_CALL VelomaAddFaxNumber(const char* szName, const char* szFaxNumber);
RAVOFAX_API int RAVOFAX_CALL VelomaClearFaxNumber(void);
RAVOFAX_API int RAVOFAX_CALL VelomaGetFaxNumbers(tag_FAX_DEST_ADDR_LIST* pDestAddrList);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxGetNumberCount(void);

/* Events. */
RAVOFAX_API void RAVOFAX_CALL VelomaFaxSendEvent(RavoFaxWnd hWnd, unsigned int uMsg);
RAVOFAX_API void RAVOFAX_CALL VelomaFaxRecvEvent(RavoFaxWnd hWnd, unsigned int uMsg);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxSendDetailInfo(RAVOFAX_POS posDetail, tag_FAX_SEND_DETAIL_INFO* pSendDetailInfo);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxRecvDetailInfo(RAVOFAX_POS posDetail, tag_FAX_RECV_DETAIL_INFO* pRecvDetailInfo);
RAVOFAX_API void RAVOFAX_CALL VelomaFaxRmvSendDetail(RAVOFAX_POS posDetail);
RAVOFAX_API void RAVOFAX_CALL VelomaFaxRmvRecvDetail(RAVOFAX_POS posDetail);

/* Errors and diagnostics. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxLastErrorCode(void);
RAVOFAX_API const char* RAVOFAX_CALL VelomaFaxLastErrorMsg(void);
RAVOFAX_API void RAVOFAX_CALL VelomaFaxDebug(int nDebug);

#ifdef __cplusplus
}
#endif

#endif /* RAVOFAX_H */
