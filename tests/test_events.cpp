// Send results and received faxes: the callbacks the library calls, the
// records they store, the messages they post, and the host's access to them.
#include <algorithm>

#include "tests/support/events_test.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Expected addresses are built on this prefix, so its host has to be the same one that kHostSet
// puts into the environment.
const std::string kUrl = "http://dl.example.test/Orvane/mellanor.file.FileDownLoad?FILE_NAME=";

// Read once at module start-up, so it is set before the first module loads.
const bool kHostSet = (rt::SetEnv("RAVOFAX_DOWNLOAD_HOST", "dl.example.test"), true);

// Defaults describe a fax to a landline with a file at the service; a test changes just the fields
// it is about. The members are bare pointers, so a string put here must live until Send has
// returned.
struct SendArgs {
    const char* jobType = "3";
    int job = 100, sub = 1;
    const char* dest = "0212345678";
    int ret = 0;
    const char* start = "20261222103000";
    const char* end = "20261222103100";
    int duration = 60, pages = 2, fee = 80;
    const char* down = "F001";
    const char* recvId = "R1";
};

// Same scheme as SendArgs for the other callback. The reserved argument sits between fee and down,
// and the records are expected to be the same whatever it holds.
struct RecvArgs {
    const char* mbn = "55";
    int job = 200, sub = 2;
    const char* sender = "0311234567";
    int ret = 0;
    const char* start = "20261222110000";
    const char* end = "20261222110200";
    int duration = 120, pages = 3, fee = 0;
    int reserved = 0;
    const char* down = "IN001";
    int msgId = 9;
};

class Events : public rt::EventsTest {
protected:
    TdControl& td() { return dir.control(); }
    // Calls the callback directly on the test's own thread, so its message can be looked for as
    // soon as this returns.
    int Send(const SendArgs& a) {
        return td().send_cb(a.jobType, a.job, a.sub, a.dest, a.ret, a.start, a.end, a.duration, a.pages, a.fee, a.down,
                            a.recvId);
    }
    int Recv(const RecvArgs& a) {
        return td().recv_cb(a.mbn, a.job, a.sub, a.sender, a.ret, a.start, a.end, a.duration, a.pages, a.fee,
                            a.reserved, a.down, a.msgId);
    }
    std::vector<std::string> Log() const { return rt::LogMessages(rt::JoinPath(dir / "FAX_LOG", "SelmFax.log")); }
};

// Builds the expected record. The values that the module derives (number of the job type, stored
// destination, download address) come in as parameters, so the test states them instead of
// computing them the way the module does.
tag_FAX_SEND_DETAIL_INFO SendRecord(const SendArgs& a, int jobType, const char* dest, const std::string& recvFile) {
    tag_FAX_SEND_DETAIL_INFO r;
    // The records are compared byte by byte, so the bytes after each string's end and between
    // fields must be zero here as well.
    memset(&r, 0, sizeof r);
    r.nJobType = jobType;
    r.nJobId = a.job;
    r.nSubJobId = a.sub;
    strcpy(r.szDestAddr, dest);
    r.nRetCode = a.ret;
    strcpy(r.szStartTime, a.start);
    strcpy(r.szEndTime, a.end);
    r.nDuration = a.duration;
    r.nPages = a.pages;
    r.nFee = a.fee;
    strcpy(r.szRecvFile, recvFile.c_str());
    strcpy(r.szRecvId, a.recvId ? a.recvId : "");
    return r;
}

struct SendCase {
    const char* what;
    SendArgs args;
    int jobType;
    const char* storedDest;
    std::string recvFile;
};

// Takes a plain function pointer, so the lambdas passed in cannot capture. They assign string
// literals, which stay valid after the returned copy outlives this call.
SendArgs With(void (*change)(SendArgs&)) {
    SendArgs a;
    change(a);
    return a;
}

