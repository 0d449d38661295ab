// The built ravofax program, run as its own process against the stand-in in
// a library directory of the test's own, the way people and scripts run it.
// Every JSON record read back is checked against docs/json.md.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <elf.h>
#include <unistd.h>
#endif
#include <httplib.h>

#include "tests/cli/child.h"
#include "tests/support/harness.h"

extern const unsigned char kJsonDoc[];
extern const size_t kJsonDocSize;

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

// A program built beside the test.
std::string Built(const std::string& name) {
#if defined(_WIN32)
    return rt::JoinPath(rt::ExeDir(), name + ".exe");
#else
    return rt::JoinPath(rt::ExeDir(), name);
#endif
}
std::string Program() { return Built("ravofax"); }
std::string ViewerStub() { return Built("viewer_stub"); }

// A PDF of that many pages, with a correct cross-reference table, as real
// tools read it.
std::string Pdf(int pages) {
    std::vector<std::string> objs{"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int p = 0; p < pages; ++p) kids += std::to_string(3 + p) + " 0 R ";
    objs.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int p = 0; p < pages; ++p) objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objs.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t o : offsets) {
        snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// --- the documented schema ------------------------------------------------------

struct FieldType {
    std::string base;  // integer, number, string, boolean, time
    bool nullable = false;
};
using Schema = std::map<std::string, std::map<std::string, FieldType>>;

// The tables of docs/json.md: "### `type`" and then "| `field` | type | ... |".
const Schema& Documented() {
    static const Schema schema = [] {
        Schema s;
        std::string current;
        std::istringstream in(std::string(reinterpret_cast<const char*>(kJsonDoc), kJsonDocSize));
        const std::regex heading("^### `([a-z_]+)`");
        const std::regex row("^\\| `([a-z_]+)` \\| ([a-z]+)( or null)? \\|");
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, heading))
                current = m[1];
            else if (!current.empty() && std::regex_search(line, m, row))
                s[current][m[1]] = {m[2], m[3].matched};
        }
        return s;
    }();
    return schema;
}

// Empty when the record has exactly the documented fields, each of its type.
std::string SchemaProblem(const json& j) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) return "no type";
    const std::string type = j["type"];
    auto it = Documented().find(type);
    if (it == Documented().end()) return "type " + type + " is not documented";
    for (const auto& [name, t] : it->second) {
        if (!j.contains(name)) return type + ": " + name + " is missing";
        const json& v = j[name];
        if (v.is_null()) {
            if (!t.nullable) return type + ": " + name + " is null";
            continue;
        }
        bool ok = false;
        if (t.base == "integer") ok = v.is_number_integer();
        if (t.base == "number") ok = v.is_number();
        if (t.base == "boolean") ok = v.is_boolean();
        if (t.base == "string") ok = v.is_string() && !v.get<std::string>().empty() && v.get<std::string>() != " ";
        if (t.base == "time")
            ok = v.is_string() &&
                 std::regex_match(v.get<std::string>(), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d"));
        if (!ok) return type + ": " + name + " is not " + t.base + ": " + v.dump();
    }
    for (const auto& [name, v] : j.items())
        if (!it->second.count(name)) return type + ": " + name + " is not documented";
    return {};
}

std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> out;
    for (const std::string& line : Lines(text)) {
        out.push_back(json::parse(line));  // throws on a line that is not JSON
        const std::string problem = SchemaProblem(out.back());
        EXPECT_EQ(problem, "") << line;
    }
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

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    size_t i = 0;
    while (i < line.size()) {
        size_t j = line.find("  ", i);
        if (j == std::string::npos) j = line.size();
        if (j > i) cells.push_back(line.substr(i, j - i));
        i = j;
        while (i < line.size() && line[i] == ' ') ++i;
    }
    return cells;
}

