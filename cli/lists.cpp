/*
 * Serves the list commands from typed options to printed page. The options become a checked
 * ListRange of service times, Select pulls pages through a callback and filters them, and
 * ShowListPage prints the resulting table with its count. A single job is reached in two ways:
 * JobDestinations filters the job list, while JobStatus asks the module directly.
 */
#include "lists.h"

#include "args.h"
#include "host.h"
#include "os.h"
#include "reasons.h"
#include "when.h"

namespace cli {

namespace {
// One page of the job list between two service times (empty: open);
// `total` is the list's total as the service counts it.
std::vector<JobItem> JobPage(int lines, int page, const std::string& from, const std::string& to, int& total) {
    ListGuard<tag_FAX_JOBID_LIST> g;
    if (!VelomaFaxJobList(lines, page, from.c_str(), to.c_str(), &g.list)) throw ModuleFailure("cannot list the jobs");
    std::vector<JobItem> items;
    // A negative count cast to size_t would ask for a huge reservation; it becomes 0 here, and the
    // loop then does not run.
    items.reserve(static_cast<size_t>(g.list.nCount > 0 ? g.list.nCount : 0));
    for (int i = 0; i < g.list.nCount; ++i) {
        items.push_back(JobItemOf(g.list.pJobIdInfo[i]));
        // Taken from the records, so a page without any leaves the total unchanged.
        total = items.back().total;
    }
    return items;
}
}  // namespace

Selection<JobItem> SelectJobs(const Context& ctx, const ListRange& r, bool all, bool oldest,
                              const std::function<bool(const JobItem&)>& keep) {
    // The last argument gives each destination a key with the job in the upper 32 bits and the sub
    // number in the lower: job 42, sub 3 gives 180388626435. The unsigned cast keeps a negative
    // sub number from spilling over the job's bits.
    return Select<JobItem>(
        ctx, r, all, oldest, keep,
        [&](int page, int& total) { return JobPage(kMaxPageLines, page, r.from, r.to, total); },
        [](const JobItem& j) { return static_cast<long long>(j.job) << 32 | static_cast<unsigned>(j.sub); });
}

std::vector<JobItem> JobDestinations(const Context& ctx, int jobId, const std::string& sentAround) {
    long long t = 0;
    ListRange r;
    // The search starts at the day before the given time, as a margin: 20261201 gives 20261130. If
    // the time cannot be parsed, the start stays open and the search covers the whole list.
    if (ParseServiceTime(sentAround, t)) r.from = ServiceTime(t - 86400, 8);
    return SelectJobs(ctx, r, true, true, [jobId](const JobItem& j) { return j.job == jobId; }).items;
}

void ShowListPage(const Context& ctx, const Table& table, std::string count, bool more, int page) {
    std::string text = table.Render();
    // Needs at least one character in the rendered table, since pop_back on an empty string is
    // undefined.
    text.pop_back();
    ctx.out->Text(text);
    if (more) count += "; more with --page " + std::to_string(page + 1) + " or --all";
    ctx.out->Text(count);
}

void AddListOptions(CLI::App* c, ListOptions& l) {
    c->add_option("--from", l.from, "Start of the time range (2026-12-01, 20261201 0930, yesterday, -7d)")
        ->type_name("TIME");
    c->add_option("--to", l.to, "End of the time range, inclusive to the precision given")->type_name("TIME");
    CLI::Option* since =
        c->add_option("--since", l.since, "Start of the time range, such as 7d (seven days ago) or 2h")->type_name("TIME");
    CLI::Option* today = c->add_flag("--today", l.today, "Only today");
    // CheckListOptions uses a single start time, so the three ways to give one exclude each other.
    // --since may still go with --to, but --today sets a start and allows no end.
    since->excludes(c->get_option("--from"));
    today->excludes(c->get_option("--from"))->excludes(since)->excludes(c->get_option("--to"));
    c->add_option("--page", l.page, "Page to show, from 1 (default 1)")->type_name("N");
    c->add_option("--lines", l.lines, "Items per page, from 1 to 32 (default 20)")->type_name("N");
    c->add_flag("--all", l.all, "Every page, not just one");
    c->add_flag("--oldest", l.oldest, "Oldest first (the default is newest first)");
}

ListRange CheckListOptions(const ListOptions& l) {
    ListRange r;
    r.lines = CountArgument(l.lines, "--lines", 1, kMaxPageLines);
    r.page = IdArgument(l.page, "--page");
    // Read once, so that both bounds are relative to the same moment even around midnight.
    const long long now = os::Now();
    // An option not given yields an empty string, which means an open end. Otherwise w.digits
    // carries on the precision with which the time was typed.
    auto bound = [&](const std::string& given, const char* option) {
        if (given.empty()) return std::string();
        When w;
        std::string error;
        if (!ParseWhen(given, now, Bare::Ago, w, error))
            throw Failure(kExitUsage, std::string(option) + " " + given + ": " + error);
        return ServiceTime(w.t, w.digits);
    };
    // The second argument follows the same choice as the first, so an error names the option the
    // user gave.
    r.from = bound(l.today ? std::string("today") : !l.since.empty() ? l.since : l.from,
                   l.today ? "--today" : !l.since.empty() ? "--since" : "--from");
    r.to = bound(l.to, "--to");
    // Bounds may differ in precision, so just their days are compared. As whole strings,
    // 202612010930 would sort after 20261201 and a range within one day would be refused.
    if (!r.from.empty() && !r.to.empty() && r.from.substr(0, 8) > r.to.substr(0, 8))
        throw Failure(kExitUsage, "the time range ends before it starts (" + ShowTime(r.from) + " to " +
                                      ShowTime(r.to) + ")");
    return r;
}

// Positions count from 1 at the oldest item. With 45 items, 20 lines and page 2, newest first
// gives 6 to 25 and oldest first gives 21 to 40. Page 3 newest first is the short one, 1 to 5.
// Past the end first is greater than last, which means an empty page: 1 and 0, or 46 and 45.
void PageSpan(int total, int page, int lines, bool oldest, int& first, int& last) {
    // Widened before multiplying, so a very large page number does not overflow int.
    const long long skip = static_cast<long long>(page - 1) * lines;
    if (oldest) {
        first = static_cast<int>(skip + 1 > total ? total + 1 : skip + 1);
        last = static_cast<int>(skip + lines > total ? total : skip + lines);
    } else {
        last = static_cast<int>(total - skip < 0 ? 0 : total - skip);
        first = static_cast<int>(last - lines + 1 < 1 ? 1 : last - lines + 1);
        if (last == 0) first = 1;
    }
}

tag_FAX_JOB_STATUS_INFO JobStatus(int jobId, const std::string& what) {
    tag_FAX_JOB_STATUS_INFO s{};
    // A false return means the call itself failed, and then the last error applies, unlike the
    // answer code tested below.
    if (!VelomaFaxJobStatusInfo(jobId, &s)) throw ModuleFailure(what);
    // The service's answer code comes in the record, not as the last error:
    // its words are the module's message for that code.
    if (s.nResultCode != 0)
        throw Failure(kExitRefused, what, s.nResultCode, ReasonText(s.nResultCode, Lang::Korean),
                      s.nResultCode == RAVOFAX_ERR_NO_DATA ? "no such job" : "");
    return s;
}

}  // namespace cli
