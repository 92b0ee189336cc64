// The end of a round: which of the four ending kinds it gets, and the
// five-step sequence run once per frame that fades the screen, tells every
// task about the round's end and moves the slot data on.
#include "game/actors/actor_messages.h"
#include "game/actors/decisions.h"
#include "game/actors/round_record.h"
#include "game/display_record/display_record.h"
#include "game/effects/effect_events.h"
#include "game/pads/pause.h"
#include "game/slot_data/slot_data.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/image_table.h"

using namespace game::actors;
using namespace game::actors::round;
using game::actors::decision::Phase;
using game::actors::decision::R;
using game::actors::decision::Result;
using game::actors::decision::S;
using game::actors::decision::W;
using guest::Arg;
using guest::Call;
using guest::F;

namespace {

// Words of the slot data's state record the sequence steps by.
namespace sd = slot_data::state;
// kStepFrames counts the frames spent in the current step and goes back to 0 at each step change.
// kStartFrame keeps the value kFrameCounter had in step 1; steps 3 and 4 act when the counter
// shows that value again.
constexpr uint32_t kFrameCounter = slot_data::kState + sd::kFrameIndex,
                   kSequence = slot_data::kState + sd::kValue,
                   kStepFrames = slot_data::kState + sd::kSequenceFrames,
                   kStartFrame = slot_data::kState + sd::kSequenceIndex;
constexpr uint32_t kBroadcastFloat = 0x9BFFA0;
constexpr uint32_t kMessage = 0x100, kPairMessage = 0x400, kEndMessage = 0x1000;
constexpr uint32_t kEndCode = 26, kScaleCode = 8;
constexpr uint32_t kStepFramesLimit = 45;
constexpr uint32_t kSequenceEnd = 1280;

constexpr uint32_t kStepBodies[] = {0x4A1D0, 0x4A229, 0x4A273, 0x4A430, 0x4A65C};
constexpr guest::JumpTable kSteps{"round end steps", 0x4A708, kStepBodies};
constexpr uint32_t kKindBodies[] = {0x4A546, 0x4A573, 0x4A594, 0x4A5F0};
constexpr guest::JumpTable kKindEffects{"round end kinds", 0x4A71C, kKindBodies};
// Indexed by the case kKindEffects returns, and not in rising order: case 1 runs effect 3 and case
// 2 runs effect 2.
constexpr int kKindEffect[] = {1, 3, 2, 4};

void Ramp(X86Context& ctx, uint32_t channel, float from, float to, float frames) {
  Call(ctx, sub_000C05F0, {channel, F(from), F(to), F(frames)});
}

uint32_t SequenceWord(X86Context& ctx) {
  return guest::Call(ctx, sub_0005C420, {0xFFFFFFFF});
}
void SetSequenceWord(X86Context& ctx, uint32_t word) {
  guest::Call(ctx, sub_0005C420, {word});
}
// Replaces only the low byte, the step, so the ending kind in the bits above lives on until step 4
// needs it: 0x301 becomes 0x302.
void NextStep(X86Context& ctx, uint32_t step) {
  SetSequenceWord(ctx, (SequenceWord(ctx) & ~0xFFu) | step);
}
bool SlotDataDone(X86Context& ctx) {
  return guest::Call(ctx, sub_0005C400, {0xFFFFFFFF}) ==
         static_cast<uint32_t>(slot_data::kPlayedOut);
}

void Broadcast(X86Context& ctx, uint32_t message) {
  Call(ctx, sub_0007BF50, {message});
}
// Code and value travel in shared guest globals, so both must be written before the broadcast goes
// out; the next Pair or Scale overwrites the code.
void Pair(X86Context& ctx, uint32_t code, uint32_t value) {
  guest::Write32(kBroadcastParameter, code);
  guest::Write32(kBroadcastValue, value);
  Broadcast(ctx, kPairMessage);
}
void Scale(X86Context& ctx, float scale) {
  guest::Write32(kBroadcastParameter, kScaleCode);
  guest::WriteF32(kBroadcastFloat, scale);
  Broadcast(ctx, kPairMessage);
}
void RoundMessage(X86Context& ctx, uint32_t r, int32_t code) {
  W(r + round::kMessageCode, code);
  W(r + round::kMessageArgument, -1);
  Broadcast(ctx, kMessage);
}
void EndBroadcast(X86Context& ctx) {
  guest::Write32(kBroadcastParameter, kEndCode);
  Broadcast(ctx, kEndMessage);
}
void Sound(X86Context& ctx, uint32_t number) {
  PostSound(ctx, kSoundId, number, 0);
}

// The round timer runs while neither side is decided, knocked out or
// powered.
void CountDown(X86Context& ctx, uint32_t r) {
  for (uint32_t i = 0; i < 2; ++i) {
    // One side is enough to stop the clock: 0x8 is the mark DecideSides sets, 0x10 the knock-out
    // bit that RoundCheck tests.
    const uint32_t side = R(kSides + 4 * i);
    if ((R(side + kActorFlags) & 0x18) || (R(side + kActorResetWord) & 0x8)) return;
  }
  Call(ctx, sub_0004A070, {r});
}

// The word packs the step into its low byte and the ending kind above it: 1, 257, 513 and 769 are
// step 1 with kinds 0 to 3. Zero means no sequence, as SequenceStep does nothing for step 0. Each
// choice is stored as well as returned, so the last set call wins.
uint32_t EndingKind(X86Context& ctx, uint32_t r, uint32_t actor) {
  uint32_t word = 0;
  SetSequenceWord(ctx, word);
  if ((R(r + kFlags) & (kTimeOut | kRingOut)) || guest::Call(ctx, sub_0005C450) != 0) {
    return word;
  }
  const uint32_t status = R(actor + kActorStatus);
  if ((status & 0x8) == 0) return word;
  const bool phase0 = guest::Read8(actor + kActorState) < 16;
  const auto set = [&](uint32_t w) {
    word = w;
    SetSequenceWord(ctx, word);
  };
  if (R(R(actor + kActorOpponent) + kActorMoveFlags) & 0x4000000) set(1);
  const bool c = (status & 0x40) && (R(actor + kActorControlFlags) & 0x2000000) == 0 &&
                 static_cast<int16_t>(guest::Read16(actor + kActorQueueFollowed)) < 0;
  // With a state byte of 16 or more, c alone gives 257, the attack bit alone 513 and both together
  // 769. Below 16 each of these cases gives 1.
  if (c) set(phase0 ? 1 : 257);
  if (R(actor + kActorAttack) & 0x2000) {
    set(phase0 ? 1 : 513);
    if (c) {
      if (!phase0) {
        set(769);
        return word;
      }
      set(1);
    }
  }
  return word;
}

// Both ways out of the sequence come here: step 4 running out of frames, which skips step 5, and
// step 5 ending. Sending scale 1.0 undoes the 0.85 of step 4 on either path.
void Finish(X86Context& ctx) {
  EndBroadcast(ctx);
  Call(ctx, sub_000C0680, {1});
  guest::Call(ctx, sub_0005C3D0, {0});
  guest::Call(ctx, sub_0005C260, {0});
  guest::Write32(kSequence, 0);
  Call(ctx, sub_0007BA50, {0});
  Pair(ctx, 4, 1552);
  Scale(ctx, 1.0f);
}

// Runs one frame of the sequence; false when an image table sent it into
// code it does not know.
bool SequenceStep(X86Context& ctx, uint32_t r) {
  const uint32_t step = SequenceWord(ctx) & 0xFF;
  if (step == 0 || step > 5) return true;
  const uint32_t flags = R(r + kFlags);
  const auto frames = [] { return S(kStepFrames); };
  const auto next_frame = [] { W(kStepFrames, S(kStepFrames) + 1); };
  switch (kSteps.Case(step - 1)) {
    case 0:
      ScreenEffect(ctx, 4);
      W(kStartFrame, S(kFrameCounter));
      W(kStepFrames, 0);
      guest::Call(ctx, sub_0005C260, {0});
      NextStep(ctx, 2);
      break;
    case 1:
      next_frame();
      // The count rises before the test, so step 2 lasts ten frames; zeroing it lets the frame 0
      // block of step 3 run once.
      if (frames() == 10) {
        Call(ctx, sub_000C0680, {1});
        W(kStepFrames, 0);
        NextStep(ctx, 3);
        guest::Call(ctx, sub_00045280);
        EndBroadcast(ctx);
      }
      break;
    case 2:
      CountDown(ctx, r);
      if (frames() == 0) {
        RoundMessage(ctx, r, 18);
        Pair(ctx, 0, 3);
        Pair(ctx, 10, 2048);
        Pair(ctx, 4, 1536);
        // kSide1Lost is 0x200, so this sends 0x8490 when side 1 lost and 0x8290 otherwise. Step 4
        // subtracts from 0x8490 and so sends the other of the two.
        Pair(ctx, 3, 0x8290 + (flags & kSide1Lost));
        Scale(ctx, 1.0f);
        RoundMessage(ctx, r, 19);
        guest::Call(ctx, sub_0005C280, {1, 0});
      }
      if (frames() == 1) Call(ctx, sub_000C0680, {1});
      if (S(kStartFrame) == S(kFrameCounter)) {
        ScreenEffect(ctx, 4);
        Sound(ctx, 295);
      }
      next_frame();
      // Leaves when the slot data has played out or, failing that, on the 46th frame, so that slow
      // playback cannot hold up the round.
      if (SlotDataDone(ctx) || frames() > static_cast<int32_t>(kStepFramesLimit)) {
        Call(ctx, sub_000C0680, {1});
        W(kStepFrames, 0);
        NextStep(ctx, 4);
        guest::Call(ctx, sub_00045280);
      }
      break;
    case 3:
      CountDown(ctx, r);
      if (frames() == 0) {
        Pair(ctx, 10, 2048);
        Pair(ctx, 4, 1536);
        Pair(ctx, 3, 0x8490 - (flags & kSide1Lost));
        Scale(ctx, 0.85f);
        RoundMessage(ctx, r, 19);
        guest::Call(ctx, sub_0005C330, {1, 0});
      }
      next_frame();
      // The frame limit is tested first: once it is passed, the sequence ends with no kind effect,
      // even if the start frame comes up in the same frame.
      if (frames() > static_cast<int32_t>(kStepFramesLimit)) {
        Finish(ctx);
      } else if (S(kStartFrame) == S(kFrameCounter)) {
        const uint32_t word = SequenceWord(ctx);
        if (word < kSequenceEnd) {
          const uint32_t kind = word >> 8;
          const int c = kKindEffects.Case(kind);
          if (c == guest::JumpTable::kUnknown) {
            kKindEffects.Jump(ctx, kind);
            // Jump has handed the guest over to the code the table names, so the caller must not
            // do its own return.
            return false;
          }
          ScreenEffect(ctx, kKindEffect[c]);
        }
        W(kStepFrames, 0);
        Sound(ctx, 296);
        NextStep(ctx, 5);
        Call(ctx, sub_0007BA50, {30});
      }
      break;
    case 4:
      // The count is read before it rises, so the first five frames pass 4 and the later ones 2.
      Call(ctx, sub_0007BA50, {frames() < 5 ? 4u : 2u});
      next_frame();
      if (SlotDataDone(ctx) || frames() >= 46) Finish(ctx);
      break;
    default:
      kSteps.Jump(ctx, step - 1);
      return false;
  }
  return true;
}

}  // namespace

