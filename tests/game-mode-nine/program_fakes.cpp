// Traced stand-ins for the frame services, pads, pause step and set-up
// neighbours the programs drive, and for the viewer's own creation routines
// (the test decides which entries they make). The frame-step bytes and the
// pause results come from the test; the frame counter ends the loop.
#include "tests/game-mode-nine/program_fixture.h"

using namespace mode_nine_test;

namespace {

// Replaces the routines around the two programs so that their control flow can be read from one
// ordered trace. Most fakes log a mark and return, and a few feed the loop with step bytes and
// pause results taken from ProgramTest. The two frame-ending fakes count frames down, which is
// what stops a loop that would otherwise keep running.
void Traced(X86Context& ctx, const char* name, int args) {
  Trace().push_back(Seen(ctx, name, args));
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

// ADDR is pasted onto sub_, so it is written as bare digits without 0x: 0007B7E0 defines
// sub_0007B7E0.
#define TRACED(ADDR, NAME, ARGS)                          \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    Traced(ctx, NAME, ARGS);                              \
  }

// The pooled light entries' deletion.
extern "C" void sub_000723B0(X86Context& ctx, uint8_t*) {
  Trace().push_back("delete lights");
  guest::Return(ctx);
}

// The last number says how many arguments the mark shows, as in tasks(0,5) for two. The tests
// compare whole strings, so changing a count breaks their expectations.
TRACED(0007B7E0, "pads", 0)
TRACED(0007BF50, "broadcast", 1)
TRACED(0007BE80, "tasks", 2)
TRACED(000C20E0, "stub", 0)
TRACED(00078D70, "loader", 1)
TRACED(000791D0, "begin", 0)
TRACED(000BA2B0, "overlay start", 2)
TRACED(0007BA80, "pause install", 1)
TRACED(00079440, "layer start", 1)
TRACED(000791B0, "reset 2d", 0)
TRACED(0003FFB0, "selection load", 6)
TRACED(00059CA0, "port object", 7)
TRACED(0003FB60, "options b", 1)
TRACED(0003FC10, "options a", 1)
TRACED(000759B0, "resource load", 2)
TRACED(00074FC0, "relink", 1)
TRACED(000C05F0, "display", 4)
TRACED(000C0530, "display set", 2)
TRACED(0007BE50, "last message", 0)
TRACED(00079480, "layer stop", 0)
TRACED(0007BAE0, "pause free", 0)
TRACED(000B5AF0, "reset overlay", 0)
TRACED(000751D0, "release cached", 2)
TRACED(00072BD0, "release instances", 0)
TRACED(0005A1F0, "empty", 0)
TRACED(0004FCD0, "name", 6)
TRACED(00049FA0, "round program", 1)

extern "C" void sub_00014620(X86Context& ctx, uint8_t*) {
  auto& bytes = ProgramTest::StepBytes();
  ctx.eax = bytes.empty() ? 0 : bytes.front();
  // The last byte stays and repeats: {0, 3} gives 0, then 3 on each later call.
  if (bytes.size() > 1) bytes.erase(bytes.begin());
  guest::Return(ctx);
}
extern "C" void sub_0007BB10(X86Context& ctx, uint8_t*) {
  auto& results = ProgramTest::PauseResults();
  ctx.eax = results.empty() ? 0 : results.front();
  // Unlike the step bytes, results are used up, and an empty list gives 0 from then on.
  if (!results.empty()) results.erase(results.begin());
  guest::Return(ctx);
}
extern "C" void sub_000274B0(X86Context& ctx, uint8_t*) {
  Trace().push_back("walk " + std::to_string(static_cast<int32_t>(guest::Read32(0x9BFB7C))));
  guest::Return(ctx);
}
extern "C" void sub_00026C60(X86Context& ctx, uint8_t*) {
  Trace().push_back("present");
  ProgramTest::CountFrame();
  guest::Return(ctx);
}
extern "C" void sub_00079220(X86Context& ctx, uint8_t*) {
  Trace().push_back("frame");
  ProgramTest::CountFrame();
  guest::Return(ctx);
}
extern "C" void sub_0008D790(X86Context& ctx, uint8_t*) {
  Trace().push_back("camera");
  // The test that leaves a view entry live makes one with the same id but writes no release word,
  // so this word is one difference between the two.
  if (ProgramTest::MakeEntries()) {
    const uint32_t e = guest::Call(ctx, sub_00027E60, {kCameraId, 0, 128});
    guest::Write32(e + kEntryRelease, kBlockRelease);
  }
  guest::Return(ctx);
}
extern "C" void sub_0008F580(X86Context& ctx, uint8_t*) {
  Trace().push_back("state");
  guest::Call(ctx, sub_00027E60, {kStateId, 20, 128});
  guest::Return(ctx);
}
extern "C" void sub_0008DCF0(X86Context& ctx, uint8_t*) {
  Trace().push_back("models");
  guest::Return(ctx);
}
