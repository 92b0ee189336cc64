// The unlock announcement screen: one message for a new character, one for
// a further unlock, each faded in, confirmed with a button and faded out.
// The screen's state is the leave word; the body each state runs comes from
// the image's tables.
#include "game/display_record/display_record.h"
#include "game/files/files.h"
#include "game/modes/modes.h"
#include "game/modes/unlocks.h"
#include "game/overlay/overlay.h"
#include "game/pads/pad_words.h"
#include "game/resources/resource_cache.h"
#include "game/sound/requests.h"
#include "game/system/frame.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace game::modes {

namespace {

// The leave word picks a byte from this table and that byte picks the body, so the numbers given
// to SetState are states, while the case labels in RunState are positions in kBodies.
constexpr uint32_t kStateBytes = 0x7D164;
constexpr uint32_t kBodies[] = {0x7CD58, 0x7CD60, 0x7CD68, 0x7CE29, 0x7CE77,
                                0x7CEC5, 0x7CFCB, 0x7D0A7, 0x7D0F2};
constexpr guest::JumpTable kStates{"unlock screen states", 0x7D140, kBodies};
constexpr guest::JumpTable kCharacterMessages = guest::JumpTable::Ranked(
    "unlocked character messages", 0x7D258, 5, kUnlockCodeBegin, kUnlockCodeEnd);
constexpr guest::JumpTable kFurtherMessages = guest::JumpTable::Ranked(
    "further unlock messages", 0x7D26C, 16, kUnlockCodeBegin, kUnlockCodeEnd);
// Both string lists are indexed by the case number the jump table returns, not by the unlock's own
// number, so their order must follow the cases.
constexpr uint32_t kCharacterStrings[] = {0x1454C0, 0x145488, 0x14546C, 0x145434, 0x1453F4};
constexpr uint32_t kFurtherStrings[] = {0x1453D0, 0x1453AC, 0x145374, 0x14533C, 0x145304, 0x1452C0,
                                        0x14527C, 0x14523C, 0x1451F8, 0x1451B8, 0x145178, 0x145130,
                                        0x1450D8, 0x14509C, 0x14505C, 0x145020};
constexpr uint32_t kConfirmLine = 0x145008;

constexpr uint32_t kTextureFile = 0x142B40, kBackdropName = 0x14469C;
constexpr uint32_t kBackdropTexture = 105, kBackdropLayer = 4;
constexpr uint32_t kLoadOption = 8192, kTextureFlags = 2048;
// Either bit is enough, since the test is for a non-zero overlap.
constexpr uint32_t kConfirmButtons = 0x110;
constexpr uint32_t kMenuSound = 0x300, kSoundOpen = 1, kSoundConfirm = 6, kSoundPitch = 0x7F00;
// One below kStateLeaving, so the leaving and finished states draw nothing.
constexpr int32_t kLastDrawnState = 239;

struct Screen {
  Unlocks unlocks;
  uint32_t pass = 0;     // frames the current state has run
  uint32_t message = 0;  // string shown, 0 for none
};

int32_t State() {
  return static_cast<int32_t>(guest::Read32(kLeaveWord));
}
void SetState(int32_t state) {
  guest::Write32(kLeaveWord, static_cast<uint32_t>(state));
}

// Just the low bit of the result tells that the fade is over; the other bits are masked off.
bool FadeDone(X86Context& ctx) {
  return (guest::Call(ctx, sub_000C0700) & 1) != 0;
}

// The order matters: the load option is set before the file is opened and put back to 0 at the
// end, and the handle is given back after the texture has been fetched and registered.
void LoadBackdrop(X86Context& ctx) {
  guest::Call(ctx, sub_00078350, {kLoadOption});
  const uint32_t handle = guest::Call(ctx, sub_00077BF0, {kTextureFile, 0});
  const uint32_t data = guest::Call(ctx, sub_000759B0, {kBackdropName, kTextureFlags});
  guest::Call(ctx, sub_000B2EA0, {data, kBackdropTexture});
  guest::Call(ctx, sub_00077DE0, {handle});
  guest::Call(ctx, sub_00078350, {0});
}

void FadeIn(X86Context& ctx) {
  guest::Call(ctx, sub_000C2CF0, {kMenuSound, kSoundOpen, kSoundPitch, 0});
  guest::Call(ctx, sub_000C05F0, {0, guest::F(255.0f), 0, guest::F(12.0f)});
  guest::Call(ctx, sub_000C05F0, {1, 0, 0, 0});
  guest::Call(ctx, sub_000C0530, {0, 4});
}

// The mirror of FadeIn: 0 and 255 change places over the same 12, and no sound is requested.
void FadeOut(X86Context& ctx) {
  guest::Call(ctx, sub_000C05F0, {0, 0, guest::F(255.0f), guest::F(12.0f)});
  guest::Call(ctx, sub_000C05F0, {1, 0, 0, 0});
  guest::Call(ctx, sub_000C0570, {0});
  guest::Call(ctx, sub_000C0530, {0, 0});
}

// A message waits for the fade and a confirming button.
void ConfirmWait(X86Context& ctx, Screen& s, int32_t next) {
  // Both must hold in the same frame, so a press seen while the fade still runs has no effect.
  // Going back to pass 0 lets the next state start its own fade.
  if (FadeDone(ctx) && (guest::Read32(kPressedButtons) & kConfirmButtons) != 0) {
    guest::Call(ctx, sub_000C2CF0, {kMenuSound, kSoundConfirm, kSoundPitch, 0});
    SetState(next);
    s.pass = 0;
  } else {
    ++s.pass;
  }
}

// Called on every frame of a message state; FadeIn runs on pass 0, and the count kept by
// ConfirmWait stops it from starting again.
void ShowMessage(X86Context& ctx, Screen& s, uint32_t message, int32_t next) {
  s.message = message;
  if (s.pass == 0) FadeIn(ctx);
  ConfirmWait(ctx, s, next);
}

// A closing state fades out and moves on once the fade is done; false when
// the screen must not draw this frame.
bool FadeOutTo(X86Context& ctx, Screen& s, int32_t next, bool draw_after) {
  if (s.pass == 0) FadeOut(ctx);
  ++s.pass;
  // While the fade runs the answer is true, so Draw keeps putting out the last text, which stays
  // in s.message.
  if (!FadeDone(ctx)) return true;
  SetState(next);
  s.pass = 0;
  return draw_after;
}

// Runs the state's body; false when it said not to draw this frame.
bool RunState(X86Context& ctx, Screen& s) {
  // ShowUnlockScreen calls this for states 0 to 241 only, which bounds the index into the byte
  // table.
  const uint32_t state = static_cast<uint32_t>(State());
  switch (kStates.CaseOrTrap(ctx, guest::ByteTableEntry(kStateBytes, state))) {
    case 0:
      // The state steps on and the same frame runs the message body, so the fade starts without an
      // idle frame; from 0 the word becomes 1, which also passes the caller's draw test.
      SetState(static_cast<int32_t>(state) + 1);
      s.pass = 0;
      [[fallthrough]];
    case 1: {
      uint32_t message = 0;
      if (s.unlocks.kind < 0) {
        s.unlocks.kind = 0;
      } else {
        const int c = kCharacterMessages.CaseOrTrap(ctx, static_cast<uint32_t>(s.unlocks.kind));
        message = kCharacterStrings[c];
      }
      ShowMessage(ctx, s, message, 2);
      return true;
    }
    case 2:
      SetState(11);
      return true;
    case 3:
      return FadeOutTo(ctx, s, 6, true);
    case 4:
      return FadeOutTo(ctx, s, 11, true);
    case 5: {
      if (s.unlocks.further < 0) {
        SetState(kStateLeaving);
        return false;
      }
      uint32_t message = 0;
      // GrantFurther returns at most 15, so this bound protects the table lookup; a larger number
      // would show the confirm line without a message.
      if (s.unlocks.further < 16) {
        const uint32_t n = static_cast<uint32_t>(s.unlocks.further);
        message = kFurtherStrings[kFurtherMessages.CaseOrTrap(ctx, n)];
      }
      ShowMessage(ctx, s, message, 12);
      return true;
    }
    case 6:
      return true;
    case 7:
      // The frame in which this fade ends is not drawn, unlike in the other closing states,
      // because the leaving state follows.
      return FadeOutTo(ctx, s, kStateLeaving, false);
    default:  // the last body
      // A negative leave word ends the loop in ShowUnlockScreen, once the rest of the current pass
      // has run.
      SetState(-1);
      return false;
  }
}

void Draw(X86Context& ctx, uint32_t message) {
  guest::Call(ctx, sub_000B3DE0, {0xFFFFFFFF});
  guest::Call(ctx, sub_000B4230, {19});
  guest::Call(ctx, sub_000B3CA0, {24, 24});
  guest::Call(ctx, sub_000B3FA0, {16, 150});
  // A message of 0 skips just this call; the confirm line and the backdrop still go out.
  if (message != 0) guest::Call(ctx, sub_000B3AB0, {message});
  guest::Call(ctx, sub_000B3CA0, {22, 22});
  guest::Call(ctx, sub_000B3FA0, {16, 300});
  guest::Call(ctx, sub_000B3AB0, {kConfirmLine});
  // Negative arguments travel as 32-bit words, so -4 is passed as 0xFFFFFFFC.
  guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-4)});
  guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-49)});
  guest::Call(ctx, sub_000B3330, {kBackdropTexture, kBackdropLayer});
  guest::Call(ctx, sub_000B3360, {0, 0, 0});
  guest::Call(ctx, sub_000B3400, {320, 240});
  guest::Call(ctx, sub_000B3460, {0x841F00FF});
  guest::Call(ctx, sub_000B3440, {640, 480});
  guest::Call(ctx, sub_000B3590);
}

}  // namespace

