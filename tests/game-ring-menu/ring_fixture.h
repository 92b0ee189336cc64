// The ring menu's two records in guest memory with a 332-byte item behind
// every item word of the display state, the game image's entry and page
// arrays, a sine table, the real sound request table, and recorders for
// LcgRandom (scripted), the task broadcast and the set-up's per-port
// selection step.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "game/frontend/ui_anim_task.h"
#include "game/match_setup/setup_block.h"
#include "game/ring_menu/ring_menu_records.h"
#include "runtime/cpu/guest_function.h"
#include "tests/harness/guest_test.h"

namespace ui = frontend::ui_anim;

GUEST_DECLARE(0005E730);
GUEST_DECLARE(0005E670);
GUEST_DECLARE(0005E6D0);
GUEST_DECLARE(0005E9E0);
GUEST_DECLARE(0005EA30);
GUEST_DECLARE(0005EF30);
GUEST_DECLARE(0005EFD0);
GUEST_DECLARE(0005F060);
GUEST_DECLARE(0005F0B0);
GUEST_DECLARE(0005F730);
GUEST_DECLARE(0005F930);
GUEST_DECLARE(00060B80);
GUEST_DECLARE(000607B6);
GUEST_DECLARE(00060B3D);
GUEST_DECLARE(0006191D);

namespace ring_test {

using namespace ring_menu;

// What LcgRandom answers next (0 once the script has run out).
extern std::deque<uint32_t> g_random;
extern uint32_t g_random_calls;
// (message, broadcast kind word) per broadcast.
struct Broadcast {
  uint32_t message, kind;
};
extern std::vector<Broadcast> g_broadcasts;
// The PortRecord passed to each per-port selection step.
extern std::vector<uint32_t> g_selection_steps;

struct Sound {
  uint32_t parameter, delay;
  bool operator==(const Sound&) const = default;
};

class RingTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  uint32_t state() const { return state_; }
  uint32_t view() const { return view_; }
  // The item behind the view's word at `offset`.
  uint32_t Item(uint32_t offset) const { return guest::Read32(view_ + offset); }
  uint32_t EntryItem(uint32_t side, uint32_t e) const { return SideItem(view_, side, e); }

  static void SetEntries(std::initializer_list<uint32_t> codes);
  static uint32_t Entry(uint32_t e) { return guest::Read32(image::kEntryArray + 4 * e); }
  static uint32_t Page(uint32_t i) { return guest::Read32(image::kPageArray + 4 * i); }

  int32_t S(uint32_t offset) const { return Int(state_ + offset); }
  void SetS(uint32_t offset, int32_t v) const { SetInt(state_ + offset, v); }
  int32_t V(uint32_t offset) const { return Int(view_ + offset); }
  void SetV(uint32_t offset, int32_t v) const { SetInt(view_ + offset, v); }
  void SetPort(uint32_t p, uint32_t participation, int32_t hold, int32_t cursor,
               uint32_t toggle = 0) const;

  static std::vector<Sound> MenuSounds();
  static int32_t ScreenX(uint32_t it) { return Int(it + ui::field::kX) >> 16; }
  static int32_t ScreenY(uint32_t it) { return Int(it + ui::field::kY) >> 16; }
  static bool IsHidden(uint32_t it) {
    return (guest::Read32(it + ui::field::kFlags) & ui::flag::kHidden) != 0;
  }
  static float PosX(uint32_t it) { return guest::ReadF32(it + ui::field::kPositionX); }

  uint32_t sines() const { return sines_; }
  uint32_t sprite_pool() const { return pool_; }

 private:
  uint32_t state_ = 0, view_ = 0, sines_ = 0, pool_ = 0;
};

}  // namespace ring_test