// The row of a table whose cells include `cell`, split at runs of two blanks.
std::vector<std::string> Row(const std::string& table, const std::string& cell) {
    for (const std::string& line : Lines(table)) {
        std::vector<std::string> cells = Cells(line);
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

// A loopback port free a moment ago: bound, read and closed again (an HTTP
// server that never listened would keep it).
int FreeLoopbackPort() {
    auto s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0;
#if defined(_WIN32)
    closesocket(s);
#else
    close(s);
#endif
    return ok ? ntohs(a.sin_port) : 0;
}

// A small web server on the loopback interface, serving one document at
// every download address the module builds.
class FileServer {
public:
    FileServer(const std::string& body, const std::string& contentType) {
        m_server.Get("/Orvane/mellanor.file.FileDownLoad", [body, contentType](const httplib::Request& req,
                                                                               httplib::Response& res) {
            if (!req.has_param("FILE_NAME") || !req.has_param("DOWN_FILE")) {
                res.status = 400;
                return;
            }
            res.set_content(body, contentType.c_str());
        });
        // Listening once bound: a request waits until the thread accepts it.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~FileServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& path) const { return "http://" + Host() + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "lib");
        rt::CopyOver(rt::JoinPath(rt::JoinPath(rt::ExeDir(), "standin"), "lumioCLIB.dll"), Lib() + Sep() + "lumioCLIB.dll");
        WriteConf("");
        rt::WriteFile(Doc(), Pdf(1));
    }

    static std::string Sep() {
#if defined(_WIN32)
        return "\\";
#else
        return "/";
#endif
    }
    std::string Lib() const { return m_dir / "lib"; }
    std::string Doc() const { return m_dir / "doc.pdf"; }
    std::string State() const { return m_dir / "state"; }
    std::string Inbox() const { return rt::JoinPath(State(), "inbox"); }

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

    // The account, and everything the program might read from this
    // machine's user kept in the test's own folder.
    std::map<std::string, std::string> Env() const {
        return {{"RAVOFAX_USER", kUser},
                {"RAVOFAX_SESSION", kSession},
                {"RAVOFAX_LIB", ""},
                {"RAVOFAX_VIEWER", ""},
                {"XDG_CONFIG_HOME", m_dir / "config"},
                {"XDG_STATE_HOME", m_dir / "state-home"},
                {"APPDATA", m_dir / "config"},
                {"LOCALAPPDATA", m_dir / "state-home"},
                {"LANG", "C.UTF-8"},
                {"LC_ALL", ""},
                {"LC_MESSAGES", ""},
                {"NO_PROXY", "127.0.0.1,localhost"},
                {"no_proxy", "127.0.0.1,localhost"}};
    }
    std::map<std::string, std::string> Env(std::map<std::string, std::string> more) const {
        std::map<std::string, std::string> e = Env();
        for (auto& [k, v] : more) e[k] = v;
        return e;
    }

    // The program with --lib of the test and the account in the environment.
    Result Ravofax(std::vector<std::string> args, const std::map<std::string, std::string>& more = {},
                   const clitest::Options& options = {}) {
        args.insert(args.begin() + 1, {"--lib", Lib()});
        return clitest::Run(Program(), args, Env(more), std::chrono::seconds(120), options);
    }

    void DropIntoInbox(const std::string& name, const std::string& content) {
        rt::WriteFile(m_dir / "scan.tmp", content);
        std::filesystem::rename(m_dir / "scan.tmp", rt::JoinPath(Inbox(), name));
    }

    // watch --json for one event, and a file dropped into the stand-in's
    // inbox once it listens: what it printed. `save`: its --save folder, if any.
    Result WatchOneArrival(const std::string& name, const std::string& content, const std::string& save = {},
                           const std::map<std::string, std::string>& more = {}) {
        std::vector<std::string> args{"watch", "--lib", Lib(), "--json", "--count", "1", "--timeout", "60"};
        if (!save.empty()) args.insert(args.end(), {"--save", save});
        Child watch(Program(), args, Env(more));
        if (!watch.WaitForOut("\"watching\"", std::chrono::seconds(60))) {
            ADD_FAILURE() << "watch did not start listening";
            return watch.Wait(std::chrono::seconds(0));
        }
        DropIntoInbox(name, content);
        return watch.Wait(std::chrono::seconds(60));
    }

    rt::TempDir m_dir;
};

// --- the main job ---------------------------------------------------------------

TEST_F(Cli, SendWaitReportsEveryDestinationAndSaysWhetherAllArrived) {
    Result r = Ravofax({"send", "--file", Doc(), "--subject", "outcomes", "--wait",      //
                        "--to", kHong + "=02-1234-5678", "--to", "Busy=" + kBusy,         //
                        "--to", kKim + "=" + kPartial, "--to", "Retry=" + kRetrySucceeds,  //
                        "--to", "Bad=" + kInvalid, "--to", "Busy=" + kBusy});
    EXPECT_EQ(r.exit, 4) << r.err;
    EXPECT_NE(r.err.find("duplicate destination skipped: Busy=" + kBusy), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("1 page, 5 destinations"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 of 5 delivered, 3 failed, 0 pending"), std::string::npos) << r.out;

    // Every result in words, with the service's code.
    struct Expect {
        std::string name, number, result;
    } rows[] = {
        {kHong, "0212345678", "delivered"},      {"Busy", kBusy, "busy (51)"},
        {kKim, kPartial, "partial (55)"},        {"Retry", kRetrySucceeds, "delivered"},
        {"Bad", kInvalid, "invalid number (53)"},
    };
    for (const Expect& e : rows) {
        std::vector<std::string> cells = Row(r.out, e.number);
        ASSERT_GE(cells.size(), 4u) << e.number << "\n" << r.out;
        EXPECT_EQ(cells[0], e.name);
        EXPECT_EQ(cells[3], e.result) << e.number;
    }
    // One page sent of one for the others; the document here has one page.
    EXPECT_EQ(Row(r.out, "0212345678").at(4), "1/1");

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

    // The forms of the list options, relative ones too.
    const std::time_t tomorrow = now + 86400;
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&tomorrow));
    Result morning = Ravofax({"send", "--file", Doc(), "--to", "A=0311112222", "--at", "tomorrow 09:00"});
    EXPECT_EQ(morning.exit, 0) << morning.err;
    EXPECT_NE(morning.out.find(std::string("reserved for ") + day + " 09:00"), std::string::npos) << morning.out;
    Result later = Ravofax({"--json", "send", "--file", Doc(), "--to", "A=0311112222", "--at", "+2h"});
    ASSERT_EQ(later.exit, 0) << later.err;
    EXPECT_TRUE(OfType(JsonLines(later.out), "accepted").at(0)["reserved"].get<bool>());
}

TEST_F(Cli, ReservationsInThePastOrBeyondTwoYearsAreRefused) {
    const std::time_t yesterday = std::time(nullptr) - 86400;
    char at[16];
    std::strftime(at, sizeof at, "%Y%m%d%H%M", std::localtime(&yesterday));
    for (const std::string& when : {std::string(at), std::string("999912312359"), std::string("-1h"),
                                    std::string("2026-02-30 10:00"), std::string("20270101")}) {
        Result r = Ravofax({"send", "--file", Doc(), "--to", "A=0311112222", "--at", when});
        EXPECT_EQ(r.exit, 2) << when << " " << r.out;
        EXPECT_NE(r.err.find("--at " + when + ": "), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
    Result past = Ravofax({"send", "--file", Doc(), "--to", "A=0311112222", "--at", at});
    EXPECT_NE(past.err.find("is in the past (it is now "), std::string::npos) << past.err;
    Result ahead = Ravofax({"send", "--file", Doc(), "--to", "A=0311112222", "--at", "999912312359"});
    EXPECT_NE(ahead.err.find("more than two years ahead"), std::string::npos) << ahead.err;
    Result none = Ravofax({"--json", "jobs"});
    EXPECT_EQ(OfType(JsonLines(none.out), "job").size(), 0u) << "nothing reached the service";
}

TEST_F(Cli, JobsAndInboxPageThroughEverything) {
    // 40 faxes to the account's own number: 40 sub-jobs and 40 received faxes.
    std::vector<std::string> args{"send", "--file", Doc(), "--wait", "--json"};
    for (int i = 0; i < 40; ++i) args.insert(args.end(), {"--to", "self" + std::to_string(i) + "=" + kOwnNumber});
    Result sent = Ravofax(args);
    ASSERT_EQ(sent.exit, 0) << sent.err << sent.out;

    Result page = Ravofax({"jobs", "--lines", "32"});
    ASSERT_EQ(page.exit, 0) << page.err;
    EXPECT_NE(page.out.find("32 of 40 destinations in 1 job; more with --page 2"), std::string::npos) << page.out;
    Result all = Ravofax({"--json", "jobs", "--lines", "32", "--all"});
    ASSERT_EQ(all.exit, 0) << all.err;
    std::vector<json> jobs = OfType(JsonLines(all.out), "job");
    ASSERT_EQ(jobs.size(), 40u);
    std::set<int> subs;
    for (const json& j : jobs) subs.insert(j["sub_job_id"].get<int>());
    EXPECT_EQ(subs.size(), 40u) << "no item twice across pages";

    // Newest first by default; the second page goes on where the first ended.
    Result second = Ravofax({"--json", "jobs", "--lines", "32", "--page", "2"});
    std::vector<json> rest = OfType(JsonLines(second.out), "job");
    ASSERT_EQ(rest.size(), 8u);
    EXPECT_EQ(rest[0]["sub_job_id"], 8);
    EXPECT_EQ(rest[7]["sub_job_id"], 1);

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

TEST_F(Cli, ListsAreNewestFirstAndFilterWhatPeopleAskFor) {
    ASSERT_EQ(Ravofax({"send", "--file", Doc(), "--subject", "first", "--wait", "--to", "A=0311112222", "--to",
                       "Busy=" + kBusy})
                  .exit,
              4);
    Result second = Ravofax({"send", "--file", Doc(), "--subject", "second", "--wait", "--timeout", "1", "--to",
                             "Stuck=" + kNeverCompletes, "--to", "B=0311113333"});
    ASSERT_EQ(second.exit, 4) << second.err;

    Result table = Ravofax({"jobs"});
    ASSERT_EQ(table.exit, 0) << table.err;
    std::vector<std::string> lines = Lines(table.out);
    ASSERT_EQ(lines.size(), 6u) << table.out;
    EXPECT_EQ(Cells(lines.at(1)).at(0), "2") << "the newest job comes first";
    EXPECT_EQ(lines.back(), "4 of 4 destinations in 2 jobs");
    EXPECT_EQ(Row(table.out, kBusy).at(5), "busy (51)");
    EXPECT_EQ(Row(table.out, kNeverCompletes).at(5), "pending");

    auto subsOf = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--json", "jobs"});
        Result r = Ravofax(args);
        EXPECT_EQ(r.exit, 0) << r.err;
        std::vector<std::string> out;
        for (const json& j : OfType(JsonLines(r.out), "job"))
            out.push_back(std::to_string(j["job_id"].get<int>()) + "/" + std::to_string(j["sub_job_id"].get<int>()));
        return out;
    };
    EXPECT_EQ(subsOf({}), (std::vector<std::string>{"2/2", "2/1", "1/2", "1/1"}));
    EXPECT_EQ(subsOf({"--oldest"}), (std::vector<std::string>{"1/1", "1/2", "2/1", "2/2"}));
    EXPECT_EQ(subsOf({"--failed"}), (std::vector<std::string>{"1/2"}));
    EXPECT_EQ(subsOf({"--pending"}), (std::vector<std::string>{"2/1"}));
    EXPECT_EQ(subsOf({"--job", "1"}), (std::vector<std::string>{"1/2", "1/1"}));
    EXPECT_EQ(subsOf({"--number", "031-111-3333"}), (std::vector<std::string>{"2/2"}));
    EXPECT_EQ(subsOf({"--since", "7d"}).size(), 4u);
    EXPECT_EQ(subsOf({"--today", "--lines", "3"}), (std::vector<std::string>{"2/2", "2/1", "1/2"}));
    EXPECT_EQ(subsOf({"--since", "+1d"}).size(), 0u) << "a range that starts tomorrow";

    Result failed = Ravofax({"jobs", "--failed"});
    EXPECT_NE(failed.out.find("\n1 of 1 destination in 1 job\n"), std::string::npos) << failed.out;
    Result list = Ravofax({"--json", "jobs", "--lines", "1"});
    const json footer = OfType(JsonLines(list.out), "list").at(0);
    EXPECT_EQ(footer["items"], 1);
    EXPECT_EQ(footer["total"], 4);
    EXPECT_EQ(footer["jobs"], 1);
}

TEST_F(Cli, JsonOutputParsesBackLineByLine) {
    // --quiet: nothing at all on standard error, not even the stand-in's notice.
    Result r = Ravofax({"--json", "--quiet", "send", "--file", Doc(), "--subject", kHong + " \"quoted\"", "--wait",
                        "--to", kHong + "=0311112222", "--to", "Busy=" + kBusy});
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
        EXPECT_EQ(res["reason"], res["number"] == "0311112222" ? "delivered" : "busy");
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

TEST_F(Cli, EveryCommandsJsonMatchesTheDocumentedSchema) {
    ASSERT_FALSE(Documented().empty());
    FileServer files(Pdf(2), "application/pdf");
    const std::map<std::string, std::string> env{{"RAVOFAX_DOWNLOAD_HOST", files.Host()},
                                                 {"RAVOFAX_VIEWER", ViewerStub()},
                                                 {"RAVOFAX_TEST_VIEWER_LOG", m_dir / "viewer.log"}};
    std::set<std::string> seen;
    auto run = [&](std::vector<std::string> args, int exit) {
        args.insert(args.begin(), "--json");
        Result r = Ravofax(args, env);
        EXPECT_EQ(r.exit, exit) << args[1] << " " << r.out << r.err;
        for (const json& j : JsonLines(r.out)) seen.insert(j["type"].get<std::string>());
        return r;
    };
    run({"send", "--file", Doc(), "--wait", "--timeout", "2", "--to", "A=0311112222", "--to", "A=0311112222",
         "--to", "Stuck=" + kNeverCompletes, "--to", "Self=" + kOwnNumber},
        4);
    run({"send", "--file", Doc(), "--to", "x=1a", "--to", "y=2b"}, 2);
    run({"jobs", "--all"}, 0);
    run({"status", "1"}, 0);
    run({"inbox"}, 0);
    // Nothing may be due when watch logs in: a result delivered into its
    // session would be the one event it counts. Reservations (delivered at
    // once here) and resends come after it.
    Result watched = WatchOneArrival("0212345678_scan.pdf", Pdf(1), m_dir / "saved", env);
    EXPECT_EQ(watched.exit, 0) << watched.err;
    int mbn = 0;
    for (const json& j : JsonLines(watched.out)) {
        seen.insert(j["type"].get<std::string>());
        if (j["type"] == "received") mbn = j["mbn"];
    }
    run({"open", std::to_string(mbn)}, 0);
    run({"send", "--file", Doc(), "--to", "B=0311113333", "--at", "+1h"}, 0);
    run({"resend", "1", "1"}, 0);
    run({"cancel", "1", "--all"}, 0);
    run({"cancel", "1", "3"}, 1);
    run({"notify", "--mail", "ops@example.com", "--no-sms"}, 0);
    run({"fetch", files.Url("/Orvane/mellanor.file.FileDownLoad?FILE_NAME=a.pdf&DOWN_FILE=b"), "-o",
         m_dir / "fetched.pdf"},
        0);
    for (const char* type : {"accepted", "result", "pending", "summary", "warning", "bad_destination", "job", "list",
                             "status", "resent", "cancelled", "error", "fax", "watching", "received", "stopped",
                             "opened", "notify", "fetched"})
        EXPECT_TRUE(seen.count(type)) << type;
}

// --- faults --------------------------------------------------------------------

TEST_F(Cli, IdsAreDecimalAndAnythingElseIsAUsageErrorNamingTheArgument) {
    // Ten destinations that wait until cancelled: sub-jobs 1 to 10 of job 1.
    std::vector<std::string> args{"send", "--file", Doc()};
    for (int i = 1; i <= 10; ++i) {
        args.push_back("--to");
        args.push_back(std::to_string(i));
        args.back().insert(0, 1, 'n');
        args.back() += "=" + kNeverCompletes;
    }
    ASSERT_EQ(Ravofax(args).exit, 0);
    // A leading zero is decimal: 010 is sub-job 10, never 8.
    Result cancel = Ravofax({"cancel", "01", "010"});
    EXPECT_EQ(cancel.exit, 0) << cancel.err;
    EXPECT_NE(cancel.out.find("job 1 sub-job 10 cancelled"), std::string::npos) << cancel.out;
    Result jobs = Ravofax({"--json", "jobs", "--all"});
    for (const json& j : OfType(JsonLines(jobs.out), "job"))
        EXPECT_EQ(j["reason"], j["sub_job_id"] == 10 ? "cancelled" : "pending") << j.dump();

    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"cancel", "1", "0x8"}, "SUBJOB 0x8"},     {{"cancel", "0x1", "1"}, "JOB 0x1"},
        {{"status", "1e1"}, "JOB 1e1"},              {{"status", "+1"}, "JOB +1"},
        {{"status", "99999999999"}, "JOB 99999999999"}, {{"open", "0x10"}, "MBN 0x10"},
        {{"resend", "1", " 1"}, "SUBJOB  1"},        {{"jobs", "--page", "0x2"}, "--page 0x2"},
        {{"jobs", "--lines", "33"}, "--lines 33: expected a whole number from 1 to 32"},
        {{"watch", "--count", "1.5"}, "--count 1.5"}, {{"cancel", "1", "-1"}, "-1"},
    };
    for (const auto& [argv, named] : cases) {
        Result r = Ravofax(argv);
        EXPECT_EQ(r.exit, 2) << argv[0] << " " << r.err;
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
}

TEST_F(Cli, TheWholeJobIsAskedForByNameAndSubJobZeroIsRefused) {
    Result sent = Ravofax({"send", "--file", Doc(), "--wait", "--timeout", "2", "--to", "A=0311112222", "--to",
                           "Busy=" + kBusy, "--to", "Stuck=" + kNeverCompletes, "--to", "Stuck2=" + kNeverCompletes});
    ASSERT_EQ(sent.exit, 4) << sent.err;
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"cancel", "1", "0"}, {"resend", "1", "0"}, {"cancel", "1"}, {"resend", "1"}, {"cancel", "1", "2", "--all"}}) {
        Result r = Ravofax(argv);
        EXPECT_EQ(r.exit, 2) << argv[0] << " " << argv.size() << " " << r.err;
    }
    // Only the failed destination goes out again, as a job of its own.
    Result resend = Ravofax({"resend", "1", "--failed"});
    EXPECT_EQ(resend.exit, 0) << resend.err;
    EXPECT_NE(resend.out.find("job 1 sub-job 2 resent"), std::string::npos) << resend.out;
    EXPECT_EQ(Lines(resend.out).size(), 1u) << resend.out;
    Result again = Ravofax({"--json", "jobs", "--job", "2", "--all"});
    std::vector<json> resent = OfType(JsonLines(again.out), "job");
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0]["number"], kBusy);

    Result all = Ravofax({"cancel", "1", "--all"});
    EXPECT_EQ(all.exit, 0) << all.err;
    Result status = Ravofax({"--json", "status", "1"});
    const json s = OfType(JsonLines(status.out), "status").at(0);
    EXPECT_EQ(s["cancelled"], 2);
    EXPECT_EQ(s["delivered"], 1);
    EXPECT_EQ(s["failed"], 1);
    EXPECT_EQ(s["pending"], 0);

    Result help = Ravofax({"cancel", "--help"});
    EXPECT_NE(help.out.find("--all"), std::string::npos);
    EXPECT_NE(help.out.find("Every destination of the job not yet delivered"), std::string::npos) << help.out;
    EXPECT_NE(Ravofax({"resend", "--help"}).out.find("whose last result was a failure"), std::string::npos);
}

