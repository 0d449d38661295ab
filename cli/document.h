// The document of a send, checked before anything reaches the service.
#pragma once

#include <cstddef>
#include <string>

namespace cli {

enum class DocumentKind { None, Pdf, Tiff };

// Empty when the file exists, is a regular file that this user can read, is
// not empty and is a PDF or a TIFF by its first bytes; else the reason.
std::string CheckDocument(const std::string& utf8Path, DocumentKind* kind = nullptr);

// How many first bytes KindOf looks at: a PDF header may start up to 1 KiB in.
inline constexpr size_t kHeadBytes = 1024 + 5;
// What the first bytes of a document say it is.
DocumentKind KindOf(const std::string& head);
// The file name extension for it: "pdf", "tif", or "" when neither.
const char* ExtensionOf(DocumentKind kind);

}  // namespace cli
