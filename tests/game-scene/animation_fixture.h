// Animated scene trees on the scene fixture: the value-node, value-track,
// deferred-draw and texture-view pools registered as the engine does, the
// image tables of the tracks written in the routines' order, a recording
// value callback, and recording stand-ins for the neighbours (controllers,
// draw lists, lights, camera views). Every pool this
// layer owns must be empty again when a test ends.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "game/model/model.h"
#include "game/pools/fixed_pool.h"
#include "game/render_device/camera_view.h"
#include "game/scene/animated_values.h"
#include "game/scene/node_draw.h"
#include "game/scene/scene_walks.h"
#include "game/scene/texture_views.h"
#include "tests/game-scene/scene_fixture.h"
#include "tests/harness/stand_ins.h"

namespace scene_test {

namespace values = game::scene::values;
namespace walks = game::scene::walks;
namespace draw = game::scene::draw;

// One call of the value callback.
struct Emitted {
  uint32_t context, channel;
  float value;
  bool operator==(const Emitted&) const = default;
};
inline std::vector<Emitted>& Emits() {
  static std::vector<Emitted> s_emits;
  return s_emits;
}
inline void PrintTo(const Emitted& e, std::ostream* os) {
  *os << "{" << e.context << ", " << e.channel << ", " << e.value << "}";
}

constexpr uint32_t kRecorder = 0x13B400;  // the value callback of the tests
constexpr uint32_t kFakeView = 0x13B500;  // a CameraView whose +84 the tests fill
constexpr uint32_t kNoCurrentView = 0xFFFFFFFF;

// Shapes by mode: 1 linear, 2 step, 3 and 4 Hermite, 5 linear, 6 hold.
// Commands: 1, 2 key, 3 key shifting tangent, 4 key and tangent, 5 tangent
// only, 6 key with deferred mode.
constexpr uint32_t kStepTable[] = {0x15F60, 0x15EC3, 0x15EE7, 0x15EC3, 0x15ECE, 0x15EE7, 0x15F2E};

// Neighbours whose calls are written down as "name(arguments)": routines
// stood in for by name, and class slots the tests place at their own
// addresses.
struct Fake {
  uint32_t routine;  // 0 for a slot at `address`
  uint32_t address;
  const char* name;
  int args;
};
inline constexpr Fake kFakes[] = {
    {0x154C0, 0, "bind data", 3},
    {0x15520, 0, "restart list", 3},
    {0x1C660, 0, "meshes", 1},
    {0x1AA60, 0, "model", 1},
    {0x1DB10, 0, "bind controllers", 2},
    {0x1DA70, 0, "controllers", 1},
    {0x1DAA0, 0, "restart controllers", 3},
    {0x19A90, 0, "lights", 1},
    {0x1CD00, 0, "mesh globals", 2},
    {0x155D0, 0, "draw", 4},
    {0x1A7A0, 0, "owner lights", 1},
    {0x19FC0, 0, "upload lights", 1},
    {0x13520, 0, "view rectangle", 5},
    {0x13470, 0, "view clip", 5},
    {0x24E70, 0, "free block", 1},
    {0x24E30, 0, "delete material", 1},
    {0x1B290, 0, "model list", 1},
    {0, 0x13B810, "release view", 1},
    {0, 0x13B814, "delete view", 1},
};
template <size_t I>
void Record(X86Context& ctx, uint8_t*) {
  std::string line = std::string(kFakes[I].name) + "(";
  for (int i = 0; i < kFakes[I].args; ++i) line += (i ? "," : "") + Hex(guest::Arg(ctx, i));
  Calls().push_back(line + ")");
  guest::Return(ctx);
}

class AnimationTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Emits().clear();
    CurrentView() = 0;
    CallCdecl(sub_00011000);
    CallCdecl(sub_00015840);
    CallCdecl(sub_000147F0);
    CallCdecl(sub_0001EAD0);
    WriteTrackTables();
    ResetQueue();
    InstallRecorders();
    // Value nodes go back to their pool with the scene nodes that own them.
    harness::StandIn(0x119C0, nullptr);
    WriteFloats(kFakeView + walks::kViewMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  }

