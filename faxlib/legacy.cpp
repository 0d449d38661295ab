/*
 * Reads the three kinds of JSON state text into a LegacyState, each text taken whole or not at
 * all. ReadLegacy parses the text, lets the reader for that kind fill a scratch state, and moves
 * only that kind's part to the caller. The readers fetch values through small helpers that check
 * presence, type and range and throw Corrupt, which ReadLegacy turns into false and a message.
 * Fields that the readers do not ask for are ignored.
 */
#include "faxlib/legacy.h"

#include <climits>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace lumio {

namespace {

using nlohmann::json;

// Stays inside this unit: ReadLegacy catches it, and its text becomes the caller's error.
struct Corrupt : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The files kept CP949 bytes in UTF-8 strings, each byte as the character of
// the same number.
std::string FromJson(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // Rebuilds the byte from its two-byte UTF-8 form. C3 87 gives (0xC3 & 0x03) << 6 =
            // 0xC0, joined with 0x07 to the byte 0xC7; C2 B0 gives 0x80 and 0x30, so 0xB0. Lead
            // bytes from C4 up stand for characters that no single byte could have produced.
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            throw Corrupt("a text holds a character above U+00FF");
        }
    }
    return out;
}

// Returns a reference into the parsed document, valid only while that document lives. A key that
// is present with the value null is found here and left to the caller's type check.
const json& Field(const json& obj, const char* key) {
    if (!obj.is_object()) throw Corrupt(std::string("not an object where ") + key + " belongs");
    auto it = obj.find(key);
    if (it == obj.end()) throw Corrupt(std::string("no ") + key);
    return *it;
}

int64_t Int64(const json& obj, const char* key, int64_t lo, int64_t hi) {
    const json& v = Field(obj, key);
    int64_t n;
    // The library keeps non-negative whole numbers as unsigned and also answers true for them to
    // is_number_integer, so this test must come first. Otherwise 9223372036854775808 would skip
    // the limit check and turn negative in the conversion. A number written as 3.0 is a float and
    // is refused.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) throw Corrupt(std::string(key) + " out of range");
        n = static_cast<int64_t>(u);
    } else if (v.is_number_integer()) {
        n = v.get<int64_t>();
    } else {
        throw Corrupt(std::string(key) + " is not a whole number");
    }
    if (n < lo || n > hi) throw Corrupt(std::string(key) + " out of range");
    return n;
}

// With both bounds given as int, the value that comes back fits and the cast loses nothing.
int Int(const json& obj, const char* key, int lo = INT_MIN, int hi = INT_MAX) {
    return static_cast<int>(Int64(obj, key, lo, hi));
}

std::string Text(const json& obj, const char* key) {
    const json& v = Field(obj, key);
    if (!v.is_string()) throw Corrupt(std::string(key) + " is not a text");
    return FromJson(v.get<std::string>());
}

bool Flag(const json& obj, const char* key) {
    const json& v = Field(obj, key);
    if (!v.is_boolean()) throw Corrupt(std::string(key) + " is not true or false");
    return v.get<bool>();
}

const json& Array(const json& obj, const char* key) {
    const json& v = Field(obj, key);
    if (!v.is_array()) throw Corrupt(std::string(key) + " is not a list");
    return v;
}

// A stored file's name as the stand-in gives them (job_<id>.<ext>, fax_<id>.<ext>):
// the name is joined to a folder later, so nothing else may pass.
std::string FileName(const json& obj, const char* key, bool mayBeEmpty) {
    std::string name = Text(obj, key);
    if (name.empty() && mayBeEmpty) return name;
    // Slashes, backslashes and colons are outside the allowed set, and a leading dot is refused:
    // "fax_12.tif" passes, "../x" does not. The test runs on the decoded bytes, the same ones that
    // are stored.
    bool ok = !name.empty() && name[0] != '.' && name.size() <= 64;
    for (char c : name)
        ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.');
    if (!ok) throw Corrupt(std::string(key) + " is not a stored file's name");
    return name;
}

Channel ChannelFrom(const json& obj, const char* key) {
    // Needs no object check of its own, since the lookup of "on" throws if the value is anything
    // else.
    const json& v = Field(obj, key);
    return Channel{Flag(v, "on"), Text(v, "address")};
}

