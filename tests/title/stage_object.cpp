#include "tests/title/stage_object.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "game/actors/actor_record.h"
#include "game/actors/forms.h"
#include "game/actors/scene_object.h"
#include "game/match_setup/setup_block.h"
#include "game/model/collision/shape_records.h"
#include "tests/title/choices.h"
#include "tests/title/script_tables.h"
#include "tests/title/stage_burst.h"
#include "tests/title/state_tables.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;
namespace collision = game::model::collision;

// The object update family: the record's reset, its release, its frame
// (object, a value the view's depth takes), a blow (object, strength; the
// hit kind from the script stack).
constexpr uint32_t kReset = 0xD52C3, kRelease = 0xD52FD, kUpdate = 0xD532B, kStrike = 0xD53D4;
// The model family's chain of copies of an instance (instance, count; a
// word of flags from the script stack).
constexpr uint32_t kCopies = 0xCCA5D;
// The shape family: a new set (shapes, list), a sphere on a model node
// (set, instance; shape and node inline, then x, y, z and the radius in
// tenths), a set switched on, one shape tested against a list (set, shape;
// the list, the excluded and the included categories from the stack).
constexpr uint32_t kNewShapeSet = 0xCD3A3, kSphereOnNode = 0xCD4D2, kSwitchOn = 0xCD85A,
                   kTestShape = 0xCD9A9;

// The crate is the stage model's fourth part, the debris set's copies are
// taken for a break one at a time (two may fly at once), and the crate's
// shape lies alone in a list of its own, in the one category it tests.
constexpr int16_t kCrateNode = 4, kDebrisSet = 0;
constexpr uint32_t kDebrisCopies = 2, kCrateList = 6, kCrateCategory = 1;
// A sphere round the crate's middle that reaches the nearer fighter's hips
// where the fighters stand (the crate is 2.5 behind them): tenths.
constexpr float kCrateMiddle = 4.0f, kCrateReach = 27.0f;
// Hips are the hurt set's first shape; a heavy blow (kind 2) of 30 breaks
// the crate at once, as it may break.
constexpr uint32_t kHips = 0, kHeavyBlow = 2, kStrength = 30, kMaximum = 100;
constexpr int16_t kNone = -1;

uint32_t Pair(int16_t low, int16_t high) {
  return static_cast<uint16_t>(low) | static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
}

}  // namespace

