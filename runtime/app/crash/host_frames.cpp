#include "runtime/app/crash/host_frames.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/app/crash/write_text.h"
#include "runtime/platform/program_symbols.h"

namespace app {

namespace {

constexpr int kMostFrames = 64;
constexpr size_t kNameRoom = 512;
// The demangler's working memory is on the stack, some 70 bytes for each
// character of the name; longer names stay mangled, so that a report on a
// signal stack, or on what a thread keeps back of an overflowed stack, keeps
// its room.
constexpr size_t kLongestDemangled = 512;

// The function found so far for each frame: the one starting nearest below
// its address that still holds it. Static, as the handler's stack is small.
struct Found {
  uintptr_t start;
  char name[kNameRoom];
};
Found s_found[kMostFrames];

struct Search {
  const uintptr_t* code;
  const bool* in_program;  // the address lies in the program's own code
  int count;
};

void Visit(const platform::FunctionSymbol& symbol, void* raw) {
  const auto& search = *static_cast<const Search*>(raw);
  for (int i = 0; i < search.count; ++i) {
    const uintptr_t code = search.code[i];
    if (!platform::MayHold(symbol, code)) continue;
    // Without sizes (Windows) the last function would reach into the
    // system's libraries: an address there is no function of ours.
    if (symbol.size == 0 && !search.in_program[i]) continue;
    if (s_found[i].name[0] && symbol.start <= s_found[i].start) continue;
    s_found[i].start = symbol.start;
    const size_t n =
        strnlen(symbol.name, symbol.name_room < kNameRoom ? symbol.name_room : kNameRoom - 1);
    std::memcpy(s_found[i].name, symbol.name, n);
    s_found[i].name[n] = 0;
  }
}

}  // namespace

void ReadableName(const char* mangled, char* out, size_t size) {
  if (size == 0) return;
  char* readable = nullptr;
  if (std::strncmp(mangled, "_Z", 2) == 0 && std::strlen(mangled) <= kLongestDemangled) {
    int status = 0;
    readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status != 0) readable = nullptr;
  }
  std::snprintf(out, size, "%s", readable ? readable : mangled);
  std::free(readable);
}

void WriteHostStack(int fd, void* const* frames, int count) {
  if (count > kMostFrames) count = kMostFrames;
  // A return address may sit just past its call, at the start of the next
  // function: it is placed one byte back.
  uintptr_t code[kMostFrames];
  bool in_program[kMostFrames];
  for (int i = 0; i < count; ++i) {
    code[i] = reinterpret_cast<uintptr_t>(frames[i]) - (i > 0 ? 1 : 0);
    in_program[i] = platform::InProgramCode(code[i]);
    s_found[i].start = 0;
    s_found[i].name[0] = 0;
  }
  Search search{code, in_program, count};
  platform::ForEachProgramFunction(&Visit, &search);
  for (int i = 0; i < count; ++i) {
    const auto address = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frames[i]));
    char line[kNameRoom + 64];
    if (s_found[i].name[0]) {
      char name[kNameRoom];
      ReadableName(s_found[i].name, name, sizeof name);
      std::snprintf(line, sizeof line, "  #%-2d %016llX  %s+0x%llX\n", i, address, name,
                    static_cast<unsigned long long>(code[i] - s_found[i].start + (i > 0 ? 1 : 0)));
    } else {
      std::snprintf(line, sizeof line, "  #%-2d %016llX  ?\n", i, address);
    }
    WriteText(fd, line);
  }
}

}  // namespace app
