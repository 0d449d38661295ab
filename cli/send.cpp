// ravofax send: one document to many destinations, now or at a reserved
// time, and with --wait every destination's outcome.
#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "args.h"
#include "commands.h"
#include "csv.h"
#include "document.h"
#include "lists.h"
#include "os.h"
#include "reasons.h"
#include "table.h"
#include "when.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// Passed through the module to the service unchanged.
constexpr int kMessageId = 0;
constexpr int kJobType = 1;
constexpr int kFeeType = 0;

// How far ahead a reservation may lie: two years.
constexpr long long kReserveAhead = 731LL * 86400;
// Limits how many bad destinations are listed, over --to and the list file together; those beyond
// it are only counted.
constexpr size_t kShownProblems = 20;
// Applies to text output only; in JSON each duplicate gets its own warning.
constexpr int kShownDuplicates = 10;

// The options as typed. Send and its helpers parse at, timeout and encoding, and an empty string
// means that the option was not given.
struct SendArgs {
    std::vector<std::string> to;  // NAME=NUMBER
    std::string toFile, encoding, file, subject, at, timeout;
    bool wait = false;
};

std::string Seconds(double s) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

// --- destinations -------------------------------------------------------------

struct Problem {
    std::string source;  // "--to A=02x" or "--to-file list.csv"
    // 0 for a problem that has no line, as with --to; ProblemLine then leaves the line out.
    int line = 0;
    std::string reason;
};

std::string ProblemLine(const Problem& p) {
    return p.source + (p.line > 0 ? " line " + std::to_string(p.line) : std::string()) + ": " + p.reason;
}

// Case does not matter. With nothing given, or auto, the choice is left to the CSV reader; euc-kr
// and uhc are taken as cp949.
CsvEncoding EncodingOption(const std::string& given) {
    const std::string e = AsciiLower(given);
    if (e.empty() || e == "auto") return CsvEncoding::Auto;
    if (e == "utf-8" || e == "utf8") return CsvEncoding::Utf8;
    if (e == "cp949" || e == "euc-kr" || e == "uhc") return CsvEncoding::Cp949;
    throw Failure(kExitUsage, "--encoding " + given + ": expected utf-8 or cp949");
}

std::string ReadListFile(const std::string& path) {
    std::string content;
    if (path == "-") {
        if (!os::ReadStdin(content)) throw Failure(kExitUsage, "--to-file -: standard input cannot be read");
        return content;
    }
    std::error_code ec;
    const std::filesystem::path p = os::PathOf(path);
    if (!std::filesystem::exists(p, ec)) throw Failure(kExitUsage, "--to-file " + path + ": no such file");
    if (std::filesystem::is_directory(p, ec)) throw Failure(kExitUsage, "--to-file " + path + ": is a directory");
    // Opened as binary so that the bytes reach the CSV reader unchanged; it does the decoding, and
    // newline translation could damage UTF-16 text.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    if (!in || !(s << in.rdbuf())) throw Failure(kExitUsage, "--to-file " + path + ": cannot be read");
    return std::move(s).str();
}

