/*
 * Keeps the fax service's accounts, jobs, mailbox and events in one SQLite database in the state
 * directory, which several processes can have open together. Open sets aside a damaged file,
 * switches to write-ahead logging, then creates the tables (moving in earlier state files) or
 * checks them; it or OpenInMemory has to succeed before the other calls. Statements are cached and
 * used through Query, whose errors reach m_error by way of Check. Changes that belong together run
 * in a Transaction, which removes files written for rows it rolls back. Gapless running numbers
 * within an account give list positions, and two cursors let paging go on where it stopped.
 */
#include "faxlib/state.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <map>
#include <thread>

#include "faxlib/legacy.h"
#include "faxlib/os.h"
#include "faxlib/texts.h"

namespace lumio {

namespace {

constexpr const char* kDbFile = "lumio.db";
// Check leaves this file behind when a running call meets damage, with the error text as its
// content. The next Open that reads it moves the database away before opening anything, then
// removes the mark.
constexpr const char* kDamagedMark = "lumio.db.damaged";
constexpr const char* kJournalFile = "lumio.log";
// Long enough for another process's biggest transaction (a broadcast's
// submission or a batch of deliveries), short enough that a wedged one shows.
constexpr int kBusyTimeoutMs = 30000;
constexpr int kSchemaVersion = 1;

using os::Join;

// seq counts from 1 within an account without gaps, so it doubles as a row's position in the
// account's full list. A job owns the block first_seq to first_seq + subs - 1: with first_seq 5
// and subs 3 its sub-jobs are 5, 6 and 7. subjobs_due and mailbox_unopened are partial indexes, so
// queries that name them must spell out result = 50 or opened = 0 and not bind the value.
const char* const kSchema[] = {
    "CREATE TABLE accounts("
    " account_id INTEGER PRIMARY KEY,"
    " user_id BLOB NOT NULL UNIQUE,"
    " balance INTEGER NOT NULL,"
    " mail_on INTEGER NOT NULL DEFAULT 0, mail BLOB NOT NULL DEFAULT x'',"
    " sms_on INTEGER NOT NULL DEFAULT 0, sms BLOB NOT NULL DEFAULT x'',"
    " mobile_on INTEGER NOT NULL DEFAULT 0, mobile BLOB NOT NULL DEFAULT x'',"
    // Running numbers: sub-jobs and mailbox items ever stored, unopened items,
    // and a count that moves whenever the set of unopened items does.
    " subs INTEGER NOT NULL DEFAULT 0,"
    " faxes INTEGER NOT NULL DEFAULT 0,"
    " unopened INTEGER NOT NULL DEFAULT 0,"
    " mail_version INTEGER NOT NULL DEFAULT 0)",
    // AUTOINCREMENT: an id is never given twice, not even after a rollback of the last one.
    "CREATE TABLE jobs("
    " job_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " account_id INTEGER NOT NULL,"
    " msg_id INTEGER NOT NULL, job_type INTEGER NOT NULL, kind INTEGER NOT NULL, fee_type INTEGER NOT NULL,"
    " subject BLOB NOT NULL, document TEXT NOT NULL, pages INTEGER NOT NULL, page_fee INTEGER NOT NULL,"
    " scheduled TEXT NOT NULL,"
    " first_seq INTEGER NOT NULL, subs INTEGER NOT NULL,"
    " finals INTEGER NOT NULL DEFAULT 0, sent INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX jobs_by_time ON jobs(account_id, scheduled, subs)",
    "CREATE TABLE subjobs("
    " job_id INTEGER NOT NULL, sub_id INTEGER NOT NULL,"
    " account_id INTEGER NOT NULL, seq INTEGER NOT NULL,"
    " name BLOB NOT NULL, number BLOB NOT NULL,"
    " result INTEGER NOT NULL, attempts INTEGER NOT NULL, due_ms INTEGER NOT NULL,"
    " pages_sent INTEGER NOT NULL, fee INTEGER NOT NULL, duration INTEGER NOT NULL,"
    " start_time TEXT NOT NULL, end_time TEXT NOT NULL,"
    " PRIMARY KEY(job_id, sub_id)) WITHOUT ROWID",
    "CREATE UNIQUE INDEX subjobs_by_seq ON subjobs(account_id, seq)",
    "CREATE INDEX subjobs_due ON subjobs(account_id, due_ms) WHERE result = 50",
    "CREATE TABLE mailbox("
    " msg_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " account_id INTEGER NOT NULL, seq INTEGER NOT NULL,"
    " sender BLOB NOT NULL, recipient BLOB NOT NULL,"
    " received TEXT NOT NULL, start_time TEXT NOT NULL, duration INTEGER NOT NULL,"
    " pages INTEGER NOT NULL, opened INTEGER NOT NULL, file TEXT NOT NULL,"
    " job_id INTEGER NOT NULL, sub_job_id INTEGER NOT NULL,"
    " source BLOB)",
    "CREATE UNIQUE INDEX mailbox_by_seq ON mailbox(account_id, seq)",
    "CREATE INDEX mailbox_unopened ON mailbox(account_id, seq) WHERE opened = 0",
    "CREATE INDEX mailbox_by_time ON mailbox(account_id, received)",
    "CREATE UNIQUE INDEX mailbox_by_source ON mailbox(source) WHERE source IS NOT NULL",
    // Results and received faxes in the order they happened, for every
    // session of the account in any process to report.
    "CREATE TABLE events("
    " event_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " account_id INTEGER NOT NULL,"
    " job_id INTEGER NOT NULL, sub_id INTEGER NOT NULL, msg_id INTEGER NOT NULL)",
    "CREATE INDEX events_by_account ON events(account_id, event_id)",
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID",
};

// The highest <id> of files named <prefix><id>.<ext> in a folder.
int64_t HighestFileId(const std::string& dir, const std::string& prefix) {
    int64_t high = 0;
    for (const std::string& name : os::ListFiles(dir)) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        int64_t id = 0;
        size_t i = prefix.size();
        // Digits stop being taken once id reaches INT_MAX, so a long run of them cannot overflow.
        // With the prefix job_, job_57.tif gives 57, while job_.tif (no digit) and job_57x.tif (no
        // dot after the number) are passed over. A ten-digit number above INT_MAX can still get in
        // and is cut to INT_MAX on return.
        for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && id < INT_MAX; ++i) id = id * 10 + (name[i] - '0');
        if (i > prefix.size() && i < name.size() && name[i] == '.') high = std::max(high, id);
    }
    return std::min<int64_t>(high, INT_MAX);
}

// Renames a damaged file to <name>.corrupt-<stamp>; answers the new name, empty when it could not be moved.
std::string SetAsideFile(const std::string& dir, const std::string& name) {
    std::string from = Join(dir, name);
    std::string stamp = TimeText(NowMs());
    // Another file may already have been set aside under the same stamp, so the plain name is
    // tried first, then -2, -3 and so on up to -999. The first free name gets one rename attempt;
    // if that fails, no other name is tried.
    for (int n = 1; n < 1000; ++n) {
        std::string kept = name + ".corrupt-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
        if (os::KindOf(Join(dir, kept)) != os::Kind::None) continue;
        return os::RenameNew(from, Join(dir, kept)) ? kept : std::string();
    }
    return "";
}

}  // namespace