  void TearDown() override {
    for (const uint32_t pool : {values::kNodePool, values::kTrackPool, draw::kDeferredPool,
                                kMatrixRecordPool, game::scene::texture_view::kPool}) {
      EXPECT_EQ(game::pools::Pool{pool}.in_use(), 0u) << "pool " << Hex(pool);
    }
    SceneTest::TearDown();
  }

  static void WriteTrackTables() {
    std::vector<uint32_t> steps(std::begin(kStepTable), std::end(kStepTable));
    for (uint32_t i = 0; i < steps.size(); ++i)
      guest::Write32(values::kStepCases + 4 * i, steps[i]);
    WriteTable(values::kCommandCases, {0x15CD0, 0x15CD8, 0x15CE0, 0x15CE8, 0x15CF0, 0x15D0E});
    WriteTable(values::kShapeCases, {0x15DA2, 0x15D7C, 0x15DF6, 0x15DF6, 0x15DA2, 0x15D60});
    WriteTable(values::kReaderCases, {0x15943, 0x1595C, 0x15975, 0x15999, 0x159BB});
    // Types 0x20 unsigned 8-bit, 0x40 signed 8-bit, 0x60 signed 16-bit, 0x80
    // the constant.
    guest::Write8(values::kReaderOfType + 0x00, 1);
    guest::Write8(values::kReaderOfType + 0x20, 0);
    guest::Write8(values::kReaderOfType + 0x40, 2);
    guest::Write8(values::kReaderOfType + 0x60, 4);
    // The property setter: id 4 sets translation x, every other id nothing.
    WriteTable(0x18538, {0x1852D, 0x18272});
    guest::Fill(0x18593, 0, 58);
    guest::Write8(0x18593 + 4, 1);
  }

  static void ResetQueue() {
    guest::Write32(draw::kTails, draw::kAllHead);
    guest::Write32(draw::kTails + 4, draw::kPass4Head);
    guest::Write32(draw::kTails + 8, draw::kPass2Head);
    for (const uint32_t w :
         {draw::kAllHead, draw::kPass4Head, draw::kPass4Count, draw::kPass2Head, draw::kPass2Count,
          draw::kDeferring, draw::kSorting, draw::kEventHook}) {
      guest::Write32(w, 0);
    }
  }

  // The view sub_000135D0 answers with (0: the fake view).
  static uint32_t& CurrentView() {
    static uint32_t s_view = 0;
    return s_view;
  }

  // For tests of code that runs the real controllers: the controller
  // routines run their own bodies again.
  static void RealControllers() {
    for (const uint32_t routine :
         {0x1DB10u, 0x1DA70u, 0x1DAA0u, 0x1E6C0u, 0x1E650u, 0x1E7F0u, 0x1D9F0u}) {
      harness::StandIn(routine, nullptr);
    }
  }

  static void InstallRecorders() {
    RegisterGuest(kRecorder, [](X86Context& ctx, uint8_t*) {
      Emits().push_back(
          {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::ReadF32(guest::Arg(ctx, 2))});
      guest::Return(ctx);
    });
    harness::StandIn(0x135D0, [](X86Context& ctx, uint8_t*) {
      ctx.eax = CurrentView() == kNoCurrentView ? 0 : (CurrentView() ? CurrentView() : kFakeView);
      guest::Return(ctx);
    });
    RegisterFakes(std::make_index_sequence<std::size(kFakes)>());
  }

  template <size_t... I>
  static void RegisterFakes(std::index_sequence<I...>) {
    ((kFakes[I].routine != 0 ? harness::StandIn(kFakes[I].routine, &Record<I>)
                             : RegisterGuest(kFakes[I].address, &Record<I>)),
     ...);
  }

