// The stand-in's store through its entry points: the move from the earlier
// release's files, damage, two services on one state directory, the inbox's
// refusals, the per-user folder, and a full or read-only disk.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "faxlib/state.h"
#include "faxlib/tests/standin.h"

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// A copy of the library of this program's own: other test programs write their lumio.conf meanwhile.
const bool kOwnCopy = (st::StandIn::Get("standin_store_tests"), true);

// The leading newline puts [demo] on a line of its own, whatever text comes before it in the
// configuration.
const std::string kLegacyAccounts =
    "\n[demo]\nuser_id = demo\nsession_id = demo-session\n\n[other]\nuser_id = other\nsession_id = other-session\n";

// rfind with position 0 can match at the very start only, so this is a prefix test that does not
// search the rest of the name.
std::vector<std::string> Named(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& f : rt::ListDir(dir))
        if (f.rfind(prefix, 0) == 0) out.push_back(f);
    return out;
}

// Counts every thread of the process, the test's own included, so a result means something only
// when compared with an earlier count.
int ThreadCount() {
#if defined(_WIN32)
    // A thread snapshot covers the whole system whatever process id is passed, hence the owner
    // check in the loop.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 e{};
    // Thread32First fails unless the structure's size is filled in first.
    e.dwSize = sizeof e;
    int n = 0;
    for (BOOL more = Thread32First(snap, &e); more; more = Thread32Next(snap, &e))
        if (e.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    CloseHandle(snap);
    return n;
#else
    // Linux keeps one directory per thread under /proc/self/task.
    return static_cast<int>(rt::ListDir("/proc/self/task").size());
#endif
}

// Fields count from 0 and the index is not checked, so it must exist in the item. In a job list
// item 0 is the job id, 1 the sub-job id, 3 the result, 8 the row's position in the whole list and
// 9 the list's total.
std::string Field(const char* item, int i) { return st::Fields(item, "^")[static_cast<size_t>(i)]; }

class Store : public st::Session {
protected:
    // The job list's items (job id, sub-job id, result) of every page.
    std::vector<std::string> AllJobs(const char* from = "", const char* to = "") {
        std::vector<std::string> out;
        // A page with fewer than 32 rows ends the walk. 83 rows come as 32, 32 and 19; a total of
        // exactly 64 costs a third, empty page. The limit in the stop test must stay equal to the
        // page size asked for.
        for (int page = 1;; ++page) {
            tag_FAX_LIST_RESULT r = JobList(32, page, from, to);
            EXPECT_EQ(r.nResultCode, 0);
            for (int i = 0; i < r.nCount; ++i)
                out.push_back(Field(r.szItem[i], 0) + "/" + Field(r.szItem[i], 1) + ":" + Field(r.szItem[i], 3));
            if (r.nCount < 32) return out;
        }
    }
    // Each row carries the total of the whole list, so a page of one row is enough. An empty list
    // has no row to read it from and counts as 0.
    int Total() {
        tag_FAX_LIST_RESULT r = JobList(1, 1);
        return r.nCount ? std::stoi(Field(r.szItem[0], 9)) : 0;
    }
    // The state directory as the earlier release left it, with no session bound.
    void LegacyState() {
        // The session ends first, so that no service is using the directory while its content is
        // replaced.
        Unbind();
        ForgetState();
        st::CopyTree(st::LegacyFixture(), m_state.path());
        m_s.WriteConf(st::Conf(m_state.path(), "", kLegacyAccounts));
    }
};

TEST_F(Store, TheEarlierReleasesStateMovesIntoTheStore) {
    LegacyState();
    ASSERT_EQ(Bind(0, "demo", "demo-session"), st::kBound);
    for (const char* f : {"jobs.json", "mailbox.json", "settings.json"}) {
        EXPECT_FALSE(rt::Exists(StatePath(f))) << f << " is read once";
        EXPECT_TRUE(rt::Exists(StatePath(std::string(f) + ".migrated"))) << f << " is kept for its owner";
    }
    EXPECT_NE(rt::ReadFile(StatePath("lumio.log"))
                  .find("jobs.json, mailbox.json and settings.json moved into lumio.db; the old files are kept as "
                        "<name>.migrated"),
              std::string::npos);

    tag_FAX_LIST_RESULT list = JobList();
    // Job 4 belongs to the account "other" and is looked up under that login at the end of this
    // test.
    ASSERT_EQ(list.nCount, 8) << "the other account's job is its own";
    // Texts are the CP949 bytes that were stored: subject and name of the first destination.
    EXPECT_EQ(std::string(list.szItem[0]),
              "1^1^\xB0\xDF\xC0\xFB\xBC\xAD 2025-001^0^20261224002050^\xC8\xAB\xB1\xE6\xB5\xBF^0212345678^20^1^8");
    std::vector<std::string> results;
    for (int i = 0; i < list.nCount; ++i) results.push_back(Field(list.szItem[i], 3));
    EXPECT_EQ(results, (std::vector<std::string>{"0", "51", "55", "0", "50", "56", "50", "0"}));
    int rc = 0;
    // The last three numbers of the text agree with the result codes: job 1 has four destinations,
    // two with result 0 and two with an error code, hence 4^2^2.
    tag_FAX_JOBINFO_RESULT one = m_s->jobinfo("demo", 1, &rc);
    EXPECT_EQ(one.nResultCnt, 4);
    EXPECT_EQ(std::string(one.szText), "\xB0\xDF\xC0\xFB\xBC\xAD 2025-001^20261224002050^4^2^2");
    EXPECT_EQ(std::string(m_s->jobinfo("demo", 2, &rc).szText), "later^20991231235900^2^0^1");

    tag_FAX_LIST_RESULT box = m_s->mbnlist(0, 0, 32, 1, &rc);
    ASSERT_EQ(box.nCount, 2);
    EXPECT_EQ(std::string(box.szItem[0]), "1^0299990000^0299990000^20261224002130^2^Y^1^2");
    EXPECT_EQ(std::string(box.szItem[1]), "2^025551234^0299990000^20261224002113^1^N^2^2");
    // The full list has both faxes, the list of new ones just the fax not opened yet, so the
    // opened mark must survive the move too.
    EXPECT_EQ(m_s->mbnnew("", "", 32, 1, &rc).nCount, 1);
    lumio::AccountState demo = st::StoredAccount(m_state.path(), "demo");
    EXPECT_EQ(demo.balance, 4920);
    EXPECT_TRUE(demo.mail.on);
    EXPECT_EQ(demo.mail.address, "me@example.com");
    EXPECT_EQ(demo.sms.address, "01012345678");
    EXPECT_FALSE(demo.mobile.on);
    EXPECT_EQ(st::StoredAccount(m_state.path(), "other").balance, 4990);

    // Ids go on where the files left them; the stored documents serve on.
    std::string doc = Doc("a.txt", "page");
    int result = 0;
    tag_FAX_SUBMIT_RESULT sent = m_s->submit(1, 1, 34, "demo", "demo-session", "s", 1, "", "", "", "", 0, 0, "", 1,
                                             "own^0311112222", "", "", 1, doc.c_str(), 0, 0, 0, &result);
    ASSERT_EQ(sent.nResultCode, 0);
    // Ids are shared by the accounts: the highest moved job id is 4, of the other account, so this
    // account's next job is 5.
    EXPECT_EQ(sent.nJobId, 5);
    // A fax sent to this number comes back to the same session as a received one. The old mailbox
    // ends at message 2, so this is message 3.
    EXPECT_EQ(st::Rec(0).WaitRecvs(1).at(0).msgId, 3);
    tag_FAX_SUBMIT_RESULT again = m_s->resubmit("demo", 1, 1, &rc);
    ASSERT_EQ(again.nResultCode, 0);
    EXPECT_EQ(again.nJobId, 6);
    EXPECT_EQ(again.nPages, 2);
    // A resubmitted job gets a document file under its own id; equal bytes show that the moved
    // job's document could still be read.
    EXPECT_EQ(rt::ReadFile(StatePath("documents/job_6.pdf")), rt::ReadFile(StatePath("documents/job_1.pdf")));
    m_s->unbind("demo", &rc);

    ASSERT_EQ(Bind(0, "other", "other-session"), st::kBound);
    tag_FAX_LIST_RESULT others = JobList();
    ASSERT_EQ(others.nCount, 1);
    EXPECT_EQ(Field(others.szItem[0], 0), "4");
    m_s->unbind("other", &rc);
#if !defined(_WIN32)
    struct stat info;
    ASSERT_EQ(stat(m_state.path().c_str(), &info), 0);
    // The mask 077 keeps the bits of group and others: 0755 would leave 055 and fail, 0700 leaves
    // 0.
    EXPECT_EQ(info.st_mode & 077, 0u) << "the folder of the earlier release was open to every local user";
#endif
}

TEST_F(Store, ADamagedStateFileIsSetAsideAndTheRestMovedAtTheNextLogin) {
    LegacyState();
    // The text begins as valid JSON and breaks inside the array, so the damage shows only when the
    // file is parsed to its end.
    const std::string damaged = "{\"next_msg_id\": 1, \"items\": [}";
    rt::WriteFile(StatePath("mailbox.json"), damaged);
    // Two logins are needed. This one finds the damage, renames the file and is refused; the next
    // one no longer meets the damaged file and moves what is left.
    EXPECT_EQ(Bind(0, "demo", "demo-session"), RAVOFAX_ERR_DATA_CHECK);
    // The name goes on after "corrupt-" with a part the test cannot predict, so the file is found
    // by its prefix and its full name is then expected in the log.
    std::vector<std::string> kept = Named(m_state.path(), "mailbox.json.corrupt-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(rt::ReadFile(StatePath(kept[0])), damaged);
    EXPECT_NE(rt::ReadFile(StatePath("lumio.log"))
                  .find("mailbox.json is damaged (not a whole JSON text): kept as " + kept[0] +
                        "; the service starts without it"),
              std::string::npos);
    EXPECT_TRUE(rt::Exists(StatePath("jobs.json"))) << "nothing is moved while a file is damaged";

    ASSERT_EQ(Bind(0, "demo", "demo-session"), st::kBound);
    EXPECT_EQ(AllJobs().size(), 8u);
    int rc = 0;
    EXPECT_EQ(m_s->mbnlist(0, 0, 32, 1, &rc).nCount, 0);
    // The received faxes' images of the earlier release are never overwritten.
    const std::string first = rt::ReadFile(StatePath("mailbox/fax_1.pdf"));
    rt::WriteFile(StatePath("inbox/0212345678_new.txt"), "new");
    EXPECT_EQ(st::Rec(0).WaitRecvs(1).at(0).file, "fax_3.txt");
    EXPECT_EQ(rt::ReadFile(StatePath("mailbox/fax_1.pdf")), first);
    m_s->unbind("demo", &rc);
}

TEST_F(Store, IdsGoOnAboveEveryStoredFileAfterADamagedDatabase) {
    std::string doc = Doc("a.txt", "the first");
    tag_FAX_SUBMIT_RESULT first = SendTo({"0212345678"}, doc);
    ASSERT_EQ(first.nResultCode, 0);
    // Waiting for the result leaves no delivery under way when the session ends and the database
    // is overwritten.
    st::Rec(0).WaitSends(1);
    Unbind();
    rt::WriteFile(StatePath("lumio.db"), "not a database at all");
    // As with a damaged JSON file, the first login reports the damage and the second starts
    // afresh.
    EXPECT_EQ(Bind(), RAVOFAX_ERR_DATA_CHECK);
    ASSERT_EQ(Bind(), st::kBound);
    // This document is a .txt like the first one, so a job id given out twice would write over the
    // very file that is read back below.
    tag_FAX_SUBMIT_RESULT next = SendTo({"0212345678"}, Doc("b.txt", "the second"));
    ASSERT_EQ(next.nResultCode, 0);
    EXPECT_GT(next.nJobId, first.nJobId);
    EXPECT_EQ(rt::ReadFile(StatePath("documents/job_" + std::to_string(first.nJobId) + ".txt")), "the first");
}

TEST_F(Store, TheFileOfADownloadAddressIsFoundByItsIdOnly) {
    std::string doc = Doc("two.pdf", st::Pdf(2));
    tag_FAX_SUBMIT_RESULT r = SendTo({"0311112222"}, doc);
    ASSERT_EQ(r.nResultCode, 0);
    const std::string job = "job_" + std::to_string(r.nJobId) + ".pdf";
    const std::string fax = st::Rec(0).WaitRecvs(1).at(0).file;
    // The test opens a store of its own on the directory while the session is still bound, because
    // the lookup is asked of the store directly and not through an entry point.
    lumio::Store store;
    ASSERT_EQ(store.Open(m_state.path(), {}), lumio::Store::Opened::Ok);
    lumio::StoredFile f;
    ASSERT_TRUE(store.FindDownload(job, f));
    EXPECT_EQ(f.path, rt::JoinPath(StatePath("documents"), job));
    EXPECT_EQ(f.type, "pdf");
    ASSERT_TRUE(store.FindDownload(fax, f));
    EXPECT_EQ(rt::ReadFile(f.path), st::Pdf(2));
    // Near misses of the valid name: the right id with another extension, an id never given out, a
    // path through the parent folder, a trailing slash, a missing id, a missing extension, an
    // empty name and a name that does not begin with job_.
    const std::string bad[] = {"job_" + std::to_string(r.nJobId) + ".tif",
                               "job_999.pdf",
                               "../" + job,
                               job + "/",
                               "job_.pdf",
                               "job_1",
                               "",
                               "doc-two.pdf"};
    // The range is evaluated before the loop's own variable comes into scope, so the second "bad"
    // is the array.
    for (const std::string& bad : bad) EXPECT_FALSE(store.FindDownload(bad, f)) << bad;
}

// Two services on one state directory, as two host processes have them: a
// second copy of the library is a service of its own.
TEST_F(Store, TwoServicesShareOneStateDirectory) {
    // Loading the same file twice would give the same module with the same globals; a copy in
    // another folder is loaded as a separate one. Its configuration names this session's state
    // directory, which is all the two have in common.
    std::string other = rt::JoinPath(rt::ExeDir(), "standin_store_second");
    st::CopyStandIn(other);
    rt::WriteFile(rt::JoinPath(other, "lumio.conf"), st::Conf(m_state.path()));
    rt::Lib lib(rt::JoinPath(other, "lumioCLIB.dll"));
    ASSERT_TRUE(lib.Loaded());
    const st::Api api = st::ApiOf(lib);
    int rc = 0;
    api.bind(0, "alice", 0, "s1", st::SendCb(1), st::RecvCb(1), &rc);
    ASSERT_EQ(rc, st::kBound);
    // Ends the second session on every way out, a failed ASSERT included. It is declared after lib
    // and so destroyed before it: the unbind runs while the library is still loaded.
    struct End {
        fn_x_unbind_t unbind;
        ~End() {
            int rc = 0;
            unbind("alice", &rc);
        }
    } end{api.unbind};

    // A result is reported to every session of the account, whichever service delivered it.
    std::string doc = Doc("a.txt", "page");
    tag_FAX_SUBMIT_RESULT r = SendTo({"0212345678", "0212345679", "0000000001"}, doc);
    ASSERT_EQ(r.nResultCode, 0);
    EXPECT_EQ(st::Rec(0).WaitSends(3).size(), 3u);
    EXPECT_EQ(st::Rec(1).WaitSends(3).size(), 3u);

    // Submissions at once through both: each stored once, under an id of its own, each charged.
    constexpr int kEach = 20;
    // One list for each submitting thread, so neither needs a lock. They are read together only
    // after the join.
    std::vector<int> ids[2];
    std::thread t([&] {
        for (int i = 0; i < kEach; ++i) {
            int result = 0;
            tag_FAX_SUBMIT_RESULT s = api.submit(1, 1, 34, "alice", "s1", "b", 1, "", "", "", "", 0, 0, "", 2,
                                                 "x^0212345678|y^0212345679", "", "", 1, doc.c_str(), 0, 0, 0,
                                                 &result);
            // A refusal is kept as its negated code instead of being asserted here. It then fails
            // the comparison after the join, which prints the code again. An ASSERT in the main
            // loop could return before the join, and destroying a thread that is still joinable
            // ends the program.
            ids[1].push_back(s.nResultCode == 0 ? s.nJobId : -s.nResultCode);
        }
    });
    for (int i = 0; i < kEach; ++i) {
        tag_FAX_SUBMIT_RESULT s = SendTo({"0212345678", "0212345679"}, doc);
        ids[0].push_back(s.nResultCode == 0 ? s.nJobId : -s.nResultCode);
    }
    t.join();
    std::set<int> distinct;
    for (const auto& list : ids)
        for (int id : list) {
            EXPECT_GT(id, r.nJobId) << "refused with " << -id;
            distinct.insert(id);
        }
    // 2 services with 20 jobs each give 40 ids; a smaller set means that both services gave out
    // the same id.
    EXPECT_EQ(distinct.size(), 2u * kEach);
    // 3 results of the first job, then 2 services x 20 jobs x 2 destinations = 80, together 83.
    const size_t results = 3 + 4 * kEach;
    for (int which : {0, 1}) {
        std::vector<st::SendEvent> got = st::Rec(which).WaitSends(results);
        // Counts the events by job and sub-job. 83 different keys show that no result is missing,
        // a count of 1 for each that none was reported twice.
        std::map<std::pair<int, int>, int> seen;
        for (const st::SendEvent& e : got) ++seen[{e.jobId, e.subJobId}];
        EXPECT_EQ(seen.size(), results) << "session " << which;
        for (const auto& [key, n] : seen) EXPECT_EQ(n, 1) << key.first << "/" << key.second;
    }
    EXPECT_EQ(Total(), static_cast<int>(results));
    EXPECT_EQ(AllJobs().size(), results);
    // Two destinations delivered, one busy (refunded): one page at 10 each.
    EXPECT_EQ(st::StoredAccount(m_state.path(), "alice").balance, 100000 - 10 * (2 + 4 * kEach));
}

TEST_F(Store, TheInboxRefusesWhatItCannotTakeAndGoesOn) {
    ASSERT_EQ(Rebind("inbox_max_bytes = 1000\n"), st::kBound);
    const std::string inbox = StatePath("inbox");
    std::string outside = Doc("outside.txt", "not for the mailbox");
    // One byte over the limit; a file of exactly 1000 bytes follows below, so both sides of the
    // limit are tried.
    rt::WriteFile(inbox + "/big.pdf", std::string(1001, 'x'));
    std::vector<std::string> refused = {"big.pdf"};
#if !defined(_WIN32)
    // Opening a pipe for reading blocks until somebody writes to it, so a service that simply
    // opened what it finds would hang here.
    ASSERT_EQ(mkfifo((inbox + "/pipe.pdf").c_str(), 0600), 0);
    ASSERT_EQ(symlink(outside.c_str(), (inbox + "/link.txt").c_str()), 0);
    // Following this link would mean reading a file that never ends.
    ASSERT_EQ(symlink("/dev/zero", (inbox + "/zero.txt").c_str()), 0);
    // A line break is legal in a file name and would split the log entry in two; the log is
    // expected to show "?" in its place.
    rt::WriteFile(inbox + "/two\nlines.pdf", std::string(1001, 'x'));
    // Kept in byte order after big.pdf, because the whole list is compared with a sorted directory
    // listing.
    refused.insert(refused.end(), {"link.txt", "pipe.pdf", "two\nlines.pdf", "zero.txt"});
#endif
    // The one acceptable file is written last, and its arrival is what the test waits for before
    // it looks at the folders.
    rt::WriteFile(inbox + "/0212345678_limit.txt", std::string(1000, 'y'));
    std::vector<st::RecvEvent> got = st::Rec(0).WaitRecvs(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].sender, "0212345678") << "a file of the limit's size is taken";
    EXPECT_EQ(rt::ReadFile(StatePath("mailbox/" + got[0].file)), std::string(1000, 'y'));

    // A directory listing has no promised order, so it is sorted before the comparison.
    std::vector<std::string> moved = rt::ListDir(inbox + "/rejected");
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, refused);
    // Both outcomes empty the inbox: taken files go to the mailbox, refused ones to the subfolder,
    // and only that subfolder stays.
    std::vector<std::string> left = rt::ListDir(inbox);
    EXPECT_EQ(left, std::vector<std::string>{"rejected"});
    std::string log = rt::ReadFile(StatePath("lumio.log"));
    EXPECT_NE(log.find("inbox/big.pdf is refused (larger than inbox_max_bytes, 1000 bytes): moved to "
                       "inbox/rejected/big.pdf"),
              std::string::npos)
        << log;
#if !defined(_WIN32)
    EXPECT_NE(log.find("inbox/link.txt is refused (a symbolic link, which is not followed)"), std::string::npos);
    EXPECT_NE(log.find("inbox/pipe.pdf is refused (not a regular file)"), std::string::npos);
    EXPECT_EQ(rt::ReadFile(outside), "not for the mailbox");
    EXPECT_NE(log.find("inbox/two?lines.pdf is refused"), std::string::npos) << "one line, whatever the name holds";
    EXPECT_EQ(log.find("\nlines.pdf"), std::string::npos);
#endif
    // The same name refused again goes beside the first.
    rt::WriteFile(inbox + "/big.pdf", std::string(2000, 'x'));
    rt::WriteFile(inbox + "/0212345678_after.txt", "after");
    ASSERT_EQ(st::Rec(0).WaitRecvs(2).size(), 2u);
    // The second file gets the suffix .2, so the first refused one is not overwritten.
    EXPECT_TRUE(rt::Exists(inbox + "/rejected/big.pdf.2"));
    // Two faxes in all, the one at the limit and this last one: no refused file was reported as
    // received.
    EXPECT_EQ(st::Rec(0).Recvs().size(), 2u);
}

