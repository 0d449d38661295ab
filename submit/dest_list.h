// The destination list: entries in the order they were added, each pair of
// name and number at most once. A broadcast goes to thousands of recipients,
// so the duplicate test goes through a hash index instead of a walk of the
// list, building a list of n entries stays O(n), and the destination text
// grows with the list, so a send hands it out instead of walking the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RavoFax.h"

namespace ravofax {

class DestAddrList {
public:
    // Longest texts that fit their fields with the NUL.
    static constexpr size_t kNameMax = sizeof(tag_FAX_DEST_ADDR::szName) - 1;
    static constexpr size_t kNumberMax = sizeof(tag_FAX_DEST_ADDR::szFaxNumber) - 1;

    enum class AddResult { Added, NameTooLong, NumberTooLong, Duplicate, OutOfMemory };

    DestAddrList() = default;
    DestAddrList(const DestAddrList&) = delete;
    DestAddrList& operator=(const DestAddrList&) = delete;

    // Appends a zero-filled record holding both texts whole (neither may be
    // null). Texts that do not fit are refused rather than cut: a cut number
    // would dial someone else. The list is unchanged unless Added.
    AddResult Add(const char* name, const char* number) noexcept;

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // Contiguous, in the order added: the host's array is one copy of it.
    const std::vector<tag_FAX_DEST_ADDR>& entries() const { return m_entries; }
    // The text that MakeDestAddrString returns.
    const std::string& text() const { return m_text; }

    // Frees every record and the index.
    void clear() noexcept;

private:
    // One index slot: the pair's hash and its position in m_entries plus one
    // (0 marks an empty slot). Linear probing, never more than half full.
    struct Slot {
        uint32_t hash;
        uint32_t entry;
    };
    void Rehash(size_t slotCount);

    std::vector<tag_FAX_DEST_ADDR> m_entries;
    std::vector<Slot> m_slots;
    // Every entry as name "^" number, joined by "|".
    std::string m_text;
};

// Every entry as name "^" number, entries joined by "|", nothing escaped;
// an empty list gives an empty text. The list's own text, not a copy: valid
// until the list next changes.
const std::string& MakeDestAddrString(const DestAddrList& list);

}  // namespace ravofax
