#include "runtime/cpu/function_map.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Registry {
  std::mutex lock;
  std::vector<X86FuncMapping> functions;  // in registration order
  std::vector<X86FuncMapping> table;      // sorted, null-terminated
  std::vector<uint32_t> continuations;    // 0-terminated
  bool dirty = true;
};

// Constructed on first use: registrations run from static initialisers in
// any translation unit, in any order.
Registry& R() {
  static Registry* s_registry = new Registry;
  return *s_registry;
}

}  // namespace

const X86FuncMapping* X86FuncMappings() {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.lock);
  if (r.dirty) {
    r.table.clear();
    // Later registrations win: walk newest first and keep the first seen.
    std::vector<X86FuncMapping> newest_first(r.functions.rbegin(), r.functions.rend());
    std::stable_sort(
        newest_first.begin(), newest_first.end(),
        [](const X86FuncMapping& a, const X86FuncMapping& b) { return a.guest < b.guest; });
    for (const auto& m : newest_first) {
      if (r.table.empty() || r.table.back().guest != m.guest) r.table.push_back(m);
    }
    r.table.push_back({0, 0, nullptr});
    r.dirty = false;
  }
  return r.table.data();
}

const uint32_t* X86Continuations() {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.lock);
  if (r.continuations.empty() || r.continuations.back() != 0) r.continuations.push_back(0);
  return r.continuations.data();
}

namespace cpu {

bool RegisterFunction(uint32_t address, X86Function fn) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.lock);
  r.functions.push_back({address, 0, fn});
  r.dirty = true;
  return true;
}

bool RegisterContinuation(uint32_t address) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.lock);
  if (!r.continuations.empty() && r.continuations.back() == 0) r.continuations.pop_back();
  r.continuations.push_back(address);
  r.continuations.push_back(0);
  return true;
}

}  // namespace cpu
