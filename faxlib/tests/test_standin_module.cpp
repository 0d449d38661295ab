// The module running against the stand-in, as a host uses the two together.
#include <chrono>
#include <map>
#include <thread>

#include "faxlib/tests/standin.h"
#include "tests/support/event_sink.h"

namespace {

// The two numbers must differ: Messages sorts what the sink got by them, one for send results and
// one for received faxes.
constexpr unsigned kSendMsg = 0x8001;
constexpr unsigned kRecvMsg = 0x8002;

// Read once at module start-up, so it is set before the first module loads.
const bool kHostSet = (rt::SetEnv("RAVOFAX_DOWNLOAD_HOST", "dl.example.test"), true);

class WithModule : public ::testing::Test {
protected:
    void SetUp() override {
        // The conf has to be in place before VelomaFaxInit is given its directory. Without a
        // delivery delay, the tests wait only for the worker.
        m_s.WriteConf(st::Conf(m_state.path(), "delivery_delay_ms = 0\n"));
        ASSERT_EQ(m->VelomaFaxInit(m_s.dir().c_str()), 1);
        m->VelomaFaxSendEvent(sink.wnd(), kSendMsg);
        m->VelomaFaxRecvEvent(sink.wnd(), kRecvMsg);
    }
    // The module may be gone; the stand-in's session ends either way.
    void TearDown() override { EndSession(); }
    // The conf is built from `extra` alone, not from what SetUp wrote: a test that calls this has
    // to repeat delivery_delay_ms if it still wants 0. Call it before the login that is to run
    // under it.
    void Conf(const std::string& extra) { m_s.WriteConf(st::Conf(m_state.path(), extra)); }
    std::string StatePathOf(const std::string& name) const { return m_state / name; }

    // Waits for n messages of the kind and answers their positions; the
    // other kind's messages are kept for a later call.
    std::vector<uintptr_t> Messages(unsigned kind, size_t n) {
        // A reference to the member, so n counts all messages of the kind since the test began,
        // not just new ones: after a call for 1, the next message is waited for with 2.
        std::vector<uintptr_t>& got = kind == kSendMsg ? m_sends : m_recvs;
        // The answer of Eventually is dropped: when time runs out, the caller gets fewer than n
        // positions, so tests check the size themselves.
        st::Eventually([&] {
            for (const rt::PostedMessage& msg : sink.Drain()) {
                // The position of the record travels in lparam alone.
                EXPECT_EQ(msg.wparam, 0u);
                (msg.msg == kSendMsg ? m_sends : m_recvs).push_back(static_cast<uintptr_t>(msg.lparam));
            }
            return got.size() >= n;
        });
        // A copy, and it may hold more than n, since one drain can bring several messages.
        return got;
    }

    // Ends the stand-in's session; this waits for any callback in progress,
    // so no event of the ended session reaches a module loaded afterwards.
    void EndSession() {
        // The result code is ignored because TearDown calls this also when a test has already
        // logged out or ended the session.
        int rc = 0;
        m_s->unbind("alice", &rc);
    }

    // A submission straight to the stand-in under the module's session.
    tag_FAX_SUBMIT_RESULT Submit(const std::string& dests, int count, const std::string& path) {
        // Skips the module's number list, so the destinations come as name^number pairs joined by
        // | and `count` must agree with them: "a^0000000001|b^0311112222" goes with 2. The module
        // must be logged in first, as it is its session that is used here.
        int rc = 0;
        return m_s->submit(1, 1, 34, "alice", "s1", "subject", 1, "", "", "", "", 0, 0, "", count, dests.c_str(), "",
                           "", 1, path.c_str(), 0, 0, 0, &rc);
    }

