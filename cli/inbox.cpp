// ravofax inbox: the received faxes of the mailbox.
#include <memory>

#include "args.h"
#include "commands.h"
#include "lists.h"
#include "table.h"
#include "when.h"

namespace cli {

namespace {

struct InboxArgs {
    ListOptions list;
    bool onlyNew = false;
    std::string number;
};

// The mailbox list takes its range as numbers: the day, YYYYMMDD.
int MailboxDay(const std::string& serviceTime) {
    // Just the first eight characters count, so 20261201 and 202612010930 both give the number
    // 20261201. Text that ParseDecimal turns down gives 0.
    long long v = 0;
    return ParseDecimal(serviceTime.substr(0, 8), 0, 99991231, v) ? static_cast<int>(v) : 0;
}

// Options and number are checked before the Host opens, so a usage mistake costs no login.
int Inbox(Context& ctx, const InboxArgs& a) {
    const ListRange r = CheckListOptions(a.list);
    const int fromDay = MailboxDay(r.from), toDay = MailboxDay(r.to);
    const std::string number = FaxNumberArgument(a.number, "--number");
    std::function<bool(const FaxItem&)> keep;
    // Left empty without --number. The sender's number is normalised first, because the typed
    // number it is compared with may be written differently.
    if (!number.empty()) keep = [&](const FaxItem& f) { return NormalizeNumber(f.from) == number; };
    Host host(ctx.settings, *ctx.out);
    host.Open();
    const Selection<FaxItem> sel = Select<FaxItem>(
        ctx, r, a.list.all, a.list.oldest, keep,
        [&](int page, int& total) {
            // The guard lives for one page, so the records are turned into FaxItems before the
            // lambda returns.
            ListGuard<tag_FAX_MBN_INFO_LIST> g;
            // The two calls take the range in different forms: VelomaFaxMbnNew gets the service
            // times as text, VelomaFaxMbnList gets days. A start of 202612010930 thus reaches the
            // second as the whole day 20261201. The page counts in steps of kMaxPageLines, not of
            // --lines.
            const int ok = a.onlyNew ? VelomaFaxMbnNew(kMaxPageLines, page, r.from.c_str(), r.to.c_str(), &g.list)
                                     : VelomaFaxMbnList(kMaxPageLines, page, fromDay, toDay, &g.list);
            if (!ok) throw ModuleFailure("cannot list the mailbox");
            std::vector<FaxItem> items;
            for (int i = 0; i < g.list.nCount; ++i) {
                items.push_back(FaxItemOf(g.list.pMbnInfo[i]));
                // The total comes with each record, so an empty page leaves the caller's value as
                // it was.
                total = items.back().total;
            }
            return items;
        },
        [](const FaxItem& f) { return static_cast<long long>(f.mbn); });

    // This branch comes before the test for an empty list, so a script gets the closing list
    // record even with no faxes. The -1 stands where the jobs command passes its number of jobs.
    if (ctx.out->json()) {
        for (const FaxItem& f : sel.items) ctx.out->Record(JsonFax(f));
        ctx.out->Record(JsonList("faxes", static_cast<int>(sel.items.size()), sel.total, -1));
        return kExitOk;
    }
    const char* one = a.onlyNew ? "new fax" : "fax";
    const char* many = a.onlyNew ? "new faxes" : "faxes";
    if (sel.items.empty()) {
        ctx.out->Text(std::string("no ") + many);
        return kExitOk;
    }
    Table t({{"MBN", Table::Right}, {"FROM"}, {"TO"}, {"RECEIVED"}, {"PAGES", Table::Right}, {"READ"}});
    for (const FaxItem& f : sel.items)
        t.AddRow({std::to_string(f.mbn), f.from, f.to, ShowTime(f.time), std::to_string(f.pages), f.read ? "yes" : "no"});
    ShowListPage(ctx, t, std::to_string(sel.items.size()) + " of " + Plural(sel.total, one, many), sel.more, r.page);
    return kExitOk;
}

}  // namespace

void setup_inbox(CLI::App& app) {
    // CLI11 writes the parsed values into this object after setup_inbox has returned; the copy of
    // the pointer in the callback keeps it alive until the command runs.
    auto a = std::make_shared<InboxArgs>();
    CLI::App* c = AddCommand(app, "inbox", "List received faxes, newest first",
                             {{"ravofax inbox --new", "The faxes not yet read."},
                              {"ravofax inbox --today", "What arrived today (the mailbox counts whole days)."},
                              {"ravofax inbox --number 02-1234-5678 --all", "Every fax from that number."}});
    AddListOptions(c, a->list);
    c->add_flag("--new", a->onlyNew, "Only faxes not yet read");
    c->add_option("--number", a->number, "Only faxes from this number")->type_name("NUMBER");
    OnRun(c, [a](Context& ctx) { return Inbox(ctx, *a); });
}

}  // namespace cli
