// Item texts split into fields and turned into records, and the list
// operations when their array cannot be allocated.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/client.h"
#include "query/query.h"
#include "session/session.h"
#include "client/list_alloc.h"
#include "query/item_split.h"
#include "query/item_text.h"
#include "tests/support/harness.h"

namespace {

using ravofax::TextField;

// Korean CP949 texts whose trail bytes lie right beside "^" (0x5E) and "-"
// (0x2D): 0x5A, 0x61, 0x41 and a high trail.
const std::string kKorean = "\x81\x5a\x81\x61\xb0\xa1\x82\x41";  // 4 characters
const std::string kKoreanName = "\xc8\xab\xb1\xe6\xb5\xbf";     // 3 characters

// The bytes of `text` and nothing after them, so a read past the end shows
// under the address sanitizer.
struct ExactBuffer {
    explicit ExactBuffer(const std::string& text) : bytes(text.begin(), text.end()) {}
    // An empty text is handed over as a null pointer with length 0, so the splitters must accept
    // that pair.
    const char* data() const { return bytes.empty() ? nullptr : bytes.data(); }
    std::vector<char> bytes;
};

using SplitFn = size_t (*)(const char*, size_t, const char*, TextField*, size_t);

// Every way the module splits: the dispatching entry, the byte loop, and the
// wide compare where this processor runs it.
std::vector<std::pair<const char*, SplitFn>> Splitters() {
    // Each entry has a name because the tests run the same case through all of them and the name
    // tells which one failed.
    std::vector<std::pair<const char*, SplitFn>> s = {{"SplitItemText", ravofax::SplitItemText},
                                                      {"portable", ravofax::item_split::Portable}};
    // Calling Wide is only allowed where HaveWide says so; elsewhere the list has two entries.
    if (ravofax::item_split::HaveWide()) s.emplace_back("wide", ravofax::item_split::Wide);
    return s;
}

std::vector<std::string> Split(const std::string& text, const char* seps, size_t maxFields = 16,
                               SplitFn split = ravofax::SplitItemText) {
    // The length goes to the splitter separately, so a text may hold NULs or have none.
    ExactBuffer buf(text);
    std::vector<TextField> fields(maxFields);
    size_t n = split(buf.data(), buf.bytes.size(), seps, fields.data(), maxFields);
    std::vector<std::string> out;
    // The fields point into buf, so they are copied out before it goes away with this function.
    for (size_t i = 0; i < n; ++i) out.emplace_back(fields[i].text, fields[i].len);
    return out;
}

// What strtok makes of the same text, up to its first NUL.
std::vector<std::string> Strtok(const std::string& text, const char* seps) {
    // Going through c_str() cuts the copy at the first NUL. A copy is needed at all because strtok
    // writes NULs over the separators it finds.
    std::string copy(text.c_str());
    std::vector<std::string> out;
    for (char* t = std::strtok(copy.data(), seps); t; t = std::strtok(nullptr, seps)) out.emplace_back(t);
    return out;
}

TEST(SplitItemText, FieldsAsStrtokFindsThemWithinTheBuffer) {
    struct Case {
        const char* what;
        std::string text;
        const char* seps;
        std::vector<std::string> fields;
    };
    // Runs of separators count as one and there are no empty fields: "^^1^^^2^" gives "1" and "2",
    // not six fields. The record tests below depend on this, since a missing value moves the later
    // ones forward.
    const Case cases[] = {
        {"plain", "1^2^abc", "^", {"1", "2", "abc"}},
        {"separators at both ends and in runs", "^^1^^^2^", "^", {"1", "2"}},
        {"nothing but separators", "^^^", "^", {}},
        {"empty text", "", "^", {}},
        {"the hyphen only separates when it is in the set", "02-123^x", "^", {"02-123", "x"}},
        {"either separator of a set, mixed runs", "1^-02-123-4567^^-Y", "^-", {"1", "02", "123", "4567", "Y"}},
        {"a NUL ends the text before the buffer does", std::string("1^2\0^3", 6), "^", {"1", "2"}},
        {"CP949 trail bytes are no separators", kKorean + "^" + kKoreanName + "-" + kKorean, "^-",
         {kKorean, kKoreanName, kKorean}},
    };
    for (const Case& c : cases) {
        for (const auto& [name, split] : Splitters()) EXPECT_EQ(Split(c.text, c.seps, 16, split), c.fields) << name << ": " << c.what;
        // Holds the table itself against strtok, so a wrong expectation cannot pass just because
        // the splitters share it.
        EXPECT_EQ(Strtok(c.text, c.seps), c.fields) << c.what;
    }
}

TEST(SplitItemText, StopsAtTheBufferEndAndAtTheFieldLimit) {
    // Limits and null arguments have to behave the same in each splitter, because which one runs
    // depends on the processor.
    for (const auto& [name, split] : Splitters()) {
        // No NUL anywhere: the last field ends with the buffer.
        EXPECT_EQ(Split("12^" + std::string(125, 'x'), "^", 16, split),
                  (std::vector<std::string>{"12", std::string(125, 'x')}))
            << name;
        // Fields beyond the limit are dropped; "b" does not swallow the rest of the text.
        EXPECT_EQ(Split("a^b^c^d", "^", 2, split), (std::vector<std::string>{"a", "b"})) << name;
        // With room for no field the array has no storage, so nothing may be written to it.
        EXPECT_EQ(Split("a^b", "^", 0, split), std::vector<std::string>{}) << name;
        TextField f[1];
        // A null text gives no field even with a length of 10, and must not be read.
        EXPECT_EQ(split(nullptr, 10, "^", f, 1), 0u) << name;
        EXPECT_EQ(Split("a^b", nullptr, 16, split), std::vector<std::string>{"a^b"}) << name << ": no set, no separator";
    }
}

#if defined(__x86_64__) || defined(__i386__)
TEST(SplitItemText, TheWideCompareRunsOnThisProcessor) {
    // Otherwise every test above would have checked the byte loop alone.
    EXPECT_TRUE(ravofax::item_split::HaveWide());
}
#endif

// Texts built to cross the wide compare's 16- and 64-byte steps at every
// offset: runs of separators, NULs and CP949 bytes next to them, buffers
// that end mid-field, against strtok's fields and the offsets it finds them at.
TEST(SplitItemText, EverySplitterAgreesWithStrtokAcrossBlockEdges) {
    // '\x5e' is the caret again, so carets come up more often than other bytes. \x81 and \xff are
    // ordinary field bytes for the shorter sets and separators for the last ones.
    const char alphabet[] = {'a', '^', '-', '|', '\x81', '\x5e', '\xa1', '\0', 'b', '^', 'c', '\xff'};
    const char* sets[] = {"", "^", "^-", "^-|", "^-|\x81", "^-|\x81\xff"};  // the last is wider than the compare takes
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    // Drops the low 16 bits, which in a generator of this kind repeat after short periods.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // 200 is three 64-byte steps and 8 bytes more, so the lengths cover texts below one step,
    // exact multiples and remainders of each size.
    for (size_t len = 0; len <= 200; ++len) {
        for (int round = 0; round < 6; ++round) {
            std::string text(len, 'x');
            // Mostly field bytes, so fields are long enough to straddle the steps.
            const int sparse = round % 3 == 0 ? 2 : 9;
            // Rounds 0 and 3 draw from the alphabet for about two bytes in ten and keep long runs
            // of x. The other rounds do so for nine in ten, which packs separators and NULs close
            // together.
            for (char& ch : text) ch = next() % 10 < static_cast<unsigned>(sparse) ? alphabet[next() % sizeof alphabet] : 'x';
            // Round 5 is sure to have a NUL somewhere, whatever the draws gave.
            if (round == 5 && len > 0) text[next() % len] = '\0';
            for (const char* seps : sets) {
                // strtok on a copy cut at the first NUL, offsets taken in that copy.
                std::string copy(text.c_str());
                // Pairs of offset and length, because two equal fields at different places would
                // look the same as strings.
                std::vector<std::pair<size_t, size_t>> want;
                for (char* t = std::strtok(copy.data(), seps); t; t = std::strtok(nullptr, seps))
                    want.emplace_back(t - copy.data(), strlen(t));
                // A text of 200 bytes has at most 100 fields, so the limit of 200 never cuts; 1
                // and 3 stop the splitter early, possibly in the middle of a block.
                for (size_t maxFields : {size_t{1}, size_t{3}, size_t{200}}) {
                    // A limited split must give exactly the first fields of the full one.
                    const std::vector<std::pair<size_t, size_t>> expect(
                        want.begin(), want.begin() + std::min(want.size(), maxFields));
                    for (const auto& [name, split] : Splitters()) {
                        // Allocated anew for each splitter with just the text's bytes, so reading
                        // a whole block beyond the end leaves the allocation.
                        ExactBuffer buf(text);
                        std::vector<TextField> fields(maxFields);
                        const size_t n = split(buf.data(), len, seps, fields.data(), maxFields);
                        std::vector<std::pair<size_t, size_t>> got;
                        for (size_t i = 0; i < n; ++i) got.emplace_back(fields[i].text - buf.data(), fields[i].len);
                        // Stops at the first difference, since one fault would otherwise be
                        // reported for thousands of texts.
                        ASSERT_EQ(got, expect)
                            << name << ", length " << len << ", round " << round << ", set \"" << seps
                            << "\", at most " << maxFields << " fields: " << rt::Hex(text.data(), text.size());
                    }
                }
            }
        }
    }
}

// Sets padding as well as fields, because Bytes compares whole records. R has to be a plain struct
// without constructors of its own.
template <class R>
R Filled(unsigned char fill) {
    R r;
    memset(&r, fill, sizeof r);
    return r;
}

template <class R>
std::string Bytes(const R& r) {
    return rt::Hex(&r, sizeof r);
}

TEST(ItemRecords, JobTextsFillTheJobRecord) {
    struct Case {
        const char* what;
        std::string text;
        tag_FAX_JOBID_INFO expected;
    };
    // Each expected record starts from zeros, like the one handed to FillJobIdInfo, so an edit
    // names just the fields that the text sets.
    auto job = [](auto edit) {
        tag_FAX_JOBID_INFO r = Filled<tag_FAX_JOBID_INFO>(0);
        edit(r);
        return r;
    };
    const Case cases[] = {
        {"all ten fields, in the text's order", "101^2^Quarterly report^0^20260301120000^Kim^0212345678^0299998888^3^12",
         job([](tag_FAX_JOBID_INFO& r) {
             // The text's order is job id, sub job id, subject, result, send time, name, fax
             // number, fee number, current number, total; the two counters come last.
             r.nJobId = 101, r.nSubJobId = 2, r.nResult = 0, r.nCurNo = 3, r.nTotal = 12;
             strcpy(r.szSubject, "Quarterly report");
             strcpy(r.szSendTime, "20260301120000");
             strcpy(r.szName, "Kim");
             strcpy(r.szFaxNum, "0212345678");
             strcpy(r.szFeeNum, "0299998888");
         })},
        {"fewer fields: the rest keeps its zeros", "7^8^Memo", job([](tag_FAX_JOBID_INFO& r) {
             r.nJobId = 7, r.nSubJobId = 8;
             strcpy(r.szSubject, "Memo");
         })},
        {"an empty subject moves every later field up one place", "7^8^^5^2026-03-01^Lee",
         job([](tag_FAX_JOBID_INFO& r) {
             // The fields found are 7, 8, 5, 2026-03-01 and Lee. The third becomes the subject,
             // the date is read as the result and gives 2026 because the number ends at the
             // hyphen, and Lee lands in the send time.
             r.nJobId = 7, r.nSubJobId = 8, r.nResult = 2026;
             strcpy(r.szSubject, "5");
             strcpy(r.szSendTime, "Lee");
         })},
        {"over-long fields are cut to their width and terminated",
         "1^2^" + std::string(300, 's') + "^0^" + std::string(25, 't') + "^" + std::string(60, 'n') + "^" +
             std::string(20, 'f') + "^" + std::string(21, 'e') + "^x1^-4",
         job([](tag_FAX_JOBID_INFO& r) {
             // "x1" has no leading digits and reads as 0. "-4" keeps its sign, as the hyphen is no
             // separator in job texts.
             r.nJobId = 1, r.nSubJobId = 2, r.nCurNo = 0, r.nTotal = -4;
             // One byte less than each field's size is filled; the zero left behind it is the
             // terminator. So 300 characters of subject become 255, and 25 of send time become 19.
             memset(r.szSubject, 's', 255);
             memset(r.szSendTime, 't', 19);
             memset(r.szName, 'n', 49);
             memset(r.szFaxNum, 'f', 19);
             memset(r.szFeeNum, 'e', 19);
         })},
        {"Korean subject and name split only at real separators",
         "9^1^" + kKorean + kKoreanName + "^0^20260301^" + kKoreanName + "^02", job([](tag_FAX_JOBID_INFO& r) {
             r.nJobId = 9, r.nSubJobId = 1;
             strcpy(r.szSubject, (kKorean + kKoreanName).c_str());
             strcpy(r.szSendTime, "20260301");
             strcpy(r.szName, kKoreanName.c_str());
             strcpy(r.szFaxNum, "02");
         })},
    };
    for (const Case& c : cases) {
        ExactBuffer buf(c.text);
        tag_FAX_JOBID_INFO r = Filled<tag_FAX_JOBID_INFO>(0);
        // Gets the exact buffer and its length, so the last field has to end by the length and not
        // by a NUL.
        ravofax::FillJobIdInfo(r, buf.data(), buf.bytes.size());
        EXPECT_EQ(Bytes(r), Bytes(c.expected)) << c.what;
    }
}

TEST(ItemRecords, AJobItemWithoutNulEndsWithItsBytes) {
    // 128 bytes, the size of one item of the answer, and no NUL among them.
    std::string item = "5^6^" + std::string(LUMIO_ITEM_SIZE - 4, 'S');
    ASSERT_EQ(item.size(), size_t{LUMIO_ITEM_SIZE});
    ExactBuffer buf(item);
    tag_FAX_JOBID_INFO r = Filled<tag_FAX_JOBID_INFO>(0);
    ravofax::FillJobIdInfo(r, buf.data(), buf.bytes.size());
    // 124 characters fit well within the subject's 255, so what ends this subject is the item's
    // length and not the field's width.
    EXPECT_EQ(std::string(r.szSubject), std::string(LUMIO_ITEM_SIZE - 4, 'S'));
    EXPECT_EQ(r.nSubJobId, 6);
}

TEST(ItemRecords, StatusTextsFillOnlyTheFieldsThatArrive) {
    struct Case {
        const char* what;
        std::string text;
        tag_FAX_JOB_STATUS_INFO expected;
    };
    // The host's record as it was: fields the text lacks keep these bytes.
    auto status = [](auto edit) {
        // 0xCC instead of zeros makes an untouched field differ from one that was cleared or set
        // to 0.
        tag_FAX_JOB_STATUS_INFO r = Filled<tag_FAX_JOB_STATUS_INFO>(0xCC);
        edit(r);
        return r;
    };
    const Case cases[] = {
        {"two fields: the counts keep the host's values", "Invoice^20260301120000",
         status([](tag_FAX_JOB_STATUS_INFO& r) {
             // strcpy changes the text and one terminator, so the bytes behind it are expected to
             // be 0xCC still: the function may not clear the rest of a string field.
             strcpy(r.szSubject, "Invoice");
             strcpy(r.szSendTime, "20260301120000");
         })},
        {"five fields", "Invoice^20260301120000^10^8^2", status([](tag_FAX_JOB_STATUS_INFO& r) {
             strcpy(r.szSubject, "Invoice");
             strcpy(r.szSendTime, "20260301120000");
             r.nTotalCnt = 10, r.nSuccessCnt = 8, r.nErrorCnt = 2;
         })},
        {"seven fields: the sixth and seventh are ignored", "Invoice^2026^10^8^2^99^98",
         status([](tag_FAX_JOB_STATUS_INFO& r) {
             strcpy(r.szSubject, "Invoice");
             strcpy(r.szSendTime, "2026");
             r.nTotalCnt = 10, r.nSuccessCnt = 8, r.nErrorCnt = 2;
         })},
        {"an empty subject: the send time becomes the subject", "^20260301^10^8^2",
         status([](tag_FAX_JOB_STATUS_INFO& r) {
             // The values found are 20260301, 10, 8 and 2. They fill subject, send time, total and
             // success in turn, and the error count gets nothing and keeps its 0xCC bytes.
             strcpy(r.szSubject, "20260301");
             strcpy(r.szSendTime, "10");
             r.nTotalCnt = 8, r.nSuccessCnt = 2;
         })},
        {"over-long subject and send time are cut and terminated",
         std::string(300, 's') + "^" + std::string(20, 't') + "^1", status([](tag_FAX_JOB_STATUS_INFO& r) {
             memset(r.szSubject, 's', 255);
             // Written out here because this record does not start from zeros that could serve as
             // the terminator.
             r.szSubject[255] = '\0';
             memset(r.szSendTime, 't', 19);
             r.szSendTime[19] = '\0';
             r.nTotalCnt = 1;
         })},
        {"Korean subject", kKorean + "^" + kKoreanName, status([](tag_FAX_JOB_STATUS_INFO& r) {
             strcpy(r.szSubject, kKorean.c_str());
             strcpy(r.szSendTime, kKoreanName.c_str());
         })},
    };
    for (const Case& c : cases) {
        ExactBuffer buf(c.text);
        // Same fill as in the expected record; with different ones the untouched fields could
        // never compare equal.
        tag_FAX_JOB_STATUS_INFO r = Filled<tag_FAX_JOB_STATUS_INFO>(0xCC);
        ravofax::FillJobStatusInfo(r, buf.data(), buf.bytes.size());
        EXPECT_EQ(Bytes(r), Bytes(c.expected)) << c.what;
    }
}

TEST(ItemRecords, MailboxTextsSplitAtCaretsAndHyphens) {
    struct Case {
        const char* what;
        std::string text;
        tag_FAX_MBN_INFO expected;
    };
    // Mailbox records start from zeros, so a value that does not arrive is expected as 0 or an
    // empty string.
    auto mbn = [](auto edit) {
        tag_FAX_MBN_INFO r = Filled<tag_FAX_MBN_INFO>(0);
        edit(r);
        return r;
    };
    const Case cases[] = {
        {"all eight fields", "301^0212345678^0311112222^20260301120000^4^Y^1^9", mbn([](tag_FAX_MBN_INFO& r) {
             // The order is message id, sending number, receiving number, time, pages, open flag,
             // current number and total.
             r.nMsgId = 301, r.nPages = 4, r.bIsOpen = 1, r.nCurrentNo = 1, r.nTotalNo = 9;
             strcpy(r.szSendNum, "0212345678");
             strcpy(r.szRecvNum, "0311112222");
             strcpy(r.szRecvTime, "20260301120000");
         })},
        {"a hyphenated number moves every later field along", "301^02-123-4567^0311112222^2026^4^Y^1^9",
         mbn([](tag_FAX_MBN_INFO& r) {
             // The number alone gives three fields, so 4567 becomes the time and 0311112222 is
             // read as 311112222 pages. "2026" falls on the open flag and does not start with Y, 4
             // becomes the current number, and "Y" reads as a total of 0. The last two values, 1
             // and 9, are beyond the eighth field and are ignored.
             r.nMsgId = 301, r.nPages = 311112222, r.nCurrentNo = 4;
             strcpy(r.szSendNum, "02");
             strcpy(r.szRecvNum, "123");
             strcpy(r.szRecvTime, "4567");
         })},
        {"a hyphenated date splits as well", "5^02^03^2026-03-01^2^N", mbn([](tag_FAX_MBN_INFO& r) {
             // The date splits into 2026, 03 and 01: the first is the time, the second gives 3
             // pages and the third falls on the open flag, which stays 0. Then 2 is the current
             // number and "N" a total of 0.
             r.nMsgId = 5, r.nPages = 3, r.bIsOpen = 0, r.nCurrentNo = 2;
             strcpy(r.szSendNum, "02");
             strcpy(r.szRecvNum, "03");
             strcpy(r.szRecvTime, "2026");
         })},
        {"open only with a capital Y first", "5^a^b^c^1^Yes", mbn([](tag_FAX_MBN_INFO& r) {
             // Only the first letter counts, so "Yes" opens the record just as "Y" does.
             r.nMsgId = 5, r.nPages = 1, r.bIsOpen = 1;
             strcpy(r.szSendNum, "a"), strcpy(r.szRecvNum, "b"), strcpy(r.szRecvTime, "c");
         })},
        {"a lower-case y is not open", "5^a^b^c^1^y^3", mbn([](tag_FAX_MBN_INFO& r) {
             r.nMsgId = 5, r.nPages = 1, r.nCurrentNo = 3;
             strcpy(r.szSendNum, "a"), strcpy(r.szRecvNum, "b"), strcpy(r.szRecvTime, "c");
         })},
        {"fewer fields: the rest keeps its zeros", "77^0212345678", mbn([](tag_FAX_MBN_INFO& r) {
             r.nMsgId = 77;
             strcpy(r.szSendNum, "0212345678");
         })},
        {"over-long numbers are cut and terminated", "1^" + std::string(25, '1') + "^" + std::string(20, '2'),
         mbn([](tag_FAX_MBN_INFO& r) {
             r.nMsgId = 1;
             // 25 and 20 characters both end up as 19, so even one character too many is cut to
             // leave room for the terminator.
             memset(r.szSendNum, '1', 19);
             memset(r.szRecvNum, '2', 19);
         })},
        {"Korean sender name", "1^" + kKoreanName + "^" + kKorean, mbn([](tag_FAX_MBN_INFO& r) {
             r.nMsgId = 1;
             strcpy(r.szSendNum, kKoreanName.c_str());
             strcpy(r.szRecvNum, kKorean.c_str());
         })},
    };
    for (const Case& c : cases) {
        ExactBuffer buf(c.text);
        tag_FAX_MBN_INFO r = Filled<tag_FAX_MBN_INFO>(0);
        ravofax::FillMbnInfo(r, buf.data(), buf.bytes.size());
        EXPECT_EQ(Bytes(r), Bytes(c.expected)) << c.what;
    }
}

// The client itself, logged in at the double, with an allocator that fails.
class ListAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ravofax::session::InitVelomaFax(client, dir.path().c_str()), 1);
        ASSERT_EQ(ravofax::session::Login(client, 0, 0, "u", "s"), 1);
        // Each of the three list calls gets an answer with two items, so there are records to make
        // room for when the allocation fails.
        for (TdEntry e : {TD_JOBLIST, TD_MBNNEW, TD_MBNLIST}) {
            tag_FAX_LIST_RESULT& a = dir.control().script[e].list;
            a.nCount = 2;
            strcpy(a.szItem[0], "1^2^a");
            strcpy(a.szItem[1], "3^4^b");
        }
    }
    void TearDown() override {
        // The allocator is a global, so it is put back even if a test failed halfway; otherwise
        // later tests in this process would get no lists.
        ravofax::g_pfnListCalloc = m_saved;
        ravofax::session::ExitVelomaFax(client);
    }
    void FailAllocation() {
        // The lambda captures nothing, which lets it be stored as the plain function pointer the
        // module calls.
        ravofax::g_pfnListCalloc = [](size_t, size_t) -> void* { return nullptr; };
    }
    rt::LibDir dir;
    // Members are built in this order and destroyed in reverse: the client goes before dir, and
    // owned must come before the reference bound to it.
    std::unique_ptr<ravofax::CVelomaFaxClient, void (*)(ravofax::CVelomaFaxClient*)> owned{
        ravofax::session::NewClient(), ravofax::session::DeleteClient};
    ravofax::CVelomaFaxClient& client = *owned;
    // Taken when the fixture is built, before a test body can replace the allocator.
    ravofax::ListCallocFn m_saved = ravofax::g_pfnListCalloc;
};

