// Strong stand-ins for the loop's frame services: each appends its name to
// the trace; the pad update and pause step follow the frame script.
#include <string>

#include "game/frontend/neighbours.h"
#include "runtime/cpu/guest_call.h"
#include "tests/game-frontend-loop/loop_fixture.h"

namespace loop_test {

// Replaces the guest routines around the loop with functions that share one trace, one script and
// one frame counter. A test fills g_frames and runs the loop; the pad update advances g_frame, and
// the pause step and the frame present then look up the same script entry through Current. The pad
// update therefore has to come first in a frame, or the others would answer from the entry before.
// Arguments and some guest words are written into the trace, so a test can check values as well as
// order.
std::vector<std::string> g_trace;
std::vector<Frame> g_frames;
int g_frame = 0;
int32_t g_leave_value = -1;
uint32_t g_picture_data = 0;

namespace {

// g_frame counts from 1, so frame 2 reads g_frames[1]. Before the first pad update and past the
// end of the script the answer is a default Frame, which gives the loop no reason to stop; a
// script needs a frame that leaves.
Frame Current() {
  return g_frame >= 1 && g_frame <= static_cast<int>(g_frames.size()) ? g_frames[g_frame - 1]
                                                                      : Frame{};
}

void Note(const std::string& s) {
  g_trace.push_back(s);
}

}  // namespace
}  // namespace loop_test

using namespace loop_test;

// For routines where only the call matters; eax is left as it was. ADDR is pasted into the
// function's name, so it must be written with all eight digits.
#define TRACED(ADDR, NAME)                                \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    Note(NAME);                                           \
    guest::Return(ctx);                                   \
  }

TRACED(0005A1F0, "empty")
TRACED(000791B0, "mode setup")
TRACED(0007BAE0, "pause stop")
TRACED(00079480, "text layer off")
TRACED(000B5AF0, "overlay reset")
TRACED(00072BD0, "models released")
TRACED(000274B0, "entries")

extern "C" void sub_00074FC0(X86Context& ctx, uint8_t*) {
  Note("cache walk " + std::to_string(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}
extern "C" void sub_0007BA80(X86Context& ctx, uint8_t*) {
  Note("pause arm " + std::to_string(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}
extern "C" void sub_00079440(X86Context& ctx, uint8_t*) {
  Note("text layer " + std::to_string(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}
extern "C" void sub_000BA2B0(X86Context& ctx, uint8_t*) {
  Note("stream " + std::to_string(guest::Arg(ctx, 0)) + "," + std::to_string(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}
extern "C" void sub_000751D0(X86Context& ctx, uint8_t*) {
  Note("cache release " + std::to_string(guest::Arg(ctx, 0)) + "," +
       std::to_string(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}
extern "C" void sub_00078350(X86Context& ctx, uint8_t*) {
  Note("load option " + std::to_string(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}
extern "C" void sub_00077BF0(X86Context& ctx, uint8_t*) {
  Note("open " + std::to_string(guest::Arg(ctx, 0)) + "," + std::to_string(guest::Arg(ctx, 1)));
  // The made-up handle 0x51 turns up again in the trace as "close 81", which shows that the loop
  // closes what it opened.
  ctx.eax = 0x51;
  guest::Return(ctx);
}
extern "C" void sub_000759B0(X86Context& ctx, uint8_t*) {
  Note("load " + std::to_string(guest::Arg(ctx, 0)) + "," + std::to_string(guest::Arg(ctx, 1)));
  // The texture call's trace should show this same address in decimal.
  ctx.eax = g_picture_data;
  guest::Return(ctx);
}
extern "C" void sub_000B2EA0(X86Context& ctx, uint8_t*) {
  Note("texture " + std::to_string(guest::Arg(ctx, 0)) + "," + std::to_string(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}
extern "C" void sub_00077DE0(X86Context& ctx, uint8_t*) {
  Note("close " + std::to_string(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}
// The sound layer stub: sets the suppress word so the second clear shows.
extern "C" void sub_000C20E0(X86Context& ctx, uint8_t*) {
  // Noted before the word is overwritten, so the trace shows what the loop left there. The pad
  // update can then report 0 only if the loop clears the word again in between.
  Note("stub suppress=" + std::to_string(guest::Read32(0x9BFB7C)));
  guest::Write32(0x9BFB7C, 1);
  ctx.eax = 1;
  guest::Return(ctx);
}
extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  // Counted up before Current is read, so the first update delivers the first script entry.
  ++g_frame;
  Note("pads suppress=" + std::to_string(guest::Read32(0x9BFB7C)));
  guest::Write32(frontend::kPadPressed, Current().pressed);
  guest::Return(ctx);
}
extern "C" void sub_0007BB10(X86Context& ctx, uint8_t*) {
  Note("pause step " + std::to_string(guest::Arg(ctx, 0)));
  // A scripted -1 reaches the guest as 0xFFFFFFFF.
  ctx.eax = static_cast<uint32_t>(Current().pause);
  guest::Return(ctx);
}
extern "C" void sub_00079220(X86Context& ctx, uint8_t*) {
  Note("frame");
  // Written only on a leaving frame; on others the word keeps what the loop or a task put there. A
  // value of -7 is stored as 0xFFFFFFF9.
  if (Current().leave) guest::Write32(frontend::kLeaveWord, static_cast<uint32_t>(g_leave_value));
  guest::Return(ctx);
}
extern "C" void sub_000BA990(X86Context& ctx, uint8_t*) {
  // Argument 0 is not recorded. The variant is not an argument but a guest word, read at the
  // moment of the call.
  Note("message " + std::to_string(guest::Arg(ctx, 1)) + " flags " +
       std::to_string(guest::Arg(ctx, 2)) + " variant " + std::to_string(guest::Read32(0x9C0EA8)));
  guest::Return(ctx);
}
