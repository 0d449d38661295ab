// The download address of a fax image, stored in the event records.
#pragma once

#include <cstddef>
#include <string>

namespace ravofax {

// True for a Korean mobile number: at least 8 characters, starting 010, 011, 016, 017 or 019.
bool IsMobileNumber(const char* number);

// Percent-encodes a query value: unreserved characters and the parentheses
// pass unchanged, every other byte becomes %XX.
std::string EncodeQueryValue(const char* value);

// Builds "http://<host>/Orvane/mellanor.file.FileDownLoad?FILE_NAME=<file>&DOWN_FILE=<down>"
// into out (width bytes), cut at a whole character or escape and NUL-terminated.
void BuildDownloadAddress(char* out, size_t width, const char* host, const char* fileName,
                          const char* downFile);

// The download server's host name: the build's default, or RAVOFAX_DOWNLOAD_HOST
// read once at module start-up.
const char* DownloadHost();
void LoadDownloadHost();

}  // namespace ravofax
