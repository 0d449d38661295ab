// The destination list as the host builds and reads it.
#include <cstring>

#include "client/client.h"
#include "client/list_alloc.h"
#include "log/fax_log.h"

namespace ravofax {

namespace {
constexpr const char* kAddLog = "CVelomaFaxClient::AddDestAddr";
constexpr const char* kClearLog = "CVelomaFaxClient::ClearDestAddr";
constexpr const char* kGetLog = "CVelomaFaxClient::GetDestAddr";
}  // namespace

// Needs neither the library nor a login: hosts build the list first.
int CVelomaFaxClient::AddDestAddr(const char* szName, const char* szFaxNumber) {
    BeginOp(kAddLog, __LINE__);
    if (!RequireArgs(szName && szFaxNumber, kAddLog, __LINE__, "[FAX ADD ADDR] NAME OR FAX NUMBER IS NULL")) return 0;

    switch (m_lstDestAddr.Add(szName, szFaxNumber)) {
        case DestAddrList::AddResult::Added:
            break;
        case DestAddrList::AddResult::NameTooLong:
            WriteLog(kAddLog, __LINE__, "[FAX ADD ADDR] NAME TOO LONG (MAX 49 BYTES) - NAME : %s", szName);
            SetLastErrorCode(kErrParameter);
            return 0;
        case DestAddrList::AddResult::NumberTooLong:
            WriteLog(kAddLog, __LINE__, "[FAX ADD ADDR] FAX NUMBER TOO LONG (MAX 19 BYTES) - FAX NUMBER : %s",
                     szFaxNumber);
            SetLastErrorCode(kErrParameter);
            return 0;
        case DestAddrList::AddResult::Duplicate:
            WriteLog(kAddLog, __LINE__, "[FAX ADD ADDR] ALREADY EXIST FAX NUMBER - NAME : %s, FAX NUMBER : %s", szName,
                     szFaxNumber);
            SetLastErrorCode(kErrAlreadyRegistered);
            return 0;
        case DestAddrList::AddResult::OutOfMemory:
            WriteLog(kAddLog, __LINE__, "[FAX ADD ADDR] MEMORY NOT ENOUGH");
            SetLastErrorCode(kErrOutOfMemory);
            return 0;
    }

    const tag_FAX_DEST_ADDR& added = m_lstDestAddr.entries().back();
    WriteLog(kAddLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kAddLog, __LINE__, "[FAX ADD ADDR] ADD");
    WriteLog(kAddLog, __LINE__, "[FAX ADD ADDR] NAME        : %s", added.szName);
    WriteLog(kAddLog, __LINE__, "[FAX ADD ADDR] FAX NUMBER  : %s", added.szFaxNumber);
    WriteLog(kAddLog, __LINE__, "%s", kSeparatorLine);
    return 1;
}

// Leaves the last error alone: init and exit call it too.
int CVelomaFaxClient::ClearDestAddr() {
    WriteLog(kClearLog, __LINE__, "");
    WriteLog(kClearLog, __LINE__, "[FAX CLEAR ADDR]");
    m_lstDestAddr.clear();
    return 1;
}

int CVelomaFaxClient::GetDestAddr(tag_FAX_DEST_ADDR_LIST* pDestAddrList) {
    BeginOp(kGetLog, __LINE__);
    if (!RequireLib(kGetLog, __LINE__, "[FAX GET ADDR] VELOMA FAX NOT INITIALIZE")) return 0;
    if (!RequireArgs(pDestAddrList != nullptr, kGetLog, __LINE__, "[FAX GET ADDR] DEST ADDR LIST IS NULL")) return 0;
    if (!RequireLogin(kGetLog, __LINE__, "[FAX GET ADDR] IS NOT LOGINED")) return 0;

    if (m_lstDestAddr.empty()) {
        pDestAddrList->nCount = 0;
        pDestAddrList->pDestAddr = nullptr;
        WriteLog(kGetLog, __LINE__, "[FAX GET ADDR] EMPTY");
        return 1;
    }
    const int count = DestAddrCount();
    tag_FAX_DEST_ADDR* array = AllocListArray<tag_FAX_DEST_ADDR>(count);
    if (!array) {
        WriteLog(kGetLog, __LINE__, "[FAX GET ADDR] MEMORY NOT ENOUGH");
        SetLastErrorCode(kErrOutOfMemory);
        return 0;
    }
    memcpy(array, m_lstDestAddr.entries().data(), static_cast<size_t>(count) * sizeof(tag_FAX_DEST_ADDR));
    pDestAddrList->nCount = count;
    pDestAddrList->pDestAddr = array;
    return 1;
}

}  // namespace ravofax