TEST_F(ListAllocation, FailureReports3605AndLeavesTheRecordAlone) {
    FailAllocation();
    rt::Guarded<tag_FAX_JOBID_LIST> jobs;
    // The server's answer is good here, so the 0 and the error code come from the failed
    // allocation alone.
    EXPECT_EQ(ravofax::query::JobList(client, 10, 1, "a", "b", &jobs.value), 0);
    EXPECT_EQ(client.LastErrorCode(), RAVOFAX_ERR_OUT_OF_MEMORY);
    EXPECT_TRUE(jobs.Untouched());
    rt::Guarded<tag_FAX_MBN_INFO_LIST> fresh, all;
    EXPECT_EQ(ravofax::query::MbnNew(client, 10, 1, "a", "b", &fresh.value), 0);
    EXPECT_EQ(client.LastErrorCode(), RAVOFAX_ERR_OUT_OF_MEMORY);
    EXPECT_TRUE(fresh.Untouched());
    // MbnList takes two numbers where MbnNew takes two strings, but has to fail in the same way.
    EXPECT_EQ(ravofax::query::MbnList(client, 10, 1, 0, 0, &all.value), 0);
    EXPECT_EQ(client.LastErrorCode(), RAVOFAX_ERR_OUT_OF_MEMORY);
    EXPECT_TRUE(all.Untouched());

    // The same client goes on without a new login, and jobs can be reused because the failed call
    // wrote nothing to it.
    ravofax::g_pfnListCalloc = m_saved;
    EXPECT_EQ(ravofax::query::JobList(client, 10, 1, "a", "b", &jobs.value), 1) << "the client is usable again";
    EXPECT_EQ(jobs.value.nCount, 2);
    // A list that was filled owns its array, and the caller has to release it; the failed calls
    // above left nothing to free.
    ravofax::FreeListArray(&jobs.value);
}

}  // namespace