// Collects the --to values first and then the rows of the list file, keeping their order. Problems
// are gathered instead of thrown one at a time, so a single run shows many of them, and one bad
// destination is enough to stop the whole send before the host is opened.
std::vector<Destination> GatherDestinations(const Context& ctx, const SendArgs& a) {
    std::vector<Destination> dests;
    std::vector<Problem> problems;
    int more = 0;
    // Keeps the first kShownProblems problems and only counts later ones in more.
    auto problem = [&](Problem p) {
        if (problems.size() < kShownProblems)
            problems.push_back(std::move(p));
        else
            ++more;
    };
    for (const std::string& arg : a.to) {
        Destination d;
        std::string err;
        // err comes from whichever step fails: the parser if the argument cannot be split,
        // otherwise the check, where an empty text means that the destination is good.
        if (!ParseDestinationArg(arg, d, err) || !(err = CheckDestination(d)).empty()) {
            problem({"--to " + arg, 0, err});
            continue;
        }
        dests.push_back(std::move(d));
    }
    if (!a.toFile.empty()) {
        const CsvEncoding encoding = EncodingOption(a.encoding);
        const std::string source = "--to-file " + a.toFile;
        CsvResult csv;
        {
            // The block lets go of the raw list text before the rows are moved into dests, so a
            // long list is not held longer than needed.
            const std::string content = ReadListFile(a.toFile);
            csv = ReadDestinationsCsv(content, encoding, kShownProblems, [](CsvDestination& r) {
                // The row is changed in place, so the number that is checked is also the number
                // that is stored and later matched against results.
                r.number = NormalizeNumber(r.number);
                return CheckDestination({r.name, r.number});
            });
        }
        for (CsvProblem& p : csv.problems) problem({source, p.line, std::move(p.reason)});
        // The reader has a limit of its own. If 3 --to values are bad and the reader returns 20
        // problems with 10 more, 17 of the 20 still fit in the list, more becomes 3 + 10 = 13, and
        // the total below is 20 + 13 = 33.
        more += csv.moreProblems;
        if (csv.headerLine > 0)
            ctx.out->Notice(source + ": line " + std::to_string(csv.headerLine) + " taken for a header (" +
                            csv.header + ")");
        dests.reserve(dests.size() + csv.rows.size());
        for (CsvDestination& r : csv.rows) dests.push_back({std::move(r.name), std::move(r.number)});
    }
    // A single problem becomes the error message itself, without a list and a count.
    if (problems.size() == 1 && more == 0) throw Failure(kExitUsage, ProblemLine(problems[0]));
    if (!problems.empty()) {
        for (const Problem& p : problems) {
            if (ctx.out->json())
                ctx.out->Record(JsonBadDestination(p.source, p.line, p.reason));
            else
                os::WriteText(os::Stream::Err, "ravofax: " + ProblemLine(p) + "\n");
        }
        const size_t bad = problems.size() + static_cast<size_t>(more);
        throw Failure(kExitUsage, std::to_string(bad) + " destinations are wrong" +
                                      (more > 0 ? " (the first " + std::to_string(problems.size()) + " shown)" : "") +
                                      "; nothing was sent");
    }
    if (dests.empty()) throw Failure(kExitUsage, "no destinations: give --to NAME=NUMBER or --to-file FILE");
    return dests;
}

// What the outcome table needs of each destination, and nothing more: the
// texts of all rows in one block, the figures of a result in a few ints.
class Rows {
public:
    // Marks the end of a chain of rows; no row may have this index.
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Row {
        // Offsets are used, not pointers, because the text block moves as it grows. They are 32
        // bits wide, so all texts together must stay below 4 GiB.
        uint32_t name, number;  // offsets into the text block
        // The narrow lengths hold names up to 65535 bytes and numbers up to 255 bytes.
        uint16_t nameLen;
        uint8_t numberLen;
        bool reported;
        int32_t sub, result, pages, seconds, fee;
        // Set by Index; TakeWaiting follows it to hand out rows with the same number one after the
        // other.
        uint32_t next;  // the next row with the same number
    };

