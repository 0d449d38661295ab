// What the simulated service keeps: accounts with their balance and
// notification settings, jobs and sub-jobs, the mailbox and the events still
// to be reported, in one SQLite database of the state directory (lumio.db),
// beside the stored documents and received faxes. Every change that belongs
// together is one transaction, so a crash, a kill or a full disk leaves all of
// it or none; several processes may use one state directory at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lumio {

struct LegacyState;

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
    int pageFee = 0;           // fee per page at submission, for refunds
    std::string scheduled;     // YYYYMMDDhhmmss
    std::vector<SubJob> subs;  // only where a reader asks for them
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

// A result or a received fax waiting to be reported to the sessions of its account.
struct StoredEvent {
    int64_t id = 0;
    bool send = true;
    int jobType = 0;  // send results
    int jobId = 0;
    int subJobId = 0;
    std::string number;  // the destination (send) or the sender (receive)
    int code = 0;
    std::string start, end;
    int duration = 0;
    int pages = 0;
    int fee = 0;
    std::string file;  // empty: none to download
    int msgId = 0;     // receive
};

// One sub-job that is due, with what its delivery needs of its job.
struct DueSubJob {
    int jobId = 0;
    int jobType = 0;
    int pages = 0;
    int pageFee = 0;
    std::string document;
    SubJob sub;
};

// A fax to be filed in the mailbox: its image is written from `image`, or
// copied from a stored document, or there is none.
struct Arrival {
    std::string sender;
    std::string recipient;
    int pages = 0;
    std::string ext;
    int jobId = 0, subJobId = 0;
    std::string start;     // YYYYMMDDhhmmss
    std::string received;  // start plus the duration
    int duration = 0;
    const std::string* image = nullptr;
    std::string copyOf;  // a path to copy the image from, when `image` is null
    std::string source;  // identity of the inbox file it came from; empty otherwise
};

// What a download address names: a stored document or a received fax's image.
struct StoredFile {
    std::string path;
    std::string type;  // the file's extension, lower case
};

