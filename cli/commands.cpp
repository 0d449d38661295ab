/*
 * Carries out the fax commands: sending, listing jobs and mailbox, querying, resending and
 * cancelling a job, opening an item, notification settings and watching. Each command opens a Host
 * for its own duration, calls the module, turns CP949 record fields into UTF-8 with Field, and
 * reports twice, as a JSON object through Record and as a line or table for people through Text.
 * Bad input and refusals are thrown as Failure. Sending has the strictest order: the destination
 * list is built inside the module and read back, listening starts, and only then is the job
 * submitted and its results matched to the list.
 */
#include "cli/commands.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "RavoFax.h"
#include "cli/args.h"
#include "cli/console.h"
#include "cli/csv.h"
#include "cli/encoding.h"
#include "cli/table.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// Passed through the module to the service unchanged.
constexpr int kMessageId = 0;
constexpr int kJobType = 1;
constexpr int kFeeType = 0;

constexpr int kMaxPageLines = 32;  // what one answer of the library holds
constexpr int kFirstPage = 1;

// The width bounds the scan because a field filled to its last byte has no NUL to stop at. n <
// width must stay the first test, or the loop would read one byte past such a field.
std::string Field(const char* text, size_t width) {
    size_t n = 0;
    while (n < width && text[n]) ++n;
    return Cp949ToUtf8(std::string_view(text, n));
}
// Takes the width from the array's own type, so a record field cannot be read with the wrong size.
// It binds to arrays only; a plain pointer needs the two-argument form.
template <size_t N>
std::string Field(const char (&text)[N]) {
    return Field(text, N);
}

std::string Seconds(double s) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

// For people: "202501311530" -> "2025-01-31 15:30", "20250131153002" ->
// "2025-01-31 15:30:02"; other texts as they are.
std::string ShowTime(const std::string& t) {
    // The length test comes first, so the pieces cut below exist. IsValidMinute sees the first
    // twelve characters; the seconds of a 14-character text only have to be digits, which the loop
    // checks.
    if ((t.size() != 12 && t.size() != 14) || !IsValidMinute(t.substr(0, 12))) return t;
    for (char c : t)
        if (c < '0' || c > '9') return t;
    std::string out =
        t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(8, 2) + ":" + t.substr(10, 2);
    if (t.size() == 14) out += ":" + t.substr(12, 2);
    return out;
}

// Frees a list record's array on every way out.
template <class L>
struct ListGuard {
    // Zeroed, so the destructor has a defined record to hand over even when the call that should
    // fill it failed and an exception is on its way. Do not copy a guard: both copies would free
    // the same array.
    L list{};
    ~ListGuard() { VelomaFreeList(&list); }
};

// Reads the flag without clearing it, so a later check still sees the same interrupt. A context
// without a flag counts as not interrupted. `what` tells the user how far the work had come.
void CheckInterrupted(const Context& ctx, const char* what) {
    if (ctx.interrupted && ctx.interrupted->load())
        throw Failure(kExitInterrupted, std::string("interrupted: ") + what);
}

// --- send -------------------------------------------------------------------

struct Row {
    std::string name, number;  // as the module holds them, UTF-8
    // Guards result: until this is true the zeroed record has nRetCode 0, which Outcome would call
    // delivered.
    bool reported = false;
    tag_FAX_SEND_DETAIL_INFO result{};
};

// Collects the bad destinations from --to and the file together, so the user learns how many there
// are before anything reaches the module. An unreadable file or a CSV error stops at once, since
// its rows cannot be judged.
std::vector<Destination> GatherDestinations(const SendArgs& a) {
    std::vector<Destination> dests;
    std::vector<std::string> errors;
    for (const std::string& arg : a.to) {
        Destination d;
        std::string err;
        // err is filled by whichever step fails: by ParseDestinationArg when the '=' is missing,
        // otherwise by the assignment from CheckDestination, which leaves it empty for a good
        // destination.
        if (!ParseDestinationArg(arg, d, err) || !(err = CheckDestination(d)).empty()) {
            errors.push_back("--to " + arg + ": " + err);
            continue;
        }
        dests.push_back(d);
    }
    if (!a.toFile.empty()) {
        // Binary mode hands the bytes to ReadDestinationsCsv as they are in the file, with no
        // line-end translation on Windows.
        std::ifstream in(PathOf(a.toFile), std::ios::binary);
        if (!in) throw Failure(kExitUsage, "cannot read --to-file " + a.toFile);
        std::ostringstream content;
        content << in.rdbuf();
        CsvResult csv = ReadDestinationsCsv(content.str());
        if (!csv.error.empty()) throw Failure(kExitUsage, "--to-file " + a.toFile + " " + csv.error);
        for (const CsvDestination& r : csv.rows) {
            // The CSV number is normalized here because CheckDestination accepts digits only; for
            // --to, ParseDestinationArg has already done it.
            Destination d{r.name, NormalizeNumber(r.number)};
            const std::string err = CheckDestination(d);
            if (!err.empty()) {
                errors.push_back("--to-file " + a.toFile + " line " + std::to_string(r.line) + ": " + err);
                continue;
            }
            dests.push_back(d);
        }
    }
    if (!errors.empty()) {
        // Three bad destinations give the first one's message and " (and 2 more)". This comes
        // before the test for an empty list, so a single bad --to is reported for what is wrong
        // with it and not as a missing destination.
        std::string what = errors[0];
        if (errors.size() > 1) what += " (and " + std::to_string(errors.size() - 1) + " more)";
        throw Failure(kExitUsage, what);
    }
    if (dests.empty()) throw Failure(kExitUsage, "no destinations: give --to NAME=NUMBER or --to-file FILE");
    return dests;
}

