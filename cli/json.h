// One JSON object per line, for scripts reading the program's output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

class JsonObject {
public:
    JsonObject& Add(std::string_view key, std::string_view utf8);
    JsonObject& Add(std::string_view key, const char* utf8) { return Add(key, std::string_view(utf8)); }
    JsonObject& Add(std::string_view key, const std::string& utf8) { return Add(key, std::string_view(utf8)); }
    JsonObject& Add(std::string_view key, int64_t n);
    JsonObject& Add(std::string_view key, int n) { return Add(key, static_cast<int64_t>(n)); }
    JsonObject& Add(std::string_view key, double x);
    JsonObject& Add(std::string_view key, bool b);
    JsonObject& AddNull(std::string_view key);
    // null for an empty text.
    JsonObject& AddText(std::string_view key, std::string_view utf8);
    // A number, or null when absent.
    JsonObject& AddIf(std::string_view key, bool present, int64_t n);
    // A value that is JSON already: another object or an array.
    JsonObject& AddRaw(std::string_view key, std::string_view json);
    std::string Str() const { return m_body + "}"; }

private:
    void Key(std::string_view key);
    std::string m_body = "{";
};

// A JSON string literal; invalid UTF-8 becomes U+FFFD, so the output always parses.
std::string JsonString(std::string_view utf8);

}  // namespace cli
