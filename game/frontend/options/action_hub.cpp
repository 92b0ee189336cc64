// The options pages' action hub: after a page handler moved the cursor or
// stepped a value it reports the action here, and the hub plays the sound
// and places, shows, pulses or hides the highlighted row's value arrows. It
// knows for every page which rows carry a value and where rows sit; on the
// sound page it also tells the arrows when a volume is at 0 or 100.
//
// Second entries 0x800E1, 0x800E4, 0x800E7 and 0x800ED are the controller
// page's code for rows without a value, entered with eax = action - 1, edx =
// the PortMenuRecord and the routine's stack as it found it (the port as its
// argument); 0x800F4 is its move-sound-and-hide body and 0x800FB, 0x800FD
// the hiding that ends it.
#include <algorithm>

#include "game/frontend/options/page_widgets.h"
#include "game/match_setup/setup_block.h"
#include "game/sound/requests.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace frontend::options;

namespace {

constexpr uint32_t kPageBodies[] = {0x7FECA, 0x7FEF3, 0x7FF9C, 0x80143, 0x8049F,
                                    0x80556, 0x808A8, 0x80601, 0x8074A};
constexpr guest::JumpTable kPages{"option action pages", 0x808B0, kPageBodies};
constexpr uint32_t kRoutine = 0x7FE80, kRoutineEnd = 0x808B0;

// A page's tables of the game image: four value-row bodies for actions 2..5
// and the two other-row bodies (move sound and hide, hide alone), each known
// by its rank among the routine's code addresses.
constexpr guest::JumpTable ValueRows(uint32_t table) {
  return guest::JumpTable::Ranked("option value-row actions", table, 4, kRoutine, kRoutineEnd);
}
constexpr guest::JumpTable OtherRows(uint32_t table) {
  return guest::JumpTable::Ranked("option other-row actions", table, 2, kRoutine, kRoutineEnd);
}

constexpr uint32_t kSoundBodies[] = {0x80170, 0x80239, 0x80352, 0x80467};
constexpr guest::JumpTable kSoundActions{"sound page actions", 0x80928, kSoundBodies};
constexpr uint32_t kSoundClassBodies[] = {0x8015D, 0x8048C};
constexpr guest::JumpTable kSoundClasses{"sound page rows", 0x80918, kSoundClassBodies};
constexpr uint32_t kSoundClassBytes = 0x8091F;
constexpr uint32_t kPortOtherBodies[] = {0x800F4, 0x8010A};
constexpr guest::JumpTable kPortOtherRows{"controller page rows", 0x80908, kPortOtherBodies};
constexpr guest::JumpTable kUnlockChain =
    guest::JumpTable::Ranked("unlock row chain", 0x809A8, 8, kRoutine, kRoutineEnd);

enum Arrows : uint32_t {
  kPlace = 0,
  kHide = 1,
  kShowAt = 2,
  kPulseLeft = 3,
  kPulseRight = 4,
  kSlideTo = 5
};

struct Hub {
  X86Context& ctx;
  uint32_t screen, menu, port;
  OptionRows rows;

