/*
 * Turns the bytes of a CSV file into destination rows, or into a list of problems and no rows.
 * ReadDestinationsCsv first has Decode settle the encoding and produce UTF-8, then SplitRecords
 * cuts that text into records and hands each non-blank one to a callback. The callback picks out a
 * header, checks the row and stores it. Row problems are gathered and reading goes on, while a
 * decoding failure or an unclosed quote stops it.
 */
#include "csv.h"

#include "args.h"
#include "encoding.h"

namespace cli {

namespace {

// Counts ASCII digits only; full-width digits are taken as text.
bool HasDigit(const std::string& s) {
    for (char c : s)
        if (c >= '0' && c <= '9') return true;
    return false;
}

struct Record {
    std::vector<std::string> fields;
    int line;
};

// RFC 4180 records, handed to `take` one by one; an unquoted field is
// trimmed, a quoted one kept as written.
template <class Take>
bool SplitRecords(std::string_view text, Take take, CsvProblem& problem) {
    size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        // Keeps the starting line, since line breaks inside quotes move the counter on before the
        // record ends.
        Record rec{{}, line};
        std::string field;
        bool quoted = false, wasQuoted = false;
        bool endOfRecord = false;
        while (!endOfRecord) {
            if (i >= text.size()) {
                if (quoted) {
                    // Reports where the record began; by now the scan has run to the end of the
                    // text.
                    problem = {rec.line, "a quoted field is not closed"};
                    return false;
                }
                endOfRecord = true;
                break;
            }
            const char c = text[i];
            if (quoted) {
                if (c == '"') {
                    // A doubled quote inside quotes stands for one: "a""b" reads as a"b. A single
                    // one closes the field.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                    } else {
                        quoted = false;
                        ++i;
                    }
                } else {
                    if (c == '\n') ++line;
                    field += c;
                    ++i;
                }
                continue;
            }
            // Blanks after a closing quote are dropped, so they do not join a value that is kept
            // untrimmed.
            if (wasQuoted && (c == ' ' || c == '\t')) {
                ++i;
            } else if (c == '"' && !wasQuoted && TrimBlanks(field).empty()) {
                quoted = wasQuoted = true;
                field.clear();
                ++i;
            } else if (c == ',') {
                rec.fields.push_back(wasQuoted ? field : TrimBlanks(field));
                field.clear();
                wasQuoted = false;
                ++i;
            } else if (c == '\r' || c == '\n') {
                // CR LF is consumed as one line end; counting it twice would put later line
                // numbers off.
                i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
                ++line;
                endOfRecord = true;
            } else {
                field += c;
                ++i;
            }
        }
        // The last field has no comma after it, so it is added here, both at a line end and at the
        // end of the text.
        rec.fields.push_back(wasQuoted ? field : TrimBlanks(field));
        // Spreadsheets end a sheet with rows of empty cells.
        bool blank = true;
        for (const auto& f : rec.fields) blank = blank && f.empty();
        if (!blank) take(rec);
    }
    return true;
}

// How much of a reading's non-ASCII text is Hangul: a CP949 file misread as
// UTF-8 gives Latin and other letters, UTF-8 misread as CP949 gives Hanja.
double HangulShare(std::string_view utf8) {
    // ASCII is left out because it reads the same both ways. Three Hangul characters and one other
    // give 0.75; text with nothing but ASCII gives 1.0.
    size_t other = 0, hangul = 0;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x80) continue;
        if ((cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0x1100 && cp <= 0x11FF))
            ++hangul;
        else
            ++other;
    }
    return hangul + other == 0 ? 1.0 : static_cast<double>(hangul) / static_cast<double>(hangul + other);
}

// The line of the first byte where `valid` stops holding for the prefix.
template <class Valid>
int FirstBadLine(std::string_view s, Valid valid) {
    int line = 1;
    size_t start = 0;
    // Runs one step past the end so that a last line without a newline is tested too.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '\n') {
            if (!valid(s.substr(start, i - start))) return line;
            ++line;
            start = i + 1;
        }
    }
    return 1;
}

