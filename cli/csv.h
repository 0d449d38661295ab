// Destinations from a CSV file of name,number rows, as spreadsheets write
// them: UTF-8 (with or without a byte-order mark) or, as Korean spreadsheet
// programs save it, CP949; quoted fields; any line ending; an optional header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct CsvDestination {
    std::string name;    // UTF-8
    std::string number;  // UTF-8
    int line = 0;        // where the row starts, for messages
};

struct CsvResult {
    std::vector<CsvDestination> rows;
    std::string error;  // empty when the whole file was read
};

// Columns after the second are ignored; a first row whose number column has
// no digit is taken for a header and skipped.
CsvResult ReadDestinationsCsv(std::string_view content);

}  // namespace cli