    // True when n sub-jobs have their final result.
    bool AllDelivered(int n) {
        // Works without the module, but needs the session still bound: after an unbind joblist
        // answers "not connected". So call it before EndSession.
        int rc = 0, done = 0;
        // Rounds up to whole pages of 32: 21 sub-jobs take 1 page, 168 take (168 + 31) / 32 = 6.
        // The fourth field of an item is its result, and 50 means it is still to be sent.
        for (int page = 1; page <= (n + 31) / 32; ++page) {
            tag_FAX_LIST_RESULT list = m_s->joblist("", "", 32, page, &rc);
            for (int i = 0; i < list.nCount; ++i)
                if (st::Fields(list.szItem[i], "^")[3] != "50") ++done;
        }
        // Equality, not "at least": n has to be the number of sub-jobs delivered since the state
        // directory was new, earlier rounds included.
        return done == n;
    }

    st::StandIn& m_s = st::StandIn::Get("standin_module_tests");
    rt::TempDir m_state;
    rt::Module m;
    // Members are destroyed in reverse order, so the sink goes before the module. TearDown has run
    // by then and ended the session, so no delivery is left to post to it.
    rt::EventSink sink;
    // Every position seen so far in the test, in order of arrival; nothing is taken out, even once
    // its record has been removed from the module.
    std::vector<uintptr_t> m_sends, m_recvs;
};

TEST_F(WithModule, LoginReachesTheAccountsOfTheConf) {
    // The row that succeeds stands last, because the logout below needs its session. A good login
    // leaves RAVOFAX_ERR_SERVER_LINK as the last error, not 0, so a host must judge by the return
    // value.
    const struct {
        const char* user;
        const char* session;
        int result, error;
    } cases[] = {{"alice", "wrong", 0, RAVOFAX_ERR_PASSWORD},
                 {"carol", "s1", 0, RAVOFAX_ERR_AUTH},
                 {"bob", "s2", 0, RAVOFAX_ERR_SUSPENDED},
                 {"alice", "s1", 1, RAVOFAX_ERR_SERVER_LINK}};
    for (const auto& c : cases) {
        EXPECT_EQ(m->VelomaFaxLogin(0, 0, c.user, c.session), c.result) << c.user;
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), c.error) << c.user;
    }
    m->VelomaFaxLogout();
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0) << "the unbind answers 0";
    int rc = 0;
    EXPECT_EQ(m_s->joblist("", "", 32, 1, &rc).nResultCode, RAVOFAX_ERR_NOT_CONNECTED)
        << "the logout ended the session";
}

