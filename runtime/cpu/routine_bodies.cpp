#include "runtime/cpu/routine_bodies.h"

#include <mutex>
#include <unordered_map>

namespace cpu {

namespace {

struct Bodies {
  std::mutex lock;
  std::unordered_map<uint32_t, X86Function> by_address;
};

// Constructed on first use: bodies register from static initialisers in any
// translation unit, in any order.
Bodies& B() {
  static Bodies* s_bodies = new Bodies;
  return *s_bodies;
}

}  // namespace

bool RegisterBody(uint32_t address, X86Function body) {
  Bodies& b = B();
  std::lock_guard<std::mutex> lock(b.lock);
  b.by_address[address] = body;
  return true;
}

X86Function FindBody(uint32_t address) {
  Bodies& b = B();
  std::lock_guard<std::mutex> lock(b.lock);
  const auto it = b.by_address.find(address);
  return it == b.by_address.end() ? nullptr : it->second;
}

}  // namespace cpu
