#include "runtime/app/crash/crash.h"
#include "runtime/app/log.h"
#include "runtime/cpu/support.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/kernel/threads/thread.h"

namespace app {

namespace {
constexpr int kStackWords = 32;
}  // namespace

void DumpThreads() {
  gpu::g_capture = true;
  // The header goes at the level of the stack lines under it, so a dump is
  // never a list of stacks without the threads they belong to.
  for (const auto& thread : kernel::Threads()) {
    if (!thread->ctx) continue;
    logx::Write(logx::kError, "thread %X", thread->id);
    kernel::LogGuestStack(*thread->ctx, kStackWords);
  }
}

}  // namespace app
