#include "cli/table.h"

#include <algorithm>

#include "cli/encoding.h"

namespace cli {

namespace {
constexpr int kGap = 2;
}

std::string Printable(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
            out += ' ';
        else
            AppendUtf8(out, cp);
    }
    return out;
}

void Table::AddRow(std::vector<std::string> cells) {
    cells.resize(m_columns.size());
    for (size_t c = 0; c < cells.size(); ++c) {
        cells[c] = Printable(cells[c]);
        if (m_columns[c].maxWidth > 0) cells[c] = FitWidth(cells[c], m_columns[c].maxWidth);
    }
    m_rows.push_back(std::move(cells));
}

std::string Table::Render() const {
    std::vector<int> width(m_columns.size());
    for (size_t c = 0; c < m_columns.size(); ++c) {
        width[c] = DisplayWidth(m_columns[c].title);
        for (const auto& row : m_rows) width[c] = std::max(width[c], DisplayWidth(row[c]));
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (size_t c = 0; c < cells.size(); ++c) {
            const int pad = width[c] - DisplayWidth(cells[c]);
            const bool last = c + 1 == cells.size();
            if (m_columns[c].align == Right) out.append(static_cast<size_t>(pad), ' ');
            out += cells[c];
            if (m_columns[c].align == Left && !last) out.append(static_cast<size_t>(pad), ' ');
            if (!last) out.append(kGap, ' ');
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + "\n";
    };
    std::vector<std::string> titles;
    for (const auto& col : m_columns) titles.push_back(col.title);
    std::string out = line(titles);
    for (const auto& row : m_rows) out += line(row);
    return out;
}

}  // namespace cli
