// The crash report's host stack: each return address with the program
// function that holds it, named as a person reads it
// ("guest::Call(X86Context&, ...)+0x4F", not "_ZN5guest4CallER10X86Context...").
// The names come from the program's own symbol table (platform/
// program_symbols.h), so a program without one lists bare addresses.
#pragma once

#include <cstddef>

namespace app {

// The readable form of the function name `mangled` (a C++ name demangled;
// any other name as it is), cut to fit `out`.
void ReadableName(const char* mangled, char* out, size_t size);

// Writes "  #n 0000000000401234  name+0x1F" lines (or "  #n ...  ?" for an
// address in no function of the program) for `count` return addresses,
// innermost first, to `fd`.
void WriteHostStack(int fd, void* const* frames, int count);

}  // namespace app
