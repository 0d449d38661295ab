// The stand-in through its entry points, loaded by path with the test's own callbacks.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "faxlib/state.h"
#include "faxlib/tests/standin.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using st::Session;

// Calls an entry point that answers a record straight into guarded space:
// the hidden answer address is the guarded record itself.
template <class T, class F>
std::unique_ptr<rt::Guarded<T>> Into(F call) {
    // The record is built in place only if each function on the way returns the call's result
    // directly. A named local in between could put the answer elsewhere first, and the guards
    // would then prove nothing.
    auto g = std::make_unique<rt::Guarded<T>>();
    ::new (static_cast<void*>(&g->value)) T(call());
    return g;
}

template <class T>
std::string Bytes(const T& v) {
    // Takes the whole object, including bytes after a terminator, so leftovers in a text slot show
    // up.
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

std::map<int, st::SendEvent> BySub(const std::vector<st::SendEvent>& events) {
    std::map<int, st::SendEvent> m;
    // A later event for the same sub-job replaces the earlier one. Use it on one job's events
    // only, since sub-job numbers start at 1 in each job.
    for (const st::SendEvent& e : events) m[e.subJobId] = e;
    return m;
}

// Stops at the first zero byte, unlike Bytes.
std::string Item(const tag_FAX_LIST_RESULT& r, int i) { return std::string(r.szItem[i]); }

// The cases fix the order of the checks: an unknown user is AUTH, then a wrong session is
// PASSWORD, and only with the right session does bob learn that he is suspended. The session text
// is case-sensitive.
TEST_F(Session, BindKnowsItsAccounts) {
    struct Case {
        const char* user;
        const char* session;
        int result;
    } cases[] = {{"alice", "s1", st::kBound},
                 {"alice", "S1", RAVOFAX_ERR_PASSWORD},
                 {"alice", "", RAVOFAX_ERR_PASSWORD},
                 {"carol", "s1", RAVOFAX_ERR_AUTH},
                 {"", "", RAVOFAX_ERR_AUTH},
                 {"bob", "s2", RAVOFAX_ERR_SUSPENDED},
                 {"bob", "s1", RAVOFAX_ERR_PASSWORD}};
    for (const Case& c : cases) EXPECT_EQ(Bind(0, c.user, c.session), c.result) << c.user << "/" << c.session;
    // A value that no expected code uses, so a bind that leaves the result unwritten is noticed.
    int result = -5;
    auto answer = Into<tag_FAX_BIND_RESULT>(
        [&] { return m_s->bind(1, "alice", 2, "s1", st::SendCb(0), st::RecvCb(0), &result); });
    EXPECT_EQ(result, st::kBound);
    EXPECT_TRUE(answer->GuardsIntact());
}

TEST_F(Session, BindWithoutAUsableConfFailsWithACode) {
    std::string conf = rt::JoinPath(m_s.dir(), "lumio.conf");
    // SetUp has written a conf and bound with it, so the file is removed to see what a further
    // bind does without one.
    std::filesystem::remove(conf);
    EXPECT_EQ(Bind(), RAVOFAX_ERR_NOT_CONNECTED) << "no lumio.conf";
    rt::WriteFile(conf, "[service]\ndelivery_delay_ms = soon\n[alice]\nuser_id = alice\nsession_id = s1\n");
    EXPECT_EQ(Bind(), RAVOFAX_ERR_CUSTOMER_FORMAT) << "a malformed value";
    // The parent "missing" does not exist either, so the bind is expected to refuse rather than
    // create the whole chain.
    m_s.WriteConf(st::Conf(rt::JoinPath(m_state / "missing", "deeper")));
    EXPECT_EQ(Bind(), RAVOFAX_ERR_RESOURCES) << "a state directory that cannot be made";
    // A good conf binds again, so the failed attempts leave nothing behind that blocks the next
    // one.
    EXPECT_EQ(Rebind(""), st::kBound);
}

TEST_F(Session, EveryCallNeedsASession) {
    // Ends the session SetUp opened; the calls below must then all answer the same code.
    Unbind();
    std::string doc = Doc("a.txt", "x");
    int r = 0;
    EXPECT_EQ(Submit("a^1", 1, doc).nResultCode, RAVOFAX_ERR_NOT_CONNECTED);
    EXPECT_EQ(m_s->resubmit("alice", 1, 0, &r).nResultCode, RAVOFAX_ERR_NOT_CONNECTED);
    // Here the code is both the return value and the out parameter, and the two must agree.
    EXPECT_EQ(m_s->cancel(1, 0, &r), RAVOFAX_ERR_NOT_CONNECTED);
    EXPECT_EQ(r, RAVOFAX_ERR_NOT_CONNECTED);
    EXPECT_EQ(JobList().nResultCode, RAVOFAX_ERR_NOT_CONNECTED);
    EXPECT_EQ(m_s->mbnnew("", "", 32, 1, &r).nResultCode, RAVOFAX_ERR_NOT_CONNECTED);
    EXPECT_EQ(m_s->mbnlist(0, 0, 32, 1, &r).nResultCode, RAVOFAX_ERR_NOT_CONNECTED);
    EXPECT_EQ(m_s->statusd("alice", 1, 0, &r).nResultCode, RAVOFAX_ERR_NOT_CONNECTED);
    EXPECT_EQ(m_s->jobinfo("alice", 1, &r).nResultCode, RAVOFAX_ERR_NOT_CONNECTED);
    EXPECT_EQ(m_s->mbninfo(1, &r), RAVOFAX_ERR_NOT_CONNECTED);
    EXPECT_EQ(m_s->config(0, "", 0, "", 0, "", &r), RAVOFAX_ERR_NOT_CONNECTED);
    EXPECT_EQ(m_s->unbind("alice", &r), RAVOFAX_ERR_NOT_CONNECTED);
    ASSERT_EQ(Bind(), st::kBound);
    // Unbinding under another name is refused and must leave the session open, which the
    // submission on the next line shows.
    EXPECT_EQ(m_s->unbind("someone", &r), RAVOFAX_ERR_AUTH);
    EXPECT_EQ(Submit("a^1", 1, doc).nResultCode, 0);
}

TEST_F(Session, SubmissionRefusalsCarryTheTableCodes) {
    std::string doc = Doc("a.txt", "page");
    // The time matters only to a reserve, kind 2: the other cases pass an empty time and still get
    // the code of their own mistake.
    struct Case {
        const char* what;
        std::string dests;
        int count;
        std::string path;
        int kind;
        const char* time;
        int code;
    } cases[] = {
        {"reserve at a time with letters", "a^1", 1, doc, 2, "2026010112ab", RAVOFAX_ERR_DATE},
        {"reserve on 30 February", "a^1", 1, doc, 2, "202602301200", RAVOFAX_ERR_DATE},
        {"reserve at hour 24", "a^1", 1, doc, 2, "202601012400", RAVOFAX_ERR_DATE},
        {"reserve with eleven digits", "a^1", 1, doc, 2, "20260101120", RAVOFAX_ERR_DATE},
        {"reserve with no time", "a^1", 1, doc, 2, "", RAVOFAX_ERR_DATE},
        {"a document that does not exist", "a^1", 1, m_state / "nothing.tif", 1, "", RAVOFAX_ERR_FILE_NOT_EXIST},
        {"an empty document path", "a^1", 1, "", 1, "", RAVOFAX_ERR_FILE_NOT_EXIST},
        {"a directory as document", "a^1", 1, m_state.path(), 1, "", RAVOFAX_ERR_ATTACHMENT},
        {"fewer destinations than counted", "a^1", 2, doc, 1, "", RAVOFAX_ERR_DATA_LENGTH},
        {"no destinations", "", 0, doc, 1, "", RAVOFAX_ERR_DATA_LENGTH},
        {"a destination without a number", "a^1|b", 2, doc, 1, "", RAVOFAX_ERR_CUSTOMER_FORMAT},
        {"an unknown kind", "a^1", 1, doc, 3, "", RAVOFAX_ERR_DATA_CHECK},
    };
    for (const Case& c : cases) {
        auto r = Into<tag_FAX_SUBMIT_RESULT>([&] { return Submit(c.dests, c.count, c.path, c.kind, c.time); });
        // Everything but the code must be zero, so a refusal that leaks a job id or page count
        // fails the byte comparison.
        tag_FAX_SUBMIT_RESULT expected{};
        expected.nResultCode = c.code;
        EXPECT_EQ(rt::Hex(&r->value, sizeof r->value), rt::Hex(&expected, sizeof expected)) << c.what;
        EXPECT_TRUE(r->GuardsIntact()) << c.what;
    }
    EXPECT_EQ(JobList().nCount, 0) << "nothing refused is stored";
}

// Sends one three-page job to ten numbers, each leading to a known outcome. The tenth, ending in
// 07, never completes, so nine results are expected.
TEST_F(Session, EachDestinationHasItsOwnOutcome) {
    std::string doc = Doc("three.tif", st::Tiff(3));
    const std::vector<std::string> numbers = {"0000000001", "0000000002", "0000000003", "0000000004",
                                              "0000000005", "0000000006", "0000000008", "02-555 1234",
                                              "02x5551234", "0000000007"};
    auto r = Into<tag_FAX_SUBMIT_RESULT>([&] { return SendTo(numbers, doc); });
    ASSERT_EQ(r->value.nResultCode, 0);
    EXPECT_EQ(r->value.nMsgId, 7);
    EXPECT_EQ(r->value.nJobType, 3);
    EXPECT_EQ(r->value.nPages, 3);
    EXPECT_TRUE(r->GuardsIntact());
    const int job = r->value.nJobId;

    struct Expected {
        int code, pages;
    };
    // One row per sub-job, as final code and pages sent. The sixth succeeds only because the conf
    // allows one retry; the eighth shows that hyphens and spaces in a number are accepted, the
    // ninth that a letter is not.
    const Expected expected[] = {{51, 0}, {52, 0}, {53, 0}, {54, 0}, {55, 1}, {0, 3}, {7, 0}, {0, 3}, {53, 0}};
    // Asking for ten would run into the full timeout, because the last line never reports.
    auto events = BySub(st::Rec(0).WaitSends(9));
    ASSERT_EQ(events.size(), 9u);
    for (int sub = 1; sub <= 9; ++sub) {
        const st::SendEvent& e = events[sub];
        SCOPED_TRACE(numbers[sub - 1]);
        EXPECT_EQ(e.code, expected[sub - 1].code);
        EXPECT_EQ(e.pages, expected[sub - 1].pages);
        // The conf sets 10 per page and 20 seconds per page: three pages cost 30 and last 60,
        // while the transfer that stops after one page costs 10 and lasts 20.
        EXPECT_EQ(e.fee, 10 * e.pages);
        EXPECT_EQ(e.duration, 20 * e.pages);
        EXPECT_EQ(e.jobType, "3");
        EXPECT_EQ(e.jobId, job);
        EXPECT_EQ(e.dest, numbers[sub - 1]);
        // A file is named only if at least one page went out; otherwise the callback gets a null
        // pointer.
        EXPECT_EQ(e.hasFile, e.pages > 0);
        if (e.hasFile) {
            EXPECT_EQ(e.file, "job_" + std::to_string(job) + ".tif");
        }
        EXPECT_EQ(e.recvId, "R" + std::to_string(job) + "-" + std::to_string(sub));
        EXPECT_EQ(e.start.size(), 14u);
        EXPECT_EQ(e.end.size(), 14u);
        // Both are 14-digit timestamps, so comparing them as text compares them in time.
        EXPECT_GE(e.end, e.start);
    }
    // Only final results are reported, one per destination; the line that never completes stays open.
    EXPECT_EQ(st::Rec(0).Sends().size(), 9u);
    tag_FAX_LIST_RESULT list = JobList();
    ASSERT_EQ(list.nCount, 10);
    // Field 3 of a list item is the destination's state, and 50 marks one that is still open.
    EXPECT_EQ(st::Fields(list.szItem[9], "^")[3], "50");
}

TEST_F(Session, RetriesFollowTheConfiguredCount) {
    // The extra line follows the default retry_count = 1 and takes its place.
    ASSERT_EQ(Rebind("retry_count = 0\n"), st::kBound);
    std::string doc = Doc("a.txt", "page");
    ASSERT_EQ(SendTo({"0000000006"}, doc).nResultCode, 0);
    EXPECT_EQ(st::Rec(0).WaitSends(1).at(0).code, 54) << "no retry: the first failure is final";

    ASSERT_EQ(Rebind("retry_count = 3\nretry_delay_ms = 1\n"), st::kBound);
    // WaitSends counts from the last Clear, so without this the event of the first part would
    // satisfy half of the wait below.
    st::Rec(0).Clear();
    ASSERT_EQ(SendTo({"0000000006", "0000000001"}, doc).nResultCode, 0);
    auto events = BySub(st::Rec(0).WaitSends(2));
    EXPECT_EQ(events[1].code, 0);
    // This number fails on every attempt, so its first code is also its final one.
    EXPECT_EQ(events[2].code, 51);
    // Attempts that are retried are not reported, so two destinations give two events even with
    // three retries allowed.
    EXPECT_EQ(st::Rec(0).Sends().size(), 2u);
}

TEST_F(Session, SendToTheOwnNumberIsAlsoReceived) {
    std::string pdf = st::Pdf(2);
    std::string doc = Doc("two.pdf", pdf);
    // The conf's own_number is 0311112222; the hyphenated form must be recognised as the same
    // number.
    tag_FAX_SUBMIT_RESULT r = SendTo({"031-111-2222"}, doc);
    ASSERT_EQ(r.nResultCode, 0);
    EXPECT_EQ(r.nPages, 2);
    st::SendEvent sent = st::Rec(0).WaitSends(1).at(0);
    EXPECT_EQ(sent.code, 0);
    std::vector<st::RecvEvent> recvs = st::Rec(0).WaitRecvs(1);
    ASSERT_EQ(recvs.size(), 1u);
    const st::RecvEvent& e = recvs[0];
    EXPECT_EQ(e.mbnNo, std::to_string(e.msgId));
    EXPECT_EQ(e.jobId, r.nJobId);
    EXPECT_EQ(e.subJobId, 1);
    EXPECT_EQ(e.sender, "0311112222");
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.pages, 2);
    EXPECT_EQ(e.fee, 0);
    // The received copy carries the times of the send that produced it, but no fee.
    EXPECT_EQ(e.start, sent.start);
    EXPECT_EQ(e.end, sent.end);
    ASSERT_TRUE(e.hasFile);
    EXPECT_EQ(rt::ReadFile(StatePath("mailbox") + "/" + e.file), pdf);

    int rc = 0;
    tag_FAX_LIST_RESULT box = m_s->mbnnew("", "", 32, 1, &rc);
    ASSERT_EQ(box.nCount, 1);
    // Splitting at both separators gives eight fields, ending in pages, the opened flag, the
    // item's position and the total.
    std::vector<std::string> f = st::Fields(box.szItem[0], "^-");
    EXPECT_EQ(f, (std::vector<std::string>{std::to_string(e.msgId), "0311112222", "0311112222", e.end, "2", "N",
                                           "1", "1"}));
}

