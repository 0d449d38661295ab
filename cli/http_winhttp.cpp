/*
 * Fetches one address into a file with WinHTTP. HttpTransfer splits the address, opens session,
 * connection and request one from another, and copies the body in blocks of up to 64 KB. A step
 * that fails puts its reason in the result and returns false, while Handle closes whatever was
 * opened. The file is created after the response headers arrive, so a failed connection leaves an
 * existing file untouched.
 */
#include <windows.h>
// after windows.h, which it needs
#include <winhttp.h>

#include <cstdio>
#include <vector>

#include "encoding.h"
#include "http.h"
#include "os.h"

namespace cli {

namespace {
// Closes its WinHTTP handle on every return path. Locals are destroyed in reverse order of
// declaration, so the request closes before its connection and session. A copy would close the
// same handle twice.
struct Handle {
    HINTERNET h = nullptr;
    ~Handle() {
        if (h) WinHttpCloseHandle(h);
    }
};

std::string LastError(const char* what) { return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")"; }
}  // namespace

bool HttpTransfer(const std::string& url, const std::string& pathUtf8, HttpResult& r) {
    std::wstring wurl = Utf8ToWide(url);
    URL_COMPONENTS uc{};
    uc.dwStructSize = sizeof uc;
    // A length of -1 with a null pointer asks for pointers into wurl instead of copies, so wurl
    // must stay unchanged until host and path are built.
    uc.dwHostNameLength = static_cast<DWORD>(-1);
    uc.dwUrlPathLength = static_cast<DWORD>(-1);
    uc.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wurl.c_str(), 0, 0, &uc)) {
        r.error = "not an address: " + url;
        return false;
    }
    const std::wstring host(uc.lpszHostName, uc.dwHostNameLength);
    std::wstring path(uc.lpszUrlPath, uc.dwUrlPathLength);
    // The query string comes apart from the path; without this, /get?id=7 would be requested as
    // /get.
    path.append(uc.lpszExtraInfo, uc.dwExtraInfoLength);
    const bool secure = uc.nScheme == INTERNET_SCHEME_HTTPS;

    Handle session, connect, request;
    session.h = WinHttpOpen(L"ravofax", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session.h) {
        r.error = LastError("WinHttpOpen");
        return false;
    }
    // Connect and send within 30 s, and give up after a minute of silence.
    WinHttpSetTimeouts(session.h, 30000, 30000, 30000, 60000);
    connect.h = WinHttpConnect(session.h, host.c_str(), uc.nPort, 0);
    if (connect.h)
        request.h = WinHttpOpenRequest(connect.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                       WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request.h) {
        r.error = LastError("connecting to the server");
        return false;
    }
    // Redirects go to http or https only, at most five.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    // Under this policy an https address is not redirected down to plain http.
    WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD maxRedirects = 5;
    WinHttpSetOption(request.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &maxRedirects, sizeof maxRedirects);
    if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.h, nullptr)) {
        r.error = LastError("the request");
        return false;
    }
    DWORD status = 0, size = sizeof status;
    WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                        &status, &size, WINHTTP_NO_HEADER_INDEX);
    r.status = static_cast<long>(status);
    wchar_t type[256];
    // The size goes in as the buffer's bytes and comes back as the text's bytes without the
    // terminator: text/html gives 18, or 9 wide characters. If the header is absent or too long
    // for the buffer, the content type stays empty.
    size = sizeof type;
    if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX, type, &size,
                            WINHTTP_NO_HEADER_INDEX))
        r.contentType = WideToUtf8(std::wstring(type, size / sizeof(wchar_t)));

    FILE* f = _wfopen(Utf8ToWide(pathUtf8).c_str(), L"wb");
    if (!f) {
        r.error = "cannot write " + pathUtf8;
        return false;
    }
    std::vector<char> buf(65536);
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!WinHttpReadData(request.h, buf.data(), static_cast<DWORD>(buf.size()), &got)) {
            r.error = LastError("reading the answer");
            ok = false;
            break;
        }
        // A successful read of zero bytes marks the end of the body.
        if (got == 0) break;
        if (fwrite(buf.data(), 1, got, f) != got) {
            r.error = "cannot write " + pathUtf8;
            ok = false;
            break;
        }
        r.bytes += got;
    }
    // The file is closed after a failed read or write too, but the earlier error is kept.
    if (fclose(f) != 0 && ok) {
        r.error = "cannot write " + pathUtf8;
        ok = false;
    }
    return ok;
}

}  // namespace cli
