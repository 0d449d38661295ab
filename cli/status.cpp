// ravofax status: one job and each of its destinations.
#include <memory>

#include "args.h"
#include "commands.h"
#include "lists.h"
#include "reasons.h"
#include "table.h"
#include "when.h"

namespace cli {

namespace {

// Text as typed; an empty sub asks for the whole job.
struct StatusArgs {
    std::string job, sub;
};

// Puts each item into exactly one group, so the four groups add up to total. Failed is what
// remains after delivered, cancelled and pending, so a result code not known to those tests counts
// as failed.
JobCounts Count(const std::vector<JobItem>& items) {
    JobCounts c;
    for (const JobItem& j : items) {
        ++c.total;
        if (j.result == kResultDelivered)
            ++c.delivered;
        else if (j.result == kResultCancelled)
            ++c.cancelled;
        else if (IsPendingResult(j.result))
            ++c.pending;
        else
            ++c.failed;
    }
    return c;
}

// Shows the job's own figures and then its destinations. SUBJOB narrows the list but not the
// counts, which cover the whole job either way.
int Status(Context& ctx, const StatusArgs& a) {
    const int job = IdArgument(a.job, "JOB");
    const int sub = a.sub.empty() ? 0 : IdArgument(a.sub, "SUBJOB");
    Host host(ctx.settings, *ctx.out);
    host.Open();
    const std::string what = "no status for job " + std::to_string(job) + (sub ? " sub-job " + std::to_string(sub) : "");
    // Asks about the sub-job first, so that an unknown one ends in an error and not in an empty
    // list; the status used below is that of the whole job.
    if (sub && !VelomaFaxJobInfo(job, sub)) throw ModuleFailure(what);
    const tag_FAX_JOB_STATUS_INFO s = JobStatus(job, what);

    std::vector<JobItem> items = JobDestinations(ctx, job, FieldText(s.szSendTime));
    JobCounts counts;
    if (items.empty()) {
        // The list does not reach back to the job: the service's own counts.
        counts.total = s.nTotalCnt;
        // Pending is what the service's figures leave over: with 10 in total, 6 successes and 1
        // error, 3 are pending. Cancelled is not set in this case.
        counts.delivered = s.nSuccessCnt;
        counts.failed = s.nErrorCnt;
        counts.pending = s.nTotalCnt - s.nSuccessCnt - s.nErrorCnt;
    } else {
        counts = Count(items);
    }
    // Must come after the counting, or the counts would cover only the one destination.
    if (sub) {
        std::vector<JobItem> one;
        for (JobItem& j : items)
            if (j.sub == sub) one.push_back(std::move(j));
        items = std::move(one);
    }
    if (ctx.out->json()) {
        ctx.out->Record(JsonStatus(s, counts));
        for (const JobItem& j : items) ctx.out->Record(JsonJob(j));
        return kExitOk;
    }
    Table kv({{"FIELD"}, {"VALUE"}});
    kv.AddRow({"job", std::to_string(s.nJobId)});
    kv.AddRow({"message", std::to_string(s.nMsgId)});
    kv.AddRow({"type", std::to_string(s.nJobType)});
    kv.AddRow({"subject", FieldText(s.szSubject)});
    kv.AddRow({"sent", ShowTime(FieldText(s.szSendTime))});
    kv.AddRow({"destinations", std::to_string(counts.total)});
    kv.AddRow({"delivered", std::to_string(counts.delivered)});
    kv.AddRow({"failed", std::to_string(counts.failed)});
    kv.AddRow({"cancelled", std::to_string(counts.cancelled)});
    kv.AddRow({"pending", std::to_string(counts.pending)});
    std::string text = kv.Render();
    // Cuts up to and including the first newline. If there were none, npos + 1 wraps to 0 and
    // nothing would be erased.
    text.erase(0, text.find('\n') + 1);  // a key-value list needs no header
    // With no destinations to list, the output ends after the figures, without an empty table.
    if (!items.empty()) {
        const Lang lang = UserLanguage();
        Table t({{"SUB", Table::Right},
                 {"NAME", Table::Left, 20},
                 {"NUMBER"},
                 {"RESULT"},
                 {"FEE", Table::Right},
                 {"TIME"}});
        for (const JobItem& j : items)
            t.AddRow({std::to_string(j.sub), j.name, j.number, ResultCell(j.result, lang),
                      j.hasFee ? std::to_string(j.fee) : "", ShowTime(j.time)});
        text += "\n" + t.Render();
    }
    // Removes the newline that ends the last table line, as the other callers of Text pass none
    // either.
    text.pop_back();
    ctx.out->Text(text);
    return kExitOk;
}

}  // namespace

void setup_status(CLI::App& app) {
    // Shared with the callback, because parsing fills it and Status reads it after this function
    // has returned.
    auto a = std::make_shared<StatusArgs>();
    CLI::App* c = AddCommand(app, "status",
                             "Show a job: its counts and each destination (name, number, result, fee, time); with "
                             "SUBJOB, only that destination",
                             {{"ravofax status 42", "Job 42 and each of its destinations."},
                              {"ravofax status 42 3", "Only sub-job 3 of job 42."}});
    c->add_option("JOB", a->job, "Job id (decimal)")->type_name("ID")->required();
    c->add_option("SUBJOB", a->sub, "Sub-job id (decimal), as jobs shows it")->type_name("ID");
    OnRun(c, [a](Context& ctx) { return Status(ctx, *a); });
}

}  // namespace cli
