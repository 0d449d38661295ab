// Job and mailbox queries and the notification settings, as a host sees them.
#include <climits>
#include <functional>

#include "tests/support/harness.h"

namespace {

// The log tests compare whole messages, so these widths count: 47 equals signs separate the
// sections, 47 dashes frame a job record and 50 dashes frame a mailbox record.
const std::string kSep(47, '=');
const std::string kDash47(47, '-');
const std::string kDash50(50, '-');
// Spelled as byte escapes so that EXPECT_STREQ compares exact bytes, whatever encoding this source
// file is saved in.
const char* const kMessage7 = "\xc0\xdc\xbe\xd7 \xba\xce\xc1\xb7";  // code 7

// Reads the log from disk again on each call, so the result includes what the module wrote just
// before.
std::vector<std::string> LogOf(const rt::LibDir& dir) {
    return rt::LogMessages(rt::JoinPath(dir / "FAX_LOG", "SelmFax.log"));
}

std::vector<std::string> Tail(const std::vector<std::string>& v, size_t n) {
    // The min keeps the start iterator inside the vector. Asking for 3 lines of a 2-line log gives
    // both, and the comparison then fails with a readable difference instead of undefined
    // behaviour.
    return std::vector<std::string>(v.end() - std::min(n, v.size()), v.end());
}

// Writes item texts into a list answer; an item of exactly 128 bytes has no NUL.
void ScriptList(tag_FAX_LIST_RESULT& a, int code, int count, const std::function<std::string(int)>& item) {
    // The zero fill does two jobs: it terminates items shorter than their slot and leaves the
    // unused slots empty. It also wipes a script left by an earlier round, so it has to come
    // before the fields are set.
    memset(&a, 0, sizeof a);
    a.nResultCode = code;
    a.nCount = count;
    // nCount may claim more items than there are slots, which is how the tests script an over-long
    // answer. The second condition keeps the copies inside szItem; a zero or negative count copies
    // nothing.
    for (int i = 0; i < count && i < LUMIO_LIST_ITEMS; ++i) {
        std::string t = item(i);
        memcpy(a.szItem[i], t.data(), std::min<size_t>(t.size(), LUMIO_ITEM_SIZE));
    }
}

// ---------------------------------------------------------------------------
// The refusals, in the order the operations make them.

struct Call {
    // What the operation returned, before anyone asks for the last error.
    int result;
    bool recordUntouched;
};
using CallFn = std::function<Call(const rt::Api&, bool nullRecord)>;

// Adapts an operation that fills a record. A new guarded record is made for each call, so
// recordUntouched speaks of that call alone. With nullRecord the operation gets a null pointer and
// the guarded record merely stays unused.
template <class Rec, class F>
CallFn WithRecord(F f) {
    // f is captured by value because the returned function outlives this call; the table keeps it
    // for the whole run.
    return [f](const rt::Api& m, bool nullRecord) {
        rt::Guarded<Rec> rec;
        int r = f(m, nullRecord ? nullptr : &rec.value);
        return Call{r, rec.Untouched()};
    };
}

// Adapts an operation that takes no record: nullRecord is ignored and recordUntouched is true, so
// the same checks can run on either kind.
CallFn WithoutRecord(std::function<int(const rt::Api&)> f) {
    return [f](const rt::Api& m, bool) { return Call{f(m), true}; };
}

// One row of the refusal table. The text members are the log message expected last after each
// refusal, and the test walks them in the order initialize, record, login, function lookup,
// library answer.
struct Refusal {
    const char* name;
    TdEntry entry;
    CallFn call;
    const char* notInit;
    const char* nullRecord;   // null: the operation takes no record
    const char* notLoggedIn;  // null: refused without a log line
    const char* notFound;
    // Left empty for an operation that no answer code can fail; the test then stops before the
    // scripted refusal.
    std::function<void(TdScript&)> refuse;  // an answer with code 7 that fails the operation
    // Compared with as many closing log messages as it holds, so a row may pin down one line or
    // several.
    std::vector<std::string> refusedTail;
};

// Mind the entries: VelomaFaxJobInfo reaches TD_STATUSD, while VelomaFaxJobStatusInfo reaches
// TD_JOBINFO. The refusing list answers carry two well-formed items, so an untouched record shows
// that the code is checked before any item is served. Job status has no refusing answer because it
// succeeds whatever code comes back.
const Refusal kRefusals[] = {
    {"VelomaFaxJobList", TD_JOBLIST,
     WithRecord<tag_FAX_JOBID_LIST>([](const rt::Api& m, tag_FAX_JOBID_LIST* l) {
         return m.VelomaFaxJobList(10, 1, "s", "e", l);
     }),
     "[FAX JOB LIST] VELOMA FAX NOT INITIALIZE", "[FAX JOB LIST] JOB ID LIST IS NULL",
     "[FAX JOB LIST] IS NOT LOGINED", "[FAX JOB LIST] fn_x_joblist FUNCTION NOT FOUND",
     [](TdScript& s) { ScriptList(s.list, 7, 2, [](int) { return "1^2"; }); },
     {kSep, "[FAX JOB LIST] RESULT CODE : 7"}},
    {"VelomaFaxJobInfo", TD_STATUSD, WithoutRecord([](const rt::Api& m) { return m.VelomaFaxJobInfo(1, 2); }),
     "[FAX JOBINFO] VELOMA FAX NOT INITIALIZE", nullptr, "[FAX JOBINFO] IS NOT LOGINED",
     "[FAX JOBINFO] fn_x_statusd FUNCTION NOT FOUND", [](TdScript& s) { s.jobinfo.nResultCode = 7; },
     {"[FAX JOBINFO] RESULT CODE : 7", "[FAX JOBINFO] FAIL"}},
    {"VelomaFaxJobStatusInfo", TD_JOBINFO,
     WithRecord<tag_FAX_JOB_STATUS_INFO>([](const rt::Api& m, tag_FAX_JOB_STATUS_INFO* r) {
         return m.VelomaFaxJobStatusInfo(1, r);
     }),
     "[FAX JOBSTATUS] VELOMA FAX NOT INITIALIZE", "[FAX JOBSTATUS] JOB STATUS INFO IS NULL",
     "[FAX JOBSTATUS] IS NOT LOGINED", "[FAX JOBSTATUS] fn_x_jobinfo FUNCTION NOT FOUND", nullptr, {}},
    {"VelomaFaxMbnInfo", TD_MBNINFO, WithoutRecord([](const rt::Api& m) { return m.VelomaFaxMbnInfo(5); }),
     "[FAX MBNINFO] VELOMA FAX NOT INITIALIZE", nullptr, "[FAX MBNINFO] IS NOT LOGINED",
     "[FAX MBNINFO] fn_x_mbninfo FUNCTION NOT FOUND",
     [](TdScript& s) {
         // The return value is what fails this operation; code 7 with a return of 0 would count as
         // success. The code only supplies the last error.
         s.ret = 1;
         s.result_int = 7;
     },
     {"[FAX MBNINFO] RET CODE : 7", "[FAX MBNINFO] FAIL"}},
    {"VelomaFaxMbnNew", TD_MBNNEW,
     WithRecord<tag_FAX_MBN_INFO_LIST>([](const rt::Api& m, tag_FAX_MBN_INFO_LIST* l) {
         return m.VelomaFaxMbnNew(10, 1, "s", "e", l);
     }),
     "[FAX MBNNEW] VELOMA FAX NOT INITIALIZE", "[FAX MBNNEW] MBN INFO LIST IS NULL", "[FAX MBNNEW] IS NOT LOGINED",
     "[FAX MBNNEW] fn_x_mbnnew FUNCTION NOT FOUND",
     [](TdScript& s) { ScriptList(s.list, 7, 2, [](int) { return "1^2"; }); },
     {kSep, "[FAX MBNNEW] RESULT CODE : 7", "[FAX MBNNEW] FAIL"}},
    {"VelomaFaxMbnList", TD_MBNLIST,
     WithRecord<tag_FAX_MBN_INFO_LIST>([](const rt::Api& m, tag_FAX_MBN_INFO_LIST* l) {
         return m.VelomaFaxMbnList(10, 1, 0, 0, l);
     }),
     "[FAX MBN LIST] VELOMA FAX NOT INITIALIZE", "[FAX MBN LIST] MBN INFO LIST IS NULL",
     "[FAX MBN LIST] IS NOT LOGINED", "[FAX MBN LIST] fn_x_mbnlist FUNCTION NOT FOUND",
     [](TdScript& s) { ScriptList(s.list, 7, 2, [](int) { return "1^2"; }); },
     {kSep, "[FAX MBN LIST] RESULT CODE : 7"}},
    {"VelomaFaxConfig", TD_CONFIG,
     WithoutRecord([](const rt::Api& m) { return m.VelomaFaxConfig(1, "m", 1, "s", 1, "p"); }),
     "[FAX CONFIG] VELOMA FAX NOT INITIALIZE", nullptr, nullptr, "[FAX CONFIG] fn_x_config FUNCTION NOT FOUND",
     [](TdScript& s) {
         // As with the mailbox info, a nonzero return is needed to fail the call, and result_int
         // alone only sets the last error.
         s.ret = 1;
         s.result_int = 7;
     },
     {"[FAX CONFIG] RET CODE : 7", "[FAX CONFIG] FAIL"}},
};

// Takes each operation through its refusals one stage at a time, changing only the module's state
// between them. Every row gets its own directories and module, so call counts and log lines of one
// operation cannot leak into the next.
TEST(Refusals, InTheirOrderWithTheCallersRecordUntouched) {
    for (const Refusal& op : kRefusals) {
        SCOPED_TRACE(op.name);
        rt::LibDir full;
        rt::LibDir empty(rt::Double::Empty);
        rt::Module m;
        // Checks one refusal from all sides: return value, last error, record and log. It reads
        // the log under full even while the module is initialized from empty.
        auto expectRefused = [&](bool nullRecord, int code, const std::string& lastLine) {
            Call c = op.call(m.api(), nullRecord);
            EXPECT_EQ(c.result, 0);
            EXPECT_EQ(m->VelomaFaxLastErrorCode(), code);
            EXPECT_TRUE(c.recordUntouched);
            EXPECT_EQ(LogOf(full).back(), lastLine);
        };

        // The log stays where the first init put it.
        ASSERT_EQ(m->VelomaFaxInit(full.path().c_str()), 1);
        // Switched on before the exit on purpose: the next refusal must be logged although the
        // module is no longer initialized, so the setting has to outlast VelomaFaxExit.
        m->VelomaFaxDebug(1);
        m->VelomaFaxExit();
        expectRefused(false, RAVOFAX_ERR_NOT_INITIALIZED, op.notInit);
        // Both faults are present here, and the missing initialization has to win over the null
        // record.
        if (op.nullRecord) expectRefused(true, RAVOFAX_ERR_NOT_INITIALIZED, op.notInit);

        ASSERT_EQ(m->VelomaFaxInit(full.path().c_str()), 1);
        // Nobody is logged in yet, so getting the parameter error proves that the record is
        // checked before the login.
        if (op.nullRecord) expectRefused(true, RAVOFAX_ERR_PARAMETER, op.nullRecord);
        // A row without a login message expects the log to end with an empty message.
        expectRefused(false, RAVOFAX_ERR_NOT_LOGGED_IN, op.notLoggedIn ? op.notLoggedIn : "");
        // None of the refusals so far may have reached the library.
        EXPECT_EQ(full.control().calls[op.entry].count, 0);

        ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
        if (op.nullRecord) expectRefused(true, RAVOFAX_ERR_PARAMETER, op.nullRecord);
        ASSERT_EQ(m->VelomaFaxInit(empty.path().c_str()), 1);  // the session stays open
        expectRefused(false, RAVOFAX_ERR_FUNCTION_NOT_FOUND, op.notFound);

        // Back to the library that has the functions. No new login is needed, since the session
        // outlasted both initializations.
        ASSERT_EQ(m->VelomaFaxInit(full.path().c_str()), 1);
        if (!op.refuse) continue;
        // Changes the answer in place, so it has to be scripted before the call that receives it.
        op.refuse(full.control().script[op.entry]);
        Call c = op.call(m.api(), false);
        EXPECT_EQ(c.result, 0);
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), 7);
        EXPECT_STREQ(m->VelomaFaxLastErrorMsg(), kMessage7);
        EXPECT_TRUE(c.recordUntouched);
        EXPECT_EQ(Tail(LogOf(full), op.refusedTail.size()), op.refusedTail);
        // Exactly one call in the whole walk: the null record refused after the login did not
        // reach the library either.
        EXPECT_EQ(full.control().calls[op.entry].count, 1);
    }
}