// Adds the destinations to the module's list; duplicates are reported and skipped.
int BuildList(Context& ctx, const std::vector<Destination>& dests) {
    constexpr int kShownDuplicates = 10;
    // The module holds the list and the send calls take no destinations, so an entry left from
    // before would be part of this job.
    VelomaClearFaxNumber();
    int duplicates = 0;
    for (const Destination& d : dests) {
        const std::string name = ToModule(d.name, "a destination's name");
        if (VelomaAddFaxNumber(name.c_str(), d.number.c_str())) continue;
        // 3700 is the one error taken as a duplicate; any other stops the command before the job
        // is submitted. The code has to be read right after the failed add, before another module
        // call can replace it.
        if (VelomaFaxLastErrorCode() != 3700) throw ModuleFailure("cannot add destination " + d.name + "=" + d.number);
        ++duplicates;
        // JSON output gets a warning for each duplicate. For people, 13 duplicates give ten lines
        // and then "3 more duplicates skipped".
        if (ctx.out->json() || duplicates <= kShownDuplicates)
            ctx.out->Warning("duplicate destination skipped: " + d.name + "=" + d.number,
                             JsonObject().Add("name", d.name).Add("number", d.number));
    }
    if (!ctx.out->json() && duplicates > kShownDuplicates)
        ctx.out->Warning(std::to_string(duplicates - kShownDuplicates) + " more duplicates skipped");
    return duplicates;
}

// The list as the module will send it.
std::vector<Row> ReadList() {
    ListGuard<tag_FAX_DEST_ADDR_LIST> g;
    if (!VelomaGetFaxNumbers(&g.list)) throw ModuleFailure("cannot read the destination list");
    std::vector<Row> rows;
    for (int i = 0; i < g.list.nCount; ++i) {
        Row r;
        // Name and number are taken from the module's own record, so rows leave out the skipped
        // duplicates and can be fewer than the destinations given.
        r.name = Field(g.list.pDestAddr[i].szName);
        r.number = Field(g.list.pDestAddr[i].szFaxNumber);
        rows.push_back(r);
    }
    return rows;
}

// Only code 0 is a delivery; any other is shown as the bare number. PrintResults and Watch share
// this wording.
std::string Outcome(const tag_FAX_SEND_DETAIL_INFO& r) {
    return r.nRetCode == 0 ? "delivered" : "failed: code " + std::to_string(r.nRetCode);
}

// Name and number come from the row, not from the result record. `pages` is the page count of the
// whole job, so a fax broken off after page 2 of 3 shows pages 2 and pages_total 3.
JsonObject ResultJson(const Row& row, int pages) {
    const tag_FAX_SEND_DETAIL_INFO& r = row.result;
    return JsonObject()
        .Add("type", "result")
        .Add("job_id", r.nJobId)
        .Add("sub_job_id", r.nSubJobId)
        .Add("name", row.name)
        .Add("number", row.number)
        .Add("code", r.nRetCode)
        .Add("delivered", r.nRetCode == 0)
        .Add("pages", r.nPages)
        .Add("pages_total", pages)
        .Add("duration", r.nDuration)
        .Add("fee", r.nFee)
        .Add("start", Field(r.szStartTime))
        .Add("end", Field(r.szEndTime))
        .Add("image", Field(r.szRecvFile));
}

// The three counts add up to the number of rows, as Count puts each row in exactly one of them.
struct Tally {
    int done = 0, failed = 0, pending = 0;
};

// Counts afresh from the rows each time, so the progress line and the summary cannot drift apart.
// The reported test must come first, since an unreported row also has nRetCode 0.
Tally Count(const std::vector<Row>& rows) {
    Tally t;
    for (const Row& r : rows) {
        if (!r.reported)
            ++t.pending;
        else if (r.result.nRetCode == 0)
            ++t.done;
        else
            ++t.failed;
    }
    return t;
}

// Gives, for example, "done 3 / failed 1 / pending 6 of 10, 12.5 s".
std::string ProgressText(const Tally& t, size_t total, double elapsed) {
    return "done " + std::to_string(t.done) + " / failed " + std::to_string(t.failed) + " / pending " +
           std::to_string(t.pending) + " of " + std::to_string(total) + ", " + Seconds(elapsed);
}

