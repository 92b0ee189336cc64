// Names for host code addresses, from the program's own symbol table, so
// that the crash report's host stack reads as functions rather than bare
// addresses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace app {

// Maps the program file and finds its symbol table; call once at start-up
// (never from a signal handler). Without a symbol table nothing is named.
void LoadHostSymbols();

// The (mangled) name of the function that holds `address` and the offset
// into it; false when no function of the program holds it. Allocates
// nothing, so a fatal-signal handler may call it.
bool HostSymbol(uintptr_t address, const char** name, uintptr_t* offset);

// Writes "  #n 0x...  name+0x..." lines for `count` return addresses to `fd`.
void WriteHostStack(int fd, void* const* frames, int count);

}  // namespace app
