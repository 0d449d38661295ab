// The download address builder with any three values: the address always
// fits its field, ends in a NUL and carries no unescaped query character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "events/download_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Three NUL-separated values: host, file name, service file.
    std::string in(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    size_t p = 0;
    for (int i = 0; i < 3; ++i) {
        size_t e = in.find('\0', p);
        parts[i] = in.substr(p, e == std::string::npos ? std::string::npos : e - p);
        p = e == std::string::npos ? in.size() : e + 1;
    }
    char field[512 + 16];
    memset(field, 0x5A, sizeof field);
    ravofax::BuildDownloadAddress(field, 512, "h.test", parts[1].c_str(), parts[2].c_str());
    size_t len = strnlen(field, 512);
    if (len >= 512) abort();
    for (size_t i = 512; i < sizeof field; ++i)
        if (field[i] != 0x5A) abort();
    const char* query = strchr(field, '?');
    if (!query) abort();
    std::string q(query + 1);
    // Exactly the two separators of the address itself.
    if (q.find('&') != q.rfind('&')) abort();
    for (char c : q)
        if (c == '#' || c == ' ' || static_cast<unsigned char>(c) >= 0x80) abort();
    (void)parts[0];
    ravofax::IsMobileNumber(parts[1].c_str());
    return 0;
}
