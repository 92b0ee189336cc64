#include "tests/game-overlay/drawing_fixture.h"

#include <cstdio>
#include <numbers>

#include "runtime/cpu/x87.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "tests/fixtures/rotation_cases.h"

namespace overlay_test {

void Record(X86Context& ctx, const char* name, int args);

std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}
std::vector<Drawn>& Draws() {
  static std::vector<Drawn> s_draws;
  return s_draws;
}
uint32_t References(uint32_t resource) {
  return guest::Read32(resource) & 0xFFFF;
}
// Three rows of four floats with the translation in the fourth column, here 100, 50 and 7.
// Something placed at x 20 therefore appears at x 120.
std::array<float, 12> g_view_matrix = {1, 0, 0, 100, 0, 1, 0, 50, 0, 0, 1, 7};
float g_far = 1000.0f;
std::array<float, 12> g_uploaded{};

void Record(X86Context& ctx, const char* name, int args) {
  std::string text = std::string(name) + "(";
  // One argument needs at most a comma, eight hex digits and a terminator, so 16 bytes suffice.
  // Arguments 1 and 0xFF give "name(1,FF)", and a count of zero gives "name()".
  for (int i = 0; i < args; ++i) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%s%X", i ? "," : "", guest::Arg(ctx, i));
    text += hex;
  }
  Calls().push_back(text + ")");
}

namespace {

void Draw(X86Context& ctx, uint8_t*) {
  Drawn d{guest::Arg(ctx, 0), {}};
  EXPECT_EQ(guest::Arg(ctx, 3), kVertexBytes);
  // Vertices are copied out now, because the guest memory behind them is reused once the frame is
  // rewound. The stride is the fixed vertex size; the check above makes a differing stride
  // argument fail the test.
  for (uint32_t i = 0; i < guest::Arg(ctx, 1); ++i) {
    Vertex v;
    guest::ReadBytes(guest::Arg(ctx, 2) + kVertexBytes * i, &v, sizeof v);
    d.vertices.push_back(v);
  }
  Draws().push_back(d);
  guest::Return(ctx, 16);
}

}  // namespace

void DrawingTest::SetUp() {
  OverlayTest::SetUp();
  Calls().clear();
  Draws().clear();
  d3d::g_state = {};
  guest::Write32(kD3dDirty, 0);  // the device's dirty word outlives a test
  // So do its bound textures and palettes: a page bound again would not be
  // referenced again.
  guest::Fill(d3d::guest_data::kTextures, 0, 4 * 4 * 2);
  MakePool();
  CallCdecl(sub_000B2DB0, {kRegistry, 16});
  WriteTable(kBlendCases,
             {kBlendBodies[0], kBlendBodies[1], kBlendBodies[2], kBlendBodies[3], kBlendBodies[4]});
  // The byte table starts at mode 1. Modes 1 to 5 take cases 0 to 4 and modes 6 to 15 share case
  // 3, so mode 7 runs the body at 0xB2AFF.
  for (uint32_t m = 1; m <= 15; ++m) guest::Write8(kBlendBytes + m - 1, m <= 5 ? m - 1 : 3);
  WriteTable(kPassCases,
             {kPassBodies[0], kPassBodies[1], kPassBodies[2], kPassBodies[3], kPassBodies[4]});
  WriteFloats(kZero, {0.0f});
  WriteFloats(kOne, {1.0f});
  WriteFloats(kHalf, {0.5f});
  WriteFloats(kAngleUnit, {static_cast<float>(std::numbers::pi / 180)});
  WriteFloats(kScreenU, {640.0f});
  WriteFloats(kScreenV, {480.0f});
  WriteFloats(kDepthBias, {10.0f});
  for (char c : {'x', 'X'}) guest::Write8(0x32BF8 + c, 0);  // the maths' axis cases
  for (char c : {'y', 'Y'}) guest::Write8(0x32BF8 + c, 1);
  for (char c : {'z', 'Z'}) guest::Write8(0x32BF8 + c, 2);
  fixtures::WriteRotationCases();
  RegisterGuest(kDrawUserMemory, Draw);
}