TEST_F(Store, NoThreadOfTheStandInOutlivesItsSession) {
    Unbind();
    // Taken with no session bound, so threads that belong to the process itself are in every count
    // and cancel out.
    const int before = ThreadCount();
    ASSERT_EQ(Bind(), st::kBound);
    EXPECT_EQ(ThreadCount(), before + 1) << "the worker of the session";
    Unbind();
    // Checked at once, without waiting: the unbind must not return before the worker has ended.
    EXPECT_EQ(ThreadCount(), before) << "joined by the unbind";

    // A session ended from its own callback: the worker ends when the callback returns.
    ASSERT_EQ(Bind(), st::kBound);
    // -1 stands for "not returned yet", distinct from the 0 of a successful unbind. It is atomic
    // because the worker writes it while the test polls it.
    std::atomic<int> ended{-1};
    // Here the unbind runs on the worker itself, and a thread cannot join itself. The thread count
    // therefore drops some time later, which is why it is polled below.
    st::Rec(0).OnSend([&](const st::SendEvent&) {
        int rc = 0;
        m_s->unbind("alice", &rc);
        ended = rc;
    });
    ASSERT_EQ(SendTo({"0212345678"}, Doc("a.txt", "page")).nResultCode, 0);
    EXPECT_EQ(st::Rec(0).WaitSends(1).size(), 1u);
    EXPECT_TRUE(st::Eventually([&] { return ended == 0 && ThreadCount() == before; }));
    // The callback refers to a local variable and would unbind the next session as well, so it is
    // removed before the new login.
    st::Rec(0).OnSend(nullptr);
    ASSERT_EQ(Bind(), st::kBound) << "a new session after it";
    ASSERT_EQ(SendTo({"0212345678"}, Doc("b.txt", "page")).nResultCode, 0);
    // The recorder keeps the events of the earlier session: one from before and one from now make
    // 2.
    EXPECT_EQ(st::Rec(0).WaitSends(2).size(), 2u);
}

