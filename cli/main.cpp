// ravofax: send and receive faxes through the RavoFax module, for people and scripts.
#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/encoding.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#endif

using namespace cli;

namespace {

// Never freed: the module may post to the window from the fax client
// library's threads until the very end of the process.
EventWindow* g_window = nullptr;
std::atomic<bool> g_interrupted{false};

void OnInterrupt() {
    g_interrupted = true;
    if (g_window) g_window->Interrupt();
}

#if defined(_WIN32)
BOOL WINAPI CtrlHandler(DWORD type) {
    static std::atomic<int> count{0};
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    // A second Ctrl-C ends the process at once.
    if (count++ > 0) return FALSE;
    OnInterrupt();
    return TRUE;
}

void CatchInterrupts() { SetConsoleCtrlHandler(CtrlHandler, TRUE); }

std::string Env(const char* name) {
    const std::wstring wname(name, name + strlen(name));
    const wchar_t* v = _wgetenv(wname.c_str());
    return v ? WideToUtf8(v) : std::string();
}
#else
// Ctrl-C is taken by a thread of its own that waits for it, so no work
// happens in a signal handler. The fax client library's threads start
// later and inherit the blocked mask.
void CatchInterrupts() {
    static sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([] {
        for (int count = 0;; ++count) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            if (count > 0) _exit(kExitInterrupted);
            OnInterrupt();
        }
    }).detach();
}

std::string Env(const char* name) {
    const char* v = getenv(name);
    if (!v) return {};
    std::vector<std::string> a = ArgumentsUtf8(1, const_cast<char**>(&v));
    return a.empty() ? std::string() : a[0];
}

// The session id leaves the process list as soon as it has been read.
void HideSessionArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        char* a = argv[i];
        if (strcmp(a, "--session") == 0 && i + 1 < argc) {
            memset(argv[i + 1], 'x', strlen(argv[i + 1]));
        } else if (strncmp(a, "--session=", 10) == 0) {
            memset(a + 10, 'x', strlen(a + 10));
        }
    }
}
#endif

void AddCommon(CLI::App* a, CommonOptions& c) {
    a->add_option("--lib", c.lib,
                  "Directory of the fax client library (lumioCLIB.dll and lumio.conf); default: the stand-in "
                  "installed with the program")
        ->type_name("DIR");
    a->add_option("--user", c.user, "User id at the fax service; default: RAVOFAX_USER")->type_name("ID");
    a->add_option("--session", c.session,
                  "Session id; default: RAVOFAX_SESSION, which keeps it out of the shell history and the process "
                  "list. Never shown or logged")
        ->type_name("ID");
    a->add_flag("--log", c.log, "Switch the module's log on (FAX_LOG in the library's directory)");
    a->add_flag("--json", c.json, "Print one JSON object per line, for scripts");
}

const char* kExitCodes =
    "Exit codes: 0 success, 1 the service refused, 2 usage, 3 setup (library or configuration missing), "
    "4 partial delivery, 130 interrupted.";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = ArgumentsUtf8(argc, argv);
#if !defined(_WIN32)
    HideSessionArgument(argc, argv);
