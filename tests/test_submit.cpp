// Send and reserve, resend and cancel, as a host sees them and as the fax
// client library receives them.
#include <algorithm>
#include <ctime>

#include "tests/support/harness.h"

namespace {

// Frames the logged request and answer blocks. It carries no tag, so `Tagged` has to let it
// through by comparing the whole line.
const std::string kSep(47, '=');

// The local time to the minute, as the module formats it for a send.
std::string LocalMinute() {
    std::time_t t = std::time(nullptr);
    // `localtime` returns a pointer to shared storage, so the result is copied at once.
    std::tm tmv = *std::localtime(&t);
    char buf[64];
    // `tm_year` counts from 1900 and `tm_mon` from 0: 126 and 11 on the 24th at 15:30 give
    // 202612241530.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday,
                  tmv.tm_hour, tmv.tm_min);
    return buf;
}

// Shared ground for the submission and the job tests: a module, a library whose calls are recorded
// and scripted, and a second library with no entry points. Tests bring the module to a state with
// `Init`, `Ready` or `ReadyWithoutEntryPoints`, script the service's answer, then compare what the
// host gets back, what the library received and what was logged. `m` comes last so that it is
// destroyed before both directories.
class Fixture : public ::testing::Test {
protected:
    void Init() { ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1); }
    void Ready() {
        Init();
        ASSERT_EQ(m->VelomaFaxLogin(0, 0, "user-1", "sess-1"), 1);
    }
    // Logged in with a library that has no entry points.
    void ReadyWithoutEntryPoints() {
        // The order matters: login needs the bind entry point, which `empty` lacks. The second
        // init replaces the library and the session stays open.
        Ready();
        ASSERT_EQ(m->VelomaFaxInit(empty.path().c_str()), 1);
    }
    std::vector<std::string> Log() const { return rt::LogMessages(rt::JoinPath(dir / "FAX_LOG", "SelmFax.log")); }
    // The log lines that carry one of the tags, and the separators, in order.
    std::vector<std::string> Tagged(std::initializer_list<std::string> tags) const {
        std::vector<std::string> out;
        for (const std::string& l : Log()) {
            bool keep = l == kSep;
            // Matches a tag at the start of the line only. A line shorter than the tag, even an
            // empty one, compares unequal and is dropped.
            for (const std::string& tag : tags) keep = keep || l.compare(0, tag.size(), tag) == 0;
            if (keep) out.push_back(l);
        }
        return out;
    }
    TdControl& td() { return dir.control(); }
    // The count runs over the whole test while the arguments are those of the latest call, so a
    // test that submits in a loop can read them after each round.
    const TdCall& submitted() { return td().calls[TD_SUBMIT]; }
    rt::LibDir dir;
    rt::LibDir empty{rt::Double::Empty};
    rt::Module m;
};

// ---------------------------------------------------------------- send and reserve

struct Out {
    // Four different negative values, none of which a scripted answer uses, so a write to any one
    // of them shows.
    int msg = -1, job = -2, type = -3, pages = -4;
    bool Untouched() const { return msg == -1 && job == -2 && type == -3 && pages == -4; }
};

struct Request {
    // Three different numbers, so that two swapped arguments cannot pass unnoticed.
    int msgId = 11, jobType = 22, feeType = 33;
    const char* subject = "subj";
    const char* path = "C:\\fax\\doc.tif";
    // Used by the reserve twin alone; `Call` does not pass it on for a send.
    const char* time = "202612241530";
};

// Everything in which the twins differ, as the tests see it.
struct Twin {
    const char* name;
    bool reserve;
    // What the library gets at argument index 6: 1 for a send, 2 for a reservation.
    int kind;
    std::vector<std::string> refusals;  // 3501 (path), 3501 (time, reserve only), 3500
    std::vector<std::string> request;   // the block logged for Request{}
    std::string notFound;
    // The address follows directly, so trailing blanks count: the send prefix ends at the colon,
    // the reserve prefix has a space after it.
    std::string dest;                   // the destination line's prefix
    std::string result;                 // the result line's prefix
    std::vector<std::string> accepted;  // for the answer {101, 202, 303, 404, 0}
    std::string fail;
};