    // Rows must all be added before Index is called: the index keeps views into the text block,
    // and appending could move that block.
    void Add(std::string_view name, std::string_view number) {
        Row r{static_cast<uint32_t>(m_text.size()), 0, static_cast<uint16_t>(name.size()), 0, false, 0, 0, 0, 0, 0,
              kNone};
        m_text.append(name);
        r.number = static_cast<uint32_t>(m_text.size());
        r.numberLen = static_cast<uint8_t>(number.size());
        m_text.append(number);
        m_rows.push_back(r);
    }
    // Once every row is in: the index from numbers to their rows.
    void Index() {
        // Shrinking may move the text, so it has to come before the first view is taken below.
        m_text.shrink_to_fit();
        m_rows.shrink_to_fit();
        m_first.reserve(m_rows.size());
        // Going backwards and putting each row at the head of its chain leaves the chains in list
        // order. If rows 0 and 2 share a number, row 2 is entered first, then row 0 becomes the
        // head with next = 2.
        for (size_t i = m_rows.size(); i-- > 0;) {
            auto [it, fresh] = m_first.try_emplace(Number(i), static_cast<uint32_t>(i));
            if (!fresh) {
                m_rows[i].next = it->second;
                it->second = static_cast<uint32_t>(i);
            }
        }
    }
    size_t size() const { return m_rows.size(); }
    std::string_view Name(size_t i) const { return {m_text.data() + m_rows[i].name, m_rows[i].nameLen}; }
    std::string_view Number(size_t i) const { return {m_text.data() + m_rows[i].number, m_rows[i].numberLen}; }
    Row& operator[](size_t i) { return m_rows[i]; }
    const Row& operator[](size_t i) const { return m_rows[i]; }
    // The first row at that number still without a result, taken; kNone for none.
    uint32_t TakeWaiting(std::string_view number) {
        // The number must match byte for byte, so callers normalize it first.
        auto it = m_first.find(number);
        if (it == m_first.end() || it->second == kNone) return kNone;
        const uint32_t i = it->second;
        // The head moves on, so no row is handed out twice. With rows 0 and 2 in a chain, the
        // calls return 0, then 2, then kNone; the entry itself stays in the map.
        it->second = m_rows[i].next;
        return i;
    }

private:
    std::string m_text;
    std::vector<Row> m_rows;
    // The keys are views into m_text, which must not change or move once they exist.
    std::unordered_map<std::string_view, uint32_t> m_first;
};

// While results are awaited, the three add up to the number of rows: each counted result moves one
// from pending to done or failed.
struct Tally {
    int done = 0, failed = 0, pending = 0;
};

// Adds the destinations to the module's list; duplicates are reported and skipped.
int BuildList(Context& ctx, std::vector<Destination>& dests, Rows& rows) {
    // The list lives in the module and the send call takes no destinations, so it is emptied
    // before this command's own are added.
    VelomaClearFaxNumber();
    int duplicates = 0;
    for (Destination& d : dests) {
        const std::string name = ToModule(d.name, "a destination's name");
        // A row is made only for a destination the module took, so rows.size() is the number
        // really submitted.
        if (VelomaAddFaxNumber(name.c_str(), d.number.c_str())) {
            rows.Add(d.name, d.number);
            continue;
        }
        // Only an entry that is already registered may be skipped; another error ends the command
        // before anything is sent.
        if (VelomaFaxLastErrorCode() != RAVOFAX_ERR_ALREADY_REGISTERED)
            throw ModuleFailure("cannot add destination " + d.name + "=" + d.number);
        ++duplicates;
        if (ctx.out->json() || duplicates <= kShownDuplicates)
            ctx.out->Warning("duplicate destination skipped: " + d.name + "=" + d.number, {d.name, d.number, 0});
    }
    // With 14 duplicates, text output has 10 single warnings and then one for the other 4.
    if (!ctx.out->json() && duplicates > kShownDuplicates)
        ctx.out->Warning(std::to_string(duplicates - kShownDuplicates) + " more duplicates skipped");
    // The caller's vector comes back empty; from here on the texts are read from rows.
    dests = {};
    rows.Index();
    return duplicates;
}

std::string ProgressText(const Tally& t, size_t total, double elapsed) {
    return "done " + std::to_string(t.done) + " / failed " + std::to_string(t.failed) + " / pending " +
           std::to_string(t.pending) + " of " + std::to_string(total) + ", " + Seconds(elapsed);
}

