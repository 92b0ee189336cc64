// The program's own function symbols, read from its file in place: the
// ELF symbol table on Linux, the COFF symbol table of the program's PE file
// on Windows. Fit for a fatal-signal handler: it maps the file and
// allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct FunctionSymbol {
  uintptr_t start;   // where the function is at run time
  uint64_t size;     // its length; 0 when the table has none (Windows): it
                     // then reaches the next function's start
  const char* name;  // not terminated when it fills `name_room`
  size_t name_room;  // the bytes readable at `name`
};

// Whether `symbol` can hold `code`: it starts at or below it and, when the
// table gives sizes, reaches past it. Without sizes every function below an
// address can: the nearest one below holds it.
inline bool MayHold(const FunctionSymbol& symbol, uintptr_t code) {
  return code >= symbol.start && (symbol.size == 0 || code - symbol.start < symbol.size);
}

// Calls `visit` for each function symbol of the program; false when the
// program has no symbol table.
bool ForEachProgramFunction(void (*visit)(const FunctionSymbol& symbol, void* user), void* user);

// True when `address` lies in the program's own code, not in a system
// library's: what bounds the last function of a table without sizes.
bool InProgramCode(uintptr_t address);

}  // namespace platform