// Sets `encoding` before validating, so a failed read still names the encoding tried; it stays
// empty when automatic detection finds neither reading valid.
bool Decode(std::string_view content, CsvEncoding wanted, std::string& text, std::string& encoding,
            CsvProblem& problem) {
    // A byte-order mark is looked at before `wanted`, so it overrides even an explicit choice of
    // encoding.
    if (content.substr(0, 2) == "\xFF\xFE" || content.substr(0, 2) == "\xFE\xFF") {
        const bool big = content[0] == '\xFE';
        encoding = big ? "UTF-16BE" : "UTF-16LE";
        if (!Utf16ToUtf8(content.substr(2), big, text)) {
            problem = {0, "the file starts as UTF-16 but is not valid UTF-16"};
            return false;
        }
        return true;
    }
    const bool bom = content.substr(0, 3) == "\xEF\xBB\xBF";
    // Removed so the mark does not become part of the first field.
    if (bom) content.remove_prefix(3);
    const bool utf8 = IsValidUtf8(content);
    if (wanted == CsvEncoding::Utf8 || bom) {
        encoding = "UTF-8";
        if (!utf8) {
            problem = {FirstBadLine(content, IsValidUtf8), "bytes that are not UTF-8"};
            return false;
        }
        text.assign(content);
        return true;
    }
    const bool cp949 = IsValidCp949(content);
    if (wanted == CsvEncoding::Cp949) {
        encoding = "CP949";
        if (!cp949) {
            problem = {FirstBadLine(content, IsValidCp949), "bytes that are not CP949"};
            return false;
        }
        text = Cp949ToUtf8(content);
        return true;
    }
    if (!utf8 && !cp949) {
        problem = {FirstBadLine(content, [](std::string_view l) { return IsValidUtf8(l) || IsValidCp949(l); }),
                   "bytes that are neither UTF-8 nor CP949"};
        return false;
    }
    std::string asCp949 = cp949 ? Cp949ToUtf8(content) : std::string();
    // CP949 must score strictly higher, so a tie goes to UTF-8. A pure ASCII file scores 1.0 both
    // ways and is reported as UTF-8.
    if (utf8 && cp949 && HangulShare(asCp949) > HangulShare(content)) {
        encoding = "CP949";
        text = std::move(asCp949);
    } else if (utf8) {
        encoding = "UTF-8";
        text.assign(content);
    } else {
        encoding = "CP949";
        text = std::move(asCp949);
    }
    return true;
}

}  // namespace

std::string ProblemText(const CsvProblem& p) {
    return p.line > 0 ? "line " + std::to_string(p.line) + ": " + p.reason : p.reason;
}

CsvResult ReadDestinationsCsv(std::string_view content, CsvEncoding encoding, size_t maxProblems,
                              const RowCheck& check) {
    CsvResult result;
    // Past the limit problems are only counted: with a limit of 20, 23 bad rows give 20 entries
    // and a `moreProblems` of 3.
    auto problem = [&](CsvProblem p) {
        if (result.problems.size() < maxProblems)
            result.problems.push_back(std::move(p));
        else
            ++result.moreProblems;
    };
    std::string text;
    CsvProblem p;
    bool first = true;
    auto take = [&](Record& rec) {
        // The first non-blank record uses up the header chance, even if it turns out to be a bad
        // row.
        const bool isFirst = first;
        first = false;
        if (rec.fields.size() < 2) {
            problem({rec.line, "expected name,number"});
            return;
        }
        // "name,fax" has no digit in its second field and is taken as the header; "Kim,02-123" is
        // data. An empty second field falls through to the check below.
        if (isFirst && !rec.fields[1].empty() && !HasDigit(rec.fields[1])) {
            result.headerLine = rec.line;
            result.header = rec.fields[0] + "," + rec.fields[1];
            return;
        }
        if (rec.fields[1].empty()) {
            problem({rec.line, "no fax number"});
            return;
        }
        CsvDestination d{std::move(rec.fields[0]), std::move(rec.fields[1]), rec.line};
        // The check gets the row by reference, so changes it makes are what is stored.
        if (check) {
            std::string why = check(d);
            if (!why.empty()) {
                problem({rec.line, std::move(why)});
                return;
            }
        }
        // After the first problem rows are no longer kept, but later ones still pass through the
        // checks above so their problems are reported too.
        if (result.problems.empty() && result.moreProblems == 0) result.rows.push_back(std::move(d));
    };
    // Splitting runs only if decoding succeeded, so `p` holds the failure of whichever step
    // stopped.
    if (!Decode(content, encoding, text, result.encoding, p) || !SplitRecords(text, take, p)) problem(p);
    if (!result.problems.empty() || result.moreProblems > 0) {
        // Rows stored before the first problem are dropped, so a caller cannot act on part of a
        // list.
        result.rows.clear();
        result.error = ProblemText(result.problems[0]);
    }
    return result;
}

}  // namespace cli