TEST_F(Cli, JsonIsUtf8WhateverTheLocale) {
    ASSERT_EQ(Ravofax({"send", "--file", Doc(), "--subject", kHong, "--wait", "--to", kKim + "=0311112222"}).exit, 0);
    std::map<std::string, std::string> euc{{"LANG", "ko_KR.eucKR"}};
#if !defined(_WIN32)
    // A Korean locale of the old code set, made for the test.
    const std::string locales = m_dir / "locales";
    std::filesystem::create_directories(locales);
    Result made = clitest::Run("/usr/bin/localedef", {"-i", "ko_KR", "-f", "EUC-KR", locales + "/ko_KR.eucKR"});
    if (made.exit != 0) GTEST_SKIP() << "localedef cannot make ko_KR.eucKR: " << made.err;
    euc["LOCPATH"] = locales;
    // glibc keeps the list it makes of LOCPATH when it loads a locale from
    // there: not the program's leak, and only the sanitizer build sees it.
    rt::WriteFile(m_dir / "lsan.supp", "leak:__argz_add_sep\n");
    euc["LSAN_OPTIONS"] = "suppressions=" + (m_dir / "lsan.supp");
    // The text for people is in the terminal's code set: the locale is in force.
    Result text = Ravofax({"jobs"}, euc);
    EXPECT_NE(text.out.find("\xB1\xE8\xC3\xB6\xBC\xF6"), std::string::npos) << text.out;  // 김철수 in EUC-KR
#endif
    Result r = Ravofax({"--json", "jobs"}, euc);
    ASSERT_EQ(r.exit, 0) << r.err;
    const json j = OfType(JsonLines(r.out), "job").at(0);
    EXPECT_EQ(j["name"], kKim);
    EXPECT_EQ(j["subject"], kHong);
}

