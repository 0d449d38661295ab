// The module running against the stand-in, as a host uses the two together.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "faxlib/tests/standin.h"
#include "tests/support/event_sink.h"

namespace {

constexpr unsigned kSendMsg = 0x8001;
constexpr unsigned kRecvMsg = 0x8002;

// True once `done` holds; a failing test gives up after a generous time.
bool Eventually(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Read once at module start-up, so it is set before the first module loads.
const bool kHostSet = [] {
#if defined(_WIN32)
    _putenv_s("RAVOFAX_DOWNLOAD_HOST", "dl.example.test");
#else
    setenv("RAVOFAX_DOWNLOAD_HOST", "dl.example.test", 1);
#endif
    return true;
}();

class WithModule : public ::testing::Test {
protected:
    void SetUp() override {
        m_s.WriteConf(st::Conf(m_state.path(), "delivery_delay_ms = 0\n"));
        ASSERT_EQ(m->VelomaFaxInit(m_s.dir().c_str()), 1);
        m->VelomaFaxSendEvent(sink.wnd(), kSendMsg);
        m->VelomaFaxRecvEvent(sink.wnd(), kRecvMsg);
    }
    // The module may be gone; the stand-in's session ends either way.
    void TearDown() override { EndSession(); }
    void Conf(const std::string& extra) { m_s.WriteConf(st::Conf(m_state.path(), extra)); }

    // Waits for n messages of the kind and answers their positions; the
    // other kind's messages are kept for a later call.
    std::vector<uintptr_t> Messages(unsigned kind, size_t n) {
        std::vector<uintptr_t>& got = kind == kSendMsg ? m_sends : m_recvs;
        Eventually([&] {
            for (const rt::PostedMessage& msg : sink.Drain()) {
                EXPECT_EQ(msg.wparam, 0u);
                (msg.msg == kSendMsg ? m_sends : m_recvs).push_back(static_cast<uintptr_t>(msg.lparam));
            }
            return got.size() >= n;
        });
        return got;
    }

    // Ends the stand-in's session; this waits for any callback in progress,
    // so no event of the ended session reaches a module loaded afterwards.
    void EndSession() {
        int rc = 0;
        m_s->unbind("alice", &rc);
    }

    // A submission straight to the stand-in under the module's session.
    tag_FAX_SUBMIT_RESULT Submit(const std::string& dests, int count, const std::string& path) {
        int rc = 0;
        return m_s->submit(1, 1, 34, "alice", "s1", "subject", 1, "", "", "", "", 0, 0, "", count, dests.c_str(), "",
                           "", 1, path.c_str(), 0, 0, 0, &rc);
    }

    // True when n sub-jobs have their final result.
    bool AllDelivered(int n) {
        int rc = 0, done = 0;
        for (int page = 1; page <= (n + 31) / 32; ++page) {
            tag_FAX_LIST_RESULT list = m_s->joblist("", "", 32, page, &rc);
            for (int i = 0; i < list.nCount; ++i)
                if (st::Fields(list.szItem[i], "^")[3] != "50") ++done;
        }
        return done == n;
    }

    st::StandIn& m_s = st::StandIn::Get("standin_module_tests");
    rt::TempDir m_state;
    rt::Module m;
    rt::EventSink sink;
    std::vector<uintptr_t> m_sends, m_recvs;
};

TEST_F(WithModule, LoginReachesTheAccountsOfTheConf) {
    const struct {
        const char* user;
        const char* session;
        int result, error;
    } cases[] = {{"alice", "wrong", 0, 17}, {"carol", "s1", 0, 25}, {"bob", "s2", 0, 9}, {"alice", "s1", 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(m->VelomaFaxLogin(0, 0, c.user, c.session), c.result) << c.user;
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), c.error) << c.user;
    }
    m->VelomaFaxLogout();
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0) << "the unbind answers 0";
    int rc = 0;
    EXPECT_EQ(m_s->joblist("", "", 32, 1, &rc).nResultCode, 21) << "the logout ended the session";
}

TEST_F(WithModule, ResultsAndReceivedFaxesReachTheHostAsRecords) {
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "alice", "s1"), 1);
    std::string doc = m_state / "two.pdf";
    rt::WriteFile(doc, st::Pdf(2));
    tag_FAX_SUBMIT_RESULT r = Submit("a^0000000001|b^0311112222", 2, doc);
    ASSERT_EQ(r.nResultCode, 0);

    std::vector<uintptr_t> sends = Messages(kSendMsg, 2);
    ASSERT_EQ(sends.size(), 2u);
    // The busy line is retried once, so the results come in either order.
    rt::Guarded<tag_FAX_SEND_DETAIL_INFO> busy, sent;
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(sends[0], &busy.value), 1);
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(sends[1], &sent.value), 1);
    if (busy.value.nSubJobId == 2) std::swap(busy, sent);
    EXPECT_TRUE(busy.GuardsIntact() && sent.GuardsIntact());
    tag_FAX_SEND_DETAIL_INFO expected{};
    expected.nJobType = 1;
    expected.nJobId = r.nJobId;
    expected.nSubJobId = 2;
    strcpy(expected.szDestAddr, "0311112222");
    memcpy(expected.szStartTime, sent.value.szStartTime, sizeof expected.szStartTime);
    memcpy(expected.szEndTime, sent.value.szEndTime, sizeof expected.szEndTime);
    expected.nDuration = 40;
    expected.nPages = 2;
    expected.nFee = 20;
    std::string url = "http://dl.example.test/Orvane/mellanor.file.FileDownLoad?FILE_NAME=0311112222(" +
                      std::string(sent.value.szStartTime) + ").tiff&DOWN_FILE=job_" + std::to_string(r.nJobId) +
                      ".pdf";
    strcpy(expected.szRecvFile, url.c_str());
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
    Conf("delivery_delay_ms = 200\n");
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "alice", "s1"), 1);
    std::string doc = m_state / "a.txt";
    rt::WriteFile(doc, "page");
    ASSERT_EQ(Submit("a^0212345678|b^0212345679|c^0311112222", 3, doc).nResultCode, 0);
    m.Unload();  // frees the stand-in without a logout, as a host's unload does
    ASSERT_TRUE(Eventually([&] { return AllDelivered(3); })) << "the service delivered all the same";
    EndSession();
    EXPECT_TRUE(sink.Drain().empty()) << "with the module gone, its events were dropped";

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
    for (int i = 0; i < 20; ++i) dests += (i ? "|n" : "n") + std::to_string(i) + "^02123456" + std::to_string(10 + i);
    for (int round = 0; round < 8; ++round) {
        if (round) {
            ASSERT_TRUE(Eventually([&] { return AllDelivered(21 * round); }));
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
    EXPECT_TRUE(Eventually([&] { return AllDelivered(8 * 21); }));
}

}  // namespace