// The texts are compared exactly, spacing and spelling included, so they change only together with
// the module's. The send block has a fee type line that the reserve block lacks, which puts the
// subject at index 5 for a send and 4 for a reservation; a later test relies on those positions.
const Twin kTwins[] = {
    {"Send",
     false,
     1,
     {"[FAX SEND] FAX FILE PATH NOT FOUND", "[FAX SEND] IS NOT LOGINED"},
     {kSep, "[FAX SEND] READY", "[FAX SEND] SEND MSG ID  : 11", "[FAX SEND] SEND JOB TYPE: 22",
      "[FAX SEND] SEND FEE TYPE: 33", "[FAX SEND] SEND SUBJECT : subj", "[FAX SEND] FAX FILEPATH : C:\\fax\\doc.tif",
      kSep},
     "[FAX SEND] fn_x_submit FUNCTION NOT FOUND",
     "[FAX SEND] DEST ADDR :",
     "[FAX SEND] RESULT CODE : ",
     {kSep, "[FAX SEND] OK", "[FAX SEND] RET MSG ID   : 101", "[FAX SEND] RET JOB ID   : 202",
      "[FAX SEND] RET JOB TYPE : 303", "[FAX SEND] RET PAGES    : 404", kSep},
     "[FAX SEND] FAIL"},
    {"Reserve",
     true,
     2,
     {"[FAX RESERVE] FAX FILE PATH OR RESERVE TIME NOT FOUND", "[FAX RESERVE] FAX FILE PATH OR RESERVE TIME NOT FOUND",
      "[FAX RESERVE] IS NOT LOGINED"},
     {kSep, "[FAX RESERVE] READY", "[FAX RESERVE] SEND MSG ID      : 11", "[FAX RESERVE] SEND JOBT YPE    : 22",
      "[FAX RESERVE] SEND SUBJECT     : subj", "[FAX RESERVE] SEND FAX FILEPATH: C:\\fax\\doc.tif",
      "[FAX RESERVE] SEND RESERVE TIME: 202612241530", kSep},
     "[FAX RESERVE] fn_x_submit FUNCTION NOT FOUND",
     "[FAX RESERVE] DEST ADDR : ",
     "[FAX RESERVE] RESULT CODE : ",
     {kSep, "[FAX RESERVE] OK", "[FAX RESERVE] RET MSG ID  : 101", "[FAX RESERVE] RET JOB ID  : 202",
      "[FAX RESERVE] RET JOB TYPE: 303", "[FAX RESERVE] RET PAGES   : 404", kSep},
     "[FAX RESERVE] FAIL"},
};

// Lets an expected log be written as a sequence of blocks; an empty block adds nothing.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Runs each test once per twin. `Call` hides the one difference in the signatures, the reserve
// time, so the test bodies branch on `reserve` only where the behaviour differs.
class Submit : public Fixture, public ::testing::WithParamInterface<Twin> {
protected:
    const Twin& twin() const { return GetParam(); }
    int Call(const Request& r, Out* o) {
        // Without an `Out` all four result pointers are null, which the module has to accept.
        int *msg = o ? &o->msg : nullptr, *job = o ? &o->job : nullptr, *type = o ? &o->type : nullptr,
            *pages = o ? &o->pages : nullptr;
        if (twin().reserve)
            return m->VelomaFaxReserve(r.msgId, r.jobType, r.feeType, r.subject, r.path, r.time, msg, job, type, pages);
        return m->VelomaFaxSend(r.msgId, r.jobType, r.feeType, r.subject, r.path, msg, job, type, pages);
    }
    void Expect(const Request& r, int result, int error, const char* what) {
        Out o;
        EXPECT_EQ(Call(r, &o), result) << what;
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), error) << what;
        // A refusal must not write to the caller's variables. The check is skipped on success,
        // where they are meant to change.
        if (result == 0) {
            EXPECT_TRUE(o.Untouched()) << what;
        }
    }
    // The first four values go back to the host; the fifth is the service's result code, and 0
    // accepts.
    void Accept() { td().script[TD_SUBMIT].submit = {101, 202, 303, 404, 0}; }
};