TEST_F(Cli, BadDocumentsAreRefusedBeforeAnythingIsSent) {
    rt::WriteFile(m_dir / "empty.pdf", "");
    rt::WriteFile(m_dir / "notes.txt", "a text, not a fax document\n");
    std::filesystem::create_directories(m_dir / "folder.pdf");
    rt::WriteFile(m_dir / "scan.tif", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {m_dir / "empty.pdf", "is empty"},
        {m_dir / "notes.txt", "is neither a PDF nor a TIFF document"},
        {m_dir / "folder.pdf", "is a directory"},
        {m_dir / "missing.pdf", "no such file"},
    };
    for (const auto& [file, reason] : cases) {
        Result r = Ravofax({"send", "--file", file, "--to", "A=0311112222"});
        EXPECT_EQ(r.exit, 2) << file;
        EXPECT_NE(r.err.find("--file " + file + ": " + reason), std::string::npos) << r.err;
    }
    Result jobs = Ravofax({"--json", "jobs"});
    EXPECT_EQ(OfType(JsonLines(jobs.out), "job").size(), 0u) << "nothing reached the service";
    // A TIFF goes.
    EXPECT_EQ(Ravofax({"send", "--file", m_dir / "scan.tif", "--to", "A=0311112222"}).exit, 0);
#if !defined(_WIN32)
    if (geteuid() != 0) {  // root reads every file
        rt::WriteFile(m_dir / "locked.pdf", Pdf(1));
        std::filesystem::permissions(m_dir / "locked.pdf", std::filesystem::perms::none);
        Result r = Ravofax({"send", "--file", m_dir / "locked.pdf", "--to", "A=0311112222"});
        EXPECT_EQ(r.exit, 2);
        EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
    }
#endif
}

