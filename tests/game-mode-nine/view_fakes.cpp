// A CameraView without the scene's classes: the view block and its eye and
// target position objects are plain guest memory that the real accessors
// work on; the inverse record is a fixed one.
#include "tests/game-mode-nine/camera_fixture.h"

using namespace mode_nine_test;

extern "C" void sub_000135E0(X86Context& ctx, uint8_t*) {
  ctx.eax = CameraTest::NewView();
  guest::Return(ctx);
}

// The position objects' get and set copy the position at +12.
extern "C" void sub_000270B0(X86Context& ctx, uint8_t*) {
  guest::WriteBytes(guest::Arg(ctx, 1), guest::Host(guest::Arg(ctx, 0) + 12), 12);
  guest::Return(ctx);
}
extern "C" void sub_00026F50(X86Context& ctx, uint8_t*) {
  guest::WriteBytes(guest::Arg(ctx, 0) + 12, guest::Host(guest::Arg(ctx, 1)), 12);
  guest::Return(ctx);
}

extern "C" void sub_000144A0(X86Context& ctx, uint8_t*) {
  ctx.eax = CameraTest::InverseRecord();
  guest::Return(ctx);
}

// The heading of the inverse record: a quarter turn.
extern "C" void sub_00079AB0(X86Context& ctx, uint8_t*) {
  ctx.eax = 0x4000;
  guest::Return(ctx);
}

// The up vector's own routine is not part of the viewer: world up.
extern "C" void sub_0008BCC0(X86Context& ctx, uint8_t*) {
  guest::WriteF32(guest::Arg(ctx, 0), 0.0f);
  guest::WriteF32(guest::Arg(ctx, 0) + 4, 1.0f);
  guest::WriteF32(guest::Arg(ctx, 0) + 8, 0.0f);
  guest::Return(ctx);
}
