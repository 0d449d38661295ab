// Every allocation of every operation fails in turn: the operation returns
// cleanly (0 with 3605 where it has a result, a dropped event in a callback),
// the host's memory is untouched, nothing leaks (LeakSanitizer), and the
// module stays usable. Each operation runs twice: with the log off, and with
// a log that tries to rotate after every line, so that every log line
// allocates too; a failing log line must never fail the operation.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/event_sink.h"
#include "tests/support/harness.h"

namespace {

using Arm = void (*)(long);
using Count = long (*)();

// One fresh module, double and sink for a single run, so damage from one injected failure cannot
// reach the next. The order of the members matters: arm and count are looked up in m, and m is
// unloaded before dir removes the files it uses.
struct Ctx {
    explicit Ctx(bool rotating) {
        if (rotating) RotatingLog();
    }
    rt::LibDir dir;
    rt::Module m{rt::JoinPath(rt::ExeDir(), "libRavoFaxFault.so")};
    rt::EventSink sink;
    // As used below, arm(n) makes the nth allocation from then on fail, arm(0) makes none fail,
    // and count() tells how many took place since arming. Both come from a separate build of the
    // module that exports them.
    Arm arm = reinterpret_cast<Arm>(m.lib().Symbol("ravofax_fault_arm"));
    Count count = reinterpret_cast<Count>(m.lib().Symbol("ravofax_fault_count"));
    TdControl& td() { return dir.control(); }
    void Init() { ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1); }
    void Login() {
        Init();
        // At 25 and 28 characters the ids are too long for std::string's inline buffer, so each
        // copy has to allocate and becomes a point of failure.
        ASSERT_EQ(m->VelomaFaxLogin(0, 0, "a-user-id-longer-than-sso", "a-session-id-longer-than-sso"), 1);
        m->VelomaFaxSendEvent(sink.wnd(), 0x8001);
        m->VelomaFaxRecvEvent(sink.wnd(), 0x8002);
    }
    // Calls the callback held in the double's control record, as the service would. Scenarios log
    // in before they use it.
    void FireSend() {
        td().send_cb("1", 10, 1, "01012345678", 0, "20261222100000", "20261222100100", 60, 1, 50, "F", "R");
    }
    void FireRecv() { td().recv_cb("5", 20, 2, "0212345678", 0, "20261222", "20261222", 1, 1, 0, 0, "IN", 3); }
    std::string LogPath() const { return rt::JoinPath(dir / "FAX_LOG", "SelmFax.log"); }
    // A full log whose generations are all directories that cannot move:
    // the rotation runs, and fails, after every line.
    void RotatingLog() {
        // The module has to run with its log on first, because WriteFile cannot create the FAX_LOG
        // folder. The exit then leaves the library uninitialised again, which the scenarios that
        // call Init themselves start from.
        Init();
        m->VelomaFaxDebug(1);
        m->VelomaFaxExit();
        rt::WriteFile(LogPath(), std::string(1048576, '.'));
        for (int g = 1; g <= 10; ++g) {
            std::string gen = LogPath() + "." + std::to_string(g);
            std::filesystem::create_directory(gen);
            // A file inside makes the directory non-empty, so it can be neither deleted by a plain
            // remove nor replaced by a rename.
            rt::WriteFile(rt::JoinPath(gen, "keep"), "x");
        }
    }
    // Whether the last log line reads `msg`: the log still writes.
    bool LastLogLineIs(const std::string& msg) const {
        // Compares the end of the raw file, since the filler of a rotating log would not pass
        // ParseLog. The "]: " before the text makes it match the whole message and not just its
        // ending.
        std::string log = rt::ReadFile(LogPath());
        std::string tail = "]: " + msg + "\r\n";
        return log.size() >= tail.size() && log.compare(log.size() - tail.size(), tail.size(), tail) == 0;
    }
    // An event either arrived whole (message and readable record) or was dropped without a trace.
    ::testing::AssertionResult EventWholeOrDropped(bool send) {
        // No message means dropped and is fine; one message must lead to a record that can be
        // read; two or more are a failure, as the caller fired a single event.
        auto posted = sink.Drain();
        if (posted.empty()) return ::testing::AssertionSuccess();
        if (posted.size() != 1) return ::testing::AssertionFailure() << posted.size() << " messages";
        uintptr_t pos = static_cast<uintptr_t>(posted[0].lparam);
        tag_FAX_SEND_DETAIL_INFO s;
        tag_FAX_RECV_DETAIL_INFO r;
        int ok = send ? m->VelomaFaxSendDetailInfo(pos, &s) : m->VelomaFaxRecvDetailInfo(pos, &r);
        return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "announced but not stored";
    }
};