TEST_F(Cli, DestinationFilesAreReadWholeAndEveryBadRowNamed) {
    // CP949 names that are also valid UTF-8 byte pairs: 홍 (C8 AB), 황 (C8 B2).
    const std::string hongCp949 = "\xC8\xAB", hwangCp949 = "\xC8\xB2";
    rt::WriteFile(m_dir / "cp949.csv", hongCp949 + ",0311112222\r\n" + hwangCp949 + ",0311113333\r\n");
    Result cp = Ravofax({"--json", "send", "--file", Doc(), "--wait", "--to-file", m_dir / "cp949.csv"});
    ASSERT_EQ(cp.exit, 0) << cp.out << cp.err;
    std::set<std::string> names;
    for (const json& res : OfType(JsonLines(cp.out), "result")) names.insert(res["name"]);
    EXPECT_EQ(names, (std::set<std::string>{"\xED\x99\x8D", "\xED\x99\xA9"}));  // 홍, 황
    // Read as UTF-8 on request, the same bytes are other letters, which CP949 cannot write.
    Result forced = Ravofax({"send", "--file", Doc(), "--to-file", m_dir / "cp949.csv", "--encoding", "utf-8"});
    EXPECT_EQ(forced.exit, 2);
    EXPECT_NE(forced.err.find("line 1: the name has characters that CP949 cannot write"), std::string::npos);

    // UTF-16 with its byte-order mark, as some spreadsheets save it.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("Kim,0311112222\r\n")) utf16 += std::string{c, '\0'};
    utf16 += std::string("\x4D\xD6", 2) + std::string(",\0" "0\0" "3\0" "1\0" "1\0" "1\0" "1\0" "4\0" "4\0" "4\0" "4\0", 22);  // 홍,0311114444
    rt::WriteFile(m_dir / "utf16.csv", utf16);
    Result u16 = Ravofax({"--json", "send", "--file", Doc(), "--wait", "--to-file", m_dir / "utf16.csv"});
    ASSERT_EQ(u16.exit, 0) << u16.out;
    EXPECT_EQ(OfType(JsonLines(u16.out), "accepted").at(0)["destinations"], 2);

    // A first row without a number is a bad row, not a header; every bad row is named.
    rt::WriteFile(m_dir / "bad.csv", kHong + ",\n" + kKim + ",0311234567\nonlyname\nx,02-12x\ny,0311112222\n");
    Result bad = Ravofax({"send", "--file", Doc(), "--to-file", m_dir / "bad.csv"});
    EXPECT_EQ(bad.exit, 2);
    for (const char* line : {"line 1: no fax number", "line 3: expected name,number", "line 4: the fax number"})
        EXPECT_NE(bad.err.find("--to-file " + m_dir / "bad.csv" + " " + std::string(line)), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("3 destinations are wrong; nothing was sent"), std::string::npos) << bad.err;
    Result badJson = Ravofax({"--json", "send", "--file", Doc(), "--to-file", m_dir / "bad.csv"});
    std::vector<json> rows = OfType(JsonLines(badJson.out), "bad_destination");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2]["line"], 4);

    // A header is taken only when its number column holds no digits, and it is said.
    rt::WriteFile(m_dir / "header.csv", "\xEC\x9D\xB4\xEB\xA6\x84,\xED\x8C\xA9\xEC\x8A\xA4\n" + kKim + ",0311112222\n");
    Result header = Ravofax({"send", "--file", Doc(), "--to-file", m_dir / "header.csv"});
    EXPECT_EQ(header.exit, 0) << header.err;
    EXPECT_NE(header.err.find("line 1 taken for a header"), std::string::npos) << header.err;
    EXPECT_NE(header.out.find("1 destination"), std::string::npos);

    // - reads the list from standard input.
    clitest::Options input;
    input.input = "A,0311112222\nB,0311113333\n";
    Result piped = Ravofax({"--json", "send", "--file", Doc(), "--to-file", "-"}, {}, input);
    ASSERT_EQ(piped.exit, 0) << piped.out;
    EXPECT_EQ(OfType(JsonLines(piped.out), "accepted").at(0)["destinations"], 2);
}

TEST_F(Cli, PendingRowsCarryTheSubJobThatCancelTakes) {
    Result r = Ravofax({"send", "--file", Doc(), "--wait", "--timeout", "2", "--to", "A=0311112222", "--to",
                        "Stuck=" + kNeverCompletes});
    EXPECT_EQ(r.exit, 4) << r.err;
    std::vector<std::string> row = Row(r.out, kNeverCompletes);
    ASSERT_GE(row.size(), 4u) << r.out;
    EXPECT_EQ(row[2], "2");
    EXPECT_EQ(row[3], "pending");

    Result j = Ravofax({"--json", "send", "--file", Doc(), "--wait", "--timeout", "2", "--to", "Stuck=" + kNeverCompletes});
    const json pending = OfType(JsonLines(j.out), "pending").at(0);
    EXPECT_EQ(pending["job_id"], 2);
    EXPECT_EQ(pending["sub_job_id"], 1);
    EXPECT_EQ(Ravofax({"cancel", "2", std::to_string(pending["sub_job_id"].get<int>())}).exit, 0);
}

TEST_F(Cli, StatusListsEachDestinationAndCancelledIsCancelled) {
    Result r = Ravofax({"send", "--file", Doc(), "--wait", "--timeout", "2", "--to", "A=0311112222", "--to",
                        "Stuck=" + kNeverCompletes});
    ASSERT_EQ(r.exit, 4) << r.err;
    ASSERT_EQ(Ravofax({"cancel", "1", "2"}).exit, 0);
    Result whole = Ravofax({"status", "1"});
    ASSERT_EQ(whole.exit, 0) << whole.err;
    EXPECT_EQ(Row(whole.out, "0311112222").at(3), "delivered");
    EXPECT_EQ(Row(whole.out, kNeverCompletes).at(3), "cancelled");
    EXPECT_EQ(Row(whole.out, "cancelled").at(1), "1");
    EXPECT_EQ(Row(whole.out, "failed").at(1), "0");
    Result one = Ravofax({"status", "1", "2"});
    ASSERT_EQ(one.exit, 0) << one.err;
    EXPECT_FALSE(Row(one.out, kNeverCompletes).empty()) << one.out;
    EXPECT_TRUE(Row(one.out, "0311112222").empty()) << "with SUBJOB, that one only: " << one.out;

    Result none = Ravofax({"status", "99"});
    EXPECT_EQ(none.exit, 1);
    // 해당 자료 없음: the message of code 18, as the module words it
    EXPECT_NE(none.err.find("(18 \xED\x95\xB4\xEB\x8B\xB9 \xEC\x9E\x90\xEB\xA3\x8C \xEC\x97\x86\xEC\x9D\x8C); no such job"),
              std::string::npos)
        << none.err;
}

TEST_F(Cli, RangesAreInWordsAndTimeoutNeedsWait) {
    for (const std::string t : {"0", "-1", "abc", "1e3", "0x10"}) {
        Result r = Ravofax({"send", "--file", Doc(), "--to", "A=0311112222", "--wait", "--timeout", t});
        EXPECT_EQ(r.exit, 2) << t;
        EXPECT_FALSE(std::regex_search(r.err, std::regex("[0-9]{10}"))) << r.err;
        EXPECT_NE(r.err.find("a number of seconds above 0"), std::string::npos) << r.err;
    }
    Result alone = Ravofax({"send", "--file", Doc(), "--to", "A=0311112222", "--timeout", "5"});
    EXPECT_EQ(alone.exit, 2);
    EXPECT_NE(alone.err.find("--wait"), std::string::npos) << alone.err;
}

TEST_F(Cli, NoBinarySearchesTheCurrentDirectory) {
    // A folder with libraries under the names the program loads, none of them real.
    const std::string trap = m_dir / "trap";
    std::filesystem::create_directories(trap);
#if defined(_WIN32)
    for (const char* name : {"RavoFax.dll", "lumioCLIB.dll", "winhttp.dll"}) rt::WriteFile(rt::JoinPath(trap, name), "not a library\n");
#else
    for (const char* name : {"libRavoFax.so.0", "libstdc++.so.6", "libcurl.so.4", "libc.so.6"})
        rt::WriteFile(rt::JoinPath(trap, name), "not a library\n");
#endif
    clitest::Options here;
    here.cwd = trap;
    Result version = clitest::Run(Program(), {"--version"}, Env(), std::chrono::seconds(60), here);
    EXPECT_EQ(version.exit, 0) << version.err;
    EXPECT_EQ(version.out.rfind("ravofax ", 0), 0u) << version.out << version.err;
    Result jobs = Ravofax({"jobs"}, {}, here);
    EXPECT_EQ(jobs.exit, 0) << jobs.err;

#if !defined(_WIN32)
    // Every program and library of the build: no run path with an empty or
    // relative element, which the loader would take from the current directory.
    int checked = 0;
    for (const std::string& name : rt::ListDir(rt::ExeDir())) {
        const std::string bytes = rt::ReadFile(rt::JoinPath(rt::ExeDir(), name));
        if (bytes.size() < sizeof(Elf64_Ehdr) || bytes.compare(0, 4, ELFMAG) != 0) continue;
        const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
        const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
        for (int i = 0; i < eh->e_shnum; ++i) {
            if (sh[i].sh_type != SHT_DYNAMIC) continue;
            const char* strtab = bytes.data() + sh[sh[i].sh_link].sh_offset;
            const auto* dyn = reinterpret_cast<const Elf64_Dyn*>(bytes.data() + sh[i].sh_offset);
            for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Dyn); ++k) {
                if (dyn[k].d_tag != DT_RUNPATH && dyn[k].d_tag != DT_RPATH) continue;
                const std::string path = strtab + dyn[k].d_un.d_val;
                ++checked;
                size_t start = 0;
                for (size_t at = 0; at <= path.size(); ++at) {
                    if (at < path.size() && path[at] != ':') continue;
                    const std::string element = path.substr(start, at - start);
                    EXPECT_TRUE(!element.empty() && (element[0] == '/' || element.rfind("$ORIGIN", 0) == 0))
                        << name << ": run path \"" << path << "\"";
                    start = at + 1;
                }
            }
        }
    }
    EXPECT_GT(checked, 0) << "ravofax has a run path";