  // A key stream in guest memory.
  uint32_t Stream(std::initializer_list<uint8_t> bytes) {
    const uint32_t at = Alloc(static_cast<uint32_t>(bytes.size()) + 4);
    uint32_t i = 0;
    for (const uint8_t b : bytes) guest::Write8(at + i++, b);
    return at;
  }
  static std::vector<uint8_t> Bytes(float f) {
    const uint32_t w = guest::F(f);
    return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
            static_cast<uint8_t>(w >> 24)};
  }
  uint32_t Stream(const std::vector<uint8_t>& bytes) {
    const uint32_t at = Alloc(static_cast<uint32_t>(bytes.size()) + 4);
    for (uint32_t i = 0; i < bytes.size(); ++i) guest::Write8(at + i, bytes[i]);
    return at;
  }

  // A ValueTrackTemplate over a stream of `length` bytes; raw float values.
  uint32_t TrackTemplate(uint32_t stream, uint32_t length, uint8_t channel = 7, float offset = 0,
                         uint32_t next = 0, uint8_t value_format = 0, uint8_t tangent_format = 0) {
    const uint32_t t = Alloc(20);
    guest::Write32(t + values::kTplNext, next);
    guest::Write32(t + values::kTplLength, length);
    guest::WriteF32(t + values::kTplOffset, offset);
    guest::Write8(t + values::kTplChannel, channel);
    guest::Write8(t + values::kTplValueFormat, value_format);
    guest::Write8(t + values::kTplTangentFormat, tangent_format);
    guest::Write32(t + values::kTplStream, stream);
    return t;
  }
  uint32_t NodeTemplate(uint32_t flags, float end, uint32_t tracks = 0, uint32_t key = 0) {
    const uint32_t t = Alloc(16);
    guest::Write32(t + values::kTplNodeFlags, flags);
    guest::WriteF32(t + values::kTplEnd, end);
    guest::Write32(t + values::kTplTracks, tracks);
    guest::Write32(t + values::kTplHeldKey, key);
    return t;
  }

  // The template of a linear segment from `from` to `to` over `frames`.
  uint32_t LinearTrackTemplate(float from, float to, uint8_t frames, uint8_t channel = 7,
                               float offset = 0) {
    std::vector<uint8_t> s = {0x11};  // command 1, twice
    for (const float v : {from, to}) {
      const auto b = Bytes(v);
      s.insert(s.end(), b.begin(), b.end());
    }
    s.push_back(frames);
    return TrackTemplate(Stream(s), static_cast<uint32_t>(s.size()), channel, offset);
  }
  // Linear segments from `from` to `to` over `frames` on channel 7.
  uint32_t LinearTrack(float from, float to, uint8_t frames, float offset = 0) {
    return CallCdecl(sub_00016030, {LinearTrackTemplate(from, to, frames, 7, offset)});
  }

  void Restart(uint32_t track, float t) { CallCdecl(sub_00015880, {track, guest::F(t)}); }
  void Advance(uint32_t track, float delta, uint32_t callback = kRecorder) {
    CallCdecl(sub_00015F90, {track, 0xC0, callback, guest::F(delta)});
  }
  static float TrackF(uint32_t track, uint32_t field) { return guest::ReadF32(track + field); }

  // A draw-list item of a node's attached chain: +4 next, +20 flags.
  uint32_t Item(uint32_t flags, uint32_t next = 0) {
    const uint32_t item = Alloc(24);
    guest::Write32(item + 4, next);
    guest::Write32(item + 20, flags);
    return item;
  }
  static void SetWorld(uint32_t node, std::initializer_list<float> m) {
    WriteFloats(node + kWorld, m);
    guest::Write32(node + kFlags, guest::Read32(node + kFlags) & ~kDirty);
  }
};

}  // namespace scene_test
