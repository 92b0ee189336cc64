// The match display over the real task ring, sprite pool, command stream,
// sound requests and pads: two ActorRecords and a match record at test
// addresses, meter and counter elements as plain element records, and a
// recording stand-in (a strong definition in this binary) for the health
// drain the counters and the reset call.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/frontend/match/match_hud.h"
#include "tests/game-frontend/frontend_fixture.h"

namespace match_test {

using namespace frontend::match;
namespace field = frontend::ui_anim::field;

// Health drains asked for: (actor, amount).
extern std::vector<std::pair<uint32_t, uint32_t>> g_drains;

struct Sprite {
  uint32_t texture, a, b, c;
  int32_t x, y, width, height;
  uint32_t colour;
  bool operator==(const Sprite&) const = default;
};

class MatchTest : public frontend_test::FrontendTest {
 protected:
  void SetUp() override;

  // A zeroed element record (the fields the meters write).
  uint32_t Element() { return Take(frontend::ui_anim::kDataSize); }
  // A zeroed MatchHudRecord with both combatants.
  uint32_t Record();
  void Select(uint32_t v) { guest::Write32(match_record_ + 8, v); }
  // Every meter and counter element slot of the record filled with a fresh
  // element, every track word with its own offset + 0x7000.
  void FillElements(uint32_t record);
  // The image constants of the bars (0.1, 30, 100, 100: a third of the
  // maximum is 90 wide in single precision, 89 in double) and of the gauges
  // (a full level 120 wide).
  static void WriteMeterConstants();
  void Precision(bool single) { ctx().fpu_control = single ? 0x007F : 0x027F; }

  static void SetWord(uint32_t a, uint32_t v) { guest::Write32(a, v); }
  static uint32_t Word(uint32_t a) { return guest::Read32(a); }
  static int32_t Int(uint32_t a) { return static_cast<int32_t>(guest::Read32(a)); }
  static void Hits(uint32_t actor, int16_t a, int16_t b = 0);

  // Sprites of a layer in creation order.
  static std::vector<Sprite> Sprites(uint32_t layer);
  // The command stream's records since the start, one text each: "pos x,y",
  // "size w,h,s", "char w,h", "colour RRGGBBAA", "text ADDR", "inline TEXT",
  // "number DIGITS", "op N V".
  std::vector<std::string> Stream() const;
  // Starts a fresh frame: sprite pool and layers, list cursor.
  void NewFrame();

  static constexpr uint32_t kTrackBase = 0x7000;
  uint32_t a_ = 0, b_ = 0;
  uint32_t match_record_ = 0;
};

}  // namespace match_test