TEST_F(WithModule, ResultsAndReceivedFaxesReachTheHostAsRecords) {
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "alice", "s1"), 1);
    std::string doc = m_state / "two.pdf";
    rt::WriteFile(doc, st::Pdf(2));
    // The first number answers busy. The second is the account's own, so this one submission gives
    // two send results and also a received fax.
    tag_FAX_SUBMIT_RESULT r = Submit("a^0000000001|b^0311112222", 2, doc);
    ASSERT_EQ(r.nResultCode, 0);

    std::vector<uintptr_t> sends = Messages(kSendMsg, 2);
    ASSERT_EQ(sends.size(), 2u);
    // The busy line is retried once, so the results come in either order.
    rt::Guarded<tag_FAX_SEND_DETAIL_INFO> busy, sent;
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(sends[0], &busy.value), 1);
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(sends[1], &sent.value), 1);
    // Sub-jobs are numbered from 1 in the order of the destinations, so 2 is the own number,
    // whichever message came first.
    if (busy.value.nSubJobId == 2) std::swap(busy, sent);
    EXPECT_TRUE(busy.GuardsIntact() && sent.GuardsIntact());
    // Starts zeroed and is compared as raw bytes below, so the module must also leave zeros after
    // the end of each string.
    tag_FAX_SEND_DETAIL_INFO expected{};
    expected.nJobType = 1;
    expected.nJobId = r.nJobId;
    expected.nSubJobId = 2;
    strcpy(expected.szDestAddr, "0311112222");
    // The times cannot be known beforehand and are taken from the record itself; for them the byte
    // comparison proves nothing, hence the length check further down.
    memcpy(expected.szStartTime, sent.value.szStartTime, sizeof expected.szStartTime);
    memcpy(expected.szEndTime, sent.value.szEndTime, sizeof expected.szEndTime);
    expected.nDuration = 40;
    expected.nPages = 2;
    // 2 pages at 10 each.
    expected.nFee = 20;
    // The host is the one set in the environment above. FILE_NAME is made of the number and the
    // start time and ends in .tiff, while DOWN_FILE names the stored document and keeps its .pdf.
    std::string url = "http://dl.example.test/Orvane/mellanor.file.FileDownLoad?FILE_NAME=0311112222(" +
                      std::string(sent.value.szStartTime) + ").tiff&DOWN_FILE=job_" + std::to_string(r.nJobId) +
                      ".pdf";
    strcpy(expected.szRecvFile, url.c_str());
    // Job and sub-job number: "R1-2" for sub-job 2 of job 1.
    strcpy(expected.szRecvId, ("R" + std::to_string(r.nJobId) + "-2").c_str());
    EXPECT_EQ(rt::Hex(&sent.value, sizeof sent.value), rt::Hex(&expected, sizeof expected));
    EXPECT_EQ(strlen(sent.value.szStartTime), 14u);
    EXPECT_EQ(busy.value.nRetCode, 51);
    EXPECT_EQ(busy.value.nPages, 0);
    EXPECT_EQ(busy.value.szRecvFile[0], '\0') << "nothing was sent, so there is nothing to download";

    std::vector<uintptr_t> recvs = Messages(kRecvMsg, 1);
    ASSERT_EQ(recvs.size(), 1u);
    rt::Guarded<tag_FAX_RECV_DETAIL_INFO> got;
    ASSERT_EQ(m->VelomaFaxRecvDetailInfo(recvs[0], &got.value), 1);
    EXPECT_TRUE(got.GuardsIntact());
    // The same fax from the receiver's side: it comes from the own number and must carry the very
    // times of the send result. The state directory is new, so it is message 1, stored as
    // fax_1.pdf.
    tag_FAX_RECV_DETAIL_INFO in{};
    in.nMbnNo = 1;
    in.nJobId = r.nJobId;
    in.nSubJobId = 2;
    strcpy(in.szSndAddr, "0311112222");
    memcpy(in.szStartTime, sent.value.szStartTime, sizeof in.szStartTime);
    memcpy(in.szEndTime, sent.value.szEndTime, sizeof in.szEndTime);
    in.nDuration = 40;
    in.nPages = 2;
    url = "http://dl.example.test/Orvane/mellanor.file.FileDownLoad?FILE_NAME=0311112222(" +
          std::string(sent.value.szStartTime) + ").tiff&DOWN_FILE=fax_1.pdf";
    strcpy(in.szRecvFile, url.c_str());
    in.nMsgId = 1;
    EXPECT_EQ(rt::Hex(&got.value, sizeof got.value), rt::Hex(&in, sizeof in));
}

TEST_F(WithModule, UnloadingTheModuleWithDeliveriesPendingDropsTheirEvents) {
    // The delay lets the unload below come before the deliveries fall due.
    Conf("delivery_delay_ms = 200\n");
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "alice", "s1"), 1);
    std::string doc = m_state / "a.txt";
    rt::WriteFile(doc, "page");
    ASSERT_EQ(Submit("a^0212345678|b^0212345679|c^0311112222", 3, doc).nResultCode, 0);
    m.Unload();  // frees the stand-in without a logout, as a host's unload does
    ASSERT_TRUE(st::Eventually([&] { return AllDelivered(3); })) << "the service delivered all the same";
    // Before the drain, not after it: once the session has ended, no callback can still post a
    // message that the check would miss.
    EndSession();
    EXPECT_TRUE(sink.Drain().empty()) << "with the module gone, its events were dropped";

    // The reloaded module knows nothing of the earlier setup: directory, window and login are all
    // given again. No send message was kept before this, so the one awaited below belongs to the
    // new job.
    m.Reload();
    ASSERT_EQ(m->VelomaFaxInit(m_s.dir().c_str()), 1);
    m->VelomaFaxSendEvent(sink.wnd(), kSendMsg);
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "alice", "s1"), 1);
    ASSERT_EQ(Submit("a^0212345678", 1, doc).nResultCode, 0);
    EXPECT_EQ(Messages(kSendMsg, 1).size(), 1u);
}

