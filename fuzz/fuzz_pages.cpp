// The stand-in's page counter over any bytes: TIFF and BigTIFF through
// libtiff, PDF through qpdf, anything else one page. Neither library reads
// past the bytes, and every count stays within what the bytes can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "faxlib/pages.h"

namespace {
void Check(bool ok) {
    if (!ok) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes alone in a buffer of their exact size, so a read past them shows.
    std::vector<unsigned char> bytes(data, data + size);
    const unsigned char* p = bytes.empty() ? nullptr : bytes.data();
    const int tiff = lumio::CountTiffPages(p, size);
    const int pdf = lumio::CountPdfPages(p, size);
    // Each image directory lies at an offset of its own past the 8 bytes of
    // the header and holds at least its entry count, one entry and the next
    // offset (18 bytes).
    Check(tiff >= 0 && static_cast<size_t>(tiff) <= (size >= 26 ? size - 25 : 0));
    // A page is at least a direct "<<>>" in a /Kids array.
    Check(pdf >= 0 && static_cast<size_t>(pdf) <= size / 4);
    const int pages = lumio::CountPages(p, size);
    Check(pages == (tiff ? tiff : pdf ? pdf : 1));
    const lumio::DocumentKind kind = lumio::KindOfDocument(p, size);
    Check(tiff == 0 || kind == lumio::DocumentKind::Tiff);
    return 0;
}
