// What the three list operations share: from the library's list answer
// to the array hung on the host's list record.
#pragma once

#include <algorithm>
#include <cstring>

#include "client/list_alloc.h"
#include "client/operation.h"

namespace ravofax::query {

// Stores the answer's result code through the operation's frame and, on
// success, the items in a new array of the host's list record. fill(element,
// text) turns one NUL-terminated item text into its element; `tag` begins the
// lines of the items ("[FAX JOB LIST]"), and closingLine puts a separator line
// after the last one. The record is written only on success: count 0 and no
// array for an empty answer, otherwise the items that the answer really holds.
template <class Elem, class Fill>
int StoreListAnswer(const Operation& op, const char* tag, bool closingLine, const tag_FAX_LIST_RESULT& answer,
                    int& listCount, Elem*& listArray, Fill fill) {
    if (!op.Result(answer.nResultCode, answer.nResultCode == 0)) return 0;
    if (answer.nCount <= 0) {
        // A record emptied by VelomaFreeList keeps its old count; leaving it
        // would report that many items behind a null array.
        listCount = 0;
        listArray = nullptr;
        return 1;
    }
    const int count = std::min<int>(answer.nCount, LUMIO_LIST_ITEMS);
    Elem* array = AllocListArray<Elem>(count);
    if (!array) return op.Refuse(RAVOFAX_ERR_OUT_OF_MEMORY);
    listCount = count;
    listArray = array;

    op(kSeparatorLine);
    op("%s OK - COUNT : %d", tag, count);
    if (count != answer.nCount) op("%s REPORTED COUNT : %d, RETURNED COUNT : %d", tag, answer.nCount, count);
    op(kSeparatorLine);
    for (int i = 0; i < count; ++i) {
        // An item that fills its 128 bytes still ends here.
        char item[LUMIO_ITEM_SIZE + 1];
        memcpy(item, answer.szItem[i], LUMIO_ITEM_SIZE);
        item[LUMIO_ITEM_SIZE] = '\0';
        op("%s INDEX : %d", tag, i + 1);
        fill(array[i], item);
    }
    if (closingLine) op(kSeparatorLine);
    return 1;
}

}  // namespace ravofax::query
