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
 * Compiles as C89 and as C++. On Windows it includes <windows.h> for HWND;
 * a program that defines RAVOFAX_NO_WINDOWS_H first gets the same handle
 * type (struct HWND__*, the HWND of <windows.h> with STRICT, its default)
 * without it.
 */
#ifndef RAVOFAX_H
#define RAVOFAX_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(RAVOFAX_NO_WINDOWS_H)
struct HWND__;
typedef struct HWND__* RavoFaxWnd;
#else
#include <windows.h>
typedef HWND RavoFaxWnd;
#endif
#define RAVOFAX_CALL __cdecl
#if defined(RAVOFAX_BUILDING) || defined(RAVOFAX_STATIC)
#define RAVOFAX_API
#else
#define RAVOFAX_API __declspec(dllimport)
#endif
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

/* The layouts below hold whatever packing the host compiles with. */
#pragma pack(push, 8)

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

#pragma pack(pop)

/*
 * Error codes left in the last error (VelomaFaxLastErrorCode). The module's
 * own are 3500 and up; every other code is the service's result code, stored
 * unchanged (those of the message table are named here; the service may send
 * others, which share the text of RAVOFAX_ERR_OTHER). Most calls clear the
 * last error first. Codes are never renumbered.
 *
 * Checks run in this order, the first failure decides: library loaded (3600),
 * required arguments (3501), logged in (3500), entry point found (3601), then
 * the service's result code.
 */
#define RAVOFAX_OK 0
/* The service's codes */
#define RAVOFAX_ERR_SOCKET_WRITE (-1)        /* socket write error */
#define RAVOFAX_ERR_SERVER_LINK 1            /* link with the server failed (also the code after a login) */
#define RAVOFAX_ERR_NO_SUBJECT 2             /* no subject */
#define RAVOFAX_ERR_DATA_LENGTH 3            /* data length error */
#define RAVOFAX_ERR_ATTACHMENT 4             /* attachment error */
#define RAVOFAX_ERR_DATA_CHECK 5             /* sending failed, data check failed */
#define RAVOFAX_ERR_QUEUE_FULL 6             /* the service's queue is full */
#define RAVOFAX_ERR_BALANCE 7                /* balance too low */
#define RAVOFAX_ERR_SUSPENDED 9              /* account suspended */
#define RAVOFAX_ERR_OTHER 16                 /* other error */
#define RAVOFAX_ERR_PASSWORD 17              /* wrong password */
#define RAVOFAX_ERR_NO_DATA 18               /* no such data */
#define RAVOFAX_ERR_FILE_NOT_EXIST 20        /* file does not exist */
#define RAVOFAX_ERR_NOT_CONNECTED 21         /* not connected to the server */
#define RAVOFAX_ERR_RESOURCES 22             /* resources exhausted */
#define RAVOFAX_ERR_NIGHT 23                 /* night time */
#define RAVOFAX_ERR_AUTH 25                  /* user id authentication error */
#define RAVOFAX_ERR_NO_FILE 32               /* no file */
#define RAVOFAX_ERR_CUSTOMER_FORMAT 33       /* customer format error */
#define RAVOFAX_ERR_OTHER_34 34              /* other error */
#define RAVOFAX_ERR_DATE 35                  /* date error */
#define RAVOFAX_ERR_CALLBACK_NUMBER 36       /* callback number error */
#define RAVOFAX_ERR_CALLBACK_URL 37          /* callback URL error */
#define RAVOFAX_ERR_TEXT_MESSAGE 38          /* text message error */
#define RAVOFAX_ERR_UPLOAD 39                /* file upload error */
#define RAVOFAX_ERR_REPLAY_COUNT 40          /* replay count failure */
#define RAVOFAX_ERR_ANNOUNCEMENT_TYPE 41     /* announcement type error */
#define RAVOFAX_ERR_HEADER_FILE 48           /* header file error */
#define RAVOFAX_ERR_TAIL_FILE 49             /* tail file error */
#define RAVOFAX_ERR_SENDER_LINK 97           /* link with the message sender failed */
#define RAVOFAX_ERR_OTHER_153 153            /* other error */
/* The module's own codes */
#define RAVOFAX_ERR_NOT_LOGGED_IN 3500       /* no session */
#define RAVOFAX_ERR_PARAMETER 3501           /* a required argument is null, or a text too long for its field */
#define RAVOFAX_ERR_ALREADY_LOGGED_IN 3502   /* a login while a session is open */
#define RAVOFAX_ERR_NOT_INITIALIZED 3600     /* no fax client library loaded */
#define RAVOFAX_ERR_FUNCTION_NOT_FOUND 3601  /* entry point missing in the library */
#define RAVOFAX_ERR_CONF_NOT_FOUND 3602      /* lumio.conf not found */
#define RAVOFAX_ERR_LIB_NOT_FOUND 3603       /* lumioCLIB.dll not found */
#define RAVOFAX_ERR_LIB_NOT_LOADED 3604      /* the library could not be loaded */
#define RAVOFAX_ERR_OUT_OF_MEMORY 3605       /* out of memory */
#define RAVOFAX_ERR_ALREADY_REGISTERED 3700  /* the destination is listed already */

