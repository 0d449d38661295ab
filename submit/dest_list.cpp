/*
 * Stores fax destinations as fixed-size records, refuses exact duplicates through an
 * open-addressing hash index, and keeps the joined destination text up to date with each add.
 * Records, index and text describe the same entries and change together: Add checks and allocates
 * first, then updates all three, and clear empties all three.
 */
#include "submit/dest_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace ravofax {

namespace {

// Slot counts stay powers of two so that a mask can replace a modulo. 32 slots half full hold 16
// entries, so both tables first grow at the 17th.
constexpr size_t kFirstEntries = 16;
constexpr size_t kFirstSlots = 32;

// Records are zero-filled past each text, so equal bytes over the whole
// record mean equal names and equal numbers, compared exactly.
uint32_t HashRecord(const tag_FAX_DEST_ADDR& r) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&r);
    uint64_t h = 0x9E3779B97F4A7C15ull;
    auto mix = [&h](uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    };
    size_t i = 0;
    for (; i + 8 <= sizeof r; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, 8);
        mix(w);
    }
    uint64_t tail = 0;
    // The remaining 0 to 7 bytes, zero-extended: a 70-byte record gives eight full words and a
    // tail of 6.
    memcpy(&tail, p + i, sizeof r - i);
    mix(tail);
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

bool SameRecord(const tag_FAX_DEST_ADDR& a, const tag_FAX_DEST_ADDR& b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

DestAddrList::AddResult DestAddrList::Add(const char* name, const char* number) noexcept {
    // The bound of one past the limit is enough to tell "too long" without reading the rest of the
    // text.
    size_t nameLen = strnlen(name, kNameMax + 1);
    if (nameLen > kNameMax) return AddResult::NameTooLong;
    size_t numberLen = strnlen(number, kNumberMax + 1);
    if (numberLen > kNumberMax) return AddResult::NumberTooLong;

    tag_FAX_DEST_ADDR rec;
    memset(&rec, 0, sizeof rec);
    memcpy(rec.szName, name, nameLen);
    memcpy(rec.szFaxNumber, number, numberLen);
    const uint32_t hash = HashRecord(rec);

    // With no slots yet this wraps around, but mask and at are then computed again after the first
    // Rehash.
    size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    if (!m_slots.empty()) {
        // Without a duplicate, the probe stops at the free slot where the new entry will go.
        for (; m_slots[at].entry; at = (at + 1) & mask)
            if (m_slots[at].hash == hash && SameRecord(m_entries[m_slots[at].entry - 1], rec))
                return AddResult::Duplicate;
    }

    // Every allocation comes before the first change, so a failure leaves
    // the list as it was.
    try {
        if (m_entries.size() == m_entries.capacity())
            m_entries.reserve(m_entries.empty() ? kFirstEntries : 2 * m_entries.capacity());
        // Separator, name, "^" and number: adding Bo and 45 to "Ann^123" needs 7 + 1 + 2 + 1 + 2 =
        // 13 bytes.
        const size_t textBytes = m_text.size() + (m_entries.empty() ? 0 : 1) + nameLen + 1 + numberLen;
        if (textBytes > m_text.capacity()) m_text.reserve(std::max(textBytes, 2 * m_text.capacity()));
        if (2 * (m_entries.size() + 1) > m_slots.size()) {
            Rehash(m_slots.empty() ? kFirstSlots : 2 * m_slots.size());
            mask = m_slots.size() - 1;
            for (at = hash & mask; m_slots[at].entry; at = (at + 1) & mask) {
            }
        }
    } catch (const std::exception&) {
        return AddResult::OutOfMemory;
    }

    m_entries.push_back(rec);
    // Must follow push_back: the new size is the record's position plus one.
    m_slots[at] = Slot{hash, static_cast<uint32_t>(m_entries.size())};
    if (m_entries.size() > 1) m_text += '|';
    m_text.append(name, nameLen);
    m_text += '^';
    m_text.append(number, numberLen);
    return AddResult::Added;
}

// Places slots by their stored hashes, without reading the records; m_slots stays intact if the
// allocation throws.
void DestAddrList::Rehash(size_t slotCount) {
    std::vector<Slot> fresh(slotCount);
    const size_t mask = slotCount - 1;
    for (const Slot& s : m_slots) {
        if (!s.entry) continue;
        size_t at = s.hash & mask;
        while (fresh[at].entry) at = (at + 1) & mask;
        fresh[at] = s;
    }
    m_slots.swap(fresh);
}

void DestAddrList::clear() noexcept {
    // Swapping with a temporary gives the memory back, which vector::clear would not.
    std::vector<tag_FAX_DEST_ADDR>().swap(m_entries);
    std::vector<Slot>().swap(m_slots);
    std::string().swap(m_text);
}

const std::string& MakeDestAddrString(const DestAddrList& list) { return list.text(); }

}  // namespace ravofax