// Waits for the send results of one job until every destination has
// reported, the time is up or an interrupt arrives (also one that came
// before the wait began); the rows' counts by outcome.
Tally WaitForResults(Context& ctx, int jobId, Rows& rows, int pages, double timeout, bool& interrupted,
                     const Clock::time_point start) {
    std::unordered_set<int> seen;  // a result delivered twice counts once
    seen.reserve(rows.size());
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    // Redrawn a few times a second, sooner after a result.
    const bool progress = ctx.out->ProgressShown();
    // Set back by a second so that the first pass draws at once.
    auto lastDraw = Clock::now() - std::chrono::seconds(1);
    bool changed = true;
    Tally tally;
    tally.pending = static_cast<int>(rows.size());

    while (tally.pending > 0) {
        if (ctx.Interrupted()) {
            interrupted = true;
            break;
        }
        if (progress) {
            const auto sinceDraw = Clock::now() - lastDraw;
            // An unchanged line is redrawn after 200 ms to keep the clock moving. After a result
            // 50 ms is enough, which still holds back redrawing when many results arrive together.
            if (sinceDraw >= std::chrono::milliseconds(200) ||
                (changed && sinceDraw >= std::chrono::milliseconds(50))) {
                ctx.out->Progress(ProgressText(tally, rows.size(), elapsed()));
                lastDraw = Clock::now();
                changed = false;
            }
        }
        // A timeout of 0 means no limit. This is tested on each pass before the next event is
        // taken, so a steady flow of events cannot put off the end.
        if (timeout > 0 && elapsed() >= timeout) break;
        Event e;
        // Going round again without an event gives the interrupt, the progress line and the
        // timeout their turn while nothing arrives.
        if (!ctx.window->Next(e, std::chrono::milliseconds(50))) continue;
        if (e.kind == Event::Interrupt) {
            interrupted = true;
            break;
        }
        if (e.kind != Event::SendResult) continue;
        tag_FAX_SEND_DETAIL_INFO rec;
        const bool found = VelomaFaxSendDetailInfo(e.pos, &rec) != 0;
        // The record is removed before it is judged, so those of other jobs, repeats and unmatched
        // ones do not pile up in the module. The code below reads only the local rec.
        VelomaFaxRmvSendDetail(e.pos);
        if (!found || rec.nJobId != jobId || seen.count(rec.nSubJobId)) continue;
        // The result carries the number, not the row, so the first waiting row with that number
        // gets it. Where two names share a number, results are assigned in the order in which they
        // arrive.
        const uint32_t i = rows.TakeWaiting(NormalizeNumber(FieldText(rec.szDestAddr)));
        if (i == Rows::kNone) continue;
        // Noted only once a row was taken; a result that matched no row leaves no trace in seen or
        // in the tally.
        seen.insert(rec.nSubJobId);
        Rows::Row& row = rows[i];
        row.reported = true;
        row.sub = rec.nSubJobId;
        row.result = rec.nRetCode;
        row.pages = rec.nPages;
        row.seconds = rec.nDuration;
        row.fee = rec.nFee;
        --tally.pending;
        ++(rec.nRetCode == kResultDelivered ? tally.done : tally.failed);
        changed = true;
        ctx.out->Json([&] {
            const std::string name(rows.Name(i));
            return JsonResult(rec, &name, pages);
        });
    }
    if (progress) {
        // Drawn once more without the time limit, so that the last line shows the final counts.
        ctx.out->Progress(ProgressText(tally, rows.size(), elapsed()));
        ctx.out->EndProgress();
    }
    return tally;
}

