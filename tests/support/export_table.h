// Reads the names a built module exports, straight from its file.
#pragma once

#include <map>
#include <string>

namespace rt {

struct ExportTable {
    unsigned ordinalBase = 0;       // Windows only
    unsigned functionSlots = 0;     // Windows only
    std::map<std::string, unsigned> names;  // name -> ordinal (0 off Windows)
    std::map<unsigned, bool> slotHasAddress;  // Windows only
};

// Windows: the PE export directory of the loaded image. Elsewhere: the
// defined global symbols of the ELF dynamic symbol table.
ExportTable ReadExports(const std::string& path, void* loadedHandle);

}  // namespace rt
