// Node programs in guest memory: a GameHeap, a small ModelInstance with its
// ModelNodes and SceneNodes, the game image's constants, the sine table and
// the gameplay random seed; the shape-set list's create and free are fakes.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/harness/guest_test.h"

namespace nodeprog_test {

// What the shape-set fakes saw.
struct ShapeSetCalls {
  std::vector<uint32_t> created_counts;
  std::vector<uint32_t> freed;
};
ShapeSetCalls& SetCalls();

class NodeProgTest : public harness::GuestTest {
 protected:
  static constexpr uint32_t kNodeSize = 180, kStateSize = 128;
  void SetUp() override;

  // An instance of `count` nodes, each with a SceneNode whose world matrix
  // is the identity moved to (i, 2i, 3i); no state array yet.
  uint32_t MakeInstance(int32_t count);
  // MakeInstance and the state array.
  uint32_t MakeInstanceWithStates(int32_t count);
  uint32_t Node(uint32_t i) const { return nodes_ + kNodeSize * i; }
  uint32_t Scene(uint32_t i) const { return guest::Read32(Node(i) + 168); }
  uint32_t States() const { return guest::Read32(instance_ + 256); }
  uint32_t State(uint32_t i) const { return States() + kStateSize * i; }
  uint32_t Flags(uint32_t i) const { return guest::Read32(State(i) + 4); }
  int16_t Short(uint32_t state, uint32_t offset) const {
    return static_cast<int16_t>(guest::Read16(state + offset));
  }
  float F(uint32_t address) const { return guest::ReadF32(address); }
  // Free guest memory for a test's own records.
  uint32_t Data(uint32_t bytes);

  void Seed(uint32_t seed);
  uint32_t Draw();
  uint32_t SeedNow() const { return seed_; }
  void SinglePrecision(bool on);

  uint32_t instance_ = 0, nodes_ = 0, table_ = 0;

 private:
  uint32_t next_ = 0, seed_ = 0;
};

}  // namespace nodeprog_test

namespace nodeprog_test {

// A node marked for the secondary step: its state running with 0x4 and a
// description of its own.
class SecondaryTest : public NodeProgTest {
 protected:
  static constexpr uint32_t kPush = 0x9C0B20, kTemp = 0x9C0B30, kFrame = 0x9C07A0,
                            kFrameInverse = 0x9C07D0, kFrameFull = 0x9C0800;
  void SetUp() override;
  // Gives state i a zeroed description and returns it.
  uint32_t Describe(uint32_t i, uint32_t flags);
  // Sets ModelNode i's local matrix to the identity moved to (x, y, z).
  void Local(uint32_t i, float x, float y, float z);
  void SetWorld(uint32_t i, std::initializer_list<float> m);
  void ExpectVec(uint32_t at, std::initializer_list<float> want, float tolerance = 0) const;
  uint32_t caller_ = 0;
};

}  // namespace nodeprog_test