// The three steps run in order on one Ctx: setup with no failure armed, run with one armed, again
// with none. The counting pass also uses run with nothing armed, so run must accept plain success
// and allocate the same way each time.
struct Scenario {
    const char* name;
    std::function<void(Ctx&)> setup;
    // Runs the operation and judges its outcome under an injected failure.
    std::function<::testing::AssertionResult(Ctx&)> run;
    // Runs it again without failures: the module must still work.
    std::function<::testing::AssertionResult(Ctx&)> again;
};

::testing::AssertionResult Is(bool ok, const char* what) {
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << what;
}

::testing::AssertionResult OkOrOutOfMemory(Ctx& c, int result) {
    // A result of 1 passes whatever failed on the way, because a lost log line may not spoil the
    // operation. Any other result needs the out-of-memory code.
    if (result == 1) return ::testing::AssertionSuccess();
    int code = c.m->VelomaFaxLastErrorCode();
    if (code == RAVOFAX_ERR_OUT_OF_MEMORY) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "result " << result << " with error " << code;
}

// As above, for an operation whose service call is its last step: once the
// service has accepted, nothing may turn that into a failure.
::testing::AssertionResult AcceptedOrNotSent(Ctx& c, int result, TdEntry entry) {
    // A host told 0 would try again, and a fax the service had already taken would go out twice.
    // The call count starts from the fresh double of this Ctx, so nonzero means this operation got
    // through.
    if (result == 0 && c.td().calls[entry].count != 0)
        return ::testing::AssertionFailure() << "the service accepted, the host was told 0 with error "
                                             << c.m->VelomaFaxLastErrorCode();
    return OkOrOutOfMemory(c, result);
}

// An operation on a job the service holds: the script answers 0.
Scenario JobCall(const char* name, TdEntry entry, int (*call)(const rt::Api&)) {
    // The lambdas capture by value, since they run long after JobCall has returned.
    return {name, [](Ctx& c) { c.Login(); },
            [entry, call](Ctx& c) { return AcceptedOrNotSent(c, call(c.m.api()), entry); },
            [call](Ctx& c) { return Is(call(c.m.api()) == 1, "the same call afterwards"); }};
}


// A list query whose answer holds two items: 1 with the array, or 0 with
// 3605 and the host's record as it was.
template <class List>
Scenario ListQuery(const char* name, TdEntry entry, int (*call)(const rt::Api&, List*)) {
    auto setup = [entry](Ctx& c) {
        c.Login();
        tag_FAX_LIST_RESULT& a = c.td().script[entry].list;
        a.nCount = 2;
        strcpy(a.szItem[0], "1^2^a");
        strcpy(a.szItem[1], "3^4^b");
    };
    auto run = [call](Ctx& c) {
        // The record is filled with 0xCC beforehand, so Untouched notices a single byte written by
        // a failed call.
        rt::Guarded<List> list;
        int r = call(c.m.api(), &list.value);
        if (r == 1) {
            c.m->VelomaFreeList(&list.value);
            // The count is read after the free, so this also requires VelomaFreeList to leave
            // nCount at 2.
            return Is(list.value.nCount == 2, "count");
        }
        if (!list.Untouched()) return ::testing::AssertionFailure() << "record written on failure";
        return OkOrOutOfMemory(c, r);
    };
    auto again = [call](Ctx& c) {
        // Zeroed first, so that the free below sees no array if the query failed.
        List list{};
        int r = call(c.m.api(), &list);
        c.m->VelomaFreeList(&list);
        return Is(r == 1 && list.nCount == 2, "list after a failed one");
    };
    return {name, setup, run, again};
}

