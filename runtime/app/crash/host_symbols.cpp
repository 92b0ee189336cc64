/*
 * Turns addresses in the running program into function names by reading the symbol table of its
 * own executable file. LoadHostSymbols maps the file, checks its headers and leaves pointers into
 * the mapping in one shared table; HostSymbol searches that table, and WriteHostStack prints a
 * line for each frame from the result. Loading has to come first: until it succeeds, each lookup
 * fails and the stack shows bare addresses with a question mark.
 */
#include "runtime/app/crash/host_symbols.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/app/crash/write_text.h"

namespace app {

namespace {

// The pointers refer into the mapped file, so a successful load never unmaps it. A null `symbols`
// means nothing is loaded.
struct Table {
  const Elf64_Sym* symbols = nullptr;
  size_t count = 0;
  const char* names = nullptr;
  size_t names_size = 0;
  uintptr_t bias = 0;  // where the program was loaded, less its link-time address
};

Table s_table;

// Subtracting from file_size rather than adding offset and size keeps a huge value from wrapping
// round: offset 100 with size 2^64-1 in a 4096-byte file compares against 3996 and fails.
bool Inside(size_t offset, size_t size, size_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

}  // namespace

void LoadHostSymbols() {
  if (s_table.symbols) return;
  const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  void* map = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(sizeof(Elf64_Ehdr)))
    map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return;
  const auto* file = static_cast<const unsigned char*>(map);
  const size_t size = static_cast<size_t>(st.st_size);
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS64 ||
      !Inside(header->e_shoff, size_t{header->e_shnum} * sizeof(Elf64_Shdr), size) ||
      !Inside(header->e_phoff, size_t{header->e_phnum} * sizeof(Elf64_Phdr), size)) {
    ::munmap(map, size);
    return;
  }
  // The program headers are mapped too: where they are now, against where
  // the file says they go, is the load bias of a position-independent program.
  uintptr_t bias = 0;
  const auto* programs = reinterpret_cast<const Elf64_Phdr*>(file + header->e_phoff);
  for (int i = 0; i < header->e_phnum; ++i) {
    // With the headers now at 0x555555554040 and a p_vaddr of 0x40, the bias is 0x555555554000. A
    // program without this entry keeps bias 0.
    if (programs[i].p_type == PT_PHDR) bias = getauxval(AT_PHDR) - programs[i].p_vaddr;
  }
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    const Elf64_Shdr& symtab = sections[i];
    if (symtab.sh_type != SHT_SYMTAB || symtab.sh_link >= header->e_shnum) continue;
    const Elf64_Shdr& strtab = sections[symtab.sh_link];
    if (!Inside(symtab.sh_offset, symtab.sh_size, size) ||
        !Inside(strtab.sh_offset, strtab.sh_size, size))
      break;
    s_table.symbols = reinterpret_cast<const Elf64_Sym*>(file + symtab.sh_offset);
    s_table.count = symtab.sh_size / sizeof(Elf64_Sym);
    s_table.names = reinterpret_cast<const char*>(file + strtab.sh_offset);
    s_table.names_size = strtab.sh_size;
    s_table.bias = bias;
    return;
  }
  ::munmap(map, size);
}

bool HostSymbol(uintptr_t address, const char** name, uintptr_t* offset) {
  if (!s_table.symbols || address < s_table.bias) return false;
  const uintptr_t at = address - s_table.bias;
  for (size_t i = 0; i < s_table.count; ++i) {
    const Elf64_Sym& s = s_table.symbols[i];
    if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_value == 0) continue;
    // A symbol of size 0 still matches its own first byte.
    if (at < s.st_value || at - s.st_value >= (s.st_size ? s.st_size : 1)) continue;
    if (s.st_name >= s_table.names_size) return false;
    *name = s_table.names + s.st_name;
    *offset = at - s.st_value;
    return true;
  }
  return false;
}

void WriteHostStack(int fd, void* const* frames, int count) {
  for (int i = 0; i < count; ++i) {
    const auto address = reinterpret_cast<uintptr_t>(frames[i]);
    const char* name = nullptr;
    uintptr_t offset = 0;
    char line[512];
    // A return address may sit just past its call, at the start of the next
    // function: the name is looked up one byte back.
    if (HostSymbol(address - (i > 0 ? 1 : 0), &name, &offset)) {
      // Frame 0 is looked up as it stands; for the others the byte taken off is added back. With
      // bias 0, 0x401234 in a function starting at 0x401200 is found at 0x33 and printed as +0x34.
      // The cap of 400 characters on the name leaves room in `line` for the rest and its newline.
      std::snprintf(line, sizeof line, "  #%-2d %016llX  %.400s+0x%llX\n", i,
                    static_cast<unsigned long long>(address), name,
                    static_cast<unsigned long long>(offset + (i > 0 ? 1 : 0)));
    } else {
      std::snprintf(line, sizeof line, "  #%-2d %016llX  ?\n", i,
                    static_cast<unsigned long long>(address));
    }
    WriteText(fd, line);
  }
}

}  // namespace app
