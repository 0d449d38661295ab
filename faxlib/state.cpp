#include "faxlib/state.h"

#include <climits>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "faxlib/os.h"

namespace lumio {

namespace {

using nlohmann::json;

struct Corrupt : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Texts are CP949 bytes and JSON strings are UTF-8: each byte is stored as
// the character of the same number, which keeps every byte exact.
std::string ToJson(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string FromJson(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            throw Corrupt("a text holds a character above U+00FF");
        }
    }
    return out;
}

const json& Field(const json& obj, const char* key) {
    if (!obj.is_object()) throw Corrupt(std::string("not an object where ") + key + " belongs");
    auto it = obj.find(key);
    if (it == obj.end()) throw Corrupt(std::string("no ") + key);
    return *it;
}

int64_t Int64(const json& obj, const char* key, int64_t lo, int64_t hi) {
    const json& v = Field(obj, key);
    int64_t n;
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

template <class Fill>
bool Parse(const std::string& text, std::string& error, Fill fill) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not a whole JSON text";
        return false;
    }
    try {
        fill(doc);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

json ChannelJson(const Channel& c) { return json{{"on", c.on}, {"address", ToJson(c.address)}}; }

Channel ChannelFrom(const json& obj, const char* key) {
    const json& v = Field(obj, key);
    return Channel{Flag(v, "on"), Text(v, "address")};
}

}  // namespace

bool ParseJobs(const std::string& text, JobsFile& out, std::string& error) {
    JobsFile f;
    bool ok = Parse(text, error, [&](const json& doc) {
        f.nextJobId = Int(doc, "next_job_id", 1);
        for (const json& j : Array(doc, "jobs")) {
            Job job;
            job.jobId = Int(j, "job_id", 1, f.nextJobId - 1);
            job.account = Text(j, "account");
            job.msgId = Int(j, "msg_id");
            job.jobType = Int(j, "job_type");
            job.kind = Int(j, "kind", 1, 2);
            job.feeType = Int(j, "fee_type");
            job.subject = Text(j, "subject");
            job.document = Text(j, "document");
            job.pages = Int(j, "pages", 1);
            job.pageFee = Int(j, "page_fee", 0);
            job.scheduled = Text(j, "scheduled");
            for (const json& s : Array(j, "subs")) {
                SubJob sub;
                sub.subId = Int(s, "sub_id", 1);
                sub.name = Text(s, "name");
                sub.number = Text(s, "number");
                sub.result = Int(s, "result");
                sub.attempts = Int(s, "attempts", 0);
                sub.dueMs = Int64(s, "due_ms", 0, kNever);
                sub.pagesSent = Int(s, "pages_sent", 0, job.pages);
                sub.fee = Int(s, "fee", 0);
                sub.duration = Int(s, "duration", 0);
                sub.startTime = Text(s, "start_time");
                sub.endTime = Text(s, "end_time");
                job.subs.push_back(sub);
            }
            if (job.subs.empty()) throw Corrupt("a job without destinations");
            f.jobs.push_back(job);
        }
    });
    if (ok) out = f;
    return ok;
}

std::string DumpJobs(const JobsFile& in) {
    json jobs = json::array();
    for (const Job& job : in.jobs) {
        json subs = json::array();
        for (const SubJob& s : job.subs)
            subs.push_back({{"sub_id", s.subId},
                            {"name", ToJson(s.name)},
                            {"number", ToJson(s.number)},
                            {"result", s.result},
                            {"attempts", s.attempts},
                            {"due_ms", s.dueMs},
                            {"pages_sent", s.pagesSent},
                            {"fee", s.fee},
                            {"duration", s.duration},
                            {"start_time", ToJson(s.startTime)},
                            {"end_time", ToJson(s.endTime)}});
        jobs.push_back({{"job_id", job.jobId},
                        {"account", ToJson(job.account)},
                        {"msg_id", job.msgId},
                        {"job_type", job.jobType},
                        {"kind", job.kind},
                        {"fee_type", job.feeType},
                        {"subject", ToJson(job.subject)},
                        {"document", ToJson(job.document)},
                        {"pages", job.pages},
                        {"page_fee", job.pageFee},
                        {"scheduled", ToJson(job.scheduled)},
                        {"subs", subs}});
    }
    return json{{"next_job_id", in.nextJobId}, {"jobs", jobs}}.dump(1) + "\n";
}

bool ParseMailbox(const std::string& text, MailboxFile& out, std::string& error) {
    MailboxFile f;
    bool ok = Parse(text, error, [&](const json& doc) {
        f.nextMsgId = Int(doc, "next_msg_id", 1);
        for (const json& m : Array(doc, "items")) {
            MailItem item;
            item.msgId = Int(m, "msg_id", 1, f.nextMsgId - 1);
            item.account = Text(m, "account");
            item.sender = Text(m, "sender");
            item.recipient = Text(m, "recipient");
            item.received = Text(m, "received");
            item.pages = Int(m, "pages", 0);
            item.opened = Flag(m, "opened");
            item.file = Text(m, "file");
            item.jobId = Int(m, "job_id", 0);
            item.subJobId = Int(m, "sub_job_id", 0);
            f.items.push_back(item);
        }
    });
    if (ok) out = f;
    return ok;
}

std::string DumpMailbox(const MailboxFile& in) {
    json items = json::array();
    for (const MailItem& m : in.items)
        items.push_back({{"msg_id", m.msgId},
                         {"account", ToJson(m.account)},
                         {"sender", ToJson(m.sender)},
                         {"recipient", ToJson(m.recipient)},
                         {"received", ToJson(m.received)},
                         {"pages", m.pages},
                         {"opened", m.opened},
                         {"file", ToJson(m.file)},
                         {"job_id", m.jobId},
                         {"sub_job_id", m.subJobId}});
    return json{{"next_msg_id", in.nextMsgId}, {"items", items}}.dump(1) + "\n";
}

bool ParseSettings(const std::string& text, SettingsFile& out, std::string& error) {
    SettingsFile f;
    bool ok = Parse(text, error, [&](const json& doc) {
        for (const json& a : Array(doc, "accounts")) {
            AccountState st;
            std::string user = Text(a, "user_id");
            st.balance = Int(a, "balance", 0);
            st.mail = ChannelFrom(a, "mail");
            st.sms = ChannelFrom(a, "sms");
            st.mobile = ChannelFrom(a, "mobile");
            if (!f.accounts.emplace(user, st).second) throw Corrupt("an account listed twice");
        }
    });
    if (ok) out = f;
    return ok;
}

std::string DumpSettings(const SettingsFile& in) {
    json accounts = json::array();
    for (const auto& [user, st] : in.accounts)
        accounts.push_back({{"user_id", ToJson(user)},
                            {"balance", st.balance},
                            {"mail", ChannelJson(st.mail)},
                            {"sms", ChannelJson(st.sms)},
                            {"mobile", ChannelJson(st.mobile)}});
    return json{{"accounts", accounts}}.dump(1) + "\n";
}

FileRead ReadWholeFile(const std::string& path, std::string& out) {
    if (os::KindOf(path) == os::Kind::None) return FileRead::Missing;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return FileRead::Unreadable;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return FileRead::Unreadable;
    out.swap(data);
    return FileRead::Ok;
}

bool WriteFileAtomic(const std::string& path, const std::string& data) {
    std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = os::SyncFile(f) && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = os::MoveOver(tmp, path);
    if (!ok) os::RemoveFile(tmp);
    return ok;
}

}  // namespace lumio