uint32_t DrawingTest::MakeBundle(uint32_t pages, uint32_t textures, uint32_t format, uint16_t width,
                                 uint16_t height) {
  const uint32_t bundle = Alloc(4 + 4 * pages);
  guest::Write32(bundle, pages);
  for (uint32_t p = 0; p < pages; ++p) {
    // A page is a 24-byte header, the 20-byte textures and two 12-byte palettes: 68 bytes for one
    // texture.
    const uint32_t bytes = 24 + 20 * textures + 12 * 2;
    const uint32_t page = Alloc(bytes);
    guest::Fill(page, 0, bytes);
    guest::Write32(page, textures);
    guest::Write16(page + 12, width);
    guest::Write16(page + 16, height);
    guest::Write8(page + 24 + 13, static_cast<uint8_t>(format));
    guest::Write32(bundle + 4 + 4 * p, page);
  }
  return bundle;
}

void DrawingTest::WriteListOpTables() {
  for (uint32_t i = 0; i < std::size(kOpBodies); ++i)
    guest::Write32(kListOpCases + 4 * i, kOpBodies[i]);
  for (uint32_t op = 0; op < 160; ++op) {
    uint32_t c = kSkipCase;
    if (op == 0) c = kEndCase;
    // Cases 27 and 28 are the skip and end cases, so the numbering jumps over them: op 155 is case
    // 26, op 156 is case 29.
    if (op >= 129 && op <= 155) c = op - 129;
    if (op >= 156) c = op - 156 + 29;
    guest::Write8(kListOpBytes + op, static_cast<uint8_t>(c));
  }
}

std::vector<std::string> DrawingTest::CallsOf(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& c : Calls()) {
    // Matches at the start of the text alone, so "group" also finds "group layers(...)" while
    // "group(" does not.
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  }
  return out;
}

}  // namespace overlay_test

// The renderer's routines the overlay calls, recorded.
#define RECORDING(ADDR, NAME, ARGS)                       \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    overlay_test::Record(ctx, NAME, ARGS);                \
    guest::Return(ctx);                                   \
  }
RECORDING(000353E0, "colour write", 1)
RECORDING(000353B0, "alpha write", 1)
RECORDING(00035410, "blending", 4)
RECORDING(000354A0, "depth", 3)
RECORDING(000354E0, "alpha test", 5)
RECORDING(00035380, "35380", 1)
RECORDING(00035750, "combiner", 2)
RECORDING(00035530, "state 147", 1)
RECORDING(000DCE30, "vertex shader", 1)
RECORDING(00034D60, "projection", 1)
RECORDING(00034D80, "viewport", 1)

extern "C" void sub_00014600(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "view matrix", 1);
  // The view's address is logged and the destination, the second argument, is not; 48 bytes are
  // the twelve floats.
  guest::WriteBytes(guest::Arg(ctx, 1), overlay_test::g_view_matrix.data(), 48);
  guest::Return(ctx);
}
extern "C" void sub_00013400(X86Context& ctx, uint8_t*) {
  x87::Push(ctx, overlay_test::g_far);
  guest::Return(ctx);
}
extern "C" void sub_00035360(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "upload", 0);
  EXPECT_EQ(guest::Arg(ctx, 1), 0u);
  guest::ReadBytes(guest::Arg(ctx, 0), overlay_test::g_uploaded.data(), 48);
  guest::Return(ctx);
}
// Writes 0.25 as the depth and answers its address, as the projection does.
extern "C" void sub_000351B0(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "project", 9);
  guest::WriteF32(guest::Arg(ctx, 8), 0.25f);
  ctx.eax = guest::Arg(ctx, 8);
  guest::Return(ctx);
}
