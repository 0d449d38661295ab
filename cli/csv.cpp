#include "cli/csv.h"

#include "cli/encoding.h"

namespace cli {

namespace {

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

bool HasDigit(const std::string& s) {
    for (char c : s)
        if (c >= '0' && c <= '9') return true;
    return false;
}

struct Record {
    std::vector<std::string> fields;
    int line;
};

// RFC 4180 records; an unquoted field is trimmed, a quoted one kept as written.
bool SplitRecords(std::string_view text, std::vector<Record>& out, std::string& error) {
    size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        Record rec{{}, line};
        std::string field;
        bool quoted = false, wasQuoted = false;
        bool endOfRecord = false;
        while (!endOfRecord) {
            if (i >= text.size()) {
                if (quoted) {
                    error = "line " + std::to_string(rec.line) + ": a quoted field is not closed";
                    return false;
                }
                endOfRecord = true;
                break;
            }
            const char c = text[i];
            if (quoted) {
                if (c == '"') {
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
            if (wasQuoted && (c == ' ' || c == '\t')) {
                ++i;
            } else if (c == '"' && !wasQuoted && Trim(field).empty()) {
                quoted = wasQuoted = true;
                field.clear();
                ++i;
            } else if (c == ',') {
                rec.fields.push_back(wasQuoted ? field : Trim(field));
                field.clear();
                wasQuoted = false;
                ++i;
            } else if (c == '\r' || c == '\n') {
                i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
                ++line;
                endOfRecord = true;
            } else {
                field += c;
                ++i;
            }
        }
        rec.fields.push_back(wasQuoted ? field : Trim(field));
        // Spreadsheets end a sheet with rows of empty cells.
        bool blank = true;
        for (const auto& f : rec.fields) blank = blank && f.empty();
        if (!blank) out.push_back(std::move(rec));
    }
    return true;
}

}  // namespace

CsvResult ReadDestinationsCsv(std::string_view content) {
    CsvResult result;
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    const std::string text = IsValidUtf8(content) ? std::string(content) : Cp949ToUtf8(content);

    std::vector<Record> records;
    if (!SplitRecords(text, records, result.error)) return result;
    for (size_t r = 0; r < records.size(); ++r) {
        const Record& rec = records[r];
        if (rec.fields.size() < 2) {
            result.error = "line " + std::to_string(rec.line) + ": expected name,number";
            result.rows.clear();
            return result;
        }
        if (r == 0 && !HasDigit(rec.fields[1])) continue;
        result.rows.push_back({rec.fields[0], rec.fields[1], rec.line});
    }
    return result;
}

}  // namespace cli