// ---------------------------------------------------------------------------
// A logged-in module with its log on.

class Queries : public ::testing::Test {
protected:
    // The user name given here comes back as the first argument of the job info and job status
    // calls, so changing it breaks those tests. A failed ASSERT in SetUp makes the framework skip
    // the test body.
    void SetUp() override {
        ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
        ASSERT_EQ(m->VelomaFaxLogin(1, 2, "user", "sess"), 1);
        m->VelomaFaxDebug(1);
    }
    // Returned by reference, so a test can script the next answer and can hold on to a call entry
    // that also shows later calls.
    TdControl& td() { return dir.control(); }
    // The messages written since the last call.
    std::vector<std::string> NewLog() {
        std::vector<std::string> all = LogOf(dir);
        // The min guards against a log shorter than at the last look: with 10 seen and 4 present
        // the range starts at the end and is empty. Tests call NewLog once before the operation to
        // discard older lines, then again to get only its own.
        std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(m_seen, all.size())), all.end());
        m_seen = all.size();
        return fresh;
    }
    // Declared before the module because members are destroyed in reverse order: the module goes
    // first, while the directory it was initialized from still exists.
    rt::LibDir dir;
    rt::Module m;
    size_t m_seen = 0;
};

// ---------------------------------------------------------------------------
// The three list operations share their answer handling.

