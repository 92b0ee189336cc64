/*
 * Builds the guest memory the group drawing reads and replaces the routines it calls with
 * recorders. SetUp runs the base set-up, then lays out the group, its entry, the tables and the
 * constants, and registers the recorders last. The recorders registered by address and the extern
 * "C" routines below write to the same Calls() log, so a test can check the order across both.
 * Tests may change g_view_matrix, which is copied into guest memory at each request for a view's
 * matrix. Draw empties both logs before it runs the drawing routine on the entry.
 */
#include "tests/game-overlay/group_fixture.h"

#include <cmath>
#include <numbers>

#include "game/angles/angle_tables.h"
#include "game/render_device/camera_view.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(0006F2C0)
STAND_IN_ROUTINE(0006F290)
STAND_IN_ROUTINE(000ABD50)
STAND_IN_ROUTINE(000AC2F0)

namespace overlay_test {

namespace {

// Keyed by guest address. NamedCall is a plain function with no state of its own, so it finds its
// name here through its template argument.
std::map<uint32_t, const char*> s_names;

uint32_t s_view_matrix = 0;

}  // namespace

// The routines the group drawing calls by name, recorded under their
// addresses.
constexpr uint32_t kFogOff = 0x6F2C0, kFogRestore = 0x6F290;
constexpr uint32_t kDirectionOfAngles = 0xABD50, kOrientationOf = 0xAC2F0;

template <uint32_t kAt>
void NamedCall(X86Context& ctx, uint8_t*) {
  // at() throws for an address that was not registered, so the name must be stored before the
  // routine can be reached. Recorder keeps that order.
  Calls().push_back(s_names.at(kAt));
  guest::Return(ctx);
}

template <uint32_t kAt>
void GroupDrawing::Recorder(const char* name) {
  s_names[kAt] = name;
  harness::StandIn(kAt, NamedCall<kAt>);
}

void GroupDrawing::SetUp() {
  DrawingTest::SetUp();
  // The last two size cases hold the same address, so both lead to the same code.
  WriteTable(kPrimitiveSizeCases, {0xB4D8C, 0xB4D92, 0xB4D98, 0xB4D9E, 0xB4DA4, 0xB4DAA, 0xB4DAA});
  WriteTable(kPrimitiveKindCases, {0xB8417, 0xB842B, 0xB843F, 0xB8466, 0xB8497, 0xB84C8, 0xB84D9});
  group_ = Alloc(kPrimitiveGroupBytes);
  guest::Fill(group_, 0, kPrimitiveGroupBytes);
  guest::Write32(kPrimitiveGroup, group_);
  entry_ = Alloc(56);
  guest::Fill(entry_, 0, 56);
  guest::Write32(entry_ + 44, group_);
  for (const uint32_t word : {kPrimitiveEntry, kPrimitiveLayerA, kPrimitiveLayerB, kPrimitiveView})
    guest::Write32(word, 0);
  // One full turn in 16384 steps, so entry 4096, a quarter turn, holds 1.0 and entry 12288 holds
  // -1.0.
  const uint32_t sines = Alloc(16384 * 4);
  for (uint32_t i = 0; i < 16384; ++i)
    guest::WriteF32(sines + 4 * i, static_cast<float>(std::sin(2 * std::numbers::pi * i / 16384)));
  guest::Write32(angles::kSineTablePointer, sines);
  WriteFloats(kFullTurn, {360.0f});
  // Turns degrees into units of which 65536 make a full turn: 90 degrees gives 16384.
  WriteFloats(kAngleIndex, {65536.0f / 360.0f});
  WriteFloats(kHalfHeight, {-0.5f});
  WriteFloats(kDebugDiscRadius, {2.0f});
  WriteFloats(kDebugDiscStep, {22.5f});
  guest::Write32(kRenderWord, 0);
  guest::Write32(game::render_device::view::kCurrent, kGroupView);
  // Three rows of four floats: no rotation, with 100, 50 and 7 as the last number of the rows.
  // Three different offsets make swapped axes show up in a result.
  g_view_matrix = {1, 0, 0, 100, 0, 1, 0, 50, 0, 0, 1, 7};
  s_view_matrix = Alloc(48);
  Recorder<kFogOff>("fog off");
  Recorder<kFogRestore>("fog restore");
  Recorder<kDirectionOfAngles>("orientation angles");
  Recorder<kOrientationOf>("orientation build");
  RegisterGuest(kBackBuffer, [](X86Context& ctx, uint8_t*) {
    ctx.eax = 0;
    guest::Return(ctx, 4);
  });
}

uint32_t GroupDrawing::Vec(float x, float y, float z) {
  const uint32_t at = Alloc(12);
  guest::WriteF32(at, x);
  guest::WriteF32(at + 4, y);
  guest::WriteF32(at + 8, z);
  return at;
}

uint32_t GroupDrawing::Identity() {
  const uint32_t m = Alloc(48);
  guest::Fill(m, 0, 48);
  // A row is 16 bytes, so stepping 20 bytes goes one row down and one column right, along the
  // diagonal.
  for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(m + 20 * i, 1.0f);
  return m;
}

void GroupDrawing::Draw() {
  Draws().clear();
  Calls().clear();
  CallCdecl(sub_000B8360, {entry_, 2});
}

}  // namespace overlay_test

// The view matrix routine hands out the test's matrix for any view.
extern "C" void sub_00014480(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "view matrix", 1);
  // The answer is the same guest block every time, so a later request overwrites the matrix an
  // earlier caller was given.
  guest::WriteBytes(overlay_test::s_view_matrix, overlay_test::g_view_matrix.data(), 48);
  ctx.eax = overlay_test::s_view_matrix;
  guest::Return(ctx);
}
extern "C" void sub_000356C0(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "line width", 2);
  guest::Return(ctx);
}
extern "C" void sub_0001F860(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "broadcast", 1);
  guest::Return(ctx);
}
// The real binding, recorded.
extern "C" void sub_000B5C20(X86Context& ctx, uint8_t* base) {
  // Recorded before the real routine runs, while the arguments are still as the caller passed
  // them.
  overlay_test::Record(ctx, "bind", 5);
  __imp__sub_000B5C20(ctx, base);
}

// The view apply, in place of the overlay's own: applies the view as the
// current one.
extern "C" void sub_000B6960(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "apply", 1);
  // The view is stored even when it is 0, and the answer is then 0; any other view answers 1.
  guest::Write32(game::render_device::view::kCurrent, guest::Arg(ctx, 0));
  ctx.eax = guest::Arg(ctx, 0) != 0;
  guest::Return(ctx);
}
