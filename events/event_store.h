// Stored event records of one kind, found by their position: a nonzero 32-bit
// id issued by the store, never a pointer, so a forged or stale position can
// only be "not found". Each store owns half of the id space (its tag bit), so
// a position of one list is never found in the other.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace ravofax {

template <class Record>
class EventStore {
public:
    explicit EventStore(uint32_t tagBit) : m_tag(tagBit ? 0x80000000u : 0u) {}

    // Takes ownership of the record and returns its position (0 only if it could not be stored).
    uint32_t Append(std::unique_ptr<Record> record) {
        std::lock_guard<std::mutex> lock(m_mutex);
        uint32_t id = NextId();
        m_records.emplace(id, std::move(record));
        return id;
    }

    // Copies the whole record out; false when the position designates nothing.
    bool Copy(uint64_t pos, Record* out) const {
        if (pos == 0 || pos > UINT32_MAX) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_records.find(static_cast<uint32_t>(pos));
        if (it == m_records.end()) return false;
        *out = *it->second;
        return true;
    }

    bool Contains(uint64_t pos) const {
        if (pos == 0 || pos > UINT32_MAX) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records.count(static_cast<uint32_t>(pos)) != 0;
    }

    bool Remove(uint64_t pos) {
        if (pos == 0 || pos > UINT32_MAX) return false;
        std::unique_ptr<Record> doomed;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_records.find(static_cast<uint32_t>(pos));
        if (it == m_records.end()) return false;
        doomed = std::move(it->second);  // freed after the lock is released
        m_records.erase(it);
        return true;
    }

    void Clear() noexcept {
        std::unordered_map<uint32_t, std::unique_ptr<Record>> doomed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            doomed.swap(m_records);
        }
    }

    size_t Size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records.size();
    }

private:
    // Ids run on until the counter wraps, skipping 0 and ids still in use,
    // so a stale message does not reach a later record.
    uint32_t NextId() {
        for (;;) {
            uint32_t id = m_tag | m_next;
            m_next = m_next == 0x7FFFFFFFu ? 1 : m_next + 1;
            if (m_records.count(id) == 0) return id;
        }
    }

    mutable std::mutex m_mutex;
    std::unordered_map<uint32_t, std::unique_ptr<Record>> m_records;
    const uint32_t m_tag;
    uint32_t m_next = 1;
};

}  // namespace ravofax