struct JobListOp {
    using List = tag_FAX_JOBID_LIST;
    // ListQuery reaches an operation only through List, kEntry, kTag, Call, Array and Id, so a
    // further list operation has to supply these six names.
    static constexpr TdEntry kEntry = TD_JOBLIST;
    static constexpr const char* kTag = "[FAX JOB LIST]";
    static int Call(const rt::Api& m, List* l) { return m.VelomaFaxJobList(20, 1, "a", "b", l); }
    // Returns the typed pointer itself, so a test can compare it with null as well as index it.
    static auto* Array(const List& l) { return l.pJobIdInfo; }
    static int Id(const tag_FAX_JOBID_INFO& e) { return e.nJobId; }
};
struct MbnNewOp {
    using List = tag_FAX_MBN_INFO_LIST;
    static constexpr TdEntry kEntry = TD_MBNNEW;
    static constexpr const char* kTag = "[FAX MBNNEW]";
    static int Call(const rt::Api& m, List* l) { return m.VelomaFaxMbnNew(20, 1, "a", "b", l); }
    static auto* Array(const List& l) { return l.pMbnInfo; }
    static int Id(const tag_FAX_MBN_INFO& e) { return e.nMsgId; }
};
// Inherits the list type, Array and Id, and hides the entry, the tag and the call. Nothing is
// virtual: the test names the type it means, and Op::Call finds the version declared here.
struct MbnListOp : MbnNewOp {
    static constexpr TdEntry kEntry = TD_MBNLIST;
    static constexpr const char* kTag = "[FAX MBN LIST]";
    static int Call(const rt::Api& m, List* l) { return m.VelomaFaxMbnList(20, 1, 0, 0, l); }
};

// In the typed tests the fixture depends on a template parameter, which is why their bodies have
// to reach m, td and NewLog through this->.
template <class Op>
class ListQuery : public Queries {
protected:
    void Script(int count) {
        // Item i starts with the id i + 1, so a skipped, doubled or shifted item shows up as a
        // wrong id.
        ScriptList(td().script[Op::kEntry].list, 0, count, [](int i) { return std::to_string(i + 1) + "^7^x"; });
    }
};
using ListOps = ::testing::Types<JobListOp, MbnNewOp, MbnListOp>;
TYPED_TEST_SUITE(ListQuery, ListOps);

