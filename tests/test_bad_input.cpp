// Bad input at every entry: null for every pointer, texts of every size up to
// 1 MiB, invalid and cut CP949, extreme integers, forged, stale and foreign
// positions, list records full of garbage. Each row runs on a fresh module
// with the log on and expects its result and last error; every record of
// the host's is between guard bytes and must be untouched unless the row
// writes it, the host's texts stay as they were, every log line stays whole,
// and the module is usable afterwards. Leaks show in the LeakSanitizer tree.
//
// Not here, since nothing can make them safe: a list record whose array the
// module never handed out given to VelomaFreeList, and (off Windows) a window
// object that is not one.
#include <climits>
#include <functional>

#include "tests/support/event_sink.h"
#include "tests/support/harness.h"

namespace {

// 1,048,576 bytes with no NUL inside, so its c_str() has the full length. The letter also serves
// as text that is no number: as a job type it must give 0.
const std::string kMiB(1 << 20, 'x');
// The size ends at exactly 1 << 20, because that is even and each turn adds two bytes. So no
// character is cut here, and every even offset is a lead byte; the rows that cut this text rely on
// that.
const std::string kKoreanMiB = [] {
    std::string s;
    while (s.size() < (1u << 20)) s += "\xb0\xa1";  // one CP949 character, two bytes
    return s;
}();
const char* const kLoneLead = "\xb0";                   // a lead byte with no trail
const char* const kInvalid = "\xff\xfe\x80\x5e\xb0";    // no CP949 at all, a caret inside, cut at the end
#if defined(_WIN32)
constexpr unsigned kTopMessage = 0xFFFF;  // a window takes no higher number
#else
constexpr unsigned kTopMessage = UINT_MAX;
#endif

// How far Enter takes the module before the row's own call. Fresh has seen no init, Init has the
// log on but no session, and Login adds a session, both event windows and one stored record of
// each kind.
enum class State { Fresh, Init, Login };

// The host's memory: every record an export can write, between guard bytes.
struct Host {
    rt::Guarded<tag_FAX_DEST_ADDR_LIST> dest;
    rt::Guarded<tag_FAX_JOBID_LIST> jobs;
    rt::Guarded<tag_FAX_MBN_INFO_LIST> mbn;
    rt::Guarded<tag_FAX_JOB_STATUS_INFO> status;
    rt::Guarded<tag_FAX_SEND_DETAIL_INFO> send;
    rt::Guarded<tag_FAX_RECV_DETAIL_INFO> recv;
    // The four result pointers that send and reserve take at the end of their arguments.
    rt::Guarded<int> ret[4];
};

// Powers of two, so a row could join several with |. A bit only allows a write to that record: the
// guards around it must hold either way, and a record whose bit is missing must keep every byte.
enum Writes : unsigned {
    kNone = 0,
    kDest = 1,
    kJobs = 2,
    kMbn = 4,
    kStatus = 8,
    kSend = 16,
    kRecv = 32,
    kRet = 64,
};

// Members are built in this order and destroyed in reverse, so the module goes away while its
// directory still exists. Each row gets a new one, and nothing a row stored or scripted is meant
// to reach the next.
struct Ctx {
    rt::LibDir dir;
    rt::Module m;
    rt::EventSink sink;
    Host host;
    uintptr_t sendPos = 0, recvPos = 0;  // one stored record of each kind once logged in
    // The control block of the library under the module. Rows script its answers here, read back
    // the calls it received, and fire its callbacks as the library would.
    TdControl& td() { return dir.control(); }
    const rt::Api& api() const { return m.api(); }
};

constexpr int kVoid = -1;      // the export has no result
// Not a code that is compared as such: the test replaces it with the last error read just before
// the row's call.
constexpr int kKeep = INT_MIN;  // the last error stays what it was

// An aggregate filled by position, so the order of the fields matters. A row that ends early
// writes nothing and has an empty check, which the test skips.
struct Row {
    const char* what;
    State state;
    // Its return value is compared with result. Expectations inside it must be the EXPECT kind,
    // since the ASSERT macros return without a value and this function returns an int.
    std::function<int(Ctx&)> call;
    int result;
    int error;
    // A mask of Writes bits. The default is the strict case, so a row that fills a host record
    // must name it here or fail.
    unsigned writes = kNone;
    std::function<void(Ctx&)> check = {};  // what the library received or the module stored
};

// Gives an export without a result the value a row can compare, so all rows share one signature.
int Void(const std::function<void()>& f) {
    f();
    return kVoid;
}

// The library received the text whole (or null).
std::function<void(Ctx&)> Passed(TdEntry e, int arg, const char* text) {
    // The lambda copies the pointer, not the text, so the text must outlive the table of rows.
    // Literals and the c_str() of the strings at the top do; a local string of Rows would not.
    return [=](Ctx& c) {
        const TdCall& call = c.td().calls[e];
        // Exactly one call: Enter sets the counts back to 0 after its own login, so a login row
        // starts clean. The assertion leaves only this lambda.
        ASSERT_EQ(call.count, 1);
        const TdArg& a = call.args[arg];
        EXPECT_TRUE(a.is_text);
        EXPECT_EQ(a.is_null != 0, text == nullptr);
        // For a null text the flag above is the whole check, since strlen must not see a null
        // pointer.
        if (text) {
            EXPECT_EQ(static_cast<size_t>(a.text_len), strlen(text));
            // The record of a call keeps at most TD_TEXT - 1 bytes of a text but its full length.
            // So a text of 1 MiB is compared by its length and by its first bytes.
            EXPECT_EQ(std::string(a.text), std::string(text).substr(0, TD_TEXT - 1));
        }
    };
}

// The argument index counts the library's parameters, not the export's; the two orders differ for
// several calls.
std::function<void(Ctx&)> PassedInt(TdEntry e, int arg, int value) {
    return [=](Ctx& c) {
        ASSERT_EQ(c.td().calls[e].count, 1);
        EXPECT_EQ(c.td().calls[e].args[arg].value, value);
    };
}

// Shows that a refusal came from the module itself, before anything went out to the library.
std::function<void(Ctx&)> NotCalled(TdEntry e) {
    return [=](Ctx& c) { EXPECT_EQ(c.td().calls[e].count, 0); };
}

// The destination list holds exactly these bytes as its one entry.
std::function<void(Ctx&)> Listed(std::string name, std::string number) {
    // The texts are held by value, because some callers pass strings local to Rows, which are gone
    // when the check runs.
    return [=](Ctx& c) {
        ASSERT_EQ(c.m->VelomaFaxGetNumberCount(), 1);
        tag_FAX_DEST_ADDR_LIST list = {0, nullptr};
        ASSERT_EQ(c.m->VelomaGetFaxNumbers(&list), 1);
        tag_FAX_DEST_ADDR want;
        // Cleared first because the whole record is compared, so bytes left behind a short text
        // count as a failure. The copies below have no bound of their own: callers may pass at
        // most 49 and 19 bytes, which leaves the closing NUL of each field.
        memset(&want, 0, sizeof want);
        memcpy(want.szName, name.data(), name.size());
        memcpy(want.szFaxNumber, number.data(), number.size());
        EXPECT_EQ(rt::Hex(list.pDestAddr, sizeof want), rt::Hex(&want, sizeof want));
        // The array belongs to the module and goes back through its own free, after the comparison
        // has read it.
        c.m->VelomaFreeList(&list);
    };
}

std::function<void(Ctx&)> NothingListed() {
    return [](Ctx& c) { EXPECT_EQ(c.m->VelomaFaxGetNumberCount(), 0); };
}

// The stored send record of the row's one event, looked up by its message.
tag_FAX_SEND_DETAIL_INFO StoredSend(Ctx& c) {
    // Works only when exactly one event was posted since the last drain, so a row that fires
    // several times calls this after each one. The lparam of the message is the position of the
    // record.
    tag_FAX_SEND_DETAIL_INFO r;
    // If the lookup fails, the caller compares zeros instead of undefined bytes.
    memset(&r, 0, sizeof r);
    auto posted = c.sink.Drain();
    // An ASSERT cannot stand in a function that returns a value, so the size is tested again
    // before the first element is used.
    EXPECT_EQ(posted.size(), 1u);
    if (posted.size() == 1) {
        EXPECT_EQ(c.m->VelomaFaxSendDetailInfo(static_cast<uintptr_t>(posted[0].lparam), &r), 1);
    }
    return r;
}

int Fire(Ctx& c, const char* jobType, const char* dest, const char* start, const char* end, const char* down,
         const char* recvId, int n = 7) {
    // One number fills every integer parameter, so a row about texts need not name them, and a row
    // about extremes sets them all at once.
    return c.td().send_cb(jobType, n, n, dest, n, start, end, n, n, n, down, recvId);
}

// The rows outlive this function, so the lambdas that use its strings capture them by value and
// call c_str() on their own copies when they run.
std::vector<Row> Rows() {
    // The sizes on each side of the limit: a field of 50 holds 49 bytes and a NUL, so 49 is
    // accepted and 50 refused; likewise 19 and 20 for the number.
    const std::string n49(49, 'n'), n50(50, 'n'), d19(19, '1'), d20(20, '1');
    // 24 whole characters and then a lead byte whose trail would be the closing NUL. It is also
    // the longest name that fits, so code that steps over two bytes at a time would leave the
    // field.
    const std::string cut49 = std::string(kKoreanMiB, 0, 48) + kLoneLead;  // 49 bytes, a lead byte last
    std::vector<Row> rows = {
        // --- library and session ---
        {"init, directory of 1 MiB", State::Fresh, [](Ctx& c) { return c.m->VelomaFaxInit(kMiB.c_str()); }, 0,
         RAVOFAX_ERR_CONF_NOT_FOUND},
        {"init, directory of invalid CP949", State::Fresh, [](Ctx& c) { return c.m->VelomaFaxInit(kInvalid); }, 0,
         RAVOFAX_ERR_CONF_NOT_FOUND},
        {"login, null user id", State::Init, [](Ctx& c) { return c.m->VelomaFaxLogin(0, 0, nullptr, "s"); }, 0,
         RAVOFAX_ERR_PARAMETER, kNone, NotCalled(TD_BIND)},
        {"login, null session id", State::Init, [](Ctx& c) { return c.m->VelomaFaxLogin(0, 0, "u", nullptr); }, 0,
         RAVOFAX_ERR_PARAMETER, kNone, NotCalled(TD_BIND)},
        {"login, both null while logged in", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxLogin(0, 0, nullptr, nullptr); }, 0, RAVOFAX_ERR_PARAMETER},
        {"login, empty texts", State::Init, [](Ctx& c) { return c.m->VelomaFaxLogin(0, 0, "", ""); }, 1, 1, kNone,
         Passed(TD_BIND, 1, "")},
        {"login, user id of 1 MiB", State::Init, [](Ctx& c) { return c.m->VelomaFaxLogin(0, 0, kMiB.c_str(), "s"); },
         1, 1, kNone, Passed(TD_BIND, 1, kMiB.c_str())},
        {"login, session id of 1 MiB of CP949", State::Init,
         [](Ctx& c) { return c.m->VelomaFaxLogin(0, 0, "u", kKoreanMiB.c_str()); }, 1, 1, kNone,
         Passed(TD_BIND, 3, kKoreanMiB.c_str())},
        {"login, extreme bind values", State::Init,
         [](Ctx& c) { return c.m->VelomaFaxLogin(INT_MIN, INT_MAX, "u", "s"); }, 1, 1, kNone,
         [](Ctx& c) {
             // The library takes the bind values as arguments 0 and 2, with the user id between
             // them as 1 and the session id as 3.
             PassedInt(TD_BIND, 0, INT_MIN)(c);
             PassedInt(TD_BIND, 2, INT_MAX)(c);
         }},

        // --- destination list: field widths 50 and 20 ---
        {"add, null name", State::Login, [](Ctx& c) { return c.m->VelomaAddFaxNumber(nullptr, "1"); }, 0,
         RAVOFAX_ERR_PARAMETER, kNone, NothingListed()},
        {"add, null number", State::Login, [](Ctx& c) { return c.m->VelomaAddFaxNumber("a", nullptr); }, 0,
         RAVOFAX_ERR_PARAMETER, kNone, NothingListed()},
        {"add, empty texts", State::Login, [](Ctx& c) { return c.m->VelomaAddFaxNumber("", ""); }, 1, 0, kNone,
         Listed("", "")},
        {"add, one byte each", State::Login, [](Ctx& c) { return c.m->VelomaAddFaxNumber("a", "1"); }, 1, 0, kNone,
         Listed("a", "1")},
        {"add, name of 49 and number of 19 bytes", State::Login,
         [=](Ctx& c) { return c.m->VelomaAddFaxNumber(n49.c_str(), d19.c_str()); }, 1, 0, kNone, Listed(n49, d19)},
        {"add, name of 50 bytes", State::Login,
         [=](Ctx& c) { return c.m->VelomaAddFaxNumber(n50.c_str(), "1"); }, 0, RAVOFAX_ERR_PARAMETER, kNone,
         NothingListed()},
        {"add, number of 20 bytes", State::Login,
         [=](Ctx& c) { return c.m->VelomaAddFaxNumber("a", d20.c_str()); }, 0, RAVOFAX_ERR_PARAMETER, kNone,
         NothingListed()},
        {"add, name of 1 MiB", State::Login, [](Ctx& c) { return c.m->VelomaAddFaxNumber(kMiB.c_str(), "1"); }, 0,
         RAVOFAX_ERR_PARAMETER, kNone, NothingListed()},
        {"add, number of 1 MiB", State::Login, [](Ctx& c) { return c.m->VelomaAddFaxNumber("a", kMiB.c_str()); }, 0,
         RAVOFAX_ERR_PARAMETER, kNone, NothingListed()},
        {"add, 49 bytes ending in a lead byte with no trail", State::Login,
         [=](Ctx& c) { return c.m->VelomaAddFaxNumber(cut49.c_str(), kLoneLead); }, 1, 0, kNone,
         Listed(cut49, kLoneLead)},
        {"add, bytes that are no CP949", State::Login,
         [](Ctx& c) { return c.m->VelomaAddFaxNumber(kInvalid, kInvalid); }, 1, 0, kNone, Listed(kInvalid, kInvalid)},
        {"get, null record", State::Login, [](Ctx& c) { return c.m->VelomaGetFaxNumbers(nullptr); }, 0,
         RAVOFAX_ERR_PARAMETER},
        {"get, record full of garbage", State::Login,
         [](Ctx& c) {
             c.m->VelomaAddFaxNumber("a", "1");
             // The result is kept, because the array must be given back before the row returns.
             // Without the free the row would leak.
             int r = c.m->VelomaGetFaxNumbers(&c.host.dest.value);
             EXPECT_EQ(c.host.dest.value.nCount, 1);
             c.m->VelomaFreeList(&c.host.dest.value);
             return r;
         },
         1, 0, kDest},
        {"get, garbage record before login", State::Init,
         [](Ctx& c) { return c.m->VelomaGetFaxNumbers(&c.host.dest.value); }, 0, RAVOFAX_ERR_NOT_LOGGED_IN},

        // --- send and reserve ---
        {"send, null file path", State::Login,
         [](Ctx& c) {
             // Real result variables are passed although the call is refused: with kNone the row
             // also shows that a refusal writes none of them.
             Host& h = c.host;
             return c.m->VelomaFaxSend(0, 0, 0, "s", nullptr, &h.ret[0].value, &h.ret[1].value, &h.ret[2].value,
                                       &h.ret[3].value);
         },
         0, RAVOFAX_ERR_PARAMETER, kNone, NotCalled(TD_SUBMIT)},
        {"send, null subject and null result pointers", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxSend(0, 0, 0, nullptr, "f", nullptr, nullptr, nullptr, nullptr); }, 1, 0,
         kNone, Passed(TD_SUBMIT, 5, nullptr)},
        {"send, subject and path of 1 MiB, extreme numbers", State::Login,
         [](Ctx& c) {
             Host& h = c.host;
             // The row allows all four results to be written but does not look at their values;
             // only the guards around them and the arguments sent on are checked.
             return c.m->VelomaFaxSend(INT_MIN, -1, INT_MAX, kKoreanMiB.c_str(), kMiB.c_str(), &h.ret[0].value,
                                       &h.ret[1].value, &h.ret[2].value, &h.ret[3].value);
         },
         1, 0, kRet,
         [](Ctx& c) {
             // Subject, path and numbers arrive in another order than the export takes them: the
             // subject is argument 5, the path 19, and the third number goes last, as 20.
             Passed(TD_SUBMIT, 5, kKoreanMiB.c_str())(c);
             Passed(TD_SUBMIT, 19, kMiB.c_str())(c);
             PassedInt(TD_SUBMIT, 0, INT_MIN)(c);
             PassedInt(TD_SUBMIT, 20, INT_MAX)(c);
         }},
        {"reserve, null time", State::Login,
         [](Ctx& c) {
             Host& h = c.host;
             return c.m->VelomaFaxReserve(0, 0, 0, "s", "f", nullptr, &h.ret[0].value, &h.ret[1].value,
                                          &h.ret[2].value, &h.ret[3].value);
         },
         0, RAVOFAX_ERR_PARAMETER, kNone, NotCalled(TD_SUBMIT)},
        {"reserve, time of 1 MiB and invalid CP949 subject", State::Login,
         [](Ctx& c) {
             return c.m->VelomaFaxReserve(0, 0, 0, kInvalid, "f", kMiB.c_str(), nullptr, nullptr, nullptr, nullptr);
         },
         1, 0, kNone,
         [](Ctx& c) {
             Passed(TD_SUBMIT, 7, kMiB.c_str())(c);
             Passed(TD_SUBMIT, 5, kInvalid)(c);
         }},
        {"resend, extreme ids", State::Login, [](Ctx& c) { return c.m->VelomaFaxReSend(INT_MIN, INT_MAX); }, 1, 0,
         kNone,
         [](Ctx& c) {
             PassedInt(TD_RESUBMIT, 1, INT_MIN)(c);
             PassedInt(TD_RESUBMIT, 2, INT_MAX)(c);
         }},
        {"cancel, negative ids", State::Login, [](Ctx& c) { return c.m->VelomaFaxCancel(-1, INT_MIN); }, 1, 0, kNone,
         PassedInt(TD_CANCEL, 1, INT_MIN)},

