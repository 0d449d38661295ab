// The command's own logic: text conversion and width, tables, CSV, JSON,
// argument checks, times, result codes in words, the event queue and the
// addresses a download may use.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "cli/args.h"
#include "cli/csv.h"
#include "cli/document.h"
#include "cli/encoding.h"
#include "cli/events.h"
#include "cli/http.h"
#include "cli/json.h"
#include "cli/os.h"
#include "cli/output.h"
#include "cli/reasons.h"
#include "cli/table.h"
#include "cli/when.h"
#include "tests/support/harness.h"

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace cli;

namespace {

// "홍길동" and "똠" (U+B620): the second exists in CP949's extension only,
// not in the older EUC-KR set.
const std::string kHongUtf8 = "\xED\x99\x8D\xEA\xB8\xB8\xEB\x8F\x99";
// Two bytes stand for one syllable here, against three in the UTF-8 form. Tests that cut these
// constants with substr rely on that: four bytes are two whole syllables, five end in the middle
// of the third.
const std::string kHongCp949 = "\xC8\xAB\xB1\xE6\xB5\xBF";
const std::string kTtomUtf8 = "\xEB\x98\xA0";
// The second byte, 0x63, is also the ASCII letter c. A converter has to take it together with the
// lead byte before it, or a stray letter would appear.
const std::string kTtomCp949 = "\x8C\x63";
// U+FFFD, the replacement character, written as three UTF-8 bytes.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Encoding, Cp949ToUtf8AndBack) {
    struct Case {
        std::string cp949, utf8;
    } cases[] = {
        {"", ""},
        {"Fax 123", "Fax 123"},
        {kHongCp949, kHongUtf8},
        {kTtomCp949, kTtomUtf8},
        // The module's two-line messages keep their CR LF.
        {"a\r\n" + kHongCp949, "a\r\n" + kHongUtf8},
    };
    // Both directions run from the same row, so a row has to be text that both encodings can
    // write. The empty row shows that converting nothing still counts as success.
    for (const auto& c : cases) {
        EXPECT_EQ(Cp949ToUtf8(c.cp949), c.utf8);
        std::string back;
        EXPECT_TRUE(Utf8ToCp949(c.utf8, back));
        EXPECT_EQ(back, c.cp949);
    }
}

TEST(Encoding, DamagedCp949CostsOneReplacementPerBadByte) {
    // The literal is split because b is a hex digit: written in one piece, the escape would run on
    // as \xFFb. The b after the bad byte has to survive.
    EXPECT_EQ(Cp949ToUtf8("a\xFF"
                          "b"),
              "a" + kFffd + "b");
    // A lead byte cut off at the end of the text.
    EXPECT_EQ(Cp949ToUtf8(kHongCp949.substr(0, 5)), Cp949ToUtf8(kHongCp949.substr(0, 4)) + kFffd);
}

TEST(Encoding, Utf8ThatCp949CannotWriteIsRefused) {
    std::string out;
    // This direction reports failure instead of putting a substitute character in the text, unlike
    // Utf8ToCodeset below, which writes a question mark for the same emoji.
    EXPECT_FALSE(Utf8ToCp949("\xF0\x9F\x98\x80", out));  // an emoji
    EXPECT_FALSE(Utf8ToCp949("ab\xC0\xAF", out));        // overlong, not UTF-8
    EXPECT_FALSE(Utf8ToCp949("\xED\xA0\x80", out));      // a surrogate
}

TEST(Encoding, Utf8Validation) {
    // U+FFFD is itself valid UTF-8, so text that was already repaired passes the check.
    EXPECT_TRUE(IsValidUtf8(kHongUtf8 + "abc" + kFffd));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(IsValidUtf8(kHongUtf8.substr(0, 2)));
    EXPECT_EQ(SanitizeUtf8("a\xC3"), "a" + kFffd);
    // A surrogate is not a valid start of any character, so its three bytes are replaced one by
    // one and give three marks.
    EXPECT_EQ(SanitizeUtf8("\xED\xA0\x80"), kFffd + kFffd + kFffd);
}

