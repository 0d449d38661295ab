// The module's records as the command shows them: the fields of its fixed
// records as UTF-8, and one JSON writer per record type (docs/json.md).
#pragma once

#include <string>

#include "RavoFax.h"
#include "encoding.h"
#include "json.h"

namespace cli {

// A text field of a record, as UTF-8; a field of blanks only (the service's
// way of sending an empty text) is empty.
std::string FieldText(const char* text, size_t width);
template <size_t N>
std::string FieldText(const char (&text)[N]) {
    return FieldText(text, N);
}

// One destination of a sent job, as the job list has it.
struct JobItem {
    int job = 0, sub = 0;
    std::string subject, time, name, number;  // time: the service's text
    long long fee = 0;
    bool hasFee = false;
    int result = 0;
    int index = 0, total = 0;
};
JobItem JobItemOf(const tag_FAX_JOBID_INFO& j);

// One received fax of the mailbox.
struct FaxItem {
    int mbn = 0;
    std::string from, to, time;
    int pages = 0;
    bool read = false;
    int index = 0, total = 0;
};
FaxItem FaxItemOf(const tag_FAX_MBN_INFO& m);

// The counts of one job's destinations by result.
struct JobCounts {
    int total = 0, delivered = 0, failed = 0, cancelled = 0, pending = 0;
};

JsonObject JsonAccepted(bool reserved, const std::string& atIso, int messageId, int jobId, int jobType, int pages,
                        int destinations, int duplicates);
// A send result; name is null where the command does not know it (watch),
// pagesTotal below 0 where the document's page count is unknown.
JsonObject JsonResult(const tag_FAX_SEND_DETAIL_INFO& r, const std::string* name, int pagesTotal);
// A destination without a result yet; subJob 0 where the service has not named it.
JsonObject JsonPending(int jobId, int subJob, const std::string& name, const std::string& number);
JsonObject JsonSummary(int jobId, int total, int delivered, int failed, int pending, double elapsed, bool interrupted);
JsonObject JsonJob(const JobItem& j);
JsonObject JsonFax(const FaxItem& f);
// The end of a list: kind "jobs" (with the number of distinct jobs) or "faxes".
JsonObject JsonList(const char* kind, int items, int total, int jobs);
JsonObject JsonStatus(const tag_FAX_JOB_STATUS_INFO& s, const JobCounts& c);
JsonObject JsonReceived(const tag_FAX_RECV_DETAIL_INFO& r, const std::string& saved);
JsonObject JsonResent(int jobId, int subJob);
// subJob 0: every destination that could be cancelled.
JsonObject JsonCancelled(int jobId, int subJob);
JsonObject JsonOpened(int mbn, const std::string& saved, bool viewed);
JsonObject JsonNotify(const std::string& mail, const std::string& sms, const std::string& mobile);
JsonObject JsonWatching(const std::string& user, const std::string& saveDir);
JsonObject JsonStopped(int events, bool interrupted);
JsonObject JsonFetched(const std::string& address, const std::string& file, long long bytes,
                       const std::string& contentType);
JsonObject JsonBadDestination(const std::string& source, int line, const std::string& reason);

}  // namespace cli
