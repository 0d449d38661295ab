// The log line formatter with any name and message: at most 10238
// characters before the one line feed that ends the line, and no other line
// break in it whatever the message holds (names are the module's own, so
// they hold none either).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log/fax_log.h"

namespace {
size_t Format(char* buf, const char* name, int line, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    size_t n = ravofax::FormatLogLine(buf, platform::LocalTime{2026, 12, 22, 10, 30, 0}, name, line, fmt, ap);
    va_end(ap);
    return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    int line = static_cast<int>(data[0] | (data[1] << 8));
    std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    size_t cut = rest.find('\0');
    std::string name = rest.substr(0, cut == std::string::npos ? rest.size() / 2 : cut);
    std::string msg = cut == std::string::npos ? rest.substr(rest.size() / 2) : rest.substr(cut + 1);
    msg = msg.substr(0, strnlen(msg.c_str(), msg.size()));
    if (name.size() > 200) name.resize(200);
    for (char& ch : name)
        if (ch == '\r' || ch == '\n') ch = '_';
    static char buf[ravofax::kLogLineBuffer];
    size_t n = Format(buf, name.c_str(), line, "%s", msg.c_str());
    if (n == 0 || n > ravofax::kLogLineMax + 1 || buf[n - 1] != '\n' || buf[n] != '\0') abort();
    if (memchr(buf, '\n', n - 1) || memchr(buf, '\r', n - 1)) abort();
    static char out[2 * ravofax::kLogLineBuffer];
    size_t m = ravofax::ToCrLf(buf, n, out);
    if (m < n + 1 || out[m - 2] != '\r' || out[m - 1] != '\n') abort();
    return 0;
}
