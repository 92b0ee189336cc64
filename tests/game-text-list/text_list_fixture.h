// A GameHeap in scratch memory, a 256-entry text list, the font's data and
// recording fakes for every renderer routine the draw reaches by address.
#pragma once

#include <bit>
#include <string>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/text_list/text_list.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"

namespace testing_text_list {

using namespace game::text_list;

// One vertex as the renderer gets it: 16 bytes in guest memory, three floats and then the colour
// word at +12. Equality is exact, with no tolerance, so the numbers written in SetUp must give
// positions that floats hold exactly.
struct Vertex {
  float x, y, z;
  uint32_t colour;
  bool operator==(const Vertex&) const = default;
};
struct Draw {
  uint32_t type;
  std::vector<Vertex> vertices;
  bool operator==(const Draw&) const = default;
};

// The recorders are plain functions without a test object, so what they record lives in function
// statics. It outlasts a test, which is why SetUp clears both lists.
inline std::vector<Draw>& Draws() {
  static std::vector<Draw> s_draws;
  return s_draws;
}
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}

// Glyph 1 ('1'): one stroke down column 1. Glyph 10 ('A'): two strokes.
// Glyph 36: one stroke. Stroke unit 0.25, so positions stay exact.
constexpr uint8_t kGlyphOne[] = {0x10, 0x1F, 0xFF};
constexpr uint8_t kGlyphA[] = {0x00, 0x22, 0x22, 0x40, 0xFF};
constexpr uint8_t kGlyph36[] = {0x33, 0x44, 0xFF};