// Waits for the send results of one job; true when every destination reported.
bool WaitForResults(Context& ctx, int jobId, std::vector<Row>& rows, int pages, double timeout, bool& interrupted,
                    const Clock::time_point start) {
    std::unordered_map<std::string, std::deque<size_t>> waiting;  // number -> rows not yet reported
    // The sub-job ids are not known before the results arrive, so a result finds its row by
    // number. If rows 0 and 2 share a number, its queue is {0, 2}: the first result takes row 0,
    // the next one row 2.
    for (size_t i = 0; i < rows.size(); ++i) waiting[rows[i].number].push_back(i);
    std::map<int, size_t> bySubJob;  // a result delivered twice is counted once
    size_t reported = 0;
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    // Redrawn a few times a second, sooner after a result.
    auto lastDraw = Clock::now() - std::chrono::seconds(1);
    bool changed = true;

    while (reported < rows.size()) {
        const auto sinceDraw = Clock::now() - lastDraw;
        // A burst of results redraws at most every 50 ms, and without results the line is redrawn
        // every 200 ms to keep the clock moving. lastDraw starts a second in the past, so the
        // first pass draws at once.
        if (sinceDraw >= std::chrono::milliseconds(200) || (changed && sinceDraw >= std::chrono::milliseconds(50))) {
            ctx.out->Progress(ProgressText(Count(rows), rows.size(), elapsed()));
            lastDraw = Clock::now();
            changed = false;
        }
        // A timeout of 0 or less means no limit. Each `continue` below returns to this test, so a
        // stream of unrelated events cannot hold it off.
        if (timeout > 0 && elapsed() >= timeout) break;
        Event e;
        // The short wait brings the loop round to the clock and the timeout even when no event
        // comes.
        if (!ctx.window->Next(e, std::chrono::milliseconds(50))) continue;
        if (e.kind == Event::Interrupt) {
            // Noted and not thrown, so that Send can still print the results so far and the
            // summary before it fails.
            interrupted = true;
            break;
        }
        if (e.kind != Event::SendResult) continue;
        tag_FAX_SEND_DETAIL_INFO rec;
        const bool found = VelomaFaxSendDetailInfo(e.pos, &rec) != 0;
        // The record is copied out first and then removed, and the removal comes before the
        // filters below, so that skipped results do not stay behind in the module.
        VelomaFaxRmvSendDetail(e.pos);
        // found has to be tested first, because rec holds nothing usable otherwise. A sub-job seen
        // before is skipped; counting it again would use up another row with the same number.
        if (!found || rec.nJobId != jobId || bySubJob.count(rec.nSubJobId)) continue;
        // The result's address is normalized because the list was built from bare digits. A number
        // that is not in the list, or whose rows have all reported, is ignored.
        auto it = waiting.find(NormalizeNumber(Field(rec.szDestAddr)));
        if (it == waiting.end() || it->second.empty()) continue;
        const size_t i = it->second.front();
        it->second.pop_front();
        bySubJob[rec.nSubJobId] = i;
        rows[i].reported = true;
        rows[i].result = rec;
        ++reported;
        changed = true;
        ctx.out->Record(ResultJson(rows[i], pages));
    }
    // Drawn once more regardless of the throttle, so the last line shows the final counts even
    // when the loop ended within 50 ms of a redraw.
    ctx.out->Progress(ProgressText(Count(rows), rows.size(), elapsed()));
    ctx.out->EndProgress();
    return reported == rows.size();
}

void PrintResults(Context& ctx, const std::vector<Row>& rows, int pages) {
    // In JSON mode the reported rows went out from WaitForResults as they arrived, so only the
    // ones still pending are left to write.
    if (ctx.out->json()) {
        for (const Row& r : rows)
            if (!r.reported)
                ctx.out->Record(JsonObject().Add("type", "pending").Add("name", r.name).Add("number", r.number));
        return;
    }
    Table t({{"NAME", Table::Left, 24},
             {"NUMBER"},
             {"SUB", Table::Right},
             {"RESULT"},
             {"PAGES", Table::Right},
             {"SECONDS", Table::Right},
             {"FEE", Table::Right}});
    for (const Row& r : rows) {
        if (!r.reported) {
            t.AddRow({r.name, r.number, "", "pending"});
            continue;
        }
        t.AddRow({r.name, r.number, std::to_string(r.result.nSubJobId), Outcome(r.result),
                  std::to_string(r.result.nPages) + "/" + std::to_string(pages), std::to_string(r.result.nDuration),
                  std::to_string(r.result.nFee)});
    }
    std::string text = t.Render();
    // Drops the table's closing newline, as Text is given its other lines without one too.
    text.pop_back();
    ctx.out->Text(text);
}

}  // namespace