void StageObject(ScriptImage& img, const Operand& stage, const Operand& object,
                 const Operand& scratch, uint32_t offset) {
  const Label here = img.NewLabel(), elsewhere = img.NewLabel(), done = img.NewLabel();
  img.Op(kWordFamily, kAssign, object, Imm(0));
  constexpr uint32_t kScene = match_setup::kSceneSelection - match_setup::kBlock;
  Compare(img, At(Block(match_setup::kBlock), kScene), kSecondStageScene);
  Branch(img, here, elsewhere);
  img.Bind(here);
  img.Op(kWordFamily, kAssign, object, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAdd, object, Imm(offset));
  img.Op(kObjectUpdateFamily, kReset, object, object);
  for (uint32_t field : {a::kObjectMainModel, a::kObjectPartsModel})
    img.Op(kWordFamily, kAssign, At(object, field), stage);
  // The crate's part follows the record.
  const Operand part = scratch;
  img.Op(kWordFamily, kAssign, part, object);
  img.Op(kWordFamily, kAdd, part, Imm(a::kSceneObjectSize));
  img.Op(kWordFamily, kAssign, At(object, a::kObjectEntries), part);
  img.Op(kWordFamily, kAssign, At(object, a::kObjectEntryCount), Imm(1));
  img.Op(kWordFamily, kAssign, At(part, a::kEntryFlags),
         Imm(a::kEntryBreakable | a::kEntryNoOcclusion));
  img.Op(kWordFamily, kAssign, At(part, a::kEntryGroup), Imm(0));
  img.Op(kWordFamily, kAssign, At(part, a::kEntryMaximum), Imm(Pair(kMaximum, 0)));
  img.Op(kWordFamily, kAssign, At(part, a::kEntryIntactNode), Imm(Pair(kCrateNode, kNone)));
  img.Op(kWordFamily, kAssign, At(part, a::kEntryBrokenNode), Imm(Pair(kNone, 0)));
  img.Op(kWordFamily, kAssign, At(part, a::kEntryDebrisSet - 2), Imm(Pair(0, kDebrisSet)));
  img.Op(kWordFamily, kAssign, At(part, a::kEntryHitSound), Imm(Pair(kNone, kNone)));
  img.Op(kWordFamily, kAssign, At(part, a::kEntryWholeNode), Imm(Pair(kNone, kNone)));
  img.Op(kWordFamily, kAssign, At(part, a::kEntryShapeTimer), Imm(0));

  // The debris set: the owner and its chain of copies.
  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(kDebrisResource);
  img.Op(kWordFamily, kAssign, At(object, a::kObjectDebrisModels), R(kResultRegister));
  PushWord(img, 0);
  img.Op(kModelFamily, kCopies, R(kResultRegister), Imm(kDebrisCopies));

  // The crate's shape.
  img.Op(kShapeFamily, kNewShapeSet, Imm(1), Imm(kCrateList));
  img.Op(kWordFamily, kAssign, At(object, a::kObjectEntryShapes), R(kResultRegister));
  img.Op(kWordFamily, kAssign, scratch, R(kResultRegister));
  img.Op(kWordFamily, kAssign, At(scratch, collision::kSetCategories), Imm(kCrateCategory));
  img.Op(kShapeFamily, kSphereOnNode, scratch, stage);
  img.Word(Pair(0, kCrateNode));
  for (float f : {0.0f, kCrateMiddle, 0.0f, kCrateReach}) img.Word(std::bit_cast<uint32_t>(f));
  img.Op(kShapeFamily, kSwitchOn, scratch);
  StageBurstParts(img, object);
  Jump(img, done);
  img.Bind(elsewhere);
  img.Bind(done);
}

void StageObjectFrame(ScriptImage& img, const Operand& object, const Operand& scratch) {
  const Label none = img.NewLabel(), some = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), object);
  Branch(img, none, some);
  img.Bind(some);
  constexpr uint32_t kSides = match_setup::kActorTable - match_setup::kBlock;
  for (uint32_t side : {kSides, kSides + 4}) {
    const Label absent = img.NewLabel(), present = img.NewLabel(), apart = img.NewLabel(),
                touched = img.NewLabel();
    img.Op(kWordFamily, kAssign, scratch, At(Block(match_setup::kBlock), side));
    img.Op(kWordFamily, kAssign, R(kTestRegister), scratch);
    Branch(img, absent, present);
    img.Bind(present);
    img.Op(kWordFamily, kAssign, scratch, At(scratch, a::kActorForms + a::kFormHurt));
    PushWord(img, kCrateCategory);
    PushWord(img, 0);
    PushWord(img, kCrateList);
    img.Op(kShapeFamily, kTestShape, scratch, Imm(kHips));
    img.Op(kWordFamily, kAssign, R(kTestRegister), R(kResultRegister));
    Branch(img, apart, touched);
    img.Bind(touched);
    PushWord(img, kHeavyBlow);
    img.Op(kObjectUpdateFamily, kStrike, object, Imm(kStrength));
    img.Bind(apart);
    img.Bind(absent);
  }
  StageBurstOnEffectMove(img, object, scratch);
  img.Op(kObjectUpdateFamily, kUpdate, object, Imm(0));
  img.Bind(none);
}

void ReleaseStageObject(ScriptImage& img, const Operand& object) {
  const Label none = img.NewLabel(), some = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), object);
  Branch(img, none, some);
  img.Bind(some);
  // The stage model is the round's: the release takes only what the
  // object made.
  for (uint32_t field : {a::kObjectMainModel, a::kObjectPartsModel})
    img.Op(kWordFamily, kAssign, At(object, field), Imm(0));
  img.Op(kObjectUpdateFamily, kRelease, object, object);
  img.Bind(none);
}

