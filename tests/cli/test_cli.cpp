// The built ravofax program, run as its own process against the stand-in in
// a library directory of the test's own, the way people and scripts run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <ctime>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/cli/child.h"
#include "tests/support/harness.h"

using clitest::Child;
using clitest::Result;
using nlohmann::json;

namespace {

const std::string kUser = "tester";
const std::string kSession = "s3cret-session-4711";
const std::string kOwnNumber = "0299990000";
// The stand-in's outcome numbers (faxlib/README.md); any other number succeeds.
const std::string kBusy = "0000000001";
const std::string kInvalid = "0000000003";
const std::string kPartial = "0000000005";
const std::string kRetrySucceeds = "0000000006";
const std::string kNeverCompletes = "0000000007";

// "홍길동" and "김철수" in UTF-8, as the terminal shows them.
const std::string kHong = "\xED\x99\x8D\xEA\xB8\xB8\xEB\x8F\x99";
const std::string kKim = "\xEA\xB9\x80\xEC\xB2\xA0\xEC\x88\x98";

std::string Program() {
#if defined(_WIN32)
    return rt::JoinPath(rt::ExeDir(), "ravofax.exe");
#else
    return rt::JoinPath(rt::ExeDir(), "ravofax");
#endif
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> out;
    for (const std::string& line : Lines(text)) out.push_back(json::parse(line));  // throws on a line that is not JSON
    return out;
}

std::vector<json> OfType(const std::vector<json>& records, const std::string& type) {
    std::vector<json> out;
    for (const json& j : records)
        if (j.value("type", "") == type) out.push_back(j);
    return out;
}

// Columns a terminal gives the text, for checking that tables line up.
int Columns(const std::string& s) {
    int w = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;
        w += c >= 0xE0 ? 2 : 1;  // every non-ASCII text of these tests is Hangul
    }
    return w;
}

// The row of a table whose cells include `cell`, split at runs of two blanks.
std::vector<std::string> Row(const std::string& table, const std::string& cell) {
    for (const std::string& line : Lines(table)) {
        std::vector<std::string> cells;
        size_t i = 0;
        while (i < line.size()) {
            size_t j = line.find("  ", i);
            if (j == std::string::npos) j = line.size();
            if (j > i) cells.push_back(line.substr(i, j - i));
            i = j;
            while (i < line.size() && line[i] == ' ') ++i;
        }
        for (const std::string& c : cells)
            if (c == cell) return cells;
    }
    return {};
}

int JobIdOf(const std::string& out) {
    std::smatch m;
    const std::regex re("job ([0-9]+) (accepted|reserved)");
    return std::regex_search(out, m, re) ? std::stoi(m[1]) : -1;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "lib");
        rt::CopyOver(rt::JoinPath(rt::JoinPath(rt::ExeDir(), "standin"), "lumioCLIB.dll"), Lib() + Sep() + "lumioCLIB.dll");
        WriteConf("");
        rt::WriteFile(m_dir / "doc.txt", "RavoFax test page\n");
    }

    static std::string Sep() {
#if defined(_WIN32)
        return "\\";
#else
        return "/";
#endif
    }
    std::string Lib() const { return m_dir / "lib"; }
    std::string Doc() const { return m_dir / "doc.txt"; }
    std::string State() const { return m_dir / "state"; }

    // Quick deliveries, reserved jobs at once; `extra` adds [service] keys.
    void WriteConf(const std::string& extra) {
        rt::WriteFile(Lib() + Sep() + "lumio.conf",
                      "[service]\n"
                      "state_dir = " + State() + "\n"
                      "own_number = " + kOwnNumber + "\n"
                      "delivery_delay_ms = 20\n"
                      "retry_delay_ms = 20\n"
                      "inbox_poll_ms = 50\n"
                      "reserve_immediate = true\n" +
                          extra +
                          "\n[tester]\n"
                          "user_id = " + kUser + "\n"
                          "session_id = " + kSession + "\n");
    }

    std::map<std::string, std::string> Env() const {
        return {{"RAVOFAX_USER", kUser}, {"RAVOFAX_SESSION", kSession}};
    }

    // The program with --lib of the test and the account in the environment.
    Result Ravofax(std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"--lib", Lib()});
        return clitest::Run(Program(), args, Env());
    }

    rt::TempDir m_dir;
};