TEST(Encoding, DisplayWidthCountsColumnsNotBytes) {
    struct Case {
        std::string text;
        int width;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {kHongUtf8, 6},
        {kHongUtf8 + "a", 7},
        {"e\xCC\x81", 1},                 // e + combining acute
        {"\xEF\xBC\xA1", 2},              // fullwidth A
        {"\xE1\x84\x92\xE1\x85\xA1", 2},  // conjoining jamo: one syllable
        {"\xE6\x97\xA5", 2},              // a Han character
        {"a\tb", 2},                      // control characters take no column
    };
    // A Hangul syllable takes two columns, so three take 6 and a following letter makes 7. The
    // combining accent adds nothing to its e, and the two jamo together take the two columns of
    // the syllable they form.
    for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

TEST(Encoding, FitWidthNeverSplitsACharacter) {
    // Text that fills the width exactly comes back whole: the dots appear when something was cut,
    // not when the limit is reached.
    EXPECT_EQ(FitWidth(kHongUtf8, 6), kHongUtf8);
    // Room for 3 columns before the dots: one syllable of two fits, not two.
    EXPECT_EQ(FitWidth(kHongUtf8 + kHongUtf8, 6), "\xED\x99\x8D...");
    // The dots count towards the width: 6 columns less 3 for the dots leave room for abc.
    EXPECT_EQ(FitWidth("abcdefgh", 6), "abc...");
    // A width of 2 has no room for three dots, so the text is cut without them.
    EXPECT_EQ(FitWidth("abcdefgh", 2), "ab");
}

#if !defined(_WIN32)
TEST(Encoding, TerminalCodesetOtherThanUtf8GetsConvertedBytes) {
    // These syllables have the same bytes in EUC-KR as in CP949, so the constant serves for both.
    // The emoji has no place in that set and becomes a question mark, while the rest of the text
    // is kept.
    EXPECT_EQ(Utf8ToCodeset(kHongUtf8 + " \xF0\x9F\x98\x80", "EUC-KR"), kHongCp949 + " ?");
    EXPECT_EQ(Utf8ToCodeset(kHongUtf8, "UTF-8"), kHongUtf8);
}
#else
TEST(Encoding, WideCharactersForTheConsole) {
    // A wide character is one UTF-16 unit on Windows, and these syllables need one unit apiece.
    EXPECT_EQ(Utf8ToWide(kHongUtf8), std::wstring(L"\xD64D\xAE38\xB3D9"));
    EXPECT_EQ(WideToUtf8(L"\xD64D\xAE38\xB3D9"), kHongUtf8);
}
#endif

TEST(Table, ColumnsAlignByDisplayWidth) {
    // The name column is 6 wide, from the Korean name, and two blanks separate columns: NAME is
    // followed by 2 blanks of padding and 2 of separation. Padding by bytes would take the Korean
    // name for 9 and push the other rows out of line.
    Table t({{"NAME"}, {"NUMBER"}, {"PAGES", Table::Right}});
    t.AddRow({kHongUtf8, "0212345678", "2"});
    t.AddRow({"Kim", "01011112222", "10"});
    const std::string expected = "NAME    NUMBER       PAGES\n" + kHongUtf8 +
                                 "  0212345678       2\n"
                                 "Kim     01011112222     10\n";
    EXPECT_EQ(t.Render(), expected);
}

TEST(Table, CellsAreMadePrintableAndCut) {
    // The third value is the column's greatest width. The line break turns into a blank, which
    // makes 10 columns, and the cell is then cut to three letters and three dots.
    Table t({{"A", Table::Left, 6}, {"B"}});
    // The escape character becomes a blank and the rest of the sequence stays as ordinary text, so
    // a terminal would show it instead of clearing the screen.
    t.AddRow({"line\nbreak", "x\x1b[2Jy"});
    t.AddRow({"ok"});  // a missing cell is empty, and no blanks trail
    EXPECT_EQ(t.Render(),
              "A       B\n"
              "lin...  x [2Jy\n"
              "ok\n");
}

TEST(Csv, ReadsWhatSpreadsheetsWrite) {
    struct Case {
        const char* what;
        std::string content;
        std::vector<CsvDestination> rows;
    } cases[] = {
        {"plain", "Kim,021234567\nLee,0311112222", {{"Kim", "021234567", 1}, {"Lee", "0311112222", 2}}},
        {"header, CRLF, BOM", "\xEF\xBB\xBFname,number\r\nKim,02\r\n", {{"Kim", "02", 2}}},
        {"Korean header", "\xEC\x9D\xB4\xEB\xA6\x84,\xEB\xB2\x88\xED\x98\xB8\nKim,02\n", {{"Kim", "02", 2}}},
        {"quotes", "\"Kim, Lee\",02\n\"say \"\"hi\"\"\" , \"03\"\n", {{"Kim, Lee", "02", 1}, {"say \"hi\"", "03", 2}}},
        {"blanks trimmed, blank rows and extra columns",
         "  Kim  , 02 ,Seoul\n\n,,\n   \nLee,03,,\n",
         {{"Kim", "02", 1}, {"Lee", "03", 5}}},
        {"a quoted line break counts for the next row's line",
         "\"a\nb\",01\nc,02\n",
         {{"a\nb", "01", 1}, {"c", "02", 3}}},
        {"CP949 file", kHongCp949 + ",0212345678\n", {{kHongUtf8, "0212345678", 1}}},
        {"CR only", "a,1\rb,2\r", {{"a", "1", 1}, {"b", "2", 2}}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        CsvResult r = ReadDestinationsCsv(c.content);
        EXPECT_EQ(r.error, "") << c.what;
        // This has to stop the test on a mismatch, because the loop below indexes r.rows by the
        // expected count.
        ASSERT_EQ(r.rows.size(), c.rows.size()) << c.what;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(r.rows[i].name, c.rows[i].name) << c.what;
            EXPECT_EQ(r.rows[i].number, c.rows[i].number) << c.what;
            EXPECT_EQ(r.rows[i].line, c.rows[i].line) << c.what;
        }
    }
}

TEST(Csv, ErrorsNameTheLine) {
    EXPECT_EQ(ReadDestinationsCsv("a,1\nonlyname\n").error, "line 2: expected name,number");
    // The line named is the one where the quote was opened, although the reader has to go on to
    // the end of the text to find that it is not closed.
    EXPECT_EQ(ReadDestinationsCsv("a,1\n\"open,2\n").error, "line 2: a quoted field is not closed");
    // One bad row empties the result, the good row before it included, so a caller cannot go on
    // with part of a list.
    EXPECT_TRUE(ReadDestinationsCsv("a,1\nonlyname\n").rows.empty());
}

TEST(Csv, TheEncodingIsDecidedOnTheWholeFile) {
    // 홍 and 황 in CP949 are also valid two-byte UTF-8 (U+022B, U+0232).
    const std::string hongHwang = "\xC8\xAB,01\n\xC8\xB2,02\n";
    // The UTF-16 rows pass their length because the bytes contain zeros, which would end a plain C
    // string early. Their literals are split before a digit, as \0 followed by 1 would be read as
    // the single octal escape \01.
    struct Case {
        const char* what;
        std::string content;
        CsvEncoding encoding;
        std::string firstName, how;
    } cases[] = {
        {"CP949 that is valid UTF-8 too", hongHwang, CsvEncoding::Auto, "\xED\x99\x8D", "CP949"},
        {"the same, read as UTF-8 on request", hongHwang, CsvEncoding::Utf8, "\xC8\xAB", "UTF-8"},
        {"UTF-8 Hangul", kHongUtf8 + ",01\n", CsvEncoding::Auto, kHongUtf8, "UTF-8"},
        {"CP949 only", kHongCp949 + ",01\n", CsvEncoding::Auto, kHongUtf8, "CP949"},
        {"ASCII", "Kim,01\n", CsvEncoding::Auto, "Kim", "UTF-8"},
        {"UTF-16LE", std::string("\xFF\xFE" "K\0i\0m\0,\0" "0\0" "1\0", 14), CsvEncoding::Auto, "Kim", "UTF-16LE"},
        {"UTF-16BE", std::string("\xFE\xFF\xD6\x4D\0,\0" "0\0" "1", 10), CsvEncoding::Auto, kHongUtf8.substr(0, 3), "UTF-16BE"},
        {"UTF-8 with its mark, even with --encoding cp949", "\xEF\xBB\xBFKim,01\n", CsvEncoding::Cp949, "Kim", "UTF-8"},
    };
    for (const auto& c : cases) {
        CsvResult r = ReadDestinationsCsv(c.content, c.encoding);
        ASSERT_EQ(r.error, "") << c.what;
        ASSERT_FALSE(r.rows.empty()) << c.what;
        // For the first two rows the bytes are identical and the requested encoding alone changes
        // the name: 홍 when the reader decides, U+022B when UTF-8 is asked for.
        EXPECT_EQ(r.rows[0].name, c.firstName) << c.what;
        // The encoding reported is the one really used, which can differ from the one requested: a
        // UTF-8 mark at the start wins over Cp949.
        EXPECT_EQ(r.encoding, c.how) << c.what;
    }
    // 0xFF can start a character in neither encoding, so both readings fail, and the line of the
    // bad bytes is named rather than the whole file refused without a place.
    EXPECT_EQ(ReadDestinationsCsv("a,1\n\xFF\xFF,2\n").error, "line 2: bytes that are neither UTF-8 nor CP949");
    // An encoding asked for by name has no fallback: the same bytes are read as CP949 under Auto.
    EXPECT_EQ(ReadDestinationsCsv(kHongCp949 + ",1\n", CsvEncoding::Utf8).error, "line 1: bytes that are not UTF-8");
    // After the little-endian mark comes the unit 0xD800, a high surrogate with no low one after
    // it.
    EXPECT_EQ(ReadDestinationsCsv(std::string("\xFF\xFE\x00\xD8", 4)).error,
              "the file starts as UTF-16 but is not valid UTF-16");
}

TEST(Csv, AHeaderNeedsTextWithoutDigitsAndEveryBadRowIsNamed) {
    CsvResult header = ReadDestinationsCsv("name,number\nKim,01\n");
    EXPECT_EQ(header.headerLine, 1);
    EXPECT_EQ(header.header, "name,number");
    ASSERT_EQ(header.rows.size(), 1u);
    // An empty number is a bad row, also in the first line.
    CsvResult empty = ReadDestinationsCsv(kHongUtf8 + ",\nKim,0311234567\n");
    // Zero means that no header was found, since lines count from 1.
    EXPECT_EQ(empty.headerLine, 0);
    EXPECT_EQ(empty.error, "line 1: no fax number");
    EXPECT_TRUE(empty.rows.empty());

    std::string many;
    // Odd numbers give a row without a comma, even ones a good row such as ok,02. From 1 to 25
    // that makes 13 bad rows, and the tenth row carries the number 010 that the check below
    // refuses.
    for (int i = 1; i <= 25; ++i) many += i % 2 ? "name" + std::to_string(i) + "\n" : "ok,0" + std::to_string(i) + "\n";
    // The 5 limits how many problems are kept in full; later ones are just counted. The check
    // returns an empty string to accept a row and a reason to refuse it.
    CsvResult r = ReadDestinationsCsv(many, CsvEncoding::Auto, 5, [](CsvDestination& d) {
        return d.number == "010" ? std::string("ten is refused") : std::string();
    });
    ASSERT_EQ(r.problems.size(), 5u);
    EXPECT_EQ(r.moreProblems, 13 - 5 + 1);  // 13 rows without a number column, and the one the check refused
    EXPECT_EQ(ProblemText(r.problems[0]), "line 1: expected name,number");
    EXPECT_EQ(ProblemText(r.problems[4]), "line 9: expected name,number");
    EXPECT_TRUE(r.rows.empty());
}

TEST(Args, IdsAreDecimalOnly) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"8", true, 8},       {"010", true, 10},     {"0000000042", true, 42}, {"2147483647", true, 2147483647},
        {"0", false, 0},      {"-1", false, 0},      {"+2", false, 0},         {"0x10", false, 0},
        {"1e3", false, 0},    {" 1", false, 0},      {"1 ", false, 0},         {"", false, 0},
        {"2147483648", false, 0}, {"99999999999999999999", false, 0}, {"\xEF\xBC\x91", false, 0},  // fullwidth 1
    };
    for (const auto& c : cases) {
        if (c.ok) {
            // A leading zero does not mean octal: 010 is ten, not eight. The greatest id is
            // 2147483647, the top of a 32-bit int, and one more is refused instead of wrapping
            // round.
            EXPECT_EQ(IdArgument(c.text, "JOB"), c.value) << c.text;
            continue;
        }
        try {
            IdArgument(c.text, "JOB");
            // Reached when no exception was thrown. Without it, a wrongly accepted value would
            // pass the test in silence.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const Failure& f) {
            EXPECT_EQ(f.exit, kExitUsage);
            // Searching backwards from position 0 can match at the start alone, so this is a test
            // for a prefix and leaves the rest of the message open.
            EXPECT_EQ(std::string(f.what()).rfind(std::string("JOB ") + c.text + ": expected a whole number", 0), 0u)
                << f.what();
        }
    }
    // Both bounds are included: 32 is taken with a limit of 32, and 33 is refused.
    EXPECT_EQ(CountArgument("32", "--lines", 1, 32), 32);
    EXPECT_THROW(CountArgument("33", "--lines", 1, 32), Failure);
    EXPECT_DOUBLE_EQ(SecondsArgument("2.5", "--timeout"), 2.5);
    // The general C conversion functions would accept several of these, such as 1e3, 0x10, inf and
    // nan, so the argument needs a stricter form of its own. Zero is refused too.
    for (const char* bad : {"0", "0.0", "-1", "1e3", "0x10", "inf", "nan", ".", "1.2.3"})
        EXPECT_THROW(SecondsArgument(bad, "--timeout"), Failure) << bad;
    EXPECT_EQ(Plural(1, "page", "pages"), "1 page");
    EXPECT_EQ(Plural(0, "page", "pages"), "0 pages");
}

