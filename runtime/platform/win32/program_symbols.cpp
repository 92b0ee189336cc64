#include "runtime/platform/program_symbols.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

// The COFF symbol record as the file keeps it: 18 bytes, unaligned.
#pragma pack(push, 1)
struct CoffSymbol {
  union {
    char short_name[8];
    struct {
      uint32_t zeroes;
      uint32_t offset;  // into the string table that follows the symbols
    } long_name;
  } name;
  uint32_t value;   // the offset into its section
  int16_t section;  // 1-based; 0 and below are not in a section
  uint16_t type;
  uint8_t storage_class;
  uint8_t auxiliary_count;
};
#pragma pack(pop)
static_assert(sizeof(CoffSymbol) == 18);

constexpr uint16_t kFunctionType = 0x20;
constexpr uint8_t kExternal = 2;
constexpr uint8_t kStatic = 3;

// The program file, mapped read-only for one walk. The mapping is the
// system's: nothing is allocated on the process's heap.
class ProgramFile {
 public:
  ProgramFile() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path)) return;
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
      if (HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
        data_ = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        if (data_) size_ = static_cast<size_t>(size.QuadPart);
        CloseHandle(mapping);
      }
    }
    CloseHandle(file);
  }
  ~ProgramFile() {
    if (data_) UnmapViewOfFile(data_);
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

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

bool ForEachProgramFunction(void (*visit)(const FunctionSymbol& symbol, void* user), void* user) {
  ProgramFile file;
  const auto* dos = file.At<IMAGE_DOS_HEADER>(0);
  if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = file.At<IMAGE_NT_HEADERS64>(static_cast<uint64_t>(dos->e_lfanew));
  if (!nt || nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const IMAGE_FILE_HEADER& header = nt->FileHeader;
  if (header.PointerToSymbolTable == 0 || header.NumberOfSymbols == 0) return false;
  const uint64_t sections_at = static_cast<uint64_t>(dos->e_lfanew) +
                               offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                               header.SizeOfOptionalHeader;
  const auto* sections = file.At<IMAGE_SECTION_HEADER>(sections_at, header.NumberOfSections);
  const auto* symbols = file.At<CoffSymbol>(header.PointerToSymbolTable, header.NumberOfSymbols);
  const uint64_t strings_at =
      header.PointerToSymbolTable + uint64_t{header.NumberOfSymbols} * sizeof(CoffSymbol);
  const auto* strings_size = file.At<uint32_t>(strings_at);
  if (!sections || !symbols || !strings_size) return false;
  const auto* strings = file.At<char>(strings_at, *strings_size);
  if (!strings) return false;
  // Where the program was loaded, against where its sections were linked.
  const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  for (uint32_t s = 0; s < header.NumberOfSymbols; s += 1u + symbols[s].auxiliary_count) {
    const CoffSymbol& symbol = symbols[s];
    if (symbol.type != kFunctionType ||
        (symbol.storage_class != kExternal && symbol.storage_class != kStatic) ||
        symbol.section <= 0 || symbol.section > header.NumberOfSections) {
      continue;
    }
    const uintptr_t start = base + sections[symbol.section - 1].VirtualAddress + symbol.value;
    if (symbol.name.long_name.zeroes != 0) {
      // A name of up to eight characters, kept in the record itself.
      char name[9] = {};
      std::memcpy(name, symbol.name.short_name, 8);
      visit({start, 0, name, sizeof name}, user);
    } else if (symbol.name.long_name.offset < *strings_size) {
      const uint32_t at = symbol.name.long_name.offset;
      visit({start, 0, strings + at, *strings_size - at}, user);
    }
  }
  return true;
}

bool InProgramCode(uintptr_t address) {
  // The program's executable sections, as loaded.
  const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (!(section->Characteristics & IMAGE_SCN_MEM_EXECUTE)) continue;
    const uintptr_t start = base + section->VirtualAddress;
    if (address >= start && address - start < section->Misc.VirtualSize) return true;
  }
  return false;
}

}  // namespace platform
