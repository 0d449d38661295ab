// Writing to the terminal: UTF-8 in, the terminal's encoding out. On a
// Windows console the wide-character output; to a pipe or file, UTF-8.
#pragma once

#include <string_view>

namespace cli {

enum class Stream { Out, Err };

void Write(Stream s, std::string_view utf8);
bool IsTerminal(Stream s);

}  // namespace cli