class Store {
public:
    enum class Opened { Ok, Damaged, Failed };
    struct OpenOptions {
        int startingBalance = 0;  // for accounts that only the migrated files name
    };

    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens the database of a state directory, making it (and moving the
    // state files of earlier releases into it) when there is none. A damaged
    // database or state file is set aside with its reason in lumio.log:
    // Damaged, and the next open starts without it. Failed: see Error().
    Opened Open(const std::string& dir, const OpenOptions& options);
    // A database of no directory holding what the state files held, as a
    // migration stores it: for the fuzz target over the migration.
    bool OpenInMemory(const LegacyState& legacy, int startingBalance);
    bool IsOpen() const { return m_db != nullptr; }
    void Close();
    const std::string& Dir() const { return m_dir; }
    const std::string& Error() const { return m_error; }
    // True once a call met a damaged database: the next Open sets it aside.
    bool Damaged() const { return m_damaged; }

    // BEGIN IMMEDIATE: the write lock is taken at once (waiting for another
    // process up to the busy timeout), so what is read inside stays true
    // until the commit. Rolled back unless committed.
    class Transaction {
    public:
        explicit Transaction(Store& store);
        ~Transaction();
        bool ok() const { return m_ok; }
        bool Commit();
        // Files written for this transaction, removed unless it commits.
        void Written(const std::string& path) { m_written.push_back(path); }

    private:
        Store& m_store;
        bool m_ok = false;
        bool m_done = false;
        std::vector<std::string> m_written;
    };

    // --- accounts ---
    // The account's id, made with the starting balance the first time; 0 on failure.
    int64_t Account(const std::string& userId, int startingBalance);
    // The account's id; 0 when there is none (or on failure).
    int64_t FindAccount(const std::string& userId);
    bool ReadAccount(int64_t account, AccountState& out);
    bool AddBalance(int64_t account, int64_t amount);
    bool SetChannels(int64_t account, const Channel& mail, const Channel& sms, const Channel& mobile);

    // --- jobs (inside a transaction) ---
    struct NewSub {
        const std::string* name;
        const std::string* number;
    };
    // Stores the job with `count` destinations from `dest(i)`; assigns and
    // answers its id, names its document job_<id>.<ext> and answers the path to
    // write it to. 0 on failure.
    int InsertJob(int64_t account, Job& job, const std::string& ext, size_t count,
                  const std::function<NewSub(size_t)>& dest, int64_t dueMs, std::string& documentPath);
    // Copies the destinations of a stored job (all, or the one sub-job) into a
    // new job as InsertJob does; answers the new id, 0 when none were copied.
    int CopyJob(int64_t account, Job& job, int fromJob, int subJobId, const std::string& ext, int64_t dueMs,
                std::string& documentPath);
    // How many destinations a copy of that job (or sub-job) would have.
    int64_t CountSubs(int jobId, int subJobId);
    enum class Found { Yes, No, Failed };
    // The job of the account, without its sub-jobs.
    Found FindJob(int64_t account, int jobId, Job& out);
    Found FindSub(int jobId, int subJobId, SubJob& out);
    // Sub-jobs with a final result, and of those sent, of the job.
    bool JobCounts(int jobId, int& subs, int& finals, int& sent);
    // Cancels the undelivered sub-jobs (one, or all when subJobId <= 0) and
    // gives their fee back; answers how many, -1 on failure.
    int Cancel(int64_t account, const Job& job, int subJobId);

    // --- deliveries (inside a transaction) ---
    int64_t NextDue(int64_t account);
    bool DueSubJobs(int64_t account, int64_t now, int limit, std::vector<DueSubJob>& out);
    // Records a delivery attempt; a final one also becomes an event and gives back `refund`.
    bool SaveAttempt(int64_t account, const DueSubJob& due, int64_t refund);

    // --- mailbox (inside a transaction) ---
    // True when a fax was taken from the inbox file of that identity already.
    bool HasSource(const std::string& source);
    // Files the fax and its event; answers the message id, 0 on failure.
    int File(int64_t account, const Arrival& a, Transaction& tx);
    // Marks the item opened; false with `found` false when the account has no such item.
    bool MarkOpened(int64_t account, int msgId, bool& found);

    // --- events ---
    int64_t LastEventId();
    bool EventsAfter(int64_t account, int64_t after, int limit, std::vector<StoredEvent>& out);

    // --- lists ---
    // One page of the account's job list: from and to are empty (open) or
    // 14-digit bounds on the send time; `first` counts from 1. `item` gets each
    // item with its running number; answers the total, -1 on failure.
    int64_t JobPage(int64_t account, const std::string& from, const std::string& to, int64_t first, int lines,
                    const std::function<void(const Job&, const SubJob&, int64_t)>& item);
    int64_t MailPage(int64_t account, bool onlyNew, const std::string& from, const std::string& to, int64_t first,
                     int lines, const std::function<void(const MailItem&, int64_t)>& item);

    // The stored file named by a download address's DOWN_FILE (job_<id>.<ext>
    // or fax_<id>.<ext>, as the send-result and receive events give it).
    bool FindDownload(const std::string& downFile, StoredFile& out);

private:
    struct Statement;
    class Query;
    friend class Transaction;
    Statement& Prepare(const char* sql);
    bool Exec(const char* sql);
    bool Fail(const char* what);
    bool Check(int rc, const char* what);
    Opened OpenDb(const std::string& path);
    bool Validate();
    bool CreateSchema(const OpenOptions& options, bool& damaged);
    bool SetAside(const std::string& why);
    bool NextSeq(int64_t account, bool mailbox, int64_t count, int64_t& first);
    // The job's own row: takes the running numbers of its `count` sub-jobs
    // (the first in firstSeq), assigns its id and names its document; answers
    // the id, 0 on failure.
    int64_t AddJobRow(int64_t account, Job& job, const std::string& ext, int64_t count, int64_t& firstSeq);
    bool Import(const LegacyState& legacy, int startingBalance);

    struct Cursor {
        int kind = -1;
        int64_t account = 0;
        std::string from, to;
        int64_t version = -1;
        int64_t total = 0;
        int64_t nextIndex = 0;
        int64_t nextSeq = 0;
    };
    bool CursorFits(const Cursor& c, int kind, int64_t account, const std::string& from, const std::string& to,
                    int64_t version) const;

    sqlite3* m_db = nullptr;
    std::string m_dir;
    std::string m_error;
    bool m_damaged = false;
    bool m_opening = false;
    std::unordered_map<const char*, std::unique_ptr<Statement>> m_statements;
    Cursor m_jobCursor, m_mailCursor;
};

// The journal of the state directory: set-aside files and failed writes.
void Journal(const std::string& dir, const std::string& line);

enum class FileRead { Ok, Missing, Unreadable };
FileRead ReadWholeFile(const std::string& path, std::string& out);
// Writes beside the target and renames into place, so a crash leaves the old
// file or the new one; on POSIX the file is the owner's alone.
bool WriteFileAtomic(const std::string& path, const std::string& data);

}  // namespace lumio