        // --- queries ---
        {"job list, null record", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxJobList(10, 1, "s", "e", nullptr); }, 0, RAVOFAX_ERR_PARAMETER, kNone,
         NotCalled(TD_JOBLIST)},
        {"job list, null times and extreme page values", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxJobList(INT_MIN, INT_MAX, nullptr, nullptr, &c.host.jobs.value); }, 1, 0,
         kJobs,
         [](Ctx& c) {
             Passed(TD_JOBLIST, 0, nullptr)(c);
             PassedInt(TD_JOBLIST, 2, INT_MIN)(c);
             // With nothing scripted the answer holds no items. The record must still be
             // overwritten with 0 and null, or a host that frees it would pass on a garbage
             // pointer.
             EXPECT_EQ(c.host.jobs.value.nCount, 0);
             EXPECT_EQ(c.host.jobs.value.pJobIdInfo, nullptr);
         }},
        {"job list, times of 1 MiB, garbage record, items served", State::Login,
         [](Ctx& c) {
             tag_FAX_LIST_RESULT& a = c.td().script[TD_JOBLIST].list;
             // The answer claims far more items than its array can hold, and the fill below leaves
             // no NUL in any of them. The module must limit the count to LUMIO_LIST_ITEMS and each
             // read to the item's size.
             a.nCount = INT_MAX;
             memset(a.szItem, '^', sizeof a.szItem);
             int r = c.m->VelomaFaxJobList(1, 1, kMiB.c_str(), kKoreanMiB.c_str(), &c.host.jobs.value);
             EXPECT_EQ(c.host.jobs.value.nCount, LUMIO_LIST_ITEMS);
             c.m->VelomaFreeList(&c.host.jobs.value);
             // Freeing also sets the pointer to null in the host's record, which is what makes a
             // second free of the same record harmless.
             EXPECT_EQ(c.host.jobs.value.pJobIdInfo, nullptr);
             return r;
         },
         1, 0, kJobs, Passed(TD_JOBLIST, 1, kKoreanMiB.c_str())},
        {"job list, refused answer leaves the garbage record", State::Login,
         [](Ctx& c) {
             // A refused answer that still claims three items. The export must return 0, take the
             // library's -1 as the last error and leave the host's record as it was, whatever the
             // count says.
             c.td().script[TD_JOBLIST].list.nResultCode = -1;
             c.td().script[TD_JOBLIST].list.nCount = 3;
             return c.m->VelomaFaxJobList(1, 1, "s", "e", &c.host.jobs.value);
         },
         0, -1},
        {"job status, null record", State::Login, [](Ctx& c) { return c.m->VelomaFaxJobStatusInfo(1, nullptr); }, 0,
         RAVOFAX_ERR_PARAMETER, kNone, NotCalled(TD_JOBINFO)},
        {"job status, garbage record, text without a NUL", State::Login,
         [](Ctx& c) {
             // The text fills its field to the last byte, so the module must stop at the field's
             // size and not look for a NUL.
             memset(c.td().script[TD_JOBINFO].jobinfo.szText, '^', sizeof(tag_FAX_JOBINFO_RESULT::szText));
             return c.m->VelomaFaxJobStatusInfo(INT_MIN, &c.host.status.value);
         },
         1, 0, kStatus, PassedInt(TD_JOBINFO, 1, INT_MIN)},
        {"job info, extreme ids", State::Login, [](Ctx& c) { return c.m->VelomaFaxJobInfo(INT_MAX, INT_MIN); }, 1, 0,
         kNone, PassedInt(TD_STATUSD, 2, INT_MIN)},
        {"mailbox info, INT_MIN", State::Login, [](Ctx& c) { return c.m->VelomaFaxMbnInfo(INT_MIN); }, 1, 0, kNone,
         PassedInt(TD_MBNINFO, 0, INT_MIN)},
        {"new faxes, null record", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxMbnNew(1, 1, "s", "e", nullptr); }, 0, RAVOFAX_ERR_PARAMETER, kNone,
         NotCalled(TD_MBNNEW)},
        {"new faxes, null times, count below zero", State::Login,
         [](Ctx& c) {
             // A count below zero must be treated as no items and not reach an allocation, where a
             // conversion to size_t would turn it into a huge number.
             c.td().script[TD_MBNNEW].list.nCount = INT_MIN;
             return c.m->VelomaFaxMbnNew(1, 1, nullptr, nullptr, &c.host.mbn.value);
         },
         1, 0, kMbn, [](Ctx& c) { EXPECT_EQ(c.host.mbn.value.pMbnInfo, nullptr); }},
        {"mailbox list, null record", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxMbnList(1, 1, 0, 0, nullptr); }, 0, RAVOFAX_ERR_PARAMETER, kNone,
         NotCalled(TD_MBNLIST)},
        {"mailbox list, extreme range", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxMbnList(0, 0, INT_MIN, INT_MAX, &c.host.mbn.value); }, 1, 0, kMbn,
         [](Ctx& c) {
             // The range comes last in the export but first in the library's call, as arguments 0
             // and 1.
             PassedInt(TD_MBNLIST, 0, INT_MIN)(c);
             PassedInt(TD_MBNLIST, 1, INT_MAX)(c);
         }},
        {"mailbox list before init, null record", State::Fresh,
         [](Ctx& c) { return c.m->VelomaFaxMbnList(1, 1, 0, 0, nullptr); }, 0, RAVOFAX_ERR_NOT_INITIALIZED},
        {"config, null texts", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxConfig(-1, nullptr, INT_MIN, nullptr, INT_MAX, nullptr); }, 1, 0, kNone,
         [](Ctx& c) {
             Passed(TD_CONFIG, 1, nullptr)(c);
             Passed(TD_CONFIG, 5, nullptr)(c);
         }},
        {"config, texts of 1 MiB", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxConfig(1, kMiB.c_str(), 1, kKoreanMiB.c_str(), 1, kInvalid); }, 1, 0,
         kNone, Passed(TD_CONFIG, 3, kKoreanMiB.c_str())},

        // --- list records given back ---
        {"free, null record", State::Login, [](Ctx& c) { return Void([&] { c.m->VelomaFreeList(nullptr); }); }, kVoid,
         kKeep},
        {"free, a record never filled but cleared", State::Login,
         [](Ctx& c) {
             // The null pointer decides, not the count: the free must neither walk seven entries
             // nor change the 7.
             tag_FAX_JOBID_LIST list = {7, nullptr};
             c.m->VelomaFreeList(&list);
             EXPECT_EQ(list.nCount, 7);
             EXPECT_EQ(list.pJobIdInfo, nullptr);
             return kVoid;
         },
         kVoid, kKeep},
        {"free, the same record twice", State::Login,
         [](Ctx& c) {
             // One item is served so that there is a real array to free. The first free releases
             // it and clears the pointer, the second finds null, and the count stays 1 throughout.
             c.td().script[TD_MBNNEW].list.nCount = 1;
             EXPECT_EQ(c.m->VelomaFaxMbnNew(1, 1, "s", "e", &c.host.mbn.value), 1);
             c.m->VelomaFreeList(&c.host.mbn.value);
             c.m->VelomaFreeList(&c.host.mbn.value);
             EXPECT_EQ(c.host.mbn.value.nCount, 1);
             return kVoid;
         },
         kVoid, 0, kMbn},

        // --- stored records and their positions ---
        {"send record, position 0", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxSendDetailInfo(0, &c.host.send.value); }, 0, kKeep},
        {"send record, null record", State::Login,
         [](Ctx& c) { return c.m->VelomaFaxSendDetailInfo(c.sendPos, nullptr); }, 0, kKeep},
        {"send record, forged positions", State::Login,
         [](Ctx& c) {
             // Small and large numbers, the complement of the real position and the address of a
             // host record. None may be followed as a pointer or match a stored record.
             const uintptr_t forged[] = {1u, 0x7FFFFFFFu, 0xFFFFFFFFu, ~c.sendPos,
                                         reinterpret_cast<uintptr_t>(&c.host.send.value)};
             int found = 0;
             // A fixed guess could happen to equal the real position, so that one is skipped. Each
             // false hit adds 1, and the row expects a sum of 0.
             for (uintptr_t pos : forged)
                 if (pos != c.sendPos) found += c.m->VelomaFaxSendDetailInfo(pos, &c.host.send.value);
             if (sizeof(uintptr_t) > 4) {
                 // Bits above 32 never reach a real position.
                 uint64_t wide = static_cast<uint64_t>(c.sendPos) | (uint64_t{1} << 32);
                 // If the real position were 5, this would be 0x100000005. A module that cut it to
                 // 32 bits would get 5 again and find the record, or remove it in the next call.
                 found += c.m->VelomaFaxSendDetailInfo(static_cast<uintptr_t>(wide), &c.host.send.value);
                 c.m->VelomaFaxRmvSendDetail(static_cast<uintptr_t>(wide));
             }
             // The removals follow the lookups, since a removal that wrongly worked would
             // otherwise hide a wrong hit.
             for (uintptr_t pos : forged)
                 if (pos != c.sendPos) c.m->VelomaFaxRmvSendDetail(pos);
             // A local record takes this successful lookup, because the row declares no writes and
             // the host's send record must stay untouched.
             tag_FAX_SEND_DETAIL_INFO still;
             EXPECT_EQ(c.m->VelomaFaxSendDetailInfo(c.sendPos, &still), 1) << "a forged removal removed a record";
             return found;
         },
         0, kKeep},
        {"send record, a receive position", State::Login,
         [](Ctx& c) {
             // Removing through the wrong kind of export must do nothing. The lookup after it
             // proves that by filling the host's receive record, hence kRecv.
             c.m->VelomaFaxRmvSendDetail(c.recvPos);
             EXPECT_EQ(c.m->VelomaFaxRecvDetailInfo(c.recvPos, &c.host.recv.value), 1) << "still stored";
             return c.m->VelomaFaxSendDetailInfo(c.recvPos, &c.host.send.value);
         },
         0, kKeep, kRecv},
        {"receive record, a send position", State::Login,
         [](Ctx& c) {
             c.m->VelomaFaxRmvRecvDetail(c.sendPos);
             return c.m->VelomaFaxRecvDetailInfo(c.sendPos, &c.host.recv.value);
         },
         0, kKeep, kNone, [](Ctx& c) {
             // Read into a local for the same reason as above: the guards are examined after this
             // check, and the row promises that the host's records are untouched.
             tag_FAX_SEND_DETAIL_INFO r;
             EXPECT_EQ(c.m->VelomaFaxSendDetailInfo(c.sendPos, &r), 1);
         }},
        {"send record, stale after its removal", State::Login,
         [](Ctx& c) {
             c.m->VelomaFaxRmvSendDetail(c.sendPos);
             // The second removal gets a position that is already gone and must be ignored.
             c.m->VelomaFaxRmvSendDetail(c.sendPos);
             return c.m->VelomaFaxSendDetailInfo(c.sendPos, &c.host.send.value);
         },
         0, kKeep},
        {"receive record, stale after a logout", State::Login,
         [](Ctx& c) {
             c.m->VelomaFaxLogout();
             EXPECT_EQ(c.m->VelomaFaxLogin(0, 0, "u", "s"), 1);
             // A new receive event after the second login gives the module something to store. If
             // positions started over, the old one could now name this new record instead of
             // nothing.
             c.td().recv_cb("1", 1, 1, "0", 0, "", "", 0, 0, 0, 0, nullptr, 0);
             c.sink.Drain();
             return c.m->VelomaFaxRecvDetailInfo(c.recvPos, &c.host.recv.value);
         },
         0, kKeep},

        // --- events: registration and the library's callbacks ---
        {"events, null window stops them", State::Login,
         [](Ctx& c) {
             c.m->VelomaFaxSendEvent(nullptr, 0x8001);
             // The callback still reports 1 to the library; only the message to the host is
             // missing.
             EXPECT_EQ(Fire(c, "1", "0", "", "", "F", "R"), 1);
             EXPECT_TRUE(c.sink.Drain().empty());
             return kVoid;
         },
         kVoid, kKeep},
        {"events, the highest message number", State::Login,
         [](Ctx& c) {
             c.m->VelomaFaxSendEvent(c.sink.wnd(), kTopMessage);
             Fire(c, "1", "0", "", "", "F", "R");
             auto posted = c.sink.Drain();
             EXPECT_EQ(posted.size(), 1u);
             // The lambda returns an int, so no ASSERT can stop it; this test keeps an empty
             // result from being indexed.
             if (!posted.empty()) {
                 EXPECT_EQ(posted[0].msg, kTopMessage);
             }
             return kVoid;
         },
         kVoid, kKeep},
        {"callback, every text null", State::Login,
         [](Ctx& c) {
             int r = Fire(c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, INT_MIN);
             tag_FAX_SEND_DETAIL_INFO got = StoredSend(c);
             tag_FAX_SEND_DETAIL_INFO want;
             memset(&want, 0, sizeof want);
             // The job type stays 0 in the expected record, since it comes from a text and that
             // text is null. The file field is empty as well, unlike for an empty name, which
             // still gets an address.
             want.nJobId = want.nSubJobId = want.nRetCode = want.nDuration = want.nPages = want.nFee = INT_MIN;
             EXPECT_EQ(rt::Hex(&got, sizeof got), rt::Hex(&want, sizeof want));
             return r;
         },
         1, kKeep},
        {"callback, texts at, past and far past their fields", State::Login,
         [](Ctx& c) {
             // The longest texts that fit beside a NUL in fields of 64 and 20 bytes; they must
             // arrive whole.
             const std::string dest63(63, '1'), time19(19, '2');
             Fire(c, kMiB.c_str(), dest63.c_str(), time19.c_str(), kMiB.c_str(), kKoreanMiB.c_str(), kMiB.c_str());
             tag_FAX_SEND_DETAIL_INFO got = StoredSend(c);
             EXPECT_EQ(got.nJobType, 0) << "x is no number";
             EXPECT_EQ(std::string(got.szDestAddr), dest63);
             EXPECT_EQ(std::string(got.szStartTime), time19);
             EXPECT_EQ(std::string(got.szEndTime), std::string(19, 'x'));
             EXPECT_EQ(std::string(got.szRecvId), std::string(19, 'x'));
             // The length is bounded by the field, so a missing NUL shows as a failed expectation
             // and not as a read past the record.
             const std::string file(got.szRecvFile, strnlen(got.szRecvFile, sizeof got.szRecvFile));
             // Each byte of this name becomes an escape of three characters. A field of n bytes
             // has n - 1 for text, and stopping at a whole escape can leave two of them free, so
             // at least n - 3 are used.
             EXPECT_GE(file.size(), sizeof got.szRecvFile - 3);
             EXPECT_EQ(file.size() > 3 ? file[file.size() - 3] : 0, '%') << "cut at a whole escape";
             // Eleven digits exceed INT_MAX, 2147483647, and the job type must stop there and not
             // wrap. The other texts are cut or invalid CP949 and must be copied as bytes.
             Fire(c, "99999999999", kKoreanMiB.c_str(), kInvalid, kLoneLead, kLoneLead, kInvalid);
             got = StoredSend(c);
             EXPECT_EQ(got.nJobType, INT_MAX);
             // 63 bytes are 31 characters and a single lead byte: the field is cut by bytes, even
             // through the middle of a character.
             EXPECT_EQ(std::string(got.szDestAddr), kKoreanMiB.substr(0, 63)) << "cut at 63 bytes";
             EXPECT_EQ(std::string(got.szRecvId), kInvalid);
             // Empty, one byte, and exactly the field's width.
             const std::string dest64(64, '3'), time20(20, '4');
             // 64 and 20 bytes fill their fields with no room for the NUL, so each must lose
             // exactly its last byte.
             Fire(c, "", dest64.c_str(), time20.c_str(), "1", "", "");
             got = StoredSend(c);
             EXPECT_EQ(std::string(got.szDestAddr), dest64.substr(0, 63));
             EXPECT_EQ(std::string(got.szStartTime), time20.substr(0, 19));
             EXPECT_EQ(std::string(got.szEndTime), "1");
             EXPECT_EQ(std::string(got.szRecvId), "");
             EXPECT_EQ(std::string(got.szRecvFile).substr(std::string(got.szRecvFile).size() - 11), "&DOWN_FILE=")
                 << "an empty name at the service still has its address";
             return kVoid;
         },
         kVoid, kKeep},
    };

    // Null where the library might not expect it: the receive twin.
    rows.push_back({"callback, receive with every text null", State::Login,
                    [](Ctx& c) {
                        // The numbers differ from each other so that swapped fields would show.
                        return c.td().recv_cb(nullptr, 1, 2, nullptr, 3, nullptr, nullptr, 4, 5, 6, INT_MIN, nullptr,
                                              INT_MAX);
                    },
                    1, kKeep, kNone, [](Ctx& c) {
                        auto posted = c.sink.Drain();
                        ASSERT_EQ(posted.size(), 1u);
                        tag_FAX_RECV_DETAIL_INFO got, want;
                        ASSERT_EQ(c.m->VelomaFaxRecvDetailInfo(static_cast<uintptr_t>(posted[0].lparam), &got), 1);
                        memset(&want, 0, sizeof want);
                        want.nJobId = 1;
                        want.nSubJobId = 2;
                        want.nRetCode = 3;
                        want.nDuration = 4;
                        want.nPages = 5;
                        want.nFee = 6;
                        want.nMsgId = INT_MAX;
                        // Comparing all bytes also proves that the null texts left their fields
                        // empty and that the INT_MIN passed to the callback appears nowhere in the
                        // record.
                        EXPECT_EQ(rt::Hex(&got, sizeof got), rt::Hex(&want, sizeof want));
                    }});
    return rows;
}