TEST_F(Events, SendResultRecords) {
    const std::string d70(70, '7');
    const std::string d63(63, '7');
    // Each case changes one or two arguments and names what the record must hold. Escaping applies
    // to the address alone: "02 123&x=1" is stored unchanged as the destination but appears as
    // 02%20123%26x%3D1 in the address, while the parentheses around the start time stay as they
    // are. Bytes above 0x7F become upper-case hex, \xb0 giving %B0.
    const SendCase cases[] = {
        {"mobile destination gets .csd", With([](SendArgs& a) { a.dest = "01012345678"; }), 3, "01012345678",
         kUrl + "01012345678(20261222103000).csd&DOWN_FILE=F001"},
        {"seven characters from 010 are no mobile number", With([](SendArgs& a) { a.dest = "0101234"; }), 3, "0101234",
         kUrl + "0101234(20261222103000).tiff&DOWN_FILE=F001"},
        {"a landline gets .tiff", SendArgs(), 3, "0212345678", kUrl + "0212345678(20261222103000).tiff&DOWN_FILE=F001"},
        {"no file at the service, no address", With([](SendArgs& a) { a.down = nullptr; }), 3, "0212345678", ""},
        {"job type of digits and letters", With([](SendArgs& a) { a.jobType = "12ab"; }), 12, "0212345678",
         kUrl + "0212345678(20261222103000).tiff&DOWN_FILE=F001"},
        {"null job type and receive id", With([](SendArgs& a) { a.jobType = nullptr; a.recvId = nullptr; }), 0,
         "0212345678", kUrl + "0212345678(20261222103000).tiff&DOWN_FILE=F001"},
        {"query characters in the values are escaped",
         With([](SendArgs& a) { a.dest = "02 123&x=1"; a.down = "a b#c%d/\xb0\xa1"; }), 3, "02 123&x=1",
         kUrl + "02%20123%26x%3D1(20261222103000).tiff&DOWN_FILE=a%20b%23c%25d%2F%B0%A1"},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Send(c.args), 1);
        // The position travels in the posted message and is the only key the host has to the
        // record.
        uintptr_t pos = OnePosted(kSendMsg);
        ASSERT_NE(pos, 0u);
        rt::Guarded<tag_FAX_SEND_DETAIL_INFO> got;
        ASSERT_EQ(m->VelomaFaxSendDetailInfo(pos, &got.value), 1);
        EXPECT_TRUE(got.GuardsIntact());
        tag_FAX_SEND_DETAIL_INFO want = SendRecord(c.args, c.jobType, c.storedDest, c.recvFile);
        // Hex of the whole record also shows leftover bytes behind a string's terminator, which
        // comparing the strings would miss.
        EXPECT_EQ(rt::Hex(&got.value, sizeof want), rt::Hex(&want, sizeof want));
    }

    // A destination longer than its field is cut to 63 characters.
    SendArgs longDest;
    longDest.dest = d70.c_str();
    // Without a file the address stays empty, so this case concerns the destination field alone.
    longDest.down = nullptr;
    Send(longDest);
    tag_FAX_SEND_DETAIL_INFO got;
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(OnePosted(kSendMsg), &got), 1);
    EXPECT_EQ(std::string(got.szDestAddr), d63);
}

TEST_F(Events, DownloadAddressNeverOverrunsItsField) {
    // The 600 bytes escape to 1800 characters, far more than the address field takes.
    std::string down(600, '%');  // every byte escapes to three
    SendArgs a;
    a.down = down.c_str();
    Send(a);
    rt::Guarded<tag_FAX_SEND_DETAIL_INFO> got;
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(OnePosted(kSendMsg), &got.value), 1);
    // Bounded by the field size, so a missing terminator gives a length above 511 and a failed
    // check instead of a read past the field.
    std::string url(got.value.szRecvFile, strnlen(got.value.szRecvFile, sizeof got.value.szRecvFile));
    EXPECT_LE(url.size(), 511u);
    // The address up to DOWN_FILE= has 109 characters, and each escape adds three. A length of 511
    // leaves 402, which is 134 whole escapes; a cut inside one would change the remainder.
    EXPECT_EQ(url.size() % 3, (kUrl + "0212345678(20261222103000).tiff&DOWN_FILE=").size() % 3)
        << "cut at a whole escape";
    EXPECT_TRUE(got.GuardsIntact());
}

