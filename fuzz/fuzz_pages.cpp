// The stand-in's page counter over any bytes: TIFF by its chain of image
// directories, PDF by its page objects, anything else one page. Every count
// stays within what the bytes can hold, and no chain, however it loops or
// points outside the file, is followed past the end of the data.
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
    // Each image directory starts at its own offset past the eight bytes of
    // the header and needs six bytes there (overlapping directories allowed).
    Check(tiff >= 0 && static_cast<size_t>(tiff) <= (size >= 14 ? size - 13 : 0));
    // "/Type/Page" is ten bytes.
    Check(pdf >= 0 && static_cast<size_t>(pdf) <= size / 10);
    const int pages = lumio::CountPages(p, size);
    Check(pages == (tiff ? tiff : pdf ? pdf : 1));
    return 0;
}
