/*
 * Keeps a small text index of saved fax documents and picks unused file names for new ones.
 * RememberSaved appends one line of four tab-separated fields, escaping the texts so that a tab or
 * newline in them cannot break the line. FindSaved reads the file from the top, splits and
 * unescapes each line, and compares user, library folder and item number. The file is the only
 * state the two share. FreeSaveName does not touch the index; it only looks at the target folder.
 */
#include "saved.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "os.h"

namespace cli {

namespace {
// Fields may hold any text but the separators, which are escaped.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        // The percent sign is escaped too, or Unescape could not tell a literal one from an
        // escape: a tab becomes %09 and % becomes %25.
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            static const char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[(static_cast<unsigned char>(c) >> 4) & 15];
            out += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A percent sign without two characters after it is kept as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Running one step past the end closes the last field like a tab would, so "a", tab, tab, "b"
    // gives three fields, the middle one empty. Splitting comes before unescaping, so an escaped
    // tab never separates.
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '\t') {
            fields.push_back(Unescape(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    return fields;
}
}  // namespace

std::string SavedIndexPath() { return os::Utf8Of(os::PathOf(os::StateDir()) / "saved.tsv"); }

bool RememberSaved(const std::string& user, const std::string& libDir, int mbn, const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(os::PathOf(os::StateDir()), ec);
    std::ofstream out(os::PathOf(SavedIndexPath()), std::ios::binary | std::ios::app);
    out << Escape(user) << '\t' << Escape(libDir) << '\t' << mbn << '\t' << Escape(path) << '\n';
    // Output is buffered, so a failed write may only show after the flush; a file that did not
    // open gives false here as well.
    return static_cast<bool>(out.flush());
}

std::string FindSaved(const std::string& user, const std::string& libDir, int mbn) {
    std::ifstream in(os::PathOf(SavedIndexPath()), std::ios::binary);
    std::string found;
    const std::string number = std::to_string(mbn);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Split(line);
        // Lines without exactly four fields are passed over.
        if (f.size() != 4 || f[0] != user || f[1] != libDir || f[2] != number) continue;
        std::error_code ec;
        // Later matches replace earlier ones, so a newer line whose file is gone leaves the older
        // find in place.
        if (std::filesystem::is_regular_file(os::PathOf(f[3]), ec)) found = f[3];
    }
    return found;
}

std::string FreeSaveName(const std::string& dir, int mbn, const std::string& ext) {
    for (int n = 1;; ++n) {
        char name[64];
        if (n > 1)
            snprintf(name, sizeof name, "fax-%d-%d.", mbn, n);
        else
            snprintf(name, sizeof name, "fax-%d.", mbn);
        const std::filesystem::path p = os::PathOf(dir) / os::PathOf(name + ext);
        std::error_code ec;
        if (!std::filesystem::exists(p, ec)) return os::Utf8Of(p);
    }
}

}  // namespace cli
