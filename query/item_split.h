// The two ways SplitItemText finds separators, each callable on its own so
// the tests hold both to the same answers on every build and processor.
#pragma once

#include <cstddef>

#include "query/item_text.h"

namespace ravofax::item_split {

// One byte at a time against a 256-bit set: any separator set, any processor.
size_t Portable(const char* buf, size_t size, const char* separators, TextField* fields, size_t maxFields);

// Sixteen bytes per compare. Exists on x86 builds; HaveWide() tells whether
// this processor runs it. Sets of more than kWideMaxSeparators bytes go to
// Portable.
inline constexpr size_t kWideMaxSeparators = 4;
bool HaveWide();
size_t Wide(const char* buf, size_t size, const char* separators, TextField* fields, size_t maxFields);

}  // namespace ravofax::item_split