namespace game::actors::round {

void ScreenEffect(X86Context& ctx, int effect) {
  switch (effect) {
    case 1:
    case 2:
      // Effects 1 and 2 make the same calls with different numbers. Only effect 2 moves anything,
      // taking channel 2 from 0 to 5 over 10 frames; the other ramps have equal ends and no
      // duration.
      Ramp(ctx, 2, 0.0f, effect == 1 ? 0.0f : 5.0f, effect == 1 ? 0.0f : 10.0f);
      Ramp(ctx, 3, effect == 1 ? 1.05f : 1.02f, effect == 1 ? 1.05f : 1.02f, 0.0f);
      Ramp(ctx, 0, effect == 1 ? 128.0f : 160.0f, effect == 1 ? 128.0f : 160.0f, 0.0f);
      Ramp(ctx, 1, 255.0f, 255.0f, 0.0f);
      Call(ctx, sub_000C0530, {0, 56});
      break;
    case 3:
      Ramp(ctx, 1, 0.0f, 0.0f, 0.0f);
      Call(ctx, sub_000C0530, {0, 512});
      break;
    case 4:
      Ramp(ctx, 0, 255.0f, 0.0f, 5.0f);
      Ramp(ctx, 1, 255.0f, 255.0f, 0.0f);
      Call(ctx, sub_000C0570, {0});
      Call(ctx, sub_000C0530, {0, 4});
      break;
  }
}

}  // namespace game::actors::round

GUEST_FUNCTION(0004A090) {
  Result(ctx, static_cast<int32_t>(EndingKind(ctx, Arg(ctx, 0), Arg(ctx, 1))));
}

GUEST_FUNCTION(0004A1A0) {
  if (SequenceStep(ctx, Arg(ctx, 0))) guest::Return(ctx);
}
