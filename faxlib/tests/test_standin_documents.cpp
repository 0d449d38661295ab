// Page counts of documents made by real tools (make_page_corpus.py, run
// before this program), as the stand-in reports them for sends and for faxes
// dropped into the inbox, and the fee that follows from them.
#include <cstdio>
#include <map>
#include <sstream>

#include "faxlib/pages.h"
#include "faxlib/tests/standin.h"

namespace {

struct CorpusDoc {
    std::string name;
    int pages;
    std::string path;
};

// The documents and the counts the reference tools gave them.
const std::vector<CorpusDoc>& Corpus() {
    static const std::vector<CorpusDoc> docs = [] {
        std::vector<CorpusDoc> out;
        std::string dir = rt::JoinPath(rt::ExeDir(), "page_corpus");
        std::istringstream manifest(rt::ReadFile(rt::JoinPath(dir, "manifest.txt")));
        CorpusDoc d;
        while (manifest >> d.name >> d.pages) {
            d.path = rt::JoinPath(dir, d.name);
            out.push_back(d);
        }
        return out;
    }();
    return docs;
}

int Count(const std::string& bytes) {
    return lumio::CountPages(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(PageCorpus, EveryCountIsTheReferenceToolsCount) {
    ASSERT_GE(Corpus().size(), 30u) << "make_page_corpus.py runs first";
    for (const CorpusDoc& d : Corpus()) EXPECT_EQ(Count(rt::ReadFile(d.path)), d.pages) << d.name;
}

TEST(PageCorpus, KindsByTheLeadingBytes) {
    const struct {
        std::string bytes;
        lumio::DocumentKind kind;
    } cases[] = {
        {"%PDF-1.7\n", lumio::DocumentKind::Pdf},
        {"\r\n%PDF-1.4\n", lumio::DocumentKind::Pdf},
        {std::string(1023, ' ') + "%PDF-", lumio::DocumentKind::Pdf},
        {std::string(1024, ' ') + "%PDF-", lumio::DocumentKind::Other},
        {std::string("II*\0", 4), lumio::DocumentKind::Tiff},
        {std::string("MM\0*", 4), lumio::DocumentKind::Tiff},
        {std::string("II+\0", 4), lumio::DocumentKind::Tiff},
        {std::string("MM\0+", 4), lumio::DocumentKind::Tiff},
        {std::string("II,\0", 4), lumio::DocumentKind::Other},
        {"Dear sir", lumio::DocumentKind::Other},
        {"", lumio::DocumentKind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lumio::KindOfDocument(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
                  c.kind)
            << c.bytes.substr(0, 12);
    }
}

// The program's own copy of the stand-in and its lumio.conf, apart from the
// other programs' that run at the same time; the first call names it.
const bool kOwnCopy = (st::StandIn::Get("standin_documents_tests"), true);

class Documents : public st::Session {};

TEST_F(Documents, SendsAreCountedAndChargedAsTheToolsCount) {
    std::map<int, const CorpusDoc*> byJob;
    for (const CorpusDoc& d : Corpus()) {
        tag_FAX_SUBMIT_RESULT r = SendTo({"0212345678"}, d.path);
        ASSERT_EQ(r.nResultCode, 0) << d.name;
        EXPECT_EQ(r.nPages, d.pages) << d.name;
        byJob[r.nJobId] = &d;
    }
    std::vector<st::SendEvent> sends = st::Rec(0).WaitSends(byJob.size());
    ASSERT_EQ(sends.size(), byJob.size());
    for (const st::SendEvent& e : sends) {
        const CorpusDoc& d = *byJob.at(e.jobId);
        EXPECT_EQ(e.code, 0) << d.name;
        EXPECT_EQ(e.pages, d.pages) << d.name;
        EXPECT_EQ(e.fee, d.pages * 10) << d.name;
    }
}

TEST_F(Documents, TheBalanceMustCoverEveryPage) {
    // 30 pages at 10 to one destination; counted as one page, it would have passed.
    Unbind();
    ForgetState();
    ASSERT_EQ(Rebind("starting_balance = 299\n"), 1);
    std::string dir = rt::JoinPath(rt::ExeDir(), "page_corpus");
    EXPECT_EQ(SendTo({"0212345678"}, rt::JoinPath(dir, "objstm-30.pdf")).nResultCode, 7);
    EXPECT_EQ(SendTo({"0212345678"}, rt::JoinPath(dir, "pdf20-3.pdf")).nResultCode, 0);
}

TEST_F(Documents, FaxesDroppedIntoTheInboxAreCountedAsTheToolsCount) {
    std::map<std::string, const CorpusDoc*> bySender;
    int n = 0;
    for (const CorpusDoc& d : Corpus()) {
        char sender[16];
        snprintf(sender, sizeof sender, "02%08d", ++n);
        bySender[sender] = &d;
        std::string staged = StatePath("staged-" + d.name);
        rt::WriteFile(staged, rt::ReadFile(d.path));
        std::string dropped = rt::JoinPath(StatePath("inbox"), std::string(sender) + "_" + d.name);
        ASSERT_EQ(std::rename(staged.c_str(), dropped.c_str()), 0);
    }
    std::vector<st::RecvEvent> recvs = st::Rec(0).WaitRecvs(bySender.size());
    ASSERT_EQ(recvs.size(), bySender.size());
    for (const st::RecvEvent& e : recvs) {
        const CorpusDoc& d = *bySender.at(e.sender);
        EXPECT_EQ(e.pages, d.pages) << d.name;
        EXPECT_EQ(e.fee, 0) << d.name;
    }
}

}  // namespace