TEST_F(Cli, SendWaitReportsEveryDestinationAndSaysWhetherAllArrived) {
    Result r = Ravofax({"send", "--file", Doc(), "--subject", "outcomes", "--wait",      //
                        "--to", kHong + "=02-1234-5678", "--to", "Busy=" + kBusy,         //
                        "--to", kKim + "=" + kPartial, "--to", "Retry=" + kRetrySucceeds,  //
                        "--to", "Bad=" + kInvalid, "--to", "Busy=" + kBusy});
    EXPECT_EQ(r.exit, 4) << r.err;
    EXPECT_NE(r.err.find("duplicate destination skipped: Busy=" + kBusy), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("5 destinations"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 of 5 delivered, 3 failed, 0 pending"), std::string::npos) << r.out;

    struct Expect {
        std::string name, number, result;
    } rows[] = {
        {kHong, "0212345678", "delivered"},      {"Busy", kBusy, "failed: code 51"},
        {kKim, kPartial, "failed: code 55"},     {"Retry", kRetrySucceeds, "delivered"},
        {"Bad", kInvalid, "failed: code 53"},
    };
    for (const Expect& e : rows) {
        std::vector<std::string> cells = Row(r.out, e.number);
        ASSERT_GE(cells.size(), 4u) << e.number << "\n" << r.out;
        EXPECT_EQ(cells[0], e.name);
        EXPECT_EQ(cells[3], e.result) << e.number;
    }
    // One page sent of one for the others; the document here has one page.
    EXPECT_EQ(Row(r.out, "0212345678")[4], "1/1");

    // Korean names take two columns a character: the numbers still line up.
    std::vector<int> numberColumn;
    for (const std::string& line : Lines(r.out)) {
        for (const Expect& e : rows) {
            const size_t at = line.find(e.number);
            if (at != std::string::npos) numberColumn.push_back(Columns(line.substr(0, at)));
        }
    }
    ASSERT_EQ(numberColumn.size(), 5u);
    for (int c : numberColumn) EXPECT_EQ(c, numberColumn[0]);

    Result ok = Ravofax({"send", "--file", Doc(), "--wait", "--to", "A=0311112222", "--to", "B=0311113333"});
    EXPECT_EQ(ok.exit, 0) << ok.err;
    EXPECT_NE(ok.out.find("2 of 2 delivered"), std::string::npos) << ok.out;
}

TEST_F(Cli, ASendResultDeliveredTwiceCountsOnce) {
    WriteConf("duplicate_results = true\n");
    // Two names at one number: each must get its own sub-job's result.
    Result r = Ravofax({"--json", "send", "--file", Doc(), "--wait", "--to", "A=0311112222", "--to", "A2=0311112222",
                        "--to", "B=" + kBusy});
    EXPECT_EQ(r.exit, 4) << r.err;
    std::vector<json> records = JsonLines(r.out);
    std::vector<json> results = OfType(records, "result");
    ASSERT_EQ(results.size(), 3u);
    std::set<int> subs;
    for (const json& res : results) subs.insert(res["sub_job_id"].get<int>());
    EXPECT_EQ(subs.size(), 3u);
    const json summary = OfType(records, "summary").at(0);
    EXPECT_EQ(summary["delivered"], 2);
    EXPECT_EQ(summary["failed"], 1);
}

TEST_F(Cli, ReserveGoesOutAtItsTime) {
    // The last minute of next year; the stand-in here fires reserved jobs at once.
    const std::time_t now = std::time(nullptr);
    const std::string year = std::to_string(std::localtime(&now)->tm_year + 1900 + 1);
    Result r = Ravofax({"send", "--file", Doc(), "--to", "A=0311112222", "--at", year + "12312359", "--wait"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("reserved for " + year + "-12-31 23:59"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 of 1 delivered"), std::string::npos) << r.out;

    Result jobs = Ravofax({"--json", "jobs"});
    ASSERT_EQ(jobs.exit, 0) << jobs.err;
    EXPECT_EQ(OfType(JsonLines(jobs.out), "job").size(), 1u);
}

TEST_F(Cli, JobsAndInboxPageThroughEverything) {
    // 40 faxes to the account's own number: 40 sub-jobs and 40 received faxes.
    std::vector<std::string> args{"send", "--file", Doc(), "--wait", "--json"};
    for (int i = 0; i < 40; ++i) args.insert(args.end(), {"--to", "self" + std::to_string(i) + "=" + kOwnNumber});
    Result sent = Ravofax(args);
    ASSERT_EQ(sent.exit, 0) << sent.err << sent.out;

    Result page = Ravofax({"jobs", "--lines", "32"});
    ASSERT_EQ(page.exit, 0) << page.err;
    EXPECT_NE(page.out.find("32 of 40 jobs"), std::string::npos) << page.out;
    Result all = Ravofax({"--json", "jobs", "--lines", "32", "--all"});
    ASSERT_EQ(all.exit, 0) << all.err;
    std::vector<json> jobs = OfType(JsonLines(all.out), "job");
    ASSERT_EQ(jobs.size(), 40u);
    std::set<int> subs;
    for (const json& j : jobs) subs.insert(j["sub_job_id"].get<int>());
    EXPECT_EQ(subs.size(), 40u) << "no item twice across pages";

    // The deliveries reach the mailbox as they finish; all are final by now.
    Result inbox = Ravofax({"--json", "inbox", "--all", "--lines", "32"});
    ASSERT_EQ(inbox.exit, 0) << inbox.err;
    std::vector<json> faxes = OfType(JsonLines(inbox.out), "fax");
    ASSERT_EQ(faxes.size(), 40u);
    for (const json& f : faxes) EXPECT_FALSE(f["read"].get<bool>());

    const int mbn = faxes[0]["mbn"].get<int>();
    Result open = Ravofax({"open", std::to_string(mbn)});
    EXPECT_EQ(open.exit, 0) << open.err;
    EXPECT_NE(open.out.find("marked read"), std::string::npos);
    Result fresh = Ravofax({"inbox", "--new", "--all"});
    ASSERT_EQ(fresh.exit, 0) << fresh.err;
    EXPECT_NE(fresh.out.find("39 of 39 new faxes"), std::string::npos) << fresh.out;

    Result none = Ravofax({"jobs", "--from", "20000101", "--to", "2000-01-02"});
    EXPECT_EQ(none.exit, 0) << none.err;
    EXPECT_NE(none.out.find("no jobs"), std::string::npos) << none.out;
}

TEST_F(Cli, JsonOutputParsesBackLineByLine) {
    Result r = Ravofax({"--json", "send", "--file", Doc(), "--subject", kHong + " \"quoted\"", "--wait", "--to",
                        kHong + "=0311112222", "--to", "Busy=" + kBusy});
    EXPECT_EQ(r.exit, 4) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<json> records = JsonLines(r.out);
    ASSERT_EQ(OfType(records, "accepted").size(), 1u);
    const json accepted = OfType(records, "accepted")[0];
    EXPECT_EQ(accepted["destinations"], 2);
    std::vector<json> results = OfType(records, "result");
    ASSERT_EQ(results.size(), 2u);
    for (const json& res : results) {
        EXPECT_EQ(res["job_id"], accepted["job_id"]);
        EXPECT_EQ(res["delivered"], res["number"] == "0311112222");
        if (res["number"] == "0311112222") {
            EXPECT_EQ(res["name"], kHong);
        }
    }
    ASSERT_EQ(OfType(records, "summary").size(), 1u);
    EXPECT_EQ(OfType(records, "summary")[0]["delivered"], 1);
    EXPECT_EQ(OfType(records, "summary")[0]["failed"], 1);

    Result status = Ravofax({"--json", "status", std::to_string(accepted["job_id"].get<int>())});
    ASSERT_EQ(status.exit, 0) << status.err;
    const json s = JsonLines(status.out).at(0);
    EXPECT_EQ(s["subject"], kHong + " \"quoted\"");
    EXPECT_EQ(s["total"], 2);

    // Errors too are records for scripts, with the code and the converted message.
    Result bad = Ravofax({"--json", "status", "999999"});
    EXPECT_EQ(bad.exit, 1);
    const json e = JsonLines(bad.out).at(0);
    EXPECT_EQ(e["type"], "error");
    EXPECT_EQ(e["exit"], 1);
}

TEST_F(Cli, StatusCancelAndResendOfOneJob) {
    Result r = Ravofax({"send", "--file", Doc(), "--wait", "--timeout", "2", "--to", "A=0311112222", "--to",
                        "Stuck=" + kNeverCompletes});
    EXPECT_EQ(r.exit, 4) << r.err;
    EXPECT_NE(r.out.find("1 of 2 delivered, 0 failed, 1 pending"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("stopped waiting"), std::string::npos) << r.err;
    const int job = JobIdOf(r.out);
    ASSERT_GT(job, 0) << r.out;

    Result all = Ravofax({"--json", "jobs"});
    int stuck = -1, delivered = -1;
    for (const json& j : OfType(JsonLines(all.out), "job")) (j["number"] == kNeverCompletes ? stuck : delivered) = j["sub_job_id"].get<int>();
    ASSERT_GE(stuck, 0) << all.out;

    EXPECT_EQ(Ravofax({"status", std::to_string(job), std::to_string(stuck)}).exit, 0);
    Result cancel = Ravofax({"cancel", std::to_string(job), std::to_string(stuck)});
    EXPECT_EQ(cancel.exit, 0) << cancel.err;
    EXPECT_NE(cancel.out.find("cancelled"), std::string::npos);
    // A delivered sub-job cannot be cancelled: the service's code and message, converted.
    Result late = Ravofax({"cancel", std::to_string(job), std::to_string(delivered)});
    EXPECT_EQ(late.exit, 1);
    EXPECT_NE(late.err.find("(18 \xED\x95\xB4\xEB\x8B\xB9 \xEC\x9E\x90\xEB\xA3\x8C \xEC\x97\x86\xEC\x9D\x8C)"),
              std::string::npos)
        << late.err;  // 해당 자료 없음
    Result resend = Ravofax({"resend", std::to_string(job), std::to_string(delivered)});
    EXPECT_EQ(resend.exit, 0) << resend.err;
    Result status = Ravofax({"status", std::to_string(job)});
    EXPECT_EQ(status.exit, 0) << status.err;
    EXPECT_EQ(Row(status.out, "destinations").at(1), "2");
}

TEST_F(Cli, Notify) {
    Result r = Ravofax({"notify", "--mail", "ops@example.com", "--no-sms", "--mobile", "01012345678"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("notification: mail ops@example.com, sms off, mobile 01012345678"), std::string::npos)
        << r.out;
    Result j = Ravofax({"--json", "notify", "--sms", "01099998888"});
    ASSERT_EQ(j.exit, 0) << j.err;
    const json n = JsonLines(j.out).at(0);
    EXPECT_EQ(n["sms"], "01099998888");
    EXPECT_EQ(n["mail"], "");

    EXPECT_EQ(Ravofax({"notify"}).exit, 2);
    EXPECT_EQ(Ravofax({"notify", "--mail", "a@b", "--no-mail"}).exit, 2);
}

TEST_F(Cli, SetupFaultsGiveExitThreeAndTheConvertedMessage) {
    Result none = clitest::Run(Program(), {"jobs", "--lib", m_dir / "nowhere"}, Env());
    EXPECT_EQ(none.exit, 3);
    // 환경 파일을 찾을 수 없습니다.
    EXPECT_NE(none.err.find("3602 \xED\x99\x98\xEA\xB2\xBD \xED\x8C\x8C\xEC\x9D\xBC\xEC\x9D\x84 \xEC\xB0\xBE\xEC\x9D\x84 "
                            "\xEC\x88\x98 \xEC\x97\x86\xEC\x8A\xB5\xEB\x8B\x88\xEB\x8B\xA4."),
              std::string::npos)
        << none.err;
    EXPECT_NE(none.err.find("check --lib: lumio.conf was not found in"), std::string::npos) << none.err;
    EXPECT_EQ(Lines(none.err).size(), 1u) << "one line, the message's own line break made a blank";

    std::filesystem::create_directories(m_dir / "conf-only");
    rt::WriteFile(rt::JoinPath(m_dir / "conf-only", "lumio.conf"), "");
    Result noLib = clitest::Run(Program(), {"--json", "inbox", "--lib", m_dir / "conf-only"}, Env());
    EXPECT_EQ(noLib.exit, 3);
    const json e = JsonLines(noLib.out).at(0);
    EXPECT_EQ(e["code"], 3603);
    EXPECT_NE(e["hint"].get<std::string>().find("lumioCLIB.dll was not found"), std::string::npos);
}

TEST_F(Cli, TheSessionIdIsNeverShownOrLogged) {
    // Given on the command line, refused by the service, and with the module's log on.
    const std::string wrong = "wrong-session-9138";
    Result refused = clitest::Run(Program(), {"jobs", "--lib", Lib(), "--log", "--user", kUser, "--session", wrong},
                                  {{"RAVOFAX_SESSION", ""}});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_NE(refused.err.find("check --session or RAVOFAX_SESSION"), std::string::npos) << refused.err;
    Result ok = Ravofax({"--log", "send", "--file", Doc(), "--to", "A=0311112222", "--wait"});
    EXPECT_EQ(ok.exit, 0) << ok.err;

    std::string logs;
    for (const std::string& f : rt::ListDir(Lib() + Sep() + "FAX_LOG"))
        logs += rt::ReadFile(Lib() + Sep() + "FAX_LOG" + Sep() + f);
    EXPECT_NE(logs.find("[LOGIN OK]"), std::string::npos) << "the log was written";
    for (const std::string& secret : {wrong, kSession}) {
        for (const std::string& text : {refused.out, refused.err, ok.out, ok.err, logs})
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }

#if !defined(_WIN32)
    // Off Windows it leaves the process list as soon as the program has read it.
    Child watch(Program(), {"watch", "--lib", Lib(), "--json", "--session", kSession}, Env());
    ASSERT_TRUE(watch.WaitForOut("\"watching\"", std::chrono::seconds(60)));
    const std::string shown = watch.CommandLine();
    watch.Interrupt();
    EXPECT_EQ(watch.Wait().exit, 0);
    EXPECT_NE(shown.find("--session"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(kSession), std::string::npos) << shown;
#endif

    Result missing = clitest::Run(Program(), {"jobs", "--lib", Lib()}, {{"RAVOFAX_USER", kUser}, {"RAVOFAX_SESSION", ""}});
    EXPECT_EQ(missing.exit, 2);
    EXPECT_NE(missing.err.find("no session id"), std::string::npos);
}

TEST_F(Cli, UsageErrorsAreOneLineAndExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"send", "--file", Doc()},                                         // no destination
        {"send", "--file", Doc(), "--to", "A=02x"},                        // not a number
        {"send", "--file", Doc(), "--to", "A^0311112222|B=02"},            // would add a destination
        {"send", "--file", Doc(), "--to", "A=02", "--at", "202502301200"}, // no such day
        {"send", "--file", m_dir / "missing.pdf", "--to", "A=02"},
        {"send", "--to", "A=02"},  // --file is required
        {"jobs", "--lines", "33"},
        {"inbox", "--page", "0"},
        {"jobs", "--from", "2024-13-01"},
        {"bogus"},
    };
    for (const auto& args : cases) {
        Result r = Ravofax(args);
        EXPECT_EQ(r.exit, 2) << args[0] << " " << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    Result help = clitest::Run(Program(), {"send", "--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.out.find("--to-file"), std::string::npos);
    Result version = clitest::Run(Program(), {"jobs", "--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out.rfind("ravofax ", 0), 0u) << version.out;
}

TEST_F(Cli, BroadcastOfTwoThousandFromACsvFile) {
    std::string csv = "\xEC\x9D\xB4\xEB\xA6\x84,\xED\x8C\xA9\xEC\x8A\xA4\r\n";  // 이름,팩스: a header row
    for (int i = 0; i < 2000; ++i) csv += kKim + std::to_string(i) + ",031-" + std::to_string(1000000 + i) + "\r\n";
    csv += kKim + "0,031-1000000\r\n";  // a duplicate, reported and skipped
    rt::WriteFile(m_dir / "list.csv", csv);

    Result r = Ravofax({"--json", "send", "--file", Doc(), "--to-file", m_dir / "list.csv", "--wait"});
    EXPECT_EQ(r.exit, 0) << r.err;
    std::vector<json> records = JsonLines(r.out);
    EXPECT_EQ(OfType(records, "warning").size(), 1u);
    EXPECT_EQ(OfType(records, "accepted").at(0)["destinations"], 2000);
    std::vector<json> results = OfType(records, "result");
    EXPECT_EQ(results.size(), 2000u);
    std::set<std::string> numbers;
    for (const json& res : results) numbers.insert(res["number"].get<std::string>());
    EXPECT_EQ(numbers.size(), 2000u);
    EXPECT_EQ(OfType(records, "summary").at(0)["delivered"], 2000);
}

TEST_F(Cli, CtrlCReportsTheAcceptedJobAndLogsOut) {
    Child send(Program(), {"send", "--lib", Lib(), "--file", Doc(), "--wait", "--to", "Stuck=" + kNeverCompletes}, Env());
    ASSERT_TRUE(send.WaitForOut("accepted", std::chrono::seconds(60)));
    send.Interrupt();
    Result r = send.Wait(std::chrono::seconds(60));
    EXPECT_EQ(r.exit, 130) << r.err;
    const int job = JobIdOf(r.out);
    EXPECT_GT(job, 0) << r.out;
    EXPECT_NE(r.out.find("0 of 1 delivered, 0 failed, 1 pending"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("job " + std::to_string(job) + " goes on at the service"), std::string::npos) << r.err;

    Child watch(Program(), {"watch", "--lib", Lib(), "--json"}, Env());
    ASSERT_TRUE(watch.WaitForOut("\"watching\"", std::chrono::seconds(60)));
    watch.Interrupt();
    Result w = watch.Wait(std::chrono::seconds(60));
    EXPECT_EQ(w.exit, 0) << w.err;
    EXPECT_EQ(OfType(JsonLines(w.out), "stopped").size(), 1u) << w.out;
}

TEST_F(Cli, WatchPrintsAFaxAsItArrives) {
    Child watch(Program(), {"watch", "--lib", Lib(), "--json", "--count", "1", "--timeout", "60"}, Env());
    ASSERT_TRUE(watch.WaitForOut("\"watching\"", std::chrono::seconds(60)));
    // A scan dropped into the stand-in's inbox is received from the number in its name.
    rt::WriteFile(m_dir / "scan.tmp", "one page\n");
    std::filesystem::rename(m_dir / "scan.tmp", rt::JoinPath(rt::JoinPath(State(), "inbox"), "0212345678_scan.txt"));
    Result w = watch.Wait(std::chrono::seconds(60));
    EXPECT_EQ(w.exit, 0) << w.err;
    std::vector<json> received = OfType(JsonLines(w.out), "received");
    ASSERT_EQ(received.size(), 1u) << w.out;
    EXPECT_EQ(received[0]["from"], "0212345678");
    EXPECT_EQ(received[0]["pages"], 1);

    Result inbox = Ravofax({"inbox", "--new"});
    EXPECT_NE(inbox.out.find("0212345678"), std::string::npos) << inbox.out;
}

}  // namespace
