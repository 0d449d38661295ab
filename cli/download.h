// Fax documents fetched from their download address into files: written
// beside the target first and renamed into place, so a broken download
// never leaves half a document under the final name, and nothing that is
// there already is overwritten unless asked.
#pragma once

#include <string>

#include "http.h"

namespace cli {

// Fetches address into the file target; false with the reason.
bool DownloadTo(const std::string& address, const std::string& target, bool overwrite, HttpResult& r,
                std::string& error);

// Fetches a received fax's document into dir as fax-<mbn>.<ext>, the
// extension from the document's first bytes (pdf, tif), else from the
// server's content type, else from the address's file name; `saved` names
// the file written.
bool SaveReceived(const std::string& address, const std::string& dir, int mbn, std::string& saved,
                  HttpResult& r, std::string& error);

}  // namespace cli
