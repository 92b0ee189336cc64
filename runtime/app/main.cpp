// The program's start. For now it opens the log, reserves the guest address
// space, builds the dispatch table, reports what it did and exits.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"
#include "runtime/platform/program_path.h"

int main(int argc, char** argv) {
  bool relaunched = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--relaunched") == 0) relaunched = true;
  }
  const auto dir = platform::ProgramDir();
  logx::Init((dir / "logs").string(), "tarnwick", relaunched);
  logx::Write(logx::kInfo, "Tarnwick starting in %s", dir.string().c_str());

  if (!mem::Init()) {
    logx::Write(logx::kError, "the guest address space could not be reserved");
    logx::Flush();
    return 1;
  }
  kernel::g_base = mem::Base();
  dispatch::Init();
  logx::Write(logx::kInfo, "guest address space reserved at %p; %zu guest functions in %08X..%08X",
              static_cast<void*>(kernel::g_base),
              static_cast<size_t>(std::count_if(dispatch::g_table.begin(), dispatch::g_table.end(),
                                                [](X86Function f) { return f != nullptr; })),
              dispatch::g_lo, dispatch::g_hi);
  logx::Write(logx::kInfo, "the game cannot be started yet; exiting");
  logx::Flush();
  return 0;
}
