// The front end over the real task ring, GameHeap, display lists, sprite
// pool and sound requests. The game image's element tables are written in
// the routines' case order (by the kind's low four bits: 1 text, 2 number,
// 3 sprite, 4 shape, 5 message, the rest empty), its zero at 0x13FC68, and tracks are laid out
// in scratch memory relative to a script image base.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/frontend/neighbours.h"
#include "game/frontend/screen_record.h"
#include "game/frontend/ui_anim_element.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "tests/game-overlay/overlay_fixture.h"

namespace frontend_test {

using namespace frontend::ui_anim;
namespace screen = frontend::screen;
using overlay_test::Bytes;
using overlay_test::ReadBytes;

enum Kind : uint32_t { kText = 1, kNumber = 2, kSprite = 3, kShape = 4, kMessage = 5, kEmpty = 6 };

class FrontendTest : public overlay_test::OverlayTest {
 protected:
  void SetUp() override;

  // Guest memory for descriptors, tracks, texts and records, never reused.
  uint32_t Take(uint32_t bytes);
  uint32_t Words(std::initializer_list<uint32_t> words);
  uint32_t Words(const std::vector<uint32_t>& words);
  // A track: its words at the next free place; the result is its address.
  uint32_t Track(const std::vector<uint32_t>& words) { return Words(words); }
  // The offset of a track address from the script image base, for jumps.
  uint32_t Offset(uint32_t address) const { return address - kImageBase; }

  // An element of `kind` made through the creator with no descriptor fields
  // beyond the flags; `extra` words follow the flags from descriptor +8.
  uint32_t Make(uint32_t flags, std::initializer_list<uint32_t> extra = {}, uint32_t head = 0);
  uint32_t Slot() { return Take(4); }
  // Points the element at a track as the scripts do.
  static void Point(uint32_t task, uint32_t track) { Restart(task, track); }

  // One handler call with message 0, as the task walk gives it.
  void Tick(uint32_t task) { CallCdecl(sub_0008AC80, {task, 0}); }
  void RunTasks() { CallCdecl(sub_0007BE80, {0, 30}); }
  static std::vector<uint32_t> Priority(int32_t p);

  // The sound requests posted so far: (id, parameter).
  static std::vector<std::pair<uint32_t, int32_t>> Sounds();

  static constexpr uint32_t kImageBase = 0x200000;
  uint32_t environment_ = 0;
  uint32_t list_ = 0, list_start_ = 0;

 private:
  uint32_t next_ = 0;
};

}  // namespace frontend_test
