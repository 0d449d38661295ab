// ravofax cancel: cancel one destination of a job, or every one not yet delivered.
#include <memory>

#include "args.h"
#include "commands.h"
#include "lists.h"

namespace cli {

namespace {

struct CancelArgs {
    std::string job, sub;
    bool all = false;
};

int Cancel(Context& ctx, const CancelArgs& a) {
    const int job = IdArgument(a.job, "JOB");
    // 0 can stand for "no sub-job given" because IdArgument's minimum of 1 refuses a typed 0.
    const int sub = a.sub.empty() ? 0 : IdArgument(a.sub, "SUBJOB");
    // Without this, a forgotten SUBJOB would leave sub at 0 and cancel the whole job. It runs
    // before the Host opens, so this usage error never reaches the service.
    if (!sub && !a.all) throw Failure(kExitUsage, "name the sub-job to cancel, or give --all for the whole job");
    Host host(ctx.settings, *ctx.out);
    host.Open();
    // Sub-job 0 asks the service for every destination not yet delivered.
    const std::string what = "job " + std::to_string(job) + (sub ? " sub-job " + std::to_string(sub) : "");
    if (!VelomaFaxCancel(job, sub)) throw ModuleFailure("cancel of " + what + " refused");
    ctx.out->Json([&] { return JsonCancelled(job, sub); });
    ctx.out->Text(sub ? what + " cancelled" : what + ": every destination not yet delivered cancelled");
    return kExitOk;
}

}  // namespace

void setup_cancel(CLI::App& app) {
    // CLI11 writes the parsed values into this struct after setup_cancel has returned, so it is
    // shared: the callback's copy of the pointer keeps it alive until the command runs.
    auto a = std::make_shared<CancelArgs>();
    CLI::App* c = AddCommand(app, "cancel",
                             "Cancel one destination of a job that has not been delivered (JOB SUBJOB), or with "
                             "--all every destination of the job not yet delivered",
                             {{"ravofax cancel 42 3", "Cancel sub-job 3 of job 42."},
                              {"ravofax cancel 42 --all", "Cancel whatever of job 42 has not gone out yet."}});
    c->add_option("JOB", a->job, "Job id (decimal)")->type_name("ID")->required();
    CLI::Option* sub = c->add_option("SUBJOB", a->sub, "Sub-job id (decimal, 1 or more), as jobs shows it")->type_name("ID");
    // With both given, parsing fails, so Cancel never sees all set together with a sub-job.
    c->add_flag("--all", a->all, "Every destination of the job not yet delivered")->excludes(sub);
    OnRun(c, [a](Context& ctx) { return Cancel(ctx, *a); });
}

}  // namespace cli
