// Depth and stencil states on the device: rectangles drawn against a depth
// buffer cleared to known values, into a colour target, with the depth
// buffer's words (depth above, stencil in the low byte) read back after.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/d3d12/windows/device_fixture.h"

namespace d3d12_device_test {
namespace {

// Both colours are opaque and differ only in green, so one pixel shows whether the rectangle
// passed its tests.
constexpr uint32_t kCleared = 0xFF000000, kDrawn = 0xFF00FF00;
constexpr uint32_t kLinD24S8 = 0x2E;

class DepthStencil : public DeviceTest {
 protected:
  void SetUp() override {
    target_ = vulkan_test::LinearSurface(Heap(), 16, 16);
    depth_ = vulkan_test::LinearSurface(Heap(), 16, 16, kLinD24S8);
  }
  // The cases of one test loop over the same two surfaces, so each case has to start here or it
  // would be judged against what the one before it left.
  void Reset(float z, uint32_t stencil) {
    ClearColor(target_, kCleared);
    gpu::State s = DrawState(target_, depth_);
    Renderer().Clear(s, 0, nullptr, 3, 0, z, stencil);
  }
  // The pixel (1, 1) of the colour target and the depth word under it.
  void Read(uint32_t& color, uint32_t& depth_word) {
    // Lock returns rows packed without padding, so in a surface 16 wide index 16 * 1 + 1 is pixel
    // (1, 1), inside the 4x4 rectangle each test draws.
    color = Lock(target_)[16 + 1];
    depth_word = Lock(depth_)[16 + 1];
  }

