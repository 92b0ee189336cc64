/*
 * Runs guest routines from host code by laying out the guest stack as a translated caller would.
 * The guest calls share Prepare and Finish and leave the registers as the callee set them, while
 * kernel::CallGuest puts the eight general registers back.
 */
#include "runtime/cpu/guest_call.h"

#include "runtime/cpu/dispatch.h"

namespace guest {

namespace {

// Registers without a value in regs keep what ctx already holds.
void Prepare(X86Context& ctx, std::initializer_list<uint32_t> args, const Registers& regs,
             uint32_t return_address) {
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) Push(ctx, *it);
  Push(ctx, return_address);
  if (regs.eax) ctx.eax = *regs.eax;
  if (regs.ecx) ctx.ecx = *regs.ecx;
  if (regs.edx) ctx.edx = *regs.edx;
  if (regs.ebx) ctx.ebx = *regs.ebx;
  if (regs.esi) ctx.esi = *regs.esi;
  if (regs.edi) ctx.edi = *regs.edi;
}

void Finish(X86Context& ctx, size_t count, Convention conv) {
  // With two cdecl arguments Prepare lowers esp by 12, the callee's ret raises it by 4, and this
  // adds the last 8.
  if (conv == Convention::kCdecl) ctx.esp += 4 * static_cast<uint32_t>(count);
}

}  // namespace

uint32_t Call(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args,
              const Registers& regs, Convention conv, uint32_t return_address) {
  Prepare(ctx, args, regs, return_address);
  fn(ctx, kernel::g_base);
  Finish(ctx, args.size(), conv);
  return ctx.eax;
}

uint32_t CallAddress(X86Context& ctx, uint32_t target, std::initializer_list<uint32_t> args,
                     const Registers& regs, Convention conv, uint32_t return_address) {
  Prepare(ctx, args, regs, return_address);
  x86_icall(ctx, kernel::g_base, target);
  Finish(ctx, args.size(), conv);
  return ctx.eax;
}

double CallFloat(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args,
                 const Registers& regs, Convention conv) {
  // The returned eax is ignored; the pop keeps the x87 stack level for the caller.
  Call(ctx, fn, args, regs, conv);
  return x87::Pop(ctx);
}

}  // namespace guest

namespace kernel {

uint32_t CallGuest(X86Context& ctx, uint32_t address, const uint32_t* args, uint64_t count) {
  const uint32_t saved[8] = {ctx.eax, ctx.ecx, ctx.edx, ctx.ebx,
                             ctx.esp, ctx.ebp, ctx.esi, ctx.edi};
  // Counting down to 1 keeps the unsigned index from wrapping, and a count of 0 pushes no
  // arguments.
  for (uint64_t i = count; i > 0; --i) guest::Push(ctx, args[i - 1]);
  guest::Push(ctx, guest::kReturnMarker);
  x86_icall(ctx, g_base, address);
  // Taken before the restore below overwrites eax.
  const uint32_t result = ctx.eax;
  ctx.eax = saved[0];
  ctx.ecx = saved[1];
  ctx.edx = saved[2];
  ctx.ebx = saved[3];
  ctx.esp = saved[4];
  ctx.ebp = saved[5];
  ctx.esi = saved[6];
  ctx.edi = saved[7];
  return result;
}

}  // namespace kernel