// The sub-job ids the service gave the destinations still waiting, from the
// job list, matched by number in the order of the list.
void NamePendingSubJobs(Context& ctx, int jobId, const std::string& sentAround, Rows& rows) {
    std::vector<JobItem> items;
    try {
        items = JobDestinations(ctx, jobId, sentAround);
    } catch (const Failure&) {
        // The outcome table matters more than these ids.
        return;
    }
    // Sub-jobs that already reported belong to a row and must not be given to a waiting one with
    // the same number.
    std::unordered_set<int> known;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].reported) known.insert(rows[i].sub);
    std::unordered_map<std::string, std::vector<int>> byNumber;
    for (const JobItem& j : items)
        if (!known.count(j.sub)) byNumber[NormalizeNumber(j.number)].push_back(j.sub);
    // Sorted downwards so that taking from the back yields the lowest id first. If ids 5 and 7
    // remain for one number, the first waiting row gets 5 and the next gets 7.
    for (auto& [number, subs] : byNumber) std::sort(subs.begin(), subs.end(), std::greater<int>());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].reported) continue;
        auto it = byNumber.find(std::string(rows.Number(i)));
        // A row without a match keeps sub at 0, which the table shows as an empty cell.
        if (it == byNumber.end() || it->second.empty()) continue;
        rows[i].sub = it->second.back();
        it->second.pop_back();
    }
}

void PrintResults(Context& ctx, int jobId, const Rows& rows, int pages) {
    // In JSON the finished destinations were already written as their results came in, so only the
    // pending ones are left to report.
    if (ctx.out->json()) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].reported)
                ctx.out->Record(JsonPending(jobId, rows[i].sub, std::string(rows.Name(i)), std::string(rows.Number(i))));
        return;
    }
    const Lang lang = UserLanguage();
    Table t({{"NAME", Table::Left, 24},
             {"NUMBER"},
             {"SUB", Table::Right},
             {"RESULT"},
             {"PAGES", Table::Right},
             {"SECONDS", Table::Right},
             {"FEE", Table::Right}});
    // Makes the cells of one row on demand. It runs twice for each row, once to measure and once
    // to write, which avoids holding the cells of a long list in memory.
    auto cells = [&](size_t i) {
        const Rows::Row& r = rows[i];
        std::vector<std::string> c{std::string(rows.Name(i)), std::string(rows.Number(i)),
                                   r.sub > 0 ? std::to_string(r.sub) : std::string()};
        if (!r.reported) {
            c.push_back(ResultCell(kResultPending, lang));
            return c;
        }
        // Pages are shown as those reported for this destination over those of the document, such
        // as 2/3.
        c.insert(c.end(), {ResultCell(r.result, lang), std::to_string(r.pages) + "/" + std::to_string(pages),
                           std::to_string(r.seconds), std::to_string(r.fee)});
        return c;
    };
    // Measured in one pass and written in a second, a block at a time.
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> c = cells(i);
        t.Widen(c);
    }
    std::string block = t.Header();
    // Drops the newline that ends the block's last line before handing it to Text. The block must
    // not be empty, hence the test before the last call.
    auto flush = [&] {
        block.pop_back();
        ctx.out->Text(block);
        block.clear();
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> c = cells(i);
        block += t.Line(c);
        if (block.size() >= 65536) flush();
    }
    if (!block.empty()) flush();
}

// --- the command ------------------------------------------------------------

// The reserve time as the service takes it (YYYYMMDDhhmm), or empty for now.
std::string ReserveTime(const std::string& at, long long& minute) {
    // minute is left untouched here; Send reads it only when the returned text is not empty.
    if (at.empty()) return {};
    const long long now = os::Now();
    When w;
    std::string error;
    if (!ParseWhen(at, now, Bare::Ahead, w, error)) throw Failure(kExitUsage, "--at " + at + ": " + error);
    // Fewer than ten digits means a date without an hour. The message reuses the parsed day as an
    // example of a full time.
    if (w.digits < 10)
        throw Failure(kExitUsage, "--at " + at + ": give the time of day too, such as \"" +
                                      ShowMoment(w.t, false).substr(0, 10) + " 09:00\"");
    // Rounds down to the whole minute, also for times before 1970: 125 becomes 120 and -5 becomes
    // -60. Without the added 60, the negative remainder would round upwards.
    minute = w.t - ((w.t % 60) + 60) % 60;
    const std::string clock = " (it is now " + ShowMoment(now, false) + ")";
    // Compared after rounding, so a moment later within the current minute counts as past.
    if (minute <= now) throw Failure(kExitUsage, "--at " + at + ": " + ShowMoment(minute, false) + " is in the past" + clock);
    if (minute > now + kReserveAhead)
        throw Failure(kExitUsage, "--at " + at + ": " + ShowMoment(minute, false) +
                                      " is more than two years ahead, later than reservations are taken" + clock);
    return ServiceTime(minute, 12);
}

