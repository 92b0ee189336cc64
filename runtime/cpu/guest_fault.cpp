#include "runtime/cpu/guest_fault.h"

#include <cstdint>
#include <cstdio>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/routine_symbols.h"
#include "runtime/platform/host_stack.h"

namespace cpu {

namespace {

constexpr int kFrames = 64;
// Callers named after the routine itself; the guest stack report has the rest.
constexpr int kCallersNamed = 6;

}  // namespace

bool InGuestWindow(const void* host) {
  const auto h = reinterpret_cast<uintptr_t>(host);
  const auto base = reinterpret_cast<uintptr_t>(kernel::g_base);
  return kernel::g_base && h >= base && h - base < guest::kSpaceSize;
}

void DescribeGuestAccess(const void* host, bool write, char* out, size_t size) {
  const auto h = reinterpret_cast<uintptr_t>(host);
  std::snprintf(out, size, "  %s %llX, guest %08llX", write ? "write" : "read",
                static_cast<unsigned long long>(h),
                static_cast<unsigned long long>(h - reinterpret_cast<uintptr_t>(kernel::g_base)));
}

void DescribeGuestRoutines(const void* at, char* out, size_t size) {
  void* frames[kFrames];
  const int depth = platform::CaptureHostStack(frames, kFrames);
  // The faulting instruction itself, then the return addresses above it (one
  // byte back, so that a call at a function's end is placed in it). Frames
  // below the fault are the signal handler's own.
  uintptr_t code[kFrames + 1];
  int count = 0;
  int first = 0;
  if (at) {
    code[count++] = reinterpret_cast<uintptr_t>(at);
    for (int i = 0; i < depth; ++i) {
      if (frames[i] == at) first = i + 1;
    }
  }
  for (int i = first; i < depth; ++i) code[count++] = reinterpret_cast<uintptr_t>(frames[i]) - 1;
  uint32_t routines[kFrames + 1];
  RoutinesAt(code, count, routines);

  int written = std::snprintf(out, size, "  routine ");
  int named = 0;
  uint32_t last = 0;
  for (int i = 0; i < count && named <= kCallersNamed; ++i) {
    if (!routines[i] || routines[i] == last) continue;
    last = routines[i];
    if (written < 0 || static_cast<size_t>(written) >= size) break;
    written += std::snprintf(out + written, size - static_cast<size_t>(written), "%ssub_%08X",
                             named == 0   ? ""
                             : named == 1 ? ", called from "
                                          : ", ",
                             last);
    ++named;
  }
  if (named == 0) std::snprintf(out, size, "  routine unknown");
}

}  // namespace cpu