#endif
    g_window = new EventWindow;
    CatchInterrupts();

    CommonOptions common;
    const std::string version = std::string("ravofax ") + RAVOFAX_VERSION;
    CLI::App app{"Send and receive faxes through the RavoFax module.", "ravofax"};
    app.footer(kExitCodes);
    app.set_version_flag("--version", version);
    app.require_subcommand(1, 1);
    AddCommon(&app, common);
    auto sub = [&](const char* name, const char* what) {
        CLI::App* s = app.add_subcommand(name, what);
        AddCommon(s, common);
        s->set_version_flag("--version", version);
        s->footer(kExitCodes);
        return s;
    };

    SendArgs send;
    CLI::App* cSend = sub("send", "Send a document to destinations now, or reserve it for a time (--at)");
    cSend->add_option("--to", send.to, "Destinations; repeat the option or list several")->type_name("NAME=NUMBER");
    cSend->add_option("--to-file", send.toFile, "CSV file of name,number rows (UTF-8 or CP949)")->type_name("FILE");
    cSend->add_option("--file", send.file, "The document to send")->required()->type_name("DOC");
    cSend->add_option("--subject", send.subject, "Subject of the fax")->type_name("TEXT");
    cSend->add_option("--at", send.at, "Reserve for this local time instead of sending now")->type_name("YYYYMMDDhhmm");
    cSend->add_flag("--wait", send.wait, "Stay until every destination has reported, then show the outcomes");
    cSend->add_option("--timeout", send.timeout, "With --wait: stop waiting after this many seconds")
        ->type_name("SECONDS")
        ->check(CLI::PositiveNumber);

    ListArgs jobs;
    CLI::App* cJobs = sub("jobs", "List sent jobs");
    auto listOptions = [](CLI::App* c, ListArgs& l) {
        c->add_option("--from", l.from, "Start of the time range")->type_name("YYYYMMDD[hhmm]");
        c->add_option("--to", l.to, "End of the time range")->type_name("YYYYMMDD[hhmm]");
        c->add_option("--page", l.page, "Page to show, from 1")->type_name("N");
        c->add_option("--lines", l.lines, "Items per page, 1 to 32 (default 20)")->type_name("N");
        c->add_flag("--all", l.all, "Every page, not just one");
    };
    listOptions(cJobs, jobs);

    int job = 0, subJob = 0;
    CLI::App* cStatus = sub("status", "Show the status of a job; with SUBJOB, check that sub-job first");
    cStatus->add_option("JOB", job, "Job id")->required();
    CLI::Option* statusSub = cStatus->add_option("SUBJOB", subJob, "Sub-job id");
    CLI::App* cResend = sub("resend", "Send one sub-job of a job again");
    cResend->add_option("JOB", job, "Job id")->required();
    cResend->add_option("SUBJOB", subJob, "Sub-job id")->required();
    CLI::App* cCancel = sub("cancel", "Cancel a sub-job that has not been delivered");
    cCancel->add_option("JOB", job, "Job id")->required();
    cCancel->add_option("SUBJOB", subJob, "Sub-job id")->required();

    ListArgs inbox;
    CLI::App* cInbox = sub("inbox", "List received faxes");
    listOptions(cInbox, inbox);
    cInbox->add_flag("--new", inbox.onlyNew, "Only faxes not yet read");
    int mbn = 0;
    CLI::App* cOpen = sub("open", "Mark a received fax read");
    cOpen->add_option("MBN", mbn, "Mailbox item (as inbox shows it)")->required();

    Channel mail, sms, mobile;
    CLI::App* cNotify = sub("notify",
                            "Set notification by e-mail, SMS and mobile phone; the service takes all three at once, "
                            "so a channel not named is switched off");
    auto channel = [&](const char* on, const char* off, Channel& ch, const char* what, const char* type) {
        CLI::Option* a = cNotify->add_option(on, ch.value, what)->type_name(type);
        CLI::Option* b = cNotify->add_flag(off, ch.off, std::string("No notification by ") + (on + 2));
        a->excludes(b);
    };
    channel("--mail", "--no-mail", mail, "Notify by e-mail to this address", "ADDR");
    channel("--sms", "--no-sms", sms, "Notify by SMS to this number", "NUM");
    channel("--mobile", "--no-mobile", mobile, "Notify by mobile phone at this number", "NUM");

    WatchArgs watch;
    CLI::App* cWatch = sub("watch", "Print every send result and received fax as it arrives, until Ctrl-C");
    cWatch->add_option("--count", watch.count, "Stop after this many events")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    cWatch->add_option("--timeout", watch.timeout, "Stop after this many seconds")
        ->type_name("SECONDS")
        ->check(CLI::PositiveNumber);

    // The first word that is no option names the command.
    for (size_t i = 1; i < args.size(); ++i) {
        if (!args[i].empty() && args[i][0] == '-') {
            if (args[i] == "--lib" || args[i] == "--user" || args[i] == "--session") ++i;
            continue;
        }
        bool known = false;
        for (const CLI::App* c : app.get_subcommands({})) known = known || c->get_name() == args[i];
        if (!known) {
            bool json = false;
            for (const std::string& a : args) json = json || a == "--json";
            Output(json).Error(Failure(kExitUsage, "usage: no command " + args[i] + " (see ravofax --help)"));
            return kExitUsage;
        }
        break;
    }
    bool jsonAsked = false;
    for (size_t i = 1; i < args.size(); ++i) jsonAsked = jsonAsked || args[i] == "--json";
    try {
        std::vector<std::string> rest(args.rbegin(), args.rend() - (args.empty() ? 0 : 1));
        app.parse(rest);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::string help = "ravofax --help";
        for (const CLI::App* c : app.get_subcommands({}))
            if (c->parsed()) help = "ravofax " + c->get_name() + " --help";
        Output(jsonAsked).Error(Failure(kExitUsage, std::string("usage: ") + e.what() + " (see " + help + ")"));
        return kExitUsage;
    }

    if (common.user.empty()) common.user = Env("RAVOFAX_USER");
    if (common.session.empty()) common.session = Env("RAVOFAX_SESSION");
    Output out(common.json);
    Context ctx{common, &out, g_window, &g_interrupted};
    try {
        if (cSend->parsed()) return Send(ctx, send);
        if (cJobs->parsed()) return Jobs(ctx, jobs);
        if (cStatus->parsed()) return Status(ctx, job, subJob, statusSub->count() > 0);
        if (cResend->parsed()) return Resend(ctx, job, subJob);
        if (cCancel->parsed()) return Cancel(ctx, job, subJob);
        if (cInbox->parsed()) return Inbox(ctx, inbox);
        if (cOpen->parsed()) return Open(ctx, mbn);
        if (cNotify->parsed()) {
            if (mail.value.empty() && !mail.off && sms.value.empty() && !sms.off && mobile.value.empty() && !mobile.off)
                throw Failure(kExitUsage, "notify: name at least one channel (--mail, --sms, --mobile or --no-...)");
            return Notify(ctx, mail, sms, mobile);
        }
        if (cWatch->parsed()) return Watch(ctx, watch);
    } catch (const Failure& f) {
        out.Error(f);
        return f.exit;
    } catch (const std::exception& e) {
        out.Error(Failure(kExitRefused, std::string("unexpected failure: ") + e.what()));
        return kExitRefused;
    }
    return kExitUsage;
}