#endif
}

TEST_F(Cli, UsageErrorsNeverEchoASessionId) {
    const std::string secret = "S3CRETxyz";
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"inbox", "--sess", secret},
             {"inbox", "--sess=" + secret},
             {"--sesion", secret, "jobs"},
             {"jobs", "--session-id", secret, "--json"},
             {"--session", secret, "bogus"},
             {"status", "--session", secret, "1", "2", "3"}}) {
        Result r = clitest::Run(Program(), argv, Env());
        EXPECT_EQ(r.exit, 2) << argv[0];
        EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
        EXPECT_FALSE(r.err.empty() && r.out.empty());
    }
    Result named = clitest::Run(Program(), {"inbox", "--sess", secret}, Env());
    EXPECT_NE(named.err.find("--sess"), std::string::npos) << "the option itself is named: " << named.err;
}

TEST_F(Cli, CtrlCReportsTheAcceptedJobAndLogsOut) {
    Child send(Program(), {"send", "--lib", Lib(), "--file", Doc(), "--wait", "--to", "Stuck=" + kNeverCompletes}, Env());
    ASSERT_TRUE(send.WaitForOut("accepted", std::chrono::seconds(60)));
    // Whenever the interrupt lands after the acceptance, before the wait or
    // in it, the summary comes.
    send.Interrupt();
    Result r = send.Wait(std::chrono::seconds(60));
    EXPECT_EQ(r.exit, 130) << r.err;
    const int job = JobIdOf(r.out);
    EXPECT_GT(job, 0) << r.out;
    EXPECT_NE(r.out.find("0 of 1 delivered, 0 failed, 1 pending"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("job " + std::to_string(job) + " goes on at the service"), std::string::npos) << r.err;

    // watch ends with 130 too, after logging out.
    Child watch(Program(), {"watch", "--lib", Lib(), "--json"}, Env());
    ASSERT_TRUE(watch.WaitForOut("\"watching\"", std::chrono::seconds(60)));
    watch.Interrupt();
    Result w = watch.Wait(std::chrono::seconds(60));
    EXPECT_EQ(w.exit, 130) << w.err;
    std::vector<json> stopped = OfType(JsonLines(w.out), "stopped");
    ASSERT_EQ(stopped.size(), 1u) << w.out;
    EXPECT_TRUE(stopped[0]["interrupted"].get<bool>());

#if !defined(_WIN32)
    // A polite kill is 143, the shell's convention, with the same report.
    Child termed(Program(), {"send", "--lib", Lib(), "--file", Doc(), "--wait", "--to", "Stuck=" + kNeverCompletes}, Env());
    ASSERT_TRUE(termed.WaitForOut("accepted", std::chrono::seconds(60)));
    termed.Terminate();
    Result t = termed.Wait(std::chrono::seconds(60));
    EXPECT_EQ(t.exit, 143) << t.err;
    EXPECT_NE(t.out.find("0 of 1 delivered"), std::string::npos) << t.out;
    Child term(Program(), {"watch", "--lib", Lib()}, Env());
    ASSERT_TRUE(term.WaitForErr("Ctrl-C stops", std::chrono::seconds(60)));
    term.Terminate();
    EXPECT_EQ(term.Wait(std::chrono::seconds(60)).exit, 143);
#endif
}

TEST_F(Cli, WatchPrintsAFaxAsItArrives) {
    // A scan dropped into the stand-in's inbox is received from the number in its name.
    Result w = WatchOneArrival("0212345678_scan.pdf", Pdf(1));
    EXPECT_EQ(w.exit, 0) << w.err;
    std::vector<nlohmann::json> received = OfType(JsonLines(w.out), "received");
    ASSERT_EQ(received.size(), 1u) << w.out;
    EXPECT_EQ(received[0]["from"], "0212345678");
    EXPECT_EQ(received[0]["pages"], 1);
    EXPECT_TRUE(received[0]["saved"].is_null());

    // One event, one page: in the singular.
    Child text(Program(), {"watch", "--lib", Lib(), "--count", "1", "--timeout", "60"}, Env());
    ASSERT_TRUE(text.WaitForErr("Ctrl-C stops", std::chrono::seconds(60)));
    DropIntoInbox("0311112222_memo.pdf", Pdf(1));
    Result t = text.Wait(std::chrono::seconds(60));
    EXPECT_EQ(t.exit, 0) << t.err;
    EXPECT_NE(t.out.find("from 0311112222: 1 page, "), std::string::npos) << t.out;
    EXPECT_NE(t.err.find("stopped after 1 event; logged out"), std::string::npos) << t.err;

    Result inbox = Ravofax({"inbox", "--new"});
    EXPECT_NE(inbox.out.find("0212345678"), std::string::npos) << inbox.out;
}

// --- received faxes you can open ---------------------------------------------------

TEST_F(Cli, WatchSavesReceivedFaxesAndOpenShowsThem) {
    const std::string document = Pdf(2);
    FileServer files(document, "application/pdf");
    const std::string saved = m_dir / "Faxes";
    const std::map<std::string, std::string> env{{"RAVOFAX_DOWNLOAD_HOST", files.Host()},
                                                 {"RAVOFAX_VIEWER", ViewerStub()},
                                                 {"RAVOFAX_TEST_VIEWER_LOG", m_dir / "viewer.log"}};
    Result w = WatchOneArrival("0212345678_invoice.pdf", document, saved, env);
    ASSERT_EQ(w.exit, 0) << w.err << w.out;
    const nlohmann::json received = OfType(JsonLines(w.out), "received").at(0);
    const std::string file = rt::JoinPath(saved, "fax-" + std::to_string(received["mbn"].get<int>()) + ".pdf");
    EXPECT_EQ(received["saved"], file);
    EXPECT_EQ(rt::ReadFile(file), document) << "the document, byte for byte";

    Result open = Ravofax({"open", std::to_string(received["mbn"].get<int>())}, env);
    EXPECT_EQ(open.exit, 0) << open.err;
    EXPECT_NE(open.out.find("marked read; opened " + file), std::string::npos) << open.out;
    EXPECT_EQ(rt::ReadFile(m_dir / "viewer.log"), file + "\n");
    Result inbox = Ravofax({"--json", "inbox"});
    EXPECT_TRUE(OfType(JsonLines(inbox.out), "fax").at(0)["read"].get<bool>());

    // A file of the same name from elsewhere is never overwritten.
    const std::string next = rt::JoinPath(saved, "fax-" + std::to_string(received["mbn"].get<int>() + 1) + ".pdf");
    rt::WriteFile(next, "someone else's\n");
    Result s = WatchOneArrival("0212345678_second.pdf", document, saved, env);
    ASSERT_EQ(s.exit, 0) << s.err;
    EXPECT_EQ(rt::ReadFile(next), "someone else's\n");
    const nlohmann::json again = OfType(JsonLines(s.out), "received").at(0);
    EXPECT_EQ(again["saved"], rt::JoinPath(saved, "fax-" + std::to_string(again["mbn"].get<int>()) + "-2.pdf"));
    EXPECT_EQ(rt::ReadFile(again["saved"].get<std::string>()), document);
    // --no-view only marks it read.
    Result plain = Ravofax({"open", "1", "--no-view"}, env);
    EXPECT_EQ(plain.exit, 0);
    EXPECT_EQ(rt::ReadFile(m_dir / "viewer.log"), file + "\n") << "the viewer was not started again";
}

TEST_F(Cli, FetchDownloadsADocumentAndNothingElse) {
    const std::string document = Pdf(3);
    FileServer files(document, "application/pdf");
    const std::string address = files.Url("/Orvane/mellanor.file.FileDownLoad?FILE_NAME=x.pdf&DOWN_FILE=y");
    Result ok = Ravofax({"fetch", address, "-o", m_dir / "out.pdf"});
    EXPECT_EQ(ok.exit, 0) << ok.err;
    EXPECT_EQ(rt::ReadFile(m_dir / "out.pdf"), document);
    // An existing file stays unless --force says otherwise.
    rt::WriteFile(m_dir / "keep.pdf", "mine\n");
    Result kept = Ravofax({"fetch", address, "-o", m_dir / "keep.pdf"});
    EXPECT_EQ(kept.exit, 2);
    EXPECT_EQ(rt::ReadFile(m_dir / "keep.pdf"), "mine\n");
    EXPECT_EQ(Ravofax({"fetch", address, "-o", m_dir / "keep.pdf", "--force"}).exit, 0);
    EXPECT_EQ(rt::ReadFile(m_dir / "keep.pdf"), document);
    // A missing document, and addresses that are no web address.
    Result missing = Ravofax({"fetch", files.Url("/elsewhere"), "-o", m_dir / "none.pdf"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_NE(missing.err.find("the server answered 404"), std::string::npos) << missing.err;
    EXPECT_FALSE(rt::Exists(m_dir / "none.pdf")) << "no half file";
    for (const std::string& bad : {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/x")}) {
        Result r = Ravofax({"fetch", bad, "-o", m_dir / "bad"});
        EXPECT_EQ(r.exit, 2) << bad;
        EXPECT_FALSE(rt::Exists(m_dir / "bad"));
    }
}

// Against the stand-in's own file server: the address in the receive
// record, served by the stand-in itself.
TEST_F(Cli, WatchSavesFromTheStandInsOwnFileServer) {
    const int port = FreeLoopbackPort();
    WriteConf("file_server = 127.0.0.1:" + std::to_string(port) + "\n");
    const std::map<std::string, std::string> env{{"RAVOFAX_DOWNLOAD_HOST", "127.0.0.1:" + std::to_string(port)}};
    Result probe = Ravofax({"--json", "jobs"}, env);
    ASSERT_EQ(probe.exit, 0) << probe.out << probe.err;
    const std::string document = Pdf(2);
    const std::string saved = m_dir / "Faxes";
    Result w = WatchOneArrival("0212345678_invoice.pdf", document, saved, env);
    ASSERT_EQ(w.exit, 0) << w.err;
    const nlohmann::json received = OfType(JsonLines(w.out), "received").at(0);
    ASSERT_TRUE(received["saved"].is_string()) << w.out;
    EXPECT_EQ(rt::ReadFile(received["saved"].get<std::string>()), document);
}

// --- setup, secrets and which library -------------------------------------------------

TEST_F(Cli, Notify) {
    Result r = Ravofax({"notify", "--mail", "ops@example.com", "--no-sms", "--mobile", "01012345678"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("notification: mail ops@example.com, sms off, mobile 01012345678"), std::string::npos)
        << r.out;
    Result j = Ravofax({"--json", "notify", "--sms", "01099998888"});
    ASSERT_EQ(j.exit, 0) << j.err;
    const json n = JsonLines(j.out).at(0);
    EXPECT_EQ(n["sms"], "01099998888");
    EXPECT_TRUE(n["mail"].is_null()) << "a channel switched off is absent";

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

TEST_F(Cli, TheStandInSaysItIsASimulationAndTheLibraryCanBeSetOnce) {
    Result r = Ravofax({"jobs"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "ravofax: simulation: no fax leaves this machine (the stand-in in " + Lib() + ")\n");
    EXPECT_EQ(Ravofax({"jobs", "--quiet"}).err, "");
    // RAVOFAX_LIB instead of --lib.
    Result env = clitest::Run(Program(), {"--json", "jobs"}, Env({{"RAVOFAX_LIB", Lib()}}));
    EXPECT_EQ(env.exit, 0) << env.out;
    EXPECT_NE(env.err.find("the stand-in in " + Lib()), std::string::npos) << env.err;

    // The settings file: the library, the user and where the session id is.
    std::filesystem::create_directories(rt::JoinPath(m_dir / "config", "ravofax"));
    rt::WriteFile(m_dir / "session", kSession + "\n");
    rt::WriteFile(rt::JoinPath(m_dir / "config", "ravofax") + Sep() + "config.ini",
                  "; the office's account\nlib = " + Lib() + "\nuser = " + kUser + "\nsession_file = " +
                      (m_dir / "session") + "\n");
    Result configured = clitest::Run(Program(), {"--json", "jobs"},
                                     Env({{"RAVOFAX_USER", ""}, {"RAVOFAX_SESSION", ""}}));
    EXPECT_EQ(configured.exit, 0) << configured.out << configured.err;
    // A key it does not know is said, not passed over.
    rt::WriteFile(rt::JoinPath(m_dir / "config", "ravofax") + Sep() + "config.ini", "libs = /opt\n");
    Result typo = Ravofax({"jobs"});
    EXPECT_NE(typo.err.find("unknown key libs"), std::string::npos) << typo.err;
}

TEST_F(Cli, TheSessionIdIsNeverShownOrLogged) {
    // Given on the command line, refused by the service, and with the module's log on.
    const std::string wrong = "wrong-session-9138";
    Result refused = clitest::Run(Program(), {"jobs", "--lib", Lib(), "--log", "--user", kUser, "--session", wrong},
                                  Env({{"RAVOFAX_SESSION", ""}}));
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
    for (const std::string& form : {std::string("--session"), std::string("--session=")}) {
        std::vector<std::string> args{"watch", "--lib", Lib(), "--json"};
        if (form == "--session")
            args.insert(args.end(), {"--session", kSession});
        else
            args.push_back("--session=" + kSession);
        Child watch(Program(), args, Env());
        ASSERT_TRUE(watch.WaitForOut("\"watching\"", std::chrono::seconds(60)));
        const std::string shown = watch.CommandLine();
        watch.Interrupt();
        EXPECT_EQ(watch.Wait().exit, 130);
        EXPECT_NE(shown.find("--session"), std::string::npos) << shown;
        EXPECT_EQ(shown.find(kSession), std::string::npos) << shown;
    }
#endif

    Result missing = clitest::Run(Program(), {"jobs", "--lib", Lib()}, Env({{"RAVOFAX_SESSION", ""}}));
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

TEST_F(Cli, ReasonsInWordsInTheUsersLanguage) {
    ASSERT_EQ(Ravofax({"send", "--file", Doc(), "--wait", "--to", "A=0311112222", "--to", "Busy=" + kBusy}).exit, 4);
    Result english = Ravofax({"jobs"});
    EXPECT_EQ(Row(english.out, kBusy).at(5), "busy (51)");
    Result korean = Ravofax({"jobs"}, {{"LANG", "ko_KR.UTF-8"}});
    EXPECT_EQ(Row(korean.out, kBusy).at(5), "\xED\x86\xB5\xED\x99\x94 \xEC\xA4\x91 (51)");  // 통화 중
    // JSON keeps its English words for scripts.
    Result j = Ravofax({"--json", "jobs", "--failed"}, {{"LANG", "ko_KR.UTF-8"}});
    EXPECT_EQ(OfType(JsonLines(j.out), "job").at(0)["reason"], "busy");
}

TEST_F(Cli, HelpTeachesWithExamplesTheCodesAManPageAndCompletion) {
    const std::vector<std::string> commands{"send", "jobs", "status", "resend", "cancel", "inbox",
                                            "open", "fetch", "notify", "watch", "help"};
    for (const std::string& c : commands) {
        Result h = clitest::Run(Program(), {c, "--help"}, Env());
        EXPECT_EQ(h.exit, 0) << c;
        EXPECT_NE(h.out.find("Examples:\n  ravofax " + c), std::string::npos) << h.out;
        EXPECT_EQ(clitest::Run(Program(), {"help", c}, Env()).out, h.out) << c;
    }
    Result codes = clitest::Run(Program(), {"help", "codes"}, Env());
    EXPECT_EQ(codes.exit, 0);
    for (const char* words : {"busy", "no answer", "invalid number", "partial", "cancelled", "pending", "out of credit"})
        EXPECT_NE(codes.out.find(words), std::string::npos) << words;
    Result top = clitest::Run(Program(), {"--help"}, Env());
    EXPECT_NE(top.out.find("ravofax help codes"), std::string::npos);

    Result man = clitest::Run(Program(), {"help", "man"}, Env());
    ASSERT_EQ(man.exit, 0);
    EXPECT_EQ(man.out.rfind(".TH RAVOFAX 1", 0), 0u);
    for (const std::string& c : commands) EXPECT_NE(man.out.find(".SS " + c), std::string::npos) << c;
    Result bash = clitest::Run(Program(), {"help", "completion", "bash"}, Env());
    EXPECT_NE(bash.out.find("complete -o default -F _ravofax ravofax"), std::string::npos);
    EXPECT_EQ(clitest::Run(Program(), {"help", "completion", "fish"}, Env()).exit, 2);

#if !defined(_WIN32)
    // The man page as man renders it.
    rt::WriteFile(m_dir / "ravofax.1", man.out);
    Result rendered = clitest::Run("/usr/bin/man", {"-l", m_dir / "ravofax.1"}, {{"MANPAGER", "cat"}, {"PAGER", "cat"}, {"MANWIDTH", "100"}});
    if (rendered.exit == 0) {
        EXPECT_NE(rendered.out.find("--to-file"), std::string::npos) << rendered.out.substr(0, 400);
        EXPECT_NE(rendered.out.find("RAVOFAX_SESSION"), std::string::npos);
    }
    // Completion in bash: commands, then a command's options, then files.
    rt::WriteFile(m_dir / "ravofax.bash", bash.out);
    auto complete = [&](const std::string& line) {
        const std::string script = "source '" + (m_dir / "ravofax.bash") + "'; COMP_WORDS=(" + line +
                                   "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _ravofax; printf '%s\\n' \"${COMPREPLY[@]}\"";
        return clitest::Run("/bin/bash", {"-c", script}).out;
    };
    EXPECT_NE(complete("ravofax se").find("send\n"), std::string::npos);
    const std::string sendOptions = complete("ravofax send --t");
    for (const char* o : {"--to\n", "--to-file\n", "--timeout\n"}) EXPECT_NE(sendOptions.find(o), std::string::npos) << sendOptions;
    EXPECT_NE(complete("ravofax --json jobs --fa").find("--failed\n"), std::string::npos);
    EXPECT_NE(complete("ravofax send --to-file '" + (m_dir / "doc.p") + "'").find("doc.pdf"), std::string::npos);
    // zsh reads its completion function without a fault.
    if (rt::Exists("/usr/bin/zsh")) {
        Result zsh = clitest::Run(Program(), {"help", "completion", "zsh"}, Env());
        EXPECT_EQ(zsh.out.rfind("#compdef ravofax\n", 0), 0u);
        rt::WriteFile(m_dir / "_ravofax", zsh.out);
        Result check = clitest::Run("/usr/bin/zsh", {"-n", m_dir / "_ravofax"});
        EXPECT_EQ(check.exit, 0) << check.err;
        // An interactive zsh on a terminal of its own, whose completion
        // system loads the function: a Tab after "ravofax send --t" lists the
        // options. The read waits for the listing itself.
        const std::string script = "zmodload zsh/zpty\n"
                                   "zpty z 'zsh -f -i'\n"
                                   "zpty -w z \"PS1='>'; fpath=(" + m_dir.path() + " \\$fpath); autoload -U compinit; compinit -u -D\"\n"
                                   "zpty -w z 'ravofax send --t'$'\\t'\n"
                                   "zpty -r z out '*--to-file*'\n"
                                   "print -r -- \"$out\"\n";
        rt::WriteFile(m_dir / "complete.zsh", script);
        Result listed = clitest::Run("/usr/bin/zsh", {"-f", m_dir / "complete.zsh"}, {}, std::chrono::seconds(60));
        EXPECT_EQ(listed.exit, 0) << listed.err;
        for (const char* o : {"--timeout", "--to-file", "--to "}) EXPECT_NE(listed.out.find(o), std::string::npos) << o;
    }
#endif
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

#if !defined(_WIN32)
TEST_F(Cli, TheProgressLineStaysOffAPipesLine) {
    // Standard error on a terminal: progress is drawn while standard output
    // is a terminal or a file, never while another program reads it.
    clitest::Options tty;
    tty.errTerminal = true;
    Result piped = Ravofax({"send", "--file", Doc(), "--wait", "--to", "A=0311112222"}, {}, tty);
    EXPECT_EQ(piped.exit, 0) << piped.err;
    EXPECT_EQ(piped.err.find("done "), std::string::npos) << piped.err;
    EXPECT_EQ(piped.out.rfind("job 1 accepted: message 0, type 1, 1 page, 1 destination\n", 0), 0u) << piped.out;
}
#endif

}  // namespace
