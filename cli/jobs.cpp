// ravofax jobs: the sent jobs, one line per destination.
#include <memory>
#include <set>

#include "args.h"
#include "commands.h"
#include "lists.h"
#include "reasons.h"
#include "table.h"
#include "when.h"

namespace cli {

namespace {

// The job and number stay as typed until Jobs checks them; an empty text means the option was not
// given.
struct JobsArgs {
    ListOptions list;
    bool failed = false, pending = false;
    std::string job, number;
};

int Jobs(Context& ctx, const JobsArgs& a) {
    const ListRange r = CheckListOptions(a.list);
    // Zero stands for no job filter, both in the test that decides whether to filter and inside
    // the filter.
    const int job = a.job.empty() ? 0 : IdArgument(a.job, "--job");
    const std::string number = FaxNumberArgument(a.number, "--number");
    // Stays empty when no filter is asked for; its truth value later picks between "no jobs match"
    // and "no jobs".
    std::function<bool(const JobItem&)> keep;
    if (a.failed || a.pending || job || !number.empty()) {
        // The job, number and result tests must all pass, but --failed and --pending widen each
        // other: with --job 42 and both flags, destinations of job 42 that are either failed or
        // pending are kept. The lambda refers to locals of Jobs, so it must not outlive this call.
        keep = [&](const JobItem& j) {
            if (job && j.job != job) return false;
            if (!number.empty() && NormalizeNumber(j.number) != number) return false;
            if (a.failed || a.pending)
                return (a.failed && IsFailedResult(j.result)) || (a.pending && IsPendingResult(j.result));
            return true;
        };
    }
    Host host(ctx.settings, *ctx.out);
    host.Open();
    const Selection<JobItem> sel = SelectJobs(ctx, r, a.list.all, a.list.oldest, keep);

    // Items are destinations, so one job can appear many times. Five destinations of job 42 and
    // one of job 43 are six items but two jobs.
    std::set<int> jobs;
    for (const JobItem& j : sel.items) jobs.insert(j.job);
    // JSON output includes the closing record even for an empty selection, with the count of
    // distinct jobs as its last value.
    if (ctx.out->json()) {
        for (const JobItem& j : sel.items) ctx.out->Record(JsonJob(j));
        ctx.out->Record(JsonList("jobs", static_cast<int>(sel.items.size()), sel.total, static_cast<int>(jobs.size())));
        return kExitOk;
    }
    if (sel.items.empty()) {
        ctx.out->Text(keep ? "no jobs match" : "no jobs");
        return kExitOk;
    }
    const Lang lang = UserLanguage();
    Table t({{"JOB", Table::Right},
             {"SUB", Table::Right},
             {"SENT"},
             {"NAME", Table::Left, 20},
             {"NUMBER"},
             {"RESULT"},
             {"SUBJECT", Table::Left, 30}});
    for (const JobItem& j : sel.items)
        t.AddRow({std::to_string(j.job), std::to_string(j.sub), ShowTime(j.time), j.name, j.number,
                  ResultCell(j.result, lang), j.subject});
    // The numbers have different scopes: the total counts destinations as the selection reports
    // them, while the jobs are those among the items shown. 20 items out of 57 from 12 jobs read
    // as 20 of 57 destinations in 12 jobs.
    ShowListPage(ctx, t,
                 std::to_string(sel.items.size()) + " of " + Plural(sel.total, "destination", "destinations") +
                     " in " + Plural(static_cast<long long>(jobs.size()), "job", "jobs"),
                 sel.more, r.page);
    return kExitOk;
}

}  // namespace

void setup_jobs(CLI::App& app) {
    // Shared with the callback because the options are bound to its fields by reference and are
    // filled during parsing, when this function is long done.
    auto a = std::make_shared<JobsArgs>();
    CLI::App* c = AddCommand(app, "jobs", "List sent jobs, one line per destination, newest first",
                             {{"ravofax jobs", "The 20 newest destinations of your sent jobs."},
                              {"ravofax jobs --failed --since 7d", "Every destination of the last seven days that failed."},
                              {"ravofax jobs --job 42 --all", "Every destination of job 42."},
                              {"ravofax jobs --today --json", "Today's, as JSON for a script."}});
    AddListOptions(c, a->list);
    c->add_flag("--failed", a->failed, "Only destinations whose last result is a failure");
    c->add_flag("--pending", a->pending, "Only destinations still waiting for a result");
    c->add_option("--job", a->job, "Only the destinations of this job")->type_name("JOB");
    c->add_option("--number", a->number, "Only destinations with this fax number")->type_name("NUMBER");
    OnRun(c, [a](Context& ctx) { return Jobs(ctx, *a); });
}

}  // namespace cli