// A stand-in for the renderer routine at `kAt` (called by name): records
// "ADDR(args)" and answers the view 0x4242 for the current-view query.
template <uint32_t kAt>
void RecordedCall(X86Context& ctx, uint8_t*) {
  const uint32_t at = kAt;
  // The number of stack words to print, chosen by address: none, one, or two for the rest. A
  // routine added below with another count needs its own case here, or the text will show the
  // wrong words.
  const int args = at == 0x1C810 || at == 0x135D0                    ? 0
                   : at == 0x5A1F0 || at == 0x1FDF0 || at == 0xDCE30 ? 1
                                                                     : 2;
  char text[64];
  if (args == 0) std::snprintf(text, sizeof text, "%X()", at);
  if (args == 1) std::snprintf(text, sizeof text, "%X(%X)", at, guest::Arg(ctx, 0));
  if (args == 2) {
    std::snprintf(text, sizeof text, "%X(%X,%X)", at, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  }
  Calls().push_back(text);
  // Only this routine answers; for the others eax stays as the caller left it. The value then
  // shows up in the recorded text as the first argument of 14600, "14600(4242,".
  if (at == 0x135D0) ctx.eax = 0x4242;
  guest::Return(ctx);
}

class TextListTest : public harness::GuestTest {
 protected:
  // The order matters: the image must be mapped before its constants are written, and the heap
  // must exist before the list is created in it.
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    Draws().clear();
    Calls().clear();
    // The heap takes the first 0x80000 bytes of scratch memory. The test's own data starts at
    // +0x90000 and its strings at +0xA0000, so neither overlaps the heap.
    CallCdecl(sub_00079F50, {kGameHeap, Scratch(), 0x80000});
    array_ = CallCdecl(sub_00075D80, {7, 256});
    values_ = Scratch() + 0x90000;

    guest::WriteBytes(kStrokes + kStrokeBytes * 1, kGlyphOne, sizeof kGlyphOne);
    guest::WriteBytes(kStrokes + kStrokeBytes * 10, kGlyphA, sizeof kGlyphA);
    guest::WriteBytes(kStrokes + kStrokeBytes * 36, kGlyph36, sizeof kGlyph36);
    guest::WriteF32(kStrokeUnit, 0.25f);
    guest::WriteF32(kUnsetConstant, 10000.0f);
    // Opaque greys that tell the index: entry 3 is 0xFF000000 | 0x333333 = 0xFF333333.
    for (uint32_t i = 0; i < 8; ++i)
      guest::Write32(kPalette + 4 * i, 0xFF000000u | (i * 0x111111u));
    // The point and line ends are fractions of the entry's scales. With scales 12 and the pen at x
    // 0, the point lies at 0.5 x 12 = 6 across and 1.0 x 12 = 12 down, below the glyph offset of
    // 24.
    guest::WriteF64(kPointX, 0.5);
    guest::WriteF64(kPointY, 1.0);
    guest::WriteF64(kLineX0, 0.0);
    guest::WriteF64(kLineY0, 0.5);
    guest::WriteF64(kLineX1, 1.0);
    guest::WriteF64(kLineY1, 0.5);
    // The glyph routine's eight cases: point, line, five glyphs, nothing.
    WriteTable(kGlyphCases,
               {0x76400, 0x76410, 0x76420, 0x76430, 0x76440, 0x76450, 0x76460, 0x76470});
    // Fills the whole range first; the three characters below lie inside it and must be written
    // afterwards.
    for (uint32_t c = 36; c <= 126; ++c) guest::Write8(kGlyphClass + c, 7);  // nothing
    guest::Write8(kGlyphClass + '.', 0);
    guest::Write8(kGlyphClass + '-', 1);
    guest::Write8(kGlyphClass + '?', 2);  // glyph 36
    // HexDigitValue's table: digits, lower-case, upper-case, anything else.
    WriteTable(kHexCases, {0x76240, 0x76250, 0x76260, 0x76270});
    // The table ends at 'f', which is 102. Larger bytes have no class here.
    for (uint32_t c = 0; c < 103; ++c) {
      guest::Write8(kHexClass + c, c >= '0' && c <= '9'   ? 0
                                   : c >= 'a' && c <= 'f' ? 1
                                   : c >= 'A' && c <= 'F' ? 2
                                                          : 3);
    }

    // The draw call: primitive type, vertex count, vertex address and stride. It copies the
    // vertices at once, so a test can compare them after the guest has reused that memory. The
    // return removes the four argument words, 16 bytes, unlike the recorded calls above.
    RegisterGuest(0xEC970, [](X86Context& ctx, uint8_t*) {
      Draw d{guest::Arg(ctx, 0), {}};
      const uint32_t at = guest::Arg(ctx, 2);
      EXPECT_EQ(guest::Arg(ctx, 3), 16u);
      for (uint32_t i = 0; i < guest::Arg(ctx, 1); ++i) {
        const uint32_t v = at + 16 * i;
        d.vertices.push_back({guest::ReadF32(v), guest::ReadF32(v + 4), guest::ReadF32(v + 8),
                              guest::Read32(v + 12)});
      }
      Draws().push_back(d);
      guest::Return(ctx, 16);
    });
    harness::StandIn(0x1C810, RecordedCall<0x1C810>);
    harness::StandIn(0x5A1F0, RecordedCall<0x5A1F0>);
    harness::StandIn(0x135D0, RecordedCall<0x135D0>);
    harness::StandIn(0x14600, RecordedCall<0x14600>);
    harness::StandIn(0x35360, RecordedCall<0x35360>);
    harness::StandIn(0x1F570, RecordedCall<0x1F570>);
    harness::StandIn(0x1F6A0, RecordedCall<0x1F6A0>);
    harness::StandIn(0x1FDF0, RecordedCall<0x1FDF0>);
    harness::StandIn(0xDCE30, RecordedCall<0xDCE30>);
  }

  // Each string gets its own place, one past the NUL of the one before, so addresses handed out
  // earlier in a test stay valid.
  uint32_t Text(const std::string& s) {
    WriteString(text_, s);
    const uint32_t at = text_;
    text_ += static_cast<uint32_t>(s.size()) + 1;
    return at;
  }
  int32_t Print(const std::string& format, std::initializer_list<uint32_t> values = {}) {
    return static_cast<int32_t>(Printf(Text(format), values));
  }
  // Passes the format and at most two values; the cases spell out the argument lists that
  // CallCdecl is given.
  uint32_t Printf(uint32_t format, std::initializer_list<uint32_t> values) {
    std::vector<uint32_t> args{format};
    args.insert(args.end(), values);
    switch (args.size()) {
      case 1:
        return CallCdecl(sub_00075ED0, {args[0]});
      case 2:
        return CallCdecl(sub_00075ED0, {args[0], args[1]});
      default:
        return CallCdecl(sub_00075ED0, {args[0], args[1], args[2]});
    }
  }
  // Finds an entry by its slot, not by following links, so it also reaches slots that hold no
  // printed text yet.
  uint32_t Entry(uint32_t i) const { return array_ + kEntrySize * i; }
  std::string EntryText(uint32_t i) const {
    std::string s;
    for (uint32_t a = Entry(i) + kTextOffset; guest::Read8(a) != 0; ++a) s += char(guest::Read8(a));
    return s;
  }
  int32_t X(uint32_t i) const { return static_cast<int32_t>(guest::Read32(Entry(i) + 8)); }
  int32_t Y(uint32_t i) const { return static_cast<int32_t>(guest::Read32(Entry(i) + 12)); }

  uint32_t array_ = 0, values_ = 0;
  uint32_t text_ = Scratch() + 0xA0000;
};

}  // namespace testing_text_list
