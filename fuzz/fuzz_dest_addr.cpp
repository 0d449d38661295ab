// The destination list and its text over any sequence of adds and clears:
// every pair is kept once, whole, in order; texts that do not fit are
// refused; and the destination text, kept beside the records, is every kept
// entry as name "^" number, joined by "|".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "submit/dest_list.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

using Pair = std::pair<std::string, std::string>;
using ravofax::DestAddrList;

// Reads one NUL-terminated value; an unterminated tail is a value too.
std::string Next(const uint8_t*& p, const uint8_t* end) {
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(p, 0, static_cast<size_t>(end - p)));
    const uint8_t* stop = nul ? nul : end;
    std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(stop - p));
    p = nul ? nul + 1 : end;
    return s;
}

void CheckText(const DestAddrList& list, const std::vector<Pair>& kept) {
    std::string want;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i) want += '|';
        want += kept[i].first + "^" + kept[i].second;
    }
    Check(ravofax::MakeDestAddrString(list) == want);
    Check(list.text() == want);
    Check(list.size() == kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        const tag_FAX_DEST_ADDR& e = list.entries()[i];
        // Zero-filled past each text.
        tag_FAX_DEST_ADDR r;
        memset(&r, 0, sizeof r);
        memcpy(r.szName, kept[i].first.data(), kept[i].first.size());
        memcpy(r.szFaxNumber, kept[i].second.data(), kept[i].second.size());
        Check(memcmp(&e, &r, sizeof r) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DestAddrList list;
    std::vector<Pair> kept;
    std::set<Pair> seen;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    while (p < end) {
        // A lone 0xFF value empties the list, as the host's clear does.
        if (*p == 0xFF && (p + 1 == end || p[1] == 0)) {
            p += p + 1 == end ? 1 : 2;
            CheckText(list, kept);
            list.clear();
            kept.clear();
            seen.clear();
            Check(list.empty() && list.text().empty());
            continue;
        }
        std::string name = Next(p, end);
        std::string number = Next(p, end);
        DestAddrList::AddResult want;
        if (name.size() > DestAddrList::kNameMax)
            want = DestAddrList::AddResult::NameTooLong;
        else if (number.size() > DestAddrList::kNumberMax)
            want = DestAddrList::AddResult::NumberTooLong;
        else if (seen.count({name, number}))
            want = DestAddrList::AddResult::Duplicate;
        else
            want = DestAddrList::AddResult::Added;
        Check(list.Add(name.c_str(), number.c_str()) == want);
        if (want == DestAddrList::AddResult::Added) {
            kept.emplace_back(name, number);
            seen.insert({name, number});
        }
    }
    CheckText(list, kept);
    return 0;
}
