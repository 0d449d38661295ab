// Destinations from a CSV file of name,number rows, as spreadsheets write
// them: UTF-8 (with or without a byte-order mark), CP949 (as Korean
// spreadsheet programs save it) or UTF-16 with its byte-order mark; quoted
// fields; any line ending; an optional header.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class CsvEncoding { Auto, Utf8, Cp949 };

struct CsvDestination {
    std::string name;    // UTF-8
    std::string number;  // UTF-8
    int line = 0;        // where the row starts, for messages
};

struct CsvProblem {
    int line = 0;  // 0: the whole file
    std::string reason;
};

struct CsvResult {
    std::vector<CsvDestination> rows;  // empty when there is any problem
    // Every bad row up to the limit; `moreProblems` counts the rest.
    std::vector<CsvProblem> problems;
    int moreProblems = 0;
    std::string error;  // the first problem as "line N: reason"; empty when the whole file was read
    int headerLine = 0;  // the row taken for a header, 0 for none
    std::string header;  // that row as read
    std::string encoding;  // how the file was read: UTF-8, CP949, UTF-16LE or UTF-16BE
};

// Columns after the second are ignored. The first row is a header when its
// number column holds text without a single digit; a row whose number is
// empty is a bad row, even the first. The encoding is decided on the whole
// file: a byte-order mark decides; else the one reading that is valid; when
// both are, the one whose text is more Hangul and ASCII.
// `check`, when given, names what is wrong with a row (empty: nothing), so
// that every bad row is reported in one go.
using RowCheck = std::function<std::string(CsvDestination&)>;
CsvResult ReadDestinationsCsv(std::string_view content, CsvEncoding encoding = CsvEncoding::Auto,
                              size_t maxProblems = 20, const RowCheck& check = nullptr);

// "line 4: ..." or the reason alone for the whole file.
std::string ProblemText(const CsvProblem& p);

}  // namespace cli
