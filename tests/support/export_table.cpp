/*
 * Lists the names a built module exports, for tests that compare them with what is expected. The
 * Windows half walks the export directory of the image in memory, so it needs the loaded handle
 * and ignores the path; the other half reads the file from disk and ignores the handle. The caller
 * must pass a real module, 32-bit PE or 64-bit ELF.
 */
#include "tests/support/export_table.h"

#include <cstring>

#include "tests/support/harness.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <elf.h>
#endif

namespace rt {

#if defined(_WIN32)
ExportTable ReadExports(const std::string&, void* loadedHandle) {
    ExportTable t;
    // A module handle is the image's load address, so the relative addresses in its headers become
    // pointers by adding base.
    auto* base = static_cast<unsigned char*>(loadedHandle);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exp = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    t.ordinalBase = exp->Base;
    t.functionSlots = exp->NumberOfFunctions;
    auto* functions = reinterpret_cast<DWORD*>(base + exp->AddressOfFunctions);
    auto* names = reinterpret_cast<DWORD*>(base + exp->AddressOfNames);
    auto* ordinals = reinterpret_cast<WORD*>(base + exp->AddressOfNameOrdinals);
    // A zero address marks an unused ordinal. With Base 5 and three functions, the middle one
    // zero, slots 5 and 7 are true and 6 is false.
    for (DWORD i = 0; i < exp->NumberOfFunctions; ++i) t.slotHasAddress[exp->Base + i] = functions[i] != 0;
    // Names and ordinals run in parallel; an ordinals entry is an index into functions, so Base is
    // added to get the public ordinal.
    for (DWORD i = 0; i < exp->NumberOfNames; ++i)
        t.names[reinterpret_cast<const char*>(base + names[i])] = exp->Base + ordinals[i];
    return t;
}
#else
ExportTable ReadExports(const std::string& path, void*) {
    ExportTable t;
    std::string f = ReadFile(path);
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(f.data());
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(f.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_DYNSYM) continue;
        // The symbol section's sh_link is the index of the string table that holds its names.
        const char* strtab = f.data() + sh[sh[i].sh_link].sh_offset;
        const auto* syms = reinterpret_cast<const Elf64_Sym*>(f.data() + sh[i].sh_offset);
        size_t n = sh[i].sh_size / sizeof(Elf64_Sym);
        // Entry 0 of an ELF symbol table is the reserved null symbol.
        for (size_t k = 1; k < n; ++k) {
            unsigned bind = ELF64_ST_BIND(syms[k].st_info);
            unsigned vis = ELF64_ST_VISIBILITY(syms[k].st_other);
            if (syms[k].st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) || vis != STV_DEFAULT)
                continue;
            t.names[strtab + syms[k].st_name] = 0;
        }
    }
    return t;
}
#endif

}  // namespace rt