// The checks come in a fixed order: init, null arguments, login, entry point. Each step here
// removes one obstacle and keeps a null path in play to show which check wins.
TEST_P(Submit, RefusesInOrder) {
    Request nullPath, nullTime;
    nullPath.path = nullptr;
    nullTime.time = nullptr;
    // Before init the log goes to the current directory: make that the library's.
    std::string saved = rt::CurrentDir();
    rt::SetCurrentDir(dir.path());
    m->VelomaFaxDebug(1);
    Expect(nullPath, 0, RAVOFAX_ERR_NOT_INITIALIZED, "before init, null path");
    Expect(Request{}, 0, RAVOFAX_ERR_NOT_INITIALIZED, "before init");
    Init();
    Expect(nullPath, 0, RAVOFAX_ERR_PARAMETER, "before login, null path");
    if (twin().reserve) Expect(nullTime, 0, RAVOFAX_ERR_PARAMETER, "before login, null time");
    Expect(Request{}, 0, RAVOFAX_ERR_NOT_LOGGED_IN, "before login");
    ReadyWithoutEntryPoints();
    Expect(nullPath, 0, RAVOFAX_ERR_PARAMETER, "logged in, null path");
    Expect(Request{}, 0, RAVOFAX_ERR_FUNCTION_NOT_FOUND, "no fn_x_submit");
    EXPECT_EQ(td().calls[TD_SUBMIT].count, 0);
    rt::SetCurrentDir(saved);

    std::string tag = twin().reserve ? "[FAX RESERVE]" : "[FAX SEND]";
    // Two equal lines, one for each of the two calls made before init.
    std::vector<std::string> notInit(2, tag + " VELOMA FAX NOT INITIALIZE");
    // The first refusal appears again because the null path is tried once more after login. The
    // request block precedes the missing function's line, so the request is logged before the
    // entry point is looked up.
    EXPECT_EQ(Tagged({tag}), Join({notInit, twin().refusals, {twin().refusals[0]}, twin().request, {twin().notFound}}));
}

TEST_P(Submit, TheLibraryReceivesTheTwentyFourArguments) {
    Ready();
    ASSERT_EQ(m->VelomaAddFaxNumber("A", "123"), 1);
    ASSERT_EQ(m->VelomaAddFaxNumber("B", "456"), 1);
    Accept();
    // The minute may turn during the call, so it is taken on both sides and a send may carry
    // either value.
    std::string before = LocalMinute();
    ASSERT_EQ(Call(Request{}, nullptr), 1);
    std::string after = LocalMinute();

    const TdCall& c = submitted();
    ASSERT_EQ(c.count, 1);
    ASSERT_EQ(c.nargs, 24);
    struct Arg {
        int index;
        const char* text;  // null: an int
        int value;
    };
    // Indexes count from 0, while the trace below and the note on arguments 8 and 9 count from 1.
    // The table covers 21 of the 24; indexes 7, 8 and 23 are checked after the loop. The 34 at
    // index 2 is none of the request's numbers; the fee type, 33, arrives at index 20.
    const Arg expected[] = {
        {0, nullptr, 11},        {1, nullptr, 22},      {2, nullptr, 34},     {3, "user-1", 0},  {4, "sess-1", 0},
        {5, "subj", 0},          {6, nullptr, twin().kind},                   {9, "", 0},        {10, "", 0},
        {11, nullptr, 0},        {12, nullptr, 0},      {13, "", 0},          {14, nullptr, 2},  {15, "A^123|B^456", 0},
        {16, "", 0},             {17, "", 0},           {18, nullptr, 1},     {19, "C:\\fax\\doc.tif", 0},
        {20, nullptr, 33},       {21, nullptr, 0},      {22, nullptr, 0},
    };
    for (const Arg& e : expected) {
        const TdArg& a = c.args[e.index];
        SCOPED_TRACE(e.index + 1);
        EXPECT_EQ(a.is_text, e.text != nullptr);
        EXPECT_FALSE(a.is_null);
        if (e.text) {
            EXPECT_STREQ(a.text, e.text);
        } else {
            EXPECT_EQ(a.value, e.value);
        }
    }
    // Arguments 8 and 9: the same time text.
    EXPECT_TRUE(c.args[7].is_text && c.args[8].is_text);
    EXPECT_STREQ(c.args[7].text, c.args[8].text);
    if (twin().reserve) {
        EXPECT_STREQ(c.args[7].text, "202612241530");
    } else {
        EXPECT_TRUE(c.args[7].text == before || c.args[7].text == after) << c.args[7].text << " not " << before;
    }
    EXPECT_FALSE(c.args[23].is_null) << "the result int";
    EXPECT_EQ(c.args[23].value, 0);
}

