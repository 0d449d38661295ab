#include "document.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "os.h"

namespace cli {

DocumentKind KindOf(const std::string& head) {
    // PDF readers accept a few bytes of anything before the header.
    const size_t pdf = head.find("%PDF-");
    if (pdf != std::string::npos && pdf < 1024) return DocumentKind::Pdf;
    // Classic TIFF and BigTIFF, in either byte order.
    if (head.size() >= 4 && (head.compare(0, 4, "II*\0", 4) == 0 || head.compare(0, 4, "MM\0*", 4) == 0 ||
                             head.compare(0, 4, "II+\0", 4) == 0 || head.compare(0, 4, "MM\0+", 4) == 0))
        return DocumentKind::Tiff;
    return DocumentKind::None;
}

const char* ExtensionOf(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::Pdf:
            return "pdf";
        case DocumentKind::Tiff:
            return "tif";
        default:
            return "";
    }
}

std::string CheckDocument(const std::string& utf8Path, DocumentKind* kind) {
    namespace fs = std::filesystem;
    const fs::path p = os::PathOf(utf8Path);
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (ec || !fs::exists(st)) return "no such file";
    if (fs::is_directory(st)) return "is a directory, not a document";
    if (!fs::is_regular_file(st)) return "is not a regular file";
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::string("cannot be read: ") + strerror(errno);
    std::string head(kHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in.bad()) return std::string("cannot be read: ") + strerror(errno);
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.empty()) return "is empty";
    const DocumentKind k = KindOf(head);
    if (k == DocumentKind::None) return "is neither a PDF nor a TIFF document (the service sends those two)";
    if (kind) *kind = k;
    return {};
}

}  // namespace cli