  gpu::Surface target_, depth_;
};

// The signed casts keep a difference of -1 from wrapping to 0xFFFFFFFF. They hold every operand,
// since callers pass 24-bit depths.
int32_t Distance(uint32_t a, uint32_t b) {
  return std::abs(static_cast<int32_t>(a) - static_cast<int32_t>(b));
}

// A rectangle at depth z against a buffer cleared to 0.5, each comparison
// in the chip's numbering and the Direct3D one.
TEST_F(DepthStencil, EachDepthFunctionPassesWhereItsComparisonHolds) {
  // In 0x200 to 0x207 the low three bits say what passes: 1 closer, 2 equal, 4 farther. So 0x205 =
  // 4 + 1 passes on either side but not at 0.5. The Direct3D codes count from 1, so 2 matches
  // 0x201 and 7 matches 0x206.
  const struct {
    uint32_t function;
    bool closer, equal, farther;  // passes for z 0.25, 0.5, 0.75
  } cases[] = {
      {0x200, false, false, false}, {0x201, true, false, false}, {0x202, false, true, false},
      {0x203, true, true, false},   {0x204, false, false, true}, {0x205, true, false, true},
      {0x206, false, true, true},   {0x207, true, true, true},   {2, true, false, false},
      {7, false, true, true},       {0, true, true, false},  // 0 stands for less-equal
  };
  for (const auto& c : cases) {
    for (const float z : {0.25f, 0.5f, 0.75f}) {
      SCOPED_TRACE(::testing::Message() << std::hex << "function " << c.function << " z " << z);
      Reset(0.5f, 0);
      gpu::State s = DrawState(target_, depth_);
      // Method 0x30C switches the depth test, 0x354 sets its function and 0x35C switches depth
      // writes.
      s.Method(0x30C) = 1;
      s.Method(0x354) = c.function;
      s.Method(0x35C) = 1;
      Rectangle(s, 0, 0, 4, 4, kDrawn, z);
      Draw(s);
      const bool pass = z < 0.5f ? c.closer : z == 0.5f ? c.equal : c.farther;
      uint32_t color, word;
      Read(color, word);
      EXPECT_EQ(color, pass ? kDrawn : kCleared);
      // A pass stores z in 24 bits: 0.25 * 0xFFFFFF is 4194303.75, which rounds to 0x400000. A
      // failure keeps the cleared 0.5, which is 8388607.5 and may be stored as 0x7FFFFF or
      // 0x800000, hence the tolerance of one.
      const uint32_t want = pass ? static_cast<uint32_t>(z * 0xFFFFFF + 0.5f) : 0x800000;
      EXPECT_LE(Distance(word >> 8, want), 1) << std::hex << word;
    }
  }
}

// Writes off keep the buffer; the test off (whatever the write says) neither
// tests nor writes.
TEST_F(DepthStencil, DepthWritesNeedTheTestAndTheirOwnSwitch) {
  const struct { uint32_t enable, write; } cases[] = {{1, 0}, {0, 1}};
  for (const auto& c : cases) {
    Reset(0.5f, 0);
    gpu::State s = DrawState(target_, depth_);
    s.Method(0x30C) = c.enable;
    s.render_states[143] = c.enable;
    // Always-pass means the colour is drawn in both cases, so only the depth word can reveal a
    // write: 0.75 would leave about 0xC00000.
    s.Method(0x354) = 0x207;
    s.Method(0x35C) = c.write;
    Rectangle(s, 0, 0, 4, 4, kDrawn, 0.75f);
    Draw(s);
    uint32_t color, word;
    Read(color, word);
    EXPECT_EQ(color, kDrawn);
    EXPECT_LE(Distance(word >> 8, 0x800000), 1) << std::hex << word;
  }
}

// One of the three operations runs per case: fail when the stencil comparison fails, depth_fail
// when only the depth test does, and pass otherwise. The rectangle is drawn only in the last case.
struct StencilCase {
  const char* name;
  uint32_t cleared, reference, function, read_mask, write_mask;
  uint32_t fail, depth_fail, pass;
  uint32_t depth_function;  // against the cleared 0.5, at z 0.25
  uint32_t want;
  bool drawn;
};

// The masks, traced: with read mask 0x0F, 0x15 and 0x05 both compare as 5, and the increment then
// makes 6. With write mask 0x0F, replacing 0x50 by 0xFF keeps the high half and gives 0x5F.
// Operation 0 writes zero, while keep is 0x1E00. The comparison has the reference on its left, so
// 3 against 9 passes "less".
const StencilCase kStencilCases[] = {
    {"replace", 5, 0x42, 0x207, 0xFF, 0xFF, 0, 0, 0x1E01, 0x207, 0x42, true},
    {"keep", 5, 0x42, 0x207, 0xFF, 0xFF, 0, 0, 0x1E00, 0x207, 5, true},
    {"zero", 5, 0, 0x207, 0xFF, 0xFF, 0, 0, 0, 0x207, 0, true},
    {"increment, saturated", 0xFF, 0, 0x207, 0xFF, 0xFF, 0, 0, 0x1E02, 0x207, 0xFF, true},
    {"decrement, saturated", 0, 0, 0x207, 0xFF, 0xFF, 0, 0, 0x1E03, 0x207, 0, true},
    {"invert", 5, 0, 0x207, 0xFF, 0xFF, 0, 0, 0x150A, 0x207, 0xFA, true},
    {"increment, wrapping", 0xFF, 0, 0x207, 0xFF, 0xFF, 0, 0, 0x8507, 0x207, 0, true},
    {"decrement, wrapping", 0, 0, 0x207, 0xFF, 0xFF, 0, 0, 0x8508, 0x207, 0xFF, true},
    {"Direct3D numbering: increment", 5, 0, 8, 0xFF, 0xFF, 0, 0, 7, 0x207, 6, true},
    {"equal passes", 5, 5, 0x202, 0xFF, 0xFF, 0x1E00, 0x1E00, 0x8507, 0x207, 6, true},
    {"equal fails: the fail operation", 5, 6, 0x202, 0xFF, 0xFF, 0, 0x8507, 0x8507, 0x207, 0,
     false},
    {"the read mask", 0x05, 0x15, 0x202, 0x0F, 0xFF, 0, 0, 0x8507, 0x207, 6, true},
    {"the write mask", 0x50, 0xFF, 0x207, 0xFF, 0x0F, 0, 0, 0x1E01, 0x207, 0x5F, true},
    {"depth fails: the depth-fail operation", 5, 0, 0x207, 0xFF, 0xFF, 0, 0x150A, 0x1E01, 0x200,
     0xFA, false},
    {"less: reference below the buffer", 9, 3, 0x201, 0xFF, 0xFF, 0x1E00, 0x1E00, 0x1E01, 0x207, 3,
     true},
};

TEST_F(DepthStencil, EachStencilFunctionAndOperationLeavesItsValue) {
  for (const StencilCase& c : kStencilCases) {
    SCOPED_TRACE(c.name);
    Reset(0.5f, c.cleared);
    gpu::State s = DrawState(target_, depth_);
    s.Method(0x30C) = 1;
    s.Method(0x354) = c.depth_function;
    // With depth writes off the depth stays at 0.5 even when the rectangle at 0.25 passes, so the
    // last check can show that stencil writes leave the upper 24 bits alone.
    s.Method(0x35C) = 0;
    s.Method(0x370) = 1;
    s.Method(0x364) = c.function;
    s.Method(0x368) = c.reference;
    s.Method(0x36C) = c.read_mask;
    s.Method(0x360) = c.write_mask;
    // The fail operation goes in through a render state, unlike the other two, which are methods.
    s.render_states[145] = c.fail;
    s.Method(0x374) = c.depth_fail;
    s.Method(0x378) = c.pass;
    Rectangle(s, 0, 0, 4, 4, kDrawn, 0.25f);
    Draw(s);
    uint32_t color, word;
    Read(color, word);
    EXPECT_EQ(color, c.drawn ? kDrawn : kCleared);
    EXPECT_EQ(word & 0xFF, c.want) << std::hex << word;
    EXPECT_LE(Distance(word >> 8, 0x800000), 1) << std::hex << word;
  }
}

}  // namespace
}  // namespace d3d12_device_test