TEST_F(Session, ServiceSwitches) {
    std::string doc = Doc("a.txt", "page");
    ASSERT_EQ(Rebind("duplicate_results = true\n"), st::kBound);
    ASSERT_EQ(SendTo({"0212345678", "0000000001"}, doc).nResultCode, 0);
    // Two destinations reported twice each make four events.
    std::vector<st::SendEvent> events = st::Rec(0).WaitSends(4);
    ASSERT_EQ(events.size(), 4u);
    // The destinations may finish in either order, so only the pairing is checked, not which comes
    // first.
    EXPECT_EQ(events[0].subJobId, events[1].subJobId) << "each result twice in a row";
    EXPECT_EQ(events[2].subJobId, events[3].subJobId);

    ASSERT_EQ(Rebind("reserve_immediate = true\n"), st::kBound);
    st::Rec(0).Clear();
    // The time lies far ahead, so a result can arrive now only because reserve_immediate is on.
    tag_FAX_SUBMIT_RESULT r = Submit("a^0212345678", 1, doc, 2, "209912312359");
    ASSERT_EQ(r.nResultCode, 0);
    EXPECT_EQ(st::Rec(0).WaitSends(1).at(0).jobId, r.nJobId);

    // Binding with no extras switches reserve_immediate off again.
    ASSERT_EQ(Rebind(""), st::kBound);
    r = Submit("a^0212345678", 1, doc, 2, "209912312359");
    ASSERT_EQ(r.nResultCode, 0);
    int rc = 0;
    tag_FAX_JOBINFO_RESULT info = m_s->jobinfo("alice", r.nJobId, &rc);
    EXPECT_EQ(info.nResultCnt, 0) << "a reserved job waits for its time";
    // The 12-digit time gains two zeros for the seconds. The last three numbers count
    // destinations, delivered and failed, so a waiting job shows 1, 0, 0.
    EXPECT_EQ(std::string(info.szText), "subject^20991231235900^1^0^0");
}

