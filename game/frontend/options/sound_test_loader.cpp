// The sound test's bank loader: when the sound page's pick changes, the
// banks the test loaded before are released and the picked bank is loaded
// from its container, one stage per call, driven by the ScreenRecord's
// loader state.
//
// The loader counts only the banks the sound layer itself counted (its
// releasable count grew), so its release stage never frees a bank it did
// not load; and a container that cannot be opened ends the load with one
// log line instead of being retried every frame, which would keep the
// sound page from ever closing.
#include <atomic>

#include "game/files/files.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/option_records.h"
#include "game/sound/sound_layer.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

using namespace frontend::options;

namespace {

constexpr uint32_t kStageBodies[] = {0x812CF, 0x812FB, 0x81561, 0x81588};
constexpr guest::JumpTable kStages{"sound test stages", 0x8158C, kStageBodies};
constexpr uint32_t kStageBytes = 0x8159C, kLastState = 241;
constexpr uint32_t kReleased = 1, kLoaded = 240;
constexpr uint32_t kReleasableBanks = 0x9BD038;

struct Bank {
  uint32_t body, name, number, slot;
};
constexpr Bank kBanks[] = {
    {0x8131B, 0x147834, 1, 4},  {0x8134F, 0x14781C, 2, 4},  {0x81361, 0x147804, 3, 4},
    {0x81373, 0x1477EC, 4, 4},  {0x81385, 0x1477D4, 5, 4},  {0x81397, 0x1477BC, 6, 4},
    {0x813A9, 0x1477A4, 7, 4},  {0x813BE, 0x14778C, 8, 4},  {0x813D3, 0x147774, 9, 4},
    {0x813E8, 0x14775C, 1, 2},  {0x813FB, 0x147744, 2, 2},  {0x81410, 0x14772C, 3, 2},
    {0x81425, 0x147714, 4, 2},  {0x8143A, 0x1476FC, 5, 2},  {0x8144F, 0x1476E4, 6, 2},
    {0x81464, 0x1476CC, 7, 2},  {0x81479, 0x1476B4, 8, 2},  {0x8148E, 0x14769C, 9, 2},
    {0x814A3, 0x147684, 10, 2}, {0x814B8, 0x14766C, 12, 2}, {0x814CD, 0x147654, 11, 2},
    {0x814E2, 0x14763C, 13, 2}, {0x814F7, 0x147624, 15, 2}, {0x8150C, 0x14760C, 14, 2},
    {0x81521, 0x1475F4, 16, 2}, {0x81536, 0x1475DC, 17, 2}};
constexpr uint32_t kBankCount = sizeof(kBanks) / sizeof(kBanks[0]);
constexpr uint32_t kNoBank = 0x8130E, kNoBankCleared = 0x8154B;
constexpr uint32_t kBankBodies[] = {
    0x8131B, 0x8134F, 0x81361, 0x81373, 0x81385, 0x81397, 0x813A9, 0x813BE,       0x813D3, 0x813E8,
    0x813FB, 0x81410, 0x81425, 0x8143A, 0x8144F, 0x81464, 0x81479, 0x8148E,       0x814A3, 0x814B8,
    0x814CD, 0x814E2, 0x814F7, 0x8150C, 0x81521, 0x81536, kNoBank, kNoBankCleared};
constexpr guest::JumpTable kBankList{"sound test banks", 0x81690, kBankBodies};
constexpr uint32_t kPicks = 30;

void SetState(uint32_t record, uint32_t state) {
  guest::Write32(record + page::kLoaderState, state);
}

void LoadBank(X86Context& ctx, uint32_t record, const Bank& bank) {
  static std::atomic<uint32_t> s_logged{0};
  const uint32_t handle = guest::Call(ctx, sub_00077A50, {bank.name, 0});
  guest::Write16(work::kContainer, static_cast<uint16_t>(handle));
  if (guest::Call(ctx, sub_00081260, {record, bank.number, bank.slot}) == 0 &&
      logx::FirstFew(s_logged, 1))
    logx::Write(logx::kError, "sound test: bank container %u of slot %u could not be opened",
                bank.number, bank.slot);
  SetState(record, kLoaded);
}

// Returns false when the bank table named someone else's code, which ran.
bool LoadStage(X86Context& ctx, uint32_t record) {
  const uint32_t pick = static_cast<uint32_t>(Word16(work::kSoundBank));
  if (pick >= kPicks) {
    SetState(record, kLoaded);
    return true;
  }
  const int c = kBankList.Case(pick);
  if (c == guest::JumpTable::kUnknown) {
    kBankList.Jump(ctx, pick);
    return false;
  }
  if (static_cast<uint32_t>(c) < kBankCount) {
    LoadBank(ctx, record, kBanks[c]);
    return true;
  }
  if (kBankBodies[c] == kNoBankCleared) guest::Write16(work::kBankResult, 0);
  SetState(record, kLoaded);
  return true;
}

void ReleaseStage(X86Context& ctx, uint32_t record) {
  while (Word16(work::kBankCount) != 0) {
    guest::Call(ctx, sub_000C1FC0);
    SetWord16(work::kBankCount, Word16(work::kBankCount) - 1);
  }
  SetState(record, kReleased);
}

void FinishStage(uint32_t record) {
  guest::Write16(work::kLoadedBank, guest::Read16(work::kSoundBank));
  SetState(record, 0);
  guest::Write32(record + page::kFlags, guest::Read32(record + page::kFlags) & ~1u);
}

void Finish(X86Context& ctx) {
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

// esi = ScreenRecord: one stage of a sound-test bank change.
GUEST_FUNCTION(000812B0) {
  const uint32_t record = ctx.esi;
  const uint32_t state = guest::Read32(record + page::kLoaderState);
  if (state > kLastState) return Finish(ctx);
  const uint32_t entry = guest::ByteTableEntry(kStageBytes, state);
  switch (kStages.Case(entry)) {
    case 0:
      ReleaseStage(ctx, record);
      break;
    case 1:
      if (!LoadStage(ctx, record)) return;
      break;
    case 2:
      FinishStage(record);
      break;
    case 3:
      break;
    default:
      return kStages.Jump(ctx, entry);
  }
  Finish(ctx);
}

// The loader body of bank 5 in slot 4, entered on its own: esi = ScreenRecord.
GUEST_FUNCTION(00081385) {
  LoadBank(ctx, ctx.esi, kBanks[4]);
  Finish(ctx);
}

// (ScreenRecord, bank number, slot) -> 1 loaded, 0 when no container is open.
GUEST_FUNCTION(00081260) {
  const uint32_t number = guest::Arg(ctx, 1), slot = guest::Arg(ctx, 2);
  const int32_t handle = Word16(work::kContainer);
  ctx.eax = 0;
  if (handle < 0) return guest::Return(ctx);
  const uint32_t before = guest::Read32(kReleasableBanks);
  const uint32_t result = guest::Call(ctx, sub_000C1F50, {number, slot, 0});
  if (guest::Read32(kReleasableBanks) > before)
    SetWord16(work::kBankCount, Word16(work::kBankCount) + 1);
  guest::Write16(work::kBankResult, static_cast<uint16_t>(result));
  guest::Call(ctx, sub_00077DE0, {static_cast<uint32_t>(handle)});
  ctx.eax = 1;
  guest::Return(ctx);
}
