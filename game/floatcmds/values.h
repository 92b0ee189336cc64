// Reading and writing the values that float operands address. An operand
// that resolves below 0x10000 (kind 28 over a cleared out word, a null pointer
// plus a small displacement) names no memory the guest ever has: its reads
// give 0 and its writes are dropped, and the first such access is logged.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/x87_real.h"

namespace game::floatcmds {

constexpr uint32_t kLowestAddress = 0x10000;

// False (and the first time logged) for an address below 0x10000.
bool Usable(uint32_t address);

inline uint32_t Load(uint32_t address) {
  return Usable(address) ? guest::Read32(address) : 0;
}
inline void Store(uint32_t address, uint32_t value) {
  if (Usable(address)) guest::Write32(address, value);
}
inline uint16_t Load16(uint32_t address) {
  return Usable(address) ? guest::Read16(address) : 0;
}
inline void Store16(uint32_t address, uint16_t value) {
  if (Usable(address)) guest::Write16(address, value);
}
inline uint8_t Load8(uint32_t address) {
  return Usable(address) ? guest::Read8(address) : 0;
}
inline void Store8(uint32_t address, uint8_t value) {
  if (Usable(address)) guest::Write8(address, value);
}
inline x87::Real LoadF(const X86Context& ctx, uint32_t address) {
  return x87::Real(ctx, Usable(address) ? guest::ReadF32(address) : 0.0f);
}
inline void StoreF(uint32_t address, x87::Real v) {
  if (Usable(address)) guest::WriteF32(address, v.f32());
}

}  // namespace game::floatcmds
