// The current model render setting: one object made from a model
// resource's render-setting record, kept in one guest word and applied (or
// the zero setting) around the drawing of models and effects.
#include "game/entries/entry_lists.h"
#include "game/model/model_instance.h"
#include "game/resources/resource_cache.h"
#include "game/scene/fog_objects.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model;

namespace {

constexpr uint32_t kSettingEntryId = 0x7000;
constexpr uint32_t kSettingWord = 8, kSettingLoaded = 4;
constexpr uint32_t kEntrySetting = 40;  // an entry record's render-setting object

bool SwitchedOn() {
  return (guest::Read32(kGameOptions) & kRenderSettingOn) != 0;
}

void Apply(X86Context& ctx, uint32_t setting) {
  guest::Call(ctx, sub_000161F0, {setting});
}

// A resource without a render-setting record leaves the kept object alone.
uint32_t MakeFrom(X86Context& ctx, uint32_t res) {
  if (res == 0) return 0;
  const uint32_t record = guest::Read32(guest::Read32(res + kResourceLists) + kListsRenderSetting);
  if (record == 0) return 0;
  const uint32_t setting = guest::Call(ctx, sub_000164D0, {guest::Read32(record)});
  guest::Write32(kRenderSetting, setting);
  return setting;
}

}  // namespace

GUEST_FUNCTION(0006F210) {
  ctx.eax = MakeFrom(ctx, guest::Read32(guest::Arg(ctx, 0) + kInstanceResource));
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F2D0) {
  const uint32_t res = guest::Call(ctx, sub_00075220, {guest::Arg(ctx, 0), guest::Arg(ctx, 1) | 1});
  const uint32_t setting = MakeFrom(ctx, res);
  if (setting != 0) guest::Write32(setting + kSettingWord, kSettingLoaded);
  ctx.eax = setting;
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F240) {
  uint32_t n = 0;
  while (const uint32_t e = guest::Call(ctx, sub_000284C0, {kSettingEntryId})) {
    guest::Call(ctx, sub_00028000, {e});
    ++n;
  }
  Apply(ctx, 0);
  guest::Write32(kRenderSetting, 0);
  ctx.eax = n;
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F290) {
  Apply(ctx, SwitchedOn() ? guest::Read32(kRenderSetting) : 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F2C0) {
  Apply(ctx, 0);
  guest::Return(ctx);
}

// An entry handler: the record's setting applies and is kept while the
// setting is switched on.
GUEST_FUNCTION(0006F320) {
  if (SwitchedOn()) {
    const uint32_t setting = guest::Read32(guest::Arg(ctx, 0) + kEntrySetting);
    Apply(ctx, setting);
    guest::Write32(kRenderSetting, setting);
  } else {
    Apply(ctx, 0);
    guest::Write32(kRenderSetting, 0);
  }
  guest::Return(ctx);
}
