// The stand-in's file server: a host downloads each stored document from the
// address in its event record, and nothing else, from this machine only.
#include <httplib.h>

#include "faxlib/conf.h"
#include "faxlib/tests/standin.h"
#include "tests/support/event_sink.h"

namespace {

// The module posts these numbers as window messages. They are registered per kind in SetUp, and
// Messages() tells sends from receipts by them.
constexpr unsigned kSendMsg = 0x8001;
constexpr unsigned kRecvMsg = 0x8002;
// The one path that answers with a document. The refusal cases build their targets from it, so
// each differs from a good address in one known way.
constexpr const char* kPath = "/Orvane/mellanor.file.FileDownLoad";

#if defined(_WIN32)
using Socket = SOCKET;
// Winsock handles are closed with closesocket, not close, so the rest of the file goes through
// this wrapper.
void CloseSocket(Socket s) { closesocket(s); }
#else
using Socket = int;
void CloseSocket(Socket s) { close(s); }
#endif

// A socket listening on a loopback port the system picked; 0 when none.
struct Listener {
    // The socket stays open as long as the object lives, which keeps the port occupied. FreePort()
    // drops it at once, while the port-in-use test holds on to it.
    Socket sock;
    int port = 0;
    Listener() {
        sock = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves sin_port at 0, which asks the system to choose a port.
        // getsockname then writes the chosen one back into the same structure.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        // The steps are chained so that port keeps its 0 if any of them fails. Callers assert that
        // it is above 0 before using it.
        if (bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(sock, 1) == 0 &&
            getsockname(sock, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            port = ntohs(a.sin_port);
    }
    ~Listener() { CloseSocket(sock); }
};

// A port free a moment ago: the stand-in is told to listen there.
int FreePort() { return Listener().port; }

// Each test starts with a loaded module, logged in as alice, and a file server listening on
// m_port. Messages from the module gather in m_sink, Messages() turns them into record positions,
// and Target() with Get() fetches what a record points to.
class Download : public ::testing::Test {
protected:
    void SetUp() override {
        // The address is read when the module loads; a port taken in the
        // meantime by another program shows as a refused login, so try anew.
        for (int attempt = 0; attempt < 5 && !m_loggedIn; ++attempt) {
            // Every attempt takes a new port and repeats the whole setup, since the environment
            // variable must be set before the module is created and lumio.conf must name the same
            // address as that variable.
            m_port = FreePort();
            ASSERT_GT(m_port, 0);
            m_host = "127.0.0.1:" + std::to_string(m_port);
            rt::SetEnv("RAVOFAX_DOWNLOAD_HOST", m_host);
            m_module = std::make_unique<rt::Module>();
            m_s.WriteConf(st::Conf(m_state.path(), "file_server = " + m_host + "\n"));
            ASSERT_EQ(M().VelomaFaxInit(m_s.dir().c_str()), 1);
            // Both kinds go to the same sink window, so the message number is the only thing that
            // separates them later.
            M().VelomaFaxSendEvent(m_sink.wnd(), kSendMsg);
            M().VelomaFaxRecvEvent(m_sink.wnd(), kRecvMsg);
            m_loggedIn = M().VelomaFaxLogin(0, 0, "alice", "s1") == 1;
        }
        ASSERT_TRUE(m_loggedIn);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when no module may have been
        // created yet.
        if (m_module) M().VelomaFaxLogout();
    }

    const rt::Api& M() const { return m_module->api(); }

    // Moves a document into the inbox, as a scanner's software would.
    void Drop(const std::string& name, const std::string& bytes) {
        // The document is written in full outside the inbox and then renamed into it, so the inbox
        // never shows a half-written file under its final name.
        std::string staged = m_state / ("staged-" + name);
        rt::WriteFile(staged, bytes);
        ASSERT_EQ(std::rename(staged.c_str(), rt::JoinPath(m_state / "inbox", name).c_str()), 0);
    }

    // The positions of the first n messages of the kind.
    std::vector<uintptr_t> Messages(unsigned kind, size_t n) {
        // The lists are members, so positions found by an earlier call still count towards n in a
        // later one.
        std::vector<uintptr_t>& got = kind == kSendMsg ? m_sends : m_recvs;
        st::Eventually([&] {
            // Draining empties the sink of both kinds, so each message is filed in its own list
            // even when the caller waits for the other kind. Otherwise a receipt arriving during a
            // wait for sends would be lost.
            for (const rt::PostedMessage& msg : m_sink.Drain())
                (msg.msg == kSendMsg ? m_sends : m_recvs).push_back(static_cast<uintptr_t>(msg.lparam));
            return got.size() >= n;
        });
        // The result may be shorter than n if the wait runs out, or longer if more came, which is
        // why callers check its size.
        return got;
    }

    // The address in the record, less "http://host": what the client asks for.
    std::string Target(const char* url) {
        std::string prefix = "http://" + m_host;
        EXPECT_EQ(std::string(url).compare(0, prefix.size(), prefix), 0) << url;
        return std::string(url).substr(prefix.size());
    }

    httplib::Result Get(const std::string& target, const httplib::Headers& headers = {}) {
        // A new client for each request means a new connection, so a server that has stopped gives
        // an empty result instead of answering over an old connection.
        httplib::Client client("127.0.0.1", m_port);
        return client.Get(target.c_str(), headers);
    }

    st::StandIn& m_s = st::StandIn::Get("standin_files_tests");
    rt::TempDir m_state;
    rt::EventSink m_sink;
    // Declared after the sink and the state directory, the module is destroyed before them and
    // never outlives the window it posts to.
    std::unique_ptr<rt::Module> m_module;
    bool m_loggedIn = false;
    int m_port = 0;
    std::string m_host;
    std::vector<uintptr_t> m_sends, m_recvs;
};

TEST_F(Download, EachReceivedFaxAtTheAddressOfItsRecordByteForByte) {
    const struct {
        const char* name;
        std::string bytes;
        const char* type;
    } faxes[] = {
        {"0212345678_scan.tif", st::Tiff(3), "image/tiff"},
        {"0212345679_scan.pdf", st::Pdf(2), "application/pdf"},
        {"0212345670_note.txt", "not an image", "application/octet-stream"},
    };
    for (const auto& f : faxes) Drop(f.name, f.bytes);
    std::vector<uintptr_t> recvs = Messages(kRecvMsg, 3);
    ASSERT_EQ(recvs.size(), 3u);
    std::string first;
    for (size_t i = 0; i < 3; ++i) {
        rt::Guarded<tag_FAX_RECV_DETAIL_INFO> r;
        ASSERT_EQ(M().VelomaFaxRecvDetailInfo(recvs[i], &r.value), 1);
        ASSERT_TRUE(r.GuardsIntact());
        // The inbox is taken in the order of the names.
        const auto& f = faxes[std::string(r.value.szSndAddr) == "0212345670" ? 2
                              : std::string(r.value.szSndAddr) == "0212345678" ? 0 : 1];
        // One target is kept so that it can be requested again once the records are gone.
        if (i == 0) first = Target(r.value.szRecvFile);
        httplib::Result res = Get(Target(r.value.szRecvFile));
        ASSERT_TRUE(res) << r.value.szRecvFile;
        EXPECT_EQ(res->status, 200) << r.value.szRecvFile;
        EXPECT_EQ(res->body, f.bytes) << f.name;
        EXPECT_EQ(res->get_header_value("Content-Type"), f.type) << f.name;
    }
    // The records are the host's to drop; the service keeps the documents.
    M().VelomaFaxLogout();
    // After logout the old position no longer yields a record, yet the address taken from it still
    // returns 200.
    rt::Guarded<tag_FAX_RECV_DETAIL_INFO> r;
    EXPECT_EQ(M().VelomaFaxRecvDetailInfo(recvs[0], &r.value), 0);
    EXPECT_EQ(Get(first)->status, 200);
}

TEST_F(Download, ASentDocumentAtTheAddressOfItsSendResult) {
    std::string doc = m_state / "quote.pdf";
    std::string bytes = st::Pdf(2);
    rt::WriteFile(doc, bytes);
    ASSERT_EQ(M().VelomaAddFaxNumber("n1", "010-1234-5678"), 1);
    int msg = 0, job = 0, type = 0, pages = 0;
    // The job id returned here is the one expected in the file name of the record, as
    // job_<id>.pdf.
    ASSERT_EQ(M().VelomaFaxSend(1, 1, 0, "quote", doc.c_str(), &msg, &job, &type, &pages), 1);
    std::vector<uintptr_t> sends = Messages(kSendMsg, 1);
    ASSERT_EQ(sends.size(), 1u);
    rt::Guarded<tag_FAX_SEND_DETAIL_INFO> r;
    ASSERT_EQ(M().VelomaFaxSendDetailInfo(sends[0], &r.value), 1);
    // A mobile number: the module names the file .csd, the service serves the same document.
    EXPECT_NE(std::string(r.value.szRecvFile).find(".csd&DOWN_FILE=job_" + std::to_string(job) + ".pdf"),
              std::string::npos)
        << r.value.szRecvFile;
    httplib::Result res = Get(Target(r.value.szRecvFile));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, bytes);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/pdf");
}

TEST_F(Download, NothingElseIsServed) {
    Drop("0212345678_scan.tif", st::Tiff(1));
    // Waiting for the receipt makes sure fax_1 exists, so a later 404 cannot come from asking too
    // early.
    ASSERT_EQ(Messages(kRecvMsg, 1).size(), 1u);
    rt::WriteFile(m_state / "jobs.json.copy", "secret");
    // FILE_NAME is made up here, not copied from a record, and the request is still served.
    // DOWN_FILE is what picks the document.
    const std::string q = std::string(kPath) + "?FILE_NAME=0212345678(20260101000000).tiff&DOWN_FILE=";
    ASSERT_EQ(Get(q + "fax_1.tif")->status, 200) << "the address itself";
    // The first case replaces the dots of the path with X, which a route matched as a regular
    // expression with bare dots would accept.
    const struct {
        const char* what;
        std::string target;
    } cases[] = {
        {"another path", "/Orvane/mellanorXfileXFileDownLoad?FILE_NAME=a&DOWN_FILE=fax_1.tif"},
        {"a longer path", std::string(kPath) + "/x?FILE_NAME=a&DOWN_FILE=fax_1.tif"},
        {"the root", "/"},
        {"the state directory's file", "/jobs.json"},
        {"an unknown fax", q + "fax_2.tif"},
        {"another extension", q + "fax_1.pdf"},
        {"a job that does not exist", q + "job_1.tif"},
        {"a leading zero", q + "fax_01.tif"},
        {"upper case", q + "FAX_1.TIF"},
        {"a path up", q + "..%2Fjobs.json"},
        {"a path up after the id", q + "fax_1.tif%2F..%2F..%2Fjobs.json"},
        {"a path up after the extension", q + "fax_1.tif/../../jobs.json"},
        {"a backslash path", q + "fax_1.tif%5C..%5Cjobs.json"},
        {"a NUL", q + "fax_1.tif%00"},
        {"no FILE_NAME", std::string(kPath) + "?DOWN_FILE=fax_1.tif"},
        {"an empty FILE_NAME", std::string(kPath) + "?FILE_NAME=&DOWN_FILE=fax_1.tif"},
        {"no DOWN_FILE", std::string(kPath) + "?FILE_NAME=a"},
        {"DOWN_FILE twice", q + "fax_1.tif&DOWN_FILE=job_1.pdf"},
        {"another value", q + "fax_1.tif&X=1"},
    };
    for (const auto& c : cases) {
        httplib::Result res = Get(c.target);
        // A refusal must be a real 404 reply, not a dropped connection, and its body must not hold
        // the "II*" that opens a little-endian TIFF.
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 404) << c.what;
        EXPECT_EQ(res->body.find("II*"), std::string::npos) << c.what;
    }
    // A page of another site whose name resolves to this machine.
    EXPECT_EQ(Get(q + "fax_1.tif", {{"Host", "attacker.example:" + std::to_string(m_port)}})->status, 404);
    httplib::Client client("127.0.0.1", m_port);
    // The same good address with another method. Any status but 200 will do.
    httplib::Result post = client.Post((q + "fax_1.tif").c_str(), "x", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_NE(post->status, 200);
}

TEST_F(Download, AnotherLoginMovesTheServerAndOneWithoutItStopsIt) {
    // The running server still holds m_port, so the system picks a different one here.
    int port = FreePort();
    ASSERT_GT(port, 0);
    M().VelomaFaxLogout();
    m_s.WriteConf(st::Conf(m_state.path(), "file_server = 127.0.0.1:" + std::to_string(port) + "\n"));
    ASSERT_EQ(M().VelomaFaxLogin(0, 0, "alice", "s1"), 1);
    httplib::Client moved("127.0.0.1", port);
    // No document is expected at the root. The 404 itself proves that something listens on the new
    // port.
    httplib::Result res = moved.Get("/");
    ASSERT_TRUE(res) << "the new address answers";
    EXPECT_EQ(res->status, 404);
    EXPECT_FALSE(Get("/")) << "the old one is closed";

    M().VelomaFaxLogout();
    m_s.WriteConf(st::Conf(m_state.path()));
    ASSERT_EQ(M().VelomaFaxLogin(0, 0, "alice", "s1"), 1);
    EXPECT_FALSE(moved.Get("/")) << "no server without the setting";
}

TEST_F(Download, APortInUseRefusesTheLoginAndSaysWhy) {
    // Held until the test ends, so the login below finds the port occupied.
    Listener taken;
    ASSERT_GT(taken.port, 0);
    M().VelomaFaxLogout();
    std::string address = "127.0.0.1:" + std::to_string(taken.port);
    m_s.WriteConf(st::Conf(m_state.path(), "file_server = " + address + "\n"));
    EXPECT_EQ(M().VelomaFaxLogin(0, 0, "alice", "s1"), 0);
    EXPECT_EQ(M().VelomaFaxLastErrorCode(), 22);
    // The error code alone does not name the address, so the journal must give both the reason and
    // the address.
    std::string journal = rt::ReadFile(m_state / "lumio.log");
    EXPECT_NE(journal.find("the file server is not running: cannot listen on " + address), std::string::npos)
        << journal;
}

// Any 127.x.x.x address passes with a port from 1 to 65535, so 65535 is accepted and 65536
// refused. Host names, IPv6, octets with a leading zero and trailing characters are refused, while
// an empty value is valid and stands for no server.
TEST(FileServerConf, OnlyALoopbackAddressWithAPort) {
    const struct {
        const char* value;
        bool ok;
    } cases[] = {
        {"127.0.0.1:8080", true}, {"127.1.2.3:1", true},     {"127.0.0.1:65535", true}, {"", true},
        {"0.0.0.0:8080", false},  {"10.0.0.1:80", false},    {"localhost:80", false},   {"127.0.0.1", false},
        {"127.0.0.1:0", false},   {"127.0.0.1:65536", false}, {"[::1]:80", false},      {"127.0.0.1:80x", false},
        {"127.0.0.01:80", false}, {"127.0.0:80", false},     {"127.0.0.1.5:80", false}, {"127.0.0.256:80", false},
    };
    for (const auto& c : cases) {
        // A new Config for each case keeps a value accepted earlier from passing as the result of
        // this one.
        lumio::Config conf;
        std::string why;
        std::string text = std::string("[service]\nfile_server = ") + c.value + "\n";
        EXPECT_EQ(lumio::ParseConf(text.data(), text.size(), conf, why), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(conf.fileServer, c.value);
        }
    }
}

}  // namespace