TEST_F(Session, BalanceIsChargedPerPageAndDestinationAndRefundedForWhatFailed) {
    // The starting balance is given to an account the first time it binds to a state directory.
    Unbind();
    // SetUp's bind has already given alice 100000, so the store must go before a new starting
    // balance can apply. This has to happen while no session is open.
    ForgetState();
    ASSERT_EQ(Rebind("starting_balance = 60\n"), st::kBound);
    std::string doc = Doc("three.tif", st::Tiff(3));
    tag_FAX_SUBMIT_RESULT held = Submit("a^0212345678|b^0212345679", 2, doc, 2, "209912312359");
    ASSERT_EQ(held.nResultCode, 0) << "3 pages x 2 destinations x 10 = 60";
    EXPECT_EQ(SendTo({"0212345678"}, doc).nResultCode, RAVOFAX_ERR_BALANCE) << "all 60 are held by the reserved job";
    int rc = 0;
    // Cancels only the second destination: 30 of the 60 come back and the first keeps its 30 on
    // hold.
    ASSERT_EQ(m_s->cancel(held.nJobId, 2, &rc), 0);
    ASSERT_EQ(SendTo({"0000000001"}, doc).nResultCode, 0) << "the cancelled destination's 30 came back";
    // The refund of a failed send comes with its final result, so this wait must come before the
    // next submission or the balance may still be short.
    EXPECT_EQ(st::Rec(0).WaitSends(1).at(0).code, 51);
    ASSERT_EQ(SendTo({"0212345678"}, doc).nResultCode, 0) << "the busy line's 30 came back";
    st::Rec(0).WaitSends(2);
    // The delivered send kept its 30 and the reserved destination still holds the other 30, so
    // nothing is left, as the stored balance of 0 confirms.
    EXPECT_EQ(SendTo({"0212345678"}, doc).nResultCode, RAVOFAX_ERR_BALANCE);
    EXPECT_EQ(st::StoredAccount(m_state.path(), "alice").balance, 0);
}