TEST_P(Submit, PassesWhatTheHostGaveUnchecked) {
    Ready();
    Accept();
    Request r;
    r.subject = nullptr;
    // Only null is refused for a path or a time; empty texts go through.
    r.path = "";
    r.time = "";
    m->VelomaFaxDebug(1);
    EXPECT_EQ(Call(r, nullptr), 1) << "null result pointers are not written through";
    const TdCall& c = submitted();
    EXPECT_TRUE(c.args[5].is_null) << "a null subject reaches the library as null";
    EXPECT_STREQ(c.args[19].text, "");
    if (twin().reserve) {
        EXPECT_STREQ(c.args[7].text, "");
    }
    EXPECT_EQ(c.args[14].value, 0) << "an empty list is submitted too";
    EXPECT_STREQ(c.args[15].text, "");
    EXPECT_FALSE(c.args[15].is_null);
    std::string subjectLine = twin().request[twin().reserve ? 4 : 5];
    // Cuts the four characters of "subj" and keeps the blank before them, leaving what is logged
    // when the subject is null.
    subjectLine.resize(subjectLine.size() - strlen("subj"));
    std::vector<std::string> log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), subjectLine), log.end()) << "a null subject is logged as empty";
}

TEST_P(Submit, RefusedSubmissionLeavesTheCallersVariables) {
    Ready();
    // The answer carries values as well as a refusal code, so the test proves that they are not
    // handed out when the code is not 0.
    td().script[TD_SUBMIT].submit = {101, 202, 303, 404, 1101};
    m->VelomaFaxDebug(1);
    Expect(Request{}, 0, 1101, "refused by the service");
    // Nothing follows the destination prefix because no number was added. The log ends at the
    // failure line, without an answer block.
    EXPECT_EQ(Log(), Join({{""}, twin().request, {twin().dest, twin().result + "1101", twin().fail}}));
}

TEST_P(Submit, AcceptedSubmissionHandsBackTheAnswerAndKeepsTheList) {
    Ready();
    ASSERT_EQ(m->VelomaAddFaxNumber("A", "123"), 1);
    ASSERT_EQ(m->VelomaAddFaxNumber("B", "456"), 1);
    Accept();
    td().script[TD_SUBMIT].result_int = 77;  // the result int is not read
    m->VelomaFaxDebug(1);
    Out o;
    ASSERT_EQ(Call(Request{}, &o), 1);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0);
    EXPECT_EQ((std::vector<int>{o.msg, o.job, o.type, o.pages}), (std::vector<int>{101, 202, 303, 404}));
    EXPECT_EQ(Log(), Join({{""},
                           twin().request,
                           {twin().dest + "A^123|B^456", twin().result + "0"},
                           twin().accepted}));

    EXPECT_EQ(m->VelomaFaxGetNumberCount(), 2);
    // No number is added or cleared between the two submissions, so the same text at the library
    // shows that an accepted one leaves the list alone.
    ASSERT_EQ(Call(Request{}, nullptr), 1);
    EXPECT_EQ(submitted().count, 2);
    EXPECT_EQ(submitted().args[14].value, 2);
    EXPECT_STREQ(submitted().args[15].text, "A^123|B^456") << "the second goes to the same recipients";
}

// The twin's name ends the test name, as in Twins/Submit.RefusesInOrder/Send, so it must be unique
// and free of blanks.
INSTANTIATE_TEST_SUITE_P(Twins, Submit, ::testing::ValuesIn(kTwins),
                         [](const auto& info) { return std::string(info.param.name); });

class DestText : public Fixture {};