void ShowUnlockScreen(X86Context& ctx, Unlocks unlocks) {
  LoadBackdrop(ctx);
  // The screen borrows the leave word, so the value the match loop left there is lost, and a
  // negative one remains when the screen returns.
  ResetLeaveWord();
  Screen s{unlocks};
  do {
    // The countdown must be zero here, or the display-list writers would ignore what Draw sends.
    guest::Write32(kExtraUpdates, 0);
    guest::Call(ctx, sub_000795B0);
    guest::Call(ctx, sub_0007B7E0);
    bool draw = true;
    // The unsigned comparison also turns away negative states: -1 becomes 0xFFFFFFFF, far above
    // 241.
    if (static_cast<uint32_t>(State()) <= kLastTableState) draw = RunState(ctx, s);
    // The state is read again because the body may have changed it: a step from 1 to 2 still
    // draws, a step to 240 does not.
    if (draw && State() > 0 && State() <= kLastDrawnState) Draw(ctx, s.message);
    guest::Call(ctx, sub_0007BE50);
    guest::Call(ctx, sub_00079220);
  } while (State() >= 0);
}

}  // namespace game::modes

GUEST_FUNCTION(0007CB00) {
  // The unlocks are recorded before anything is shown; with nothing new, neither the backdrop nor
  // the leave word is touched.
  const game::modes::Unlocks unlocks = game::modes::GrantUnlocks(ctx);
  if (unlocks.kind < 0 && unlocks.further < 0) {
    ctx.eax = 0;
  } else {
    game::modes::ShowUnlockScreen(ctx, unlocks);
    ctx.eax = 1;
  }
  guest::Return(ctx);
}
