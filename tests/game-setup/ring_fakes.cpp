/*
 * Replaces the guest routines around the selection screens with fakes that write their name and
 * arguments to one shared trace and return a preset value. A test sets the return values it needs,
 * calls the real routine, and compares the trace to check which calls were made, in what order and
 * with what. Most fakes come from one macro over Record; those whose result depends on an
 * argument, or that log guest memory, are written out by hand.
 */
#include "tests/game-setup/ring_fakes.h"

#include <cstdio>

#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/tasks/broadcast.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace ring_fakes {

std::vector<std::string> g_trace;
// What some of the fakes return. They start at zero, and Reset doesn't touch them, so a value set
// by one test stays until another changes it.
uint32_t g_task = 0, g_block = 0, g_program = 0, g_camera = 0;

void Reset() {
  g_trace.clear();
}

// Keeps the trace order. The match is by plain prefix, so "view" also finds "view flags" and "view
// rect".
std::vector<std::string> Matching(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : g_trace)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

namespace {

// The arguments are read before guest::Return, because callers pass one context as both ctx and
// out. They are logged in upper-case hex without leading zeros, so 0x800 appears as " 800".
void Record(const X86Context& ctx, const char* name, int args, uint32_t eax_value,
            X86Context& out) {
  std::string line = name;
  char hex[16];
  for (int i = 0; i < args; ++i) {
    std::snprintf(hex, sizeof hex, " %X", guest::Arg(ctx, i));
    line += hex;
  }
  g_trace.push_back(line);
  out.eax = eax_value;
  guest::Return(out);
}

}  // namespace
}  // namespace ring_fakes

using ring_fakes::Record;

// EAX is an expression evaluated at each call, so a global set just before the call takes effect.
// The macro is used outside the namespace to define the C names the callers link to.
#define FAKE(ADDR, NAME, ARGS, EAX)                       \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    Record(ctx, NAME, ARGS, EAX, ctx);                    \
  }

FAKE(0007BD30, "task", 3, ring_fakes::g_task)
FAKE(00079FF0, "alloc", 2, ring_fakes::g_block)
FAKE(00079FA0, "free", 2, 0)
FAKE(000DC4C0, "program", 3, ring_fakes::g_program)
FAKE(0007C010, "delete", 1, 0)
FAKE(0007BED0, "run once", 1, 0)
FAKE(0005F930, "ring layout", 0, 0)
FAKE(00060B80, "placement", 3, 0)
FAKE(000135E0, "view", 0, 0x9A3000)
FAKE(000135B0, "view flags", 2, 0)
FAKE(00013550, "view kind", 2, 0)
FAKE(00013560, "view kind 1", 3, 0)
FAKE(00013580, "view kind 3", 5, 0)
FAKE(000134A0, "view get rect", 1, 0)
FAKE(00013520, "view rect", 5, 0)
FAKE(00013430, "view get clip", 1, 0)
FAKE(00013470, "view clip", 5, 0)
FAKE(00014070, "view update", 2, 0)
FAKE(000133F0, "view near", 2, 0)
FAKE(00013420, "view far", 2, 0)
FAKE(00027E60, "entry", 3, 0x9A3100)
FAKE(00027CF0, "entry release", 3, 0)
FAKE(000277B0, "entry top", 3, 0)
FAKE(00027710, "entry order", 4, 0)
FAKE(000284C0, "entry find", 1, ring_fakes::g_camera)
FAKE(00028000, "entry destroy", 1, 0)
FAKE(000196E0, "lights", 1, 0x55)
FAKE(0007AD70, "pad mode", 1, 0)
FAKE(000751D0, "release", 2, 0)
FAKE(0003FFB0, "load", 6, 0)
FAKE(00078350, "load option", 1, 0)
FAKE(00077BF0, "open", 2, 0x77)
FAKE(00077DE0, "close", 1, 0)
FAKE(000B2EA0, "texture", 2, 0)

extern "C" void sub_000759B0(X86Context& ctx, uint8_t*) {
  // The result follows from the argument, so each picture gets its own address and a later call
  // can be matched to it.
  Record(ctx, "picture", 2, guest::Arg(ctx, 0) + 0x1000, ctx);
}
extern "C" void sub_00059CA0(X86Context& ctx, uint8_t*) {
  Record(ctx, "object", 7, 0x9A4000 + guest::Arg(ctx, 0), ctx);
}
extern "C" void sub_0007BF50(X86Context& ctx, uint8_t*) {
  // The message is read at the time of the call, so later changes to the record don't alter the
  // line. With no record, code and port are logged as -1.
  const uint32_t message = guest::Read32(match_setup::kMatchRecord);
  char line[96];
  std::snprintf(line, sizeof line, "broadcast %X param %X code %d port %d", guest::Arg(ctx, 0),
                guest::Read32(tasks::broadcast::kParameter),
                message ? guest::Read32(message + 52) : -1,
                message ? guest::Read32(message + 56) : -1);
  ring_fakes::g_trace.emplace_back(line);
  ctx.eax = 0x33;
  guest::Return(ctx);
}