void WriteStageObjectTables() {
  WriteStageBurstTables();
  // The blow's kinds in the order of their bodies: graded, light, heavy,
  // silent; the hit sound's variants 0, 1, 2 and 2.
  constexpr uint32_t kKinds = 0x6A6D8, kVariants = 0x6A0A8;
  constexpr uint32_t kKindBodies[] = {0x6A3FB, 0x6A4A8, 0x6A4B1, 0x6A554};
  constexpr uint32_t kVariantBodies[] = {0x6A078, 0x6A07C, 0x6A083, 0x6A083};
  for (uint32_t i = 0; i < 4; ++i) {
    Put32(kKinds + 4 * i, kKindBodies[i]);
    Put32(kVariants + 4 * i, kVariantBodies[i]);
  }
  // The debris task's states: 0 starts, 1 runs, 240 ends, 241 releases;
  // every other does nothing.
  WriteStateTable({"debris",
                   0x6BD80,
                   0x6BD94,
                   {0x6B938, 0x6B93E, 0x6BD3B, 0x6BD63, 0x6BD76},
                   {{0, 0x6B938}, {1, 0x6B93E}, {240, 0x6BD3B}, {241, 0x6BD63}},
                   0x6BD76});
  // The pieces' throw: up by 0.2 and a twentieth of their distance from
  // the part's middle, back by up to half a unit more than the image's
  // one; each falls by 0.03 a frame whatever its distance, bounces off a
  // surface that faces up more than half, and spins by 2 to 5 degrees.
  PutFloat(0x1447B8, 0.05f);
  PutFloat(0x1447BC, 0.2f);
  PutFloat(0x1447B4, 0.5f);
  PutFloat(0x1447B0, 0.0f);
  PutFloat(0x1446F0, 0.0f);
  PutDouble(0x1447A8, 0.0);
  PutDouble(0x1447A0, 0.03);
  PutFloat(0x144798, 0.5f);

  // The tree visit's tables, which the object's node query (selector 6,
  // form 2) is the title's first to use: the selectors start the walks in
  // the order of their bodies, but 6 walks a scene node's tree; form 2 calls
  // the callback with the object and the value, a word (the query's record);
  // every other form takes the body of its own number, or the last.
  constexpr uint32_t kFormCases = 0x11258, kValueCases = 0x118AC, kValueOfForm = 0x118BC,
                     kSelectorCases = 0x118C8;
  constexpr uint32_t kFormBodies[] = {0x11220, 0x11226, 0x11230, 0x11238, 0x11241, 0x1124C};
  constexpr uint32_t kValueBodies[] = {0x11715, 0x1171F, 0x11729, 0x1174A};
  constexpr uint32_t kWalkBodies[] = {0x11761, 0x1177D, 0x11799, 0x117B7, 0x117D4, 0x117F1,
                                      0x1180E, 0x1182C, 0x11849, 0x11867, 0x11890};
  constexpr uint32_t kQueryForm = 2, kObjectAndValue = 0x11226, kWordValue = 1;
  constexpr uint32_t kQueryWalk = 6 - 2, kSceneNodeWalk = 0x11761;
  Bytes value_of_form(12, kWordValue);
  for (uint32_t f = 0; f < 12; ++f) {
    const uint32_t body = f == kQueryForm ? kObjectAndValue : kFormBodies[std::min<uint32_t>(f, 5)];
    Put32(kFormCases + 4 * f, body);
  }
  PutBytes(kValueOfForm, value_of_form);
  for (uint32_t i = 0; i < std::size(kValueBodies); ++i)
    Put32(kValueCases + 4 * i, kValueBodies[i]);
  for (uint32_t i = 0; i < std::size(kWalkBodies); ++i)
    Put32(kSelectorCases + 4 * i, i == kQueryWalk ? kSceneNodeWalk : kWalkBodies[i]);
}

}  // namespace title