TEST_F(Session, CancelOnlyWhatIsNotDelivered) {
    std::string doc = Doc("a.txt", "page");
    int rc = 0;
    tag_FAX_SUBMIT_RESULT reserved = Submit("a^0212345678|b^0212345679", 2, doc, 2, "209912312359");
    ASSERT_EQ(reserved.nResultCode, 0);
    // The second argument picks a sub-job, and 0 stands for whatever in the job can still be
    // cancelled.
    EXPECT_EQ(m_s->cancel(reserved.nJobId, 2, &rc), 0);
    EXPECT_EQ(m_s->cancel(reserved.nJobId, 2, &rc), RAVOFAX_ERR_NO_DATA) << "already cancelled";
    EXPECT_EQ(m_s->cancel(reserved.nJobId, 0, &rc), 0) << "the rest of the job";
    EXPECT_EQ(m_s->cancel(reserved.nJobId, 0, &rc), RAVOFAX_ERR_NO_DATA);

    tag_FAX_SUBMIT_RESULT sent = SendTo({"0212345678", "0000000007"}, doc);
    ASSERT_EQ(sent.nResultCode, 0);
    // The first destination must be delivered before it is cancelled, or the refusal expected
    // below would depend on timing.
    st::Rec(0).WaitSends(1);
    EXPECT_EQ(m_s->cancel(sent.nJobId, 1, &rc), RAVOFAX_ERR_NO_DATA) << "delivered";
    EXPECT_EQ(m_s->cancel(sent.nJobId, 2, &rc), 0) << "the line that never completes";
    EXPECT_EQ(rc, 0);
    // No job has this id, and the answer is the same as for one with nothing left to cancel.
    EXPECT_EQ(m_s->cancel(sent.nJobId + 100, 0, &rc), RAVOFAX_ERR_NO_DATA);
    EXPECT_EQ(rc, RAVOFAX_ERR_NO_DATA);

    tag_FAX_LIST_RESULT list = JobList();
    ASSERT_EQ(list.nCount, 4);
    // The list runs in order of submission: items 0 and 1 are the reserved pair, 3 is the line
    // that never completes, and 56 marks them cancelled. Item 2 was delivered and keeps its 0.
    for (int i : {0, 1, 3}) EXPECT_EQ(st::Fields(list.szItem[i], "^")[3], "56") << i;
    EXPECT_EQ(st::Fields(list.szItem[2], "^")[3], "0");
    EXPECT_EQ(st::Rec(0).Sends().size(), 1u) << "a cancellation reports no send result";
}

