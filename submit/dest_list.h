// The destination list: entries in the order they were added.
#pragma once

#include <cstddef>
#include <vector>

#include "RavoFax.h"

namespace ravofax {

class DestAddrList {
public:
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const std::vector<tag_FAX_DEST_ADDR>& entries() const { return m_entries; }
    void push_back(const tag_FAX_DEST_ADDR& entry) { m_entries.push_back(entry); }
    void clear() noexcept {
        std::vector<tag_FAX_DEST_ADDR>().swap(m_entries);
    }

private:
    std::vector<tag_FAX_DEST_ADDR> m_entries;
};

}  // namespace ravofax