// Checks arguments, file and destinations first, so a usage error ends the command before a Host
// is opened. Then the order matters: fill the module's list, read it back, start listening,
// submit. Without a.wait it returns once the job is accepted; otherwise it waits, prints the
// results and derives the exit code from the counts.
int Send(Context& ctx, const SendArgs& a) {
    if (!a.at.empty() && !IsValidMinute(a.at)) throw Failure(kExitUsage, "--at " + a.at + ": expected YYYYMMDDhhmm");
    const std::string subjectError = CheckSubject(a.subject);
    if (!subjectError.empty()) throw Failure(kExitUsage, "--subject: " + subjectError);
    if (!IsRegularFile(a.file)) throw Failure(kExitUsage, "--file " + a.file + ": no such file");
    std::string file;
    // Made absolute, so the name does not depend on the directory that is current when the file is
    // opened, and converted, since the send calls take a narrow string.
    if (!Utf8ToNativePath(AbsolutePath(a.file), file))
        throw Failure(kExitUsage, "--file " + a.file + " cannot be named in this system's code page");
    const std::string subject = ToModule(a.subject, "--subject");
    const std::vector<Destination> dests = GatherDestinations(a);

    Host host(ctx.common);
    host.Open();
    const int duplicates = BuildList(ctx, dests);
    std::vector<Row> rows = ReadList();
    // Listening starts before the job is submitted, so a result that comes right after the
    // acceptance is not missed. The last flag is false here, while Watch, which also handles
    // received faxes, passes true.
    if (a.wait) host.Listen(*ctx.window, true, false);
    // The last point where an interrupt can truthfully say that nothing was sent; once the call
    // below succeeds, the job exists at the service.
    CheckInterrupted(ctx, "nothing was sent");

    int msgId = 0, jobId = 0, jobType = 0, pages = 0;
    const bool reserve = !a.at.empty();
    // Both calls fill the same four outputs, so all that follows is shared; the reservation only
    // adds the time.
    const int ok = reserve ? VelomaFaxReserve(kMessageId, kJobType, kFeeType, subject.c_str(), file.c_str(),
                                              a.at.c_str(), &msgId, &jobId, &jobType, &pages)
                           : VelomaFaxSend(kMessageId, kJobType, kFeeType, subject.c_str(), file.c_str(), &msgId,
                                           &jobId, &jobType, &pages);
    if (!ok) throw ModuleFailure(reserve ? "the reservation was refused" : "the send was refused");
    // Taken after the acceptance, so the time spent submitting counts neither toward the timeout
    // nor in the elapsed seconds.
    const Clock::time_point start = Clock::now();

    // Written before any waiting, so a reader has the job id even if the wait is cut short. "at"
    // is empty for an immediate send, and the destinations are counted from the rows read back,
    // without duplicates.
    ctx.out->Record(JsonObject()
                        .Add("type", "accepted")
                        .Add("reserved", reserve)
                        .Add("at", a.at)
                        .Add("message_id", msgId)
                        .Add("job_id", jobId)
                        .Add("job_type", jobType)
                        .Add("pages", pages)
                        .Add("destinations", static_cast<int>(rows.size()))
                        .Add("duplicates", duplicates));
    std::string line = "job " + std::to_string(jobId) +
                       (reserve ? " reserved for " + ShowTime(a.at) : std::string(" accepted")) + ": message " +
                       std::to_string(msgId) + ", type " + std::to_string(jobType) + ", " + std::to_string(pages) +
                       (pages == 1 ? " page, " : " pages, ") + std::to_string(rows.size()) +
                       (rows.size() == 1 ? " destination" : " destinations");
    ctx.out->Text(line);

    // Stopping this program does not stop an accepted job, so the failures below tell the user
    // where to follow it.
    const std::string goesOn =
        "job " + std::to_string(jobId) + " goes on at the service: ravofax status " + std::to_string(jobId);
    // Catches an interrupt that came during the submission, also without a.wait, so the exit code
    // does not hide it.
    if (ctx.interrupted && ctx.interrupted->load()) throw Failure(kExitInterrupted, "interrupted; " + goesOn);
    // Success here means accepted, not delivered.
    if (!a.wait) return kExitOk;

    bool interrupted = false;
    WaitForResults(ctx, jobId, rows, pages, a.timeout, interrupted, start);
    PrintResults(ctx, rows, pages);
    const Tally t = Count(rows);
    // Read once, so the JSON summary and the line for people show the same time.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ctx.out->Record(JsonObject()
                        .Add("type", "summary")
                        .Add("job_id", jobId)
                        .Add("total", static_cast<int>(rows.size()))
                        .Add("delivered", t.done)
                        .Add("failed", t.failed)
                        .Add("pending", t.pending)
                        .Add("elapsed", elapsed)
                        .Add("interrupted", interrupted));
    ctx.out->Text(std::to_string(t.done) + " of " + std::to_string(rows.size()) + " delivered, " +
                  std::to_string(t.failed) + " failed, " + std::to_string(t.pending) + " pending (" + Seconds(elapsed) +
                  ")");
    // Tested before the pending count, because an interrupted wait usually leaves rows pending too
    // and would otherwise be reported as a timeout.
    if (interrupted) throw Failure(kExitInterrupted, "interrupted; " + goesOn);
    // Rows can be pending here only because the timeout ended the wait: the loop's other ways out
    // are an interrupt and a full set of results.
    if (t.pending > 0) throw Failure(kExitPartial, "stopped waiting after " + Seconds(a.timeout) + "; " + goesOn);
    return t.failed > 0 ? kExitPartial : kExitOk;
}