TYPED_TEST(ListQuery, ServesTheItemsTheAnswerHolds) {
    using Op = TypeParam;
    const std::string tag = Op::kTag;
    // Empty, one item, exactly full, and one more than the answer can hold.
    for (int reported : {0, 1, 32, 33}) {
        SCOPED_TRACE(reported);
        this->Script(reported);
        rt::Guarded<typename Op::List> list;  // garbage before the call
        // Drops the lines of SetUp or of the previous round; otherwise has() could find an old
        // count or index.
        this->NewLog();
        ASSERT_EQ(Op::Call(this->m.api(), &list.value), 1);
        EXPECT_EQ(this->m->VelomaFaxLastErrorCode(), 0);
        EXPECT_TRUE(list.GuardsIntact());
        // A reported 33 is served as 32, and that smaller number is what the record must carry.
        const int served = std::min(reported, 32);
        EXPECT_EQ(list.value.nCount, served);
        // The array is null exactly when nothing is served, so a host may test either the pointer
        // or the count.
        ASSERT_EQ(Op::Array(list.value) == nullptr, served == 0);
        for (int i = 0; i < served; ++i) EXPECT_EQ(Op::Id(Op::Array(list.value)[i]), i + 1);

        std::vector<std::string> log = this->NewLog();
        auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
        // For an empty answer this looks for "COUNT : 0" and expects not to find it; the success
        // line is written only when items are served.
        EXPECT_EQ(has(tag + " OK - COUNT : " + std::to_string(served)), served > 0);
        // The line about differing counts appears only when items were cut off, here for 33
        // against 32.
        EXPECT_EQ(has(tag + " REPORTED COUNT : 33, RETURNED COUNT : 32"), reported == 33);
        EXPECT_EQ(has(tag + " INDEX : " + std::to_string(served)), served > 0) << "items are counted from 1";
        EXPECT_FALSE(has(tag + " INDEX : 33"));
        this->m->VelomaFreeList(&list.value);
    }
}

// VelomaFreeList nulls the array but keeps the count, so a reused record can arrive with a count
// of 2 and no array. An empty answer must reset that count, or the host would index a null
// pointer.
TYPED_TEST(ListQuery, EmptyAnswerClearsARecordThatFreeListLeftWithItsCount) {
    using Op = TypeParam;
    typename Op::List list{};
    this->Script(2);
    ASSERT_EQ(Op::Call(this->m.api(), &list), 1);
    this->m->VelomaFreeList(&list);
    ASSERT_EQ(list.nCount, 2);
    ASSERT_EQ(Op::Array(list), nullptr);
    // A negative count is treated like zero: the call still succeeds and serves nothing.
    for (int empty : {0, -3}) {
        this->Script(0);
        this->td().script[Op::kEntry].list.nCount = empty;
        // Makes the count stale again, since the previous round set it to 0 and a call that left
        // it alone would go unnoticed.
        list.nCount = 2;
        EXPECT_EQ(Op::Call(this->m.api(), &list), 1);
        EXPECT_EQ(list.nCount, 0) << empty;
        EXPECT_EQ(Op::Array(list), nullptr) << empty;
    }
}

// Overwriting a filled record does not free its array. The host owns each array it was given and
// has to return each one itself.
TYPED_TEST(ListQuery, ANewArrayReplacesOneThatWasNotGivenBack) {
    using Op = TypeParam;
    typename Op::List list{}, old{};
    this->Script(2);
    ASSERT_EQ(Op::Call(this->m.api(), &list), 1);
    // Copies the pointer, not the items. After the next call this is the only way left to reach
    // the first array.
    old = list;
    this->Script(1);
    ASSERT_EQ(Op::Call(this->m.api(), &list), 1);
    EXPECT_EQ(list.nCount, 1);
    EXPECT_NE(Op::Array(list), Op::Array(old));
    // Reads the second item of the first array after the second call, which is valid only while
    // that array is still allocated.
    EXPECT_EQ(Op::Id(Op::Array(old)[1]), 2) << "the earlier array is not released";
    this->m->VelomaFreeList(&old);
    this->m->VelomaFreeList(&list);
}

// ---------------------------------------------------------------------------
// Each operation: what the library receives, what the host gets, what is logged.

