// The one log line of an overlay piece left out because the heap or the
// entry pool had no room for it.
#pragma once

#include <atomic>

#include "runtime/app/log.h"

namespace game::overlay {

inline void LogNoRoom(const char* what) {
  static std::atomic<uint32_t> s_lines{0};
  if (logx::FirstFew(s_lines, 32)) logx::Write(logx::kError, "overlay: no room for %s", what);
}

}  // namespace game::overlay
