/*
 * Gives each calling thread a mapped signal stack whose lifetime follows a thread-local object.
 */
#include "runtime/platform/alt_stack.h"

#include <signal.h>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr size_t kAltStackSize = 256 * 1024;  // room for the report and the log

struct AltStack {
  void* memory = nullptr;
  AltStack() {
    memory =
        ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
      memory = nullptr;
      return;
    }
    stack_t ss{};
    ss.ss_sp = memory;
    ss.ss_size = kAltStackSize;
    // On failure the mapping is released and the null pointer leaves the destructor nothing to
    // undo.
    if (::sigaltstack(&ss, nullptr) != 0) {
      ::munmap(memory, kAltStackSize);
      memory = nullptr;
    }
  }
  ~AltStack() {
    if (!memory) return;
    stack_t off{};
    // Disabled before unmapping, or a late signal could run on memory already gone.
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory, kAltStackSize);
  }
};

}  // namespace

void EnsureAltStack() {
  thread_local AltStack s_stack;
  (void)s_stack;
}

}  // namespace platform
