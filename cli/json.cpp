/*
 * Builds a JSON object as text from left to right. Each value method has Key write the comma,
 * quoted name and colon, then appends its value to m_body. Str closes a copy, so an object can
 * still be extended after it was read. A key added twice appears twice, since nothing looks back
 * at earlier members.
 */
#include "json.h"

#include <cmath>
#include <cstdio>

#include "encoding.h"

namespace cli {

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        // NextCodePoint moves i forward itself, which is why the loop has no step of its own.
        const char32_t cp = NextCodePoint(utf8, i);
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (cp < 0x20 || cp == 0x7F || cp == 0x2028 || cp == 0x2029) {
                    char buf[8];
                    snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
                    out += buf;
                } else {
                    AppendUtf8(out, cp);
                }
        }
    }
    return out + "\"";
}

void JsonObject::Key(std::string_view key) {
    // The body starts as a lone brace, so a longer one already has a member and needs a comma.
    if (m_body.size() > 1) m_body += ',';
    m_body += JsonString(key);
    m_body += ':';
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view utf8) {
    Key(key);
    m_body += JsonString(utf8);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, int64_t n) {
    Key(key);
    m_body += std::to_string(n);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, double x) {
    Key(key);
    // JSON has no way to write infinity or NaN.
    if (!std::isfinite(x)) {
        m_body += "null";
        return *this;
    }
    char buf[32];
    snprintf(buf, sizeof buf, "%.3f", x);
    m_body += buf;
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, bool b) {
    Key(key);
    m_body += b ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::AddNull(std::string_view key) {
    Key(key);
    m_body += "null";
    return *this;
}

JsonObject& JsonObject::AddText(std::string_view key, std::string_view utf8) {
    return utf8.empty() ? AddNull(key) : Add(key, utf8);
}

JsonObject& JsonObject::AddIf(std::string_view key, bool present, int64_t n) {
    return present ? Add(key, n) : AddNull(key);
}

// The text is copied unchecked, so it must be one complete JSON value; an empty one would spoil
// the whole record.
JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view json) {
    Key(key);
    m_body.append(json);
    return *this;
}

}  // namespace cli