// Checks the options, the document and all destinations before opening the host, then builds the
// list, submits and, if asked, waits. Errors up to the submission mean that no job was made; later
// ones name the job, because it goes on without this command.
int Send(Context& ctx, const SendArgs& a) {
    const std::string subjectError = CheckSubject(a.subject);
    if (!subjectError.empty()) throw Failure(kExitUsage, "--subject: " + subjectError);
    const double timeout = a.timeout.empty() ? 0 : SecondsArgument(a.timeout, "--timeout");
    long long atMinute = 0;
    const std::string at = ReserveTime(a.at, atMinute);
    const std::string documentError = CheckDocument(a.file);
    if (!documentError.empty()) throw Failure(kExitUsage, "--file " + a.file + ": " + documentError);
    std::string file;
    // The module takes the path as bytes in the system's code page, so a path that has no form
    // there is refused here.
    if (!Utf8ToNativePath(AbsolutePath(a.file), file))
        throw Failure(kExitUsage, "--file " + a.file + " cannot be named in this system's code page");
    const std::string subject = ToModule(a.subject, "--subject");
    // Comes after the other checks, so a mistake in an option is reported before a list is read
    // from standard input.
    std::vector<Destination> dests = GatherDestinations(ctx, a);

    Host host(ctx.settings, *ctx.out);
    host.Open();
    Rows rows;
    const int duplicates = BuildList(ctx, dests, rows);
    // Listening starts before the job is submitted, so that a result that comes back at once is
    // not missed.
    if (a.wait) host.Listen(*ctx.window, true, false);
    // The last point at which stopping still means that nothing was sent.
    ctx.CheckInterrupted("nothing was sent");

    int msgId = 0, jobId = 0, jobType = 0, pages = 0;
    const bool reserve = !at.empty();
    const long long submitted = os::Now();
    const int ok = reserve ? VelomaFaxReserve(kMessageId, kJobType, kFeeType, subject.c_str(), file.c_str(),
                                              at.c_str(), &msgId, &jobId, &jobType, &pages)
                           : VelomaFaxSend(kMessageId, kJobType, kFeeType, subject.c_str(), file.c_str(), &msgId,
                                           &jobId, &jobType, &pages);
    if (!ok) throw ModuleFailure(reserve ? "the reservation was refused" : "the send was refused");
    // The wait is timed from the acceptance, also for a reservation, so --timeout then includes
    // the time until the reserved minute.
    const Clock::time_point start = Clock::now();

    // From here on the job exists at the service: whatever happens, it is reported.
    const int total = static_cast<int>(rows.size());
    ctx.out->Json([&] {
        return JsonAccepted(reserve, reserve ? IsoMoment(atMinute) : std::string(), msgId, jobId, jobType, pages,
                            total, duplicates);
    });
    ctx.out->Text("job " + std::to_string(jobId) +
                  (reserve ? " reserved for " + ShowMoment(atMinute, false) : std::string(" accepted")) + ": message " +
                  std::to_string(msgId) + ", type " + std::to_string(jobType) + ", " + Plural(pages, "page", "pages") +
                  ", " + Plural(total, "destination", "destinations"));

    const std::string goesOn =
        "job " + std::to_string(jobId) + " goes on at the service: ravofax status " + std::to_string(jobId);
    if (!a.wait) {
        // An interrupt that came during the submission is still reported, together with the job it
        // could no longer stop.
        if (ctx.Interrupted()) throw Failure(ctx.InterruptExit(), "interrupted; " + goesOn);
        return kExitOk;
    }

    bool interrupted = false;
    const Tally t = WaitForResults(ctx, jobId, rows, pages, timeout, interrupted, start);
    // Only destinations without a result need this lookup, since a result brings its own sub-job
    // id. The time passed along is the reserved minute, or the moment just before the submission.
    if (t.pending > 0) NamePendingSubJobs(ctx, jobId, ServiceTime(reserve ? atMinute : submitted, 14), rows);
    PrintResults(ctx, jobId, rows, pages);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ctx.out->Json([&] { return JsonSummary(jobId, total, t.done, t.failed, t.pending, elapsed, interrupted); });
    ctx.out->Text(std::to_string(t.done) + " of " + std::to_string(total) + " delivered, " +
                  std::to_string(t.failed) + " failed, " + std::to_string(t.pending) + " pending (" + Seconds(elapsed) +
                  ")");
    // Thrown only after the table and summary are out, so an interrupted wait still shows what it
    // learned. It is tested before the pending count because an interrupt leaves destinations
    // pending too.
    if (interrupted) throw Failure(ctx.InterruptExit(), "interrupted; " + goesOn);
    // Without an interrupt, the wait can end with destinations pending only through the timeout.
    if (t.pending > 0) throw Failure(kExitPartial, "stopped waiting after " + Seconds(timeout) + "; " + goesOn);
    return t.failed > 0 ? kExitPartial : kExitOk;
}

}  // namespace