TEST_F(Store, JobListRangesAndTheNewFaxesPageByTheirOwnNumbers) {
    // Reserved jobs for times out of the order of their ids, between sends of today.
    const char* times[] = {"209506011200", "209001011200", "209812311200", "209203151200", "209706301200"};
    std::string doc = Doc("a.txt", "page");
    struct Item {
        int job, sub;
        std::string when;
    };
    // The expected list in the order of submission, which is the order of ids. Three rounds of 5
    // reserved jobs with 3 destinations and one immediate job give 3 x 16 = 48 rows.
    std::vector<Item> model;
    for (int round = 0; round < 3; ++round) {
        for (const char* t : times) {
            tag_FAX_SUBMIT_RESULT r = Submit("a^0212345678|b^0212345679|c^0212345670", 3, doc, 2, t);
            ASSERT_EQ(r.nResultCode, 0);
            for (int s = 1; s <= 3; ++s) model.push_back({r.nJobId, s, std::string(t) + "00"});
        }
        tag_FAX_SUBMIT_RESULT now = Submit("a^0000000007", 1, doc);
        ASSERT_EQ(now.nResultCode, 0);
        tag_FAX_JOBINFO_RESULT info;
        int rc = 0;
        // The service chooses the time of an immediate job, so it is read back from the second
        // field of the job's text.
        info = m_s->jobinfo("alice", now.nJobId, &rc);
        model.push_back({now.nJobId, 1, st::Fields(info.szText, "^")[1]});
    }
    const std::pair<const char*, const char*> ranges[] = {
        {"2092", ""}, {"20920101", ""}, {"", "20951231"}, {"20920101", "20971231"}, {"2099", "2099"}, {"", ""},
    };
    for (const auto& [from, to] : ranges) {
        if (strlen(from) == 4 || strlen(to) == 4) {
            // A date of four digits is refused with 35, on either side of the range.
            EXPECT_EQ(JobList(32, 1, from, to).nResultCode, 35);
            continue;
        }
        SCOPED_TRACE(std::string(from) + ".." + to);
        std::vector<std::string> want;
        // The times are digit strings of equal length, so comparing text compares time. A bound
        // covers its whole day: "20951231" becomes 20951231235959. From 20920101 to 20971231 three
        // of the five times match, giving 3 x 3 x 3 = 27 rows.
        for (const Item& i : model)
            if ((!*from || i.when >= std::string(from) + "000000") && (!*to || i.when <= std::string(to) + "235959"))
                want.push_back(std::to_string(i.job) + "/" + std::to_string(i.sub));
        const int lines = 4;
        // Rounded up: 27 rows at 4 a page give (27 + 3) / 4 = 7 pages, the last with 3 rows.
        const int pages = static_cast<int>((want.size() + lines - 1) / lines);
        // In order, then out of it, then past the end.
        std::vector<int> order;
        for (int p = 1; p <= pages; ++p) order.push_back(p);
        // Jumping back, repeating a page and going one past the end: a page must not depend on
        // which page was asked for before.
        for (int p : {pages, 1, 2, 2, pages + 1}) order.push_back(p);
        for (int page : order) {
            tag_FAX_LIST_RESULT r = JobList(lines, page, from, to);
            ASSERT_EQ(r.nResultCode, 0);
            size_t firstIndex = static_cast<size_t>(page - 1) * lines;
            // The inner min keeps the unsigned subtraction from wrapping. For 27 rows, page 8
            // starts at 28: 27 - 27 = 0 rows, where 27 - 28 would become a huge number and the
            // outer min would expect 4.
            ASSERT_EQ(static_cast<size_t>(r.nCount),
                      std::min<size_t>(lines, want.size() - std::min(want.size(), firstIndex)))
                << "page " << page;
            for (int i = 0; i < r.nCount; ++i) {
                EXPECT_EQ(Field(r.szItem[i], 0) + "/" + Field(r.szItem[i], 1), want[firstIndex + i]) << "page " << page;
                // Positions count from 1 over the whole range, not within the page: the first row
                // of page 2 is 5.
                EXPECT_EQ(Field(r.szItem[i], 8), std::to_string(firstIndex + i + 1));
                EXPECT_EQ(Field(r.szItem[i], 9), std::to_string(want.size()));
            }
        }
    }

    // The new faxes: opening some between pages moves the later ones up.
    const int kFaxes = 30;
    // Starting at 10 keeps the suffix at two digits, so the 30 names run from 0212345610 to
    // 0212345639.
    for (int i = 0; i < kFaxes; ++i) rt::WriteFile(StatePath("inbox/02123456" + std::to_string(10 + i) + ".txt"), "x");
    ASSERT_EQ(st::Rec(0).WaitRecvs(kFaxes).size(), static_cast<size_t>(kFaxes));
    std::vector<int> unopened;
    for (const st::RecvEvent& e : st::Rec(0).Recvs()) unopened.push_back(e.msgId);
    int rc = 0;
    // Compares one page of 7 with the model. An ASSERT in here leaves only the lambda; the test
    // itself goes on with the next page.
    auto check = [&](int page) {
        tag_FAX_LIST_RESULT r = m_s->mbnnew("", "", 7, page, &rc);
        ASSERT_EQ(r.nResultCode, 0);
        size_t first = static_cast<size_t>(page - 1) * 7;
        ASSERT_EQ(static_cast<size_t>(r.nCount),
                  std::min<size_t>(7, unopened.size() - std::min(unopened.size(), first)));
        for (int i = 0; i < r.nCount; ++i) {
            std::vector<std::string> f = st::Fields(r.szItem[i], "^-");
            EXPECT_EQ(f[0], std::to_string(unopened[first + i])) << "page " << page << " item " << i;
            EXPECT_EQ(f[6], std::to_string(first + i + 1));
            EXPECT_EQ(f[7], std::to_string(unopened.size()));
        }
    };
    check(1);
    check(2);
    // The later position goes first, so removing it does not shift the earlier one. 28 faxes
    // remain, exactly 4 pages of 7: page 3 now starts with the fax that was at index 16 instead of
    // 14, and pages 5 and 6 must be empty.
    for (int at : {12, 3}) {
        ASSERT_EQ(m_s->mbninfo(unopened[static_cast<size_t>(at)], &rc), 0);
        unopened.erase(unopened.begin() + at);
    }
    for (int page : {3, 4, 5, 1, 6}) check(page);
    // The date comes from a stored fax and not from the test's clock. The full list still counts
    // the two opened faxes, hence 30.
    std::string today = st::Fields(m_s->mbnlist(0, 0, 1, 1, &rc).szItem[0], "^-")[3].substr(0, 8);
    EXPECT_EQ(st::Fields(m_s->mbnlist(std::stoi(today), std::stoi(today), 32, 1, &rc).szItem[0], "^-")[7],
              std::to_string(kFaxes));
    // A 0 as the second date leaves the range open, and nothing has arrived from tomorrow on.
    EXPECT_EQ(m_s->mbnlist(std::stoi(today) + 1, 0, 32, 1, &rc).nCount, 0);
}