TEST_F(Events, ReceivedFaxRecords) {
    RecvArgs a;
    a.sender = "01099998888";  // a received fax is always TIFF, even from a mobile
    a.reserved = 12345;
    EXPECT_EQ(Recv(a), 1);
    rt::Guarded<tag_FAX_RECV_DETAIL_INFO> got;
    ASSERT_EQ(m->VelomaFaxRecvDetailInfo(OnePosted(kRecvMsg), &got.value), 1);
    tag_FAX_RECV_DETAIL_INFO want;
    // Whatever is not set below must come back as zero.
    memset(&want, 0, sizeof want);
    want.nMbnNo = 55;
    want.nJobId = 200;
    want.nSubJobId = 2;
    strcpy(want.szSndAddr, "01099998888");
    strcpy(want.szStartTime, "20261222110000");
    strcpy(want.szEndTime, "20261222110200");
    want.nDuration = 120;
    want.nPages = 3;
    strcpy(want.szRecvFile, (kUrl + "01099998888(20261222110000).tiff&DOWN_FILE=IN001").c_str());
    want.nMsgId = 9;
    EXPECT_EQ(rt::Hex(&got.value, sizeof want), rt::Hex(&want, sizeof want));
    EXPECT_TRUE(got.GuardsIntact());

    // The eleventh argument has no effect on the record.
    a.reserved = -1;
    Recv(a);
    tag_FAX_RECV_DETAIL_INFO again;
    ASSERT_EQ(m->VelomaFaxRecvDetailInfo(OnePosted(kRecvMsg), &again), 1);
    EXPECT_EQ(rt::Hex(&again, sizeof again), rt::Hex(&want, sizeof want));

    // A null mailbox number reads as 0, and a null file id leaves the address empty instead of
    // ending it after DOWN_FILE=.
    a.mbn = nullptr;
    a.down = nullptr;
    Recv(a);
    ASSERT_EQ(m->VelomaFaxRecvDetailInfo(OnePosted(kRecvMsg), &again), 1);
    EXPECT_EQ(again.nMbnNo, 0);
    EXPECT_STREQ(again.szRecvFile, "");
}

// A null window for one kind and message number 0 for the other each turn delivery off. The
// callbacks still answer 1, so the library sees no difference.
TEST_F(Events, UnregisteredKindsAreDroppedWithoutATrace) {
    // Logging must be on, or the missing log file below would prove nothing.
    m->VelomaFaxDebug(1);
    m->VelomaFaxSendEvent(nullptr, kSendMsg);
    m->VelomaFaxRecvEvent(sink.wnd(), 0);
    EXPECT_EQ(Send(SendArgs()), 1);
    EXPECT_EQ(Recv(RecvArgs()), 1);
    EXPECT_TRUE(sink.Drain().empty());
    EXPECT_FALSE(rt::Exists(rt::JoinPath(dir / "FAX_LOG", "SelmFax.log"))) << "not even a log line";
    // The second registration replaces the first.
    m->VelomaFaxSendEvent(sink.wnd(), kSendMsg + 5);
    Send(SendArgs());
    EXPECT_NE(OnePosted(kSendMsg + 5), 0u);
}

TEST_F(Events, TwoEventsTwoRecordsInArrivalOrderEvenAfterLogout) {
    // Logging out first shows that registrations and callbacks outlive the session: the two events
    // below are still stored and posted.
    m->VelomaFaxLogout();
    SendArgs first, second;
    second.job = 101;
    Send(first);
    Send(second);
    auto posted = sink.Drain();
    ASSERT_EQ(posted.size(), 2u);
    // Distinct positions matter because a message carries nothing else that tells the two records
    // apart.
    EXPECT_NE(posted[0].lparam, posted[1].lparam);
    tag_FAX_SEND_DETAIL_INFO r0, r1;
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(static_cast<uintptr_t>(posted[0].lparam), &r0), 1);
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(static_cast<uintptr_t>(posted[1].lparam), &r1), 1);
    EXPECT_EQ(r0.nJobId, 100);
    EXPECT_EQ(r1.nJobId, 101);
}

