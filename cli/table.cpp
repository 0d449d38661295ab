/*
 * Lays out rows of text cells as padded columns. AddRow keeps rows for Render to print, while
 * Widen and Line do the same work for rows the caller holds. Both routes meet in Prepare, which
 * limits the cells, and Format, which pads them to m_width. A width starts at its title's and only
 * grows, so all measuring has to come before any formatting.
 */
#include "table.h"

#include <algorithm>

#include "encoding.h"

namespace cli {

namespace {
constexpr int kGap = 2;
}

std::string Printable(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        // NextCodePoint moves i past the character it reads, which is why the loop has no step of
        // its own.
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
            out += ' ';
        else
            AppendUtf8(out, cp);
    }
    return out;
}

Table::Table(std::vector<Column> columns) : m_columns(std::move(columns)) {
    for (const Column& c : m_columns) m_width.push_back(DisplayWidth(c.title));
}

void Table::Prepare(std::vector<std::string>& cells) const {
    cells.resize(m_columns.size());
    for (size_t c = 0; c < cells.size(); ++c) {
        cells[c] = Printable(cells[c]);
        if (m_columns[c].maxWidth > 0) cells[c] = FitWidth(cells[c], m_columns[c].maxWidth);
    }
}

void Table::Widen(std::vector<std::string>& cells) {
    Prepare(cells);
    for (size_t c = 0; c < cells.size(); ++c) m_width[c] = std::max(m_width[c], DisplayWidth(cells[c]));
}

void Table::AddRow(std::vector<std::string> cells) {
    Widen(cells);
    m_rows.push_back(std::move(cells));
}

std::string Table::Format(const std::vector<std::string>& cells) const {
    std::string out;
    for (size_t c = 0; c < cells.size(); ++c) {
        // A cell wider than m_width would make this negative and the casts below huge, so a row
        // given to Line must have been through Widen first.
        const int pad = m_width[c] - DisplayWidth(cells[c]);
        const bool last = c + 1 == cells.size();
        if (m_columns[c].align == Right) out.append(static_cast<size_t>(pad), ' ');
        out += cells[c];
        if (m_columns[c].align == Left && !last) out.append(static_cast<size_t>(pad), ' ');
        if (!last) out.append(kGap, ' ');
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
}

std::string Table::Header() const {
    std::vector<std::string> titles;
    for (const auto& col : m_columns) titles.push_back(col.title);
    return Format(titles);
}

std::string Table::Line(std::vector<std::string>& cells) const {
    Prepare(cells);
    return Format(cells);
}

std::string Table::Render() const {
    std::string out = Header();
    for (const auto& row : m_rows) out += Format(row);
    return out;
}

}  // namespace cli
