#include "faxlib/pages.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <tiffio.h>

#include <climits>
#include <cstdarg>
#include <cstring>
#include <exception>

namespace lumio {

namespace {

// libtiff reads the document from memory through these.
struct Memory {
    const unsigned char* data;
    toff_t size;
    toff_t at;
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
    Memory* m = static_cast<Memory*>(h);
    if (n <= 0 || m->at >= m->size) return 0;
    toff_t left = m->size - m->at;
    toff_t take = static_cast<toff_t>(n) < left ? static_cast<toff_t>(n) : left;
    memcpy(buf, m->data + m->at, static_cast<size_t>(take));
    m->at += take;
    return static_cast<tmsize_t>(take);
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    Memory* m = static_cast<Memory*>(h);
    toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    // Offsets come from the file; one that wraps around is refused.
    if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
    m->at = base + off;
    return m->at;
}

int TiffClose(thandle_t) { return 0; }

toff_t TiffSize(thandle_t h) { return static_cast<Memory*>(h)->size; }

int TiffMap(thandle_t, void**, toff_t*) { return 0; }

void TiffUnmap(thandle_t, void*, toff_t) {}

// The stand-in lives in a host's process: libtiff's messages go nowhere,
// neither to the host's stderr nor through handlers the host has set.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool HasTiffHeader(const unsigned char* p, size_t n) {
    if (n < 4) return false;
    return (p[0] == 'I' && p[1] == 'I' && (p[2] == 42 || p[2] == 43) && p[3] == 0) ||
           (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && (p[3] == 42 || p[3] == 43));
}

}  // namespace

int CountTiffPages(const unsigned char* data, size_t size) {
    if (!data || !HasTiffHeader(data, size)) return 0;
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return 0;
    TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffQuiet, nullptr);
    Memory m{data, size, 0};
    // As tiffinfo reads a file: read only, strips not chopped, not mapped.
    TIFF* tif = TIFFClientOpenExt("document", "rcm", &m, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                  TiffMap, TiffUnmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif) return 0;
    int pages = 1;
    // libtiff stops at a directory it cannot read and at one seen before.
    while (pages < INT_MAX && TIFFReadDirectory(tif)) ++pages;
    TIFFClose(tif);
    return pages;
}

int CountPdfPages(const unsigned char* data, size_t size) {
    if (!data || size == 0) return 0;
    try {
        QPDF pdf;
        auto quiet = QPDFLogger::create();
        quiet->setInfo(quiet->discard());
        quiet->setWarn(quiet->discard());
        quiet->setError(quiet->discard());
        pdf.setLogger(quiet);
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document", reinterpret_cast<const char*>(data), size);
        size_t pages = pdf.getAllPages().size();
        return pages > INT_MAX ? INT_MAX : static_cast<int>(pages);
    } catch (const std::exception&) {
        // Not a PDF, damaged past recovery, or locked with a user password.
        return 0;
    }
}

int CountPages(const unsigned char* data, size_t size) {
    if (int n = CountTiffPages(data, size)) return n;
    if (int n = CountPdfPages(data, size)) return n;
    return 1;
}

DocumentKind KindOfDocument(const unsigned char* data, size_t size) {
    if (!data) return DocumentKind::Other;
    if (HasTiffHeader(data, size)) return DocumentKind::Tiff;
    for (size_t i = 0; i < 1024 && i + 5 <= size; ++i)
        if (memcmp(data + i, "%PDF-", 5) == 0) return DocumentKind::Pdf;
    return DocumentKind::Other;
}

const char* MediaType(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::Pdf: return "application/pdf";
        case DocumentKind::Tiff: return "image/tiff";
        case DocumentKind::Other: break;
    }
    return "application/octet-stream";
}

}  // namespace lumio