TEST_F(Queries, JobListCallAndRecord) {
    ScriptList(td().script[TD_JOBLIST].list, 0, 1,
               [](int) { return "101^2^Report^0^20260301120000^Kim^0212345678^0299998888^1^1"; });
    NewLog();
    rt::Guarded<tag_FAX_JOBID_LIST> list;
    ASSERT_EQ(m->VelomaFaxJobList(-20, INT_MAX, "20260301000000", nullptr, &list.value), 1);

    const TdCall& c = td().calls[TD_JOBLIST];
    ASSERT_EQ(c.nargs, 5);
    EXPECT_STREQ(c.args[0].text, "20260301000000");
    EXPECT_TRUE(c.args[1].is_null) << "a null time reaches the library as null";
    EXPECT_EQ(c.args[2].value, -20);
    EXPECT_EQ(c.args[3].value, INT_MAX);
    EXPECT_EQ(c.args[4].value, 0);

    tag_FAX_JOBID_INFO e;
    // The records are compared byte by byte, so zeroing first demands that the bytes behind each
    // text and in any padding are zero in the served record too.
    memset(&e, 0, sizeof e);
    e.nJobId = 101, e.nSubJobId = 2, e.nResult = 0, e.nCurNo = 1, e.nTotal = 1;
    strcpy(e.szSubject, "Report");
    strcpy(e.szSendTime, "20260301120000");
    strcpy(e.szName, "Kim");
    strcpy(e.szFaxNum, "0212345678");
    strcpy(e.szFeeNum, "0299998888");
    ASSERT_EQ(list.value.nCount, 1);
    EXPECT_EQ(rt::Hex(list.value.pJobIdInfo, sizeof e), rt::Hex(&e, sizeof e));
    EXPECT_TRUE(list.GuardsIntact());

    // The whole log of one call, in order. The null end time is logged as an empty text even
    // though the library received a null.
    const std::vector<std::string> expected = {
        "", kSep, "[FAX JOB LIST] READY", "[FAX JOB LIST] SEND PAGE LINES  : -20",
        "[FAX JOB LIST] SEND PAGE INDEX  : 2147483647", "[FAX JOB LIST] SEND START TIME  : 20260301000000",
        "[FAX JOB LIST] SEND END TIME    : ", kSep, "[FAX JOB LIST] RESULT CODE : 0", kSep,
        "[FAX JOB LIST] OK - COUNT : 1", kSep, "[FAX JOB LIST] INDEX : 1", "", kDash47, "JOB ID     : 101",
        "SUB JOB ID : 2", "SUBJECT    : Report", "RESULT     : 0", "SENDTIME   : 20260301120000", "NAME       : Kim",
        "FAX NUM    : 0212345678", "FEE NUM    : 0299998888", "CUR NO     : 1", "TOTOAL     : 1", kDash47, kSep};
    EXPECT_EQ(NewLog(), expected);
    m->VelomaFreeList(&list.value);
}

TEST_F(Queries, JobItemThatFillsItsSlotEndsThere) {
    // The prefix "1^2^" takes 4 bytes, so the subject fills the rest of the slot and no NUL
    // follows. The next slot starts with "2", so a reader running past the end would return the S
    // run with a 2 behind it.
    const std::string full = "1^2^" + std::string(LUMIO_ITEM_SIZE - 4, 'S');
    ScriptList(td().script[TD_JOBLIST].list, 0, 2, [&](int i) { return i == 0 ? full : "2^3^next"; });
    tag_FAX_JOBID_LIST list{};
    ASSERT_EQ(m->VelomaFaxJobList(1, 1, "", "", &list), 1);
    ASSERT_EQ(list.nCount, 2);
    EXPECT_EQ(std::string(list.pJobIdInfo[0].szSubject), std::string(LUMIO_ITEM_SIZE - 4, 'S'));
    EXPECT_STREQ(list.pJobIdInfo[1].szSubject, "next");
    m->VelomaFreeList(&list);
}

// Uses the same argument order as the job list, this time with the start time null and a page
// index of 0.
TEST_F(Queries, MbnNewCallAndRecord) {
    ScriptList(td().script[TD_MBNNEW].list, 0, 1, [](int) { return "301^02-123-4567^20260301^2^Y^1^1"; });
    NewLog();
    rt::Guarded<tag_FAX_MBN_INFO_LIST> list;
    ASSERT_EQ(m->VelomaFaxMbnNew(5, 0, nullptr, "20260331235959", &list.value), 1);

    const TdCall& c = td().calls[TD_MBNNEW];
    ASSERT_EQ(c.nargs, 5);
    EXPECT_TRUE(c.args[0].is_null);
    EXPECT_STREQ(c.args[1].text, "20260331235959");
    EXPECT_EQ(c.args[2].value, 5);
    EXPECT_EQ(c.args[3].value, 0);
    EXPECT_EQ(c.args[4].value, 0);

    // The hyphens split the sender's number: every later field moves along.
    tag_FAX_MBN_INFO e;
    memset(&e, 0, sizeof e);
    // The pieces are 301, 02, 123, 4567, 20260301, 2, Y, 1 and 1. The date thus lands in the page
    // count, 2 gives open flag 0, Y gives current number 0, the next 1 becomes the total, and the
    // last 1 has no field left.
    e.nMsgId = 301, e.nPages = 20260301, e.nTotalNo = 1;  // "2" is no open flag, "Y" no number
    strcpy(e.szSendNum, "02");
    strcpy(e.szRecvNum, "123");
    strcpy(e.szRecvTime, "4567");
    ASSERT_EQ(list.value.nCount, 1);
    EXPECT_EQ(rt::Hex(list.value.pMbnInfo, sizeof e), rt::Hex(&e, sizeof e));

    const std::vector<std::string> expected = {
        "", kSep, "[FAX MBNNEW] READY", "[FAX MBNNEW] SEND PAGE LINES  : 5", "[FAX MBNNEW] SEND PAGE INDEX  : 0",
        "[FAX MBNNEW] SEND START TIME  : ", "[FAX MBNNEW] SEND END TIME    : 20260331235959", kSep,
        "[FAX MBNNEW] RESULT CODE : 0", kSep, "[FAX MBNNEW] OK - COUNT : 1", kSep, "[FAX MBNNEW] INDEX : 1", "",
        kDash50, "MSG ID   : 301", "SEND NUM : 02", "RECV NUM : 123", "RECV TIME: 4567", "PAGES    : 20260301",
        "IS OPEN  : 0", "CURRENTNO: 0", "TOTAL NO : 1", kDash50, kSep};
    EXPECT_EQ(NewLog(), expected);
    m->VelomaFreeList(&list.value);
}

