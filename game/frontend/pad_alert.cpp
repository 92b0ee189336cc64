// The controller alert panel: a task the pad frame update makes when a pad
// in use goes missing (kind 1) or controller requests appear (kind 5). It
// freezes the game through the pause block, dims the screen, shows its
// message and waits, by kind, until the pads are back, the requests are
// served, enough pads are connected or the player acknowledges; then the
// game runs on exactly as it was. One panel at a time: a second missing pad
// joins the panel that is up.
#include "game/frontend/pad_alert.h"

#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/overlay/overlay.h"
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/printf.h"

GUEST_DECLARE(0007ADC0);  // (which, port): serves a controller request
GUEST_DECLARE(0007ADF0);  // front-end pad step over the player records
GUEST_DECLARE(00088D80);  // freeze
GUEST_DECLARE(00088DD0);  // (task data): draws the panel -> 1

namespace {

using namespace frontend::pad_alert;

constexpr uint32_t kSavedPause = 0x9A7144, kActive = 0x9A7158, kActiveValue = 0x9A715C,
                   kActiveKind = 0x9A7160;
constexpr uint16_t kStandStill = 15;
constexpr uint32_t kHandlerPhase = 3;  // the phase whose pause handler stays
constexpr uint32_t kPortBits = 0x9A50E4;
constexpr uint32_t kGamePhase = 0x9BFB98;
constexpr uint32_t kRequestPorts = 0x9551D4;  // byte per port: may serve the second request
constexpr uint32_t kGiveUp = 0x200, kAcknowledge = 0x10, kPadBack = 0x10;
constexpr uint32_t kEnding = 240, kEnded = 241, kLastState = 241;
constexpr uint32_t kMissingPad = 1;
constexpr uint32_t kTextBytes = 1024;

constexpr uint32_t kStateBodies[] = {0x89174, 0x891FF, 0x89219, 0x89404, 0x89438};
constexpr guest::JumpTable kStates{"alert panel states", 0x89444, kStateBodies};
constexpr uint32_t kStateBytes = 0x89458;
enum StateBody { kStart, kDrawOnly, kDrawAndWait, kFinish, kIdle };

constexpr uint32_t kWaitBodies[] = {0x891D3, 0x89237, 0x89319, 0x8936B, 0x893E4};
constexpr guest::JumpTable kWaits{"alert panel kinds", 0x8954C, kWaitBodies};
constexpr uint32_t kWaitKinds = 6;
enum WaitBody { kEndAtOnce, kMissing, kTooFew, kRequests, kAcknowledged };

constexpr uint32_t kPhaseBodies[] = {0x89253, 0x89438};
constexpr guest::JumpTable kPhases{"alert panel phases", 0x89564, kPhaseBodies};
constexpr uint32_t kPhaseBytes = 0x8956C, kPhaseCount = 8;

int32_t Half(uint32_t address) {
  return static_cast<int16_t>(guest::Read16(address));
}
uint32_t Word(uint32_t address) {
  return guest::Read32(address);
}
void SetState(uint32_t task, uint32_t state) {
  guest::Write32(task + kState, state);
}

void CopyPauseBlock(uint32_t to, uint32_t from) {
  uint8_t block[pads::pause::kRecordSize];
  guest::ReadBytes(from, block, sizeof block);
  guest::WriteBytes(to, block, sizeof block);
}

void Draw(X86Context& ctx, uint32_t task) {
  guest::Call(ctx, sub_00088DD0, {task});
}

// The pad numbered n (from 1) has its pad back.
bool Back(X86Context& ctx, uint32_t n) {
  const uint32_t snapshot = guest::Call(ctx, sub_00035BB0, {n - 1, 0, 0});
  return (guest::Read8(snapshot) & kPadBack) != 0;
}

void WaitMissingPads(X86Context& ctx, uint32_t task) {
  const uint32_t phase = Word(match_setup::kPhase);
  if (phase >= kPhaseCount) {
    const uint32_t bits = Word(kPortBits);
    if (bits != 0 && (bits >> (guest::Read8(task + kValue) & 31)) & 1) SetState(task, kEnded);
    guest::Call(ctx, sub_0007ADF0);
    return;
  }
  const uint32_t entry = guest::ByteTableEntry(kPhaseBytes, phase);
  switch (kPhases.Case(entry)) {
    case 0:
      break;
    case 1:
      return;
    default:
      return kPhases.Jump(ctx, entry);
  }
  guest::Call(ctx, sub_0007B7E0);
  uint32_t value = Word(kActiveValue);
  if (value > 0xFF && Back(ctx, (value >> 8) & 0xFF)) value &= 0xFF;
  if (Back(ctx, value & 0xFF)) value = (value >> 8) & 0xFF;
  guest::Write32(kActiveValue, value);
  if (value == 0) SetState(task, kEnded);
  guest::Call(ctx, sub_0007ADF0);
}

void WaitTooFewPads(X86Context& ctx, uint32_t task) {
  if (guest::Call(ctx, sub_00035B70) >= Word(match_setup::kPortsInPlay)) {
    guest::Write32(kActiveValue, 0);
    SetState(task, kEnded);
  }
  if (Word(pads::combined::kHeld) & kGiveUp) {
    guest::Write32(kActiveValue, 0);
    SetState(task, kEnded);
    guest::Call(ctx, sub_000409C0, {0});
    guest::Write32(match_setup::kPhase, 0);
    guest::Write32(kGamePhase, 0);
    guest::Write32(match_setup::kRequest, 4);
    return;
  }
  guest::Call(ctx, sub_0007ADF0);
}

void WaitRequests(X86Context& ctx, uint32_t task) {
  for (uint32_t port = 0; port < 4; ++port) {
    const uint32_t snapshot = guest::Call(ctx, sub_00035BB0, {port, 0, 0});
    if (!(guest::Read8(snapshot + 4) & kPadBack)) continue;
    const uint32_t value = Word(kActiveValue);
    if (value & 1) {
      guest::Call(ctx, sub_0007ADC0, {0, port});
      guest::Write32(kActiveValue, Word(kActiveValue) & ~1u);
    } else if ((value & 2) && guest::Read8(kRequestPorts + port) != 0) {
      guest::Call(ctx, sub_0007ADC0, {1, port});
      guest::Write32(kActiveValue, Word(kActiveValue) & ~2u);
    }
  }
  if (Word(kActiveValue) == 0) SetState(task, kEnded);
  guest::Call(ctx, sub_0007ADF0);
}

void WaitAcknowledge(X86Context& ctx, uint32_t task) {
  guest::Call(ctx, sub_0007B7E0);
  if (Word(pads::combined::kHeld) & kAcknowledge) SetState(task, kEnded);
  guest::Call(ctx, sub_0007ADF0);
}

// False when an unknown table entry ran in place of the rest of the handler.
bool Wait(X86Context& ctx, uint32_t task) {
  const uint32_t kind = Word(kActiveKind);
  const int body = kind < kWaitKinds ? kWaits.Case(kind) : kAcknowledged;
  switch (body) {
    case kEndAtOnce:
      SetState(task, kEnded);
      break;
    case kMissing:
      WaitMissingPads(ctx, task);
      break;
    case kTooFew:
      WaitTooFewPads(ctx, task);
      break;
    case kRequests:
      WaitRequests(ctx, task);
      break;
    case kAcknowledged:
      WaitAcknowledge(ctx, task);
      break;
    default:
      kWaits.Jump(ctx, kind);
      return false;
  }
  return true;
}

void Start(X86Context& ctx, uint32_t task) {
  if (Word(kActive) == 0) {
    guest::Write32(kActiveValue, static_cast<uint32_t>(Half(task + kValue)));
    guest::Call(ctx, sub_00088D80);
    // The finish tells by its own word that this task froze the game: the
    // drawing rewrites half of the count.
    guest::Write32(task + kFroze, 1);
    guest::Write32(task + kStarted, Word(task + kStarted) + 1);
    guest::Write32(kActiveKind, static_cast<uint32_t>(Half(task + kKind)));
    Draw(ctx, task);
    SetState(task, kEnding);
    return;
  }
  if (Half(task + kKind) == static_cast<int32_t>(kMissingPad) && Word(kActiveKind) == kMissingPad) {
    const int32_t v = Half(task + kValue);
    const uint32_t active = Word(kActiveValue);
    if (v >= 256) {
      guest::Write32(kActiveValue, static_cast<uint32_t>(v));
    } else if (static_cast<uint32_t>(v) != (active & 0xFF) &&
               static_cast<uint32_t>(v) != ((active >> 8) & 0xFF)) {
      guest::Write32(kActiveValue, active | (static_cast<uint32_t>(v) << 8));
    }
  }
  guest::Write32(task + kFroze, 0);
  SetState(task, kEnded);
}

// The task that froze the game gives the pause block back and ends the
// panel whatever value is left, so that a wait ended early cannot keep the
// game paused and refuse every later panel.
void Finish(X86Context& ctx, uint32_t task) {
  if (Word(task + kFroze) != 0 && Word(kActive) != 0) {
    CopyPauseBlock(pads::pause::kRecord, kSavedPause);
    guest::Write32(kActive, 0);
    guest::Write32(kActiveValue, 0);
    guest::Write32(kActiveKind, 0);
  }
  guest::Call(ctx, sub_0007C010, {task});
}

struct Formats {
  uint32_t inner, outer;
  int count;  // numbers before the inner text
  uint32_t first, second;
};

// The formats for the active panel, or false when it shows nothing.
bool Message(Formats& f) {
  const uint32_t kind = Word(kActiveKind);
  const uint32_t value = Word(kActiveValue);
  if (kind == kMissingPad) {
    if (Word(match_setup::kPhase) >= kPhaseCount) {
      if (value != 1) guest::Write32(kActiveValue, 2);
      f = {0x1479A8, 0x147984, 0, 0, 0};
    } else if (value == 0) {
      f = {0x1479A8, 0x147984, 0, 0, 0};
    } else if (value <= 0xFF) {
      f = {0x147A1C, 0x1479D0, 1, value, 0};
    } else {
      const uint32_t lo = value & 0xFF, hi = (value >> 8) & 0xFF;
      f = {0x147A9C, 0x147A48, 2, lo < hi ? lo : hi, lo < hi ? hi : lo};
    }
    return true;
  }
  if (kind == 4) {
    f = {0x147B10, 0x147AD0, 0, 0, 0};
    return true;
  }
  if (kind == 5 && (value & 1)) {
    f = {0x147BAC, 0x147B8C, 0, 0, 0};
    return true;
  }
  if (kind == 5 && (value & 2)) {
    f = {0x147B70, 0x147B50, 0, 0, 0};
    return true;
  }
  return false;
}

}  // namespace

