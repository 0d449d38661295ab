/*
 * A host that includes the header with 1-byte packing in force, as a whole
 * project built with /Zp1 does, or as many translations of C headers
 * assume: every record must keep the size and offsets that the module
 * writes, and the host's own packing must be back in force after the header.
 */
#pragma pack(1)
#include <stddef.h>
#include <stdio.h>

#include "RavoFax.h"

/* The host's own record after the header: still packed to 1. */
struct HostRecord {
    char c;
    int i;
};

static int g_failures;

static void Expect(const char* what, size_t got, size_t want) {
    if (got == want) return;
    printf("%s: %u, expected %u\n", what, (unsigned)got, (unsigned)want);
    g_failures++;
}

#define SIZE(T, n) Expect("sizeof " #T, sizeof(T), n)
#define AT(T, f, n) Expect(#T "." #f, offsetof(T, f), n)

int main(void) {
    /* The list records hold a pointer after the count, at the pointer's own
       alignment: 8 bytes in all on 32-bit targets, 16 on 64-bit ones. */
    const size_t p = sizeof(void*);

    SIZE(tag_FAX_DEST_ADDR, 70);
    AT(tag_FAX_DEST_ADDR, szName, 0);
    AT(tag_FAX_DEST_ADDR, szFaxNumber, 50);

    SIZE(tag_FAX_JOBID_INFO, 388);
    AT(tag_FAX_JOBID_INFO, nJobId, 0);
    AT(tag_FAX_JOBID_INFO, nSubJobId, 4);
    AT(tag_FAX_JOBID_INFO, szSubject, 8);
    AT(tag_FAX_JOBID_INFO, szSendTime, 264);
    AT(tag_FAX_JOBID_INFO, szFaxNum, 284);
    AT(tag_FAX_JOBID_INFO, szFeeNum, 304);
    AT(tag_FAX_JOBID_INFO, szName, 324);
    AT(tag_FAX_JOBID_INFO, nResult, 376);
    AT(tag_FAX_JOBID_INFO, nCurNo, 380);
    AT(tag_FAX_JOBID_INFO, nTotal, 384);

    SIZE(tag_FAX_JOB_STATUS_INFO, 316);
    AT(tag_FAX_JOB_STATUS_INFO, nMsgId, 0);
    AT(tag_FAX_JOB_STATUS_INFO, nJobId, 4);
    AT(tag_FAX_JOB_STATUS_INFO, nSubJobId, 8);
    AT(tag_FAX_JOB_STATUS_INFO, nJobType, 12);
    AT(tag_FAX_JOB_STATUS_INFO, nReportType, 16);
    AT(tag_FAX_JOB_STATUS_INFO, nResultCode, 20);
    AT(tag_FAX_JOB_STATUS_INFO, nResultCnt, 24);
    AT(tag_FAX_JOB_STATUS_INFO, szSubject, 28);
    AT(tag_FAX_JOB_STATUS_INFO, szSendTime, 284);
    AT(tag_FAX_JOB_STATUS_INFO, nTotalCnt, 304);
    AT(tag_FAX_JOB_STATUS_INFO, nSuccessCnt, 308);
    AT(tag_FAX_JOB_STATUS_INFO, nErrorCnt, 312);

    SIZE(tag_FAX_MBN_INFO, 80);
    AT(tag_FAX_MBN_INFO, nMsgId, 0);
    AT(tag_FAX_MBN_INFO, szSendNum, 4);
    AT(tag_FAX_MBN_INFO, szRecvNum, 24);
    AT(tag_FAX_MBN_INFO, szRecvTime, 44);
    AT(tag_FAX_MBN_INFO, nPages, 64);
    AT(tag_FAX_MBN_INFO, bIsOpen, 68);
    AT(tag_FAX_MBN_INFO, nCurrentNo, 72);
    AT(tag_FAX_MBN_INFO, nTotalNo, 76);

    SIZE(tag_FAX_SEND_DETAIL_INFO, 664);
    AT(tag_FAX_SEND_DETAIL_INFO, nJobType, 0);
    AT(tag_FAX_SEND_DETAIL_INFO, nJobId, 4);
    AT(tag_FAX_SEND_DETAIL_INFO, nSubJobId, 8);
    AT(tag_FAX_SEND_DETAIL_INFO, szDestAddr, 12);
    AT(tag_FAX_SEND_DETAIL_INFO, nRetCode, 76);
    AT(tag_FAX_SEND_DETAIL_INFO, szStartTime, 80);
    AT(tag_FAX_SEND_DETAIL_INFO, szEndTime, 100);
    AT(tag_FAX_SEND_DETAIL_INFO, nDuration, 120);
    AT(tag_FAX_SEND_DETAIL_INFO, nPages, 124);
    AT(tag_FAX_SEND_DETAIL_INFO, nFee, 128);
    AT(tag_FAX_SEND_DETAIL_INFO, szRecvFile, 132);
    AT(tag_FAX_SEND_DETAIL_INFO, szRecvId, 644);

    SIZE(tag_FAX_RECV_DETAIL_INFO, 648);
    AT(tag_FAX_RECV_DETAIL_INFO, nMbnNo, 0);
    AT(tag_FAX_RECV_DETAIL_INFO, nJobId, 4);
    AT(tag_FAX_RECV_DETAIL_INFO, nSubJobId, 8);
    AT(tag_FAX_RECV_DETAIL_INFO, szSndAddr, 12);
    AT(tag_FAX_RECV_DETAIL_INFO, nRetCode, 76);
    AT(tag_FAX_RECV_DETAIL_INFO, szStartTime, 80);
    AT(tag_FAX_RECV_DETAIL_INFO, szEndTime, 100);
    AT(tag_FAX_RECV_DETAIL_INFO, nDuration, 120);
    AT(tag_FAX_RECV_DETAIL_INFO, nPages, 124);
    AT(tag_FAX_RECV_DETAIL_INFO, nFee, 128);
    AT(tag_FAX_RECV_DETAIL_INFO, szRecvFile, 132);
    AT(tag_FAX_RECV_DETAIL_INFO, nMsgId, 644);

    SIZE(tag_FAX_DEST_ADDR_LIST, 2 * p);
    AT(tag_FAX_DEST_ADDR_LIST, nCount, 0);
    AT(tag_FAX_DEST_ADDR_LIST, pDestAddr, p);
    SIZE(tag_FAX_JOBID_LIST, 2 * p);
    AT(tag_FAX_JOBID_LIST, nCount, 0);
    AT(tag_FAX_JOBID_LIST, pJobIdInfo, p);
    SIZE(tag_FAX_MBN_INFO_LIST, 2 * p);
    AT(tag_FAX_MBN_INFO_LIST, nCount, 0);
    AT(tag_FAX_MBN_INFO_LIST, pMbnInfo, p);

    SIZE(struct HostRecord, 1 + sizeof(int));

    printf("packing_host: %d failures\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