/* --- Library and session --- */

/* Loads lumioCLIB.dll from szFaxLibDir (null or "": the current directory), where
   lumio.conf must also exist. Unloads a library loaded before and empties the
   destination list first. 1, or 0 with 3602, 3603 or 3604. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxInit(const char* szFaxLibDir);
/* 1 while a library is loaded, else 0. Touches nothing. */
RAVOFAX_API int RAVOFAX_CALL VelomaIsInit(void);
/* Empties the destination list and unloads the library; the session state,
   stored events and last error stay. */
RAVOFAX_API void RAVOFAX_CALL VelomaFaxExit(void);
/* Opens a session and hands the library the result callbacks. 1, or 0 with
   3501, 3502, 3601 or the service's refusal (e.g. 25). A successful login
   leaves last error 1: test the result, not the error. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxLogin(int nBindValue1, int nBindValue2, const char* szUserId,
                                            const char* szSessionId);
/* Closes the session (the library's result becomes the last error) and
   discards every stored event record of both lists. */
RAVOFAX_API void RAVOFAX_CALL VelomaFaxLogout(void);

/* --- Submission --- */

/* Sends szFilePath now to every entry of the destination list (which stays).
   On success (1) writes message id, job id, job type and pages through the
   four pointers; 0 with 3600, 3501 (null path), 3500, 3601 or the service's
   code, the pointers untouched. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxSend(int nMsgId, int nJobType, int nFeeType, const char* szSubject,
                                           const char* szFilePath, int* pnRetMsgId, int* pnRetJobId,
                                           int* pnRetJobType, int* pnRetPages);
/* As VelomaFaxSend, for the time szReserveTime (YYYYMMDDhhmm); null path or
   time gives 3501. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxReserve(int nMsgId, int nJobType, int nFeeType, const char* szSubject,
                                              const char* szFilePath, const char* szReserveTime,
                                              int* pnRetMsgId, int* pnRetJobId, int* pnRetJobType,
                                              int* pnRetPages);
/* Cancels a job; 1, or 0 with 3600, 3500, 3601 or the service's code. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxCancel(int nJobId, int nSubJobId);
/* Has the service send a job again; 1, or 0 as VelomaFaxCancel. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxReSend(int nJobId, int nSubJobId);

/* --- Queries --- */