TEST_F(WithModule, UnloadingTheModuleRacesDeliveriesSafely) {
    std::string doc = m_state / "a.txt";
    rt::WriteFile(doc, "page");
    std::string dests;
    // 10 + i keeps the ending at two digits, so the numbers run from 0212345610 to 0212345629, all
    // of one length.
    for (int i = 0; i < 20; ++i) dests += (i ? "|n" : "n") + std::to_string(i) + "^02123456" + std::to_string(10 + i);
    // The pause before the unload grows by 200 microseconds a round, from 0 to 1400, so the unload
    // meets the 21 deliveries at different points.
    for (int round = 0; round < 8; ++round) {
        if (round) {
            // Everything from the earlier rounds must be final before the session ends, since the
            // count is read through that session: 21 after the first round, 42 after the second.
            ASSERT_TRUE(st::Eventually([&] { return AllDelivered(21 * round); }));
            EndSession();
            m.Reload();
            ASSERT_EQ(m->VelomaFaxInit(m_s.dir().c_str()), 1);
            m->VelomaFaxSendEvent(sink.wnd(), kSendMsg);
            m->VelomaFaxRecvEvent(sink.wnd(), kRecvMsg);
        }
        ASSERT_EQ(m->VelomaFaxLogin(0, 0, "alice", "s1"), 1);
        ASSERT_EQ(Submit(dests + "|own^0311112222", 21, doc).nResultCode, 0);
        // Unloaded while the worker is calling into it: each call holds the module until it returns.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
        m.Unload();
    }
    // The last round's session is still bound here, so all 8 * 21 = 168 sub-jobs can be counted.
    EXPECT_TRUE(st::Eventually([&] { return AllDelivered(8 * 21); }));
}

// --- a host that knows nothing but the header ---

class Host : public WithModule {
protected:
    // The base comes first: the login needs the module initialised and the conf written.
    void SetUp() override {
        WithModule::SetUp();
        ASSERT_EQ(m->VelomaFaxLogin(0, 0, "alice", "s1"), 1);
    }
    // Replaces the module's list. The order matters: the first number becomes sub-job 1 and is
    // named n1. A failed ASSERT leaves only this function, and the test goes on.
    void Add(const std::vector<std::string>& numbers) {
        m->VelomaClearFaxNumber();
        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(m->VelomaAddFaxNumber(("n" + std::to_string(i + 1)).c_str(), numbers[i].c_str()), 1);
    }
    // VelomaFaxSend of `doc`; answers the job id, 0 when refused.
    int Send(const std::string& doc, int* pages = nullptr) {
        // The list set by Add is not used up by a send, so a test may call this again with the
        // same numbers. On a refusal `pages` is left alone and the reason is in the last error.
        int msg = 0, job = 0, type = 0, n = 0;
        if (!m->VelomaFaxSend(11, 2, 0, "subject", doc.c_str(), &msg, &job, &type, &n)) return 0;
        EXPECT_EQ(msg, 11);
        EXPECT_EQ(type, 2);
        if (pages) *pages = n;
        return job;
    }
    std::string Doc(const std::string& name, const std::string& bytes) {
        std::string path = m_state / name;
        rt::WriteFile(path, bytes);
        return path;
    }
    // The send results of n messages, read and removed.
    std::map<int, tag_FAX_SEND_DETAIL_INFO> Results(size_t n) {
        // Keyed by job * 1000 + sub-job, so sub-job 2 of job 3 is 3002; this holds for jobs of
        // fewer than 1000 sub-jobs. As in Messages, n counts from the start of the test, but only
        // results not yet read are answered.
        std::map<int, tag_FAX_SEND_DETAIL_INFO> out;
        std::vector<uintptr_t> got = Messages(kSendMsg, n);
        for (uintptr_t pos : std::vector<uintptr_t>(got.begin() + m_read, got.end())) {
            rt::Guarded<tag_FAX_SEND_DETAIL_INFO> r;
            EXPECT_EQ(m->VelomaFaxSendDetailInfo(pos, &r.value), 1);
            EXPECT_TRUE(r.GuardsIntact());
            out[r.value.nJobId * 1000 + r.value.nSubJobId] = r.value;
            m->VelomaFaxRmvSendDetail(pos);
        }
        // The size and not n, as more may have come; a position read twice would name a record
        // already removed.
        m_read = got.size();
        return out;
    }
    size_t m_read = 0;
};