void Journal(const std::string& dir, const std::string& line) {
    std::FILE* f = os::OpenPrivate(Join(dir, kJournalFile), true);
    // A log that cannot be opened loses the line silently: no caller learns of it, and the work
    // being logged goes on.
    if (!f) return;
    std::string text = TimeText(NowMs()) + " " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The content is swapped into `out` only after the whole file was read without an error, so on
// Missing or Unreadable the caller's string is untouched. The two are told apart because
// CreateSchema skips a file that is not there but gives up on one it cannot read.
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

// Writes beside the target and then moves the new file over it, so a failure on the way leaves the
// old content of `path` in place. The temporary file is removed whenever any step fails.
bool WriteFileAtomic(const std::string& path, const std::string& data) {
    std::string tmp = path + ".tmp";
    std::FILE* f = os::OpenPrivate(tmp, false);
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // The calls stand to the left of && on purpose: the file is synced and closed even after a
    // short write. Swapping the operands would skip fclose on failure and leak the handle. The
    // sync comes before the move, so the name does not point at data still waiting to be written
    // out.
    ok = os::SyncFile(f) && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = os::MoveOver(tmp, path);
    if (!ok) os::RemoveFile(tmp);
    return ok;
}

// --- statements ---

struct Store::Statement {
    sqlite3_stmt* stmt = nullptr;
    // Finalizing a null pointer is a no-op in SQLite, which the empty Statement returned by a
    // failed Prepare relies on.
    ~Statement() { sqlite3_finalize(stmt); }
};

// One use of a prepared statement: bound, stepped, and reset at the end of its scope.
class Store::Query {
public:
    // The statement comes from the store's cache, so two Query objects for the same SQL must not
    // be alive at once: they would share bindings and position. A failed prepare leaves m_ok
    // false, after which binds and Row do nothing. That is why callers can chain the binds and
    // check only the last call.
    Query(Store& store, const char* sql) : m_store(store), m_s(store.Prepare(sql).stmt) { m_ok = m_s != nullptr; }
    ~Query() {
        if (m_s) {
            // The reset ends whatever read or write the statement still holds open, for instance
            // after a caller took just the first row. Clearing the bindings makes a parameter
            // forgotten in the next use NULL instead of a leftover value.
            sqlite3_reset(m_s);
            sqlite3_clear_bindings(m_s);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query& Int(int i, int64_t v) {
        if (m_ok) Bind(sqlite3_bind_int64(m_s, i, v));
        return *this;
    }
    Query& Text(int i, const std::string& v) {
        // SQLITE_TRANSIENT has SQLite copy the bytes during the call, so temporaries and strings
        // that change before the query runs can be bound.
        if (m_ok) Bind(sqlite3_bind_text(m_s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Outside texts are CP949 bytes: kept as blobs, byte for byte.
    Query& Blob(int i, const std::string& v) {
        // An empty string still passes a non-null pointer, so it is stored as a zero-length blob
        // and satisfies the NOT NULL columns. NULL gets in only through Nothing.
        if (m_ok) Bind(sqlite3_bind_blob(m_s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Query& Nothing(int i) {
        if (m_ok) Bind(sqlite3_bind_null(m_s, i));
        return *this;
    }
    // True for each row; false at the end or on an error (then ok() is false).
    bool Row() {
        // Once a query has ended without an error, Row must not be called on it again:
        // sqlite3_step would start the statement over, and an INSERT would run twice.
        if (!m_ok) return false;
        int rc = sqlite3_step(m_s);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) {
            m_store.Check(rc, "a query");
            m_ok = false;
        }
        return false;
    }
    // Rows still to come are dropped. Account and NextSeq also use this after reading the one row
    // of a RETURNING statement: the statement has to reach its end, because SQLite refuses a
    // COMMIT while a write is still in progress.
    bool Run() {
        while (Row()) {
        }
        return m_ok;
    }
    bool ok() const { return m_ok; }
    int64_t I(int col) const { return sqlite3_column_int64(m_s, col); }
    // Clamps instead of wrapping: a stored 3000000000 comes back as INT_MAX.
    int Int32(int col) const { return static_cast<int>(std::clamp<int64_t>(I(col), INT_MIN, INT_MAX)); }
    bool IsNull(int col) const { return sqlite3_column_type(m_s, col) == SQLITE_NULL; }
    std::string S(int col) const {
        // The pointer is fetched before the length, the order SQLite asks for, because fetching
        // can convert the value and change its size. NULL and zero-length values both come back as
        // an empty string.
        const void* p = sqlite3_column_blob(m_s, col);
        int n = sqlite3_column_bytes(m_s, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    void Bind(int rc) {
        if (rc != SQLITE_OK) {
            m_store.Check(rc, "binding a value");
            m_ok = false;
        }
    }
    Store& m_store;
    sqlite3_stmt* m_s;
    bool m_ok;
};

Store::Store() = default;

Store::~Store() { Close(); }

// The statements go first because they belong to the connection. The cursors are dropped since
// their totals and positions describe lists of this database. m_dir, m_error and m_damaged stay as
// they are: SetAside and the end of Open still need them after closing.
void Store::Close() {
    m_statements.clear();
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_jobCursor = Cursor{};
    m_mailCursor = Cursor{};
}

bool Store::Check(int rc, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    m_error = std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
    // Extended codes keep the primary code in their low byte: 779, a corrupt index, gives 779 &
    // 0xFF = 11, which is SQLITE_CORRUPT. Comparing rc itself would miss such variants.
    int primary = rc & 0xFF;
    if ((primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) && !m_damaged && m_db) {
        // Set once per Open, so the mark and the log line are written for the first damage only,
        // not for each query that fails after it.
        m_damaged = true;
        // Found by a call: kept in a file of its own, so whichever process
        // logs in next sets the database aside. Found while opening, it is set aside at once.
        if (!m_dir.empty() && !m_opening) {
            WriteFileAtomic(Join(m_dir, kDamagedMark), m_error);
            Journal(m_dir, std::string(kDbFile) + " is damaged (" + m_error + "): it is set aside at the next login");
        }
    }
    return false;
}

// Reads the connection's last error, so it has to be called before another SQLite call on m_db
// replaces that error.
bool Store::Fail(const char* what) { return Check(m_db ? sqlite3_errcode(m_db) : SQLITE_ERROR, what); }

Store::Statement& Store::Prepare(const char* sql) {
    auto& slot = m_statements[sql];
    if (!slot) {
        slot = std::make_unique<Statement>();
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot->stmt, nullptr) != SQLITE_OK) {
            Fail("preparing a query");
            sqlite3_finalize(slot->stmt);
            slot->stmt = nullptr;
            // The slot is dropped so that the next call with this SQL prepares it anew instead of
            // finding a null statement in the cache. The caller gets a shared empty Statement,
            // which makes its Query start out failed.
            m_statements.erase(sql);
            static Statement none;
            return none;
        }
    }
    return *slot;
}

bool Store::Exec(const char* sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &msg);
    sqlite3_free(msg);
    return Check(rc, sql);
}

// --- transactions ---

Store::Transaction::Transaction(Store& store) : m_store(store) { m_ok = store.m_db && store.Exec("BEGIN IMMEDIATE"); }

// Leaving the scope without a successful Commit undoes the rows and the files together, which is
// what lets callers simply return on an error. Only files handed to Written are removed.
Store::Transaction::~Transaction() {
    if (m_ok && !m_done) {
        sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (const std::string& path : m_written) os::RemoveFile(path);
    }
}

bool Store::Transaction::Commit() {
    if (!m_ok || m_done) return false;
    if (!m_store.Exec("COMMIT")) {
        // A failed COMMIT may leave the transaction open: the destructor rolls it back.
        if (sqlite3_get_autocommit(m_store.m_db)) {
            m_done = true;
            for (const std::string& path : m_written) os::RemoveFile(path);
        }
        return false;
    }
    m_done = true;
    return true;
}

namespace {
// A read of several statements that must see one state of the database.
class ReadSnapshot {
public:
    explicit ReadSnapshot(sqlite3* db) : m_db(db) {
        // Inside an open transaction this BEGIN fails and m_ok stays false, so the destructor does
        // not commit the caller's transaction. The reads then see that transaction's state.
        m_ok = sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadSnapshot() {
        if (m_ok) sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db;
    bool m_ok;
};
}  // namespace

// --- opening ---

Store::Opened Store::OpenDb(const std::string& path) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        m_error = std::string("cannot open ") + kDbFile + ": " + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        int primary = m_db ? sqlite3_errcode(m_db) & 0xFF : rc & 0xFF;
        // SQLite usually hands back a connection even when opening fails. It carries the error
        // text, so it is closed only after the message and the code were taken from it.
        if (m_db) sqlite3_close_v2(m_db);
        m_db = nullptr;
        return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Opened::Damaged : Opened::Failed;
    }
    // Extended codes are on from here, which is why comparisons with a primary code mask rc with
    // 0xFF.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return Opened::Ok;
}

// Damaged means that something broken was moved out of the way and nothing is open: the caller can
// call Open again and gets a usable or new database. Failed means nothing was resolved, and
// m_error says why. In both cases the store is closed.
Store::Opened Store::Open(const std::string& dir, const OpenOptions& options) {
    Close();
    m_dir = dir;
    m_error.clear();
    m_damaged = false;
    const std::string path = Join(dir, kDbFile);

    std::string mark;
    if (ReadWholeFile(Join(dir, kDamagedMark), mark) == FileRead::Ok) {
        bool there = os::KindOf(path) != os::Kind::None;
        // The database is moved before the mark is removed. If the move fails, the mark stays and
        // the next Open tries again. A mark without a database is just removed, and opening goes
        // on.
        if (there && !SetAside(mark.empty() ? "found damaged earlier" : mark)) return Opened::Failed;
        os::RemoveFile(Join(dir, kDamagedMark));
        if (there) return Opened::Damaged;
    }
    m_opening = true;
    // Resets m_opening on each of the returns below. While it is true, Check records damage
    // without writing the mark, since Open deals with it directly.
    struct Opening {
        bool& flag;
        ~Opening() { flag = false; }
    } opening{m_opening};
    // Made here, not by SQLite, so the database and its journal files are the owner's alone.
    if (os::KindOf(path) == os::Kind::None) {
        if (std::FILE* f = os::OpenPrivate(path, true)) std::fclose(f);
    }
    Opened opened = OpenDb(path);
    if (opened != Opened::Ok) {
        if (opened == Opened::Damaged && !SetAside(m_error)) return Opened::Failed;
        return opened;
    }

    // Sorts a failed step by what Check found: damage sets the file aside, while anything else,
    // such as a lock that was never released, leaves the database where it is and answers Failed.
    auto damagedOrFailed = [&]() {
        if (!m_damaged) {
            Close();
            return Opened::Failed;
        }
        return SetAside(m_error) ? Opened::Damaged : Opened::Failed;
    };
    // WAL: readers never wait for a writer, and a writer in another process
    // waits its turn (the busy timeout) instead of failing.
    // Switching takes the database alone for a moment: a process making it
    // at the same time is answered BUSY at once, not after the busy timeout.
    std::string mode;
    // Starts as BUSY so that the loop body runs at least once. After that it retries about every 5
    // ms until another result comes or 30 seconds have passed, and a BUSY left at the end is
    // reported as Failed, not as damage.
    int rc = SQLITE_BUSY;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
         (rc & 0xFF) == SQLITE_BUSY && std::chrono::steady_clock::now() < until;) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        // The text belongs to the statement, so it is copied before sqlite3_finalize.
        if (rc == SQLITE_ROW) mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        if ((rc & 0xFF) == SQLITE_BUSY) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (rc != SQLITE_ROW) {
        Check(rc, "switching to write-ahead logging");
        return damagedOrFailed();
    }
    if (mode != "wal") {
        m_error = std::string(kDbFile) + " cannot be switched to write-ahead logging";
        Close();
        return Opened::Failed;
    }
    // -1 stands for a version that could not be read. 0 is what SQLite reports for a database in
    // which none was ever set, and that leads to CreateSchema.
    int64_t version = -1;
    {
        Query q(*this, "PRAGMA user_version");
        if (q.Row()) version = q.I(0);
    }
    if (version < 0) return damagedOrFailed();
    if (version > kSchemaVersion) {
        m_error = std::string(kDbFile) + " was made by a later release of the stand-in";
        Close();
        return Opened::Failed;
    }
    if (version == 0) {
        bool legacyDamaged = false;
        if (!CreateSchema(options, legacyDamaged)) {
            if (legacyDamaged) {
                // By now CreateSchema has returned and its transaction has rolled back, so the
                // database still has version 0 and the next Open runs the whole creation again.
                Close();
                return Opened::Damaged;
            }
            return damagedOrFailed();
        }
    } else if (!Validate()) {
        return damagedOrFailed();
    }
    return Opened::Ok;
}

// The empty m_dir marks a store without a folder: Check writes no mark for it and SetAside
// refuses. Tables and imported state go in under one transaction, as they do in CreateSchema.
bool Store::OpenInMemory(const LegacyState& legacy, int startingBalance) {
    Close();
    m_dir.clear();
    m_error.clear();
    m_damaged = false;
    if (OpenDb(":memory:") != Opened::Ok) return false;
    Transaction tx(*this);
    if (!tx.ok()) return false;
    for (const char* sql : kSchema)
        if (!Exec(sql)) return false;
    return Import(legacy, startingBalance) && tx.Commit();
}

// A database of the right version whose tables all read: anything else found
// later is reported by the call that meets it.
bool Store::Validate() {
    static const char* const kProbes[] = {
        "SELECT account_id, user_id, balance, mail_on, mail, sms_on, sms, mobile_on, mobile, subs, faxes, unopened,"
        " mail_version FROM accounts LIMIT 1",
        "SELECT job_id, account_id, msg_id, job_type, kind, fee_type, subject, document, pages, page_fee, scheduled,"
        " first_seq, subs, finals, sent FROM jobs LIMIT 1",
        "SELECT job_id, sub_id, account_id, seq, name, number, result, attempts, due_ms, pages_sent, fee, duration,"
        " start_time, end_time FROM subjobs LIMIT 1",
        "SELECT msg_id, account_id, seq, sender, recipient, received, start_time, duration, pages, opened, file,"
        " job_id, sub_job_id, source FROM mailbox LIMIT 1",
        "SELECT event_id, account_id, job_id, sub_id, msg_id FROM events LIMIT 1",
        "SELECT key, value FROM meta LIMIT 1",
    };
    for (const char* sql : kProbes) {
        sqlite3_stmt* s = nullptr;
        // Preparing already fails when a table or column is missing, and the step reads at least
        // the start of the table. An empty table answers DONE, which counts as good just like a
        // row.
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            if (!Check(rc, "reading the tables")) {
                // A table that is missing or of another shape is damage too.
                if ((rc & 0xFF) == SQLITE_ERROR) m_damaged = true;
                return false;
            }
        }
    }
    return true;
}

// `why` may be m_error itself, so Close must not clear m_error, and the new message is built in
// full before it is assigned. Closing comes first because the file is about to be renamed.
bool Store::SetAside(const std::string& why) {
    Close();
    if (m_dir.empty()) return false;
    std::string kept = SetAsideFile(m_dir, kDbFile);
    if (kept.empty()) {
        m_error = std::string(kDbFile) + " is damaged (" + why + ") and could not be set aside";
        Journal(m_dir, m_error);
        return false;
    }
    // Its write-ahead log belongs to it: left behind, it would be replayed into the next database.
    os::MoveOver(Join(m_dir, std::string(kDbFile) + "-wal"), Join(m_dir, kept + "-wal"));
    // The -shm file is only an index SQLite rebuilds from the log, so it is deleted. The log was
    // moved to the kept name plus -wal, where SQLite looks for it if the kept file is opened.
    os::RemoveFile(Join(m_dir, std::string(kDbFile) + "-shm"));
    Journal(m_dir,
            std::string(kDbFile) + " is damaged (" + why + "): kept as " + kept + "; the service starts without it");
    return true;
}

// The tables of a new database, with what the state files of an earlier
// release held, in one transaction: another process opening the same folder
// meanwhile waits for it and then finds them made.
bool Store::CreateSchema(const OpenOptions& options, bool& legacyDamaged) {
    Transaction tx(*this);
    if (!tx.ok()) return false;
    {
        // Read again under the write lock: another process may have made the tables between Open's
        // check and this transaction. Then there is nothing left to do and the empty transaction
        // is committed.
        Query q(*this, "PRAGMA user_version");
        if (!q.Row()) return false;
        if (q.I(0) != 0) return tx.Commit();
    }
    for (const char* sql : kSchema)
        if (!Exec(sql)) return false;

    LegacyState legacy;
    std::vector<std::string> migrated;
    if (!m_dir.empty()) {
        // A damaged file does not stop the loop, so one pass sets aside as many as there are. The
        // `continue` in the switch belongs to this loop, while `break` only leaves the switch and
        // goes on to ReadLegacy.
        for (LegacyFile which : kLegacyFiles) {
            const char* name = LegacyName(which);
            std::string text, why;
            switch (ReadWholeFile(Join(m_dir, name), text)) {
                case FileRead::Missing: continue;
                case FileRead::Unreadable: m_error = std::string(name) + " cannot be read"; return false;
                case FileRead::Ok: break;
            }
            if (ReadLegacy(which, text, legacy, why)) {
                migrated.push_back(name);
                continue;
            }
            legacyDamaged = true;
            std::string kept = SetAsideFile(m_dir, name);
            if (kept.empty()) {
                m_error = std::string(name) + " is damaged (" + why + ") and could not be set aside";
                Journal(m_dir, m_error);
                // Cleared so that Open answers Failed and not Damaged, because this file is still
                // in the way and a repeated Open would meet it again.
                legacyDamaged = false;
                return false;
            }
            Journal(m_dir, std::string(name) + " is damaged (" + why + "): kept as " + kept +
                               "; the service starts without it");
        }
        // What was good is moved at the next open, with the damaged file out of the way.
        if (legacyDamaged) return false;
    }

    // The highest id in use is one below the next one: nextJobId 42 gives 41, and a sequence of 41
    // makes SQLite hand out 42. A stored document job_57.tif raises it to 57, so the next job is
    // 58 and does not take over that file's name.
    int64_t highJob = std::max<int64_t>(legacy.nextJobId - 1, 0);
    int64_t highMsg = std::max<int64_t>(legacy.nextMsgId - 1, 0);
    if (!m_dir.empty()) {
        // Ids go on above every stored file, also those of a database set aside.
        highJob = std::max(highJob, HighestFileId(Join(m_dir, "documents"), "job_"));
        highMsg = std::max(highMsg, HighestFileId(Join(m_dir, "mailbox"), "fax_"));
    }
    if (!Import(legacy, options.startingBalance)) return false;
    // sqlite_sequence has no row for a table until its first insert, and no unique key to resolve
    // a conflict on. So a missing row is added first, then the value is raised; max() keeps the
    // number that the imported ids may already have set.
    for (auto [table, high] : {std::pair<const char*, int64_t>{"jobs", highJob}, {"mailbox", highMsg}}) {
        Query q(*this,
                "INSERT INTO sqlite_sequence(name, seq) SELECT ?1, ?2"
                " WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
        if (!q.Text(1, table).Int(2, high).Run()) return false;
        Query u(*this, "UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
        if (!u.Text(1, table).Int(2, high).Run()) return false;
    }
    if (!migrated.empty()) {
        Query q(*this, "INSERT INTO meta(key, value) VALUES('migrated', ?1)");
        std::string names;
        for (const std::string& n : migrated) names += (names.empty() ? "" : " ") + n;
        if (!q.Text(1, names).Run()) return false;
    }
    // The version is set inside the same transaction as the tables, so other processes see either
    // no schema at all or the finished one.
    if (!Exec("PRAGMA user_version = 1") || !tx.Commit()) return false;

    if (!migrated.empty()) {
        std::string list;
        // Renamed only after the commit. If the process ends in between, the old files stay under
        // their names but are not imported twice, because the version is no longer 0.
        for (size_t i = 0; i < migrated.size(); ++i) {
            os::MoveOver(Join(m_dir, migrated[i]), Join(m_dir, migrated[i] + ".migrated"));
            // Three names come out as "a, b and c": the first gets no separator, the second a
            // comma, and the last, where i + 1 equals the size, the word "and".
            list += (i == 0 ? "" : i + 1 == migrated.size() ? " and " : ", ") + migrated[i];
        }
        // The folders of earlier releases were open to every local user.
        for (const char* sub : {"", "documents", "mailbox", "inbox"}) os::MakePrivate(*sub ? Join(m_dir, sub) : m_dir);
        Journal(m_dir, list + " moved into " + kDbFile + "; the old files are kept as <name>.migrated");
    }
    return true;
}

// Everything the files held, with the running numbers and counts the store
// keeps beside it; inside the caller's transaction.
bool Store::Import(const LegacyState& legacy, int startingBalance) {
    std::map<std::string, int64_t> ids;
    // Answers the id of the user's account and creates it on first sight. Users with stored state
    // get that state; one known only from a job or a fax starts with startingBalance. 0 means
    // failure, which is free for that since the row ids given here start at 1.
    auto account = [&](const std::string& user, const AccountState* st) -> int64_t {
        auto it = ids.find(user);
        if (it != ids.end()) return it->second;
        AccountState fresh;
        fresh.balance = startingBalance;
        if (!st) st = &fresh;
        Query q(*this,
                "INSERT INTO accounts(user_id, balance, mail_on, mail, sms_on, sms, mobile_on, mobile)"
                " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        q.Blob(1, user).Int(2, st->balance).Int(3, st->mail.on).Blob(4, st->mail.address).Int(5, st->sms.on);
        if (!q.Blob(6, st->sms.address).Int(7, st->mobile.on).Blob(8, st->mobile.address).Run()) return 0;
        return ids[user] = sqlite3_last_insert_rowid(m_db);
    };
    for (const auto& [user, st] : legacy.accounts)
        if (!account(user, &st)) return false;

    std::vector<const Job*> jobs;
    for (const Job& j : legacy.jobs) jobs.push_back(&j);
    // Running numbers must rise with the job ids: JobPage walks the jobs by id and takes their seq
    // blocks to be in the same order. The items further down are sorted by id before they are
    // numbered, too.
    std::sort(jobs.begin(), jobs.end(), [](const Job* a, const Job* b) { return a->jobId < b->jobId; });
    std::map<int64_t, int64_t> subSeq, mailSeq, unopened;
    for (const Job* j : jobs) {
        int64_t acct = account(j->account, nullptr);
        if (!acct) return false;
        std::vector<const SubJob*> subs;
        for (const SubJob& s : j->subs) subs.push_back(&s);
        std::sort(subs.begin(), subs.end(), [](const SubJob* a, const SubJob* b) { return a->subId < b->subId; });
        // Jobs with 2 and 3 sub-jobs of one account get first_seq 1 and 3, and subSeq ends at 5,
        // the value stored in accounts.subs below.
        int64_t first = subSeq[acct] + 1;
        subSeq[acct] += static_cast<int64_t>(subs.size());
        int finals = 0, sent = 0;
        for (const SubJob* s : subs) {
            finals += s->Final();
            sent += s->result == kSent;
        }
        Query q(*this,
                "INSERT INTO jobs(job_id, account_id, msg_id, job_type, kind, fee_type, subject, document, pages,"
                " page_fee, scheduled, first_seq, subs, finals, sent)"
                " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
        q.Int(1, j->jobId).Int(2, acct).Int(3, j->msgId).Int(4, j->jobType).Int(5, j->kind).Int(6, j->feeType);
        q.Blob(7, j->subject).Text(8, j->document).Int(9, j->pages).Int(10, j->pageFee).Text(11, j->scheduled);
        if (!q.Int(12, first).Int(13, static_cast<int64_t>(subs.size())).Int(14, finals).Int(15, sent).Run())
            return false;
        int64_t seq = first;
        for (const SubJob* s : subs) {
            Query i(*this,
                    "INSERT INTO subjobs(job_id, sub_id, account_id, seq, name, number, result, attempts, due_ms,"
                    " pages_sent, fee, duration, start_time, end_time)"
                    " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
            i.Int(1, j->jobId).Int(2, s->subId).Int(3, acct).Int(4, seq++).Blob(5, s->name).Blob(6, s->number);
            i.Int(7, s->result).Int(8, s->attempts).Int(9, s->dueMs).Int(10, s->pagesSent).Int(11, s->fee);
            if (!i.Int(12, s->duration).Text(13, s->startTime).Text(14, s->endTime).Run()) return false;
        }
    }
    std::vector<const MailItem*> items;
    for (const MailItem& m : legacy.items) items.push_back(&m);
    std::sort(items.begin(), items.end(), [](const MailItem* a, const MailItem* b) { return a->msgId < b->msgId; });
    for (const MailItem* m : items) {
        int64_t acct = account(m->account, nullptr);
        if (!acct) return false;
        // These items get their received time as start time (?6 is used twice), duration 0 and no
        // source, since the insert leaves that column NULL.
        Query q(
            *this,
            "INSERT INTO mailbox(msg_id, account_id, seq, sender, recipient, received, start_time, duration,"
            " pages, opened, file, job_id, sub_job_id) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6, 0, ?7, ?8, ?9, ?10, ?11)");
        q.Int(1, m->msgId).Int(2, acct).Int(3, ++mailSeq[acct]).Blob(4, m->sender).Blob(5, m->recipient);
        q.Text(6, m->received).Int(7, m->pages).Int(8, m->opened).Text(9, m->file).Int(10, m->jobId);
        if (!q.Int(11, m->subJobId).Run()) return false;
        if (!m->opened) ++unopened[acct];
    }
    // Without these counts the next NextSeq would start at 1 again and run into the unique seq
    // indexes. map's operator[] gives 0 for an account that has no jobs or no faxes.
    for (const auto& [user, acct] : ids) {
        Query q(*this, "UPDATE accounts SET subs = ?2, faxes = ?3, unopened = ?4 WHERE account_id = ?1");
        if (!q.Int(1, acct).Int(2, subSeq[acct]).Int(3, mailSeq[acct]).Int(4, unopened[acct]).Run()) return false;
    }
    return true;
}

// --- accounts ---

int64_t Store::FindAccount(const std::string& userId) {
    // The id has to be bound as a blob, as it is stored: in SQLite a text value never equals a
    // blob, even with the same bytes. An error gives 0 just like an unknown user.
    Query q(*this, "SELECT account_id FROM accounts WHERE user_id = ?1");
    return q.Blob(1, userId).Row() ? q.I(0) : 0;
}

// Opens its own transaction for a user it does not find, so it must not be called inside one.
int64_t Store::Account(const std::string& userId, int startingBalance) {
    if (int64_t id = FindAccount(userId)) return id;
    Transaction tx(*this);
    if (!tx.ok()) return 0;
    // Another process may add the same user between the lookup and this insert. The update that
    // changes nothing is there because DO NOTHING would return no row; this way the existing id
    // comes back, and its balance is left alone.
    Query q(*this,
            "INSERT INTO accounts(user_id, balance) VALUES(?1, ?2)"
            " ON CONFLICT(user_id) DO UPDATE SET user_id = user_id RETURNING account_id");
    int64_t id = q.Blob(1, userId).Int(2, startingBalance).Row() ? q.I(0) : 0;
    if (!q.Run() || id == 0) return 0;
    return tx.Commit() ? id : 0;
}

bool Store::ReadAccount(int64_t account, AccountState& out) {
    Query q(*this, "SELECT balance, mail_on, mail, sms_on, sms, mobile_on, mobile FROM accounts WHERE account_id = ?1");
    if (!q.Int(1, account).Row()) {
        if (q.ok()) m_error = "the account is not in the database";
        return false;
    }
    out.balance = q.Int32(0);
    out.mail = {q.I(1) != 0, q.S(2)};
    out.sms = {q.I(3) != 0, q.S(4)};
    out.mobile = {q.I(5) != 0, q.S(6)};
    return true;
}

// Takes either sign. An id that matches no account changes nothing and still answers true.
bool Store::AddBalance(int64_t account, int64_t amount) {
    Query q(*this, "UPDATE accounts SET balance = balance + ?2 WHERE account_id = ?1");
    return q.Int(1, account).Int(2, amount).Run();
}

bool Store::SetChannels(int64_t account, const Channel& mail, const Channel& sms, const Channel& mobile) {
    Query q(*this,
            "UPDATE accounts SET mail_on = ?2, mail = ?3, sms_on = ?4, sms = ?5, mobile_on = ?6, mobile = ?7"
            " WHERE account_id = ?1");
    return q.Int(1, account)
        .Int(2, mail.on)
        .Blob(3, mail.address)
        .Int(4, sms.on)
        .Blob(5, sms.address)
        .Int(6, mobile.on)
        .Blob(7, mobile.address)
        .Run();
}

// Takes `count` running numbers of the account's sub-jobs (or mailbox items,
// which also counts them unopened); answers the first.
bool Store::NextSeq(int64_t account, bool mailbox, int64_t count, int64_t& first) {
    Query q(*this, mailbox ? "UPDATE accounts SET faxes = faxes + ?2, unopened = unopened + ?2,"
                             " mail_version = mail_version + 1 WHERE account_id = ?1 RETURNING faxes"
                           : "UPDATE accounts SET subs = subs + ?2 WHERE account_id = ?1 RETURNING subs");
    if (!q.Int(1, account).Int(2, count).Row()) {
        if (q.ok()) m_error = "the account is not in the database";
        return false;
    }
    // The returned value is the last number of the block: with 7 sub-jobs so far and count 3 it is
    // 10, and the block starts at 10 - 3 + 1 = 8. The caller must insert the rows in the same
    // transaction, because a number taken without a row would shift the list positions.
    first = q.I(0) - count + 1;
    return q.Run();
}

// --- jobs ---

namespace {
constexpr const char* kInsertJob =
    "INSERT INTO jobs(account_id, msg_id, job_type, kind, fee_type, subject, document, pages, page_fee, scheduled,"
    " first_seq, subs) VALUES(?1, ?2, ?3, ?4, ?5, ?6, '', ?7, ?8, ?9, ?10, ?11)";
}

// Inserts the job before its document has a name, because the name is built from the id SQLite
// gives out; the row is completed by the UPDATE at the end. It fills in jobId and document of
// `job` as well. 0 means failure.
int64_t Store::AddJobRow(int64_t account, Job& job, const std::string& ext, int64_t count, int64_t& firstSeq) {
    if (!NextSeq(account, false, count, firstSeq)) return 0;
    {
        Query q(*this, kInsertJob);
        q.Int(1, account).Int(2, job.msgId).Int(3, job.jobType).Int(4, job.kind).Int(5, job.feeType);
        q.Blob(6, job.subject).Int(7, job.pages).Int(8, job.pageFee).Text(9, job.scheduled).Int(10, firstSeq);
        if (!q.Int(11, count).Run()) return 0;
    }
    int64_t id = sqlite3_last_insert_rowid(m_db);
    // Ids are 64-bit in SQLite but int in the jobs handed out, so the first id above INT_MAX is
    // refused instead of cut short.
    if (id <= 0 || id > INT_MAX) {
        m_error = "no job id is left";
        return 0;
    }
    job.jobId = static_cast<int>(id);
    job.document = "job_" + std::to_string(id) + "." + ext;
    Query q(*this, "UPDATE jobs SET document = ?2 WHERE job_id = ?1");
    return q.Int(1, id).Text(2, job.document).Run() ? id : 0;
}

// Must run inside the caller's transaction, as the job row, its number block and the sub-jobs only
// make sense together. The document is not written here: documentPath tells the caller where it
// belongs. `dest` is called once for each index, in order, and its pointers need to last only
// until the binds below.
int Store::InsertJob(int64_t account, Job& job, const std::string& ext, size_t count,
                     const std::function<NewSub(size_t)>& dest, int64_t dueMs, std::string& documentPath) {
    int64_t firstSeq = 0;
    const int64_t id = AddJobRow(account, job, ext, static_cast<int64_t>(count), firstSeq);
    if (id == 0) return 0;
    for (size_t i = 0; i < count; ++i) {
        NewSub d = dest(i);
        Query q(*this,
                "INSERT INTO subjobs(job_id, sub_id, account_id, seq, name, number, result, attempts, due_ms,"
                " pages_sent, fee, duration, start_time, end_time)"
                " VALUES(?1, ?2, ?3, ?4, ?5, ?6, 50, 0, ?7, 0, 0, 0, '', '')");
        // Sub-job ids start at 1, so index 0 becomes sub-job 1 with seq firstSeq.
        q.Int(1, id).Int(2, static_cast<int64_t>(i) + 1).Int(3, account).Int(4, firstSeq + static_cast<int64_t>(i));
        if (!q.Blob(5, *d.name).Blob(6, *d.number).Int(7, dueMs).Run()) return 0;
    }
    documentPath = Join(Join(m_dir, "documents"), job.document);
    return job.jobId;
}

int64_t Store::CountSubs(int jobId, int subJobId) {
    // A subJobId of 0 or less counts the whole job. An error is -1, so that it differs from a job
    // without matching sub-jobs; CopyJob treats both as nothing to copy.
    Query q(*this, "SELECT count(*) FROM subjobs WHERE job_id = ?1 AND (?2 <= 0 OR sub_id = ?2)");
    return q.Int(1, jobId).Int(2, subJobId).Row() ? q.I(0) : -1;
}

int Store::CopyJob(int64_t account, Job& job, int fromJob, int subJobId, const std::string& ext, int64_t dueMs,
                   std::string& documentPath) {
    int64_t count = CountSubs(fromJob, subJobId);
    if (count <= 0) return 0;
    int64_t firstSeq = 0;
    const int64_t id = AddJobRow(account, job, ext, count, firstSeq);
    if (id == 0) return 0;
    {
        // The selection must match the one in CountSubs, because the number block was reserved for
        // exactly that count. row_number() renumbers the copies from 1: sub-job 4 copied alone
        // becomes sub-job 1. With firstSeq 21, three copies get seq 21, 22 and 23.
        Query q(*this,
                "INSERT INTO subjobs(job_id, sub_id, account_id, seq, name, number, result, attempts, due_ms,"
                " pages_sent, fee, duration, start_time, end_time)"
                " SELECT ?1, row_number() OVER w, ?2, ?3 + row_number() OVER w - 1, name, number, 50, 0, ?4,"
                " 0, 0, 0, '', '' FROM subjobs WHERE job_id = ?5 AND (?6 <= 0 OR sub_id = ?6)"
                " WINDOW w AS (ORDER BY sub_id)");
        q.Int(1, id).Int(2, account).Int(3, firstSeq).Int(4, dueMs).Int(5, fromJob).Int(6, subJobId);
        if (!q.Run()) return 0;
    }
    documentPath = Join(Join(m_dir, "documents"), job.document);
    return job.jobId;
}

Store::Found Store::FindJob(int64_t account, int jobId, Job& out) {
    Query q(*this,
            "SELECT msg_id, job_type, kind, fee_type, subject, document, pages, page_fee, scheduled"
            " FROM jobs WHERE job_id = ?1 AND account_id = ?2");
    // The account is part of the condition, so a job of another account is answered No, the same
    // as one that does not exist.
    if (!q.Int(1, jobId).Int(2, account).Row()) return q.ok() ? Found::No : Found::Failed;
    out = Job{};
    out.jobId = jobId;
    out.msgId = q.Int32(0);
    out.jobType = q.Int32(1);
    out.kind = q.Int32(2);
    out.feeType = q.Int32(3);
    out.subject = q.S(4);
    out.document = q.S(5);
    out.pages = q.Int32(6);
    out.pageFee = q.Int32(7);
    out.scheduled = q.S(8);
    return Found::Yes;
}

// Looks at the job and sub-job ids only; that the job belongs to the account is established by
// FindJob.
Store::Found Store::FindSub(int jobId, int subJobId, SubJob& out) {
    Query q(*this,
            "SELECT name, number, result, attempts, due_ms, pages_sent, fee, duration, start_time, end_time"
            " FROM subjobs WHERE job_id = ?1 AND sub_id = ?2");
    if (!q.Int(1, jobId).Int(2, subJobId).Row()) return q.ok() ? Found::No : Found::Failed;
    out = SubJob{};
    out.subId = subJobId;
    out.name = q.S(0);
    out.number = q.S(1);
    out.result = q.Int32(2);
    out.attempts = q.Int32(3);
    out.dueMs = q.I(4);
    out.pagesSent = q.Int32(5);
    out.fee = q.Int32(6);
    out.duration = q.Int32(7);
    out.startTime = q.S(8);
    out.endTime = q.S(9);
    return Found::Yes;
}

bool Store::JobCounts(int jobId, int& subs, int& finals, int& sent) {
    Query q(*this, "SELECT subs, finals, sent FROM jobs WHERE job_id = ?1");
    // False covers both an unknown job and a failed query, and the three outputs are then left
    // unchanged.
    if (!q.Int(1, jobId).Row()) return false;
    subs = q.Int32(0);
    finals = q.Int32(1);
    sent = q.Int32(2);
    return true;
}

// Answers how many sub-jobs were cancelled, or -1 on an error. Only those still waiting (result
// 50) are touched, so finished ones keep their result and are not refunded. A caller that gets -1
// has to let its transaction roll back, since some of the updates may already have run.
int Store::Cancel(int64_t account, const Job& job, int subJobId) {
    Query q(*this,
            "UPDATE subjobs SET result = 56, due_ms = ?3 WHERE job_id = ?1 AND result = 50"
            " AND (?2 <= 0 OR sub_id = ?2)");
    if (!q.Int(1, job.jobId).Int(2, subJobId).Int(3, kNever).Run()) return -1;
    // Has to be read right after the update, because the next one replaces the count.
    int cancelled = sqlite3_changes(m_db);
    if (cancelled == 0) return 0;
    Query u(*this, "UPDATE jobs SET finals = finals + ?2 WHERE job_id = ?1");
    if (!u.Int(1, job.jobId).Int(2, cancelled).Run()) return -1;
    // Gives back the fee for all pages of what was cancelled: 3 sub-jobs of 2 pages at a page fee
    // of 40 return 240. The cast makes the whole product 64-bit. No event is recorded for a
    // cancellation.
    if (!AddBalance(account, int64_t(cancelled) * job.pages * job.pageFee)) return -1;
    return cancelled;
}

// --- deliveries ---

int64_t Store::NextDue(int64_t account) {
    Query q(*this, "SELECT min(due_ms) FROM subjobs INDEXED BY subjobs_due WHERE account_id = ?1 AND result = 50");
    // min() over no rows still gives one row, holding NULL, so an account with nothing waiting
    // needs the IsNull test. An error also answers kNever.
    if (!q.Int(1, account).Row() || q.IsNull(0)) return kNever;
    return q.I(0);
}

bool Store::DueSubJobs(int64_t account, int64_t now, int limit, std::vector<DueSubJob>& out) {
    // SQLite keeps the table order of a CROSS JOIN, so the waiting sub-jobs are read in due order
    // from the index and the job is looked up for each. Rows are added to `out` without clearing
    // it, and sub.result is not filled in.
    Query q(*this,
            "SELECT s.job_id, s.sub_id, s.name, s.number, s.attempts, s.due_ms, s.start_time,"
            " j.job_type, j.pages, j.page_fee, j.document"
            " FROM subjobs s INDEXED BY subjobs_due CROSS JOIN jobs j ON j.job_id = s.job_id"
            " WHERE s.account_id = ?1 AND s.result = 50 AND s.due_ms <= ?2"
            " ORDER BY s.due_ms, s.job_id, s.sub_id LIMIT ?3");
    q.Int(1, account).Int(2, now).Int(3, limit);
    while (q.Row()) {
        DueSubJob d;
        d.jobId = q.Int32(0);
        d.sub.subId = q.Int32(1);
        d.sub.name = q.S(2);
        d.sub.number = q.S(3);
        d.sub.attempts = q.Int32(4);
        d.sub.dueMs = q.I(5);
        d.sub.startTime = q.S(6);
        d.jobType = q.Int32(7);
        d.pages = q.Int32(8);
        d.pageFee = q.Int32(9);
        d.document = q.S(10);
        out.push_back(std::move(d));
    }
    return q.ok();
}

// Stores what a delivery attempt came to. The caller holds the transaction, so that the result,
// the job's counts, the event and the refund appear together.
bool Store::SaveAttempt(int64_t account, const DueSubJob& due, int64_t refund) {
    const SubJob& s = due.sub;
    {
        Query q(*this,
                "UPDATE subjobs SET result = ?3, attempts = ?4, due_ms = ?5, pages_sent = ?6, fee = ?7,"
                " duration = ?8, start_time = ?9, end_time = ?10 WHERE job_id = ?1 AND sub_id = ?2");
        q.Int(1, due.jobId).Int(2, s.subId).Int(3, s.result).Int(4, s.attempts).Int(5, s.dueMs).Int(6, s.pagesSent);
        if (!q.Int(7, s.fee).Int(8, s.duration).Text(9, s.startTime).Text(10, s.endTime).Run()) return false;
    }
    // An attempt that is to be repeated ends here: no count, no event, and `refund` is ignored.
    // What follows must happen once per sub-job, since it adds to finals.
    if (!s.Final()) return true;
    {
        Query q(*this, "UPDATE jobs SET finals = finals + 1, sent = sent + ?2 WHERE job_id = ?1");
        if (!q.Int(1, due.jobId).Int(2, s.result == kSent ? 1 : 0).Run()) return false;
    }
    {
        // msg_id 0 marks the event as a sending result; EventsAfter picks the tables to join by
        // it.
        Query q(*this, "INSERT INTO events(account_id, job_id, sub_id, msg_id) VALUES(?1, ?2, ?3, 0)");
        if (!q.Int(1, account).Int(2, due.jobId).Int(3, s.subId).Run()) return false;
    }
    return refund == 0 || AddBalance(account, refund);
}

// --- mailbox ---

bool Store::HasSource(const std::string& source) {
    Query q(*this, "SELECT 1 FROM mailbox WHERE source = ?1");
    // An error also reads as not present. Filing the same source twice is then still refused by
    // the unique index mailbox_by_source.
    return q.Blob(1, source).Row();
}

// Answers the new message id, or 0 on failure. The row goes in first with an empty file name,
// because the image file is named after the row's id.
int Store::File(int64_t account, const Arrival& a, Transaction& tx) {
    int64_t seq = 0;
    if (!NextSeq(account, true, 1, seq)) return 0;
    {
        Query q(
            *this,
            "INSERT INTO mailbox(account_id, seq, sender, recipient, received, start_time, duration, pages,"
            " opened, file, job_id, sub_job_id, source) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, '', ?9, ?10, ?11)");
        q.Int(1, account).Int(2, seq).Blob(3, a.sender).Blob(4, a.recipient).Text(5, a.received).Text(6, a.start);
        q.Int(7, a.duration).Int(8, a.pages).Int(9, a.jobId).Int(10, a.subJobId);
        // Items without a source are stored with NULL, which the unique index leaves out. An empty
        // blob would be indexed, and the second such item would be refused.
        if (a.source.empty())
            q.Nothing(11);
        else
            q.Blob(11, a.source);
        if (!q.Run()) return 0;
    }
    int64_t id = sqlite3_last_insert_rowid(m_db);
    if (id <= 0 || id > INT_MAX) {
        m_error = "no message id is left";
        return 0;
    }
    // The image is written before the commit and goes with a rollback; one
    // that cannot be had (the document removed meanwhile) leaves the item without.
    std::string name = "fax_" + std::to_string(id) + "." + a.ext;
    std::string path = Join(Join(m_dir, "mailbox"), name);
    std::string copied;
    const std::string* image = a.image;
    // An image in memory comes first; copyOf is read only when there is none. An unreadable copyOf
    // is no error: the item is kept with an empty file name, which FindDownload answers as not
    // found.
    if (!image && !a.copyOf.empty() && ReadWholeFile(a.copyOf, copied) == FileRead::Ok) image = &copied;
    if (image) {
        if (!WriteFileAtomic(path, *image)) {
            m_error = "mailbox/" + name + " could not be written";
            return 0;
        }
        tx.Written(path);
        Query q(*this, "UPDATE mailbox SET file = ?2 WHERE msg_id = ?1");
        if (!q.Int(1, id).Text(2, name).Run()) return 0;
    }
    Query e(*this, "INSERT INTO events(account_id, job_id, sub_id, msg_id) VALUES(?1, ?2, ?3, ?4)");
    if (!e.Int(1, account).Int(2, a.jobId).Int(3, a.subJobId).Int(4, id).Run()) return 0;
    return static_cast<int>(id);
}

// The return value says whether the database worked, `found` whether the account has the message.
// A message that is not there gives true with found false.
bool Store::MarkOpened(int64_t account, int msgId, bool& found) {
    found = false;
    Query q(*this, "SELECT opened FROM mailbox WHERE msg_id = ?1 AND account_id = ?2");
    if (!q.Int(1, msgId).Int(2, account).Row()) return q.ok();
    found = true;
    // A message opened earlier must stop here, or the unopened count would go down a second time.
    // For the same reason the two updates below belong in one transaction.
    if (q.I(0) != 0) return true;
    Query u(*this, "UPDATE mailbox SET opened = 1 WHERE msg_id = ?1");
    if (!u.Int(1, msgId).Run()) return false;
    Query a(*this,
            "UPDATE accounts SET unopened = unopened - 1, mail_version = mail_version + 1 WHERE account_id = ?1");
    return a.Int(1, account).Run();
}

// --- events ---

int64_t Store::LastEventId() {
    // Looks across all accounts, which still works as a starting point for EventsAfter because
    // event ids rise over the whole table. An empty table and an error both give 0.
    Query q(*this, "SELECT coalesce(max(event_id), 0) FROM events");
    return q.Row() ? q.I(0) : 0;
}

bool Store::EventsAfter(int64_t account, int64_t after, int limit, std::vector<StoredEvent>& out) {
    // The join conditions let just one side match: sub-job and job for msg_id 0, the mailbox item
    // otherwise. LEFT JOIN keeps the event even if the row it points to is gone, and its columns
    // then read as 0 or empty. Passing the last id received as `after` fetches the next batch.
    Query q(*this,
            "SELECT e.event_id, e.msg_id, e.job_id, e.sub_id,"
            " j.job_type, s.number, s.result, s.start_time, s.end_time, s.duration, s.pages_sent, s.fee,"
            " j.document, m.sender, m.start_time, m.received, m.duration, m.pages, m.file"
            " FROM events e"
            " LEFT JOIN subjobs s ON e.msg_id = 0 AND s.job_id = e.job_id AND s.sub_id = e.sub_id"
            " LEFT JOIN jobs j ON e.msg_id = 0 AND j.job_id = e.job_id"
            " LEFT JOIN mailbox m ON e.msg_id <> 0 AND m.msg_id = e.msg_id"
            " WHERE e.account_id = ?1 AND e.event_id > ?2 ORDER BY e.event_id LIMIT ?3");
    q.Int(1, account).Int(2, after).Int(3, limit);
    while (q.Row()) {
        StoredEvent e;
        e.id = q.I(0);
        e.msgId = q.Int32(1);
        e.jobId = q.Int32(2);
        e.subJobId = q.Int32(3);
        e.send = e.msgId == 0;
        if (e.send) {
            e.jobType = q.Int32(4);
            e.number = q.S(5);
            e.code = q.Int32(6);
            e.start = q.S(7);
            e.end = q.S(8);
            e.duration = q.Int32(9);
            e.pages = q.Int32(10);
            e.fee = q.Int32(11);
            // The document is named only when pages went out, so a failed sending reports no file.
            if (e.pages > 0) e.file = q.S(12);
        } else {
            e.number = q.S(13);
            e.start = q.S(14);
            e.end = q.S(15);
            e.duration = q.Int32(16);
            e.pages = q.Int32(17);
            e.file = q.S(18);
        }
        out.push_back(std::move(e));
    }
    return q.ok();
}

// --- lists ---

bool Store::CursorFits(const Cursor& c, int kind, int64_t account, const std::string& from, const std::string& to,
                       int64_t version) const {
    // `version` is a number that changes whenever the list could, so a cursor from before the
    // change no longer fits, also when another process made it. Kind 0 is the job list, 1 the
    // mailbox and 2 the unopened items.
    return c.kind == kind && c.account == account && c.from == from && c.to == to && c.version == version;
}

int64_t Store::JobPage(int64_t account, const std::string& from, const std::string& to, int64_t first, int lines,
                       const std::function<void(const Job&, const SubJob&, int64_t)>& item) {
    // Declared before the queries, so it is destroyed after them and they are reset by the time it
    // ends the read. Count and rows therefore come from one state, even while another process
    // writes.
    ReadSnapshot snapshot(m_db);
    int64_t subs = 0;
    {
        Query q(*this, "SELECT subs FROM accounts WHERE account_id = ?1");
        if (!q.Int(1, account).Row()) return q.ok() ? 0 : -1;
        subs = q.I(0);
    }
    const bool ranged = !from.empty() || !to.empty();
    // The bounds are compared as text: an empty lower bound sorts before everything, and "~" sorts
    // after the ASCII digits and letters, so it serves as an open end.
    const std::string lo = from, hi = to.empty() ? "~" : to;
    int64_t total = subs, startSeq = first;
    if (ranged) {
        // The same list paged on from where the last page ended needs no count
        // and no search; anything else finds its place through the jobs in range.
        if (CursorFits(m_jobCursor, 0, account, lo, hi, subs)) {
            total = m_jobCursor.total;
        } else {
            Query q(*this,
                    "SELECT coalesce(sum(subs), 0) FROM jobs INDEXED BY jobs_by_time"
                    " WHERE account_id = ?1 AND scheduled >= ?2 AND scheduled <= ?3");
            if (!q.Int(1, account).Text(2, lo).Text(3, hi).Row()) return -1;
            total = q.I(0);
            // nextIndex -1 matches no page, as positions start at 1, so a new cursor makes the
            // search below run once. The sub-job count is enough as version, because no statement
            // here deletes jobs or changes their scheduled time.
            m_jobCursor = Cursor{0, account, lo, hi, subs, total, -1, 0};
        }
        if (first > total) return total;
        if (m_jobCursor.nextIndex == first) {
            startSeq = m_jobCursor.nextSeq;
        } else {
            Query q(*this,
                    "SELECT first_seq, subs FROM jobs WHERE account_id = ?1 AND scheduled >= ?2"
                    " AND scheduled <= ?3 ORDER BY job_id");
            q.Int(1, account).Text(2, lo).Text(3, hi);
            int64_t before = 0;
            startSeq = -1;
            while (q.Row()) {
                // Finds the job holding position `first` by adding up sub-job counts. With jobs in
                // range of (first_seq 4, subs 3) and (first_seq 12, subs 5) and first 5, the first
                // job covers positions 1 to 3; in the second, startSeq is 12 + (5 - 3 - 1) = 13.
                if (before + q.I(1) >= first) {
                    startSeq = q.I(0) + (first - before - 1);
                    break;
                }
                before += q.I(1);
            }
            if (!q.ok()) return -1;
            if (startSeq < 0) return total;
        }
    }
    if (first > total) return total;

    Job job;
    SubJob sub;
    int64_t index = first, lastSeq = -1;
    // job and sub are reused for each row and only the fields set here are filled, so the callback
    // has to copy what it wants to keep.
    auto row = [&](Query& q) {
        job.jobId = q.Int32(0);
        job.subject = q.S(1);
        job.scheduled = q.S(2);
        sub.subId = q.Int32(3);
        sub.name = q.S(4);
        sub.number = q.S(5);
        sub.result = q.Int32(6);
        sub.fee = q.Int32(7);
        lastSeq = q.I(8);
        item(job, sub, ranged ? index : lastSeq);
        ++index;
    };
    if (!ranged) {
        // Without a range no search is needed: seq is the position, so the page starts right at
        // `first`.
        Query q(*this,
                "SELECT j.job_id, j.subject, j.scheduled, s.sub_id, s.name, s.number, s.result, s.fee, s.seq"
                " FROM subjobs s INDEXED BY subjobs_by_seq CROSS JOIN jobs j ON j.job_id = s.job_id"
                " WHERE s.account_id = ?1 AND s.seq >= ?2 ORDER BY s.seq LIMIT ?3");
        q.Int(1, account).Int(2, startSeq).Int(3, lines);
        while (q.Row()) row(q);
        if (!q.ok()) return -1;
        return total;
    }
    Query q(*this,
            "SELECT j.job_id, j.subject, j.scheduled, s.sub_id, s.name, s.number, s.result, s.fee, s.seq"
            " FROM subjobs s INDEXED BY subjobs_by_seq CROSS JOIN jobs j ON j.job_id = s.job_id"
            " WHERE s.account_id = ?1 AND s.seq >= ?2 AND j.scheduled >= ?3 AND j.scheduled <= ?4"
            " ORDER BY s.seq LIMIT ?5");
    q.Int(1, account).Int(2, startSeq).Text(3, lo).Text(4, hi).Int(5, lines);
    while (q.Row()) row(q);
    if (!q.ok()) return -1;
    // If positions 1 to 20 were read and the last row had seq 37, a request for position 21 starts
    // at seq 38. Jobs outside the range that lie in between are dropped by the conditions on
    // scheduled.
    m_jobCursor.nextIndex = index;
    m_jobCursor.nextSeq = lastSeq + 1;
    return total;
}

int64_t Store::MailPage(int64_t account, bool onlyNew, const std::string& from, const std::string& to, int64_t first,
                        int lines, const std::function<void(const MailItem&, int64_t)>& item) {
    ReadSnapshot snapshot(m_db);
    int64_t faxes = 0, unopened = 0, version = 0;
    {
        Query q(*this, "SELECT faxes, unopened, mail_version FROM accounts WHERE account_id = ?1");
        if (!q.Int(1, account).Row()) return q.ok() ? 0 : -1;
        faxes = q.I(0);
        unopened = q.I(1);
        version = q.I(2);
    }
    const bool ranged = !from.empty() || !to.empty();
    const std::string lo = from, hi = to.empty() ? "~" : to;
    MailItem m;
    int64_t index = first, lastSeq = -1;
    auto row = [&](Query& q, bool bySeq) {
        m.msgId = q.Int32(0);
        m.sender = q.S(1);
        m.recipient = q.S(2);
        m.received = q.S(3);
        m.pages = q.Int32(4);
        m.opened = q.I(5) != 0;
        lastSeq = q.I(6);
        item(m, bySeq ? lastSeq : index);
        ++index;
    };
    // The full mailbox is read by seq directly, with no count and no cursor. The lists below leave
    // rows out, so there seq and position differ and `index` is reported instead.
    if (!onlyNew && !ranged) {
        if (first > faxes) return faxes;
        Query q(*this,
                "SELECT msg_id, sender, recipient, received, pages, opened, seq FROM mailbox INDEXED BY"
                " mailbox_by_seq WHERE account_id = ?1 AND seq >= ?2 ORDER BY seq LIMIT ?3");
        q.Int(1, account).Int(2, first).Int(3, lines);
        while (q.Row()) row(q, true);
        return q.ok() ? faxes : -1;
    }

    // Every other list is counted once per state of the mailbox, and paged on
    // from where its last page ended.
    const int kind = onlyNew ? 2 : 1;
    // Opening a fax takes it out of the unopened list but not out of the full one. The unopened
    // list is therefore tied to mail_version, which moves on arrival and on opening, and the full
    // one to the number of faxes.
    const int64_t stamp = onlyNew ? version : faxes;
    int64_t total;
    if (CursorFits(m_mailCursor, kind, account, lo, hi, stamp)) {
        total = m_mailCursor.total;
    } else {
        if (onlyNew && !ranged) {
            total = unopened;
        } else {
            // opened <= ?4 covers both lists with one statement: 0 lets only unopened items
            // through, 1 all of them.
            Query q(*this,
                    "SELECT count(*) FROM mailbox INDEXED BY mailbox_by_time WHERE account_id = ?1"
                    " AND received >= ?2 AND received <= ?3 AND opened <= ?4");
            if (!q.Int(1, account).Text(2, lo).Text(3, hi).Int(4, onlyNew ? 0 : 1).Row()) return -1;
            total = q.I(0);
        }
        m_mailCursor = Cursor{kind, account, lo, hi, stamp, total, -1, 0};
    }
    if (first > total) return total;
    // Without a matching cursor the page is reached by skipping: first 41 starts at seq 0 and
    // passes over 40 matching rows. With one, the query starts at the stored seq and skips
    // nothing.
    int64_t startSeq = 0, skip = first - 1;
    if (m_mailCursor.nextIndex == first) {
        startSeq = m_mailCursor.nextSeq;
        skip = 0;
    }
    if (onlyNew) {
        Query q(*this,
                "SELECT msg_id, sender, recipient, received, pages, opened, seq FROM mailbox INDEXED BY"
                " mailbox_unopened WHERE account_id = ?1 AND opened = 0 AND seq >= ?2 AND received >= ?3"
                " AND received <= ?4 ORDER BY seq LIMIT ?5 OFFSET ?6");
        q.Int(1, account).Int(2, startSeq).Text(3, lo).Text(4, hi).Int(5, lines).Int(6, skip);
        while (q.Row()) row(q, false);
        if (!q.ok()) return -1;
    } else {
        Query q(*this,
                "SELECT msg_id, sender, recipient, received, pages, opened, seq FROM mailbox INDEXED BY"
                " mailbox_by_seq WHERE account_id = ?1 AND seq >= ?2 AND received >= ?3 AND received <= ?4"
                " ORDER BY seq LIMIT ?5 OFFSET ?6");
        q.Int(1, account).Int(2, startSeq).Text(3, lo).Text(4, hi).Int(5, lines).Int(6, skip);
        while (q.Row()) row(q, false);
        if (!q.ok()) return -1;
    }
    // A page without rows leaves the cursor where it was, since there is no last seq to go on
    // from.
    if (lastSeq >= 0) {
        m_mailCursor.nextIndex = index;
        m_mailCursor.nextSeq = lastSeq + 1;
    }
    return total;
}

bool Store::FindDownload(const std::string& downFile, StoredFile& out) {
    const bool job = downFile.compare(0, 4, "job_") == 0, fax = downFile.compare(0, 4, "fax_") == 0;
    if (!job && !fax) return false;
    size_t i = 4;
    int64_t id = 0;
    // Stops once id exceeds INT_MAX, so many digits cannot overflow it; the check that follows
    // then refuses the name, as it does one without digits or without a dot right after them.
    while (i < downFile.size() && downFile[i] >= '0' && downFile[i] <= '9' && id <= INT_MAX)
        id = id * 10 + (downFile[i++] - '0');
    if (i == 4 || i >= downFile.size() || downFile[i] != '.' || id > INT_MAX) return false;
    // Only a name the store gave, found by its id: no path is built from outside text.
    std::string name;
    if (job) {
        Query q(*this, "SELECT document FROM jobs WHERE job_id = ?1");
        if (!q.Int(1, id).Row()) return false;
        name = q.S(0);
    } else {
        Query q(*this, "SELECT file FROM mailbox WHERE msg_id = ?1");
        if (!q.Int(1, id).Row()) return false;
        name = q.S(0);
    }
    // The whole name must match, not just the id: job_007.tif leads to job 7 but differs from the
    // stored job_7.tif and is refused. `out` is filled only on success, with the type being the
    // extension without its dot.
    if (name.empty() || name != downFile) return false;
    out.path = Join(Join(m_dir, job ? "documents" : "mailbox"), name);
    out.type = name.substr(name.rfind('.') + 1);
    return true;
}

}  // namespace lumio
