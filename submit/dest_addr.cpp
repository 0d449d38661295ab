// The destination list as the host builds and reads it.
#include <cstring>

#include "client/list_alloc.h"
#include "client/operation.h"
#include "submit/dest_list.h"
#include "submit/submit.h"

namespace ravofax::submit {

int AddDestAddr(CVelomaFaxClient& c, const char* szName, const char* szFaxNumber) {
    // No texts for a missing library or login here, unlike in GetDestAddr: hosts may build the
    // list before init and login.
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::AddDestAddr",
        .argMissing = "[FAX ADD ADDR] NAME OR FAX NUMBER IS NULL",
    };
    Operation op(c, kTexts, szName && szFaxNumber);
    if (!op) return 0;

    DestAddrList& list = c.DestAddrs();
    switch (list.Add(szName, szFaxNumber)) {
        case DestAddrList::AddResult::Added:
            break;
        case DestAddrList::AddResult::NameTooLong:
            // The 49 here and the 19 below are written by hand, while Add takes its limits from
            // the field sizes, so a change to tag_FAX_DEST_ADDR must be carried into both texts.
            return op.Refuse(RAVOFAX_ERR_PARAMETER, "[FAX ADD ADDR] NAME TOO LONG (MAX 49 BYTES) - NAME : %s", szName);
        case DestAddrList::AddResult::NumberTooLong:
            return op.Refuse(RAVOFAX_ERR_PARAMETER,
                             "[FAX ADD ADDR] FAX NUMBER TOO LONG (MAX 19 BYTES) - FAX NUMBER : %s", szFaxNumber);
        case DestAddrList::AddResult::Duplicate:
            return op.Refuse(RAVOFAX_ERR_ALREADY_REGISTERED,
                             "[FAX ADD ADDR] ALREADY EXIST FAX NUMBER - NAME : %s, FAX NUMBER : %s", szName,
                             szFaxNumber);
        case DestAddrList::AddResult::OutOfMemory:
            return op.Refuse(RAVOFAX_ERR_OUT_OF_MEMORY, "[FAX ADD ADDR] MEMORY NOT ENOUGH");
    }

    // Add appends at the end, so back() is the record just stored; the reference holds only until
    // the list next changes.
    const tag_FAX_DEST_ADDR& added = list.entries().back();
    op(kSeparatorLine);
    op("[FAX ADD ADDR] ADD");
    op("[FAX ADD ADDR] NAME        : %s", added.szName);
    op("[FAX ADD ADDR] FAX NUMBER  : %s", added.szFaxNumber);
    op(kSeparatorLine);
    return 1;
}

int ClearDestAddr(CVelomaFaxClient& c) {
    // A plain Logger instead of an Operation: nothing is checked or refused here.
    static constexpr Logger log("CVelomaFaxClient::ClearDestAddr");
    log("");
    log("[FAX CLEAR ADDR]");
    c.DestAddrs().clear();
    return 1;
}

int GetDestAddr(CVelomaFaxClient& c, tag_FAX_DEST_ADDR_LIST* pDestAddrList) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::GetDestAddr",
        .notInit = "[FAX GET ADDR] VELOMA FAX NOT INITIALIZE",
        .argMissing = "[FAX GET ADDR] DEST ADDR LIST IS NULL",
        .notLogin = "[FAX GET ADDR] IS NOT LOGINED",
    };
    Operation op(c, kTexts, pDestAddrList != nullptr);
    if (!op) return 0;

    const DestAddrList& list = c.DestAddrs();
    // An empty list is a success with a count of 0 and a null array, so no array of zero records
    // is ever requested.
    if (list.empty()) {
        pDestAddrList->nCount = 0;
        pDestAddrList->pDestAddr = nullptr;
        op("[FAX GET ADDR] EMPTY");
        return 1;
    }
    const int count = DestAddrCount(c);
    tag_FAX_DEST_ADDR* array = AllocListArray<tag_FAX_DEST_ADDR>(count);
    // The host's structure is still untouched at this point; count and pointer are written only
    // once the copy is complete.
    if (!array) return op.Refuse(RAVOFAX_ERR_OUT_OF_MEMORY, "[FAX GET ADDR] MEMORY NOT ENOUGH");
    // One block copy does for all records because the vector keeps them contiguous. The host gets
    // its own array, which later adds or clears do not alter.
    memcpy(array, list.entries().data(), static_cast<size_t>(count) * sizeof(tag_FAX_DEST_ADDR));
    pDestAddrList->nCount = count;
    pDestAddrList->pDestAddr = array;
    return 1;
}

// Submit passes this count beside the destination text, so both must come from the same state of
// the list.
int DestAddrCount(const CVelomaFaxClient& c) { return static_cast<int>(c.DestAddrs().size()); }

}  // namespace ravofax::submit