// Overloads on the record type let StoredRecord<Rec> reach the matching export. In RemoveRecord
// the pointer does nothing but select the overload.
int CopyRecord(const rt::Api& m, uintptr_t pos, tag_FAX_SEND_DETAIL_INFO* r) { return m.VelomaFaxSendDetailInfo(pos, r); }
int CopyRecord(const rt::Api& m, uintptr_t pos, tag_FAX_RECV_DETAIL_INFO* r) { return m.VelomaFaxRecvDetailInfo(pos, r); }
void RemoveRecord(const rt::Api& m, uintptr_t pos, tag_FAX_SEND_DETAIL_INFO*) { m.VelomaFaxRmvSendDetail(pos); }
void RemoveRecord(const rt::Api& m, uintptr_t pos, tag_FAX_RECV_DETAIL_INFO*) { m.VelomaFaxRmvRecvDetail(pos); }

// One stored record read, removed and looked for again: neither touches the last error.
template <class Rec>
Scenario StoredRecord(const char* name, bool send) {
    auto fire = [send](Ctx& c) { send ? c.FireSend() : c.FireRecv(); };
    return {name,
            [fire](Ctx& c) {
                // The event is fired before arming, so the failures fall on the read and the
                // removal, not on the storing.
                c.Login();
                fire(c);
            },
            [](Ctx& c) {
                auto posted = c.sink.Drain();
                if (posted.size() != 1) return Is(false, "setup event");
                uintptr_t pos = static_cast<uintptr_t>(posted[0].lparam);
                rt::Guarded<Rec> r;
                // There is no out-of-memory allowance here: the read must return 1 whichever
                // allocation fails.
                if (CopyRecord(c.m.api(), pos, &r.value) != 1 || !r.GuardsIntact()) return Is(false, "read");
                RemoveRecord(c.m.api(), pos, &r.value);
                if (CopyRecord(c.m.api(), pos, &r.value) != 0) return Is(false, "still stored");
                // The setup leaves the last error at 1, and the second read, which returns 0, must
                // not replace it.
                return Is(c.m->VelomaFaxLastErrorCode() == 1, "the last error changed");
            },
            [fire](Ctx& c) {
                fire(c);
                return Is(c.sink.Drain().size() == 1, "event");
            }};
}

// Plain functions with fixed arguments, so JobCall and ListQuery can take them as function
// pointers.
int CallReSend(const rt::Api& m) { return m.VelomaFaxReSend(7, 1); }
int CallCancel(const rt::Api& m) { return m.VelomaFaxCancel(7, 1); }
int CallJobInfo(const rt::Api& m) { return m.VelomaFaxJobInfo(7, 1); }
int CallMbnInfo(const rt::Api& m) { return m.VelomaFaxMbnInfo(3); }
int CallConfig(const rt::Api& m) { return m.VelomaFaxConfig(1, "a@example.test", 1, "0101234567", 0, ""); }

int CallJobList(const rt::Api& m, tag_FAX_JOBID_LIST* l) { return m.VelomaFaxJobList(10, 1, "a", "b", l); }
int CallMbnNew(const rt::Api& m, tag_FAX_MBN_INFO_LIST* l) { return m.VelomaFaxMbnNew(10, 1, "a", "b", l); }
int CallMbnList(const rt::Api& m, tag_FAX_MBN_INFO_LIST* l) { return m.VelomaFaxMbnList(10, 1, 0, 0, l); }