TEST_F(Session, ResubmitMakesANewJobForTheSameDestinations) {
    std::string doc = Doc("two.pdf", st::Pdf(2));
    tag_FAX_SUBMIT_RESULT first = SendTo({"0212345678", "0000000001"}, doc);
    ASSERT_EQ(first.nResultCode, 0);
    st::Rec(0).WaitSends(2);
    std::filesystem::remove(doc);  // the service keeps its own copy

    int rc = 0;
    auto again = Into<tag_FAX_SUBMIT_RESULT>([&] { return m_s->resubmit("alice", first.nJobId, 0, &rc); });
    ASSERT_EQ(again->value.nResultCode, 0);
    // The resent job gets an id of its own but keeps the message id and type of the first.
    EXPECT_GT(again->value.nJobId, first.nJobId);
    EXPECT_EQ(again->value.nMsgId, first.nMsgId);
    EXPECT_EQ(again->value.nJobType, first.nJobType);
    EXPECT_EQ(again->value.nPages, 2);
    EXPECT_TRUE(again->GuardsIntact());
    // The recorder was not cleared, so the two events of the first job count towards the four.
    std::vector<st::SendEvent> events = st::Rec(0).WaitSends(4);
    ASSERT_EQ(events.size(), 4u);
    std::map<int, st::SendEvent> resent;
    // Both jobs use sub-jobs 1 and 2, so the events are told apart by job id before they are keyed
    // by sub-job.
    for (const st::SendEvent& e : events)
        if (e.jobId == again->value.nJobId) resent[e.subJobId] = e;
    EXPECT_EQ(resent[1].dest, "0212345678");
    EXPECT_EQ(resent[1].code, 0);
    EXPECT_EQ(resent[2].dest, "0000000001");

    tag_FAX_SUBMIT_RESULT one = m_s->resubmit("alice", first.nJobId, 2, &rc);
    ASSERT_EQ(one.nResultCode, 0);
    // Four events were there before, so the one at index 4 belongs to the single resent
    // destination.
    st::SendEvent e = st::Rec(0).WaitSends(5).at(4);
    EXPECT_EQ(e.jobId, one.nJobId);
    EXPECT_EQ(e.dest, "0000000001");
    EXPECT_EQ(m_s->resubmit("alice", first.nJobId, 3, &rc).nResultCode, RAVOFAX_ERR_NO_DATA);
    EXPECT_EQ(m_s->resubmit("alice", 999, 0, &rc).nResultCode, RAVOFAX_ERR_NO_DATA);
    // The job id is valid here, so the refusal can only come from the user name.
    EXPECT_EQ(m_s->resubmit("mallory", first.nJobId, 0, &rc).nResultCode, RAVOFAX_ERR_AUTH);
}

TEST_F(Session, JobListPagesOf32WithCurrentAndTotalNumbers) {
    std::string doc = Doc("a.txt", "page");
    std::vector<std::string> numbers;
    // Gives 0500000010 to 0500000049, so each item's number tells its place.
    for (int i = 0; i < 40; ++i) numbers.push_back("05000000" + std::to_string(10 + i));
    tag_FAX_SUBMIT_RESULT r = SendTo(numbers, doc);
    ASSERT_EQ(r.nResultCode, 0);
    st::Rec(0).WaitSends(40);

    // Asks for more lines than a record can hold, and the guards show whether the answer ran past
    // its end.
    auto page1 = Into<tag_FAX_LIST_RESULT>([&] { return JobList(50, 1); });
    EXPECT_TRUE(page1->GuardsIntact());
    ASSERT_EQ(page1->value.nResultCode, 0);
    ASSERT_EQ(page1->value.nCount, 32) << "never more than the answer holds";
    // Ten fields: job, sub-job, subject, state, time, name, number, fee, position and total.
    std::vector<std::string> f = st::Fields(page1->value.szItem[0], "^");
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[0], std::to_string(r.nJobId));
    EXPECT_EQ(f[1], "1");
    EXPECT_EQ(f[2], "subject");
    EXPECT_EQ(f[3], "0");
    EXPECT_EQ(f[4].size(), 14u);
    EXPECT_EQ(f[5], "n1");
    EXPECT_EQ(f[6], "0500000010");
    EXPECT_EQ(f[7], "10");
    EXPECT_EQ(f[8], "1");
    EXPECT_EQ(f[9], "40");
    // Every item is the text and zeros after it, within its 128 bytes.
    for (int i = 0; i < 32; ++i) {
        std::string text = Item(page1->value, i);
        std::string slot(page1->value.szItem[i], LUMIO_ITEM_SIZE);
        // Compares the full slot, so stray bytes after the terminator fail as well.
        EXPECT_EQ(slot, text + std::string(LUMIO_ITEM_SIZE - text.size(), '\0'));
        EXPECT_EQ(st::Fields(text.c_str(), "^")[8], std::to_string(i + 1));
    }

    tag_FAX_LIST_RESULT page2 = JobList(32, 2);
    // 40 items less the 32 of the first page leave 8, numbered 33 to 40.
    ASSERT_EQ(page2.nCount, 8);
    EXPECT_EQ(st::Fields(page2.szItem[0], "^")[8], "33");
    EXPECT_EQ(st::Fields(page2.szItem[7], "^")[8], "40");
    EXPECT_EQ(st::Fields(page2.szItem[7], "^")[9], "40");
    EXPECT_EQ(Bytes(page2.szItem[8]), std::string(LUMIO_ITEM_SIZE, '\0'));
    // The page size follows the lines asked for: with 10 per page, page 4 holds items 31 to 40.
    EXPECT_EQ(JobList(10, 4).nCount, 10);
    // A page past the end is empty but not an error.
    EXPECT_EQ(JobList(32, 3).nCount, 0);
    EXPECT_EQ(JobList(32, 3).nResultCode, 0);

    // The day comes from the listing rather than this program's clock, so a time zone difference
    // or a run across midnight does not matter.
    std::string today = f[4].substr(0, 8);
    // Both bounds include their whole day, and an empty bound leaves that side open.
    EXPECT_EQ(JobList(32, 1, today.c_str(), today.c_str()).nCount, 32);
    EXPECT_EQ(JobList(32, 1, "20990101").nCount, 0);
    EXPECT_EQ(JobList(32, 1, "", "20000101").nCount, 0);
    EXPECT_EQ(JobList(32, 1, "2026").nResultCode, 35);
}

