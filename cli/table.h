// Plain-text tables that stay aligned with Korean text in them: columns are
// measured in terminal columns, not bytes.
#pragma once

#include <string>
#include <vector>

namespace cli {

class Table {
public:
    enum Align { Left, Right };
    struct Column {
        std::string title;
        Align align = Left;
        int maxWidth = 0;  // 0: as wide as its widest cell
    };

    explicit Table(std::vector<Column> columns);
    // Missing cells are empty; extra cells are dropped.
    void AddRow(std::vector<std::string> cells);
    size_t Rows() const { return m_rows.size(); }
    // Header line, then one line per row, each ending in '\n'; no trailing blanks.
    std::string Render() const;

    // For tables too long to hold: every row is measured first (Widen), then
    // the header and each row formatted in a second pass; nothing is kept.
    void Widen(std::vector<std::string>& cells);
    std::string Header() const;
    std::string Line(std::vector<std::string>& cells) const;

private:
    void Prepare(std::vector<std::string>& cells) const;
    std::string Format(const std::vector<std::string>& cells) const;

    std::vector<Column> m_columns;
    std::vector<int> m_width;
    std::vector<std::vector<std::string>> m_rows;
};

// Control characters of outside text would move the cursor or break a line.
std::string Printable(const std::string& utf8);

}  // namespace cli
