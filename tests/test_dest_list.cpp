// The destination list as a host builds and reads it.
#include "tests/support/harness.h"

namespace {

// Drives the module's destination list through its exported calls and checks results, the last
// error, the count, the log lines and the bytes of the records handed back. Adding, counting and
// clearing work at any time, while reading needs init and then login. Init also empties the list,
// so tests that read entries back log in before adding them. Expected entries are built byte for
// byte, and the array a read hands out goes back through VelomaFreeList.
std::string Repeat(char c, size_t n) { return std::string(n, c); }

// The whole record is zeroed first because tests compare every byte of it, including those after
// the texts. The copies take their length from the argument, so callers must pass texts that fit
// the fields; the longest used here are 49 and 19 bytes.
tag_FAX_DEST_ADDR Record(const std::string& name, const std::string& number) {
    tag_FAX_DEST_ADDR r;
    memset(&r, 0, sizeof r);
    memcpy(r.szName, name.data(), name.size());
    memcpy(r.szFaxNumber, number.data(), number.size());
    return r;
}

class DestList : public ::testing::Test {
protected:
    void Init() { ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1); }
    // Call this before adding entries: the init it starts with empties the list.
    void Login() {
        Init();
        ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    }
    std::vector<std::string> Log() const { return rt::LogMessages(rt::JoinPath(dir / "FAX_LOG", "SelmFax.log")); }
    // The list as the host reads it, the array given back afterwards.
    std::vector<tag_FAX_DEST_ADDR> Read() {
        rt::Guarded<tag_FAX_DEST_ADDR_LIST> list;
        EXPECT_EQ(m->VelomaGetFaxNumbers(&list.value), 1);
        EXPECT_TRUE(list.GuardsIntact());
        std::vector<tag_FAX_DEST_ADDR> got;
        // Copied before the array is given back, since VelomaFreeList resets pDestAddr. An empty
        // list has a null pDestAddr, so it is not used when nCount is 0.
        if (list.value.nCount > 0) got.assign(list.value.pDestAddr, list.value.pDestAddr + list.value.nCount);
        m->VelomaFreeList(&list.value);
        return got;
    }
    rt::LibDir dir;
    rt::Module m;
};

TEST_F(DestList, AddKeepsEveryDistinctPairWholeAndRefusesTheRest) {
    struct Case {
        const char* what;
        const char* name;
        const char* number;
        int result;
        int error;
    };
    // These strings must outlive the table, which keeps only their c_str() pointers. Lengths 49
    // and 19 are the last accepted, 50 and 20 the first refused.
    const std::string name49 = Repeat('n', 49), number19 = Repeat('9', 19);
    const std::string name50 = Repeat('n', 50), number20 = Repeat('9', 20);
    const Case cases[] = {
        {"first entry", "A", "123", 1, 0},
        {"the same pair", "A", "123", 0, RAVOFAX_ERR_ALREADY_REGISTERED},
        {"the same number under another name", "B", "123", 1, 0},
        {"the same name with another number", "A", "456", 1, 0},
        {"a name differing only in case", "a", "123", 1, 0},
        {"a trailing blank is part of the name", "A ", "123", 1, 0},
        {"empty texts", "", "", 1, 0},
        {"empty texts again", "", "", 0, RAVOFAX_ERR_ALREADY_REGISTERED},
        {"the longest name and number", name49.c_str(), number19.c_str(), 1, 0},
        {"a name of 50 bytes", name50.c_str(), "1", 0, RAVOFAX_ERR_PARAMETER},
        {"a number of 20 bytes", "x", number20.c_str(), 0, RAVOFAX_ERR_PARAMETER},
        {"null name", nullptr, "1", 0, RAVOFAX_ERR_PARAMETER},
        {"null number", "x", nullptr, 0, RAVOFAX_ERR_PARAMETER},
        {"a CP949 name", "\xb1\xe8\xc3\xb6\xbc\xf6", "0212345678", 1, 0},
    };
    Login();  // init empties the list
    int count = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(m->VelomaAddFaxNumber(c.name, c.number), c.result) << c.what;
        // An accepted add must also reset the error: the row after the first duplicate expects 0
        // again.
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), c.error) << c.what;
        // The result is 1 or 0, so a refused row must leave the count where it was. The 14 rows
        // end at 8.
        count += c.result;
        EXPECT_EQ(m->VelomaFaxGetNumberCount(), count) << c.what;
    }
    const std::vector<tag_FAX_DEST_ADDR> expected = {
        Record("A", "123"), Record("B", "123"), Record("A", "456"),    Record("a", "123"),
        Record("A ", "123"), Record("", ""),    Record(name49, number19), Record("\xb1\xe8\xc3\xb6\xbc\xf6", "0212345678"),
    };
    std::vector<tag_FAX_DEST_ADDR> got = Read();
    ASSERT_EQ(got.size(), expected.size());
    // Comparing the raw bytes also holds the space behind each text to zero, which a string
    // comparison would miss.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(rt::Hex(&got[i], sizeof got[i]), rt::Hex(&expected[i], sizeof expected[i])) << "entry " << i;
}