// Here too the times move to the front: the host's 10, 2, -5 and INT_MAX reach the library as -5,
// INT_MAX, 10, 2 and a final 0. The sender's number has no hyphen, so the fields stay in their
// places.
TEST_F(Queries, MbnListPassesItsTimeValuesAsNumbers) {
    ScriptList(td().script[TD_MBNLIST].list, 0, 1, [](int) { return "9^0311112222^0212345678^20260301^1^N^1^1"; });
    NewLog();
    tag_FAX_MBN_INFO_LIST list{};
    ASSERT_EQ(m->VelomaFaxMbnList(10, 2, -5, INT_MAX, &list), 1);

    const TdCall& c = td().calls[TD_MBNLIST];
    ASSERT_EQ(c.nargs, 5);
    // The times of this operation are integers, unlike the text times of the two other lists.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(c.args[i].is_text);
    EXPECT_EQ(c.args[0].value, -5);
    EXPECT_EQ(c.args[1].value, INT_MAX);
    EXPECT_EQ(c.args[2].value, 10);
    EXPECT_EQ(c.args[3].value, 2);
    EXPECT_EQ(c.args[4].value, 0);
    ASSERT_EQ(list.nCount, 1);
    EXPECT_STREQ(list.pMbnInfo[0].szRecvTime, "20260301");

    // No closing line after the items.
    const std::vector<std::string> expected = {
        "", kSep, "[FAX MBN LIST] READY", "[FAX MBN LIST] SEND PAGE LINES   : 10",
        "[FAX MBN LIST] SEND PAGE INDEX   : 2", "[FAX MBN LIST] SEND START TIME   : -5",
        "[FAX MBN LIST] SEND END TIME     : 2147483647", kSep, "[FAX MBN LIST] RESULT CODE : 0", kSep,
        "[FAX MBN LIST] OK - COUNT : 1", kSep, "[FAX MBN LIST] INDEX : 1", "", kDash50, "MSG ID   : 9",
        "SEND NUM : 0311112222", "RECV NUM : 0212345678", "RECV TIME: 20260301", "PAGES    : 1", "IS OPEN  : 0",
        "CURRENTNO: 1", "TOTAL NO : 1", kDash50};
    EXPECT_EQ(NewLog(), expected);
    m->VelomaFreeList(&list);
}

// The answer's code alone decides: 0 gives 1 with an empty message, and 7 gives 0 with the message
// for 7.
TEST_F(Queries, JobInfoSucceedsOnlyOnResultCodeZero) {
    struct Case {
        int code;
        int result;
        const char* message;
        const char* last;
    };
    const Case cases[] = {{0, 1, "", "[FAX JOBINFO] OK"}, {7, 0, kMessage7, "[FAX JOBINFO] FAIL"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        // Fills the rest of the answer with nonzero bytes, so the outcome can only come from
        // nResultCode, which is set afterwards.
        memset(&td().script[TD_STATUSD].jobinfo, 0x11, sizeof(tag_FAX_JOBINFO_RESULT));
        td().script[TD_STATUSD].jobinfo.nResultCode = k.code;
        NewLog();
        EXPECT_EQ(m->VelomaFaxJobInfo(-1, 77), k.result);
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), k.code);
        EXPECT_STREQ(m->VelomaFaxLastErrorMsg(), k.message);
        const TdCall& c = td().calls[TD_STATUSD];
        ASSERT_EQ(c.nargs, 4);
        // The user name comes from the login; the host passes only the two ids.
        EXPECT_STREQ(c.args[0].text, "user");
        EXPECT_EQ(c.args[1].value, -1);
        EXPECT_EQ(c.args[2].value, 77);
        EXPECT_EQ(c.args[3].value, 0);
        EXPECT_EQ(NewLog(), (std::vector<std::string>{"", kSep, "[FAX JOBINFO] READY",
                                                      "[FAX JOBINFO] SEND JOB ID    : -1",
                                                      "[FAX JOBINFO] SEND SUBJOB ID : 77", kSep,
                                                      "[FAX JOBINFO] RESULT CODE : " + std::to_string(k.code),
                                                      k.last}));
    }
}

