/*
 * Fetches one address into a file with libcurl's easy interface. libcurl hands the body in chunks
 * to WriteBody, which shares a Sink with HttpTransfer for the open file and the byte count.
 * Success is decided after the file is closed, so a failed final flush counts too. The HTTP status
 * is recorded but not judged: a 404 with a whole body returns true.
 */
#include <curl/curl.h>

#include <cstdio>
#include <mutex>

#include "http.h"
#include "os.h"

namespace cli {

namespace {
struct Sink {
    FILE* f;
    uint64_t bytes;
};

// Returning less than was offered makes libcurl abort with a write error, so a full disk ends the
// transfer.
size_t WriteBody(char* data, size_t size, size_t n, void* user) {
    Sink* s = static_cast<Sink*>(user);
    const size_t written = fwrite(data, size, n, s->f);
    s->bytes += written * size;
    return written * size;
}
}  // namespace

bool HttpTransfer(const std::string& url, const std::string& pathUtf8, HttpResult& r) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    FILE* f = fopen(pathUtf8.c_str(), "wb");
    if (!f) {
        r.error = "cannot write " + pathUtf8;
        return false;
    }
    Sink sink{f, 0};
    CURL* curl = curl_easy_init();
    char errbuf[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Stops libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending is given up after a minute of silence.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ravofax");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    // The handle owns this text, so it is copied before the cleanup.
    char* type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) r.contentType = type;
    curl_easy_cleanup(curl);
    const bool closed = fclose(f) == 0;
    r.bytes = sink.bytes;
    if (rc != CURLE_OK) {
        r.error = *errbuf ? errbuf : curl_easy_strerror(rc);
        return false;
    }
    if (!closed) {
        r.error = "cannot write " + pathUtf8;
        return false;
    }
    return true;
}

}  // namespace cli
