// Motion players on real model instances: banks from the motion bank writer
// prepared in GameHeap blocks, instances of a template tree with ten scene
// nodes (root and nine children, numbered in pre-order), the game-image
// constants of the motion code, and exact fakes of the two camera-subsystem
// helpers the motion code reaches by address.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <string>
#include <vector>

#include "game/model/motion/motion.h"
#include "tests/fixtures/motion_bank_writer.h"
#include "tests/game-model/instance_fixture.h"

namespace motion_test {

using namespace game::motion;
using fixtures::MotionCurveSpec;
using fixtures::MotionSpec;
using Quad = std::array<float, 4>;

constexpr uint32_t kPositionKeys = kCurveShortKeys | kCurvePosition;
constexpr uint32_t kScaleKeys = kCurveShortKeys | kCurveScale;
constexpr uint32_t kDirectionKeys = kCurveShortKeys | 0x4;
constexpr uint32_t kEventCurve = kCurveShortKeys;

// Image constants the tests write.
constexpr float kTolerance = 1.0f / 128;
constexpr float kStep = 1.0f / 60;

// A curve of the given flags, channel, key times and values.
inline MotionCurveSpec CurveOf(uint32_t flags, int16_t channel, std::vector<float> times,
                               std::vector<Quad> values) {
  return {flags, channel, std::move(times), std::move(values)};
}

class MotionTest : public model_test::InstanceTest {
 protected:
  void SetUp() override;

  // An instance of the ten-node template whose ModelNode i takes scene node
  // map[i] (-1: none).
  uint32_t Instance(std::vector<int16_t> map);
  // An instance of n ModelNodes, the first `with_scene` of them (up to ten)
  // on scene nodes.
  uint32_t InstanceOf(int n, int with_scene);
  // A bank written, copied into a GameHeap block (not prepared).
  uint32_t LoadBank(const std::vector<uint8_t>& bytes);
  uint32_t PreparedBank(int16_t first_id, const std::vector<std::optional<MotionSpec>>& motions);
  uint32_t Player(uint32_t inst, int tracks, int slots);

  static uint32_t Track(uint32_t player, int k) {
    return player + kTrackSize * static_cast<uint32_t>(k);
  }
  static uint32_t Sub(uint32_t track, int channel, uint32_t j) {
    return SubChannel(Channel(track, channel), j);
  }
  static Quad Floats(uint32_t at) {
    return {guest::ReadF32(at), guest::ReadF32(at + 4), guest::ReadF32(at + 8),
            guest::ReadF32(at + 12)};
  }
  static void SetFloats(uint32_t at, const Quad& q) {
    for (uint32_t w = 0; w < 4; ++w) guest::WriteF32(at + 4 * w, q[w]);
  }
  static float F(uint32_t at) { return guest::ReadF32(at); }
  static uint32_t W(uint32_t at) { return guest::Read32(at); }
  uint32_t Start(uint32_t track, int32_t id, float blend = 0.0f) {
    return CallCdecl(sub_00074960, {track, static_cast<uint32_t>(id), guest::F(blend)});
  }
  uint32_t Update(uint32_t track) { return CallCdecl(sub_000745C0, {track}); }

  uint32_t tree_ = 0;
  int names_ = 0;
};

}  // namespace motion_test

namespace motion_test {
// What the TextList recorder saw: the format, then eight argument words.
std::vector<std::array<uint32_t, 9>>& Printed();
}  // namespace motion_test
