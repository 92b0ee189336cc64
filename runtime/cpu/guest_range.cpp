#include "runtime/cpu/guest_range.h"

#include <mutex>
#include <set>
#include <string>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"

namespace guest {

namespace {
std::mutex g_refused_lock;
// Texts already reported; a broken header asked for every frame would
// otherwise flood the log.
std::set<std::string>& Refused() {
  static std::set<std::string> s_refused;
  return s_refused;
}
}  // namespace

bool CheckRange(uint32_t address, uint64_t length, const char* what) {
  if (Fits(address, length)) return true;
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(g_refused_lock);
    first = Refused().insert(what ? what : "").second;
  }
  if (first) {
    logx::Write(logx::kError, "%s: guest range %08X+%llX runs past 4 GB, refused", what ? what : "",
                address, static_cast<unsigned long long>(length));
  }
  return false;
}

}  // namespace guest
