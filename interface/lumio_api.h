/*
 * lumio_api.h - the fax client library's interface (lumioCLIB.dll), as the
 * module calls it: every entry point's function type and every record it
 * answers with. The module, the tests' double and the bundled stand-in all
 * include this one header, so a drift between them fails to compile.
 *
 * All entry points use the C calling convention with 32-bit arguments on
 * Win32. Records are returned by value: the compiler passes the hidden answer
 * address (first argument) and the callee returns it, on i686 MS and x86-64
 * SysV alike.
 */
#ifndef LUMIO_API_H
#define LUMIO_API_H

#include <stddef.h>

#if defined(_WIN32)
#define LUMIO_CALL __cdecl
#else
#define LUMIO_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Answer of fn_x_bind; the module reads nothing of it. */
typedef struct tag_FAX_BIND_RESULT {
    unsigned char raw[2312];
} tag_FAX_BIND_RESULT;

/* Answer of fn_x_submit and fn_x_resubmit. */
typedef struct tag_FAX_SUBMIT_RESULT {
    int nMsgId;
    int nJobId;
    int nJobType;
    int nPages;
    int nResultCode; /* 0 = accepted */
} tag_FAX_SUBMIT_RESULT;

enum { LUMIO_LIST_ITEMS = 32, LUMIO_ITEM_SIZE = 128 };

/* Answer of fn_x_joblist, fn_x_mbnnew and fn_x_mbnlist. */
typedef struct tag_FAX_LIST_RESULT {
    int nResultCode;
    int nCount;
    char szItem[LUMIO_LIST_ITEMS][LUMIO_ITEM_SIZE];
    int nReserved;
} tag_FAX_LIST_RESULT;

/* Answer of fn_x_jobinfo (and, of which only nResultCode is read, fn_x_statusd). */
typedef struct tag_FAX_JOBINFO_RESULT {
    int nMsgId;
    int nJobId;
    int nSubJobId;
    int nJobType;
    int nReportType;
    int nResultCode;
    int nResultCnt;
    char szText[504];
} tag_FAX_JOBINFO_RESULT;

/* The callbacks handed to fn_x_bind; both always return 1. */
typedef int(LUMIO_CALL* FaxSendDetailCallbackFn)(const char* szJobType, int nJobId, int nSubJobId,
                                                 const char* szDestAddr, int nRetCode, const char* szStartTime,
                                                 const char* szEndTime, int nDuration, int nPages, int nFee,
                                                 const char* szDownFile, const char* szRecvId);
typedef int(LUMIO_CALL* FaxRecvDetailCallbackFn)(const char* szMbnNo, int nJobId, int nSubJobId,
                                                 const char* szSndAddr, int nRetCode, const char* szStartTime,
                                                 const char* szEndTime, int nDuration, int nPages, int nFee,
                                                 int nReserved, const char* szDownFile, int nMsgId);

typedef tag_FAX_BIND_RESULT(LUMIO_CALL* fn_x_bind_t)(int nBindValue1, const char* szUserId, int nBindValue2,
                                                     const char* szSessionId, FaxSendDetailCallbackFn pfnSend,
                                                     FaxRecvDetailCallbackFn pfnRecv, int* pnBindResult);
typedef int(LUMIO_CALL* fn_x_unbind_t)(const char* szUserId, int* pnResult);

/* The 23 values of a submission, in the library's order, then the result int. */
typedef tag_FAX_SUBMIT_RESULT(LUMIO_CALL* fn_x_submit_t)(
    int nMsgId, int nJobType, int nFixed34, const char* szUserId, const char* szSessionId, const char* szSubject,
    int nSubmitKind, const char* szTime1, const char* szTime2, const char* szEmpty10, const char* szEmpty11,
    int nZero12, int nZero13, const char* szEmpty14, int nDestCount, const char* szDestAddr,
    const char* szEmpty17, const char* szEmpty18, int nOne19, const char* szFilePath, int nFeeType,
    int nZero22, int nZero23, int* pnResult);
typedef tag_FAX_SUBMIT_RESULT(LUMIO_CALL* fn_x_resubmit_t)(const char* szUserId, int nJobId, int nSubJobId,
                                                           int* pnResult);
typedef int(LUMIO_CALL* fn_x_cancel_t)(int nJobId, int nSubJobId, int* pnResult);

typedef tag_FAX_LIST_RESULT(LUMIO_CALL* fn_x_joblist_t)(const char* szStartTime, const char* szEndTime,
                                                        int nPageLines, int nPageIndex, int* pnResult);
typedef tag_FAX_LIST_RESULT(LUMIO_CALL* fn_x_mbnnew_t)(const char* szStartTime, const char* szEndTime,
                                                       int nPageLines, int nPageIndex, int* pnResult);
/* The range of fn_x_mbnlist is two 32-bit values, passed through as the host gave them. */
typedef tag_FAX_LIST_RESULT(LUMIO_CALL* fn_x_mbnlist_t)(int nStartTime, int nEndTime, int nPageLines,
                                                        int nPageIndex, int* pnResult);
typedef tag_FAX_JOBINFO_RESULT(LUMIO_CALL* fn_x_statusd_t)(const char* szUserId, int nJobId, int nSubJobId,
                                                           int* pnResult);
typedef tag_FAX_JOBINFO_RESULT(LUMIO_CALL* fn_x_jobinfo_t)(const char* szUserId, int nJobId, int* pnResult);
typedef int(LUMIO_CALL* fn_x_mbninfo_t)(int nMbnArg, int* pnRetCode);
typedef int(LUMIO_CALL* fn_x_config_t)(int nUseInfoMail, const char* szMail, int nUseInfoSms, const char* szSms,
                                       int nUseInfoMobile, const char* szMobile, int* pnRetCode);

#ifdef __cplusplus
}

static_assert(sizeof(tag_FAX_BIND_RESULT) == 2312, "bind answer");
static_assert(sizeof(tag_FAX_SUBMIT_RESULT) == 20, "submit answer");
static_assert(offsetof(tag_FAX_SUBMIT_RESULT, nResultCode) == 16, "submit answer");
static_assert(sizeof(tag_FAX_LIST_RESULT) == 4108, "list answer");
static_assert(offsetof(tag_FAX_LIST_RESULT, szItem) == 8, "list answer");
static_assert(offsetof(tag_FAX_LIST_RESULT, nReserved) == 4104, "list answer");
static_assert(sizeof(tag_FAX_JOBINFO_RESULT) == 532, "jobinfo answer");
static_assert(offsetof(tag_FAX_JOBINFO_RESULT, nResultCode) == 20, "jobinfo answer");
static_assert(offsetof(tag_FAX_JOBINFO_RESULT, szText) == 28, "jobinfo answer");
#endif

#endif /* LUMIO_API_H */
