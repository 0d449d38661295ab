// The two callbacks handed to the fax client library at login.
#pragma once

#include "interface/lumio_api.h"

namespace ravofax {

extern "C" int LUMIO_CALL FaxSendDetailCallback(const char* szJobType, int nJobId, int nSubJobId,
                                                const char* szDestAddr, int nRetCode, const char* szStartTime,
                                                const char* szEndTime, int nDuration, int nPages, int nFee,
                                                const char* szDownFile, const char* szRecvId);
extern "C" int LUMIO_CALL FaxRecvDetailCallback(const char* szMbnNo, int nJobId, int nSubJobId,
                                                const char* szSndAddr, int nRetCode, const char* szStartTime,
                                                const char* szEndTime, int nDuration, int nPages, int nFee,
                                                int nReserved, const char* szDownFile, int nMsgId);

// Shut-down: from here on every callback returns at once; waits until the
// callbacks already inside the module have left (unless the process is
// ending and their threads are gone).
void CloseCallbacks(bool process_exiting);
// Start-up: callbacks may reach the client again.
void OpenCallbacks();

}  // namespace ravofax