void setup_send(CLI::App& app) {
    // The options write into this object when the command line is parsed, after this function has
    // returned; the copy held by the callback keeps it alive until then.
    auto a = std::make_shared<SendArgs>();
    CLI::App* c = AddCommand(
        app, "send", "Send a document (PDF or TIFF) to destinations now, or reserve it for a time (--at)",
        {{"ravofax send --file quote.pdf --to \"홍길동=02-1234-5678\" --wait",
          "Send quote.pdf to one number and wait for the outcome."},
         {"ravofax send --file quote.pdf --to-file customers.csv --subject \"견적서\" --wait",
          "Send to every name,number row of a CSV file (UTF-8, CP949 or UTF-16)."},
         {"ravofax send --file quote.pdf --to-file - < list.csv", "Read the destinations from standard input."},
         {"ravofax send --file quote.pdf --to A=0311112222 --at \"tomorrow 09:00\"",
          "Reserve for nine tomorrow morning (also \"2026-12-24 09:30\", 202612240930 or +2h)."}});
    c->add_option("--to", a->to, "Destinations; repeat the option or list several")->type_name("NAME=NUMBER");
    c->add_option("--to-file", a->toFile, "CSV file of name,number rows (UTF-8, CP949 or UTF-16); - reads standard input")
        ->type_name("FILE");
    c->add_option("--encoding", a->encoding, "How --to-file is written: utf-8 or cp949 (default: found from the file)")
        ->type_name("ENC");
    c->add_option("--file", a->file, "The document to send: a PDF or TIFF file")->required()->type_name("DOC");
    c->add_option("--subject", a->subject, "Subject of the fax")->type_name("TEXT");
    c->add_option("--at", a->at, "Reserve for this local time instead of sending now: \"2026-12-24 09:30\", "
                                 "202612240930, \"tomorrow 09:00\" or +2h; up to two years ahead")
        ->type_name("TIME");
    // Kept so that --timeout can require it: a time limit without --wait is turned down by the
    // parser.
    CLI::Option* wait =
        c->add_flag("--wait", a->wait, "Stay until every destination has reported, then show the outcomes");
    c->add_option("--timeout", a->timeout, "With --wait: stop waiting after this many seconds")
        ->type_name("SECONDS")
        ->needs(wait);
    OnRun(c, [a](Context& ctx) { return Send(ctx, *a); });
}

}  // namespace cli
