// Downloads of fax documents over HTTP, through the system's own client:
// libcurl on Linux (http_curl.cpp), WinHTTP on Windows (http_winhttp.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace cli {

struct HttpResult {
    long status = 0;           // the server's status code, 0 when none came
    std::string contentType;   // as the server named it
    uint64_t bytes = 0;        // written to the file
    std::string error;         // why it failed, in words; empty on success
};

// True when the address is http:// or https://, the only schemes fetched:
// an address comes from the service's records, and must not make the
// program read local files or speak other protocols.
inline bool IsWebAddress(const std::string& url) {
    auto starts = [&](const char* prefix) {
        for (size_t i = 0; prefix[i]; ++i)
            if (i >= url.size() || (url[i] | 0x20) != prefix[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

// The system's client: GETs a web address into the file at path (created or
// truncated), following up to five redirects to http or https addresses, and
// fills in the result. True when the answer's body was written whole, whatever
// its status; HttpGet is what callers use.
bool HttpTransfer(const std::string& url, const std::string& pathUtf8, HttpResult& result);

// GETs url into the file at path as HttpTransfer does, for http:// and
// https:// addresses only. True only for a 2xx answer whose body was written
// whole.
inline bool HttpGet(const std::string& url, const std::string& pathUtf8, HttpResult& result) {
    result = HttpResult();
    if (!IsWebAddress(url)) {
        result.error = "only http:// and https:// addresses are fetched";
        return false;
    }
    if (!HttpTransfer(url, pathUtf8, result)) return false;
    if (result.status < 200 || result.status > 299) {
        result.error = "the server answered " + std::to_string(result.status);
        return false;
    }
    return true;
}

}  // namespace cli
