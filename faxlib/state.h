// What the simulated service keeps: jobs, mailbox and per-account settings,
// each in a JSON file of the state directory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumio {

// Result values of a sub-job, as the send-result callback and the job list report them.
enum Result : int {
    kSent = 0,
    kNoCredit = 7,
    kWaiting = 50,  // not delivered yet (also while a retry is due or a line never completes)
    kBusy = 51,
    kNoAnswer = 52,
    kInvalidNumber = 53,
    kLineError = 54,
    kPartial = 55,
    kCancelled = 56,
};

inline constexpr int64_t kNever = INT64_MAX;

struct SubJob {
    int subId = 0;
    std::string name;
    std::string number;
    int result = kWaiting;
    int attempts = 0;
    int64_t dueMs = 0;  // wall clock, ms since 1970; kNever once it waits for nothing
    int pagesSent = 0;
    int fee = 0;
    int duration = 0;
    std::string startTime;  // YYYYMMDDhhmmss, empty until delivered
    std::string endTime;
    bool Final() const { return result != kWaiting; }
};

struct Job {
    int jobId = 0;
    std::string account;
    int msgId = 0;
    int jobType = 0;
    int kind = 1;  // 1 send, 2 reserve
    int feeType = 0;
    std::string subject;
    std::string document;  // file name under documents/
    int pages = 0;
    int pageFee = 0;  // fee per page at submission, for refunds
    std::string scheduled;  // YYYYMMDDhhmmss
    std::vector<SubJob> subs;
};

struct MailItem {
    int msgId = 0;
    std::string account;
    std::string sender;
    std::string recipient;
    std::string received;  // YYYYMMDDhhmmss
    int pages = 0;
    bool opened = false;
    std::string file;  // file name under mailbox/, empty when none was kept
    int jobId = 0;
    int subJobId = 0;
};

struct Channel {
    bool on = false;
    std::string address;
};

struct AccountState {
    int balance = 0;
    Channel mail, sms, mobile;
};

struct JobsFile {
    int nextJobId = 1;
    std::vector<Job> jobs;
};

struct MailboxFile {
    int nextMsgId = 1;
    std::vector<MailItem> items;
};

struct SettingsFile {
    std::map<std::string, AccountState> accounts;
};

// Readers over a file's text: false, with the reason in `error`, for anything
// that is not a whole file of the expected form.
bool ParseJobs(const std::string& text, JobsFile& out, std::string& error);
bool ParseMailbox(const std::string& text, MailboxFile& out, std::string& error);
bool ParseSettings(const std::string& text, SettingsFile& out, std::string& error);
std::string DumpJobs(const JobsFile& in);
std::string DumpMailbox(const MailboxFile& in);
std::string DumpSettings(const SettingsFile& in);

enum class FileRead { Ok, Missing, Unreadable };
FileRead ReadWholeFile(const std::string& path, std::string& out);
// Writes beside the target and renames into place, so a crash leaves the old file or the new one.
bool WriteFileAtomic(const std::string& path, const std::string& data);

}  // namespace lumio