// Compares the whole record, which shows both what the call writes and what it leaves alone.
// Fields that the text does not bring keep the host's bytes.
TEST_F(Queries, JobStatusSucceedsWhateverTheAnswersCode) {
    struct Case {
        const char* what;
        int code;
        std::string text;  // the answer's 504 text bytes, NUL or not
        // Writes into the expected record only what the text brings. In the two-field case the
        // three counts therefore keep their filler.
        std::function<void(tag_FAX_JOB_STATUS_INFO&)> fields;
    };
    const Case cases[] = {
        {"two fields, code 0", 0, "Invoice^20260301",
         [](tag_FAX_JOB_STATUS_INFO& r) {
             strcpy(r.szSubject, "Invoice");
             strcpy(r.szSendTime, "20260301");
         }},
        {"five fields, a refusing code", 7, "Invoice^20260301^10^8^2",
         [](tag_FAX_JOB_STATUS_INFO& r) {
             strcpy(r.szSubject, "Invoice");
             strcpy(r.szSendTime, "20260301");
             r.nTotalCnt = 10, r.nSuccessCnt = 8, r.nErrorCnt = 2;
         }},
        {"seven fields", 0, "Invoice^20260301^10^8^2^6^5",
         [](tag_FAX_JOB_STATUS_INFO& r) {
             // The two surplus fields, 6 and 5, are ignored, so the expected record equals that of
             // five fields.
             strcpy(r.szSubject, "Invoice");
             strcpy(r.szSendTime, "20260301");
             r.nTotalCnt = 10, r.nSuccessCnt = 8, r.nErrorCnt = 2;
         }},
        {"504 text bytes without a NUL", 0, std::string(504, 'A'),
         [](tag_FAX_JOB_STATUS_INFO& r) {
             // Without a separator the whole text is the subject, cut to 255 bytes plus a NUL. The
             // send time and the counts are not written.
             memset(r.szSubject, 'A', 255);
             r.szSubject[255] = '\0';
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        tag_FAX_JOBINFO_RESULT& a = td().script[TD_JOBINFO].jobinfo;
        memset(&a, 0, sizeof a);
        a.nMsgId = 1, a.nJobId = 2, a.nSubJobId = 3, a.nJobType = 4, a.nReportType = 5, a.nResultCode = k.code,
        a.nResultCnt = 6;
        // Copies without adding a terminator: a short text ends at the zeros from memset, while
        // the longest one fills szText to its last byte.
        memcpy(a.szText, k.text.data(), std::min(k.text.size(), sizeof a.szText));

        rt::Guarded<tag_FAX_JOB_STATUS_INFO> rec;
        EXPECT_EQ(m->VelomaFaxJobStatusInfo(42, &rec.value), 1);
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0) << "the answer's code is in the record only";
        tag_FAX_JOB_STATUS_INFO e;
        // The same filler a guarded record starts with. The strcpy calls in the cases write only
        // the text and its NUL, so the comparison also fails if the module clears the rest of a
        // field.
        memset(&e, 0xCC, sizeof e);
        // 28 bytes are the seven leading integers, nMsgId to nResultCnt, at 4 bytes each. They are
        // taken over unchanged, including a refusing result code.
        memcpy(&e, &a, 28);
        k.fields(e);
        EXPECT_EQ(rt::Hex(&rec.value, sizeof e), rt::Hex(&e, sizeof e));
        EXPECT_TRUE(rec.GuardsIntact());
        const TdCall& c = td().calls[TD_JOBINFO];
        ASSERT_EQ(c.nargs, 3);
        EXPECT_STREQ(c.args[0].text, "user");
        EXPECT_EQ(c.args[1].value, 42);
        EXPECT_EQ(c.args[2].value, 0);
    }
}

TEST_F(Queries, JobStatusLogsFieldsTheTextDidNotBringOnlyToTheirWidth) {
    tag_FAX_JOBINFO_RESULT& a = td().script[TD_JOBINFO].jobinfo;
    memset(&a, 0, sizeof a);
    a.nMsgId = 1, a.nJobId = 2, a.nSubJobId = 3, a.nJobType = 4, a.nReportType = 5, a.nResultCode = 9,
    a.nResultCnt = 6;
    strcpy(a.szText, "Memo");
    NewLog();
    // The host's record holds no NUL at all: the send time must not run on.
    rt::Guarded<tag_FAX_JOB_STATUS_INFO> rec;
    ASSERT_EQ(m->VelomaFaxJobStatusInfo(42, &rec.value), 1);
    // An integer field left at the filler: four 0xCC bytes read as a signed value give -858993460,
    // which the log prints for all three counts.
    const int cc = static_cast<int>(0xCCCCCCCCu);
    // The text "Memo" brings a subject only. The send time is therefore printed from the host's
    // own bytes and has to stop after 20 of them, the width expected here.
    const std::vector<std::string> expected = {
        "", kSep, "[FAX JOBSTATUS] READY", "[FAX JOBSTATUS] SEND JOB ID : 42", kSep, kSep, "[FAX JOBSTATUS] RECV",
        "[FAX JOBSTATUS] RET MSG ID     : 1", "[FAX JOBSTATUS] RET JOB ID     : 2",
        "[FAX JOBSTATUS] RET SUBJOB ID  : 3", "[FAX JOBSTATUS] RET JOB TYPE   : 4",
        "[FAX JOBSTATUS] RET REPORT TYPE: 5", "[FAX JOBSTATUS] RET RESULT CODE: 9",
        "[FAX JOBSTATUS] RET RESULT CNT : 6", kSep, "", kDash47, "MSG ID   : 1", "JOB ID   : 2", "SUBJOB ID: 3",
        "JOB TYPE : 4", "RRT TYPE : 5", "RESULT   : 9", "RST CNT  : 6", "SUBJECT  : Memo",
        "SEND TIME: " + std::string(20, '\xCC'), "TOTAL CNT: " + std::to_string(cc), "S COUNT  : " + std::to_string(cc),
        "E COUNT  : " + std::to_string(cc), kDash47};
    EXPECT_EQ(NewLog(), expected);
}

// Two independent outputs: the library's return value decides success, and its code becomes the
// last error. With 0 and 7 the call succeeds with error 7; with 1 and 0 it fails with error 0, so
// a host cannot judge by the last error alone.
TEST_F(Queries, MbnInfoSuccessIsTheResultAndTheErrorIsTheCode) {
    struct Case {
        int ret, code;
        int result;
        const char* last;
    };
    const Case cases[] = {{0, 0, 1, "[FAX MBNINFO] OK"},
                          {0, 7, 1, "[FAX MBNINFO] OK"},
                          {1, 0, 0, "[FAX MBNINFO] FAIL"},
                          {1, 7, 0, "[FAX MBNINFO] FAIL"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.ret) + "/" + std::to_string(k.code));
        td().script[TD_MBNINFO].ret = k.ret;
        td().script[TD_MBNINFO].result_int = k.code;
        NewLog();
        EXPECT_EQ(m->VelomaFaxMbnInfo(-9), k.result);
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), k.code);
        const TdCall& c = td().calls[TD_MBNINFO];
        ASSERT_EQ(c.nargs, 2);
        EXPECT_EQ(c.args[0].value, -9);
        EXPECT_EQ(c.args[1].value, 0);
        // This operation logs neither a READY line nor the id it was given, only an empty line,
        // the code and the outcome.
        EXPECT_EQ(NewLog(), (std::vector<std::string>{"", "[FAX MBNINFO] RET CODE : " + std::to_string(k.code), k.last}));
    }
}

