/*
 * Fakes for the program, file-name, loading and movie routines that the set-up code calls, so
 * tests can read those calls back as lines in g_trace. Each fake takes its arguments from the
 * guest stack, adds a line or writes a name into the caller's buffer, and ends with guest::Return.
 * PrepareProgram sets the task and object that later program starts hand out, and it must run
 * before the code under test; with task 0 a start returns 0. These settings are shared by the
 * whole file and last until the next PrepareProgram.
 */
#include "tests/game-match-setup/round_fakes.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "tests/game-match-setup/setup_fixture.h"

namespace setup_test {
namespace {

constexpr uint32_t kLoadingFlags = 0x9A601C;
// s_starts goes up only when a start hands out an object, so with object 0x5000 the first start
// gives 0x5000 and the second 0x6000.
uint32_t s_task = 0, s_object = 0, s_flags = 0, s_starts = 0;

std::string Text(uint32_t address) {
  return reinterpret_cast<const char*>(guest::Host(address));
}

// Declared apart from its body so that the attribute can be attached, which makes the compiler
// check the arguments against the format.
void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_trace.emplace_back(line);
}

void WriteName(uint32_t buffer, const std::string& name) {
  guest::WriteBytes(buffer, name.c_str(), name.size() + 1);
}

}  // namespace

void PrepareProgram(uint32_t task, uint32_t object) {
  s_task = task;
  s_object = object;
  s_starts = 0;
}

uint32_t FlagsAtLastStart() {
  return s_flags;
}

void ObjectsTest::SetUp() {
  SetupTest::SetUp();
  Reset();
  // The flags of ports 0..3, bodies in port order inside each creator.
  Table(0x59C88, {0x59BF0, 0x59C00, 0x59C10, 0x59C20});
  Table(0x59DA4, {0x59CF0, 0x59D00, 0x59D10, 0x59D20});
}

}  // namespace setup_test

using namespace setup_test;

// (name, priority, 0) -> task data: its memory block's first bank names the object.
extern "C" void sub_000DC4C0(X86Context& ctx, uint8_t*) {
  // Read before anything else, so a test can see which flags the caller had set by the time it
  // started the program.
  s_flags = guest::Read32(kLoadingFlags);
  Line("start %s %u", Text(guest::Arg(ctx, 0)).c_str(), guest::Arg(ctx, 1));
  if (s_task != 0) {
    const uint32_t memory = s_task + 0x100;
    guest::Write32(s_task + 24, memory);
    guest::Write32(memory + 80, s_object == 0 ? 0 : s_object + 0x1000 * s_starts++);
  }
  ctx.eax = s_task;
  guest::Return(ctx);
}

// (buffer, kind, value, a, b, format): the program's name.
extern "C" void sub_0004FCD0(X86Context& ctx, uint8_t*) {
  WriteName(guest::Arg(ctx, 0), "prog" + std::to_string(static_cast<int32_t>(guest::Arg(ctx, 2))));
  guest::Return(ctx);
}

// (buffer, kind, id, number, 0, 0): a file name.
extern "C" void sub_0004FE20(X86Context& ctx, uint8_t*) {
  char name[64];
  std::snprintf(name, sizeof name, "f%u-%d-%d", guest::Arg(ctx, 1),
                static_cast<int32_t>(guest::Arg(ctx, 2)), static_cast<int32_t>(guest::Arg(ctx, 3)));
  WriteName(guest::Arg(ctx, 0), name);
  guest::Return(ctx);
}

extern "C" void sub_000788A0(X86Context& ctx, uint8_t*) {
  Line("release %X %X", guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  ctx.eax = 0;
  guest::Return(ctx);
}

extern "C" void sub_00078680(X86Context& ctx, uint8_t*) {
  Line("maintain");
  guest::Return(ctx);
}

extern "C" void sub_000789C0(X86Context& ctx, uint8_t*) {
  Line("load %s %X", Text(guest::Arg(ctx, 0)).c_str(), guest::Arg(ctx, 1));
  ctx.eax = 0;
  guest::Return(ctx);
}

extern "C" void sub_00079110(X86Context& ctx, uint8_t*) {
  Line("queue %s %X", Text(guest::Arg(ctx, 0)).c_str(), guest::Arg(ctx, 1));
  ctx.eax = 0;
  guest::Return(ctx);
}

extern "C" void sub_000C4710(X86Context& ctx, uint8_t*) {
  Line("movie %u %X", guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  ctx.eax = 0;
  guest::Return(ctx);
}