#if !defined(_WIN32)

bool IsRoot() { return geteuid() == 0; }

mode_t ModeOf(const std::string& path) {
    struct stat st;
    // 01000 lies outside the mask 0777, so a missing file can never match an expected mode.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
}

TEST_F(Store, StateIsTheOwnersAlone) {
    Unbind();
    rt::TempDir parent;
    // The folder does not exist yet, so its mode is the one the service gives it when creating it.
    const std::string dir = parent / "state";
    m_s.WriteConf(st::Conf(dir));
    ASSERT_EQ(Bind(), st::kBound);
    ASSERT_EQ(SendTo({"0311112222"}, Doc("a.pdf", st::Pdf(1))).nResultCode, 0);
    std::string fax = st::Rec(0).WaitRecvs(1).at(0).file;
    // With a limit of 0 even the one-byte file below is too large, which brings the rejected
    // folder into being.
    m_s.WriteConf(st::Conf(dir, "inbox_max_bytes = 0\n"));
    ASSERT_EQ(Bind(), st::kBound);
    rt::WriteFile(dir + "/inbox/huge.txt", "x");
    ASSERT_TRUE(st::Eventually([&] { return rt::Exists(dir + "/lumio.log"); }));
    for (const char* d : {"", "/inbox", "/mailbox", "/documents", "/inbox/rejected"})
        EXPECT_EQ(ModeOf(dir + d), 0700u) << d;
    // The -wal and -shm files belong to an open SQLite database and normally go when it is closed,
    // so they are checked before the unbind.
    const std::string files[] = {"/lumio.db", "/lumio.db-wal", "/lumio.db-shm", "/lumio.log", "/mailbox/" + fax};
    for (const std::string& f : files) EXPECT_EQ(ModeOf(dir + f), 0600u) << f;
    for (const std::string& f : rt::ListDir(dir + "/documents")) EXPECT_EQ(ModeOf(dir + "/documents/" + f), 0600u) << f;
    // The local folder is removed when the test body ends, so the session has to let go of it
    // here.
    Unbind();
}

