// Page counts and kinds of documents: PDF read by qpdf, TIFF and BigTIFF by
// libtiff, so a count matches what those tools report for the same file.
#pragma once

#include <cstddef>

namespace lumio {

// Pages of a TIFF or BigTIFF: the image directories libtiff reads, up to the
// first it cannot; 0 when libtiff cannot read the file at all.
int CountTiffPages(const unsigned char* data, size_t size);
// Pages of a PDF's page tree as qpdf reads it (cross-reference streams,
// object streams, incremental updates, encryption without a user password,
// recovery of damaged files); 0 when qpdf cannot read it or finds no page.
int CountPdfPages(const unsigned char* data, size_t size);
// The document's page count: TIFF, then PDF; anything neither reads is one page.
int CountPages(const unsigned char* data, size_t size);

enum class DocumentKind { Other, Pdf, Tiff };
// The kind the leading bytes announce, as a viewer picks one: "%PDF-" within
// the first 1024 bytes, or a TIFF or BigTIFF header in either byte order.
DocumentKind KindOfDocument(const unsigned char* data, size_t size);
// The media type served for a kind: application/pdf, image/tiff or application/octet-stream.
const char* MediaType(DocumentKind kind);

}  // namespace lumio