TEST_F(Session, StatusOfAJobAndOfOneSubJob) {
    std::string doc = Doc("two.pdf", st::Pdf(2));
    tag_FAX_SUBMIT_RESULT r = Submit("a^0212345678|b^0000000001", 2, doc, 1, "", "");
    ASSERT_EQ(r.nResultCode, 0);
    st::Rec(0).WaitSends(2);
    tag_FAX_LIST_RESULT list = JobList();
    // The service chooses the time, so it is read from the listing before the exact text is built.
    std::string when = st::Fields(list.szItem[0], "^")[4];

    int rc = 0;
    auto info = Into<tag_FAX_JOBINFO_RESULT>([&] { return m_s->jobinfo("alice", r.nJobId, &rc); });
    tag_FAX_JOBINFO_RESULT expected{};
    expected.nMsgId = 7;
    expected.nJobId = r.nJobId;
    expected.nJobType = 3;
    expected.nReportType = 1;
    expected.nResultCnt = 2;
    std::string text = " ^" + when + "^2^1^1";  // an empty subject keeps its place
    // Copied without a terminator because the record is zeroed already. The comparison below
    // covers the whole record, so bytes after the text must be zero too.
    memcpy(expected.szText, text.data(), text.size());
    EXPECT_EQ(rt::Hex(&info->value, sizeof info->value), rt::Hex(&expected, sizeof expected));
    EXPECT_TRUE(info->GuardsIntact());

    tag_FAX_JOBINFO_RESULT sub = m_s->statusd("alice", r.nJobId, 2, &rc);
    EXPECT_EQ(sub.nResultCode, 0);
    EXPECT_EQ(sub.nSubJobId, 2);
    // Narrowed to the second destination, which failed, the counts become 1, 0 and 1 instead of
    // the job's 2, 1 and 1.
    EXPECT_EQ(std::string(sub.szText), " ^" + when + "^1^0^1");
    EXPECT_EQ(m_s->statusd("alice", r.nJobId, 3, &rc).nResultCode, RAVOFAX_ERR_NO_DATA);
    EXPECT_EQ(m_s->statusd("alice", r.nJobId + 1, 0, &rc).nResultCode, RAVOFAX_ERR_NO_DATA);
    EXPECT_EQ(m_s->jobinfo("alice", 0, &rc).nResultCode, RAVOFAX_ERR_NO_DATA);
    EXPECT_EQ(rc, RAVOFAX_ERR_NO_DATA);
}

TEST_F(Session, InboxFilesAreReceivedAndTheMailboxPages) {
    std::string inbox = StatePath("inbox");
    // The part of the name before the underscore becomes the sender, with its hyphens dropped.
    rt::WriteFile(inbox + "/02-1234-5678_first.pdf", st::Pdf(2));
    std::vector<st::RecvEvent> first = st::Rec(0).WaitRecvs(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].sender, "0212345678");
    EXPECT_EQ(first[0].pages, 2);
    // No job of this service produced the fax, so its job id is 0.
    EXPECT_EQ(first[0].jobId, 0);
    EXPECT_EQ(first[0].file, "fax_1.pdf");
    EXPECT_EQ(first[0].msgId, 1);
    EXPECT_EQ(rt::ReadFile(StatePath("mailbox") + "/fax_1.pdf"), st::Pdf(2));

    // These names have no underscore, so the sender is unknown, and the stored name takes a
    // lower-case extension.
    for (int i = 0; i < 34; ++i) rt::WriteFile(inbox + "/scan" + std::to_string(100 + i) + ".TXT", "note");
    // The 34 new files and the first one make 35.
    ASSERT_EQ(st::Rec(0).WaitRecvs(35).size(), 35u);
    EXPECT_TRUE(rt::ListDir(inbox).empty()) << "every file is taken, once";
    EXPECT_EQ(st::Rec(0).Recvs()[1].sender, "unknown");
    EXPECT_EQ(st::Rec(0).Recvs()[1].file, "fax_2.txt");

    int rc = 0;
    tag_FAX_LIST_RESULT page1 = m_s->mbnnew("", "", 32, 1, &rc);
    ASSERT_EQ(page1.nCount, 32);
    EXPECT_EQ(st::Fields(page1.szItem[31], "^-")[6], "32");
    EXPECT_EQ(st::Fields(page1.szItem[31], "^-")[7], "35");
    // 35 faxes at 32 a page leave 3 on the second.
    EXPECT_EQ(m_s->mbnnew("", "", 32, 2, &rc).nCount, 3);

    EXPECT_EQ(m_s->mbninfo(1, &rc), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(m_s->mbninfo(1, &rc), 0) << "opening twice is no error";
    EXPECT_EQ(m_s->mbninfo(99, &rc), RAVOFAX_ERR_NO_DATA);
    EXPECT_EQ(rc, RAVOFAX_ERR_NO_DATA);
    // Fax 1 has been opened, so the list of new faxes starts at 2 and its total falls to 34.
    tag_FAX_LIST_RESULT fresh = m_s->mbnnew("", "", 32, 1, &rc);
    EXPECT_EQ(st::Fields(fresh.szItem[0], "^-")[0], "2") << "an opened fax is no longer new";
    EXPECT_EQ(st::Fields(fresh.szItem[0], "^-")[7], "34");
    // This list keeps opened faxes and marks them Y; the new-fax list above leaves them out.
    tag_FAX_LIST_RESULT all = m_s->mbnlist(20000101, 20991231, 32, 1, &rc);
    ASSERT_EQ(all.nCount, 32);
    EXPECT_EQ(st::Fields(all.szItem[0], "^-")[5], "Y");
    EXPECT_EQ(st::Fields(all.szItem[1], "^-")[5], "N");
    // A date of 0 leaves that side of the range open.
    EXPECT_EQ(m_s->mbnlist(0, 0, 32, 2, &rc).nCount, 3);
    EXPECT_EQ(m_s->mbnlist(20990101, 0, 32, 1, &rc).nCount, 0);
    // A number that is not a full eight-digit date is refused rather than taken as a year.
    EXPECT_EQ(m_s->mbnlist(2099, 0, 32, 1, &rc).nResultCode, RAVOFAX_ERR_DATE);
}

