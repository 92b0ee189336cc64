// What a frame capture writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/gpu/d3d12/logic/capture_text.h"

namespace {

using namespace gpu::d3d12;

// Checks the text and bytes a frame capture produces: the bitmap header, the output folder, the
// details listed for small draws and the one-line draw summary. The functions under test take
// plain values and structures, so no graphics device is needed. DrawTextTest prepares one vertex
// stream and empty state, and each of its tests fills in only what its text should show. Header
// fields are copied out with memcpy because several start at offsets that are not multiples of
// four.
uint32_t U32(const std::array<uint8_t, 54>& h, size_t at) {
  uint32_t v;
  std::memcpy(&v, &h[at], 4);
  return v;
}

TEST(Capture, PictureHeader) {
  const auto h = BmpHeader(3, 2);
  EXPECT_EQ(h[0], 'B');
  EXPECT_EQ(h[1], 'M');
  // 3 x 2 pixels of 4 bytes make 24 bytes, following the 54 bytes of header.
  EXPECT_EQ(U32(h, 2), 54u + 24u);
  EXPECT_EQ(U32(h, 6), 0u);
  EXPECT_EQ(U32(h, 10), 54u);
  EXPECT_EQ(U32(h, 14), 40u);
  EXPECT_EQ(U32(h, 18), 3u);
  EXPECT_EQ(static_cast<int32_t>(U32(h, 22)), -2) << "rows top-down";
  EXPECT_EQ(h[26], 1);
  EXPECT_EQ(h[28], 32);
  EXPECT_EQ(U32(h, 30), 0u);
  EXPECT_EQ(U32(h, 34), 24u);
  for (size_t i = 38; i < 54; ++i) EXPECT_EQ(h[i], 0);
}

TEST(Capture, TheFolderIsReadOnceAndRelativeToTheProgram) {
  ::setenv("TARNWICK_CAPTURE_DIR", "caps", 1);
  // The first call fixes the folder for the whole process, so no earlier code in the process may
  // ask for it. The second setenv is there to show that later changes are ignored.
  EXPECT_EQ(CaptureDir(), std::filesystem::path("caps"));
  ::setenv("TARNWICK_CAPTURE_DIR", "elsewhere", 1);
  EXPECT_EQ(CaptureDir(), std::filesystem::path("caps"));
  // Hour, minute and second are padded to two digits each, so 9, 5, 7 becomes 090507. A relative
  // folder is joined to the program's, while an absolute one replaces it.
  const auto folder = CaptureFolder("/opt/game", CaptureDir(), 9, 5, 7);
  EXPECT_EQ(folder, std::filesystem::path("/opt/game/caps/090507"));
  EXPECT_EQ(CaptureFolder("/opt/game", "/tmp/abs", 23, 59, 0),
            std::filesystem::path("/tmp/abs/235900"));
}

struct DrawTextTest : ::testing::Test {
  gpu::State state;
  gpu::Assembled assembled;
  gpu::DrawConstants constants{};
  std::vector<float> data;
  void SetUp() override {
    // Register 0 fed from a stream of four floats per vertex.
    for (int i = 0; i < 8 * 4; ++i) data.push_back(static_cast<float>(i));
    assembled.input_mask = 1;
    assembled.elements[0] = {2, 0, 0};
    // The stream points into data without copying it, so data must not grow afterwards. Its 32
    // floats are 128 bytes, or eight vertices at a stride of 16.
    assembled.streams[0] = {reinterpret_cast<const uint8_t*>(data.data()),
                            static_cast<uint32_t>(data.size() * 4), 16};
    assembled.vertices = 8;
  }
};

TEST_F(DrawTextTest, SmallDrawsListVerticesNonZeroConstantsAndPixelConstants) {
  state.constants[0] = {1, 2, 3, 4};
  state.constants[100] = {0, 0, 0.5f, 0};
  // Index 17 is the last of eighteen, so its value in the text shows that the list runs to the
  // end.
  constants.pc[17][3] = 1.0f;
  const std::string text = SmallDrawDetails(state, assembled, 4, constants);
  EXPECT_NE(text.find("\n     verts [ 0 1 2 3 ] [ 4 5 6 7 ] [ 8 9 10 11 ] [ 12 13 14 15 ]"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("[ 16"), std::string::npos) << "only the first four vertices";
  // Constants are printed with their index less 96, so slot 0 appears as c-96 and slot 100 as c4.
  EXPECT_NE(text.find("\n     c-96 1 2 3 4"), std::string::npos) << text;
  EXPECT_NE(text.find("\n     c4 0 0 0.5 0"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n     c-95"), std::string::npos) << "all-zero constants are left out";
  EXPECT_NE(text.find("\n     pc (0.000 0.000 0.000 0.000)"), std::string::npos);
  EXPECT_NE(text.find("(0.000 0.000 0.000 1.000)"), std::string::npos)
      << "eighteen pixel constants";
  // Six vertices is the largest count that still gets details.
  EXPECT_EQ(SmallDrawDetails(state, assembled, 6, constants).empty(), false);
  EXPECT_TRUE(SmallDrawDetails(state, assembled, 7, constants).empty())
      << "a draw of 7 has no details";
}

TEST_F(DrawTextTest, TheDrawLine) {
  PsoKey key{};
  key.blend = 1;
  key.src = 0x302;
  key.dst = 0x303;
  key.depth_enable = 1;
  key.depth_func = 0x203;
  key.write_mask = 0xF;  // not on the line: "cw" is the front-face winding
  key.front_ccw = 1;
  state.vs_handle = 0x142;
  constants.pc[0][0] = 0.25f;
  StageNote notes[4];
  // Only stage 1 is filled in, and the expected line has a single texture part, t1. The format
  // 0x0C is printed in hexadecimal without padding, as C.
  notes[1] = {true, 0x00123000, 0x0C, 64, 32, false, true};
  // The draw number is padded to four digits and the handles to eight hexadecimal digits, while
  // the blend factors and depth function are bare hexadecimal.
  const std::string line = DrawLine(7, state, 0x00200000, 0, 5, 6, key, constants, notes);
  EXPECT_EQ(line,
            "0007 draw rt 00200000 ds 00000000 prim 5 count 6 vs 00000142 ps 00000000 blend 1 302 "
            "303 zen 1 203 "
            "zwrite 0 zbias 0 0.00 cull 0 cw 1 c0 0.250 0.000 0.000 0.000 | t1 00123000 fmt C "
            "64x32 unbound");
}

}  // namespace
