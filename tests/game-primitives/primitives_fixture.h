// The overlay panel over the drawing fixture: the link-node pool, the
// user-vertex draw and the push buffer faked (the draws keep their
// vertices), the image's glyphs, character cases and constants written.
#pragma once

#include "game/primitives/primitives.h"
#include "game/text_list/text_list.h"
#include "tests/game-meshes/drawing_fixture.h"
#include "tests/harness/stand_ins.h"

namespace drawing_test {

using namespace game::primitives;

// The light module's link nodes and the material state flags, called by
// name; their stand-ins record under these addresses.
constexpr uint32_t kLinkInsertAfter = 0x190F0;  // (head, value) -> head, or the new node
constexpr uint32_t kLinkMake = 0x19130;         // (next, value) -> node
constexpr uint32_t kLinkGive = 0x19160;         // (node) -> its next
constexpr uint32_t kStateFlagsSet = 0x1FDF0;    // (flags)

struct Vertex {
  float x, y;
  uint32_t colour;
};
// One user-vertex draw: its primitive and vertices.
struct PrimDraw {
  uint32_t primitive;
  std::vector<Vertex> vertices;
};
inline std::vector<PrimDraw>& PrimDraws() {
  static std::vector<PrimDraw> s_draws;
  return s_draws;
}
constexpr uint32_t kPushArea = 0x13E000;  // where the fake push buffer hands out room

constexpr uint32_t kGlyphA = 10, kGlyphB = 11, kGlyphDash = 37;
constexpr uint32_t kLongTickValue = 3, kShortTickValue = 1;

class PrimitivesTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    // The primitives' words (meter items, values, peaks, holds, maxima, the
    // batch list) outlive a test; the batch list named an earlier test's
    // heap.
    guest::Fill(kMeterItems, 0, kBatchHead + 4 - kMeterItems);
    PrimDraws().clear();
    RegisterGuest(kDrawUserVertices, [](X86Context& ctx, uint8_t*) {
      PrimDraw d{guest::Arg(ctx, 0), {}};
      const uint32_t at = guest::Arg(ctx, 2), stride = guest::Arg(ctx, 3);
      for (uint32_t i = 0; i < guest::Arg(ctx, 1); ++i) {
        d.vertices.push_back({guest::ReadF32(at + stride * i), guest::ReadF32(at + stride * i + 4),
                              guest::Read32(at + stride * i + 12)});
      }
      PrimDraws().push_back(d);
      guest::Return(ctx, 16);
    });
    RegisterGuest(kPushBegin, [](X86Context& ctx, uint8_t*) {
      Calls().push_back({kPushBegin, {guest::Arg(ctx, 0)}, 0, 0});
      ctx.eax = kPushArea;
      guest::Return(ctx, 4);
    });
    RegisterGuest(kPushEnd, &Recorder<kPushEnd, 1, true>);
    harness::StandIn(kStateFlagsSet, &Recorder<kStateFlagsSet, 1>);
    harness::StandIn(kLinkMake, [](X86Context& ctx, uint8_t*) {
      const uint32_t next = guest::Arg(ctx, 0), value = guest::Arg(ctx, 1);
      const uint32_t node = guest::Call(ctx, sub_000130E0, {8});
      guest::Write32(node, next);
      guest::Write32(node + 4, value);
      ctx.eax = node;
      guest::Return(ctx);
    });
    // The link nodes go back to the engine heap they came from.
    harness::StandIn(kLinkGive, [](X86Context& ctx, uint8_t*) {
      const uint32_t node = guest::Arg(ctx, 0);
      const uint32_t next = node != 0 ? guest::Read32(node) : 0;
      if (node != 0) {
        --LiveLinks();
        guest::Call(ctx, sub_00012DA0, {node, 8});
      }
      ctx.eax = next;
      guest::Return(ctx);
    });
    harness::StandIn(kLinkInsertAfter, [](X86Context& ctx, uint8_t*) {
      const uint32_t head = guest::Arg(ctx, 0), value = guest::Arg(ctx, 1);
      const uint32_t node = guest::Call(ctx, sub_000130E0, {8});
      guest::Write32(node + 4, value);
      guest::Write32(node, head != 0 ? guest::Read32(head) : 0);
      if (head != 0) guest::Write32(head, node);
      ctx.eax = head != 0 ? head : node;
      guest::Return(ctx);
    });
    WriteFloats(kOne, {1.0f});
    WriteFloats(kZero, {0.0f});
    guest::WriteF64(kGaugeThreshold, 0.0);
    guest::WriteF64(kGaugeLineStep, 0.5);
    WriteFloats(kLineScale, {-20.0f});
    WriteFloats(kBoxLift, {2.0f});
    WriteFloats(kBarLift, {4.0f});
    WriteFloats(kBarWidth, {600.0f});
    WriteFloats(kMeterRound, {0.5f});
    WriteFloats(kLongTick, {float(kLongTickValue)});
    WriteFloats(kShortTick, {float(kShortTickValue)});
    WriteFloats(kGlyphCell, {0.5f});
    WriteFloats(kPointX, {0.25f});
    WriteFloats(kPointY, {0.75f});
    // HexDigitValue's table: digits, lower-case, upper-case, anything else.
    WriteTable(game::text_list::kHexCases, {0x76240, 0x76250, 0x76260, 0x76270});
    for (uint32_t c = 0; c < 103; ++c) {
      guest::Write8(game::text_list::kHexClass + c, c >= '0' && c <= '9'   ? 0
                                                    : c >= 'a' && c <= 'f' ? 1
                                                    : c >= 'A' && c <= 'F' ? 2
                                                                           : 3);
    }
    // Glyphs: A one stroke (0,0)-(2,4), B two strokes, '-' glyph 37.
    WriteGlyph(kGlyphA, {0x00, 0x24});
    WriteGlyph(kGlyphB, {0x00, 0x10, 0x11, 0x22});
    WriteGlyph(kGlyphDash, {0x02, 0x42});
    // Character cases in code order: a point, glyphs 36..46, nothing.
    for (uint32_t k = 0; k < 13; ++k) WriteTable(kCharacterCases + 4 * k, {0x29000 + 8 * k});
    guest::Fill(kCharacterBytes + 36, 12, 91);  // nothing for every other code
    guest::Write8(kCharacterBytes + '.', 0);
    guest::Write8(kCharacterBytes + '-', 2);  // glyph 37
  }

  static void WriteGlyph(uint32_t glyph, std::vector<uint8_t> strokes) {
    const uint32_t at = kGlyphs + kGlyphBytes * glyph;
    guest::Fill(at, 0xFF, kGlyphBytes);
    for (size_t i = 0; i < strokes.size(); ++i) guest::Write8(at + i, strokes[i]);
  }
  static std::string ReadText(uint32_t at, uint32_t limit) {
    std::string out;
    for (uint32_t i = 0; i < limit && guest::Read8(at + i) != 0; ++i)
      out += char(guest::Read8(at + i));
    return out;
  }
  uint32_t Text(const std::string& text) {
    const uint32_t at = Alloc(static_cast<uint32_t>(text.size() + 1));
    WriteString(at, text);
    return at;
  }
};

}  // namespace drawing_test
