// The render-state wrappers, the viewport and projection caches, the
// constant uploads and the depth read, seen through the captured state and
// the library's shadow words.
#include <gmock/gmock.h>

#include <bit>

#include "tests/game-render-device/render_fixture.h"

using namespace render_test;
using namespace game::render_device;
using guest::F;

namespace {

class WrappersTest : public RenderTest {};

using Vec4 = gpu::Vec4;

// Conversion cuts toward zero, so -3.9 is stored as -3 and not -4. The cache keeps the signed
// word, but reading it back treats that word as unsigned: -3 becomes 4294967293, which rounds to
// 4294967296 as a float.
TEST_F(WrappersTest, ViewportCacheTruncatesAndReportsNegativesUnsigned) {
  CallCdecl(sub_00034D10, {F(10.7f), F(-3.9f), F(640.2f), F(480.9f), F(0.0f), F(1.0f)});
  EXPECT_EQ(guest::Read32(kViewportCache), 10u);
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(kViewportCache + 4)), -3);
  EXPECT_EQ(guest::Read32(kViewportCache + 8), 640u);
  EXPECT_EQ(guest::Read32(kViewportCache + 12), 480u);
  EXPECT_EQ(guest::ReadF32(kViewportCache + 16), 0.0f);
  EXPECT_EQ(guest::ReadF32(kViewportCache + 20), 1.0f);
  // The device viewport is not touched.
  EXPECT_EQ(state().viewport.width, 640u);
  EXPECT_EQ(state().viewport.x, 0u);

  const uint32_t out = Data(24);
  EXPECT_EQ(CallCdecl(sub_00034D80, {out}), out);
  EXPECT_EQ(guest::ReadF32(out), 10.0f);
  EXPECT_EQ(guest::ReadF32(out + 4), static_cast<float>(-3.0 + 4294967296.0));
  EXPECT_EQ(guest::ReadF32(out + 8), 640.0f);
  EXPECT_EQ(guest::ReadF32(out + 12), 480.0f);
  EXPECT_EQ(guest::ReadF32(out + 20), 1.0f);
}