std::vector<Scenario> Scenarios() {
    return {
        {"init", [](Ctx&) {}, [](Ctx& c) { return OkOrOutOfMemory(c, c.m->VelomaFaxInit(c.dir.path().c_str())); },
         [](Ctx& c) { return Is(c.m->VelomaFaxInit(c.dir.path().c_str()) == 1, "init"); }},
        {"login", [](Ctx& c) { c.Init(); },
         [](Ctx& c) {
             return AcceptedOrNotSent(
                 c, c.m->VelomaFaxLogin(1, 2, "a-user-id-longer-than-sso", "a-session-id-longer-than-sso"), TD_BIND);
         },
         [](Ctx& c) {
             // The failed run may have left the session open or closed; logging out first gives
             // the new login the same start either way.
             c.m->VelomaFaxLogout();
             return Is(c.m->VelomaFaxLogin(1, 2, "a-user-id-longer-than-sso", "a-session-id-longer-than-sso") == 1, "login");
         }},
        // Once the service has closed the session, the module's is closed too.
        {"logout", [](Ctx& c) { c.Login(); },
         [](Ctx& c) {
             c.m->VelomaFaxLogout();
             int code = c.m->VelomaFaxLastErrorCode();
             // Logout returns nothing, so the last error is the verdict. Out of memory is accepted
             // only if the service's unbind was not called, because a closed session must not be
             // reported as a failure.
             return Is(code == 0 || (code == RAVOFAX_ERR_OUT_OF_MEMORY && c.td().calls[TD_UNBIND].count == 0),
                       "logout error");
         },
         [](Ctx& c) {
             // If the failure came before the unbind, the session is still open and has to be
             // closed before the login.
             if (c.td().calls[TD_UNBIND].count == 0) c.m->VelomaFaxLogout();
             return Is(c.m->VelomaFaxLogin(0, 0, "u", "s") == 1, "login after logout");
         }},
        {"exit",
         [](Ctx& c) {
             c.Init();
             // Gives the exit a list entry to discard, so that a count of 0 afterwards proves
             // something.
             c.m->VelomaAddFaxNumber("a-name-longer-than-sso", "0212345678");
         },
         [](Ctx& c) {
             c.m->VelomaFaxExit();
             // Exit has no result either and is judged by its effect: library and list must both
             // be gone, whichever allocation failed.
             return Is(c.m->VelomaIsInit() == 0 && c.m->VelomaFaxGetNumberCount() == 0, "library or list kept");
         },
         [](Ctx& c) { return Is(c.m->VelomaFaxInit(c.dir.path().c_str()) == 1, "init after exit"); }},
        {"logout with stored events",
         [](Ctx& c) {
             c.Login();
             c.FireSend();
             c.FireRecv();
             // Takes the messages but leaves their records unread in the module, so the logout
             // meets records that are still stored.
             c.sink.Drain();
         },
         [](Ctx& c) {
             c.m->VelomaFaxLogout();
             int code = c.m->VelomaFaxLastErrorCode();
             return Is(code == 0 || code == RAVOFAX_ERR_OUT_OF_MEMORY, "logout error");
         },
         [](Ctx& c) {
             // When the first logout succeeded this is a second one in a row, and the login must
             // work after it all the same.
             c.m->VelomaFaxLogout();
             return Is(c.m->VelomaFaxLogin(0, 0, "u", "s") == 1, "login after logout");
         }},
        {"send result event", [](Ctx& c) { c.Login(); },
         [](Ctx& c) {
             c.FireSend();
             return c.EventWholeOrDropped(true);
         },
         [](Ctx& c) {
             c.FireSend();
             return Is(c.sink.Drain().size() == 1, "event after a dropped one");
         }},
        {"received fax event", [](Ctx& c) { c.Login(); },
         [](Ctx& c) {
             c.FireRecv();
             return c.EventWholeOrDropped(false);
         },
         [](Ctx& c) {
             c.FireRecv();
             return Is(c.sink.Drain().size() == 1, "event after a dropped one");
         }},
        // Switching the log again, failed or not, leaves it writing.
        {"log switch",
         [](Ctx& c) {
             c.Init();
             c.m->VelomaFaxDebug(1);
         },
         [](Ctx& c) {
             c.m->VelomaFaxDebug(1);
             c.m->VelomaFaxExit();
             // The exit's own line must be the last in the file, which shows that the log outlived
             // the failed switch.
             return Is(c.LastLogLineIs("[EXIT VELOMAFAX]"), "the log stopped writing");
         },
         [](Ctx& c) {
             c.m->VelomaFaxDebug(1);
             return Is(c.m->VelomaFaxInit(c.dir.path().c_str()) == 1, "init after debug");
         }},
        ListQuery<tag_FAX_JOBID_LIST>("job list", TD_JOBLIST, CallJobList),
        ListQuery<tag_FAX_MBN_INFO_LIST>("new received faxes", TD_MBNNEW, CallMbnNew),
        ListQuery<tag_FAX_MBN_INFO_LIST>("received faxes", TD_MBNLIST, CallMbnList),
        // The 17th entry grows both the entries and their index.
        {"add a destination",
         [](Ctx& c) {
             for (int i = 0; i < 16; ++i) c.m->VelomaAddFaxNumber("a-name-longer-than-sso", std::to_string(i).c_str());
         },
         [](Ctx& c) {
             int r = c.m->VelomaAddFaxNumber("a-name-longer-than-sso", "16");
             // The count must agree with the result: 17 after a 1, still 16 after a 0.
             if (c.m->VelomaFaxGetNumberCount() != 16 + r) return Is(false, "count");
             return OkOrOutOfMemory(c, r);
         },
         [](Ctx& c) {
             // Adding a number already present returns 0, so a 1 here would mean that the failed
             // growth lost the entry from the index.
             for (int i = 0; i < 16; ++i)
                 if (c.m->VelomaAddFaxNumber("a-name-longer-than-sso", std::to_string(i).c_str()) != 0)
                     return Is(false, "an entry lost from the index");
             return Is(c.m->VelomaAddFaxNumber("another", "17") == 1, "add");
         }},
        {"read the destinations",
         [](Ctx& c) {
             c.Login();
             c.m->VelomaAddFaxNumber("a", "1");
         },
         [](Ctx& c) {
             // The -7 and the null pointer are markers: a failed call must leave both, and the
             // free below then has no array to release.
             tag_FAX_DEST_ADDR_LIST list = {-7, nullptr};
             int r = c.m->VelomaGetFaxNumbers(&list);
             if (r == 0 && (list.nCount != -7 || list.pDestAddr)) return Is(false, "record written on failure");
             c.m->VelomaFreeList(&list);
             return OkOrOutOfMemory(c, r);
         },
         [](Ctx& c) {
             tag_FAX_DEST_ADDR_LIST list = {0, nullptr};
             bool ok = c.m->VelomaGetFaxNumbers(&list) == 1 && list.nCount == 1;
             c.m->VelomaFreeList(&list);
             return Is(ok, "read");
         }},
        {"send",
         [](Ctx& c) {
             c.Login();
             c.m->VelomaAddFaxNumber("a-name-longer-than-sso", "0212345678");
             c.m->VelomaAddFaxNumber("another-name-longer-than-sso", "0312345678");
             c.td().script[TD_SUBMIT].submit = {1, 2, 3, 4, 0};
         },
         [](Ctx& c) {
             int job = -1;
             int r = c.m->VelomaFaxSend(0, 0, 0, "s", "f", nullptr, &job, nullptr, nullptr);
             // job starts at -1, which the scripted answer does not contain, so any write by a
             // failed send shows.
             if (r == 0 && job != -1) return Is(false, "variable written on failure");
             return AcceptedOrNotSent(c, r, TD_SUBMIT);
         },
         [](Ctx& c) {
             return Is(c.m->VelomaFaxSend(0, 0, 0, "s", "f", nullptr, nullptr, nullptr, nullptr) == 1, "send");
         }},
        {"reserve",
         [](Ctx& c) {
             c.Login();
             c.m->VelomaAddFaxNumber("a-name-longer-than-sso", "0212345678");
             c.td().script[TD_SUBMIT].submit = {1, 2, 3, 4, 0};
         },
         [](Ctx& c) {
             rt::Guarded<int> job;
             int r = c.m->VelomaFaxReserve(0, 0, 0, "s", "f", "202612241200", nullptr, &job.value, nullptr, nullptr);
             if (r == 0 && !job.Untouched()) return Is(false, "variable written on failure");
             // 2 is the second number of the scripted answer {1, 2, 3, 4, 0}. The guards catch a
             // write wider than an int.
             if (r == 1 && (job.value != 2 || !job.GuardsIntact())) return Is(false, "job id");
             return AcceptedOrNotSent(c, r, TD_SUBMIT);
         },
         [](Ctx& c) {
             return Is(c.m->VelomaFaxReserve(0, 0, 0, "s", "f", "202612241200", nullptr, nullptr, nullptr, nullptr) == 1,
                       "reserve");
         }},
        JobCall("resend", TD_RESUBMIT, CallReSend),
        JobCall("cancel", TD_CANCEL, CallCancel),
        JobCall("job info", TD_STATUSD, CallJobInfo),
        JobCall("mailbox info", TD_MBNINFO, CallMbnInfo),
        JobCall("notification settings", TD_CONFIG, CallConfig),
        {"job status",
         [](Ctx& c) {
             c.Login();
             tag_FAX_JOBINFO_RESULT& a = c.td().script[TD_JOBINFO].jobinfo;
             a.nJobId = 7;
             strcpy(a.szText, "subject^20261222^3^2^1");
         },
         [](Ctx& c) {
             rt::Guarded<tag_FAX_JOB_STATUS_INFO> info;
             int r = c.m->VelomaFaxJobStatusInfo(7, &info.value);
             if (r == 0 && !info.Untouched()) return Is(false, "record written on failure");
             // The 1 in nErrorCnt is the last field of "subject^20261222^3^2^1", so the check
             // shows that the text was split to its end.
             if (r == 1 && (info.value.nJobId != 7 || info.value.nErrorCnt != 1 || !info.GuardsIntact()))
                 return Is(false, "record");
             return AcceptedOrNotSent(c, r, TD_JOBINFO);
         },
         [](Ctx& c) {
             tag_FAX_JOB_STATUS_INFO info;
             return Is(c.m->VelomaFaxJobStatusInfo(7, &info) == 1, "status");
         }},
        {"clear the destinations",
         [](Ctx& c) { c.m->VelomaAddFaxNumber("a-name-longer-than-sso", "0212345678"); },
         [](Ctx& c) {
             // Clearing may not fail at all, so an out-of-memory result is not accepted.
             return Is(c.m->VelomaClearFaxNumber() == 1 && c.m->VelomaFaxGetNumberCount() == 0, "cleared");
         },
         [](Ctx& c) { return Is(c.m->VelomaAddFaxNumber("a-name-longer-than-sso", "0212345678") == 1, "add"); }},
        // Stored records are read and removed whatever the log does.
        StoredRecord<tag_FAX_SEND_DETAIL_INFO>("read and remove a stored send result", true),
        StoredRecord<tag_FAX_RECV_DETAIL_INFO>("read and remove a stored received fax", false),
    };
}

