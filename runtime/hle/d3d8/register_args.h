// Arguments of a replaced routine that takes its first two in ecx and edx
// and any further ones on the stack. An argument description is a struct of
// 32-bit fields in arrival order, named hle_abi_ plus the routine's name:
//
//   struct hle_abi_D3DDevice_SetVertexShaderConstant1 { uint32_t reg, data; };
//   const hle::Args<hle_abi_D3DDevice_SetVertexShaderConstant1> args(ctx);
//   ... args.reg ...
//   kernel::ReturnStdcall(ctx, args.kStackSlots, 0);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_call.h"

namespace hle {

template <class Abi>
struct Args : Abi {
  static_assert(std::is_trivially_copyable_v<Abi> && sizeof(Abi) % 4 == 0);
  static constexpr size_t kWords = sizeof(Abi) / 4;
  // Slots the routine removes from the stack when it returns.
  static constexpr uint32_t kStackSlots = kWords > 2 ? static_cast<uint32_t>(kWords - 2) : 0;

  explicit Args(const X86Context& ctx) {
    uint32_t words[kWords];
    for (size_t i = 0; i < kWords; ++i) {
      words[i] = i == 0 ? ctx.ecx : i == 1 ? ctx.edx : guest::Arg(ctx, static_cast<int>(i - 2));
    }
    std::memcpy(static_cast<Abi*>(this), words, sizeof(Abi));
  }
};

}  // namespace hle