TEST_F(WrappersTest, ProjectionTermsByKindAndEveryKindUploaded) {
  const uint32_t m = Data(64);
  for (int i = 0; i < 16; ++i) guest::WriteF32(m + 4 * i, static_cast<float>(i + 1));
  struct Case {
    uint32_t kind;
    std::vector<float> terms;
  };
  // The matrix holds i + 1 at element i, so a term tells its element. Kind 0 takes elements 0, 2,
  // 5, 6, 10 and 11, kind 1 takes 0, 3, 5, 7, 10 and 11; the first of the seven words is the kind
  // itself.
  const Case cases[] = {{0, {0, 1, 3, 6, 7, 11, 12}}, {1, {1, 1, 4, 6, 8, 11, 12}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CallCdecl(sub_000352E0, {m, c.kind});
    for (int i = 0; i < 7; ++i) EXPECT_EQ(guest::ReadF32(kProjectionCache + 4 * i), c.terms[i]);
    const uint32_t copy = Data(28);
    CallCdecl(sub_00034D60, {copy});
    EXPECT_EQ(guest::ReadF32(copy + 8), c.terms[2]);
  }
  // Kind 2: registers 184..187 still loaded, the cache left as kind 1 made it.
  WriteFloats(m, {99.0f});
  // With element 0 now 99, register 184 proves a fresh upload, while a cache rewritten by kind 2
  // would show 99 in place of 1.
  CallCdecl(sub_000352E0, {m, 2});
  EXPECT_EQ(guest::ReadF32(kProjectionCache + 4), 1.0f);
  EXPECT_EQ(Constant(184), (Vec4{99, 2, 3, 4}));
  EXPECT_EQ(Constant(187), (Vec4{13, 14, 15, 16}));
  EXPECT_EQ(Constant(188), (Vec4{0, 0, 0, 0}));
}

TEST_F(WrappersTest, BlendModesAndTheirFactors) {
  // Plants the factors that modes 0 and 1 must leave in place. The order of the cases matters:
  // after mode 5 those two would find 0x304 and 0x305 instead.
  CallCdecl(sub_00035410, {2, 0x302, 0x303, 0});
  struct Case {
    uint32_t mode;
    uint32_t enable, state150, source, dest;
  };
  // Modes 0 and 1 keep the factors of the last mode that wrote them.
  const Case cases[] = {{0, 0, 0, 0x302, 0x303},
                        {1, 0, 7, 0x302, 0x303},
                        {5, 1, 0, 0x304, 0x305},
                        {2, 1, 0, 0x304, 0x305}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // New factors and a 7 are offered in all four cases; mode 1 is the one that lets the 7 through
    // to state 150, and there blending stays off.
    CallCdecl(sub_00035410, {c.mode, 0x304, 0x305, 7});
    EXPECT_EQ(state().Method(0x304), c.enable);
    EXPECT_EQ(Shadow(59), c.enable);
    EXPECT_EQ(state().render_states[150], c.state150);
    EXPECT_EQ(state().Method(0x344), c.source);
    EXPECT_EQ(state().Method(0x348), c.dest);
    EXPECT_EQ(Shadow(62), c.source);
    EXPECT_EQ(Shadow(63), c.dest);
  }
}

// The fog routine's four bodies, in code order, for modes 2..7.
constexpr uint32_t kFogLinear = 0x35580, kFogExp = 0x355A0, kFogExp2 = 0x355C0, kFogOff = 0x355E0;

TEST_F(WrappersTest, FogModesAndTheColourInChipOrder) {
  // Entry n serves mode n + 2, so mode 6 takes entry 4, the linear body. Modes 0, 1 and 8 have no
  // entry and must act like the off body.
  WriteTable(0x3564C, {kFogLinear, kFogExp, kFogExp2, kFogOff, kFogLinear, kFogExp});
  struct Case {
    uint32_t mode;
    uint32_t enable, table;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {8, 0, 0}, {2, 1, 3}, {3, 1, 1},
                        {4, 1, 2}, {5, 0, 0}, {6, 1, 3}, {7, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    guest::Write32(d3d::guest_data::kDirtyFlags, 0);
    CallCdecl(sub_00035540, {c.mode, F(10.0f), F(4.0f), 0, 0, 0x11223344});
    EXPECT_EQ(Shadow(92), c.enable);
    EXPECT_EQ(Shadow(93), c.table);
    EXPECT_EQ(guest::Read32(d3d::guest_data::kDirtyFlags), 0x2000u);
    // The second and last bytes change places and the others stay: 0x11223344 becomes 0x11443322.
    EXPECT_EQ(state().render_states[138], 0x11443322u);
    if (c.table == 3) {
      EXPECT_EQ(guest::ReadF32(d3d::guest_data::RenderShadow(94)), 10.0f);
      EXPECT_EQ(guest::ReadF32(d3d::guest_data::RenderShadow(95)), 4.0f);
    } else if (c.enable) {
      EXPECT_EQ(guest::ReadF32(d3d::guest_data::RenderShadow(96)), 0.25f);
    }
  }
}

TEST_F(WrappersTest, FogTableEntryOutsideTheRoutineTraps) {
  WriteTable(0x3564C, {kFogLinear, 0x12345, kFogExp2, kFogOff, kFogLinear, kFogExp});
  // Mode 3 picks entry 1, the planted 0x12345. The empty pattern accepts whatever the dying child
  // process prints, so the log check below is what ties the death to the fog table.
  EXPECT_DEATH(CallCdecl(sub_00035540, {3, 0, 0, 0, 0, 0}), "");
  EXPECT_THAT(harness::LogText(), testing::HasSubstr("fog modes"));
}

TEST_F(WrappersTest, ConstantShapesSendTheirRegisterCounts) {
  const uint32_t data = Data(16 * 8);
  for (int i = 0; i < 32; ++i) guest::WriteF32(data + 4 * i, static_cast<float>(i + 1));
  struct Case {
    int32_t shape;
    uint32_t registers;
  };
  // The count is 3 minus the shape: -1 gives 4, 3 gives 0 and sends nothing, and -2 gives 5.
  const Case cases[] = {{-1, 4}, {2, 1}, {0, 3}, {1, 2}, {3, 0}, {-2, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    d3d::g_state.constants = {};
    // The routine adds 96, so -90 lands on register 6. Eight registers are then compared, more
    // than the largest count of 5, to catch an upload that runs on.
    CallCdecl(sub_00035670, {data, static_cast<uint32_t>(-90), static_cast<uint32_t>(c.shape)});
    for (uint32_t r = 0; r < 8; ++r) {
      const Vec4 expected = r < c.registers
                                ? Vec4{4.0f * r + 1, 4.0f * r + 2, 4.0f * r + 3, 4.0f * r + 4}
                                : Vec4{0, 0, 0, 0};
      EXPECT_EQ(Constant(6 + r), expected) << r;
    }
  }
  // The matrix uploads: biased and not.
  d3d::g_state.constants = {};
  CallCdecl(sub_00035360, {data, 0});
  // This upload takes the register as given, without the 96, and data + 16 skips the first four
  // floats, so register 10 starts with 5.
  CallCdecl(sub_000356B0, {data + 16, 10});
  EXPECT_EQ(Constant(96), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(Constant(98), (Vec4{9, 10, 11, 12}));
  EXPECT_EQ(Constant(99), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(Constant(10), (Vec4{5, 6, 7, 8}));
  EXPECT_EQ(Constant(12), (Vec4{13, 14, 15, 16}));
}

TEST_F(WrappersTest, ConstantUploadStopsAtTheLastRegister) {
  const uint32_t data = Data(16 * 4);
  WriteFloats(data, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});
  // 94 + 96 = 190, so three registers would be 190 to 192. The third row has no register, since
  // 191 is the last, and must be dropped.
  CallCdecl(sub_00035360, {data, 94});
  EXPECT_EQ(Constant(190), (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(Constant(191), (Vec4{2, 2, 2, 2}));
}

// The colour routine's six bodies, in code order.
constexpr uint32_t kColourBodies[] = {0x35780, 0x357A0, 0x357C0, 0x357E0, 0x35800, 0x35820};

TEST_F(WrappersTest, ColourRegistersKeepTheirUntouchedParts) {
  WriteTable(0x35920, {kColourBodies[0], kColourBodies[1], kColourBodies[2], kColourBodies[3],
                       kColourBodies[4], kColourBodies[5]});
  const float k = kByteToUnitValue;
  // The lowest byte becomes the first component: 0xFF336699 gives 0x99, 0x66, 0x33 and then the
  // top byte as alpha.
  CallCdecl(sub_00035750, {2, 0xFF336699});  // first colour, all
  EXPECT_EQ(Constant(79), (Vec4{0x99 * k, 0x66 * k, 0x33 * k, 0xFF * k}));
  CallCdecl(sub_00035750, {1, 0x10000000});  // first colour, alpha
  EXPECT_EQ(Constant(79), (Vec4{0x99 * k, 0x66 * k, 0x33 * k, 0x10 * k}));
  CallCdecl(sub_00035750, {3, 0xFF010203});  // second colour, RGB
  EXPECT_EQ(Constant(80), (Vec4{3 * k, 2 * k, 1 * k, 0}));
  EXPECT_EQ(guest::ReadF32(kColourCache + 16), 3 * k);

  for (uint32_t mode : {6u, 0xFFFFFFFFu}) {
    // Modes 6 and 0xFFFFFFFF fall outside the six table entries. With the registers cleared first,
    // a resend of the cached colours would show, and the last check shows that the cache was not
    // rewritten either.
    d3d::g_state.constants = {};
    CallCdecl(sub_00035750, {mode, 0xFFFFFFFF});
    EXPECT_EQ(Constant(79), (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(Constant(80), (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(guest::ReadF32(kColourCache), 0x99 * k);
  }
}

TEST_F(WrappersTest, ChipMethodWritesEqualTheirShadowWords) {
  guest::Write32(d3d::guest_data::RenderShadow(67), 0x01000000);
  // Colour off leaves the lower three bytes 0 and keeps the top one from the shadow word. Below,
  // sub_000353B0 does the reverse: its 0 clears the top byte and leaves 0x00010101. Both calls
  // therefore have to start from shadow 67.
  CallCdecl(sub_000353E0, {0x100});  // the low byte decides: colour off
  EXPECT_EQ(state().Method(0x358), 0x01000000u);
  CallCdecl(sub_000353E0, {1});
  CallCdecl(sub_000353B0, {0});
  EXPECT_EQ(state().Method(0x358), 0x00010101u);
  CallCdecl(sub_000354A0, {1, 0x203, 0x101});
  CallCdecl(sub_000354E0, {0x204, 0x180, 0, 0, 0});
  CallCdecl(sub_00035730, {1});
  struct Pair {
    uint32_t method, shadow, value;
  };
  const Pair pairs[] = {{0x358, 67, 0x00010101}, {0x354, 57, 0x203}, {0x35C, 64, 1}, {0x300, 60, 1},
                        {0x33C, 58, 0x204},      {0x340, 61, 0x80},  {0x310, 65, 1}};
  for (const Pair& p : pairs) {
    EXPECT_EQ(state().Method(p.method), p.value) << std::hex << p.method;
    EXPECT_EQ(Shadow(p.shadow), p.value) << std::hex << p.method;
  }
  EXPECT_EQ(state().render_states[143], 1u);
}

TEST_F(WrappersTest, OneValueStatesAndDirtyShadows) {
  // Bit 0x1 is set beforehand to prove that the wrappers add their flags to what is there: 0x1 |
  // 0x3100 = 0x3101.
  guest::Write32(d3d::guest_data::kDirtyFlags, 0x1);
  CallCdecl(sub_00035530, {2});
  CallCdecl(sub_000356C0, {0x108, 0});
  CallCdecl(sub_000356F0, {4, 0});
  CallCdecl(sub_00035380, {0x302});
  EXPECT_EQ(state().render_states[147], 2u);
  EXPECT_EQ(std::bit_cast<float>(state().render_states[157]), 8 * kByteScaleValue);
  EXPECT_EQ(guest::ReadF32(d3d::guest_data::RenderShadow(116)), 4 * kByteScaleValue);
  EXPECT_EQ(Shadow(103), 1u);
  EXPECT_EQ(guest::Read32(d3d::guest_data::kDirtyFlags), 0x3101u);
  CallCdecl(sub_00035380, {3});
  EXPECT_EQ(Shadow(103), 0u);
}

TEST_F(WrappersTest, PointProjectionForBothRecords) {
  // Translation by (1, 2, -4): the point (0, 0, 0) lands at (1, 2, -4).
  const uint32_t m = Data(48);
  WriteFloats(m, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, -4});
  const uint32_t viewport = Data(24);
  WriteFloats(viewport, {10, 20, 640, 480, 0, 1});
  const uint32_t outs = Data(12);

  const uint32_t perspective = Data(28);
  // The record has the layout of the projection cache: the kind, then scale and offset pairs for
  // x, y and z. The perspective kind multiplies the x and y offsets by z, so x gives 1 * 2 + -4 *
  // 0.5 = 0; the orthographic kind below just adds them.
  WriteFloats(perspective, {0.0f, 2.0f, 0.5f, 3.0f, 0.25f, 0.5f, 1.0f});
  EXPECT_EQ(CallCdecl(sub_000351B0,
                      {F(0), F(0), F(0), m, perspective, viewport, outs, outs + 4, outs + 8}),
            outs + 8);
  // sx = 2 - 2 = 0, sy = 6 - 1 = 5, sz = -2 + 1 = -1, w = -1 / -4 = 0.25.
  EXPECT_FLOAT_EQ(guest::ReadF32(outs), (0 * 0.25f + 1) * 640 * 0.5f + 10);
  EXPECT_FLOAT_EQ(guest::ReadF32(outs + 4), (0.5f - 5 * 0.25f * 0.5f) * 480 + 20);
  EXPECT_FLOAT_EQ(guest::ReadF32(outs + 8), -0.25f);

  const uint32_t ortho = Data(28);
  WriteFloats(ortho, {1.0f, 0.5f, 0.25f, 0.5f, -0.5f, 2.0f, 1.0f});
  CallCdecl(sub_000351B0, {F(0), F(0), F(0), m, ortho, viewport, outs, outs + 4, outs + 8});
  // sx = 0.5 + 0.25, sy = 1 - 0.5, sz = -8 + 1, w = 1.
  EXPECT_FLOAT_EQ(guest::ReadF32(outs), (0.75f + 1) * 640 * 0.5f + 10);
  EXPECT_FLOAT_EQ(guest::ReadF32(outs + 4), (0.5f - 0.5f * 0.5f) * 480 + 20);
  EXPECT_FLOAT_EQ(guest::ReadF32(outs + 8), -7.0f);
}

TEST_F(WrappersTest, DepthReadSyncsTheSurfaceAndAnswersFarOutsideIt) {
  UseRecordingBackend();
  // A linear 64 x 8 depth surface with a pitch of 256 bytes.
  const uint32_t bits = Data(256 * 8);
  const uint32_t surface = Data(20);
  // The last word packs width - 1, height - 1 and pitch / 64 - 1: its 3 stands for 4 * 64 = 256
  // bytes.
  WriteTable(surface, {0x40001, bits, 0, 0x2A << 8, 63 | (7 << 12) | (3u << 24)});
  guest::Write32(kDepthSurface, surface);
  // Column 5 of row 3 lies at 3 * 256 + 4 * 5 = 788. The read drops the low byte of 0x12345678 and
  // leaves 24 bits of depth.
  guest::Write32(bits + 3 * 256 + 4 * 5, 0x12345678);
  const uint32_t out = Data(4);

  EXPECT_EQ(CallCdecl(sub_00035940, {0x10005, 0x70003, out}), out);  // low halves only
  EXPECT_EQ(guest::Read32(out), 0x123456u);
  ASSERT_FALSE(BackendCalls().empty());
  char sync[64];
  std::snprintf(sync, sizeof sync, "Sync %08X %u", bits, 256 * 8);
  EXPECT_EQ(BackendCalls().front(), sync);

  for (auto [x, y] : {std::pair{64u, 0u}, std::pair{0u, 8u}, std::pair{0xFFFFu, 0xFFFFu}}) {
    // Zeroed first, so that 0xFFFFFF, the largest 24-bit value, must have been written by this
    // call. 64 and 8 are the first column and row outside the surface.
    guest::Write32(out, 0);
    CallCdecl(sub_00035940, {x, y, out});
    EXPECT_EQ(guest::Read32(out), 0xFFFFFFu) << x << "," << y;
  }
}

}  // namespace
