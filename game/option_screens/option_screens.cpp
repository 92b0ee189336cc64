// The two blocking option screens of the main loop's mode 9: the first
// edits the per-port match options and a page of general options, the
// second the five words that choose what the viewer shows. Each runs its own
// frame loop over a record on its stack until its state handler ends it.
//
// OptionScreenRecord: +0 menu record, +28 state, +32 variant, +36 result,
// +40.. i16 working copies of the option fields (120 bytes in all for the
// first screen, 52 for the second).
#include "game/entries/entry_lists.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pause_menus/pause_block.h"
#include "game/render_device/locals.h"
#include "game/sound/sound_layer.h"
#include "game/system/empty_routine.h"
#include "game/system/frame.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;

GUEST_DECLARE(000513D0);  // first screen's state handler
GUEST_DECLARE(00051930);  // second screen's state handler

namespace {

constexpr uint32_t kLoopResult = 0x9BFB8C, kLoopWord = 0x9BFB90, kCatchUp = 0x9BFB7C;
constexpr uint32_t kPressedByte = pads::combined::kPressed;
constexpr uint32_t kOptionsA = match_setup::kOptionsA, kOptionsB = match_setup::kOptionsB;
constexpr uint32_t kPauseSwitch = 0x9BFAF8;
constexpr uint32_t kSelectionModulus = 0x9C1920;
constexpr uint32_t kVariant = 32, kResult = 36;

void Loop(X86Context& ctx, X86Function handler, uint32_t size) {
  const uint32_t variant = guest::Arg(ctx, 0);
  {
    game::render_device::Locals record(ctx, size);
    guest::Write32(record.at(), 0);
    guest::Write32(record.at() + kStateOffset, 0);
    guest::Write32(record.at() + kVariant, variant);
    guest::Call(ctx, sub_00079440, {0});
    guest::Call(ctx, sub_000791B0);
    guest::Write32(kLoopResult, 0);
    guest::Write32(kLoopWord, 0);
    do {
      int32_t steps = static_cast<int32_t>(guest::Call(ctx, sub_000C20E0));
      guest::Write32(kCatchUp, static_cast<uint32_t>(steps));
      while (steps-- > 0) {
        guest::Write32(kCatchUp, static_cast<uint32_t>(steps));
        guest::Call(ctx, sub_0007B7E0);
        guest::Call(ctx, handler, {record.at(), 0});
        guest::Call(ctx, sub_0007BE80, {0, 5});
        guest::Call(ctx, sub_000274B0);
        guest::Call(ctx, sub_0007BE80, {5, 25});
      }
      guest::Call(ctx, sub_00079220);
    } while (Signed(kLoopResult) >= 0);
    guest::Call(ctx, sub_0005A1F0);
    guest::Call(ctx, sub_00079480);
  }
  ctx.eax = guest::Read32(kLoopResult);
  guest::Return(ctx);
}

// The first screen's working copies: copy offset, option field.
struct Copy {
  uint32_t copy, field;
};
constexpr Copy kFirstCopies[] = {
    {88, kOptionsA + 50},  {90, kOptionsA + 52},   {92, kOptionsB + 54},   {94, kOptionsB + 50},
    {96, kOptionsB + 56},  {98, kOptionsB + 58},   {100, kOptionsB + 60},  {102, kOptionsA + 96},
    {104, kOptionsA + 98}, {106, kOptionsA + 100}, {108, kOptionsA + 102}, {110, kOptionsA + 104},
    {112, kOptionsB + 52}, {114, kOptionsB + 72}};
constexpr uint32_t kPortFields[] = {54, 62, 70, 78};  // A +field + 2p into +40 + 12p + 2i
constexpr uint32_t kSecondCopies[] = {86, 88, 90, 92, 94};

void CopyIn(uint32_t record) {
  for (uint32_t p = 0; p < 4; ++p) {
    for (uint32_t i = 0; i < 4; ++i)
      guest::Write16(record + 40 + 12 * p + 2 * i,
                     guest::Read16(kOptionsA + kPortFields[i] + 2 * p));
    const uint16_t bits = guest::Read16(kOptionsA + 12 + 2 * p);
    guest::Write16(record + 48 + 12 * p, bits & 7);
    guest::Write16(record + 50 + 12 * p, (bits >> 4) & 7);
  }
  for (const Copy& c : kFirstCopies) guest::Write16(record + c.copy, guest::Read16(c.field));
  guest::Write16(record + 116, guest::Read16(kSelectionModulus));
  guest::Write16(record + 118, guest::Read16(kOptionsA));
}

void WriteBack(uint32_t record) {
  for (uint32_t p = 0; p < 4; ++p) {
    for (uint32_t i = 0; i < 4; ++i)
      guest::Write16(kOptionsA + kPortFields[i] + 2 * p,
                     guest::Read16(record + 40 + 12 * p + 2 * i));
    const uint16_t low = guest::Read16(record + 48 + 12 * p),
                   high = guest::Read16(record + 50 + 12 * p);
    guest::Write16(kOptionsA + 12 + 2 * p, static_cast<uint16_t>(high * 16 + low));
  }
  for (const Copy& c : kFirstCopies) guest::Write16(c.field, guest::Read16(record + c.copy));
  guest::Write32(kSelectionModulus,
                 static_cast<uint32_t>(static_cast<int32_t>(Half(record + 116))));
}

struct Screen {
  StateTables states;
  void (*start)(X86Context& ctx, uint32_t record);
  void (*write_back)(X86Context& ctx, uint32_t record);
};
enum { kInit, kRun, kFinish, kFinishPlain };

void StartFirst(X86Context& ctx, uint32_t record) {
  const bool per_port = guest::Read32(record + kVariant) == 0;
  guest::Call(ctx, sub_0007A450, {record, per_port ? 0x50090u : 0x507E0u, per_port ? 12u : 16u});
  CopyIn(record);
  guest::Write16(kPauseSwitch, 1);
}
void WriteBackFirst(X86Context& ctx, uint32_t record) {
  WriteBack(record);
  guest::Call(ctx, sub_0003FB60, {kOptionsB});
  guest::Call(ctx, sub_0003FC10, {kOptionsA});
}
void StartSecond(X86Context& ctx, uint32_t record) {
  const uint32_t variant = guest::Read32(record + kVariant);
  if (variant <= 2) guest::Call(ctx, sub_0007A450, {record, 0x50F40, variant == 1 ? 5u : 4u});
  for (uint32_t i = 0; i < 5; ++i)
    guest::Write16(record + 40 + 2 * i, guest::Read16(kOptionsA + kSecondCopies[i]));
}
void WriteBackSecond(X86Context&, uint32_t record) {
  for (uint32_t i = 0; i < 5; ++i)
    guest::Write16(kOptionsA + kSecondCopies[i], guest::Read16(record + 40 + 2 * i));
}

// The state blocks in code order: initialise, run, finish with write-back,
// finish without, and a block that does nothing.
const Screen kFirst{
    {0x51834, guest::JumpTable::Ranked("first option screen states", 0x51820, 5, 0x513D0, 0x51820)},
    StartFirst,
    WriteBackFirst};
const Screen kSecond{{0x51A6C, guest::JumpTable::Ranked("second option screen states", 0x51A58, 5,
                                                        0x51930, 0x51A58)},
                     StartSecond,
                     WriteBackSecond};

void Handle(X86Context& ctx, const Screen& screen) {
  const uint32_t record = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (guest::Arg(ctx, 1) != 0) return guest::Return(ctx);
  const uint32_t state = guest::Read32(record + kStateOffset);
  if (state > kLastDispatched) return guest::Return(ctx);
  uint32_t entry = 0;
  const int block = screen.states.Select(state, entry);
  switch (block) {
    case kInit:
      guest::Write32(record + kResult, 0);
      screen.start(ctx, record);
      guest::Write32(record + kStateOffset, state + 1);
      break;
    case kRun:
      guest::Call(ctx, sub_0007AA00, {record});
      if (guest::Read8(kPressedByte) & 0x10) {
        PostSound(ctx, kConfirmSound);
        guest::Write32(record + kStateOffset, kFinishing);
        guest::Write32(record + kResult, 0);
      }
      break;
    case kFinish:
    case kFinishPlain:
      if (block == kFinish && guest::Read32(record + kResult) == 0) screen.write_back(ctx, record);
      guest::Write32(record + kStateOffset, kEnded);
      guest::Write32(kPageWord, guest::Read32(record + kResult));
      guest::Write32(kLoopResult, kEnded);
      break;
    case guest::JumpTable::kUnknown:
      return screen.states.blocks.Jump(ctx, entry);
    default:
      break;  // an idle block of the table
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

// (variant 0 or 1) -> the loop result: the first option screen.
GUEST_FUNCTION(00051B60) {
  Loop(ctx, sub_000513D0, 120);
}

// (variant 0..2) -> the loop result: the viewer's option screen. Another
// variant has no menu to run: the screen ends at once.
GUEST_FUNCTION(00051C00) {
  if (guest::Arg(ctx, 0) > 2) {
    guest::Write32(kLoopResult, kEnded);
    ctx.eax = kEnded;
    return guest::Return(ctx);
  }
  Loop(ctx, sub_00051930, 52);
}

// (record, message) -> 0.
GUEST_FUNCTION(000513D0) {
  Handle(ctx, kFirst);
}

// (record, message) -> 0.
GUEST_FUNCTION(00051930) {
  Handle(ctx, kSecond);
}

// The defaults of the viewer's five words -> 1.
GUEST_FUNCTION(00050F10) {
  constexpr uint16_t kDefaults[] = {1, 1, 0, 0, 1};
  for (uint32_t i = 0; i < 5; ++i) guest::Write16(kOptionsA + kSecondCopies[i], kDefaults[i]);
  ctx.eax = 1;
  guest::Return(ctx);
}
