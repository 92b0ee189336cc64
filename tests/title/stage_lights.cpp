#include "tests/title/stage_lights.h"

#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

// The model family's light set of an instance's resource (instance, set
// number; it pops a word of the script stack that it does not read) and its
// render setting made current (instance).
constexpr uint32_t kModelLightSet = 0xCC8FA, kModelRenderSetting = 0xCC96D;
// The entry-record family: a new entry (id, list, priority), the light kind
// (its handler updates and uploads the entry's lights), the link by layer
// and priority, the destruction.
constexpr uint32_t kEntryFamily = 0xCBC50, kNewEntry = 0xCBC72, kLightKind = 0xCBE1A,
                   kLink = 0xCBF87, kDestroyEntry = 0xCBD7E;
// A light entry as the match's light fades make theirs: id 0x6000 in list
// 10 at priority 128, linked into layer 0 at priority 128.
constexpr uint32_t kLightEntryId = 0x6000, kEntryList = 10, kEntryPriority = 128;
constexpr uint32_t kLightLayer = 0, kLinkPriority = 128;
// The value-set family: apply set n of the instance's first list (it pops a
// word of the script stack), and the number of sets in that list. An
// instance with flag 0x40 runs the update walk over its tree every frame,
// which plays the value nodes the set gave it.
constexpr uint32_t kValueSetFamily = 0xCBB20, kApplySet = 0, kCountSets = 1;
constexpr uint32_t kInstanceFlags = 0, kUpdateWalk = 0x40;
constexpr uint32_t kStackRegister = 23;

}  // namespace

void StageSettings(ScriptImage& img, const Operand& stage, const Operand& entry,
                   const Operand& scratch) {
  img.Op(kModelFamily, kModelRenderSetting, stage, Imm(0));
  // The light set's command pops a word it does not read: it is pushed
  // first, or the pop would leave the stack pointer past the stack's end,
  // where the next push writes over the heap block that follows.
  img.Op(kWordFamily, kAdd, R(kStackRegister), Imm(static_cast<uint32_t>(-4)));
  img.Op(kWordFamily, kAssign, At(R(kStackRegister), 0), Imm(0));
  img.Op(kModelFamily, kModelLightSet, stage, Imm(0));
  img.Op(kWordFamily, kAssign, scratch, R(kResultRegister));
  img.Op(kWordFamily, kAssign, entry, Imm(0));
  const Label none = img.NewLabel(), some = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), scratch);
  Branch(img, none, some);
  img.Bind(some);
  img.Op(kEntryFamily, kNewEntry, Imm(kLightEntryId));
  img.Word(kEntryList | kEntryPriority << 16);
  img.Op(kWordFamily, kAssign, entry, R(kResultRegister));
  img.Op(kEntryFamily, kLightKind, entry, scratch);
  img.Op(kEntryFamily, kLink, entry);
  img.Word(kLightLayer | kLinkPriority << 16);
  img.Bind(none);

  const Label still = img.NewLabel(), animated = img.NewLabel();
  img.Op(kValueSetFamily, kCountSets, stage);
  Branch(img, still, animated);
  img.Bind(animated);
  img.Op(kInt32Family, kOr, At(stage, kInstanceFlags), Imm(kUpdateWalk));
  img.Op(kWordFamily, kAssign, scratch, R(kStackRegister));
  img.Op(kValueSetFamily, kApplySet, stage, Imm(0));
  img.Op(kWordFamily, kAssign, R(kStackRegister), scratch);
  img.Bind(still);
}

void DestroyStageLights(ScriptImage& img, const Operand& entry) {
  const Label none = img.NewLabel(), some = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), entry);
  Branch(img, none, some);
  img.Bind(some);
  img.Op(kEntryFamily, kDestroyEntry, entry);
  img.Bind(none);
}

}  // namespace title