GUEST_FUNCTION(00088D80) {
  CopyPauseBlock(kSavedPause, pads::pause::kRecord);
  guest::Write16(pads::pause::kWord, kStandStill);
  guest::Write16(pads::pause::kAdvance, kStandStill);
  guest::Write16(pads::pause::kState, 0);
  guest::Write32(kActive, 1);
  if (Word(match_setup::kPhase) != kHandlerPhase) guest::Write32(pads::pause::kHandler, 0);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00088DD0) {
  using namespace game::overlay;
  const uint32_t task = guest::Arg(ctx, 0);
  if (Half(task + kDrawMark) == -1) guest::Write16(task + kDrawMark, 0);
  Formats f;
  if (Message(f)) {
    game::render_device::Locals texts(ctx, 2 * kTextBytes);
    const uint32_t inner = texts.at(0), outer = texts.at(kTextBytes);
    if (f.count == 0) {
      guest::Call(ctx, sub_000E3B06, {inner, f.inner});
      guest::Call(ctx, sub_000E3B06, {outer, f.outer, inner});
    } else if (f.count == 1) {
      guest::Call(ctx, sub_000E3B06, {inner, f.inner, f.first});
      guest::Call(ctx, sub_000E3B06, {outer, f.outer, f.first, inner});
    } else {
      guest::Call(ctx, sub_000E3B06, {inner, f.inner, f.first, f.second});
      guest::Call(ctx, sub_000E3B06, {outer, f.outer, f.first, f.second, inner});
    }
    guest::Call(ctx, sub_000B3D00, {1});
    guest::Call(ctx, sub_000B4120, {20});
    guest::Call(ctx, sub_000B3300, {0, 5});
    guest::Call(ctx, sub_000B3400, {0, 0});
    guest::Call(ctx, sub_000B3440, {640, 480});
    guest::Call(ctx, sub_000B3460, {0xA0});
    guest::Call(ctx, sub_000B3590);
    guest::Call(ctx, sub_000B3CA0, {18, 18});
    guest::Call(ctx, sub_000B3FA0, {293, 211});
    guest::Call(ctx, sub_000B4230, {19});
    guest::Call(ctx, sub_000B3DE0, {0xFFFFFFFF});
    guest::Call(ctx, sub_000B3AB0, {outer});
    guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-20)});
    guest::Call(ctx, sub_000B4120, {22});
    guest::Call(ctx, sub_000B3D00, {0});
  }
  ctx.eax = 1;
  guest::Return(ctx);
}

GUEST_FUNCTION(00089140) {
  const uint32_t task = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) return guest::Return(ctx);
  const uint32_t state = Word(task + kState);
  if (state <= kLastState) {
    const uint32_t entry = guest::ByteTableEntry(kStateBytes, state);
    switch (kStates.Case(entry)) {
      case kStart:
        Start(ctx, task);
        break;
      case kDrawOnly:
        Draw(ctx, task);
        SetState(task, kEnding);
        break;
      case kDrawAndWait:
        Draw(ctx, task);
        if (!Wait(ctx, task)) return;
        break;
      case kFinish:
        Finish(ctx, task);
        break;
      case kIdle:
        break;
      default:
        return kStates.Jump(ctx, entry);
    }
  }
  ctx.eax = 1;
  guest::Return(ctx);
}
