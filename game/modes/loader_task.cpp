// The start-up loader task: one load step per frame (the resource banks,
// then the resource-cache entries the whole game keeps), each failed step
// tried again on the next frame, until everything is in and the event word
// says the mode may end.
#include "game/files/files.h"
#include "game/files/load_queue.h"
#include "game/modes/modes.h"
#include "game/resources/resource_cache.h"
#include "game/sound/music.h"
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::modes;

namespace {

constexpr uint32_t kStateBytes = 0x7D950;
constexpr uint32_t kBodies[] = {0x7D704, 0x7D713, 0x7D7C0, 0x7D7F7, 0x7D82E, 0x7D865,
                                0x7D89C, 0x7D8CF, 0x7D8DD, 0x7D8EB, 0x7DA03, 0x7DA18};
constexpr guest::JumpTable kStates{"start-up loader states", 0x7D920, kBodies};

// The bank steps 0..3 go through the game's table of four entries inside
// state 0x7D713's body; its bodies, in the order of the code, open the
// three banks in turn and then finish.
constexpr guest::JumpTable kBankSteps =
    guest::JumpTable::Ranked("start-up loader bank steps", 0x7DA44, 4, 0x7D713, 0x7D7C0);
constexpr uint32_t kLastBankStep = 3;
constexpr uint32_t kBankNames[] = {0x145590, 0x14557C, 0x145568};
constexpr int kFinishBanks = 3;
constexpr uint32_t kBankKind = 2;
constexpr uint32_t kEffectsResource = 0x14555C, kEffectsFlags = 0x10800;
constexpr uint32_t kAllHandles = 0xFFFFFFFF;

// The cache entries, one state each: name, group and the state that follows.
struct CacheEntry {
  uint32_t name, group, next;
};
constexpr CacheEntry kCacheEntries[] = {{0x1446CC, 8192, 3},
                                        {0x142B40, 8192, 4},
                                        {0x14291C, 8192, 5},
                                        {0x145544, 512, 6},
                                        {0x145530, 8192, 11}};

struct Data {
  explicit Data(uint32_t d) : state(d), cleared(d + 4), runs(d + 8), step(d + 12) {}
  uint32_t state, cleared, runs, step;
};

void LoadBanks(X86Context& ctx, const Data& d) {
  const uint32_t step = guest::Read32(d.step);
  if (step > kLastBankStep) return;  // steps above the last do nothing
  const int body = kBankSteps.CaseOrTrap(ctx, step);
  if (body != kFinishBanks) {
    const uint32_t name = kBankNames[body];
    if (static_cast<int32_t>(guest::Call(ctx, sub_00077A50, {name, kBankKind})) >= 0)
      guest::Write32(d.step, step + 1);
    return;
  }
  guest::Call(ctx, sub_000C2C80, {0, 0});
  guest::Call(ctx, sub_000759B0, {kEffectsResource, kEffectsFlags});
  guest::Call(ctx, sub_00077DE0, {kAllHandles});
  guest::Write32(d.state, guest::Read32(d.state) + 1);
  guest::Write32(d.step, 0);
}

void LoadCacheEntry(X86Context& ctx, const Data& d, const CacheEntry& entry) {
  if (guest::Read32(d.step) == 0) {
    if (static_cast<int32_t>(guest::Call(ctx, sub_00079110, {entry.name, entry.group})) >= 0)
      guest::Write32(d.step, 1);
  } else if (guest::Read32(d.step) == 1) {
    guest::Write32(d.step, 0);
    guest::Write32(d.state, entry.next);
  }
}

void Finish(X86Context& ctx, uint32_t data) {
  guest::Call(ctx, sub_000C20B0);
  guest::Call(ctx, sub_000C1A30, {0xFFFFFFFF});
  guest::Call(ctx, sub_0007C010, {data});
}

bool EventPending() {
  return guest::Read32(kEventWord) == 0;
}

// Runs the state's body; false when the body ended the task, so nothing of
// its data may be touched any more.
bool RunState(X86Context& ctx, uint32_t data) {
  const Data d(data);
  const uint32_t state = guest::Read32(d.state);
  if (state > kLastTableState) return true;
  switch (const int body = kStates.CaseOrTrap(ctx, guest::ByteTableEntry(kStateBytes, state))) {
    case 0:
      guest::Write32(d.cleared, 0);
      guest::Write32(d.runs, 0);
      guest::Write32(d.step, 0);
      guest::Write32(d.state, 1);
      LoadBanks(ctx, d);
      break;
    case 1:
      LoadBanks(ctx, d);
      break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      LoadCacheEntry(ctx, d, kCacheEntries[body - 2]);
      break;
    case 7:
      if (!EventPending()) guest::Write32(d.state, kStateLeaving);
      break;
    case 8:
      guest::Write32(d.state, kStateLeaving);
      break;
    case 9:
      if (EventPending()) break;
      guest::Write32(kLeaveWord, 0xFFFFFFFF);
      guest::Write32(d.state, kStateFinished);
      Finish(ctx, data);
      return false;
    case 10:
      Finish(ctx, data);
      return false;
    default:  // the body that does nothing
      break;
  }
  return true;
}

}  // namespace

GUEST_FUNCTION(0007D6C0) {
  const uint32_t data = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message == 0) {
    if (RunState(ctx, data)) guest::Write32(data + 8, guest::Read32(data + 8) + 1);
    ctx.eax = 0;
  } else if (message & 1) {
    guest::Write32(data, kStateLeaving);
    ctx.eax = 1;
  }
  guest::Return(ctx);
}