TEST_F(Session, ConfigIsStoredWithTheAccount) {
    int rc = -1;
    EXPECT_EQ(m_s->config(1, "me@example.com", 0, "", 1, "01012345678", &rc), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(m_s->config(0, nullptr, 0, nullptr, 0, nullptr, &rc), 0) << "null texts are empty";
    // Each call replaces all three settings, so the mobile number switched on by the first call
    // must be off at the end.
    EXPECT_EQ(m_s->config(1, "me@example.com", 1, "0101", 0, "", &rc), 0);
    // Reads the store while the session is still open, so the settings must have been written by
    // the time config returns.
    const lumio::AccountState a = st::StoredAccount(m_state.path(), "alice");
    EXPECT_TRUE(a.mail.on);
    EXPECT_EQ(a.mail.address, "me@example.com");
    EXPECT_TRUE(a.sms.on);
    EXPECT_EQ(a.sms.address, "0101");
    EXPECT_FALSE(a.mobile.on);
    EXPECT_EQ(a.balance, 100000);
}

TEST_F(Session, StateLastsIntoAnotherLoadOfTheLibrary) {
    std::string doc = Doc("a.txt", "page");
    tag_FAX_SUBMIT_RESULT r = SendTo({"0311112222"}, doc);
    ASSERT_EQ(r.nResultCode, 0);
    // Sending to the own number leaves both a finished job and a mailbox entry for the second copy
    // to find.
    st::Rec(0).WaitRecvs(1);
    tag_FAX_SUBMIT_RESULT waiting = Submit("a^0212345678", 1, doc, 2, "209912312359");
    ASSERT_EQ(waiting.nResultCode, 0);
    // The first service lets go of the state directory before the second one binds to it.
    Unbind();

    // A second copy of the library is a second service: it knows only what the state directory holds.
    std::string other = rt::JoinPath(rt::ExeDir(), "standin_tests_second");
    st::CopyStandIn(other);
    rt::WriteFile(rt::JoinPath(other, "lumio.conf"), st::Conf(m_state.path()));
    rt::Lib lib(rt::JoinPath(other, "lumioCLIB.dll"));
    ASSERT_TRUE(lib.Loaded());
    // If the loader had handed back the module already loaded, the test would only be reading the
    // first service's memory.
    ASSERT_NE(lib.Handle(), m_s.lib().Handle());
    const st::Api api = st::ApiOf(lib);
    int rc = 0;
    // Recorder 1 keeps anything the second copy reports apart from the first one's events.
    api.bind(0, "alice", 0, "s1", st::SendCb(1), st::RecvCb(1), &rc);
    ASSERT_EQ(rc, st::kBound);
    tag_FAX_LIST_RESULT jobs = api.joblist("", "", 32, 1, &rc);
    ASSERT_EQ(jobs.nCount, 2);
    EXPECT_EQ(st::Fields(jobs.szItem[0], "^")[0], std::to_string(r.nJobId));
    EXPECT_EQ(st::Fields(jobs.szItem[0], "^")[3], "0");
    // The reserved job came across still waiting.
    EXPECT_EQ(st::Fields(jobs.szItem[1], "^")[3], "50");
    EXPECT_EQ(api.mbnlist(0, 0, 32, 1, &rc).nCount, 1);
    api.unbind("alice", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(st::Rec(1).Sends().empty()) << "the reserved job still waits for its time";
}

TEST_F(Session, DamagedStateIsReportedAndSetAside) {
    std::string doc = Doc("a.txt", "page");
    ASSERT_EQ(SendTo({"0212345678"}, doc).nResultCode, 0);
    st::Rec(0).WaitSends(1);
    Unbind();
    // Read only after the session has ended, so that no worker is writing to the file at the same
    // time.
    const std::string good = rt::ReadFile(StatePath("lumio.db"));
    ASSERT_GT(good.size(), 4096u);
    // The first case replaces the 100-byte header and keeps the rest. The last keeps the header
    // and overwrites the next 4000 bytes, so the file still looks like a database until its tables
    // are read.
    const std::pair<const char*, std::string> cases[] = {
        {"a header that is no database's", std::string(100, 'x') + good.substr(100)},
        {"a text file", "{\"next_job_id\": 1, \"jobs\": []}\n"},
        {"cut inside its first page", good.substr(0, 60)},
        {"its tables' page overwritten", good.substr(0, 100) + std::string(4000, '\x5A') + good.substr(4100)},
    };
    for (const auto& [what, damaged] : cases) {
        SCOPED_TRACE(what);
        // Removes the log files as well, so that pages left in an old write-ahead log do not mix
        // with the planted file.
        ForgetState();
        rt::WriteFile(StatePath("lumio.db"), damaged);
        EXPECT_EQ(Bind(), RAVOFAX_ERR_DATA_CHECK);
        EXPECT_FALSE(rt::Exists(StatePath("lumio.db"))) << "set aside, not left to be overwritten";
        std::vector<std::string> kept;
        // Companion -wal files may be set aside under the same prefix, so they are left out and
        // only the database copy is counted.
        for (const std::string& f : rt::ListDir(m_state.path()))
            if (f.rfind("lumio.db.corrupt-", 0) == 0 && f.find("-wal") == std::string::npos) kept.push_back(f);
        ASSERT_EQ(kept.size(), 1u);
        // The damaged file must survive byte for byte, so that someone can still try to recover
        // it.
        EXPECT_EQ(rt::ReadFile(StatePath(kept[0])), damaged);
        std::string log = rt::ReadFile(StatePath("lumio.log"));
        EXPECT_NE(log.find("lumio.db is damaged"), std::string::npos) << log;
        EXPECT_NE(log.find(kept[0]), std::string::npos);
        ASSERT_EQ(Bind(), st::kBound) << "the next session starts without the damaged database";
        // The job sent at the start is gone, since the new database begins empty.
        EXPECT_EQ(JobList().nCount, 0);
        // Ending the session and removing the kept file lets the next case start unbound and find
        // exactly one file of its own.
        Unbind();
        std::filesystem::remove(StatePath(kept[0]));
    }
}

TEST_F(Session, UnbindStopsDeliveriesAndANewBindTakesThemOver) {
    // The delay leaves time to unbind before the delivery falls due.
    ASSERT_EQ(Rebind("delivery_delay_ms = 300\n"), st::kBound);
    std::string doc = Doc("a.txt", "page");
    ASSERT_EQ(SendTo({"0212345678"}, doc).nResultCode, 0);
    Unbind();
    // Twice the delivery delay, so a worker still running would have delivered by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(st::Rec(0).Sends().empty()) << "nothing is delivered without a session";
    ASSERT_EQ(Bind(1), st::kBound);
    EXPECT_EQ(st::Rec(1).WaitSends(1).size(), 1u) << "the new session's callbacks get it";
    EXPECT_TRUE(st::Rec(0).Sends().empty());

    // A session replaced by a new bind hands its pending deliveries to the new callbacks.
    ASSERT_EQ(SendTo({"0212345678"}, doc).nResultCode, 0);
    // Binds over the open session without an unbind, while the delivery is still within its 300 ms
    // delay.
    ASSERT_EQ(Bind(0), st::kBound);
    EXPECT_EQ(st::Rec(0).WaitSends(1).size(), 1u);
    // Still only the earlier event, so the replaced session did not receive the second delivery
    // too.
    EXPECT_EQ(st::Rec(1).Sends().size(), 1u);
}

}  // namespace

namespace {

// Whether a library of that path is loaded in the process, without loading it.
bool IsLoaded(const std::string& path) {
#if defined(_WIN32)
    // This call does not raise the module's reference count, so there is nothing to release.
    return GetModuleHandleA(path.c_str()) != nullptr;
#else
    // RTLD_NOLOAD gives a handle only if the library is already resident, but a successful call
    // still adds a reference. It has to be closed again, or the check itself would keep the
    // library loaded.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
#endif
}

TEST(Pinning, OnlyASessionKeepsTheLibraryLoaded) {
    rt::TempDir state;
    for (bool session : {false, true}) {
        SCOPED_TRACE(session ? "after a session" : "without a session");
        // Each round has its own copy, because the pinned one stays in the process and would spoil
        // a check on the same path.
        std::string dir = rt::JoinPath(rt::ExeDir(), session ? "standin_tests_pinned" : "standin_tests_unpinned");
        st::CopyStandIn(dir);
        rt::WriteFile(rt::JoinPath(dir, "lumio.conf"), st::Conf(state.path()));
        std::string path = rt::JoinPath(dir, "lumioCLIB.dll");
        rt::Lib lib(path);
        ASSERT_TRUE(lib.Loaded());
        const st::Api api = st::ApiOf(lib);
        int rc = 0;
        // carol has no account, so that bind is refused and must leave the library free to unload.
        api.bind(0, session ? "alice" : "carol", 0, "s1", st::SendCb(1), st::RecvCb(1), &rc);
        EXPECT_EQ(rc, session ? st::kBound : RAVOFAX_ERR_AUTH);
        api.unbind("alice", &rc);
        // Drops this test's own reference, after which the addresses in api must not be called
        // unless the library is pinned.
        lib.Free();
        // The session was already ended above, so the pin set by a successful bind outlasts the
        // unbind.
        EXPECT_EQ(IsLoaded(path), session);
    }
}

}  // namespace