// --- jobs and inbox ------------------------------------------------------------

namespace {

// A time of --from / --to: YYYYMMDD, YYYYMMDDhh, YYYYMMDDhhmm or
// YYYYMMDDhhmmss, with any of "-: T" between the parts; empty for no bound.
std::string ListTime(const std::string& given, const char* option) {
    std::string t;
    for (char c : given)
        if (c != '-' && c != ':' && c != ' ' && c != 'T') t += c;
    if (t.empty()) return t;
    // Padded with zeros to 14 characters for checking only: "2025013115" becomes "20250131150000".
    // full therefore has at least 14 characters, and the indexes 12 and 13 below exist.
    const std::string full = t + std::string("000000").substr(0, t.size() < 14 ? 14 - t.size() : 0);
    // The length of t is tested as well because padding can hide a cut-off part: "202501311" would
    // become "20250131100000", a valid time.
    const bool ok = (t.size() == 8 || t.size() == 10 || t.size() == 12 || t.size() == 14) &&
                    IsValidMinute(full.substr(0, 12)) && full[12] >= '0' && full[12] <= '5' && full[13] >= '0' &&
                    full[13] <= '9';
    if (!ok) throw Failure(kExitUsage, std::string(option) + " " + given + ": expected YYYYMMDD[hh[mm[ss]]]");
    // Returned without the padding, so the list call gets the time as precisely as the user gave
    // it.
    return t;
}

// The mailbox list takes its range as numbers: the day, YYYYMMDD.
int MailboxTime(const std::string& t) {
    // ParseInt refuses an empty text and leaves v alone, so a missing bound becomes 0.
    // "202501311530" becomes 20250131, which fits an int.
    long long v = 0;
    ParseInt(t.substr(0, 8), 0, 99991231, v);
    return static_cast<int>(v);
}

struct PageArgs {
    int lines, page;
};

// Besides bounding the request, the upper limit keeps Paginate correct: it takes a page with fewer
// items than asked for as the last one, so asking for more than an answer can hold would end a
// list after its first page.
PageArgs CheckPaging(const ListArgs& a) {
    PageArgs p{a.lines, a.page};
    if (p.lines < 1 || p.lines > kMaxPageLines)
        throw Failure(kExitUsage, "--lines must be 1 to " + std::to_string(kMaxPageLines));
    if (p.page < kFirstPage) throw Failure(kExitUsage, "--page starts at " + std::to_string(kFirstPage));
    return p;
}

// Pages through a list until the last item (with --all) or for one page.
// fetch(page) answers the items of that page as (current number, total) pairs.
template <class Fetch>
void Paginate(Context& ctx, const ListArgs& a, const PageArgs& p, Fetch fetch, int& items, int& total) {
    items = 0;
    total = 0;
    for (int page = p.page;; ++page) {
        // count and lastNo start anew for each page, while total keeps its value, so an empty page
        // does not wipe out the total already learned.
        int count = 0, lastNo = 0;
        fetch(page, count, lastNo, total);
        items += count;
        // Seventy items at 32 a page come as 32, 32 and 6, and the short page ends the loop. With
        // 64 the second page is full, but its last number has reached the total, which saves
        // fetching an empty third page.
        if (!a.all || count < p.lines || lastNo >= total) break;
        // Checked only when another page is due, so a list that is already complete is not
        // reported as interrupted.
        CheckInterrupted(ctx, "the list is incomplete");
    }
}

// The noun follows the total and not the items shown: "1 of 12 jobs".
std::string ListFooter(int items, int total, const char* one, const char* many) {
    if (items == 0) return std::string("no ") + many;
    return std::to_string(items) + " of " + std::to_string(total) + " " + (total == 1 ? one : many);
}

}  // namespace

