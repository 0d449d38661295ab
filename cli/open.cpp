// ravofax open: mark a received fax read and show its saved document.
#include <memory>

#include "args.h"
#include "app.h"
#include "commands.h"
#include "os.h"
#include "records.h"
#include "saved.h"

namespace cli {

namespace {

// Marks one mailbox item read, then looks for a document saved for it and hands that to the
// viewer. setup_open fills a shared OpenArgs from the options and Open does the work. The order
// matters: the item is marked first, so an item without a document, or a viewer that fails, still
// ends in kExitOk.
struct OpenArgs {
    std::string mbn;
    bool noView = false;
};

int Open(Context& ctx, const OpenArgs& a) {
    const int mbn = IdArgument(a.mbn, "MBN");
    Host host(ctx.settings, *ctx.out);
    host.Open();
    if (!VelomaFaxMbnInfo(mbn)) throw ModuleFailure("cannot open mailbox item " + std::to_string(mbn));
    const std::string saved = FindSaved(host.user(), host.libDir(), mbn);
    bool viewed = false;
    std::string text = "mailbox item " + std::to_string(mbn) + " marked read";
    if (saved.empty()) {
        text += "; no saved document (ravofax watch --save DIR saves them as they arrive)";
    } else if (a.noView) {
        text += "; saved as " + saved;
    } else {
        std::string error;
        // The mark is already made, so a failing viewer costs only a warning and leaves viewed
        // false for the JSON; the text then says just that the item is marked read.
        viewed = os::OpenInViewer(saved, ctx.settings.viewer, error);
        if (viewed)
            text += "; opened " + saved;
        else
            ctx.out->Warning("could not open " + saved + ": " + error);
    }
    ctx.out->Json([&] { return JsonOpened(mbn, saved, viewed); });
    ctx.out->Text(text);
    return kExitOk;
}

}  // namespace

void setup_open(CLI::App& app) {
    auto a = std::make_shared<OpenArgs>();
    CLI::App* c = AddCommand(app, "open",
                             "Mark a received fax read and, when watch --save saved its document, open it with the "
                             "desktop's viewer (or the program in RAVOFAX_VIEWER or viewer in the settings file)",
                             {{"ravofax open 12", "Mark mailbox item 12 read and show it."},
                              {"ravofax open 12 --no-view", "Only mark it read."}});
    c->add_option("MBN", a->mbn, "Mailbox item (decimal), as inbox shows it")->type_name("ID")->required();
    c->add_flag("--no-view", a->noView, "Do not open the document, only mark it read");
    // The captured shared_ptr keeps the OpenArgs alive after setup_open returns; the options write
    // into its members.
    OnRun(c, [a](Context& ctx) { return Open(ctx, *a); });
}

}  // namespace cli
