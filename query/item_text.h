// Item texts of the fax client library's answers: fields separated by one or
// more separator bytes, turned into the host's fixed records.
#pragma once

#include <cstddef>

#include "RavoFax.h"

namespace ravofax {

// One field of an item text: `len` bytes at `text`, not NUL-terminated.
struct TextField {
    const char* text;
    size_t len;
};

// Splits the text in buf[0, size) at every byte of `separators` (a
// NUL-terminated set) the way strtok does: separators at the start are
// skipped, a run of them counts as one, and no field is empty. The text ends
// at its first NUL or after `size` bytes, whatever comes first; nothing beyond
// is read and nothing is written to buf. Stores the first maxFields fields in
// `fields` and returns how many it stored. One pass, no allocation.
size_t SplitItemText(const char* buf, size_t size, const char* separators, TextField* fields, size_t maxFields);

// Fill a record from one item text as the splitter reads it. A field that is
// not in the text leaves its record field as it was; a text field longer than
// its record field is cut to fit and always NUL-terminated.
void FillJobIdInfo(tag_FAX_JOBID_INFO& info, const char* buf, size_t size);
void FillJobStatusInfo(tag_FAX_JOB_STATUS_INFO& info, const char* buf, size_t size);
void FillMbnInfo(tag_FAX_MBN_INFO& info, const char* buf, size_t size);

}  // namespace ravofax