TEST_F(Host, SendToFourNumbersGivesFourResultsWithTheirCodes) {
    Add({"0212345678", "0000000001", "0000000003", "0000000005"});
    int pages = 0;
    int job = Send(Doc("three.tif", st::Tiff(3)), &pages);
    ASSERT_GT(job, 0);
    EXPECT_EQ(pages, 3);
    std::map<int, tag_FAX_SEND_DETAIL_INFO> results = Results(4);
    ASSERT_EQ(results.size(), 4u);
    // In the order of the list, so row 0 is sub-job 1. The last number fails after one page, and
    // that page is paid for: fee 10.
    const struct {
        const char* number;
        int code, pages;
    } expected[] = {{"0212345678", 0, 3}, {"0000000001", 51, 0}, {"0000000003", 53, 0}, {"0000000005", 55, 1}};
    for (int sub = 1; sub <= 4; ++sub) {
        const tag_FAX_SEND_DETAIL_INFO& r = results[job * 1000 + sub];
        EXPECT_STREQ(r.szDestAddr, expected[sub - 1].number);
        EXPECT_EQ(r.nRetCode, expected[sub - 1].code) << expected[sub - 1].number;
        EXPECT_EQ(r.nPages, expected[sub - 1].pages);
        EXPECT_EQ(r.nFee, 10 * r.nPages);
        EXPECT_EQ(r.nJobType, 2);
    }
    EXPECT_EQ(m->VelomaFaxJobInfo(job, 1), 1) << "the service knows the job";
    EXPECT_EQ(m->VelomaFaxJobInfo(job + 1, 0), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_NO_DATA);
}

TEST_F(Host, SendToTheOwnNumberLandsInTheMailboxAndIsMarkedOpened) {
    Add({"0311112222"});
    int job = Send(Doc("two.pdf", st::Pdf(2)));
    ASSERT_GT(job, 0);
    tag_FAX_SEND_DETAIL_INFO sent = Results(1).at(job * 1000 + 1);
    EXPECT_EQ(sent.nRetCode, 0);
    ASSERT_EQ(Messages(kRecvMsg, 1).size(), 1u);

    rt::Guarded<tag_FAX_MBN_INFO_LIST> list(0);
    ASSERT_EQ(m->VelomaFaxMbnNew(32, 1, "", "", &list.value), 1);
    ASSERT_EQ(list.value.nCount, 1);
    EXPECT_TRUE(list.GuardsIntact());
    tag_FAX_MBN_INFO expected{};
    expected.nMsgId = 1;
    strcpy(expected.szSendNum, "0311112222");
    strcpy(expected.szRecvNum, "0311112222");
    // The fax counts as received when its sending ended.
    strcpy(expected.szRecvTime, sent.szEndTime);
    expected.nPages = 2;
    expected.nCurrentNo = 1;
    expected.nTotalNo = 1;
    EXPECT_EQ(rt::Hex(&list.value.pMbnInfo[0], sizeof expected), rt::Hex(&expected, sizeof expected));
    // The module allocated the items, so it has to free them, and before the same struct is filled
    // again.
    m->VelomaFreeList(&list.value);

    // Asking for one fax is what marks it opened, as the two lists below show.
    EXPECT_EQ(m->VelomaFaxMbnInfo(1), 1);
    EXPECT_EQ(m->VelomaFaxMbnInfo(2), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_NO_DATA);
    ASSERT_EQ(m->VelomaFaxMbnList(32, 1, 0, 0, &list.value), 1);
    ASSERT_EQ(list.value.nCount, 1);
    EXPECT_EQ(list.value.pMbnInfo[0].bIsOpen, 1);
    m->VelomaFreeList(&list.value);
    ASSERT_EQ(m->VelomaFaxMbnNew(32, 1, "", "", &list.value), 1);
    EXPECT_EQ(list.value.nCount, 0) << "an opened fax is no longer new";
}