TEST_F(DestList, AddLogsWhatItStoredOrWhyItRefused) {
    Init();
    // Switched on after Init, so the log begins with the first add.
    m->VelomaFaxDebug(1);
    m->VelomaAddFaxNumber("Kim", "0212345678");
    m->VelomaAddFaxNumber("Kim", "0212345678");
    m->VelomaAddFaxNumber(Repeat('n', 50).c_str(), "1");
    m->VelomaAddFaxNumber("x", Repeat('9', 20).c_str());
    m->VelomaAddFaxNumber(nullptr, nullptr);
    const std::string sep(47, '=');
    // Each of the five adds opens with an empty line, refused or not. Texts that are too long are
    // logged whole, not cut to the limit.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "",
                         sep,
                         "[FAX ADD ADDR] ADD",
                         "[FAX ADD ADDR] NAME        : Kim",
                         "[FAX ADD ADDR] FAX NUMBER  : 0212345678",
                         sep,
                         "",
                         "[FAX ADD ADDR] ALREADY EXIST FAX NUMBER - NAME : Kim, FAX NUMBER : 0212345678",
                         "",
                         "[FAX ADD ADDR] NAME TOO LONG (MAX 49 BYTES) - NAME : " + Repeat('n', 50),
                         "",
                         "[FAX ADD ADDR] FAX NUMBER TOO LONG (MAX 19 BYTES) - FAX NUMBER : " + Repeat('9', 20),
                         "",
                         "[FAX ADD ADDR] NAME OR FAX NUMBER IS NULL",
                     }));
}

// Pins the order of the checks: initialized first, then the null record, then the login. A null
// record therefore reports RAVOFAX_ERR_NOT_INITIALIZED before init but RAVOFAX_ERR_PARAMETER
// before login.
TEST_F(DestList, GetRefusesInOrderAndLeavesTheRecordAlone) {
    ASSERT_EQ(m->VelomaAddFaxNumber("A", "1"), 1);
    rt::Guarded<tag_FAX_DEST_ADDR_LIST> list;
    struct Step {
        const char* what;
        tag_FAX_DEST_ADDR_LIST* arg;
        int error;
    };
    auto check = [&](const Step& s) {
        EXPECT_EQ(m->VelomaGetFaxNumbers(s.arg), 0) << s.what;
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), s.error) << s.what;
        // Checked after null calls too; no refusal may write to the record, not even to zero its
        // count.
        EXPECT_TRUE(list.Untouched()) << s.what;
    };
    check({"before init, null record", nullptr, RAVOFAX_ERR_NOT_INITIALIZED});
    check({"before init", &list.value, RAVOFAX_ERR_NOT_INITIALIZED});
    Init();
    m->VelomaFaxDebug(1);
    check({"before login, null record", nullptr, RAVOFAX_ERR_PARAMETER});
    check({"before login", &list.value, RAVOFAX_ERR_NOT_LOGGED_IN});
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    check({"logged in, null record", nullptr, RAVOFAX_ERR_PARAMETER});
    // The two refusals before init are absent, as debugging was turned on only after it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"", "[FAX GET ADDR] DEST ADDR LIST IS NULL", "",
                                               "[FAX GET ADDR] IS NOT LOGINED", "",
                                               "[LOGIN] DIRECTORY : " + dir.path(), "[LOGIN OK]", "",
                                               "[FAX GET ADDR] DEST ADDR LIST IS NULL"}));
}

TEST_F(DestList, AddClearAndCountWorkWithoutInitOrLogin) {
    EXPECT_EQ(m->VelomaClearFaxNumber(), 1) << "clearing an empty list";
    EXPECT_EQ(m->VelomaAddFaxNumber("A", "1"), 1);
    // This refusal sets the error that the count and the clear below must both leave standing.
    EXPECT_EQ(m->VelomaAddFaxNumber("A", "1"), 0);
    EXPECT_EQ(m->VelomaFaxGetNumberCount(), 1);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_ALREADY_REGISTERED) << "counting leaves the last error";
    EXPECT_EQ(m->VelomaClearFaxNumber(), 1);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_ALREADY_REGISTERED) << "clearing leaves the last error";
    EXPECT_EQ(m->VelomaFaxGetNumberCount(), 0);
    EXPECT_EQ(m->VelomaAddFaxNumber("A", "1"), 1) << "a cleared pair can come back";
}

