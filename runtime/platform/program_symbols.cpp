#include "runtime/platform/program_symbols.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

// The program file, mapped read-only for one lookup.
class ProgramFile {
 public:
  ProgramFile() {
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<const uint8_t*>(p);
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~ProgramFile() {
    if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
  }
  ProgramFile(const ProgramFile&) = delete;
  ProgramFile& operator=(const ProgramFile&) = delete;

  // The `count` records of type T at file offset `offset`, or null when they
  // do not lie inside the file.
  template <class T>
  const T* At(uint64_t offset, uint64_t count = 1) const {
    if (!data_ || offset > size_ || count > (size_ - offset) / sizeof(T)) return nullptr;
    return reinterpret_cast<const T*>(data_ + offset);
  }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

struct Symbols {
  const Elf64_Sym* table = nullptr;
  uint64_t count = 0;
  const char* names = nullptr;
  uint64_t names_size = 0;
  uintptr_t bias = 0;  // run-time address minus link-time address
};

// The load bias: where the program headers are at run time, against where
// the file puts them.
bool FindBias(const ProgramFile& file, const Elf64_Ehdr& header, uintptr_t& bias) {
  const unsigned long phdr = ::getauxval(AT_PHDR);
  const auto* segments = file.At<Elf64_Phdr>(header.e_phoff, header.e_phnum);
  if (!phdr || !segments || header.e_phentsize != sizeof(Elf64_Phdr)) return false;
  for (int i = 0; i < header.e_phnum; ++i) {
    const Elf64_Phdr& s = segments[i];
    if (s.p_type == PT_LOAD && header.e_phoff >= s.p_offset &&
        header.e_phoff - s.p_offset < s.p_filesz) {
      bias = phdr - (s.p_vaddr + (header.e_phoff - s.p_offset));
      return true;
    }
  }
  return false;
}

// The full symbol table when the program has one, else the dynamic one.
bool FindSymbols(const ProgramFile& file, Symbols& out) {
  const auto* header = file.At<Elf64_Ehdr>(0);
  if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_shentsize != sizeof(Elf64_Shdr)) {
    return false;
  }
  // With very many sections the count is kept in the first section header.
  const auto* first = file.At<Elf64_Shdr>(header->e_shoff);
  if (header->e_shoff == 0 || !first) return false;
  const uint64_t count = header->e_shnum != 0 ? header->e_shnum : first->sh_size;
  const auto* sections = file.At<Elf64_Shdr>(header->e_shoff, count);
  if (!sections) return false;
  const Elf64_Shdr* chosen = nullptr;
  for (uint64_t i = 0; i < count; ++i) {
    if (sections[i].sh_type == SHT_SYMTAB) chosen = &sections[i];
    if (sections[i].sh_type == SHT_DYNSYM && !chosen) chosen = &sections[i];
  }
  if (!chosen || chosen->sh_link >= count) return false;
  const Elf64_Shdr& strings = sections[chosen->sh_link];
  out.count = chosen->sh_size / sizeof(Elf64_Sym);
  out.table = file.At<Elf64_Sym>(chosen->sh_offset, out.count);
  out.names = file.At<char>(strings.sh_offset, strings.sh_size);
  out.names_size = strings.sh_size;
  return out.table && out.names && FindBias(file, *header, out.bias);
}

}  // namespace

bool ForEachProgramFunction(void (*visit)(const FunctionSymbol& symbol, void* user), void* user) {
  ProgramFile file;
  Symbols symbols;
  if (!FindSymbols(file, symbols)) return false;
  for (uint64_t s = 0; s < symbols.count; ++s) {
    const Elf64_Sym& sym = symbols.table[s];
    if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_size == 0 || sym.st_value == 0) continue;
    if (sym.st_name >= symbols.names_size) continue;
    visit({sym.st_value + symbols.bias, sym.st_size, symbols.names + sym.st_name,
           symbols.names_size - sym.st_name},
          user);
  }
  return true;
}

bool InProgramCode(uintptr_t address) {
  // The program's executable segments as the loader mapped them, read from
  // its program headers in memory: no file, no lock, fit for a crash
  // handler, and right also where this code lives in a shared library.
  const auto* segments = reinterpret_cast<const Elf64_Phdr*>(::getauxval(AT_PHDR));
  const unsigned long count = ::getauxval(AT_PHNUM);
  if (!segments || count == 0) return false;
  uintptr_t bias = 0;
  for (unsigned long i = 0; i < count; ++i)
    if (segments[i].p_type == PT_PHDR)
      bias = reinterpret_cast<uintptr_t>(segments) - segments[i].p_vaddr;
  for (unsigned long i = 0; i < count; ++i) {
    const Elf64_Phdr& s = segments[i];
    if (s.p_type != PT_LOAD || (s.p_flags & PF_X) == 0) continue;
    const uintptr_t start = bias + s.p_vaddr;
    if (address >= start && address - start < s.p_memsz) return true;
  }
  return false;
}

}  // namespace platform
