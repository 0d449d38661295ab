// The stand-in's readers and text builders on their own: page counts,
// lumio.conf, the state files of the earlier release, and the item texts the
// module splits.
#include "faxlib/conf.h"
#include "faxlib/legacy.h"
#include "faxlib/pages.h"
#include "faxlib/state.h"
#include "faxlib/tests/standin.h"
#include "faxlib/texts.h"

namespace {

// Hands the string over with its explicit size, so the NUL bytes inside a TIFF header count as
// data and do not end the input.
int Pages(const std::string& s) {
    return lumio::CountPages(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// One input and its expected count; what is printed when the count is wrong.
struct PageCase {
    const char* what;
    std::string bytes;
    int pages;
};

TEST(Pages, CountsTiffIfdsAndPdfPageObjectsAndOneForAnythingElse) {
    std::string loop = st::Tiff(2);
    // In a little-endian file this is the low byte of the offset, and 8 is where the first IFD
    // starts, right behind the 8-byte header. The count must stop at 2 instead of following the
    // circle.
    loop[st::TiffNextIfdAt(1)] = 8;  // the second IFD points back at the first
    std::string tiff3 = st::Tiff(3);
    // Damaged input still has a page count. A chain that breaks off counts the whole IFDs before
    // the break: the cut file keeps the header, two full pages and 9 bytes of the third, so 2.
    // Where no page can be counted the answer is 1, as for the header that points to offset 64 of
    // an 8-byte file. The strings with NUL bytes need the explicit length 8, or they would end at
    // the first NUL.
    const PageCase cases[] = {
        {"tiff of three pages", tiff3, 3},
        {"big-endian tiff of two pages", st::Tiff(2, true), 2},
        {"pdf of two pages", st::Pdf(2), 2},
        {"text file", "Dear sir,\r\nplease find...\r\n", 1},
        {"empty file", "", 1},
        {"tiff whose chain loops", loop, 2},
        {"tiff cut inside its third IFD", tiff3.substr(0, 8 + st::kTiffPageBytes * 2 + 9), 2},
        {"tiff header pointing past the end", std::string("II*\0\x40\0\0\0", 8), 1},
        {"tiff with another magic number", std::string("II,\0\x08\0\0\0", 8) + tiff3.substr(8), 1},
        {"pdf with only a page tree", "%PDF-1.7\n<< /Type /Pages /Count 4 >>", 1},
        {"page objects without a pdf header", "<< /Type /Page >> << /Type /Page >>", 1},
    };
    for (const PageCase& c : cases) EXPECT_EQ(Pages(c.bytes), c.pages) << c.what;
}

// Ties the sample file to the values a fresh Config starts with, so changing a default in one
// place and not the other fails here.
TEST(Conf, TheSampleStatesEveryDefault) {
    lumio::Config sample, defaults;
    std::string why;
    std::string path = rt::JoinPath(rt::JoinPath(rt::ExeDir(), "standin"), "lumio.conf");
    // Has to stop the test on failure: a sample left unread could still hold its own defaults, and
    // the comparisons below would then pass without proving anything.
    ASSERT_EQ(lumio::LoadConf(path, sample, why), lumio::ConfLoad::Ok) << why;
    EXPECT_EQ(sample.stateDir, defaults.stateDir);
    EXPECT_EQ(sample.ownNumber, defaults.ownNumber);
    EXPECT_EQ(sample.deliveryDelayMs, defaults.deliveryDelayMs);
    EXPECT_EQ(sample.pageFee, defaults.pageFee);
    EXPECT_EQ(sample.startingBalance, defaults.startingBalance);
    EXPECT_EQ(sample.retryCount, defaults.retryCount);
    EXPECT_EQ(sample.retryDelayMs, defaults.retryDelayMs);
    EXPECT_EQ(sample.secondsPerPage, defaults.secondsPerPage);
    EXPECT_EQ(sample.reserveImmediate, defaults.reserveImmediate);
    EXPECT_EQ(sample.duplicateResults, defaults.duplicateResults);
    EXPECT_EQ(sample.inboxPollMs, defaults.inboxPollMs);
    EXPECT_EQ(sample.inboxMaxBytes, defaults.inboxMaxBytes);
    // Pinned as a number as well, 52428800 bytes, because the line above would still pass if
    // sample and default changed together.
    EXPECT_EQ(defaults.inboxMaxBytes, 50 * 1024 * 1024);
    EXPECT_EQ(sample.fileServer, defaults.fileServer);
    ASSERT_EQ(sample.accounts.size(), 2u);
    EXPECT_EQ(sample.accounts[0].userId, "demo");
    EXPECT_EQ(sample.accounts[0].sessionId, "demo-session");
    EXPECT_FALSE(sample.accounts[0].suspended);
    EXPECT_TRUE(sample.accounts[1].suspended);
}

// Also covers the accepted spellings: the section is written [Service] with a capital, and Yes, on
// and 1 each turn a switch on. Zero is a valid value for the delay, the balance and the retry
// count.
TEST(Conf, ReadsEveryKey) {
    std::string text =
        "[Service]\nstate_dir = /var/fax\nown_number = 0212345678\ndelivery_delay_ms = 0\npage_fee = 7\n"
        "starting_balance = 0\nretry_count = 0\nretry_delay_ms = 5\nseconds_per_page = 1\n"
        "reserve_immediate = Yes\nduplicate_results = on\ninbox_poll_ms = 20\ninbox_max_bytes = 4096\n"
        "[first]\nuser_id = u1\nsession_id =\n[second]\nuser_id = u2\nsession_id = p\nsuspended = 1\n";
    lumio::Config c;
    std::string why;
    ASSERT_TRUE(lumio::ParseConf(text.data(), text.size(), c, why)) << why;
    EXPECT_EQ(c.stateDir, "/var/fax");
    EXPECT_EQ(c.ownNumber, "0212345678");
    EXPECT_EQ(c.deliveryDelayMs, 0);
    EXPECT_EQ(c.pageFee, 7);
    EXPECT_EQ(c.startingBalance, 0);
    EXPECT_EQ(c.retryCount, 0);
    EXPECT_EQ(c.retryDelayMs, 5);
    EXPECT_EQ(c.secondsPerPage, 1);
    EXPECT_TRUE(c.reserveImmediate);
    EXPECT_TRUE(c.duplicateResults);
    EXPECT_EQ(c.inboxPollMs, 20);
    EXPECT_EQ(c.inboxMaxBytes, 4096);
    ASSERT_EQ(c.accounts.size(), 2u);
    // A session_id with nothing after the equals sign is accepted and read as empty, unlike
    // state_dir, whose empty value is refused in the next test.
    EXPECT_EQ(c.FindAccount("u1")->sessionId, "");
    EXPECT_TRUE(c.FindAccount("u2")->suspended);
}

TEST(Conf, NamesTheMalformedValue) {
    // Each text has one mistake, paired with the start of the message it must give. 2147483648 is
    // one more than a 32-bit int holds, so it must be refused and not wrap to a negative fee. When
    // two sections share a user_id, the second one is named.
    const std::pair<const char*, const char*> cases[] = {
        {"[service]\ndelivery_delay_ms = soon\n", "[service] delivery_delay_ms"},
        {"[service]\nretry_count = -1\n", "[service] retry_count"},
        {"[service]\npage_fee = 2147483648\n", "[service] page_fee"},
        {"[service]\nreserve_immediate = maybe\n", "[service] reserve_immediate"},
        {"[service]\nown_number = 02-123\n", "[service] own_number"},
        {"[service]\nstate_dir =\n", "[service] state_dir"},
        {"[service]\ndelay_ms = 0\n", "[service] delay_ms: unknown key"},
        {"[acct]\nsession_id = x\n", "[acct] user_id: missing"},
        {"[a]\nuser_id = u\n[b]\nuser_id = u\n", "[b] user_id"},
        {"[a]\nuser_id = u\nsuspended = sometimes\n", "[a] suspended"},
        {"user_id = u\n[a]\n", "keys before the first section"},
    };
    for (const auto& [text, where] : cases) {
        lumio::Config c;
        std::string why;
        EXPECT_FALSE(lumio::ParseConf(text, strlen(text), c, why)) << text;
        // rfind with position 0 can match at the very start only, so this is a starts-with test;
        // the wording after the section and key stays free.
        EXPECT_EQ(why.rfind(where, 0), 0u) << text << " -> " << why;
    }
}

// A partly sent job with one destination: one of three pages went out, and at a page fee of 10
// that makes the fee 10. Tests overwrite the fields they care about.
lumio::Job SampleJob() {
    lumio::Job j;
    j.jobId = 4;
    j.account = "alice";
    j.msgId = -3;
    j.jobType = 2;
    j.kind = 2;
    j.subject = std::string("\xB0\xA1\xB3\xAA ^\x01\x7F\x80\xFF", 10);  // CP949 text and every byte class
    j.document = "job_4.tif";
    j.pages = 3;
    j.pageFee = 10;
    j.scheduled = "20260101120000";
    lumio::SubJob s;
    s.subId = 1;
    s.name = "\xC8\xAB";
    s.number = "02-555";
    s.result = lumio::kPartial;
    s.attempts = 2;
    s.dueMs = lumio::kNever;
    s.pagesSent = 1;
    s.fee = 10;
    j.subs = {s};
    return j;
}

std::string Fixture(const std::string& name) { return rt::ReadFile(rt::JoinPath(st::LegacyFixture(), name)); }

// All files are read into one LegacyState, each adding its own part, so the checks below see jobs,
// mailbox and settings together.
TEST(Legacy, ReadsTheFilesOfTheEarlierReleaseByteForByte) {
    lumio::LegacyState s;
    std::string why;
    for (lumio::LegacyFile f : lumio::kLegacyFiles)
        ASSERT_TRUE(lumio::ReadLegacy(f, Fixture(lumio::LegacyName(f)), s, why)) << lumio::LegacyName(f) << ": " << why;
    EXPECT_EQ(s.nextJobId, 5);
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(s.jobs.size(), 4u);
    EXPECT_EQ(s.jobs[0].subject, "\xB0\xDF\xC0\xFB\xBC\xAD 2025-001") << "CP949 bytes come back exact";
    EXPECT_EQ(s.jobs[0].subs.at(0).name, "\xC8\xAB\xB1\xE6\xB5\xBF");
    EXPECT_EQ(s.jobs[1].subs.at(0).result, lumio::kWaiting) << "a reserved job still to be sent";
    EXPECT_EQ(s.nextMsgId, 3);
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_TRUE(s.items[0].opened);
    EXPECT_EQ(s.items[1].sender, "025551234");
    ASSERT_EQ(s.accounts.size(), 2u);
    EXPECT_EQ(s.accounts.at("demo").balance, 4920);
    EXPECT_EQ(s.accounts.at("demo").sms.address, "01012345678");
    EXPECT_EQ(s.accounts.at("other").balance, 4990);
}

// Every damaged text must be refused with a reason and leave the caller's state as it was.
TEST(Legacy, DamagedFilesAreRefusedWhole) {
    const std::string good = Fixture("jobs.json");
    // Returns the good file with the first occurrence of one text replaced. If the fixture no
    // longer holds that text, the check here says so; otherwise a case could go on with an
    // undamaged file.
    auto with = [&](const char* from, const char* to) {
        std::string s = good;
        size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, strlen(from), to);
    };
    // Apart from the torn, empty and array texts and the job without destinations, each case is
    // the good file with one spot changed, so the refusal can be traced to that spot. Lowering
    // next_job_id from 5 to 4 makes it equal to an id in use, which would be handed out a second
    // time.
    const std::pair<const char*, std::string> cases[] = {
        {"torn", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"an array", "[]"},
        {"a text where a number belongs", with("\"pages\": 2", "\"pages\": \"2\"")},
        {"a fraction", with("\"pages\": 2", "\"pages\": 2.5")},
        {"a character above U+00FF", with("\"demo\"", "\"\\u4e00\"")},
        {"a job id not below the next one", with("\"next_job_id\": 5", "\"next_job_id\": 4")},
        {"a field missing", with("\"kind\": 1,", "")},
        {"a job without destinations",
         "{\"next_job_id\": 2, \"jobs\": [{\"job_id\": 1, \"account\": \"a\", \"msg_id\": 0,"
         " \"job_type\": 1, \"kind\": 1, \"fee_type\": 0, \"subject\": \"\", \"document\":"
         " \"job_1.txt\", \"pages\": 1, \"page_fee\": 1, \"scheduled\": \"\", \"subs\": []}]}"},
        {"a job id listed twice", with("\"job_id\": 2,", "\"job_id\": 1,")},
        {"a sub-job id listed twice", with("\"sub_id\": 2", "\"sub_id\": 1")},
        {"a document name that leaves the folder", with("\"job_1.pdf\"", "\"../../secret.pdf\"")},
    };
    for (const auto& [what, text] : cases) {
        lumio::LegacyState s;
        // A marker that none of the texts contains as next_job_id, so any write to the state
        // before the refusal shows in the check below.
        s.nextJobId = 77;
        std::string why;
        EXPECT_FALSE(lumio::ReadLegacy(lumio::LegacyFile::Jobs, text, s, why)) << what;
        EXPECT_FALSE(why.empty()) << what;
        EXPECT_EQ(s.nextJobId, 77) << what << ": nothing of a refused file is taken";
    }
    // The other two readers keep the same rules. The second mailbox text has its message id below
    // next_msg_id and differs from a plain item in its file, an absolute path where a name inside
    // the folder belongs.
    const std::pair<lumio::LegacyFile, const char*> others[] = {
        {lumio::LegacyFile::Mailbox, "{\"next_msg_id\": 1, \"items\": [{}]}"},
        {lumio::LegacyFile::Mailbox, "{\"next_msg_id\": 3, \"items\": [{\"msg_id\": 1, \"account\": \"a\", \"sender\": "
                                     "\"\", \"recipient\": \"\", \"received\": \"\", \"pages\": 1, \"opened\": false, "
                                     "\"file\": \"/etc/passwd\", \"job_id\": 0, \"sub_job_id\": 0}]}"},
        {lumio::LegacyFile::Settings, "{\"accounts\": 1}"},
        {lumio::LegacyFile::Settings, "{\"accounts\": [{\"user_id\": \"\\u4e00\"}]}"},
    };
    for (const auto& [which, text] : others) {
        lumio::LegacyState s;
        std::string why;
        EXPECT_FALSE(lumio::ReadLegacy(which, text, s, why)) << text;
    }
}

// Both long texts compete for the 127 bytes. The fixed parts take 12, 19 and 16 bytes, which
// leaves 80. The name may use half, 40, but is cut to 39 so as not to split a character; the
// subject gets 40 of the remaining 41. The item ends up 126 bytes long.
TEST(Texts, JobItemFitsTheAnswerAndSplitsIntoItsTenFields) {
    lumio::Job job = SampleJob();
    job.jobId = 123456789;
    std::string hangul;
    for (int i = 0; i < 100; ++i) hangul += "\xB0\xA1";
    job.subject = hangul;
    job.subs[0].name = "x" + hangul;  // odd start, so a cut in the wrong place shows
    std::string item = lumio::JobItemText(job, job.subs[0], 31, 40);
    ASSERT_LE(item.size(), 127u);
    std::vector<std::string> f = st::Fields(item.c_str(), "^");
    ASSERT_EQ(f.size(), 10u) << item;
    EXPECT_EQ(f[0], "123456789");
    EXPECT_EQ(f[1], "1");
    // Made of two-byte characters alone, the subject must keep an even length; the name starts
    // with a single x, so its length must be odd.
    EXPECT_EQ(f[2].size() % 2, 0u) << "a double-byte character was cut";
    EXPECT_EQ(f[2].substr(0, 4), "\xB0\xA1\xB0\xA1");
    EXPECT_EQ(f[3], "55");
    EXPECT_EQ(f[4], "20260101120000");
    EXPECT_EQ(f[5].size() % 2, 1u) << "a double-byte character was cut";
    EXPECT_EQ(f[6], "02-555");
    EXPECT_EQ(f[7], "10");
    EXPECT_EQ(f[8], "31");
    EXPECT_EQ(f[9], "40");

    // An empty or caret-holding text must not move the later fields.
    job.subject = "";
    job.subs[0].name = "a^b";
    f = st::Fields(lumio::JobItemText(job, job.subs[0], 1, 1).c_str(), "^");
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[2], " ");
    EXPECT_EQ(f[5], "a b");
}

// Splits at carets and hyphens alike. Left as it is, the sender 02-123-4567 would break into three
// fields and give ten instead of eight.
TEST(Texts, MailItemHasNoHyphenInsideAField) {
    lumio::MailItem m{12, "alice", "02-123-4567", "0311112222", "20260101120000", 3, true, "", 0, 0};
    std::vector<std::string> f = st::Fields(lumio::MailItemText(m, 2, 9).c_str(), "^-");
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[0], "12");
    EXPECT_EQ(f[1], "02 123 4567");
    EXPECT_EQ(f[2], "0311112222");
    EXPECT_EQ(f[3], "20260101120000");
    EXPECT_EQ(f[4], "3");
    EXPECT_EQ(f[5], "Y");
    EXPECT_EQ(f[6], "2");
    EXPECT_EQ(f[7], "9");
}

