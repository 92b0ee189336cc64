// The form every system-link entry point shares: a host function of 32-bit
// guest arguments returning the guest's eax, wrapped as a stdcall hook under
// its synthetic id. No guest address maps to these ids in this title, so the
// translated code never reaches them; they exist so the layer can be wired.
#pragma once

#include <cstdint>
#include <utility>

#include "runtime/cpu/context.h"
#include "runtime/kernel/args.h"

namespace xnet {

template <class... A>
constexpr size_t Arity(uint32_t (*)(A...)) {
  return sizeof...(A);
}

template <auto F>
void Hook(X86Context& ctx) {
  constexpr size_t kCount = Arity(F);
  const kernel::Args args(ctx);
  const uint32_t result = [&]<size_t... I>(std::index_sequence<I...>) {
    return F(args[static_cast<int>(I)]...);
  }
  (std::make_index_sequence<kCount>{});
  kernel::ReturnStdcall(ctx, kCount, result);
}

}  // namespace xnet

#define XNET_HOOK(ID, FN)                               \
  extern "C" void sub_##ID(X86Context& ctx, uint8_t*) { \
    xnet::Hook<&FN>(ctx);                               \
  }