// Each entry becomes name^number, with | between entries. Two empty texts still give "^", and a |
// or ^ inside a name or number is passed as it is.
TEST_F(DestText, JoinsEveryEntryInOrderWithNothingEscaped) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> entries;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"A", "123"}}, "A^123"},
        {{{"A", "123"}, {"B", "456"}}, "A^123|B^456"},
        {{{"", ""}, {"", "1"}}, "^|^1"},
        {{{"A|B", "1^2"}, {"C", "3"}}, "A|B^1^2|C^3"},
    };
    Ready();
    td().script[TD_SUBMIT].submit = {0, 0, 0, 0, 0};
    for (const Case& c : cases) {
        // An accepted submission keeps the list, so without this the entries of the earlier cases
        // would pile up.
        m->VelomaClearFaxNumber();
        for (const auto& [name, number] : c.entries) ASSERT_EQ(m->VelomaAddFaxNumber(name, number), 1);
        ASSERT_EQ(m->VelomaFaxSend(0, 0, 0, "", "f", nullptr, nullptr, nullptr, nullptr), 1);
        // The count comes from the entries, not the text: "A|B^1^2|C^3" has two bars but stands
        // for two recipients.
        EXPECT_EQ(submitted().args[14].value, static_cast<int>(c.entries.size())) << c.text;
        EXPECT_STREQ(submitted().args[15].text, c.text);
    }
}