TEST(Texts, ReserveTimesAndRangeBoundsMustNameARealMoment) {
    // The refused dates are wrong by one step: 29 February outside a leap year, month 13, hour 24,
    // minute 60, one digit too few or too many, and a year before 1970.
    const std::pair<const char*, bool> reserve[] = {
        {"202402291230", true}, {"209912312359", true}, {"202602290000", false}, {"202613010000", false},
        {"202601012400", false}, {"202601010060", false}, {"20260101000", false}, {"2026010100000", false},
        {"2026010100a0", false}, {"", false},         {"196912312359", false},
    };
    for (const auto& [text, ok] : reserve) {
        int64_t ms = 0;
        EXPECT_EQ(lumio::ParseReserveTime(text, ms), ok) << text;
    }
    int64_t ms = 0;
    // Goes through local time both ways, so the same digits must come back in any time zone that
    // has this minute, with 00 seconds added.
    ASSERT_TRUE(lumio::ParseReserveTime("202603070905", ms));
    EXPECT_EQ(lumio::TimeText(ms), "20260307090500");

    std::string from, to;
    EXPECT_TRUE(lumio::RangeStart("20260307", from));
    EXPECT_EQ(from, "20260307000000");
    EXPECT_TRUE(lumio::RangeEnd("2026030709", to));
    // Filled with nines, this is no real time, but compared as text it lies above each moment of
    // the hour 09, including 20260307095959.
    EXPECT_EQ(to, "20260307099999");
    // A null bound counts as no bound and must also clear the value left from the call above.
    EXPECT_TRUE(lumio::RangeStart(nullptr, from));
    EXPECT_EQ(from, "");
    // In turn: two lengths that stop before the day, 30 February, hour 25, a letter, and 15
    // digits.
    for (const char* bad : {"2026", "202603", "20260230", "2026030725", "20260307x", "202603070905001"})
        EXPECT_FALSE(lumio::RangeEnd(bad, to)) << bad;
}

TEST(Texts, DestinationsTakeTheNumberAfterTheLastCaret) {
    std::vector<lumio::Destination> d;
    // The second entry has a caret inside its name, and the third has no name at all; both are
    // accepted.
    ASSERT_TRUE(lumio::ParseDestinations("A^123|B^C^456|^789", d));
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1].name, "B^C");
    EXPECT_EQ(d[1].number, "456");
    EXPECT_EQ(d[2].name, "");
    // The list still holds three entries here, so this shows that an empty text succeeds and
    // empties it.
    EXPECT_TRUE(lumio::ParseDestinations("", d));
    EXPECT_TRUE(d.empty());
    // One entry without a caret makes the whole list fail.
    EXPECT_FALSE(lumio::ParseDestinations("A^1|B", d));
    EXPECT_EQ(lumio::DialDigits("02-555 1234"), "025551234");
    // A plus sign is not skipped like a blank or a hyphen; it voids the whole number.
    EXPECT_EQ(lumio::DialDigits("+82 2"), "");
}

}  // namespace
