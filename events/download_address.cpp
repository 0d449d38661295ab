#include "events/download_address.h"

#include <cstdlib>
#include <cstring>

#ifndef RAVOFAX_DEFAULT_DOWNLOAD_HOST
#define RAVOFAX_DEFAULT_DOWNLOAD_HOST "fax-files.ravofax.local"
#endif

namespace ravofax {

namespace {
char g_host[256] = RAVOFAX_DEFAULT_DOWNLOAD_HOST;

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '(' || c == ')';
}

// A host name, optionally with a port: nothing that could end the authority.
bool IsHostName(const char* s) {
    if (!s || !*s || strlen(s) >= sizeof g_host) return false;
    for (; *s; ++s) {
        unsigned char c = static_cast<unsigned char>(*s);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == ':'))
            return false;
    }
    return true;
}
}  // namespace

bool IsMobileNumber(const char* number) {
    if (!number || strlen(number) < 8) return false;
    static const char* const kPrefixes[] = {"010", "011", "016", "017", "019"};
    for (const char* p : kPrefixes)
        if (strncmp(number, p, 3) == 0) return true;
    return false;
}

std::string EncodeQueryValue(const char* value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    if (!value) return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) {
        if (IsUnreserved(*p)) {
            out += static_cast<char>(*p);
        } else {
            out += '%';
            out += kHex[*p >> 4];
            out += kHex[*p & 15];
        }
    }
    return out;
}

void BuildDownloadAddress(char* out, size_t width, const char* host, const char* fileName, const char* downFile) {
    if (width == 0) return;
    std::string url = "http://";
    url += host;
    url += "/Orvane/mellanor.file.FileDownLoad?FILE_NAME=";
    url += EncodeQueryValue(fileName);
    url += "&DOWN_FILE=";
    url += EncodeQueryValue(downFile);
    size_t n = url.size() < width - 1 ? url.size() : width - 1;
    // Never leave half an escape at the cut.
    if (n < url.size()) {
        if (n >= 1 && url[n - 1] == '%') n -= 1;
        else if (n >= 2 && url[n - 2] == '%') n -= 2;
    }
    memcpy(out, url.data(), n);
    out[n] = '\0';
}

const char* DownloadHost() { return g_host; }

void LoadDownloadHost() {
    const char* env = getenv("RAVOFAX_DOWNLOAD_HOST");
    if (IsHostName(env)) {
        strncpy(g_host, env, sizeof g_host - 1);
        g_host[sizeof g_host - 1] = '\0';
    }
}

}  // namespace ravofax