TEST_F(DestText, RefusedAddsLeaveNoTraceAndAClearStartsAfresh) {
    Ready();
    td().script[TD_SUBMIT].submit = {0, 0, 0, 0, 0};
    const std::string longName(50, 'n');  // one byte more than the name field holds
    m->VelomaClearFaxNumber();
    ASSERT_EQ(m->VelomaAddFaxNumber("A", "123"), 1);
    // Three refusals in a row: a duplicate, a name of 50 characters and a number of 20. B then
    // follows A directly, with no empty entry or extra bar between them.
    EXPECT_EQ(m->VelomaAddFaxNumber("A", "123"), 0);
    EXPECT_EQ(m->VelomaAddFaxNumber(longName.c_str(), "1"), 0);
    EXPECT_EQ(m->VelomaAddFaxNumber("B", std::string(20, '9').c_str()), 0);
    ASSERT_EQ(m->VelomaAddFaxNumber("B", "456"), 1);
    ASSERT_EQ(m->VelomaFaxSend(0, 0, 0, "", "f", nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(submitted().args[15].text, "A^123|B^456");

    m->VelomaClearFaxNumber();
    ASSERT_EQ(m->VelomaAddFaxNumber("C", "7"), 1);
    ASSERT_EQ(m->VelomaFaxSend(0, 0, 0, "", "f", nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(submitted().args[15].text, "C^7");
}

// ---------------------------------------------------------------- resend and cancel

struct JobOp {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    int (*call)(const rt::Module&, int, int);
    TdEntry entry;
    std::vector<std::string> refusals;  // 3600, 3500
    std::vector<std::string> request;   // for job 7, sub-job 3
    std::string notFound;
};

// The 7 and 3 are fixed here, so a test that compares against this block has to call with job 7
// and sub-job 3.
std::vector<std::string> RequestBlock(const char* tag, const char* job, const char* sub) {
    return {kSep, std::string(tag) + " READY", std::string(tag) + job + "7", std::string(tag) + sub + "3", kSep};
}

const JobOp kJobOps[] = {
    {"ReSend", [](const rt::Module& m, int job, int sub) { return m->VelomaFaxReSend(job, sub); }, TD_RESUBMIT,
     {"[FAX RESEND] VELOMA FAX NOT INITIALIZE", "[FAX RESEND]  IS NOT LOGINED"},
     RequestBlock("[FAX RESEND]", " SEND JOB ID\t    : ", " SEND SUB JOB ID : "),
     "[FAX RESEND] fn_x_resubmit FUNCTION NOT FOUND"},
    {"Cancel", [](const rt::Module& m, int job, int sub) { return m->VelomaFaxCancel(job, sub); }, TD_CANCEL,
     {"[FAX JOBCANCEL] VELOMA FAX NOT INITIALIZE", "[FAX JOBCANCEL] IS NOT LOGINED"},
     RequestBlock("[FAX JOBCANCEL]", " SEND JOB ID    : ", " SEND SBUJOB ID : "),
     "[FAX JOBCANCEL] fn_x_cancel FUNCTION NOT FOUND"},
};

// Runs each test for resend and cancel. `Answer` and the argument offsets absorb the two
// differences at the library: where the result code comes back, and the user name that a resend
// passes first.
class Job : public Fixture, public ::testing::WithParamInterface<JobOp> {
protected:
    const JobOp& op() const { return GetParam(); }
    int Call(int job, int sub) { return op().call(m, job, sub); }
    // The service's answer: its result code, and for a resend the new job's values.
    void Answer(int code) {
        // A resend's code is the fifth value of the submit answer; a cancel's is the function's
        // return value.
        if (op().entry == TD_RESUBMIT)
            td().script[TD_RESUBMIT].submit = {51, 52, 53, 54, code};
        else
            td().script[TD_CANCEL].ret = code;
        td().script[op().entry].result_int = 99;  // never read
    }
};

// There is no parameter check here, so the order is init, login, entry point. The request is
// logged before the missing function is reported.
TEST_P(Job, RefusesInOrder) {
    std::string saved = rt::CurrentDir();
    rt::SetCurrentDir(dir.path());
    m->VelomaFaxDebug(1);
    EXPECT_EQ(Call(7, 3), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_NOT_INITIALIZED);
    Init();
    EXPECT_EQ(Call(7, 3), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_NOT_LOGGED_IN);
    ReadyWithoutEntryPoints();
    EXPECT_EQ(Call(7, 3), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_FUNCTION_NOT_FOUND);
    EXPECT_EQ(td().calls[op().entry].count, 0);
    rt::SetCurrentDir(saved);
    EXPECT_EQ(Tagged({"[FAX RESEND]", "[FAX JOBCANCEL]"}), Join({op().refusals, op().request, {op().notFound}}));
}

TEST_P(Job, IdsGoToTheLibraryAsGiven) {
    Ready();
    Answer(0);
    // Zero, negative and extreme ids all pass unchecked. The lowest int is written as a
    // subtraction because 2147483648 does not fit an int.
    const std::pair<int, int> ids[] = {{0, 0}, {-5, -1}, {2147483647, -2147483647 - 1}};
    for (const auto& [job, sub] : ids) {
        EXPECT_EQ(Call(job, sub), 1);
        const TdCall& c = td().calls[op().entry];
        // The user name at index 0 moves a resend's ids up by one, giving four arguments where a
        // cancel has three.
        int first = op().entry == TD_RESUBMIT ? 1 : 0;
        if (first) {
            EXPECT_STREQ(c.args[0].text, "user-1");
        }
        ASSERT_EQ(c.nargs, first + 3);
        EXPECT_EQ(c.args[first].value, job);
        EXPECT_EQ(c.args[first + 1].value, sub);
        EXPECT_FALSE(c.args[first + 2].is_null);
        EXPECT_EQ(c.args[first + 2].value, 0) << "the result int holds 0 at the call";
    }
}

TEST_P(Job, TheServicesCodeDecides) {
    Ready();
    ASSERT_EQ(m->VelomaAddFaxNumber("A", "1"), 1);
    ASSERT_EQ(m->VelomaAddFaxNumber("B", "2"), 1);
    m->VelomaFaxDebug(1);
    Answer(0);
    EXPECT_EQ(Call(7, 3), 1);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0);
    // Replaces the scripted answer for the next call, so the one session sees first an acceptance
    // and then a refusal.
    Answer(1201);
    EXPECT_EQ(Call(7, 3), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 1201);
    EXPECT_EQ(m->VelomaFaxGetNumberCount(), 2) << "the destination list is not touched";

    std::vector<std::string> expected;
    // A resend logs the new job's four values in a framed block, a cancel just its result and
    // outcome. The cancel's result lines use the tag "[FAX JOB CANCEL]", with a blank that the
    // request block's tag lacks, so the whole log is compared here and not a selection by tag.
    if (op().entry == TD_RESUBMIT) {
        expected = Join({{""}, op().request, {"[FAX RESEND] RESULT CODE : 0", kSep, "[FAX RESEND] OK",
                          "[FAX RESEND] RET MSG ID   : 51", "[FAX RESEND] RET JOB ID   : 52",
                          "[FAX RESEND] RET JOB TYPE : 53", "[FAX RESEND] RET PAGES    : 54", kSep},
                         {""}, op().request, {"[FAX RESEND] RESULT CODE : 1201", "[FAX RESEND] FAIL"}});
    } else {
        expected = Join({{""}, op().request, {"[FAX JOB CANCEL] RESULT : 0", "[FAX JOB CANCEL] OK"},
                         {""}, op().request, {"[FAX JOB CANCEL] RESULT : 1201", "[FAX JOB CANCEL] FAIL"}});
    }
    EXPECT_EQ(Log(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ops, Job, ::testing::ValuesIn(kJobOps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
