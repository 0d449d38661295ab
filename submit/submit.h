// Fax submission: the destination list, send and reserve to every entry of
// it, resend and cancel of a job the service holds.
#pragma once

#include "RavoFax.h"
#include "client/client.h"

namespace ravofax::submit {

// The destination list. Adding needs neither the library nor a login: hosts
// build the list first. Clearing leaves the last error alone, since init and
// exit clear the list too, and always succeeds.
int AddDestAddr(CVelomaFaxClient& c, const char* szName, const char* szFaxNumber);
int ClearDestAddr(CVelomaFaxClient& c);
int GetDestAddr(CVelomaFaxClient& c, tag_FAX_DEST_ADDR_LIST* pDestAddrList);
int DestAddrCount(const CVelomaFaxClient& c);

// One fax to every destination, now or at szReserveTime; the host's four
// variables are written only when the service accepted it.
int Send(CVelomaFaxClient& c, int nMsgId, int nJobType, int nFeeType, const char* szSubject,
         const char* szFilePath, int* pnRetMsgId, int* pnRetJobId, int* pnRetJobType, int* pnRetPages);
int Reserve(CVelomaFaxClient& c, int nMsgId, int nJobType, int nFeeType, const char* szSubject,
            const char* szFilePath, const char* szReserveTime, int* pnRetMsgId, int* pnRetJobId,
            int* pnRetJobType, int* pnRetPages);

// The ids go to the library as the host gave them: only the service knows
// which jobs exist.
int ReSend(CVelomaFaxClient& c, int nJobId, int nSubJobId);
int JobCancel(CVelomaFaxClient& c, int nJobId, int nSubJobId);

}  // namespace ravofax::submit