// Each state builds on the one before it. A failed assertion leaves only this function, so the
// caller has to ask for fatal failures itself.
void Enter(Ctx& c, State s) {
    if (s == State::Fresh) {
        // The log of a module that has seen no init goes beside the current directory.
        return;
    }
    ASSERT_EQ(c.m->VelomaFaxInit(c.dir.path().c_str()), 1);
    // The log is on so that the rows' huge and broken values pass through it; the test reads the
    // lines back at the end.
    c.m->VelomaFaxDebug(1);
    if (s == State::Init) return;
    ASSERT_EQ(c.m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    c.m->VelomaFaxSendEvent(c.sink.wnd(), 0x8001);
    c.m->VelomaFaxRecvEvent(c.sink.wnd(), 0x8002);
    // The send event is fired before the receive event, and the positions below are taken from the
    // messages in that order.
    c.td().send_cb("1", 1, 1, "0212345678", 0, "20261222", "20261222", 1, 1, 1, "F", "R");
    c.td().recv_cb("1", 1, 1, "0212345678", 0, "20261222", "20261222", 1, 1, 1, 0, "F", 1);
    auto posted = c.sink.Drain();
    ASSERT_EQ(posted.size(), 2u);
    c.sendPos = static_cast<uintptr_t>(posted[0].lparam);
    c.recvPos = static_cast<uintptr_t>(posted[1].lparam);
    // Calls made to get here are not the row's.
    for (TdCall& call : c.td().calls) call.count = 0;
}

template <class T>
void ExpectGuarded(const rt::Guarded<T>& g, bool written, const char* name) {
    // A record the row may write is checked only for its surroundings; any other must not have
    // changed at all.
    if (written)
        EXPECT_TRUE(g.GuardsIntact()) << name << ": written outside the record";
    else
        EXPECT_TRUE(g.Untouched()) << name << ": written though the row writes nothing there";
}

TEST(BadInput, EveryExportRefusesOrCopesAndStaysUsable) {
    // Copies made before the first row, because the module gets pointers into the originals and a
    // write through one would change what later rows send and compare.
    const std::string miB = kMiB, koreanMiB = kKoreanMiB;
    for (const Row& row : Rows()) {
        // Adds the row's name to each failure, since all rows share the same expectations.
        SCOPED_TRACE(row.what);
        Ctx c;
        Enter(c, row.state);
        // This ends the whole test, not just the row. It also sees a fatal failure from the check
        // of an earlier row, so the test then stops at the next one.
        if (::testing::Test::HasFatalFailure()) return;
        const int before = c.m->VelomaFaxLastErrorCode();

        EXPECT_EQ(row.call(c), row.result);
        // Read before the row's check runs, because a check may call exports that set the last
        // error anew.
        EXPECT_EQ(c.m->VelomaFaxLastErrorCode(), row.error == kKeep ? before : row.error);
        ASSERT_NE(c.m->VelomaFaxLastErrorMsg(), nullptr);
        if (row.check) row.check(c);

        // Done after the check, so a write to a host record is caught whether the row's call or
        // its check caused it.
        const Host& h = c.host;
        ExpectGuarded(h.dest, row.writes & kDest, "destination list record");
        ExpectGuarded(h.jobs, row.writes & kJobs, "job list record");
        ExpectGuarded(h.mbn, row.writes & kMbn, "mailbox list record");
        ExpectGuarded(h.status, row.writes & kStatus, "status record");
        ExpectGuarded(h.send, row.writes & kSend, "send record");
        ExpectGuarded(h.recv, row.writes & kRecv, "receive record");
        for (const auto& r : h.ret) ExpectGuarded(r, row.writes & kRet, "result variable");
        EXPECT_TRUE(kMiB == miB && kKoreanMiB == koreanMiB) << "the host's texts changed";

        // Usable after: the list, a query and the error pair all work.
        EXPECT_EQ(c.m->VelomaClearFaxNumber(), 1);
        EXPECT_EQ(c.m->VelomaAddFaxNumber("after", "1"), 1);
        EXPECT_EQ(c.m->VelomaFaxGetNumberCount(), 1);
        // The query needs a session, so only rows that started logged in make it; the row that
        // logs out logs in again by itself.
        if (row.state == State::Login) {
            c.dir.Reset();
            EXPECT_EQ(c.m->VelomaFaxJobInfo(1, 1), 1);
        }
        EXPECT_EQ(c.m->VelomaFaxLastErrorCode(), 0);
        // Every line written stays whole, however big its values were.
        const std::string log = rt::JoinPath(c.dir / "FAX_LOG", "SelmFax.log");
        // Rows without an init have no log in this directory, so a missing file is accepted.
        if (rt::Exists(log)) {
            std::vector<rt::LogLine> lines = rt::ParseLog(rt::ReadFile(log));
            // The message shows only the first 80 bytes, since a line that breaks the limit could
            // be as long as the text that caused it.
            for (const rt::LogLine& l : lines) EXPECT_LE(l.raw.size(), 10238u) << l.raw.substr(0, 80);
        }
    }
}

}  // namespace