int Jobs(Context& ctx, const ListArgs& a) {
    const PageArgs p = CheckPaging(a);
    const std::string from = ListTime(a.from, "--from"), to = ListTime(a.to, "--to");
    Host host(ctx.common);
    host.Open();

    Table t({{"JOB", Table::Right},
             {"SUB", Table::Right},
             {"SENT"},
             {"NAME", Table::Left, 20},
             {"NUMBER"},
             {"RESULT", Table::Right},
             {"SUBJECT", Table::Left, 30}});
    int items = 0, total = 0;
    Paginate(
        ctx, a, p,
        [&](int page, int& count, int& lastNo, int& tot) {
            // Lives inside the callback, so each page's array is freed before the next page is
            // fetched.
            ListGuard<tag_FAX_JOBID_LIST> g;
            if (!VelomaFaxJobList(p.lines, page, from.c_str(), to.c_str(), &g.list))
                throw ModuleFailure("cannot list the jobs");
            count = g.list.nCount;
            for (int i = 0; i < count; ++i) {
                const tag_FAX_JOBID_INFO& j = g.list.pJobIdInfo[i];
                // Overwritten for each item, so after the loop it holds the number of the page's
                // last item, which Paginate compares with the total.
                lastNo = j.nCurNo;
                tot = j.nTotal;
                ctx.out->Record(JsonObject()
                                    .Add("type", "job")
                                    .Add("job_id", j.nJobId)
                                    .Add("sub_job_id", j.nSubJobId)
                                    .Add("subject", Field(j.szSubject))
                                    .Add("sent", Field(j.szSendTime))
                                    .Add("name", Field(j.szName))
                                    .Add("number", Field(j.szFaxNum))
                                    .Add("fee_number", Field(j.szFeeNum))
                                    .Add("result", j.nResult)
                                    .Add("index", j.nCurNo)
                                    .Add("total", j.nTotal));
                t.AddRow({std::to_string(j.nJobId), std::to_string(j.nSubJobId), ShowTime(Field(j.szSendTime)), Field(j.szName),
                          Field(j.szFaxNum), std::to_string(j.nResult), Field(j.szSubject)});
            }
        },
        items, total);
    // Closes the listing in JSON. A failure or interrupt between pages throws past it, so its
    // absence tells a reader that the list is incomplete.
    ctx.out->Record(JsonObject().Add("type", "list").Add("items", items).Add("total", total));
    if (items > 0) ctx.out->Text(t.Render().erase(t.Render().size() - 1));
    ctx.out->Text(ListFooter(items, total, "job", "jobs"));
    return kExitOk;
}

int Inbox(Context& ctx, const ListArgs& a) {
    const PageArgs p = CheckPaging(a);
    const std::string from = ListTime(a.from, "--from"), to = ListTime(a.to, "--to");
    // The two mailbox calls below take the range differently: the one for new faxes as text, the
    // full list as day numbers, so an hour given in the range is passed on for new faxes only.
    const int fromNumber = MailboxTime(from), toNumber = MailboxTime(to);
    Host host(ctx.common);
    host.Open();

    Table t({{"MBN", Table::Right}, {"FROM"}, {"TO"}, {"RECEIVED"}, {"PAGES", Table::Right}, {"READ"}});
    int items = 0, total = 0;
    Paginate(
        ctx, a, p,
        [&](int page, int& count, int& lastNo, int& tot) {
            ListGuard<tag_FAX_MBN_INFO_LIST> g;
            const int ok = a.onlyNew ? VelomaFaxMbnNew(p.lines, page, from.c_str(), to.c_str(), &g.list)
                                     : VelomaFaxMbnList(p.lines, page, fromNumber, toNumber, &g.list);
            if (!ok) throw ModuleFailure("cannot list the mailbox");
            count = g.list.nCount;
            for (int i = 0; i < count; ++i) {
                const tag_FAX_MBN_INFO& m = g.list.pMbnInfo[i];
                lastNo = m.nCurrentNo;
                tot = m.nTotalNo;
                ctx.out->Record(JsonObject()
                                    .Add("type", "fax")
                                    .Add("mbn", m.nMsgId)
                                    .Add("from", Field(m.szSendNum))
                                    .Add("to", Field(m.szRecvNum))
                                    .Add("received", Field(m.szRecvTime))
                                    .Add("pages", m.nPages)
                                    .Add("read", m.bIsOpen != 0)
                                    .Add("index", m.nCurrentNo)
                                    .Add("total", m.nTotalNo));
                t.AddRow({std::to_string(m.nMsgId), Field(m.szSendNum), Field(m.szRecvNum), ShowTime(Field(m.szRecvTime)),
                          std::to_string(m.nPages), m.bIsOpen ? "yes" : "no"});
            }
        },
        items, total);
    ctx.out->Record(JsonObject().Add("type", "list").Add("items", items).Add("total", total));
    if (items > 0) ctx.out->Text(t.Render().erase(t.Render().size() - 1));
    ctx.out->Text(ListFooter(items, total, a.onlyNew ? "new fax" : "fax", a.onlyNew ? "new faxes" : "faxes"));
    return kExitOk;
}

// --- one job ----------------------------------------------------------------