// A tmpfs mounted over a folder of the test's own, for a full or read-only
// disk; only root may mount, so the tests that need one skip otherwise.
class Tmpfs {
public:
    Tmpfs(const std::string& dir, size_t bytes) : m_dir(dir), m_options("size=" + std::to_string(bytes)) {
        // The folder is made even when no mount follows, because a caller may go on with it as a
        // plain directory.
        fs::create_directories(dir);
        m_ok = IsRoot() && mount("tmpfs", dir.c_str(), "tmpfs", 0, (m_options + ",mode=0700").c_str()) == 0;
    }
    ~Tmpfs() {
        // A detached unmount succeeds even while a file on the disk is still open.
        if (m_ok) umount2(m_dir.c_str(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    bool ReadOnly(bool ro) {
        // A remount replaces the flags, so passing 0 makes the disk writable again.
        return mount(nullptr, m_dir.c_str(), nullptr, MS_REMOUNT | (ro ? MS_RDONLY : 0), m_options.c_str()) == 0;
    }

private:
    std::string m_dir, m_options;
    bool m_ok = false;
};

TEST_F(Store, AFullDiskFailsTheOperationAndChangesNothing) {
    rt::TempDir parent;
    // Declared after parent and so destroyed before it: the disk is unmounted before the folder
    // under it is removed.
    Tmpfs disk(parent / "disk", 2 << 20);
    if (!disk.ok()) GTEST_SKIP() << "mounting a small disk needs root";
    const std::string dir = parent / "disk/state";
    Unbind();
    // A delivery delay of one hour keeps results out of the test, so the list and the balance
    // change through its own calls only.
    m_s.WriteConf(st::Conf(dir, "delivery_delay_ms = 3600000\n"));
    ASSERT_EQ(Bind(), st::kBound);
    std::string doc = Doc("three.tif", st::Tiff(3));
    tag_FAX_SUBMIT_RESULT reserved = Submit("a^0212345678|b^0212345679", 2, doc, 2, "209912312359");
    ASSERT_EQ(reserved.nResultCode, 0);

    // Filled to the brim, then given back a little more for each try.
    std::string filler = parent / "disk/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    std::string block(65536, 'f');
    off_t size = 0;
    // Short writes count with what they wrote, and the first failing write ends the loop, so size
    // is what really fitted on the disk.
    for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) size += n;
    int accepted = 0, refused = 0;
    for (off_t room : {0, 2048, 4096, 8192, 12288, 16384, 24576, 32768, 49152, 65536, 98304, 131072}) {
        SCOPED_TRACE(room);
        ASSERT_EQ(ftruncate(fd, std::max<off_t>(size - room, 0)), 0);
        const int total = Total();
        const int balance = st::StoredAccount(dir, "alice").balance;
        const size_t documents = rt::ListDir(dir + "/documents").size();
        tag_FAX_SUBMIT_RESULT r = SendTo({"0212345678"}, doc);
        int rc = 0;
        // Cancels the second destination only. This can succeed once; in later rounds there is
        // nothing left to cancel and the no-data code is accepted.
        int cancel = m_s->cancel(reserved.nJobId, 2, &rc);
        if (r.nResultCode == 0) {
            ++accepted;
            EXPECT_EQ(Total(), total + 1);
            // 3 pages at 10 cost 30, and cancelling one reserved destination of the same document
            // gives 30 back. From 99940, a send and a cancel that both succeed end at 99940 again.
            EXPECT_EQ(st::StoredAccount(dir, "alice").balance, balance - 30 + (cancel == 0 ? 30 : 0));
        } else {
            ++refused;
            EXPECT_EQ(r.nResultCode, RAVOFAX_ERR_RESOURCES);
            EXPECT_EQ(Total(), total) << "a refused job is not kept";
            EXPECT_EQ(rt::ListDir(dir + "/documents").size(), documents) << "nor its document";
            // A refused send costs nothing, but the cancel is a separate operation and may still
            // have gone through with its refund.
            EXPECT_EQ(st::StoredAccount(dir, "alice").balance, balance + (cancel == 0 ? 30 : 0));
        }
        EXPECT_TRUE(cancel == 0 || cancel == RAVOFAX_ERR_RESOURCES || cancel == RAVOFAX_ERR_NO_DATA) << cancel;
        int config = m_s->config(1, "a@b.example", 0, "", 0, "", &rc);
        EXPECT_TRUE(config == 0 || config == RAVOFAX_ERR_RESOURCES) << config;
        Unbind();  // a new session on the full disk: bound, or refused with 22
        int bound = Bind();
        EXPECT_TRUE(bound == 1 || bound == RAVOFAX_ERR_RESOURCES) << bound;
        if (bound != 1) {
            // The next round needs a session, so the filler is emptied for the login.
            ASSERT_EQ(ftruncate(fd, 0), 0);
            ASSERT_EQ(Bind(), st::kBound);
            ASSERT_EQ(ftruncate(fd, std::max<off_t>(size - room, 0)), 0);
        }
    }
    // Both outcomes must occur, or the loop would pass without having tested one of them.
    EXPECT_GT(refused, 0) << "the disk never filled";
    EXPECT_GT(accepted, 0) << "the disk never had room";
    close(fd);
    fs::remove(filler);
    ASSERT_EQ(Rebind(""), st::kBound);
    tag_FAX_SUBMIT_RESULT last = SendTo({"0212345678"}, doc);
    EXPECT_EQ(last.nResultCode, 0) << "the disk has room again";
    EXPECT_EQ(st::Rec(0).WaitSends(1).at(0).jobId, last.nJobId);
    Unbind();
}

TEST_F(Store, AReadOnlyStateDirectoryFailsTheLoginAndChangesNothing) {
    rt::TempDir parent;
    Tmpfs disk(parent / "disk", 8 << 20);
    // Root gets a disk that can be remounted read-only; any other user gets a plain folder whose
    // permissions are taken away.
    const std::string dir = disk.ok() ? parent / "disk/state" : parent / "state";
    if (!disk.ok() && IsRoot()) GTEST_SKIP() << "root writes through permissions, and no disk could be mounted";
    Unbind();
    m_s.WriteConf(st::Conf(dir));
    ASSERT_EQ(Bind(), st::kBound);
    tag_FAX_SUBMIT_RESULT reserved = Submit("a^0212345678", 1, Doc("a.txt", "page"), 2, "209912312359");
    ASSERT_EQ(reserved.nResultCode, 0);
    Unbind();
    // Collected once, after the unbind, so that the same paths are changed and later restored.
    std::vector<std::string> everything;
    for (const auto& e : fs::recursive_directory_iterator(dir)) everything.push_back(e.path().string());
    auto readOnly = [&](bool ro) {
        if (disk.ok()) return disk.ReadOnly(ro);
        // Folders keep their search bit at 0500, so the paths below them can still be reached when
        // the modes are put back.
        for (const std::string& p : everything)
            chmod(p.c_str(), fs::is_directory(p) ? (ro ? 0500 : 0700) : (ro ? 0400 : 0600));
        return chmod(dir.c_str(), ro ? 0500 : 0700) == 0;
    };
    ASSERT_TRUE(readOnly(true));
    EXPECT_EQ(Bind(), RAVOFAX_ERR_RESOURCES);
    ASSERT_TRUE(readOnly(false));
    ASSERT_EQ(Bind(), st::kBound);
    int rc = 0;
    EXPECT_EQ(Field(JobList().szItem[0], 3), "50") << "still waiting for its time";
    // A reserved job is paid for when it is submitted: one page to one destination costs 10, and
    // the failed login took nothing more.
    EXPECT_EQ(st::StoredAccount(dir, "alice").balance, 100000 - 10);
    EXPECT_EQ(m_s->cancel(reserved.nJobId, 0, &rc), 0);
    Unbind();
}

TEST(Fallback, AStandInWhoseFolderCannotBeWrittenKeepsItsStatePerUser) {
    rt::TempDir parent;
    const std::string dir = rt::JoinPath(rt::ExeDir(), "standin_store_readonly");
    Tmpfs disk(dir, 64 << 20);
    if (!disk.ok() && IsRoot()) GTEST_SKIP() << "root writes through permissions, and no disk could be mounted";
    st::StandIn::Get();  // points the per-user folder into the build tree
    // A log left by an earlier run would hold the note already and spoil the count at the end.
    fs::remove_all(st::UserStateDir());
    st::CopyStandIn(dir);
    // The relative path is taken from the library's folder, as the checks below show. All files
    // must be in place before the folder becomes read-only.
    rt::WriteFile(rt::JoinPath(dir, "lumio.conf"), st::Conf("lumio_state"));
    ASSERT_TRUE(disk.ok() ? disk.ReadOnly(true) : chmod(dir.c_str(), 0555) == 0);
    // Gives the plain folder its write permission back on every way out, so a later run can fill
    // it again. It refers to disk and is destroyed before it.
    struct Writable {
        Tmpfs& disk;
        std::string dir;
        ~Writable() {
            if (!disk.ok()) chmod(dir.c_str(), 0755);
        }
    } writable{disk, dir};
    rt::Lib lib(rt::JoinPath(dir, "lumioCLIB.dll"));
    ASSERT_TRUE(lib.Loaded());
    const st::Api api = st::ApiOf(lib);
    int rc = 0;
    // The second login meets the same unwritable folder and must not add the note again.
    for (int login = 0; login < 2; ++login) {
        api.bind(0, "alice", 0, "s1", st::SendCb(1), st::RecvCb(1), &rc);
        ASSERT_EQ(rc, st::kBound);
        api.unbind("alice", &rc);
    }
    EXPECT_FALSE(rt::Exists(rt::JoinPath(dir, "lumio_state")));
    EXPECT_TRUE(rt::Exists(rt::JoinPath(st::UserStateDir(), "lumio.db")));
    std::string log = rt::ReadFile(rt::JoinPath(st::UserStateDir(), "lumio.log"));
    const std::string note = "the state directory " + rt::JoinPath(dir, "lumio_state") +
                             " cannot be written: the state is kept in " + st::UserStateDir();
    EXPECT_NE(log.find(note), std::string::npos) << log;
    // The first and the last occurrence are the same one. The check before it is needed, as both
    // searches would also agree on a missing note.
    EXPECT_EQ(log.find(note), log.rfind(note)) << "said once, when the folder is first used";
}

#endif

}  // namespace
