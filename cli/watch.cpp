// ravofax watch: every send result and received fax as it arrives, with the
// received documents saved where asked.
#include <chrono>
#include <memory>

#include "args.h"
#include "app.h"
#include "commands.h"
#include "download.h"
#include "os.h"
#include "reasons.h"
#include "records.h"
#include "saved.h"
#include "table.h"
#include "when.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// The option texts as typed; an empty one counts as not given.
struct WatchArgs {
    std::string count, timeout, save;
};

std::string Stamp() { return ShowMoment(os::Now(), true); }

// Opens the host, then polls the window until the count, the timeout or an interrupt ends the
// loop. Each event is looked up by its position, removed from the module's store, counted and
// printed.
int Watch(Context& ctx, const WatchArgs& a) {
    const int count = a.count.empty() ? 0 : IdArgument(a.count, "--count");
    const double timeout = a.timeout.empty() ? 0 : SecondsArgument(a.timeout, "--timeout");
    // A folder from --save is made absolute, while the one from the settings is used as it stands.
    // If both are empty, nothing is downloaded.
    const std::string saveDir = a.save.empty() ? ctx.settings.saveDir : AbsolutePath(a.save);
    const Lang lang = UserLanguage();
    int events = 0;
    {
        // The host lives only in this block, so it is destroyed before the closing lines below
        // report the logout.
        Host host(ctx.settings, *ctx.out);
        host.Open();
        host.Listen(*ctx.window, true, true);
        ctx.out->Json([&] { return JsonWatching(host.user(), saveDir); });
        if (!ctx.out->json())
            os::WriteText(os::Stream::Err, "watching as " + host.user() +
                                               (saveDir.empty() ? std::string() : ", saving received faxes in " + saveDir) +
                                               "; Ctrl-C stops\n");

        // Taken after Open and Listen, so the time they need does not count against --timeout. The
        // clock is steady, so a change of the system time does not matter either.
        const Clock::time_point start = Clock::now();
        while ((count == 0 || events < count) && !ctx.Interrupted()) {
            // Tested only between waits and events, so the stop can come late: with --timeout 5 an
            // idle watch may end at about 5.1 seconds, and a running download delays it further.
            if (timeout > 0 && std::chrono::duration<double>(Clock::now() - start).count() >= timeout) break;
            Event e;
            // The short wait brings the loop back to its interrupt and timeout tests even when
            // nothing arrives.
            if (!ctx.window->Next(e, std::chrono::milliseconds(100))) continue;
            if (e.kind == Event::Interrupt) break;
            if (e.kind == Event::SendResult) {
                tag_FAX_SEND_DETAIL_INFO r;
                // The record is read into r before the removal, since both go by e.pos. Removal
                // follows even when the lookup fails; such an event is neither printed nor counted
                // towards --count.
                const bool found = VelomaFaxSendDetailInfo(e.pos, &r) != 0;
                VelomaFaxRmvSendDetail(e.pos);
                if (!found) continue;
                ++events;
                ctx.out->Json([&] { return JsonResult(r, nullptr, -1); });
                ctx.out->Text(Stamp() + "  sent      job " + std::to_string(r.nJobId) + "/" +
                              std::to_string(r.nSubJobId) + " to " + Printable(FieldText(r.szDestAddr)) + ": " +
                              ResultCell(r.nRetCode, lang) + ", " + Plural(r.nPages, "page", "pages") + ", " +
                              std::to_string(r.nDuration) + " s, fee " + std::to_string(r.nFee));
            } else if (e.kind == Event::Received) {
                tag_FAX_RECV_DETAIL_INFO r;
                const bool found = VelomaFaxRecvDetailInfo(e.pos, &r) != 0;
                // Removed before the download starts; from here on only the copy in r is used.
                VelomaFaxRmvRecvDetail(e.pos);
                if (!found) continue;
                ++events;
                const std::string address = FieldText(r.szRecvFile);
                std::string saved;
                // Saving comes before the output so that both forms of it can carry the path. A
                // failure only warns and the watch goes on; if just the index cannot be written,
                // saved still names the file.
                if (!saveDir.empty()) {
                    std::string error;
                    HttpResult http;
                    if (address.empty())
                        ctx.out->Warning("mailbox " + std::to_string(r.nMbnNo) + ": no download address; not saved");
                    else if (!SaveReceived(address, saveDir, r.nMbnNo, saved, http, error))
                        ctx.out->Warning("mailbox " + std::to_string(r.nMbnNo) + ": not saved: " + error);
                    else if (!RememberSaved(host.user(), host.libDir(), r.nMbnNo, saved))
                        ctx.out->Warning("saved " + saved + ", but " + SavedIndexPath() +
                                         " could not be written, so open will not find it");
                }
                ctx.out->Json([&] { return JsonReceived(r, saved); });
                ctx.out->Text(Stamp() + "  received  mailbox " + std::to_string(r.nMbnNo) + " from " +
                              Printable(FieldText(r.szSndAddr)) + ": " + Plural(r.nPages, "page", "pages") + ", " +
                              (saved.empty() ? Printable(address) : "saved as " + saved));
            }
        }
    }
    // Read once, so the JSON record and the exit code agree.
    const bool interrupted = ctx.Interrupted();
    ctx.out->Json([&] { return JsonStopped(events, interrupted); });
    if (!ctx.out->json())
        os::WriteText(os::Stream::Err, "stopped after " + Plural(events, "event", "events") + "; logged out\n");
    // Reaching the count or the timeout is a normal end, even with no events seen.
    return interrupted ? ctx.InterruptExit() : kExitOk;
}

}  // namespace

void setup_watch(CLI::App& app) {
    // Shared because the options write into these strings during parsing, after this function has
    // returned; the copy captured by the run callback keeps them alive.
    auto a = std::make_shared<WatchArgs>();
    CLI::App* c = AddCommand(app, "watch",
                             "Print every send result and received fax as it arrives, until Ctrl-C (which logs out "
                             "cleanly); with --save, download each received fax's document",
                             {{"ravofax watch --save ~/Faxes", "Keep every fax that arrives in ~/Faxes as fax-MBN.pdf or .tif."},
                              {"ravofax watch --json --count 1", "Wait for the next event and print it for a script."}});
    c->add_option("--count", a->count, "Stop after this many events")->type_name("N");
    c->add_option("--timeout", a->timeout, "Stop after this many seconds")->type_name("SECONDS");
    c->add_option("--save", a->save,
                  "Download every received fax's document into this folder (default: save_dir of the settings file)")
        ->type_name("DIR");
    OnRun(c, [a](Context& ctx) { return Watch(ctx, *a); });
}

}  // namespace cli