/* One page (up to 32) of the jobs sent between the two times. On success (1)
   pJobIdList receives the count and a new array (give it back with
   VelomaFreeList), or count 0 and a null array for an empty page. 0 with 3600,
   3501 (null record), 3500, 3601, 3605 or the service's code; the record is
   then untouched. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxJobList(int nPageLines, int nPageIndex, const char* szStartTime,
                                              const char* szEndTime, tag_FAX_JOBID_LIST* pJobIdList);
/* 1 when the service reports the job with result 0, else 0 with its code. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxJobInfo(int nJobId, int nSubJobId);
/* Fills the status record from the service's answer (1 whatever result code
   the answer carries; it stands in nResultCode). 0 with 3600, 3501, 3500 or
   3601, the record untouched. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxJobStatusInfo(int nJobId, tag_FAX_JOB_STATUS_INFO* pJobStatusInfo);
/* One call of the library's mailbox-information entry point with nMbnArg. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxMbnInfo(int nMbnArg);
/* One page of the new received faxes between the two times; as VelomaFaxJobList. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxMbnNew(int nPageLines, int nPageIndex, const char* szStartTime,
                                             const char* szEndTime, tag_FAX_MBN_INFO_LIST* pMbnInfoList);
/* One page of the received faxes; the range is two 32-bit values passed on
   unchanged. As VelomaFaxJobList. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxMbnList(int nPageLines, int nPageIndex, int nStartTime, int nEndTime,
                                              tag_FAX_MBN_INFO_LIST* pMbnInfoList);
/* Notification by e-mail, SMS and mobile phone: the six values go to the
   service unchanged. 1 or 0; the service's code is the last error either way. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxConfig(int nUseInfoMail, const char* szMail, int nUseInfoSms,
                                             const char* szSms, int nUseInfoMobile, const char* szMobile);
/* pList: any of the three list records. Frees its array and nulls the
   address; the count stays. A null record or array is left alone. */
RAVOFAX_API void RAVOFAX_CALL VelomaFreeList(void* pList);

/* --- Destination list (works before init and login) --- */

/* Appends a recipient. 1, or 0 with 3501 (null, or a name of 50 bytes or a
   number of 20 bytes or more), 3700 (the same pair listed) or 3605. */
RAVOFAX_API int RAVOFAX_CALL VelomaAddFaxNumber(const char* szName, const char* szFaxNumber);
/* Empties the list; always 1. */
RAVOFAX_API int RAVOFAX_CALL VelomaClearFaxNumber(void);
/* Copies the list into a new array (null when empty) in the host's record.
   1, or 0 with 3600, 3501, 3500 or 3605, the record untouched. */
RAVOFAX_API int RAVOFAX_CALL VelomaGetFaxNumbers(tag_FAX_DEST_ADDR_LIST* pDestAddrList);
/* The number of entries; touches nothing. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxGetNumberCount(void);

/* --- Events --- */

/* Registers the window and message number for send results (received faxes).
   A null window or message 0 stops that kind of event from being stored. The
   message is posted with wParam 0 and lParam the record's position. */
RAVOFAX_API void RAVOFAX_CALL VelomaFaxSendEvent(RavoFaxWnd hWnd, unsigned int uMsg);
RAVOFAX_API void RAVOFAX_CALL VelomaFaxRecvEvent(RavoFaxWnd hWnd, unsigned int uMsg);
/* Copies the stored record (664 / 648 bytes) at posDetail; reading does not
   remove. 0 for position 0, a null record or a position not in that list
   (removed, voided by a logout, or of the other list); the record untouched. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxSendDetailInfo(RAVOFAX_POS posDetail, tag_FAX_SEND_DETAIL_INFO* pSendDetailInfo);
RAVOFAX_API int RAVOFAX_CALL VelomaFaxRecvDetailInfo(RAVOFAX_POS posDetail, tag_FAX_RECV_DETAIL_INFO* pRecvDetailInfo);
/* Frees the stored record at posDetail; an unknown position changes nothing. */
RAVOFAX_API void RAVOFAX_CALL VelomaFaxRmvSendDetail(RAVOFAX_POS posDetail);
RAVOFAX_API void RAVOFAX_CALL VelomaFaxRmvRecvDetail(RAVOFAX_POS posDetail);

/* --- Errors and diagnostics --- */

/* The last error code. */
RAVOFAX_API int RAVOFAX_CALL VelomaFaxLastErrorCode(void);
/* Its CP949 message, never null; the module's text: copy it before the next call. */
RAVOFAX_API const char* RAVOFAX_CALL VelomaFaxLastErrorMsg(void);
/* Switches the log on (nonzero) or off: <library dir>/FAX_LOG/SelmFax.log
   (the current directory before any init), rotated at 1 MiB into ten
   generations. */
RAVOFAX_API void RAVOFAX_CALL VelomaFaxDebug(int nDebug);

#ifdef __cplusplus
}
#endif

#endif /* RAVOFAX_H */
