#include "runtime/cpu/routine_symbols.h"

#include <cstring>

#include "runtime/cpu/dispatch.h"
#include "runtime/platform/program_symbols.h"

namespace cpu {

namespace {

constexpr char kCallerPrefix[] = "sub_";
constexpr char kBodyPrefix[] = "__imp__sub_";
constexpr int kHexDigits = 8;

// The guest address in a routine's name, or 0 when the name is not one.
uint32_t AddressInName(const char* name, size_t room) {
  const char* digits = nullptr;
  if (std::strncmp(name, kBodyPrefix, sizeof kBodyPrefix - 1) == 0) {
    digits = name + sizeof kBodyPrefix - 1;
  } else if (std::strncmp(name, kCallerPrefix, sizeof kCallerPrefix - 1) == 0) {
    digits = name + sizeof kCallerPrefix - 1;
  } else {
    return 0;
  }
  if (static_cast<size_t>(digits - name) + kHexDigits >= room) return 0;
  uint32_t address = 0;
  for (int i = 0; i < kHexDigits; ++i) {
    const char c = digits[i];
    const int nibble = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (nibble < 0) return 0;
    address = address << 4 | static_cast<uint32_t>(nibble);
  }
  return digits[kHexDigits] == 0 ? address : 0;
}

// Host functions registered under names of their own (test routines, the
// start fixture's entry) are guest routines too: the function map knows
// their starts. One walk over the dispatch table answers every frame.
void MapStarts(const uintptr_t* starts, int count, uint32_t* routines) {
  for (size_t slot = 0; slot < dispatch::g_table.size(); ++slot) {
    const auto fn = reinterpret_cast<uintptr_t>(dispatch::g_table[slot]);
    if (!fn) continue;
    for (int i = 0; i < count; ++i) {
      if (!routines[i] && starts[i] == fn)
        routines[i] = dispatch::g_lo + static_cast<uint32_t>(slot);
    }
  }
}

// The search of one lookup: for each code address, the function found so
// far that starts nearest below it and still holds it.
struct Search {
  const uintptr_t* code;
  int count;
  uintptr_t* starts;
  uint32_t* routines;
};

void Visit(const platform::FunctionSymbol& symbol, void* raw) {
  auto& search = *static_cast<Search*>(raw);
  for (int i = 0; i < search.count; ++i) {
    const uintptr_t code = search.code[i];
    if (!platform::MayHold(symbol, code)) continue;
    // Only the nearest start below holds it. An alias at the same start (a
    // routine's two names) may name it where the other did not.
    if (symbol.start < search.starts[i]) continue;
    const uint32_t named = AddressInName(symbol.name, symbol.name_room);
    if (symbol.start > search.starts[i])
      search.routines[i] = named;
    else if (named)
      search.routines[i] = named;
    search.starts[i] = symbol.start;
  }
}

}  // namespace

void RoutinesAt(const uintptr_t* code, int count, uint32_t* routines) {
  constexpr int kMost = 128;
  uintptr_t starts[kMost] = {};
  for (int i = 0; i < count; ++i) routines[i] = 0;
  if (count > kMost) count = kMost;
  Search search{code, count, starts, routines};
  if (!platform::ForEachProgramFunction(&Visit, &search)) return;
  MapStarts(starts, count, routines);
}

}  // namespace cpu