TEST(When, TheFormsPeopleWrite) {
    long long now = 0;
    // A fixed local time stands for the present, so the relative forms give the same answers
    // whenever the test runs.
    ASSERT_TRUE(os::FromLocal(2026, 12, 24, 10, 30, 15, now));
    long long t = 0;
    // Each call overwrites the shared t but returns its value, so the rows of the table below keep
    // their own times.
    auto at = [&](int y, int mo, int d, int h, int mi, int s) {
        EXPECT_TRUE(os::FromLocal(y, mo, d, h, mi, s, t));
        return t;
    };
    struct Case {
        const char* text;
        // Decides which way a span without a sign goes: 7d is a week back with Ago and a week
        // forward with Ahead. A written sign overrides it, as -7d with Ahead shows.
        Bare bare;
        long long t;
        // How exact the time is, as a count of digits in the form YYYYMMDDhhmmss: 8 for a day, 12
        // for a minute, 14 for a second. Spans count from the present second and so give 14.
        int digits;
    } cases[] = {
        {"20261231", Bare::Ago, at(2026, 12, 31, 0, 0, 0), 8},
        {"2026-12-31 09:30", Bare::Ago, at(2026, 12, 31, 9, 30, 0), 12},
        {"2026-12-31T09:30:05", Bare::Ago, at(2026, 12, 31, 9, 30, 5), 14},
        {"2026123109", Bare::Ago, at(2026, 12, 31, 9, 0, 0), 10},
        {"today", Bare::Ago, at(2026, 12, 24, 0, 0, 0), 8},
        {"tomorrow 09:00", Bare::Ago, at(2026, 12, 25, 9, 0, 0), 12},
        {"Yesterday 9", Bare::Ago, at(2026, 12, 23, 9, 0, 0), 12},
        {"now", Bare::Ago, now, 14},
        {"+2h", Bare::Ago, now + 7200, 14},
        {"-7d", Bare::Ahead, now - 7 * 86400, 14},
        {"7d", Bare::Ago, now - 7 * 86400, 14},
        {"7d", Bare::Ahead, now + 7 * 86400, 14},
        {"30 min", Bare::Ahead, now + 1800, 14},
        {"2w", Bare::Ago, now - 14 * 86400, 14},
    };
    for (const auto& c : cases) {
        When w;
        std::string error;
        ASSERT_TRUE(ParseWhen(c.text, now, c.bare, w, error)) << c.text << ": " << error;
        EXPECT_EQ(w.t, c.t) << c.text;
        EXPECT_EQ(w.digits, c.digits) << c.text;
    }
    // These include dates that have the right form but do not exist, such as February 30 and month
    // 13, and a date one digit short.
    for (const char* bad : {"", "2026-02-30", "20261324", "tomorrow 25:00", "+2y", "soon", "2026123", "12/24"}) {
        When w;
        std::string error;
        EXPECT_FALSE(ParseWhen(bad, now, Bare::Ago, w, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    // The digit count cuts the time off on the right: 12 drops the seconds, 8 leaves the day.
    EXPECT_EQ(ServiceTime(now, 12), "202612241030");
    EXPECT_EQ(ServiceTime(now, 8), "20261224");
    EXPECT_EQ(ShowTime("20261224103015"), "2026-12-24 10:30:15");
    // Text that is not a time is shown as it came, whereas IsoTime below gives an empty string for
    // one it cannot read.
    EXPECT_EQ(ShowTime(" "), " ");
    const std::string iso = IsoTime("20261224103015");
    EXPECT_EQ(iso.substr(0, 19), "2026-12-24T10:30:15");
    // The offset depends on the time zone of the machine running the test, so its shape is checked
    // and not its value.
    EXPECT_TRUE(std::regex_match(iso.substr(19), std::regex("[+-]\\d\\d:\\d\\d"))) << iso;
    EXPECT_EQ(IsoTime("2026"), "");
}

TEST(Reasons, EveryCodeOfTheModulesTableInWordsWithTheModulesOwnKoreanText) {
    // Every code the header names, and the delivery results.
    const int named[] = {RAVOFAX_ERR_SOCKET_WRITE, RAVOFAX_ERR_SERVER_LINK, RAVOFAX_ERR_NO_SUBJECT,
                         RAVOFAX_ERR_DATA_LENGTH, RAVOFAX_ERR_ATTACHMENT, RAVOFAX_ERR_DATA_CHECK,
                         RAVOFAX_ERR_QUEUE_FULL, RAVOFAX_ERR_BALANCE, RAVOFAX_ERR_SUSPENDED, RAVOFAX_ERR_OTHER,
                         RAVOFAX_ERR_PASSWORD, RAVOFAX_ERR_NO_DATA, RAVOFAX_ERR_FILE_NOT_EXIST,
                         RAVOFAX_ERR_NOT_CONNECTED, RAVOFAX_ERR_RESOURCES, RAVOFAX_ERR_NIGHT, RAVOFAX_ERR_AUTH,
                         RAVOFAX_ERR_NO_FILE, RAVOFAX_ERR_CUSTOMER_FORMAT, RAVOFAX_ERR_OTHER_34, RAVOFAX_ERR_DATE,
                         RAVOFAX_ERR_CALLBACK_NUMBER, RAVOFAX_ERR_CALLBACK_URL, RAVOFAX_ERR_TEXT_MESSAGE,
                         RAVOFAX_ERR_UPLOAD, RAVOFAX_ERR_REPLAY_COUNT, RAVOFAX_ERR_ANNOUNCEMENT_TYPE,
                         RAVOFAX_ERR_HEADER_FILE, RAVOFAX_ERR_TAIL_FILE, RAVOFAX_ERR_SENDER_LINK,
                         RAVOFAX_ERR_OTHER_153, RAVOFAX_ERR_NOT_LOGGED_IN, RAVOFAX_ERR_PARAMETER,
                         RAVOFAX_ERR_ALREADY_LOGGED_IN, RAVOFAX_ERR_NOT_INITIALIZED,
                         RAVOFAX_ERR_FUNCTION_NOT_FOUND, RAVOFAX_ERR_CONF_NOT_FOUND, RAVOFAX_ERR_LIB_NOT_FOUND,
                         RAVOFAX_ERR_LIB_NOT_LOADED, RAVOFAX_ERR_OUT_OF_MEMORY, RAVOFAX_ERR_ALREADY_REGISTERED};
    std::set<int> inTable;
    for (const Reason& r : Reasons()) {
        // The insertion reports false for a code already in the set, which is how a duplicate row
        // is found.
        EXPECT_TRUE(inTable.insert(r.code).second) << r.code << " twice";
        EXPECT_TRUE(IsValidUtf8(r.korean) && *r.english && *r.korean) << r.code;
    }
    for (int code : named) EXPECT_TRUE(inTable.count(code)) << code;
    for (const char* words : {"busy", "no answer", "invalid number", "partial", "cancelled", "pending", "out of credit"}) {
        bool found = false;
        for (const Reason& r : Reasons()) found = found || words == std::string(r.english);
        EXPECT_TRUE(found) << words;
    }
    EXPECT_EQ(ResultCell(kResultBusy, Lang::English), "busy (51)");
    EXPECT_EQ(ResultCell(kResultDelivered, Lang::Korean), "\xEC\xA0\x84\xEC\x86\xA1 \xEC\x99\x84\xEB\xA3\x8C");
    // A code without a row in the table is still shown, by its number.
    EXPECT_EQ(ResultCell(77, Lang::English), "code 77");
    // Failure covers delivery results and call errors alike. Cancelled, pending and zero do not
    // count as failed.
    EXPECT_TRUE(IsFailedResult(kResultBusy) && IsFailedResult(RAVOFAX_ERR_BALANCE));
    EXPECT_FALSE(IsFailedResult(kResultCancelled) || IsFailedResult(kResultPending) || IsFailedResult(0));

    // The Korean words of a call's code are the module's own message (up to its line break).
    rt::Module m;
    rt::LibDir dir;
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    for (const Reason& r : Reasons()) {
        // Delivery results describe what became of a fax, not how a call ended, so they are not
        // compared with the message of a call.
        if (r.delivery) continue;
        SCOPED_TRACE(r.code);
        // The double answers the bind with this code, so the login that follows fails with it and
        // the module sets the matching message.
        dir.control().script[TD_BIND].result_int = r.code;
        m->VelomaFaxLogin(0, 0, "user", "session");
        const std::string message = Cp949ToUtf8(m->VelomaFaxLastErrorMsg());
        // If there is no carriage return, find gives npos and substr takes the whole message, so
        // one-line messages are compared in full.
        EXPECT_EQ(message.substr(0, message.find('\r')), r.korean);
        if (r.code == RAVOFAX_ERR_SERVER_LINK) m->VelomaFaxLogout();
    }
}

TEST(Document, KindByTheFirstBytes) {
    EXPECT_EQ(KindOf("%PDF-1.7\n"), DocumentKind::Pdf);
    // The mark may follow a few other bytes, here a line break, but not 2000 blanks as in the next
    // case.
    EXPECT_EQ(KindOf("\r\n%PDF-1.4\n"), DocumentKind::Pdf);
    EXPECT_EQ(KindOf(std::string(2000, ' ') + "%PDF-1.4"), DocumentKind::None);
    // Both byte orders are covered, II and MM, with * (42) for classic TIFF and + (43) for
    // BigTIFF. The explicit length keeps the zero byte in the string.
    for (const std::string& tiff : {std::string("II*\0", 4), std::string("MM\0*", 4), std::string("II+\0", 4),
                                    std::string("MM\0+", 4)})
        EXPECT_EQ(KindOf(tiff + std::string(8, '\0')), DocumentKind::Tiff);
    EXPECT_EQ(KindOf("PK\x03\x04"), DocumentKind::None);
    EXPECT_EQ(KindOf(""), DocumentKind::None);
}

TEST(Http, OnlyWebAddressesReachTheSystemsClient) {
    rt::TempDir dir;
    const std::string file = dir / "out";
    for (const char* bad : {"file:///etc/passwd", "ftp://127.0.0.1/x", "httpx://host/", "http:/host", ""}) {
        HttpResult r;
        // Filled with the marks of an earlier success, so that the checks below show the call
        // clearing them even when it refuses the address.
        r.status = 200;
        r.bytes = 1;
        EXPECT_FALSE(HttpGet(bad, file, r)) << bad;
        EXPECT_EQ(r.error, "only http:// and https:// addresses are fetched") << bad;
        EXPECT_EQ(r.status, 0) << "what the last call left is not kept: " << bad;
        EXPECT_EQ(r.bytes, 0u) << bad;
        EXPECT_FALSE(rt::Exists(file)) << bad;
    }
}

TEST(Table, RowsMeasuredFirstAndWrittenLaterMatchAHeldTable) {
    const std::vector<std::vector<std::string>> rows = {{kHongUtf8, "1"}, {"a\nb", "22"}, {"Kim"}};
    Table held({{"NAME", Table::Left, 5}, {"N", Table::Right}});
    Table streamed({{"NAME", Table::Left, 5}, {"N", Table::Right}});
    for (auto row : rows) {
        held.AddRow(row);
        // Widths have to be known before the first line is written, so every row goes through
        // Widen before Header is called. A row widened later would not line up with lines already
        // written.
        streamed.Widen(row);
    }
    std::string out = streamed.Header();
    // This second pass takes the rows again from their source, so a long list can be printed
    // without the table holding it.
    for (auto row : rows) out += streamed.Line(row);
    EXPECT_EQ(out, held.Render());
}

TEST(Json, StringsEscapeAndAlwaysParse) {
    const std::string nasty = "q\" b\\ n\n t\t c\x01 " + kHongUtf8 + " bad\xFF";
    const std::string line = JsonObject()
                                 .Add("s", nasty)
                                 .Add("n", -42)
                                 .Add("big", int64_t{1} << 40)
                                 .Add("x", 1.5)
                                 .Add("ok", true)
                                 .AddNull("none")
                                 .AddRaw("arr", "[1,2]")
                                 .Str();
    // An object has to stay on one line so that output can be read line by line; the line break in
    // the value must therefore appear as an escape.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    nlohmann::json j = nlohmann::json::parse(line);
    // Everything comes back as it went in except the stray 0xFF, which is replaced because JSON
    // text has to be valid Unicode.
    EXPECT_EQ(j["s"], "q\" b\\ n\n t\t c\x01 " + kHongUtf8 + " bad" + kFffd);
    EXPECT_EQ(j["n"], -42);
    // 2 to the power 40 does not fit in 32 bits, so this fails if the number is narrowed on the
    // way.
    EXPECT_EQ(j["big"], int64_t{1} << 40);
    EXPECT_DOUBLE_EQ(j["x"].get<double>(), 1.5);
    EXPECT_EQ(j["ok"], true);
    EXPECT_TRUE(j["none"].is_null());
    EXPECT_EQ(j["arr"], nlohmann::json::array({1, 2}));
    EXPECT_EQ(JsonObject().Str(), "{}");
}

TEST(Args, DestinationArgument) {
    Destination d;
    std::string err;
    ASSERT_TRUE(ParseDestinationArg(kHongUtf8 + "=02-123 4567", d, err));
    EXPECT_EQ(d.name, kHongUtf8);
    EXPECT_EQ(d.number, "021234567");
    ASSERT_TRUE(ParseDestinationArg("a=b=(010) 1111.2222", d, err));
    // The split is at the last equals sign, so a name may contain one. The number loses its
    // blanks, brackets, dots and hyphens.
    EXPECT_EQ(d.name, "a=b");
    EXPECT_EQ(d.number, "01011112222");
    EXPECT_FALSE(ParseDestinationArg("0212345678", d, err));
    EXPECT_EQ(err, "expected NAME=NUMBER");
}

TEST(Args, FaxNumberFilter) {
    // An empty text is returned as it is, without an error. Text made up of separators alone, such
    // as -- below, is refused.
    EXPECT_EQ(FaxNumberArgument("", "--number"), "");
    EXPECT_EQ(FaxNumberArgument("(02) 123-4567", "--number"), "021234567");
    for (const char* bad : {"abc", "02-12x", "--", " "}) {
        try {
            FaxNumberArgument(bad, "--number");
            ADD_FAILURE() << bad << " was taken";
        } catch (const Failure& f) {
            EXPECT_EQ(f.exit, kExitUsage);
            EXPECT_EQ(std::string(f.what()), std::string("--number ") + bad + ": expected a fax number");
        }
    }
}

TEST(Args, DestinationChecks) {
    std::string hangul24, hangul25;
    // 24 syllables make 48 bytes in CP949 and 25 make 50. The first is accepted and the second
    // refused, though in UTF-8 the accepted name is already 72 bytes long.
    for (int i = 0; i < 24; ++i) hangul24 += "\xEA\xB0\x80";  // 가: two bytes in CP949
    hangul25 = hangul24 + "\xEA\xB0\x80";
    struct Case {
        Destination d;
        bool ok;
    } cases[] = {
        {{"Kim", "0212345678"}, true},
        {{"", "02"}, true},
        {{hangul24, "1234567890123456789"}, true},
        {{"Kim", "12345678901234567890"}, false},  // 20 digits
        {{"Kim", ""}, false},
        {{"Kim", "02x1234"}, false},
        {{hangul25, "02"}, false},
        // The module joins destinations as name^number|name^number: a name
        // holding either character would add a destination of its own.
        {{"x^0101234|y", "02"}, false},
        {{"a|b", "02"}, false},
        {{"a\nb", "02"}, false},
        {{"\xF0\x9F\x98\x80", "02"}, false},
    };
    // An empty answer means the destination is accepted; otherwise it holds the reason.
    for (const auto& c : cases) EXPECT_EQ(CheckDestination(c.d).empty(), c.ok) << c.d.name << " " << c.d.number;
}

TEST(Args, SubjectChecks) {
    EXPECT_EQ(CheckSubject(kHongUtf8 + " report"), "");
    // 255 bytes are the longest subject accepted, and 256 are refused.
    EXPECT_EQ(CheckSubject(std::string(255, 'a')), "");
    EXPECT_NE(CheckSubject(std::string(256, 'a')), "");
    EXPECT_NE(CheckSubject("a^b"), "");
    EXPECT_NE(CheckSubject("a\rb"), "");
}

TEST(Args, Times) {
    struct Case {
        const char* t;
        bool ok;
    } cases[] = {
        {"202402291230", true},  {"202302291230", false}, {"210002290000", false}, {"200002290000", true},
        {"202413011200", false}, {"202401002300", false}, {"202401012400", false}, {"202401012360", false},
        {"20240101120", false},  {"2024010112a0", false}, {"202412312359", true},
    };
    // February 29 exists in 2024 and 2000 but not in 2023 or 2100: a century year needs to be
    // divisible by 400. Hour 24, minute 60 and day 00 are refused as well.
    for (const auto& c : cases) EXPECT_EQ(IsValidMinute(c.t), c.ok) << c.t;
    EXPECT_TRUE(IsValidDay("20240229"));
    EXPECT_FALSE(IsValidDay("20240431"));
}

TEST(Args, Integers) {
    long long v = 0;
    EXPECT_TRUE(ParseInt("42", 1, 100, v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(ParseInt("-1", -5, 5, v));
    EXPECT_EQ(v, -1);
    EXPECT_FALSE(ParseInt("0", 1, 100, v));
    EXPECT_FALSE(ParseInt("4x", 1, 100, v));
    EXPECT_FALSE(ParseInt("", 1, 100, v));
    // This exceeds a 64-bit integer, and is refused rather than cut to the upper bound.
    EXPECT_FALSE(ParseInt("99999999999999999999", 1, 100, v));
}

TEST(EventQueue, ManyProducersOneConsumer) {
    EventQueue q;
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            // The position holds both the producer and its item: producer 2 with item 203 pushes
            // 1203, which the consumer splits again by dividing by 500.
            for (int i = 0; i < kEach; ++i) q.Push({Event::SendResult, static_cast<uintptr_t>(t * kEach + i)});
        });
    // Starts at -1 so that item 0 of a producer counts as later than nothing.
    std::vector<int> last(kThreads, -1);
    int got = 0;
    Event e;
    // The consumer runs while the producers are still pushing. The time limit ends the loop if an
    // event is lost, so the count below fails instead of the test hanging.
    while (got < kThreads * kEach && q.Pop(e, std::chrono::seconds(10))) {
        const int t = static_cast<int>(e.pos) / kEach, i = static_cast<int>(e.pos) % kEach;
        // Events of different producers may mix in any order, so the comparison is with the last
        // item of the same producer. A gap would pass here, but the total below would reveal it.
        EXPECT_GT(i, last[t]) << "order of one producer kept";
        last[t] = i;
        ++got;
    }
    // A std::thread destroyed while still joinable ends the program, so the join comes before the
    // function can return.
    for (auto& p : producers) p.join();
    EXPECT_EQ(got, kThreads * kEach);
    EXPECT_FALSE(q.Pop(e, std::chrono::milliseconds(10)));
}

// What the module does with the window it was given, from one of the fax
// client library's threads.
void PostAsTheModule(RavoFaxWnd wnd, unsigned int msg, intptr_t lParam) {
#if defined(_WIN32)
    PostMessageA(wnd, msg, 0, lParam);
#else
    // Outside Windows the handle carries its own post function, called with the same arguments as
    // the system's.
    wnd->post(wnd, msg, 0, lParam);
#endif
}

TEST(EventWindow, MessagesFromOtherThreadsArriveInOrder) {
    EventWindow w;
    ASSERT_NE(w.Handle(), nullptr);
    Event e;
    // With nothing posted, Next gives up after the wait and returns false.
    EXPECT_FALSE(w.Next(e, std::chrono::milliseconds(20)));

    std::thread lib([&] {
        PostAsTheModule(w.Handle(), 0x9999, 1);  // not ours: passed over
        PostAsTheModule(w.Handle(), kSendResultMsg, 7);
        PostAsTheModule(w.Handle(), kReceivedMsg, 9);
        w.Interrupt();
    });
    // Joining first means the four posts are complete before reading starts, so the order is
    // certain and the messages are shown to outlast the thread that sent them.
    lib.join();
    // The foreign message is ahead in the queue, so this one call has to pass over it and still
    // return the event behind it.
    ASSERT_TRUE(w.Next(e, std::chrono::seconds(5)));
    EXPECT_EQ(e.kind, Event::SendResult);
    // The position is the lParam that was posted.
    EXPECT_EQ(e.pos, 7u);
    ASSERT_TRUE(w.Next(e, std::chrono::seconds(5)));
    EXPECT_EQ(e.kind, Event::Received);
    EXPECT_EQ(e.pos, 9u);
    ASSERT_TRUE(w.Next(e, std::chrono::seconds(5)));
    // The interrupt takes its turn after the messages posted before it, so those are not lost when
    // a wait is broken off.
    EXPECT_EQ(e.kind, Event::Interrupt);
    EXPECT_FALSE(w.Next(e, std::chrono::milliseconds(20)));
}

}  // namespace