void ReadJobs(const json& doc, LegacyState& s) {
    // Read before the jobs because it bounds their ids: with 5 here, ids 1 to 4 pass, so the next
    // id cannot belong to a stored job already. With 1 the range is empty and only an empty list
    // passes.
    s.nextJobId = Int(doc, "next_job_id", 1);
    std::set<int> ids;
    for (const json& j : Array(doc, "jobs")) {
        Job job;
        job.jobId = Int(j, "job_id", 1, s.nextJobId - 1);
        if (!ids.insert(job.jobId).second) throw Corrupt("a job id listed twice");
        job.account = Text(j, "account");
        job.msgId = Int(j, "msg_id");
        job.jobType = Int(j, "job_type");
        job.kind = Int(j, "kind", 1, 2);
        job.feeType = Int(j, "fee_type");
        job.subject = Text(j, "subject");
        job.document = FileName(j, "document", false);
        job.pages = Int(j, "pages", 1);
        job.pageFee = Int(j, "page_fee", 0);
        job.scheduled = Text(j, "scheduled");
        // Made anew for each job, since sub-job ids need to be unique only within their own job.
        std::set<int> subIds;
        for (const json& sj : Array(j, "subs")) {
            SubJob sub;
            sub.subId = Int(sj, "sub_id", 1);
            if (!subIds.insert(sub.subId).second) throw Corrupt("a sub-job id listed twice");
            sub.name = Text(sj, "name");
            sub.number = Text(sj, "number");
            sub.result = Int(sj, "result");
            sub.attempts = Int(sj, "attempts", 0);
            sub.dueMs = Int64(sj, "due_ms", 0, kNever);
            // Bounded by the job's page count, which therefore has to be read before the sub-jobs.
            sub.pagesSent = Int(sj, "pages_sent", 0, job.pages);
            sub.fee = Int(sj, "fee", 0);
            sub.duration = Int(sj, "duration", 0);
            sub.startTime = Text(sj, "start_time");
            sub.endTime = Text(sj, "end_time");
            job.subs.push_back(sub);
        }
        if (job.subs.empty()) throw Corrupt("a job without destinations");
        s.jobs.push_back(job);
    }
}

// Follows the same rule as ReadJobs: the counter comes first, and each message id must lie below
// it and appear once.
void ReadMailbox(const json& doc, LegacyState& s) {
    s.nextMsgId = Int(doc, "next_msg_id", 1);
    std::set<int> ids;
    for (const json& m : Array(doc, "items")) {
        MailItem item;
        item.msgId = Int(m, "msg_id", 1, s.nextMsgId - 1);
        if (!ids.insert(item.msgId).second) throw Corrupt("a message id listed twice");
        item.account = Text(m, "account");
        item.sender = Text(m, "sender");
        item.recipient = Text(m, "recipient");
        item.received = Text(m, "received");
        item.pages = Int(m, "pages", 0);
        item.opened = Flag(m, "opened");
        // May be empty, unlike a job's document.
        item.file = FileName(m, "file", true);
        // Zero is accepted for both numbers. They are not compared with the jobs, because each
        // text is read by itself.
        item.jobId = Int(m, "job_id", 0);
        item.subJobId = Int(m, "sub_job_id", 0);
        s.items.push_back(item);
    }
}

void ReadSettings(const json& doc, LegacyState& s) {
    for (const json& a : Array(doc, "accounts")) {
        AccountState st;
        std::string user = Text(a, "user_id");
        st.balance = Int(a, "balance", 0);
        st.mail = ChannelFrom(a, "mail");
        st.sms = ChannelFrom(a, "sms");
        st.mobile = ChannelFrom(a, "mobile");
        // emplace does not overwrite, so a repeated user id is reported instead of replacing the
        // first balance and channels.
        if (!s.accounts.emplace(user, st).second) throw Corrupt("an account listed twice");
    }
}

}  // namespace

const char* LegacyName(LegacyFile which) {
    switch (which) {
        case LegacyFile::Jobs: return "jobs.json";
        case LegacyFile::Mailbox: return "mailbox.json";
        case LegacyFile::Settings: return "settings.json";
    }
    // Reached only with a value outside the enumerators.
    return "";
}

bool ReadLegacy(LegacyFile which, const std::string& text, LegacyState& into, std::string& error) {
    // The false argument turns off parse exceptions; a torn text, or one with something after its
    // JSON value, comes back as a discarded value.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not a whole JSON text";
        return false;
    }
    LegacyState s;
    try {
        switch (which) {
            case LegacyFile::Jobs: ReadJobs(doc, s); break;
            case LegacyFile::Mailbox: ReadMailbox(doc, s); break;
            case LegacyFile::Settings: ReadSettings(doc, s); break;
        }
    } catch (const std::exception& e) {
        // Catches more than Corrupt, so an exception from the JSON library or a failed allocation
        // also ends in false with into untouched.
        error = e.what();
        return false;
    }
    // Moves only the fields this text supplied. Assigning the whole scratch state would reset what
    // earlier calls had read: Mailbox after Jobs would empty the job list.
    switch (which) {
        case LegacyFile::Jobs:
            into.nextJobId = s.nextJobId;
            into.jobs = std::move(s.jobs);
            break;
        case LegacyFile::Mailbox:
            into.nextMsgId = s.nextMsgId;
            into.items = std::move(s.items);
            break;
        case LegacyFile::Settings: into.accounts = std::move(s.accounts); break;
    }
    return true;
}

}  // namespace lumio