int Status(Context& ctx, int job, int subJob, bool haveSubJob) {
    Host host(ctx.common);
    host.Open();
    if (haveSubJob && !VelomaFaxJobInfo(job, subJob))
        throw ModuleFailure("no status for job " + std::to_string(job) + " sub-job " + std::to_string(subJob));
    tag_FAX_JOB_STATUS_INFO s{};
    if (!VelomaFaxJobStatusInfo(job, &s)) throw ModuleFailure("no status for job " + std::to_string(job));
    // The service's answer code comes in the record, not as the last error.
    if (s.nResultCode != 0)
        throw Failure(kExitRefused, "no status for job " + std::to_string(job), s.nResultCode, "",
                      s.nResultCode == 18 ? "no such job" : "");
    ctx.out->Record(JsonObject()
                        .Add("type", "status")
                        .Add("job_id", s.nJobId)
                        .Add("message_id", s.nMsgId)
                        .Add("sub_job_id", s.nSubJobId)
                        .Add("job_type", s.nJobType)
                        .Add("report_type", s.nReportType)
                        .Add("result_count", s.nResultCnt)
                        .Add("subject", Field(s.szSubject))
                        .Add("sent", Field(s.szSendTime))
                        .Add("total", s.nTotalCnt)
                        .Add("delivered", s.nSuccessCnt)
                        .Add("failed", s.nErrorCnt));
    Table t({{"FIELD"}, {"VALUE"}});
    t.AddRow({"job", std::to_string(s.nJobId)});
    t.AddRow({"message", std::to_string(s.nMsgId)});
    t.AddRow({"type", std::to_string(s.nJobType)});
    t.AddRow({"subject", Field(s.szSubject)});
    t.AddRow({"sent", ShowTime(Field(s.szSendTime))});
    t.AddRow({"destinations", std::to_string(s.nTotalCnt)});
    t.AddRow({"delivered", std::to_string(s.nSuccessCnt)});
    t.AddRow({"failed", std::to_string(s.nErrorCnt)});
    // Not in the record but derived: 10 destinations with 7 delivered and 1 failed leave 2. The
    // JSON record carries only the three counts it comes from.
    t.AddRow({"pending", std::to_string(s.nTotalCnt - s.nSuccessCnt - s.nErrorCnt)});
    std::string text = t.Render();
    text.erase(0, text.find('\n') + 1);  // a key-value list needs no header
    text.pop_back();
    ctx.out->Text(text);
    return kExitOk;
}

int Resend(Context& ctx, int job, int subJob) {
    Host host(ctx.common);
    host.Open();
    if (!VelomaFaxReSend(job, subJob))
        throw ModuleFailure("resend of job " + std::to_string(job) + " sub-job " + std::to_string(subJob) + " refused");
    ctx.out->Record(JsonObject().Add("type", "resent").Add("job_id", job).Add("sub_job_id", subJob));
    // The call does not give back the new job's id, so the message names the old job and points to
    // the list.
    ctx.out->Text("job " + std::to_string(job) + " sub-job " + std::to_string(subJob) +
                  " resent as a new job (see ravofax jobs)");
    return kExitOk;
}

int Cancel(Context& ctx, int job, int subJob) {
    Host host(ctx.common);
    host.Open();
    if (!VelomaFaxCancel(job, subJob))
        throw ModuleFailure("cancel of job " + std::to_string(job) + " sub-job " + std::to_string(subJob) + " refused");
    // Reached only when the service has accepted the cancellation, as a refusal throws above.
    ctx.out->Record(JsonObject().Add("type", "cancelled").Add("job_id", job).Add("sub_job_id", subJob));
    ctx.out->Text("job " + std::to_string(job) + " sub-job " + std::to_string(subJob) + " cancelled");
    return kExitOk;
}

int Open(Context& ctx, int mbn) {
    Host host(ctx.common);
    host.Open();
    // Used for its effect and return value alone; no contents of the item come back through this
    // call.
    if (!VelomaFaxMbnInfo(mbn)) throw ModuleFailure("cannot open mailbox item " + std::to_string(mbn));
    ctx.out->Record(JsonObject().Add("type", "opened").Add("mbn", mbn));
    ctx.out->Text("mailbox item " + std::to_string(mbn) + " marked read");
    return kExitOk;
}

// --- notification -----------------------------------------------------------

int Notify(Context& ctx, const Channel& mail, const Channel& sms, const Channel& mobile) {
    auto text = [](const Channel& c, const char* option) {
        for (char ch : c.value)
            if (static_cast<unsigned char>(ch) < 0x20)
                throw Failure(kExitUsage, std::string(option) + " has a control character");
        return ToModule(c.value, option);
    };
    const std::string m = text(mail, "--mail"), s = text(sms, "--sms"), p = text(mobile, "--mobile");
    // A channel is on only when it has a value and was not switched off, so a value given together
    // with off does not count.
    auto on = [](const Channel& c) { return !c.off && !c.value.empty() ? 1 : 0; };
    Host host(ctx.common);
    host.Open();
    // All three channels go out in one call, so one that was not given is sent as off and not left
    // as it was.
    if (!VelomaFaxConfig(on(mail), m.c_str(), on(sms), s.c_str(), on(mobile), p.c_str()))
        throw ModuleFailure("the notification settings were refused");
    auto show = [&](const Channel& c) { return on(c) ? c.value : std::string("off"); };
    ctx.out->Record(JsonObject()
                        .Add("type", "notify")
                        .Add("mail", on(mail) ? mail.value : "")
                        .Add("sms", on(sms) ? sms.value : "")
                        .Add("mobile", on(mobile) ? mobile.value : ""));
    ctx.out->Text("notification: mail " + show(mail) + ", sms " + show(sms) + ", mobile " + show(mobile));
    return kExitOk;
}

