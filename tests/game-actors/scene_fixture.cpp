/*
 * Builds a small guest-memory scene for the scene object tests and replaces the routines those
 * objects call with recording fakes. SetUp resets the shared words and scripts, installs fakes by
 * address for five routines, and seeds the tables and constants the tested code reads. NewModel
 * and NewObject then lay out the structures a test hands to that code. The extern "C" functions
 * stand in for further routines by symbol name. Two queues are shared between tests and fakes: a
 * test pushes values, and the random and task-create fakes pop them from the front.
 */
#include "tests/game-actors/scene_fixture.h"

#include <cmath>
#include <cstdio>

#include "game/angles/angle_tables.h"
#include "runtime/cpu/x87.h"
#include "tests/harness/stand_ins.h"

namespace actors_test {

// The queue is a function-local static, so it outlives each test; SetUp clears it to stop leftover
// values reaching the next one.
std::deque<uint32_t>& RandomScript() {
  static std::deque<uint32_t> s_values;
  return s_values;
}
std::deque<uint32_t>& TaskBlocks() {
  static std::deque<uint32_t> s_blocks;
  return s_blocks;
}

namespace {

// The fakes differ only in the name a test looks up and in how many arguments go into the record.
#define SCENE_FAKE(fn, name, n)        \
  void fn(X86Context& ctx, uint8_t*) { \
    Record(ctx, name, n);              \
  }
SCENE_FAKE(SegmentTest, "segment", 4)
SCENE_FAKE(Nearest, "nearest", 3)
SCENE_FAKE(SetLink, "link", 2)
SCENE_FAKE(SetUnlink, "unlink", 2)
SCENE_FAKE(SetFree, "setfree", 2)

}  // namespace

// The base SetUp runs first, because the lines below already use its message record.
void SceneObjectTest::SetUp() {
  ActorTest::SetUp();
  RandomScript().clear();
  TaskBlocks().clear();
  // The game's shared words the objects read and the tests set: unpaused,
  // no event, no published view, no contacts found.
  SetPaused(false);
  guest::Write32(kEventTarget, 0);
  guest::Write32(kEventCode, 0);
  // The length runs from the view pointer through the four bytes of the heading, so no published
  // view value survives from an earlier test.
  guest::Fill(kObjectView, 0, kObjectViewHeading + 4 - kObjectView);
  guest::Fill(game::model::collision::kWallProbeList, 0, 16);
  guest::Fill(game::model::collision::kPushSum, 0, 12);
  guest::Fill(game::model::collision::kContactSet, 0, 8);
  const std::pair<uint32_t, X86Function> fakes[] = {
      {0x72310, SegmentTest}, {0x6FE40, Nearest}, {0x6F750, SetLink},
      {0x6F7A0, SetUnlink},   {0x6F710, SetFree},
  };
  for (const auto& [routine, fn] : fakes) harness::StandIn(routine, fn);

  // A view looking down -z: the view matrix is the identity.
  view_ = Alloc(0x100);
  // Three rows of four floats, with the translation fourth in each row; the z translation is
  // therefore float 11, at byte 44 of the matrix.
  WriteFloats(view_ + 84, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  camera_ = Alloc(0x100);
  Set(message_ + 48, static_cast<int32_t>(camera_));
  Answers()["view"] = view_;
  FloatAnswers()["depth"] = -1000.0;
  FloatAnswers()["nearest"] = 0.0;

  // The arc tangent table: 2049 angles for the ratios 0..1.
  const uint32_t atans = Alloc(2 * 2049 + 2);
  // A full turn is 65536 units. Ratio 1024/2048 gives atan(0.5), stored as 4836, and the inclusive
  // last step, ratio 1, gives an eighth turn, 8192.
  for (uint32_t i = 0; i <= 2048; ++i) {
    guest::Write16(atans + 2 * i,
                   static_cast<uint16_t>(std::lround(std::atan(i / 2048.0) * 65536 / (2 * M_PI))));
  }
  guest::Write32(angles::kAtanTablePointer, atans);
  WriteFloats(0x144FDC, {2048.0f});
  WriteFloats(0x13FD00, {0.5f});
  WriteFloats(0x141AA0, {0.5f});          // shake settles below this
  guest::WriteF64(0x141950, 2.0);         // shake lift scale
  WriteFloats(0x1419DC, {0.25f});         // kick scale, burst spin base
  WriteFloats(0x140B78, {1.0f / 65536});  // random unit
  WriteFloats(0x141ADC, {50.0f});         // length cap
  WriteFloats(0x13FD04, {1.0f});          // spin step
  WriteFloats(0x144798, {0.5f});          // landing slope
  WriteTable(0x960E68, {0x960F00});       // splash hooks
  guest::WriteF64(0x1447A8, 0.5);         // fall slope
  guest::WriteF64(0x1447A0, 0.25);        // fall base
  WriteFloats(0x1446F0, {10.0f});         // fall reference length
  WriteFloats(0x140BDC, {2.0f});          // debris spin scale
  WriteFloats(0x140BE0, {0.125f});        // debris spin base
}

// A non-empty `scenes` needs at least `nodes` elements, since it is indexed without a check.
uint32_t SceneObjectTest::NewModel(int nodes, std::vector<bool> scenes) {
  const uint32_t model = Alloc(288 + 180 * nodes);
  Set(model + 52, nodes);
  Set(model + 56, static_cast<int32_t>(model + 288));
  for (int j = 0; j < nodes; ++j) {
    if (!scenes.empty() && !scenes[j]) continue;
    const uint32_t sn = Alloc(136);
    // Same row layout as the view matrix: node j gets x = j and z = -10, which the identity view
    // sees in front of the camera.
    WriteFloats(sn + 68, {1, 0, 0, static_cast<float>(j), 0, 1, 0, 0, 0, 0, 1, -10});
    Set(model + 288 + 180 * j + 168, static_cast<int32_t>(sn));
  }
  // This must follow the loop, which is where node 0 receives its scene node.
  Set(model + 48, static_cast<int32_t>(Scene(model, 0)));
  return model;
}

// Offsets 80, 96 and 112 are the fourth floats of the matrix rows that start at 68, so the
// rotation stays as it was. The node needs a SceneNode.
void SceneObjectTest::Place(uint32_t model, int n, float x, float y, float z) {
  const uint32_t sn = Scene(model, n);
  SetF(sn + 80, x);
  SetF(sn + 96, y);
  SetF(sn + 112, z);
}

uint32_t SceneObjectTest::NewObject(int entries) {
  const uint32_t object = Alloc(176);
  const uint32_t array = Alloc(52 * entries + 4);
  Set(object + kObjectEntryCount, entries);
  Set(object + kObjectEntries, static_cast<int32_t>(array));
  Set(object + kObjectEntryShapes, static_cast<int32_t>(NewShapeSet(entries)));
  Set(object + kObjectBurstShapes, static_cast<int32_t>(NewShapeSet(6)));
  Set(object + kObjectPartsModel, static_cast<int32_t>(NewModel(8)));
  // A period of 2 makes damping act on one frame and then skip two.
  Set(object + kObjectDampPeriod, 2);
  for (int i = 0; i < entries; ++i) {
    const uint32_t e = array + 52 * i;
    for (const uint32_t f : {12u, 14u, 16u, 22u, 24u, 26u, 28u, 30u}) Set16(e + f, -1);
    // With a maximum of 100, damage 50 is exactly half, the edge between the intact and damaged
    // stages.
    Set16(e + kEntryMaximum, 100);
  }
  return object;
}

}  // namespace actors_test

// The routines the scene objects call directly, recorded.

extern "C" void sub_0006E900(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "refresh", 1);
}
// An empty queue and a queued 0 both return 0, the failure result.
extern "C" void sub_0007BD30(X86Context& ctx, uint8_t*) {
  auto& blocks = actors_test::TaskBlocks();
  const uint32_t block = blocks.empty() ? 0 : blocks.front();
  if (!blocks.empty()) blocks.pop_front();
  actors_test::Record(ctx, "create", 3);
  // Set after Record, so the scripted block is the result whatever Record leaves in eax.
  ctx.eax = block;
}
extern "C" void sub_0007C010(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "delete", 1);
}
extern "C" void sub_0007C050(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "find", 1);
}
// Does not go through Record, so it leaves no entry in the call log and has to return to the
// caller itself.
extern "C" void sub_0001D8D0(X86Context& ctx, uint8_t*) {
  auto& values = actors_test::RandomScript();
  ctx.eax = values.empty() ? 0 : values.front();
  if (!values.empty()) values.pop_front();
  guest::Return(ctx);
}
extern "C" void sub_0002AC00(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "emitter", 3);
}
extern "C" void sub_0002B660(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "hooks", 2);
}
extern "C" void sub_0007BFF0(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "send", 3);
}
extern "C" void sub_00072890(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "freemodel", 2);
}
extern "C" void sub_00027E60(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "entry", 3);
}
extern "C" void sub_00027CF0(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "entrytag", 3);
}
extern "C" void sub_00027710(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "entrylink", 4);
}
extern "C" void sub_00028510(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "cleanup", 4);
}
extern "C" void sub_00072B00(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "release", 1);
}
extern "C" void sub_00075780(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "mark", 2);
}

// The scene view's record, heading and depth, called directly by the scene
// object's update.
extern "C" void sub_0003E210(X86Context& ctx, uint8_t*) {
  // SetUp has set the "view" answer to view_, so the update works on the identity view unless a
  // test changes the answer.
  actors_test::Record(ctx, "view", 1);
}
extern "C" void sub_0003E230(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "heading", 1);
}
extern "C" void sub_0003E260(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "depth", 2);
}
