// The job list and the mailbox, page by page through the module, and the
// list options that jobs and inbox share.
#pragma once

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "records.h"
#include "table.h"

namespace cli {

inline constexpr int kMaxPageLines = 32;  // what one answer of the library holds

// Frees a list record's array on every way out.
template <class L>
struct ListGuard {
    L list{};
    ~ListGuard() { VelomaFreeList(&list); }
};

// The options of jobs and inbox as given.
struct ListOptions {
    std::string from, to, since;
    bool today = false;
    std::string page = "1", lines = "20";
    bool all = false;
    bool oldest = false;
};
void AddListOptions(CLI::App* c, ListOptions& l);

// The same, checked: service times for the range (digits of the precision
// given), the page and its size.
struct ListRange {
    std::string from, to;
    int page = 1, lines = 20;
};
ListRange CheckListOptions(const ListOptions& l);

// Which items of a list of `total` a page shows, newest first unless oldest:
// running numbers first..last (from 1), empty when first > last.
void PageSpan(int total, int page, int lines, bool oldest, int& first, int& last);

// The items a list command shows, in the order shown.
template <class Item>
struct Selection {
    std::vector<Item> items;
    int total = 0;      // of the whole list, or of the items kept by a filter
    bool more = false;  // later pages have more
};

// Pages through a list: fetch(page, total) answers one page of up to 32
// items and the list's total; key(item) identifies an item across pages.
// Without a filter and --all only the pages that hold the one page shown
// are fetched; otherwise every page.
template <class Item, class Fetch, class Key>
Selection<Item> Select(const Context& ctx, const ListRange& r, bool all, bool oldest,
                       const std::function<bool(const Item&)>& keep, Fetch fetch, Key key) {
    Selection<Item> sel;
    if (all || keep) {
        std::set<long long> seen;
        for (int page = 1;; ++page) {
            int total = 0;
            std::vector<Item> items = fetch(page, total);
            for (Item& i : items)
                if (seen.insert(key(i)).second && (!keep || keep(i))) sel.items.push_back(std::move(i));
            if (items.size() < static_cast<size_t>(kMaxPageLines) || items.back().index >= items.back().total) break;
            ctx.CheckInterrupted("the list is incomplete");
        }
        sel.total = static_cast<int>(sel.items.size());
        if (!oldest) std::reverse(sel.items.begin(), sel.items.end());
        if (all) return sel;
        int first = 0, last = 0;
        PageSpan(sel.total, r.page, r.lines, true, first, last);
        sel.more = last < sel.total;
        if (first > last) {
            sel.items.clear();
        } else {
            sel.items.erase(sel.items.begin() + last, sel.items.end());
            sel.items.erase(sel.items.begin(), sel.items.begin() + (first - 1));
        }
        return sel;
    }
    int total = 0;
    std::vector<Item> firstPage = fetch(1, total);
    sel.total = total;
    int first = 0, last = 0;
    PageSpan(total, r.page, r.lines, oldest, first, last);
    sel.more = oldest ? last < total : first > 1;
    if (first > last || total == 0) return sel;
    for (int page = (first - 1) / kMaxPageLines + 1; page <= (last - 1) / kMaxPageLines + 1; ++page) {
        int ignored = 0;
        std::vector<Item> items = page == 1 ? std::move(firstPage) : fetch(page, ignored);
        for (Item& i : items)
            if (i.index >= first && i.index <= last) sel.items.push_back(std::move(i));
    }
    std::sort(sel.items.begin(), sel.items.end(),
              [oldest](const Item& a, const Item& b) { return oldest ? a.index < b.index : a.index > b.index; });
    return sel;
}

// The job list between the range's service times (empty: open), through
// Select, an item per job and sub-job. With all and oldest: every item that
// `keep` takes, each once, in the service's order.
Selection<JobItem> SelectJobs(const Context& ctx, const ListRange& r, bool all, bool oldest,
                              const std::function<bool(const JobItem&)>& keep);

// The destinations of one job: the job list from a day before `sentAround`
// (a service time; empty for the whole list).
std::vector<JobItem> JobDestinations(const Context& ctx, int jobId, const std::string& sentAround);

// The service's status of one job; a refusal throws, its failure named by
// `what` (the hint "no such job" only when the service knows no such job).
tag_FAX_JOB_STATUS_INFO JobStatus(int jobId, const std::string& what);

// A page of a list for people: the table, then the count line, which says
// where the rest is when later pages have more.
void ShowListPage(const Context& ctx, const Table& table, std::string count, bool more, int page);

}  // namespace cli