// --- watch ------------------------------------------------------------------

namespace {
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#if defined(_WIN32)
    // The two functions take their arguments in opposite order: the Windows one has the result
    // first, localtime_r the source.
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}
}  // namespace

// Runs until an interrupt, the timeout or the wanted number of events; 0 for either limit means
// none. Unlike in Send, an interrupt is the normal way to stop and ends with kExitOk.
int Watch(Context& ctx, const WatchArgs& a) {
    int events = 0;
    {
        // Lives in its own block so that it is destroyed before the closing lines are written, one
        // of which says "logged out".
        Host host(ctx.common);
        host.Open();
        host.Listen(*ctx.window, true, true);
        ctx.out->Record(JsonObject().Add("type", "watching").Add("user", host.user()));
        // Goes to the error stream, which keeps the standard output to the events themselves.
        if (!ctx.out->json()) Write(Stream::Err, "watching as " + host.user() + "; Ctrl-C stops\n");

        const Clock::time_point start = Clock::now();
        while (a.count == 0 || events < a.count) {
            if (a.timeout > 0 && std::chrono::duration<double>(Clock::now() - start).count() >= a.timeout) break;
            Event e;
            // Wakes at least every 100 ms or so, since the timeout is only looked at between
            // events.
            if (!ctx.window->Next(e, std::chrono::milliseconds(100))) continue;
            if (e.kind == Event::Interrupt) break;
            if (e.kind == Event::SendResult) {
                tag_FAX_SEND_DETAIL_INFO r;
                const bool found = VelomaFaxSendDetailInfo(e.pos, &r) != 0;
                VelomaFaxRmvSendDetail(e.pos);
                // A record that could not be read has been removed all the same and does not count
                // toward a.count; r must not be used after this point without it.
                if (!found) continue;
                ++events;
                ctx.out->Record(JsonObject()
                                    .Add("type", "send_result")
                                    .Add("job_id", r.nJobId)
                                    .Add("sub_job_id", r.nSubJobId)
                                    .Add("job_type", r.nJobType)
                                    .Add("number", Field(r.szDestAddr))
                                    .Add("code", r.nRetCode)
                                    .Add("delivered", r.nRetCode == 0)
                                    .Add("pages", r.nPages)
                                    .Add("duration", r.nDuration)
                                    .Add("fee", r.nFee)
                                    .Add("start", Field(r.szStartTime))
                                    .Add("end", Field(r.szEndTime))
                                    .Add("image", Field(r.szRecvFile))
                                    .Add("receive_id", Field(r.szRecvId)));
                // Printable is applied to the service's text for this line only; the JSON record
                // above gets the text as Field returns it. The stamp is the local time at which
                // the event was handled here, not a time from the record.
                ctx.out->Text(Stamp() + "  sent      job " + std::to_string(r.nJobId) + "/" +
                              std::to_string(r.nSubJobId) + " to " + Printable(Field(r.szDestAddr)) + ": " +
                              Outcome(r) + ", " + std::to_string(r.nPages) + " pages, " + std::to_string(r.nDuration) +
                              " s, fee " + std::to_string(r.nFee));
            } else if (e.kind == Event::Received) {
                tag_FAX_RECV_DETAIL_INFO r;
                const bool found = VelomaFaxRecvDetailInfo(e.pos, &r) != 0;
                // The same read, remove, then test as for send results, but with the calls for
                // received faxes, as the two kinds are kept apart in the module.
                VelomaFaxRmvRecvDetail(e.pos);
                if (!found) continue;
                ++events;
                ctx.out->Record(JsonObject()
                                    .Add("type", "received")
                                    .Add("mbn", r.nMbnNo)
                                    .Add("message_id", r.nMsgId)
                                    .Add("job_id", r.nJobId)
                                    .Add("sub_job_id", r.nSubJobId)
                                    .Add("from", Field(r.szSndAddr))
                                    .Add("code", r.nRetCode)
                                    .Add("pages", r.nPages)
                                    .Add("duration", r.nDuration)
                                    .Add("fee", r.nFee)
                                    .Add("start", Field(r.szStartTime))
                                    .Add("end", Field(r.szEndTime))
                                    .Add("image", Field(r.szRecvFile)));
                ctx.out->Text(Stamp() + "  received  mailbox " + std::to_string(r.nMbnNo) + " from " +
                              Printable(Field(r.szSndAddr)) + ": " + std::to_string(r.nPages) + " pages, " +
                              Printable(Field(r.szRecvFile)));
            }
        }
    }
    ctx.out->Record(JsonObject().Add("type", "stopped").Add("events", events));
    if (!ctx.out->json()) Write(Stream::Err, "stopped after " + std::to_string(events) + " events; logged out\n");
    return kExitOk;
}

}  // namespace cli