TEST_F(Host, RefusalsReachTheHostAsTheLastError) {
    // The starting balance applies to an account new to the state directory.
    m->VelomaFaxLogout();
    // Only between logout and login: the session must be over before its state goes, and the next
    // login then opens the account anew with 30.
    st::ForgetState(m_state.path());
    Conf("starting_balance = 30\n");
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "alice", "s1"), 1);
    Add({"0212345678"});
    std::string doc = Doc("three.tif", st::Tiff(3));
    // Values the module would not give, so that a write on a refusal shows.
    int msg = -1, job = -1, type = -1, pages = -1;
    EXPECT_EQ(m->VelomaFaxReserve(1, 1, 0, "s", doc.c_str(), "2026-01-01", &msg, &job, &type, &pages), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_DATE);
    EXPECT_EQ(m->VelomaFaxSend(1, 1, 0, "s", (m_state / "missing.tif").c_str(), &msg, &job, &type, &pages), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_FILE_NOT_EXIST);
    EXPECT_EQ(job, -1) << "nothing written on a refusal";
    EXPECT_GT(Send(doc), 0) << "3 pages x 10 takes the whole balance";
    EXPECT_EQ(Send(doc), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_BALANCE) << "the balance has run out";
}

TEST_F(Host, CancelBeforeAndAfterDeliveryAndResend) {
    Add({"0212345678"});
    std::string doc = Doc("a.txt", "page");
    int msg = 0, reserved = 0, type = 0, pages = 0;
    // The last minute of 2099, so the job cannot fall due before it is cancelled.
    ASSERT_EQ(m->VelomaFaxReserve(5, 1, 0, "later", doc.c_str(), "209912312359", &msg, &reserved, &type, &pages), 1);
    EXPECT_EQ(m->VelomaFaxCancel(reserved, 0), 1);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0);
    EXPECT_EQ(m->VelomaFaxCancel(reserved, 0), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_NO_DATA);

    int job = Send(doc);
    ASSERT_GT(job, 0);
    // Waits for the final result; until then the cancel below could still succeed.
    Results(1);
    EXPECT_EQ(m->VelomaFaxCancel(job, 1), 0) << "already delivered";
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_NO_DATA);

    EXPECT_EQ(m->VelomaFaxReSend(job, 0), 1);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0);
    // 2 in all: the first send and the resend. The cancelled job posted no result, and the first
    // one has been read, so a single new entry is left.
    std::map<int, tag_FAX_SEND_DETAIL_INFO> again = Results(2);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_GT(again.begin()->second.nJobId, job) << "a new job";
    EXPECT_STREQ(again.begin()->second.szDestAddr, "0212345678");
    EXPECT_EQ(m->VelomaFaxReSend(job + 100, 0), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_NO_DATA);
}

