// ravofax notify: notification by e-mail, SMS and mobile phone.
#include <memory>

#include "app.h"
#include "commands.h"
#include "records.h"

namespace cli {

namespace {

// Sends the settings of three notification channels to the service in a single call and reports
// the resulting state. setup_notify binds the command-line options to a shared NotifyArgs; when
// the command runs, Notify checks the values, converts them for the module, opens the Host and
// makes the call. A Channel counts as on only when it has a value and its off flag is clear, so
// one that was not named is sent as off.
struct Channel {
    std::string value;
    bool off = false;
};

struct NotifyArgs {
    Channel mail, sms, mobile;
};

int Notify(Context& ctx, const NotifyArgs& a) {
    // An empty value without the off flag counts as not named, so --mail "" on its own ends here
    // too and does not switch all three channels off.
    if (a.mail.value.empty() && !a.mail.off && a.sms.value.empty() && !a.sms.off && a.mobile.value.empty() &&
        !a.mobile.off)
        throw Failure(kExitUsage, "notify: name at least one channel (--mail, --sms, --mobile or --no-...)");
    auto text = [](const Channel& c, const char* option) {
        for (char ch : c.value)
            if (static_cast<unsigned char>(ch) < 0x20)
                throw Failure(kExitUsage, std::string(option) + " has a control character");
        return ToModule(c.value, option);
    };
    // Converted before the Host opens, so a bad value fails early. The strings are kept in
    // variables because the call below takes pointers into them.
    const std::string m = text(a.mail, "--mail"), s = text(a.sms, "--sms"), p = text(a.mobile, "--mobile");
    auto on = [](const Channel& c) { return !c.off && !c.value.empty() ? 1 : 0; };
    Host host(ctx.settings, *ctx.out);
    host.Open();
    if (!VelomaFaxConfig(on(a.mail), m.c_str(), on(a.sms), s.c_str(), on(a.mobile), p.c_str()))
        throw ModuleFailure("the notification settings were refused");
    auto value = [&](const Channel& c) { return on(c) ? c.value : std::string(); };
    auto show = [&](const Channel& c) { return on(c) ? c.value : std::string("off"); };
    ctx.out->Json([&] { return JsonNotify(value(a.mail), value(a.sms), value(a.mobile)); });
    ctx.out->Text("notification: mail " + show(a.mail) + ", sms " + show(a.sms) + ", mobile " + show(a.mobile));
    return kExitOk;
}

}  // namespace

void setup_notify(CLI::App& app) {
    auto a = std::make_shared<NotifyArgs>();
    CLI::App* c = AddCommand(app, "notify",
                             "Set notification by e-mail, SMS and mobile phone; the service takes all three at once, "
                             "so a channel not named is switched off",
                             {{"ravofax notify --mail ops@example.com", "Mail only; SMS and mobile go off."},
                              {"ravofax notify --mail ops@example.com --sms 01012345678", "Mail and SMS."}});
    auto channel = [&](const char* on, const char* off, Channel& ch, const char* what, const char* type) {
        CLI::Option* x = c->add_option(on, ch.value, what)->type_name(type);
        // on + 2 steps over the leading dashes: "--sms" gives "sms".
        CLI::Option* y = c->add_flag(off, ch.off, std::string("No notification by ") + (on + 2));
        // CLI11 then refuses --mail ADDR together with --no-mail, so Notify need not rank the two.
        x->excludes(y);
    };
    channel("--mail", "--no-mail", a->mail, "Notify by e-mail to this address", "ADDR");
    channel("--sms", "--no-sms", a->sms, "Notify by SMS to this number", "NUM");
    channel("--mobile", "--no-mobile", a->mobile, "Notify by mobile phone at this number", "NUM");
    OnRun(c, [a](Context& ctx) { return Notify(ctx, *a); });
}

}  // namespace cli
