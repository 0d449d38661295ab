// Send results and received faxes: the records the library's callbacks
// build, stored in the client's two event stores and announced to the host's
// window, then copied out and removed by the host.
#pragma once

#include <cstdint>

#include "RavoFax.h"
#include "client/client.h"

namespace ravofax::events {

// The host's window and message for each kind; a null window or message 0
// stops that kind from being stored.
void SetSendEvent(CVelomaFaxClient& c, RavoFaxWnd hWnd, unsigned int uMsg);
void SetRecvEvent(CVelomaFaxClient& c, RavoFaxWnd hWnd, unsigned int uMsg);

// What the callbacks do, on the library's threads.
void OnSendDetail(CVelomaFaxClient& c, const char* szJobType, int nJobId, int nSubJobId, const char* szDestAddr,
                  int nRetCode, const char* szStartTime, const char* szEndTime, int nDuration, int nPages, int nFee,
                  const char* szDownFile, const char* szRecvId);
void OnRecvDetail(CVelomaFaxClient& c, const char* szMbnNo, int nJobId, int nSubJobId, const char* szSndAddr,
                  int nRetCode, const char* szStartTime, const char* szEndTime, int nDuration, int nPages, int nFee,
                  const char* szDownFile, int nMsgId);

// The stored records, found by their position.
int SendDetailInfo(CVelomaFaxClient& c, uint64_t posDetail, tag_FAX_SEND_DETAIL_INFO* pSendDetailInfo);
int RecvDetailInfo(CVelomaFaxClient& c, uint64_t posDetail, tag_FAX_RECV_DETAIL_INFO* pRecvDetailInfo);
void RmvSendDetail(CVelomaFaxClient& c, uint64_t posDetail);
void RmvRecvDetail(CVelomaFaxClient& c, uint64_t posDetail);
void RemoveAllSendDetailList(CVelomaFaxClient& c);
void RemoveAllRecvDetailList(CVelomaFaxClient& c);

}  // namespace ravofax::events