// Reading an empty list is a success with a count of 0 and a null pointer, so a host must not take
// the null for a failure.
TEST_F(DestList, EmptyListReadsAsNoArray) {
    Login();
    rt::Guarded<tag_FAX_DEST_ADDR_LIST> list;
    m->VelomaFaxDebug(1);
    EXPECT_EQ(m->VelomaGetFaxNumbers(&list.value), 1);
    EXPECT_EQ(list.value.nCount, 0);
    EXPECT_EQ(list.value.pDestAddr, nullptr);
    EXPECT_TRUE(list.GuardsIntact());
    EXPECT_EQ(Log(), (std::vector<std::string>{"", "[FAX GET ADDR] EMPTY"}));
}

TEST_F(DestList, EachReadHandsOutANewArray) {
    Login();
    ASSERT_EQ(m->VelomaAddFaxNumber("A", "1"), 1);
    ASSERT_EQ(m->VelomaAddFaxNumber("B", "2"), 1);
    // Both arrays are held at once, so their addresses can be compared meaningfully. The first
    // keeps its count of 2 although a third entry is added before the second read.
    tag_FAX_DEST_ADDR_LIST first = {0, nullptr}, second = {0, nullptr};
    ASSERT_EQ(m->VelomaGetFaxNumbers(&first), 1);
    ASSERT_EQ(m->VelomaAddFaxNumber("C", "3"), 1);
    ASSERT_EQ(m->VelomaGetFaxNumbers(&second), 1);
    EXPECT_EQ(first.nCount, 2);
    EXPECT_EQ(second.nCount, 3);
    EXPECT_NE(first.pDestAddr, second.pDestAddr);
    const tag_FAX_DEST_ADDR c = Record("C", "3");
    EXPECT_EQ(rt::Hex(&second.pDestAddr[2], sizeof c), rt::Hex(&c, sizeof c));
    m->VelomaFreeList(&first);
    m->VelomaFreeList(&second);
    EXPECT_EQ(second.pDestAddr, nullptr);
    // Freeing nulls the pointer but leaves the count, so after a free only pDestAddr tells that
    // the array is gone.
    EXPECT_EQ(second.nCount, 3);
}

// Enough entries to grow the index several times: every pair must still be
// found afterwards, and the order must still be the order of adding.
TEST_F(DestList, ThousandsOfEntriesKeepOrderAndStayUnique) {
    const int n = 3000;
    // Names repeat every 1000 entries while numbers do not: 5, 1005 and 2005 all give
    // "recipient-5", with "02-5", "02-1005" and "02-2005". Uniqueness must therefore rest on the
    // pair, not the name.
    auto name = [](int i) { return "recipient-" + std::to_string(i % 1000); };
    auto number = [](int i) { return "02-" + std::to_string(i); };
    Login();
    for (int i = 0; i < n; ++i) ASSERT_EQ(m->VelomaAddFaxNumber(name(i).c_str(), number(i).c_str()), 1) << i;
    // A second full pass, run once all entries are in, so that pairs added before the index grew
    // are looked up after it.
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(m->VelomaAddFaxNumber(name(i).c_str(), number(i).c_str()), 0) << i;
        ASSERT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_ALREADY_REGISTERED) << i;
    }
    EXPECT_EQ(m->VelomaFaxGetNumberCount(), n);
    std::vector<tag_FAX_DEST_ADDR> got = Read();
    ASSERT_EQ(got.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ASSERT_STREQ(got[i].szName, name(i).c_str()) << i;
        ASSERT_STREQ(got[i].szFaxNumber, number(i).c_str()) << i;
    }
    m->VelomaClearFaxNumber();
    EXPECT_EQ(m->VelomaAddFaxNumber(name(0).c_str(), number(0).c_str()), 1) << "the index was emptied too";
}

// The list is filled again between the two calls, so init and exit are each shown to empty it.
// Counting still works after exit.
TEST_F(DestList, InitAndExitEmptyTheList) {
    ASSERT_EQ(m->VelomaAddFaxNumber("A", "1"), 1);
    Init();
    EXPECT_EQ(m->VelomaFaxGetNumberCount(), 0);
    ASSERT_EQ(m->VelomaAddFaxNumber("A", "1"), 1);
    m->VelomaFaxExit();
    EXPECT_EQ(m->VelomaFaxGetNumberCount(), 0);
}

}  // namespace