// Works in two passes per scenario. The first runs it with nothing failing and counts its
// allocations, k; the second runs it k times, each on a new Ctx, failing the first, the second and
// so on. With k = 3 that makes four Ctx objects, and with k = 0 the second pass is empty.
void EveryAllocationOfEveryOperation(bool rotating) {
    for (const Scenario& s : Scenarios()) {
        SCOPED_TRACE(s.name);
        long k;
        {
            Ctx c(rotating);
            ASSERT_NE(c.arm, nullptr);
            s.setup(c);
            // Arming after the setup restarts the count, so k covers the operation alone.
            c.arm(0);
            ASSERT_TRUE(s.run(c));
            // Read before the block ends, because count points into the module that c unloads.
            k = c.count();
            std::printf("%s: %ld allocations\n", s.name, k);
        }
        for (long n = 1; n <= k; ++n) {
            SCOPED_TRACE(n);
            Ctx c(rotating);
            s.setup(c);
            c.arm(n);
            EXPECT_TRUE(s.run(c));
            // Disarmed before the retry, so that a failure there is lasting damage and not another
            // injected one.
            c.arm(0);
            EXPECT_TRUE(s.again(c));
        }
    }
}

TEST(AllocationFailure, EveryAllocationOfEveryOperation) { EveryAllocationOfEveryOperation(false); }
TEST(AllocationFailure, EveryAllocationOfEveryOperationWhileEveryLogLineRotates) {
    EveryAllocationOfEveryOperation(true);
}

}  // namespace