TEST_F(Events, SendEventLogBlock) {
    m->VelomaFaxDebug(1);
    SendArgs a;
    a.dest = "01012345678";
    Send(a);
    // Sixteen lines: a blank one, a rule, the title, twelve values and the closing rule. The
    // values are those stored in the record, so the address appears in its finished form.
    const std::vector<std::string> expected = {
        "",
        "===============================================",
        "[FAX SEND DETAIL] RECV",
        "[FAX SEND DETAIL] JOB TYPE   : 3",
        "[FAX SEND DETAIL] JOB ID     : 100",
        "[FAX SEND DETAIL] SUB JOB ID : 1",
        "[FAX SEND DETAIL] DEST ADDR  : 01012345678",
        "[FAX SEND DETAIL] RET CODE   : 0",
        "[FAX SEND DETAIL] START TIME : 20261222103000",
        "[FAX SEND DETAIL] END TIME   : 20261222103100",
        "[FAX SEND DETAIL] DURATION   : 60",
        "[FAX SEND DETAIL] PAGES      : 2",
        "[FAX SEND DETAIL] FEE        : 80",
        "[FAX SEND DETAIL] RECV FILE  : " + kUrl + "01012345678(20261222103000).csd&DOWN_FILE=F001",
        "[FAX SEND DETAIL] RECV ID    : R1",
        "===============================================",
    };
    // The log is compared as a whole, so neither switching debug on nor registering may add a line
    // of its own.
    EXPECT_EQ(Log(), expected);
    Recv(RecvArgs());
    std::vector<std::string> log = Log();
    // The received block is also 16 lines long and follows the first, so offset 2 is its title, 3
    // its first value and 14 its last.
    ASSERT_EQ(log.size(), expected.size() + 16);
    EXPECT_EQ(log[expected.size() + 2], "[FAX RECV DETAIL] RECV");
    EXPECT_EQ(log[expected.size() + 3], "[FAX RECV DETAIL] MBN NO      : 55");
    EXPECT_EQ(log[expected.size() + 13], "[FAX RECV DETAIL] RECV FILE   : " + kUrl +
                                             "0311234567(20261222110000).tiff&DOWN_FILE=IN001");
    EXPECT_EQ(log[expected.size() + 14], "[FAX RECV DETAIL] MSG ID      : 9");
}

