// Links the way the program links its routines: a routine called by name from
// another object, and a runtime replacement that continues into the body the
// game registered. Status 0 when both run.
#include <cstdio>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/routine_bodies.h"

GUEST_DECLARE(00001000);

GUEST_REPLACEMENT(00002000) {
  ctx.eax = 10;
  if (const X86Function body = cpu::FindBody(0x2000)) body(ctx, base);
}

int main() {
  X86Context ctx{};
  sub_00001000(ctx, nullptr);
  const bool routine = ctx.eax == 1;
  sub_00002000(ctx, nullptr);
  const bool wrapped = ctx.eax == 12;
  std::printf("routine by name: %s, wrapped body: %s\n", routine ? "ok" : "FAILED",
              wrapped ? "ok" : "FAILED");
  return routine && wrapped ? 0 : 1;
}
