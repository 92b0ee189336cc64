// The track walk: a UiAnimTrack is a list of records, each a one-bit op code
// and its operands, in the script image. Records that set values run on in
// the same call; a wait, a stop, an end or an unknown op ends the walk.
#include <atomic>

#include "game/frontend/neighbours.h"
#include "game/frontend/ui_anim_element.h"
#include "game/frontend/ui_anim_player.h"
#include "game/match_setup/setup_block.h"
#include "game/sound/requests.h"
#include "game/tasks/tasks.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

namespace frontend::ui_anim {

namespace {

constexpr uint32_t kMessageCode = 14;
namespace message {
constexpr uint32_t kCode = 52, kSender = 56, kValues = 72;
}

std::atomic<uint32_t> s_runaway_logged{0};

// The base that track jump offsets are relative to: register 23 of bank 0
// of the creating script.
uint32_t JumpBase(uint32_t task) {
  const uint32_t environment = Get(task, field::kEnvironment);
  return guest::Read32(guest::Read32(environment + 16) + 92);
}

// A record that gives a channel `count` frames to reach `targets`: with 0
// frames the values are set at once; the targets and count are written
// either way.
// The values lie `stride` bytes apart in the task.
void Aim(uint32_t task, uint32_t rec, uint32_t count_field, uint32_t channel, uint32_t current,
         uint32_t target, uint32_t values, uint32_t stride = 4) {
  const uint32_t n = guest::Read32(rec + 4);
  Set(task, count_field, n);
  for (uint32_t i = 0; i < values; ++i)
    Set(task, target + stride * i, guest::Read32(rec + 8 + 4 * i));
  if (n != 0) {
    SetBits(task, field::kChannels, channel);
  } else {
    for (uint32_t i = 0; i < values; ++i)
      Set(task, current + stride * i, guest::Read32(rec + 8 + 4 * i));
  }
}

// The record after a text: the first word that holds a zero byte ends it.
uint32_t AfterText(uint32_t text) {
  for (uint32_t at = text;; at += 4) {
    const uint32_t w = guest::Read32(at);
    if ((w & 0xFF) == 0 || (w & 0xFF00) == 0 || (w & 0xFF0000) == 0 || (w & 0xFF000000) == 0)
      return at + 4;
  }
}

enum class Walk { kGoOn, kStop };

// Carries out the record at `rec`; sets the cursor for the next one.
Walk Record(X86Context& ctx, uint32_t task, uint32_t rec) {
  const uint32_t op = guest::Read32(rec);
  auto arg = [rec](uint32_t i) { return guest::Read32(rec + 4 + 4 * i); };
  uint32_t next = rec;
  switch (op) {
    case 0x1:
      Set(task, field::kWait, arg(0));
      Set(task, field::kTrackCursor, rec + 8);
      return Walk::kStop;
    case 0x2:
      Aim(task, rec, field::kMoveFrames, channel::kMove, field::kX, field::kTargetX, 2, 8);
      next = rec + 16;
      break;
    case 0x4:
      Aim(task, rec, field::kFadeFrames, channel::kFade, field::kColour, field::kTargetColour, 1);
      next = rec + 12;
      break;
    case 0x8:
      Set(task, field::kDepth, arg(0));
      next = rec + 8;
      break;
    case 0x10:
      Aim(task, rec, field::kScaleFrames, channel::kScale, field::kScale, field::kTargetScale, 1);
      next = rec + 12;
      break;
    case 0x20:
      Aim(task, rec, field::kSizeFrames, channel::kSize, field::kWidth, field::kTargetWidth, 3, 8);
      next = rec + 20;
      break;
    case 0x40:
      Aim(task, rec, field::kCoordFrames, channel::kCoords, field::kCoords, field::kTargetCoords,
          field::kCoordCount);
      SetBits(task, field::kDisplayFlags, kDisplayCoords);
      next = rec + 40;
      break;
    case 0x80:
      Set(task, field::kText, rec + 4);
      next = AfterText(rec + 4);
      break;
    case 0x100: {
      const int32_t old = static_cast<int32_t>(Get(task, field::kLoopCount));
      Set(task, field::kLoopCount, static_cast<uint32_t>(old) - 1);
      next = old >= 2 ? JumpBase(task) + arg(0) : rec + 8;
      break;
    }
    case 0x200:
      Set(task, field::kLayer, arg(0));
      next = rec + 8;
      break;
    case 0x400:
      guest::Write8(task + field::kPage, static_cast<uint8_t>(arg(0)));
      guest::Write8(task + field::kTexture, static_cast<uint8_t>(arg(1)));
      guest::Write8(task + field::kPalette, static_cast<uint8_t>(arg(2)));
      next = rec + 16;
      break;
    case 0x800:
      guest::Write8(task + field::kBlend, static_cast<uint8_t>(arg(0)));
      next = rec + 8;
      break;
    case 0x1000:
      Aim(task, rec, field::kMoveFrames, channel::kShapeData, field::kShapeData,
          field::kTargetShapeData, 3);
      next = rec + 20;
      break;
    case 0x2000:
      Aim(task, rec, field::kSizeFrames, channel::kSpin, field::kSpin, field::kTargetSpin, 2);
      next = rec + 16;
      break;
    case 0x4000:
      Aim(task, rec, field::kMoveFrames, channel::kMessage, field::kMessageValues,
          field::kTargetMessageValues, 4);
      if (arg(0) == 0) SendMessage(ctx, task);
      next = rec + 24;
      break;
    case 0x8000: {
      const uint32_t colour = (Get(task, field::kColour) & ~0xFFu) | (arg(1) & 0xFF);
      Set(task, field::kFadeFrames, arg(0));
      Set(task, field::kTargetColour, colour);
      if (arg(0) != 0) {
        SetBits(task, field::kChannels, channel::kFade);
      } else {
        Set(task, field::kColour, colour);
      }
      next = rec + 12;
      break;
    }
    case 0x10000:
      SetBits(task, field::kFlags, arg(0));
      next = rec + 8;
      break;
    case 0x20000:
      ClearBits(task, field::kFlags, arg(0));
      next = rec + 8;
      break;
    case 0x40000:
      SetBits(task, field::kDisplayFlags, arg(0));
      next = rec + 8;
      break;
    case 0x80000:
      ClearBits(task, field::kDisplayFlags, arg(0));
      next = rec + 8;
      break;
    case 0x100000:
      Set(task, field::kLoopCount, arg(0));
      next = rec + 8;
      break;
    case 0x200000:
      next = JumpBase(task) + arg(0);
      break;
    case 0x400000:
      Aim(task, rec, field::kRect1Frames, channel::kRect1, field::kRect1, field::kTargetRect1, 1);
      next = rec + 12;
      break;
    case 0x800000:
      Aim(task, rec, field::kRect2Frames, channel::kRect2, field::kRect2, field::kTargetRect2, 1);
      next = rec + 12;
      break;
    case 0x1000000:
      Aim(task, rec, field::kRect3Frames, channel::kRect3, field::kRect3, field::kTargetRect3, 1);
      next = rec + 12;
      break;
    case 0x2000000:
      Aim(task, rec, field::kMoveFrames, channel::kEasedMove, field::kX, field::kTargetX, 2, 8);
      next = rec + 16;
      break;
    case 0x4000000:
      guest::Call(ctx, sub_000C2CF0, {kMenuSound, arg(0), kMenuLevel, arg(1)});
      next = rec + 12;
      break;
    case 0x40000000:
      SetBits(task, field::kFlags, flag::kTrackStopped);
      Set(task, field::kTrackCursor, rec + 4);
      return Walk::kStop;
    case 0x80000000:
      Set(task, field::kState, kStateEnd);
      return Walk::kStop;
    default:
      // Frozen on this record: it is read again next frame.
      return Walk::kStop;
  }
  Set(task, field::kTrackCursor, next);
  return Walk::kGoOn;
}

}  // namespace

void SendMessage(X86Context& ctx, uint32_t task) {
  const uint32_t record = guest::Read32(match_setup::kMatchRecord);
  if (record == 0) return;
  guest::Write32(record + message::kCode, kMessageCode);
  guest::Write32(record + message::kSender, Get(task, field::kValue));
  for (uint32_t i = 0; i < 4; ++i)
    guest::Write32(record + message::kValues + 4 * i, Get(task, field::kMessageValues + 4 * i));
  guest::Call(ctx, sub_0007BF50, {kRecordFilled});
}

void WalkTrack(X86Context& ctx, uint32_t task) {
  if (Get(task, field::kFlags) & flag::kTrackStopped) return;
  if (const uint32_t wait = Get(task, field::kWait)) {
    Set(task, field::kWait, wait - 1);
    return;
  }
  for (uint32_t n = 0; n < kWalkLimit; ++n) {
    if (Record(ctx, task, Get(task, field::kTrackCursor)) == Walk::kStop) return;
  }
  // A track that never waits would hold the game's only thread for good.
  SetBits(task, field::kFlags, flag::kTrackStopped);
  if (logx::FirstFew(s_runaway_logged, 1))
    logx::Write(logx::kError, "front end: element %08X stopped, its track at %08X never waits",
                task, Get(task, field::kTrackCursor));
}

}  // namespace frontend::ui_anim

// (task): one frame of the element's track and channels.
GUEST_FUNCTION(00089910) {
  const uint32_t task = guest::Arg(ctx, 0);
  frontend::ui_anim::WalkTrack(ctx, task);
  frontend::ui_anim::StepChannels(ctx, task);
  guest::Return(ctx);
}
