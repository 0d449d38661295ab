// ravofax resend: send one destination of a job again, or every one that failed.
#include <memory>

#include "args.h"
#include "commands.h"
#include "lists.h"
#include "reasons.h"

namespace cli {

namespace {

// Both ids stay text until Resend puts them through IdArgument; an empty sub means that no SUBJOB
// was given.
struct ResendArgs {
    std::string job, sub;
    bool failed = false;
};

// Works out the list of sub-jobs first and then sends each one again. The arguments are checked
// before the host is opened, so a usage error never gets as far as the service.
int Resend(Context& ctx, const ResendArgs& a) {
    const int job = IdArgument(a.job, "JOB");
    const int sub = a.sub.empty() ? 0 : IdArgument(a.sub, "SUBJOB");
    if (!sub && !a.failed) throw Failure(kExitUsage, "name the sub-job to send again, or give --failed");
    Host host(ctx.settings, *ctx.out);
    host.Open();
    // The braces make a list holding the one value sub, not a list of that length. With --failed
    // it holds a 0 at first, which is why it is cleared below before the failed ones are added.
    std::vector<int> subs{sub};
    if (a.failed) {
        // The status is fetched for its send time, which JobDestinations takes along with the job
        // id.
        const tag_FAX_JOB_STATUS_INFO s = JobStatus(job, "no status for job " + std::to_string(job));
        subs.clear();
        for (const JobItem& j : JobDestinations(ctx, job, FieldText(s.szSendTime)))
            if (IsFailedResult(j.result)) subs.push_back(j.sub);
        if (subs.empty()) {
            ctx.out->Text("job " + std::to_string(job) + " has no failed destination; nothing was sent again");
            return kExitOk;
        }
    }
    // A refusal or an interrupt ends the loop by throwing: sub-jobs already handled stay resent
    // and the rest are left alone.
    for (int s : subs) {
        ctx.CheckInterrupted("not every failed destination was sent again");
        if (!VelomaFaxReSend(job, s))
            throw ModuleFailure("resend of job " + std::to_string(job) + " sub-job " + std::to_string(s) + " refused");
        ctx.out->Json([&] { return JsonResent(job, s); });
        ctx.out->Text("job " + std::to_string(job) + " sub-job " + std::to_string(s) +
                      " resent as a new job (see ravofax jobs)");
    }
    return kExitOk;
}

}  // namespace

void setup_resend(CLI::App& app) {
    auto a = std::make_shared<ResendArgs>();
    CLI::App* c = AddCommand(app, "resend",
                             "Send one destination of a job again (JOB SUBJOB), or with --failed every destination "
                             "whose last result was a failure; each goes out as a new job",
                             {{"ravofax resend 42 3", "Send sub-job 3 of job 42 again."},
                              {"ravofax resend 42 --failed", "Send every failed destination of job 42 again."}});
    c->add_option("JOB", a->job, "Job id (decimal)")->type_name("ID")->required();
    CLI::Option* sub = c->add_option("SUBJOB", a->sub, "Sub-job id (decimal, 1 or more), as jobs shows it")->type_name("ID");
    // Excluding SUBJOB makes the parser reject both together, so Resend only has to catch the case
    // where neither is given.
    c->add_flag("--failed", a->failed, "Every destination of the job whose last result was a failure")->excludes(sub);
    OnRun(c, [a](Context& ctx) { return Resend(ctx, *a); });
}

}  // namespace cli
