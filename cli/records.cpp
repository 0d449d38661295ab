/*
 * Converts the module's fixed-width records to UTF-8 values and builds the JSON objects the
 * command reports. Job list and mailbox entries first become a JobItem or FaxItem, which JsonJob
 * and JsonFax then write; send results, job status and reception details go from the raw record
 * straight into JSON. Text fields of those records pass through FieldText, their times also
 * through Time, and result codes get their English words from ReasonWords. The writers return a
 * new object and print nothing, so output is left to the caller.
 */
#include "records.h"

#include "args.h"
#include "reasons.h"
#include "when.h"

namespace cli {

// Works on a field that may fill its whole width without a terminating zero. The array overload in
// the header takes the width from the array type, so a plain pointer needs its width passed
// explicitly.
std::string FieldText(const char* text, size_t width) {
    // The width test must come before text[n], or a full field would be read one byte past its
    // end.
    size_t n = 0;
    while (n < width && text[n]) ++n;
    bool blank = true;
    // Looks for a byte other than a space; with n at 0 the loop doesn't run and the field counts
    // as blank. Testing bytes works for CP949, whose trail bytes are never 0x20. Nothing is
    // trimmed: " A " keeps both its spaces.
    for (size_t i = 0; i < n && blank; ++i) blank = text[i] == ' ';
    return blank ? std::string() : Cp949ToUtf8(std::string_view(text, n));
}

// The time stays in the service's own form here and is converted only when JsonJob writes it.
JobItem JobItemOf(const tag_FAX_JOBID_INFO& j) {
    JobItem i;
    i.job = j.nJobId;
    i.sub = j.nSubJobId;
    i.subject = FieldText(j.szSubject);
    i.time = FieldText(j.szSendTime);
    i.name = FieldText(j.szName);
    i.number = FieldText(j.szFaxNum);
    long long fee = 0;
    // The fee arrives as text and is accepted from 0 to 2^53, the range in which a double holds
    // every integer exactly, which matters to JSON readers that store numbers as doubles. Check
    // hasFee before using fee: it separates a fee of 0 from a text that gave no number.
    i.hasFee = ParseDecimal(FieldText(j.szFeeNum), 0, 1LL << 53, fee);
    i.fee = fee;
    i.result = j.nResult;
    i.index = j.nCurNo;
    i.total = j.nTotal;
    return i;
}

FaxItem FaxItemOf(const tag_FAX_MBN_INFO& m) {
    // The values are matched to FaxItem by position, so this order must follow the member order in
    // the struct. Swapping two of the strings, such as sender and receiver, would still compile.
    return {m.nMsgId, FieldText(m.szSendNum), FieldText(m.szRecvNum), FieldText(m.szRecvTime),
            m.nPages, m.bIsOpen != 0, m.nCurrentNo, m.nTotalNo};
}

namespace {
// Expects text that FieldText has already converted, not the raw field.
JsonObject& Time(JsonObject& o, const char* key, const std::string& serviceText) {
    return o.AddText(key, IsoTime(serviceText));
}
}  // namespace

// The time in atIso is already in ISO form, so it is added directly and doesn't go through Time.
JsonObject JsonAccepted(bool reserved, const std::string& atIso, int messageId, int jobId, int jobType, int pages,
                        int destinations, int duplicates) {
    JsonObject o;
    o.Add("type", "accepted")
        .Add("job_id", jobId)
        .Add("message_id", messageId)
        .Add("job_type", jobType)
        .Add("pages", pages)
        .Add("destinations", destinations)
        .Add("duplicates", duplicates)
        .Add("reserved", reserved)
        .AddText("at", atIso);
    return o;
}

// A null name pointer writes JSON null, while a pointer to an empty string takes the AddText path.
// The result, reason and delivered values all come from nRetCode, so they can't disagree. For
// pagesTotal, 0 still counts as known.
JsonObject JsonResult(const tag_FAX_SEND_DETAIL_INFO& r, const std::string* name, int pagesTotal) {
    JsonObject o;
    o.Add("type", "result").Add("job_id", r.nJobId).Add("sub_job_id", r.nSubJobId).Add("job_type", r.nJobType);
    if (name)
        o.AddText("name", *name);
    else
        o.AddNull("name");
    o.Add("number", FieldText(r.szDestAddr))
        .Add("result", r.nRetCode)
        .Add("reason", ReasonWords(r.nRetCode))
        .Add("delivered", r.nRetCode == kResultDelivered)
        .Add("pages", r.nPages)
        .AddIf("pages_total", pagesTotal >= 0, pagesTotal)
        .Add("seconds", r.nDuration)
        .Add("fee", r.nFee);
    Time(o, "start", FieldText(r.szStartTime));
    Time(o, "end", FieldText(r.szEndTime));
    o.AddText("address", FieldText(r.szRecvFile)).AddText("receipt", FieldText(r.szRecvId));
    return o;
}

JsonObject JsonPending(int jobId, int subJob, const std::string& name, const std::string& number) {
    JsonObject o;
    o.Add("type", "pending").Add("job_id", jobId).AddIf("sub_job_id", subJob > 0, subJob).AddText("name", name).Add(
        "number", number);
    return o;
}

JsonObject JsonSummary(int jobId, int total, int delivered, int failed, int pending, double elapsed, bool interrupted) {
    JsonObject o;
    o.Add("type", "summary")
        .Add("job_id", jobId)
        .Add("total", total)
        .Add("delivered", delivered)
        .Add("failed", failed)
        .Add("pending", pending)
        .Add("elapsed", elapsed)
        .Add("interrupted", interrupted);
    return o;
}

// The fee is passed with hasFee as its condition, so a fee that couldn't be parsed isn't reported
// as 0.
JsonObject JsonJob(const JobItem& j) {
    JsonObject o;
    o.Add("type", "job").Add("job_id", j.job).Add("sub_job_id", j.sub).AddText("subject", j.subject);
    Time(o, "time", j.time);
    o.AddText("name", j.name)
        .Add("number", j.number)
        .AddIf("fee", j.hasFee, j.fee)
        .Add("result", j.result)
        .Add("reason", ReasonWords(j.result))
        .Add("index", j.index)
        .Add("total", j.total);
    return o;
}

JsonObject JsonFax(const FaxItem& f) {
    JsonObject o;
    o.Add("type", "fax").Add("mbn", f.mbn).Add("from", f.from).Add("to", f.to);
    Time(o, "time", f.time);
    o.Add("pages", f.pages).Add("read", f.read).Add("index", f.index).Add("total", f.total);
    return o;
}

// A negative jobs value means the list has no job count; 0 is a real count, as for an empty job
// list.
JsonObject JsonList(const char* kind, int items, int total, int jobs) {
    JsonObject o;
    o.Add("type", "list").Add("kind", kind).Add("items", items).Add("total", total).AddIf("jobs", jobs >= 0, jobs);
    return o;
}

// The five counts come from the caller's JobCounts; the other values are read from the status
// record.
JsonObject JsonStatus(const tag_FAX_JOB_STATUS_INFO& s, const JobCounts& c) {
    JsonObject o;
    o.Add("type", "status")
        .Add("job_id", s.nJobId)
        .Add("message_id", s.nMsgId)
        .Add("job_type", s.nJobType)
        .Add("report_type", s.nReportType)
        .AddText("subject", FieldText(s.szSubject));
    Time(o, "time", FieldText(s.szSendTime));
    o.Add("total", c.total)
        .Add("delivered", c.delivered)
        .Add("failed", c.failed)
        .Add("cancelled", c.cancelled)
        .Add("pending", c.pending);
    return o;
}

JsonObject JsonReceived(const tag_FAX_RECV_DETAIL_INFO& r, const std::string& saved) {
    JsonObject o;
    o.Add("type", "received")
        .Add("mbn", r.nMbnNo)
        .Add("message_id", r.nMsgId)
        .Add("job_id", r.nJobId)
        .Add("sub_job_id", r.nSubJobId)
        .Add("from", FieldText(r.szSndAddr))
        .Add("result", r.nRetCode)
        .Add("reason", ReasonWords(r.nRetCode))
        .Add("pages", r.nPages)
        .Add("seconds", r.nDuration)
        .Add("fee", r.nFee);
    Time(o, "start", FieldText(r.szStartTime));
    Time(o, "end", FieldText(r.szEndTime));
    o.AddText("address", FieldText(r.szRecvFile)).AddText("saved", saved);
    return o;
}

JsonObject JsonResent(int jobId, int subJob) {
    JsonObject o;
    o.Add("type", "resent").Add("job_id", jobId).Add("sub_job_id", subJob);
    return o;
}

// Here subJob 0 fails the condition and isn't written as a number, unlike in JsonResent, which
// writes subJob whatever its value.
JsonObject JsonCancelled(int jobId, int subJob) {
    JsonObject o;
    o.Add("type", "cancelled").Add("job_id", jobId).AddIf("sub_job_id", subJob > 0, subJob);
    return o;
}

JsonObject JsonOpened(int mbn, const std::string& saved, bool viewed) {
    JsonObject o;
    o.Add("type", "opened").Add("mbn", mbn).AddText("saved", saved).Add("viewed", viewed);
    return o;
}

JsonObject JsonNotify(const std::string& mail, const std::string& sms, const std::string& mobile) {
    JsonObject o;
    o.Add("type", "notify").AddText("mail", mail).AddText("sms", sms).AddText("mobile", mobile);
    return o;
}

JsonObject JsonWatching(const std::string& user, const std::string& saveDir) {
    JsonObject o;
    o.Add("type", "watching").Add("user", user).AddText("save_dir", saveDir);
    return o;
}

JsonObject JsonStopped(int events, bool interrupted) {
    JsonObject o;
    o.Add("type", "stopped").Add("events", events).Add("interrupted", interrupted);
    return o;
}

JsonObject JsonFetched(const std::string& address, const std::string& file, long long bytes,
                       const std::string& contentType) {
    JsonObject o;
    // The cast selects one overload of Add explicitly: int64_t is long on some platforms, which
    // makes it a different type from long long there.
    o.Add("type", "fetched").Add("address", address).Add("file", file).Add("bytes", static_cast<int64_t>(bytes)).AddText(
        "content_type", contentType);
    return o;
}

JsonObject JsonBadDestination(const std::string& source, int line, const std::string& reason) {
    JsonObject o;
    // Line numbers count from 1, and 0 means there is no line to name, the same convention as
    // About::line in warnings.
    o.Add("type", "bad_destination").Add("source", source).AddIf("line", line > 0, line).Add("reason", reason);
    return o;
}

}  // namespace cli