  void Sound(uint32_t id, int32_t parameter) {
    guest::Call(ctx, sub_000C2CF0, {id, static_cast<uint32_t>(parameter), 0x7F00, 0});
  }
  void MoveSound() { Sound(768, 7); }
  void StepSound() { Sound(768, 8); }
  void Arrows(uint32_t selector, uint32_t y = 0) {
    guest::Call(ctx, sub_0007F960, {selector, port},
                {.eax = y, .ecx = screen, .edx = screen != 0 ? 0 : menu});
  }
  void HideArrows() {
    if (rows.left == 0 || rows.right == 0) return;
    Show(rows.left, false);
    Show(rows.right, false);
  }
};

uint32_t RowY(int32_t pixels) {
  return Fixed(pixels);
}

// Value rows: returns false when a table entry named someone else's code,
// which ran in place of the rest. Pages 1, 2, 4, 5 and 8 pulse the arrows
// themselves, page 9 through the arrows' own pulse bodies.
bool ValueRow(Hub& h, const guest::JumpTable& table, uint32_t action, uint32_t y,
              bool pulse_here = true) {
  if (action < 2 || action > 5) return true;
  switch (table.Case(action - 2)) {
    case 0:
      h.MoveSound();
      h.Arrows(kShowAt, y);
      return true;
    case 1:
    case 2: {
      const bool left = table.Case(action - 2) == 1;
      h.StepSound();
      if (pulse_here) {
        PulseArrow(h.rows, left);
      } else {
        h.Arrows(left ? kPulseLeft : kPulseRight);
      }
      return true;
    }
    case 3:
      h.Arrows(kSlideTo, y);
      return true;
    default:
      table.Jump(h.ctx, action - 2);
      return false;
  }
}

bool OtherRow(Hub& h, const guest::JumpTable& table, uint32_t action) {
  if (action < 1 || action > 4) return true;
  switch (table.Case(action - 1)) {
    case 0:
      h.MoveSound();
      [[fallthrough]];
    case 1:
      h.HideArrows();
      return true;
    default:
      table.Jump(h.ctx, action - 1);
      return false;
  }
}

// Sound page: which limit the highlighted volume sits at, for the arrows.
bool SoundRow(Hub& h, uint32_t action, uint32_t y) {
  const int32_t row = h.rows.row;
  const int32_t a = Word16(work::kVolumeA), b = Word16(work::kVolumeB);
  const int32_t volume = row == 1 ? a : b;
  auto previous = [&] {
    return static_cast<int32_t>(guest::Read32(row == 1 ? kPreviousVolumeA : kPreviousVolumeB));
  };
  auto set_limit = [](uint32_t v) { guest::Write32(kArrowLimitWord, v); };
  const bool volume_row = row == 1 || row == 2;
  if (action < 2 || action > 5) return true;
  switch (kSoundActions.Case(action - 2)) {
    case 0:
      h.Sound(771, -1);
      h.MoveSound();
      set_limit(0);
      if (volume_row && volume == 0) set_limit(1);
      if (volume_row && volume == 100) set_limit(2);
      h.Arrows(kShowAt, y);
      return true;
    case 1:
    case 2: {
      const bool left = kSoundActions.Case(action - 2) == 1;
      const int32_t limit = left ? 0 : 100;
      const uint32_t word = left ? 1 : 2;
      h.Sound(771, -1);
      set_limit(0);
      if (volume_row && previous() == limit) {
        set_limit(word);
      } else {
        h.StepSound();
        if (volume_row && volume == limit) set_limit(word);
      }
      PulseArrow(h.rows, left);
      return true;
    }
    case 3:
      h.Arrows(kSlideTo, y);
      return true;
    default:
      kSoundActions.Jump(h.ctx, action - 2);
      return false;
  }
}

// Page 9: the row's place among the unlocked rows.
int32_t UnlockIndex(int32_t row) {
  const uint32_t m = guest::Read32(match_setup::kOptionsB + 40);
  int32_t v = row;
  const int c = kUnlockChain.Case(static_cast<uint32_t>(row - 1));
  constexpr uint32_t kGroups[] = {0x400, 0x200, 0x100, 0xC0, 0x38, 0x7};
  for (int step = std::max(c, 0); step < 7; ++step) {
    if (step == 0) {
      if ((m & 0x3800) == 0) v = 7;
    } else if ((m & kGroups[step - 1]) == 0) {
      --v;
    }
  }
  return v;
}

bool UnlockRow(Hub& h, uint32_t action) {
  const int32_t row = h.rows.row;
  if (row < 1 || row > 8) return OtherRow(h, OtherRows(0x809D8), action);
  if (kUnlockChain.Case(static_cast<uint32_t>(row - 1)) == guest::JumpTable::kUnknown) {
    kUnlockChain.Jump(h.ctx, static_cast<uint32_t>(row - 1));
    return false;
  }
  // A count of 0 (the part never loaded) counts as one row.
  const int32_t count = std::max<int32_t>(Word16(work::kUnlockRows), 1);
  const int32_t spacing = static_cast<int16_t>(312 / count);
  const uint32_t y = RowY(48 + spacing * UnlockIndex(row));
  return ValueRow(h, ValueRows(0x809C8), action, y, false);
}

bool PortOtherRow(Hub& h, uint32_t index) {
  if (index > 3) return true;
  switch (kPortOtherRows.Case(index)) {
    case 0:
      h.MoveSound();
      [[fallthrough]];
    case 1:
      h.HideArrows();
      return true;
    default:
      kPortOtherRows.Jump(h.ctx, index);
      return false;
  }
}

bool Dispatch(Hub& h, uint32_t action) {
  const uint32_t page_number = h.rows.page;
  const int32_t row = h.rows.row;
  if (page_number > 9) return true;
  switch (kPages.Case(page_number)) {
    case 0:
      if (action == 2) h.MoveSound();
      return true;
    case 1:
      if (row >= 1 && row <= 5) return ValueRow(h, ValueRows(0x808D8), action, RowY(48 + 39 * row));
      return OtherRow(h, OtherRows(0x808E8), action);
    case 2:
      if (h.menu == 0) return true;
      if ((row >= 2 && row <= 8) || row == 10)
        return ValueRow(h, ValueRows(0x808F8), action, RowY(48 + 24 * row));
      return PortOtherRow(h, action - 1);
    case 3: {
      int cls = 1;
      if (row >= 1 && row <= 6) {
        const uint32_t entry = guest::ByteTableEntry(kSoundClassBytes, static_cast<uint32_t>(row));
        cls = kSoundClasses.Case(entry);
        if (cls == guest::JumpTable::kUnknown) {
          kSoundClasses.Jump(h.ctx, entry);
          return false;
        }
      }
      if (cls == 0) return SoundRow(h, action, RowY(48 + 34 * row));
      return OtherRow(h, OtherRows(0x80938), action);
    }
    case 4:
      if (row == 1 || row == 2) return ValueRow(h, ValueRows(0x80948), action, RowY(48 + 18 * row));
      return OtherRow(h, OtherRows(0x80958), action);
    case 5:
      if (row == 1) return ValueRow(h, ValueRows(0x80978), action, RowY(110));
      return OtherRow(h, OtherRows(0x80968), action);
    case 6:
      return true;
    case 7:
      if (row == 1) return ValueRow(h, ValueRows(0x80998), action, RowY(152));
      return OtherRow(h, OtherRows(0x80988), action);
    case 8:
      return UnlockRow(h, action);
    default:
      kPages.Jump(h.ctx, page_number);
      return false;
  }
}

Hub PortHub(X86Context& ctx) {
  const uint32_t menu = ctx.edx, port = guest::Arg(ctx, 0);
  return Hub{ctx, 0, menu, port, RowsOf(0, menu, port)};
}

void Finish(X86Context& ctx) {
  ctx.eax = 0;
  guest::Return(ctx);
}

// The controller page's other-row code: eax = action - 1.
void PortOtherEntry(X86Context& ctx) {
  Hub h = PortHub(ctx);
  if (PortOtherRow(h, ctx.eax)) Finish(ctx);
}

void HideEntry(X86Context& ctx, bool sound) {
  Hub h = PortHub(ctx);
  if (sound) h.MoveSound();
  h.HideArrows();
  Finish(ctx);
}

}  // namespace

// ecx = ScreenRecord or 0, eax = PortMenuRecord, edx = action; (port).
GUEST_FUNCTION(0007FE80) {
  const uint32_t screen = ctx.ecx, menu = screen != 0 ? 0 : ctx.eax, port = guest::Arg(ctx, 0);
  Hub h{ctx, screen, menu, port, RowsOf(screen, menu, port)};
  if (Dispatch(h, ctx.edx)) Finish(ctx);
}

GUEST_FUNCTION(000800E1) {
  PortOtherEntry(ctx);
}
GUEST_FUNCTION(000800E4) {
  PortOtherEntry(ctx);
}
GUEST_FUNCTION(000800E7) {
  PortOtherEntry(ctx);
}
GUEST_FUNCTION(000800ED) {
  PortOtherEntry(ctx);
}
GUEST_FUNCTION(000800F4) {
  HideEntry(ctx, true);
}
GUEST_FUNCTION(000800FB) {
  HideEntry(ctx, false);
}
GUEST_FUNCTION(000800FD) {
  HideEntry(ctx, false);
}