TEST_F(Host, JobListAndMailboxPagesOf32WithTheirTotals) {
    std::vector<std::string> numbers;
    for (int i = 0; i < 40; ++i) numbers.push_back("05000000" + std::to_string(10 + i));
    Add(numbers);
    int job = Send(Doc("a.txt", "page"));
    ASSERT_GT(job, 0);
    // With all results in, the list shows final codes and not 50.
    Results(40);

    rt::Guarded<tag_FAX_JOBID_LIST> list(0);
    ASSERT_EQ(m->VelomaFaxJobList(32, 1, "", "", &list.value), 1);
    EXPECT_TRUE(list.GuardsIntact());
    ASSERT_EQ(list.value.nCount, 32);
    const tag_FAX_JOBID_INFO& first = list.value.pJobIdInfo[0];
    tag_FAX_JOBID_INFO expected{};
    // The send time also stays as the module gave it, so only its length is checked. The other
    // strings are zeroed before they are filled, or stray bytes after their ends would be copied
    // along and go unnoticed.
    memcpy(&expected, &first, sizeof expected);  // the two padding bytes are the module's
    expected.nJobId = job;
    expected.nSubJobId = 1;
    memset(expected.szSubject, 0, sizeof expected.szSubject);
    strcpy(expected.szSubject, "subject");
    memset(expected.szFaxNum, 0, sizeof expected.szFaxNum);
    strcpy(expected.szFaxNum, "0500000010");
    memset(expected.szFeeNum, 0, sizeof expected.szFeeNum);
    strcpy(expected.szFeeNum, "10");
    memset(expected.szName, 0, sizeof expected.szName);
    strcpy(expected.szName, "n1");
    expected.nResult = 0;
    expected.nCurNo = 1;
    expected.nTotal = 40;
    EXPECT_EQ(rt::Hex(&first, sizeof first), rt::Hex(&expected, sizeof expected));
    EXPECT_EQ(strlen(first.szSendTime), 14u);
    // Positions count through the whole list, not within a page: item 7 of page 2 is 32 + 8 = 40,
    // and the total is 40 on either page.
    EXPECT_EQ(list.value.pJobIdInfo[31].nCurNo, 32);
    m->VelomaFreeList(&list.value);
    ASSERT_EQ(m->VelomaFaxJobList(32, 2, "", "", &list.value), 1);
    ASSERT_EQ(list.value.nCount, 8);
    EXPECT_EQ(list.value.pJobIdInfo[7].nCurNo, 40);
    EXPECT_EQ(list.value.pJobIdInfo[7].nTotal, 40);
    m->VelomaFreeList(&list.value);
    EXPECT_EQ(m->VelomaFaxJobList(32, 1, "2026", "", &list.value), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_DATE);

    // The part of the name before the underscore becomes the sender's number.
    for (int i = 0; i < 35; ++i) rt::WriteFile(StatePathOf("inbox") + "/0212345678_" + std::to_string(i) + ".txt", "x");
    ASSERT_EQ(Messages(kRecvMsg, 35).size(), 35u);
    rt::Guarded<tag_FAX_MBN_INFO_LIST> box(0);
    ASSERT_EQ(m->VelomaFaxMbnNew(32, 1, "", "", &box.value), 1);
    ASSERT_EQ(box.value.nCount, 32);
    EXPECT_EQ(box.value.pMbnInfo[31].nCurrentNo, 32);
    EXPECT_EQ(box.value.pMbnInfo[31].nTotalNo, 35);
    EXPECT_STREQ(box.value.pMbnInfo[0].szSendNum, "0212345678");
    m->VelomaFreeList(&box.value);
    // None of the 35 has been opened, so the full list and the list of new faxes hold the same
    // ones, and page 2 has the remaining 35 - 32 = 3.
    ASSERT_EQ(m->VelomaFaxMbnList(32, 2, 0, 0, &box.value), 1);
    ASSERT_EQ(box.value.nCount, 3);
    EXPECT_EQ(box.value.pMbnInfo[2].nCurrentNo, 35);
    m->VelomaFreeList(&box.value);
}

}  // namespace
