/*
 * Builds the world the motion tests run in: constants written into the image, one template tree,
 * and on top of these the instances, banks and players. SetUp has to come first, because each
 * instance is created from the tree it leaves in tree_. A player then needs an instance, and a
 * bank is copied into its block before it is prepared there.
 */
#include "tests/game-model/motion_fixture.h"

#include <cmath>
#include <numbers>

#include "game/heap/game_heap.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_call.h"

namespace motion_test {

void MotionTest::SetUp() {
  InstanceTest::SetUp();
  WriteFloats(kUnsignedBias, {4294967296.0f});
  WriteFloats(kRollToShort, {static_cast<float>(32768 / std::numbers::pi)});
  WriteFloats(kShortToRoll, {static_cast<float>(std::numbers::pi / 32768)});
  WriteFloats(kEventTolerance, {kTolerance});
  WriteFloats(kFrameTime, {kStep});
  WriteFloats(kShortestInterval, {1e-4f});
  WriteFloats(kNeutralDirection, {1, 0, 0, 0});
  // The template: a root with nine children, pre-order 0..9.
  uint32_t next = 0;
  // Each new child gets the one made before it as its sibling, so the last one made comes first in
  // pre-order.
  for (int k = 0; k < 9; ++k) next = Template(0, 0, next);
  tree_ = Template(0, next);
}

uint32_t MotionTest::Instance(std::vector<int16_t> map) {
  // The running number gives each instance a resource name of its own within a test.
  const std::string name = "motion" + std::to_string(names_++);
  // The map is a 16-bit count followed by one 16-bit entry per node.
  const uint32_t m = Alloc(2 + 2 * static_cast<uint32_t>(map.size()));
  guest::Write16(m, static_cast<uint16_t>(map.size()));
  for (size_t i = 0; i < map.size(); ++i) {
    guest::Write16(m + 2 + 2 * static_cast<uint32_t>(i), static_cast<uint16_t>(map[i]));
  }
  Resource(name, {tree_}, {{m, Map({0})}});
  const uint32_t inst = Create(name);
  EXPECT_NE(inst, 0u);
  return inst;
}

uint32_t MotionTest::InstanceOf(int n, int with_scene) {
  // Nodes without a scene node keep -1: InstanceOf(4, 2) maps to 0, 1, -1, -1.
  std::vector<int16_t> map(static_cast<size_t>(n), -1);
  for (int i = 0; i < with_scene && i < n; ++i)
    map[static_cast<size_t>(i)] = static_cast<int16_t>(i);
  return Instance(map);
}

uint32_t MotionTest::LoadBank(const std::vector<uint8_t>& bytes) {
  const uint32_t bank =
      CallCdecl(sub_00079FF0, {game::heap::kGameHeap, static_cast<uint32_t>(bytes.size())});
  EXPECT_NE(bank, 0u);
  guest::WriteBytes(bank, bytes.data(), bytes.size());
  return bank;
}

uint32_t MotionTest::PreparedBank(int16_t first_id,
                                  const std::vector<std::optional<MotionSpec>>& motions) {
  const uint32_t bank = LoadBank(fixtures::WriteMotionBank(first_id, motions));
  EXPECT_EQ(CallCdecl(sub_00073020, {bank}), 0u);
  return bank;
}

uint32_t MotionTest::Player(uint32_t inst, int tracks, int slots) {
  return CallCdecl(sub_00073D30,
                   {inst, static_cast<uint32_t>(tracks), static_cast<uint32_t>(slots)});
}

}  // namespace motion_test
