// The part the three list operations share: from the library's list answer
// to the array hung on the host's list record.
#pragma once

#include <algorithm>
#include <cstring>

#include "client/client.h"
#include "client/list_alloc.h"
#include "log/fax_log.h"

namespace ravofax {

// What sets the list operations apart once the answer is in.
struct ListAnswerTexts {
    const char* logName;
    const char* tag;   // "[FAX JOB LIST]"
    bool failLine;     // a refused answer logs "FAIL" as well
    bool closingLine;  // a separator line follows the last item
};

// Stores the answer's result code as the last error and, on success, the
// items in a new array of the host's list record. fill(element, text) turns
// one NUL-terminated item text into its element. The record is written only
// on success: count 0 and no array for an empty answer, otherwise the items
// that the answer really holds.
template <class Elem, class Fill>
int StoreListAnswer(CVelomaFaxClient& client, const ListAnswerTexts& t, const tag_FAX_LIST_RESULT& answer,
                    int& listCount, Elem*& listArray, Fill fill) {
    client.SetLastErrorCode(answer.nResultCode);
    WriteLog(t.logName, __LINE__, "%s RESULT CODE : %d", t.tag, answer.nResultCode);
    if (answer.nResultCode != 0) {
        if (t.failLine) WriteLog(t.logName, __LINE__, "%s FAIL", t.tag);
        return 0;
    }
    if (answer.nCount <= 0) {
        // A record emptied by VelomaFreeList keeps its old count; leaving it
        // would report that many items behind a null array.
        listCount = 0;
        listArray = nullptr;
        return 1;
    }
    const int count = std::min<int>(answer.nCount, LUMIO_LIST_ITEMS);
    Elem* array = AllocListArray<Elem>(count);
    if (!array) {
        client.SetLastErrorCode(kErrOutOfMemory);
        return 0;
    }
    listCount = count;
    listArray = array;

    WriteLog(t.logName, __LINE__, "%s", kSeparatorLine);
    WriteLog(t.logName, __LINE__, "%s OK - COUNT : %d", t.tag, count);
    if (count != answer.nCount)
        WriteLog(t.logName, __LINE__, "%s REPORTED COUNT : %d, RETURNED COUNT : %d", t.tag, answer.nCount, count);
    WriteLog(t.logName, __LINE__, "%s", kSeparatorLine);
    for (int i = 0; i < count; ++i) {
        // An item that fills its 128 bytes still ends here.
        char item[LUMIO_ITEM_SIZE + 1];
        memcpy(item, answer.szItem[i], LUMIO_ITEM_SIZE);
        item[LUMIO_ITEM_SIZE] = '\0';
        WriteLog(t.logName, __LINE__, "%s INDEX : %d", t.tag, i + 1);
        fill(array[i], item);
    }
    if (t.closingLine) WriteLog(t.logName, __LINE__, "%s", kSeparatorLine);
    return 1;
}

}  // namespace ravofax