// Success follows the return value, while the last error and its message follow the code, even on
// success: 0 and 7 give 1 together with the message for 7.
TEST_F(Queries, ConfigPassesItsSixValuesAndTakesTheLibrarysCode) {
    struct Case {
        int ret, code;
        int result;
        const char* message;
        const char* last;
    };
    const Case cases[] = {{0, 0, 1, "", "[FAX CONFIG] OK"},
                          {0, 7, 1, kMessage7, "[FAX CONFIG] OK"},
                          {1, 7, 0, kMessage7, "[FAX CONFIG] FAIL"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.ret) + "/" + std::to_string(k.code));
        td().script[TD_CONFIG].ret = k.ret;
        td().script[TD_CONFIG].result_int = k.code;
        NewLog();
        // The flags are passed on as given, so -1 is not turned into 0 or 1, and a null text is
        // accepted.
        EXPECT_EQ(m->VelomaFaxConfig(1, "kim@example.test", 0, nullptr, -1, "01012345678"), k.result);
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), k.code);
        EXPECT_STREQ(m->VelomaFaxLastErrorMsg(), k.message);
        EXPECT_EQ(NewLog(), (std::vector<std::string>{"",
                                                      kSep,
                                                      "[FAX CONFIG] READY",
                                                      "[FAX CONFIG] USE INFO MAIL    : 1",
                                                      "[FAX CONFIG] MAIL             : kim@example.test",
                                                      "[FAX CONFIG] USE INFO SMS     : 0",
                                                      "[FAX CONFIG] SMS              : ",
                                                      "[FAX CONFIG] USE INFO MOBILE  : -1",
                                                      "[FAX CONFIG] MOBILE           : 01012345678",
                                                      kSep,
                                                      "[FAX CONFIG] RET CODE : " + std::to_string(k.code),
                                                      k.last}));
    }
    // Looks at the last call of the loop, which got the same arguments as the earlier ones. Being
    // a reference, it also shows the call made further down.
    const TdCall& c = td().calls[TD_CONFIG];
    ASSERT_EQ(c.nargs, 7);
    EXPECT_EQ(c.args[0].value, 1);
    EXPECT_STREQ(c.args[1].text, "kim@example.test");
    EXPECT_EQ(c.args[2].value, 0);
    EXPECT_TRUE(c.args[3].is_null) << "a null text reaches the library as null";
    EXPECT_EQ(c.args[4].value, -1);
    EXPECT_STREQ(c.args[5].text, "01012345678");
    EXPECT_EQ(c.args[6].value, 0);

    // All flags off with empty texts are values like any other.
    td().script[TD_CONFIG].ret = 0;
    td().script[TD_CONFIG].result_int = 0;
    EXPECT_EQ(m->VelomaFaxConfig(0, "", 0, "", 0, ""), 1);
    // Arguments 1, 3 and 5 are the three texts. An empty text must arrive as an empty text, not as
    // the null used for an absent one.
    for (int i : {1, 3, 5}) {
        EXPECT_FALSE(c.args[i].is_null);
        EXPECT_STREQ(c.args[i].text, "");
    }
}

// One function takes back both list types, and it changes only the array pointer: the counts of 3
// and 2 stay as they were.
TEST_F(Queries, FreeListGivesBackTheArraysOfBothQueryListsOnce) {
    ScriptList(td().script[TD_JOBLIST].list, 0, 3, [](int) { return "1^1"; });
    ScriptList(td().script[TD_MBNNEW].list, 0, 2, [](int) { return "1^1"; });
    tag_FAX_JOBID_LIST jobs{};
    tag_FAX_MBN_INFO_LIST mbn{};
    ASSERT_EQ(m->VelomaFaxJobList(0, 0, "", "", &jobs), 1);
    ASSERT_EQ(m->VelomaFaxMbnNew(0, 0, "", "", &mbn), 1);
    // Leaves error 7 behind on purpose. After a successful call the last error would be 0, and a
    // free that reset it could not be noticed.
    td().script[TD_STATUSD].jobinfo.nResultCode = 7;
    ASSERT_EQ(m->VelomaFaxJobInfo(1, 1), 0);
    NewLog();
    for (int pass = 0; pass < 2; ++pass) {  // the second pass finds null arrays and does nothing
        m->VelomaFreeList(&jobs);
        m->VelomaFreeList(&mbn);
        EXPECT_EQ(jobs.nCount, 3);
        EXPECT_EQ(jobs.pJobIdInfo, nullptr);
        EXPECT_EQ(mbn.nCount, 2);
        EXPECT_EQ(mbn.pMbnInfo, nullptr);
    }
    EXPECT_EQ(NewLog(), std::vector<std::string>{}) << "freeing writes no log line";
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 7) << "and leaves the last error alone";
}

}  // namespace