TEST_F(Events, AccessByPosition) {
    m->VelomaFaxDebug(1);
    uintptr_t pos[3];
    for (int i = 0; i < 3; ++i) {
        SendArgs a;
        // Job ids 300 to 302 tell later which of the three records a position leads to.
        a.job = 300 + i;
        Send(a);
        // Fetched after each event, so pos[i] belongs to job 300 + i.
        pos[i] = OnePosted(kSendMsg);
    }
    Recv(RecvArgs());
    uintptr_t recvPos = OnePosted(kRecvMsg);

    // Refusals leave the caller's memory untouched.
    rt::Guarded<tag_FAX_SEND_DETAIL_INFO> s;
    rt::Guarded<tag_FAX_RECV_DETAIL_INFO> r;
    EXPECT_EQ(m->VelomaFaxSendDetailInfo(0, &s.value), 0);
    EXPECT_EQ(m->VelomaFaxSendDetailInfo(pos[0], nullptr), 0);
    EXPECT_EQ(m->VelomaFaxRecvDetailInfo(0, &r.value), 0);
    EXPECT_EQ(m->VelomaFaxSendDetailInfo(0xDEADBEEF, &s.value), 0) << "a forged position is only not found";
    // Has to come before the first successful read, which fills these same records.
    EXPECT_TRUE(s.Untouched());
    EXPECT_TRUE(r.Untouched());

    // Reading does not remove; the same bytes every time; exactly the record's size is written.
    rt::Guarded<tag_FAX_SEND_DETAIL_INFO> s2;
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(pos[1], &s.value), 1);
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(pos[1], &s2.value), 1);
    EXPECT_EQ(rt::Hex(&s.value, sizeof s.value), rt::Hex(&s2.value, sizeof s2.value));
    EXPECT_TRUE(s.GuardsIntact() && s2.GuardsIntact());
    ASSERT_EQ(m->VelomaFaxRecvDetailInfo(recvPos, &r.value), 1);
    EXPECT_TRUE(r.GuardsIntact());

    // A position of one list means nothing to the other.
    EXPECT_EQ(m->VelomaFaxSendDetailInfo(recvPos, &s2.value), 0);
    EXPECT_EQ(m->VelomaFaxRecvDetailInfo(pos[0], &r.value), 0);
    // A removal through the wrong list must do nothing; the two reads that follow prove both
    // records are still there.
    m->VelomaFaxRmvSendDetail(recvPos);
    m->VelomaFaxRmvRecvDetail(pos[2]);
    EXPECT_EQ(m->VelomaFaxRecvDetailInfo(recvPos, &r.value), 1);
    EXPECT_EQ(m->VelomaFaxSendDetailInfo(pos[2], &s.value), 1);

    // Removing the middle one leaves the others readable.
    m->VelomaFaxRmvSendDetail(pos[1]);
    m->VelomaFaxRmvSendDetail(pos[1]);  // again: nothing more happens
    m->VelomaFaxRmvSendDetail(0);
    EXPECT_EQ(m->VelomaFaxSendDetailInfo(pos[1], &s.value), 0);
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(pos[0], &s.value), 1);
    EXPECT_EQ(s.value.nJobId, 300);
    ASSERT_EQ(m->VelomaFaxSendDetailInfo(pos[2], &s.value), 1);
    EXPECT_EQ(s.value.nJobId, 302);

    // A logout voids every position of both lists.
    m->VelomaFaxLogout();
    EXPECT_EQ(m->VelomaFaxSendDetailInfo(pos[0], &s.value), 0);
    EXPECT_EQ(m->VelomaFaxRecvDetailInfo(recvPos, &r.value), 0);

    std::vector<std::string> log = Log();
    char removed[64];
    snprintf(removed, sizeof removed, "[ FAX RMV SEND DETAIL] POS : 0x%08x", static_cast<unsigned>(pos[1]));
    // The position was removed twice but is logged once, so a removal that finds nothing writes no
    // such line.
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(removed)), 1);
    // These counts add up the calls above. Two send reads had a null argument and one receive read
    // had position 0. Four send reads found nothing: the forged position, the receive position,
    // the removed record and the one after logout. Two receive reads found nothing: pos[0] and the
    // one after logout. A new refused read in this test changes them.
    EXPECT_EQ(std::count(log.begin(), log.end(), "[FAX GET SEND DETAIL INFO] POS OR SEND DETAIL INFO IS NULL"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "[FAX GET RECV DETAIL INFO] POS OR RECV DETAIL INFO IS NULL"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "[FAX GET SEND DETAIL] NOT FOUND SEND DETAIL INFO"), 4);
    EXPECT_EQ(std::count(log.begin(), log.end(), "[FAX GET RECV DETAIL] NOT FOUND RECV DETAIL INFO"), 2);
}

TEST_F(Events, PositionsAreNotReusedForLaterRecords) {
    Send(SendArgs());
    uintptr_t first = OnePosted(kSendMsg);
    // Removed before the next event, so that a position taken from a freed slot or address would
    // come back and show here.
    m->VelomaFaxRmvSendDetail(first);
    SendArgs later;
    later.job = 999;
    Send(later);
    uintptr_t second = OnePosted(kSendMsg);
    EXPECT_NE(first, second) << "a stale message cannot read a later record";
    tag_FAX_SEND_DETAIL_INFO r;
    EXPECT_EQ(m->VelomaFaxSendDetailInfo(first, &r), 0);
    // Positions stay within 32 bits even where uintptr_t is wider, which also lets the log print
    // them in eight hex digits without loss.
    EXPECT_LE(second, 0xFFFFFFFFu);
}

}  // namespace
