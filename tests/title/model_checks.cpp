#include "tests/title/model_checks.h"

#include <bit>
#include <iterator>
#include <stdexcept>

#include "game/actors/actor_record.h"
#include "game/actors/forms.h"
#include "game/match_setup/setup_block.h"
#include "game/model/model_instance.h"
#include "game/model/motion/motion.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_memory.h"
#include "tests/harness/float_script_builder.h"
#include "tests/title/choices.h"
#include "tests/title/fighter_moves.h"
#include "tests/title/model_entry.h"
#include "tests/title/script_tables.h"
#include "tests/title/state_tables.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;

// Light family: the current render setting's entries purged (and the zero
// setting applied), a resource's render setting made current by name, a
// resource's light set made by name, a spot light in a record's light slot,
// the n-th light item of the light entries, a view of an item for an
// instance (in one of its two slots).
constexpr uint32_t kLightFamily = 0xCB320, kPurgeSettings = 0xCB3EF, kSettingByName = 0xCB349,
                   kLightSetByName = 0xCB43F, kSpotInSlot = 0xCB60C, kSceneItem = 0xCB7B4,
                   kItemView = 0xCB732;
// Entry-record family: new entry, the render-setting kind (its handler
// applies the setting every frame), the light kind, the link, the end.
constexpr uint32_t kEntryFamily = 0xCBC50, kNewEntry = 0xCBC72, kSettingKind = 0xCBDD0,
                   kLightKind = 0xCBE1A, kLink = 0xCBF87, kDestroyEntry = 0xCBD7E;
constexpr uint32_t kSettingEntryId = 0x7000, kLightEntryId = 0x6000;
constexpr uint32_t kEntryList = 10, kEntryPriority = 128, kLayer = 0, kLinkPriority = 128;
// Model family: the camera view an instance's resource names made the
// effects' camera, pose copy (the node count inline), the root's offset
// rotation, the light sets' count, the release of an instance.
constexpr uint32_t kEffectCamera = 0xCC9AC, kPoseCopy = 0xCC58C, kOffsetRotation = 0xCC603,
                   kLightSetCount = 0xCC934, kReleaseInstance = 0xCC4C0;
// Motion family: a new player, its release, one update, the track copy,
// the start from another player's banks, the state print, the bank
// queries (own banks, another's), the pending mirror toggle.
constexpr uint32_t kNewPlayer = 0xCCB72, kFreePlayer = 0xCCBB3, kUpdateTrack = 0xCCCA3,
                   kCopyTracks = 0xCCDAC, kStartFromOther = 0xCCF7E, kPrintTrack = 0xCCD7D,
                   kHoldsMotion = 0xCCDF8, kSlotOfMotion = 0xCD276, kSlotInOther = 0xCD2B7,
                   kMirrorToggle = 0xCCFD4;
// Shape family: a new set at a list's tail, its release, the shape
// builders on a node, switching a set on, binding it to an instance, the
// test of one shape against a list, the contact results, the outlines.
constexpr uint32_t kNewSet = 0xCD3A3, kFreeSet = 0xCD43B, kSphereOnNode = 0xCD4D2,
                   kCapsuleOnNode = 0xCD598, kSolidBoxOnNode = 0xCD692, kInteriorOnNode = 0xCD776,
                   kSwitchOn = 0xCD85A, kBindSet = 0xCDB34, kTestShape = 0xCD9A9,
                   kDeepest = 0xCDA0C, kContactOutput = 0xCDA96, kNearestContact = 0xCDAE5,
                   kDrawSets = 0xCD950;
// The actor family's motion timing (on the actor in bank-0 r14), its case
// table and the selectors of the cases used here (the cases in code order).
constexpr uint32_t kActorRegister = 14, kMotionTiming = 0xD6F69, kTimingCases = 0xD7F64;
constexpr uint32_t kTimingCaseList[] = {0xD6F91, 0xD6FB0, 0xD7035, 0xD71BE, 0xD70DA, 0xD7083,
                                        0xD717D, 0xD7143, 0xD7206, 0xD7248, 0xD7276};
constexpr uint8_t kRampToNextKey = 2, kFrameAgainst = 10;
// The light property bodies by id - 9 (eleven bodies, the last three ids
// none), and the property that sets the second colour byte.
constexpr uint32_t kLightProperties = 0x1934C, kLightPropertyMethod = 0x19230;
constexpr uint8_t kSecondColourByte = 18;
// The render-state handler table {mask, handler}, a mask of 0 ending it.
// The matrix family: A := B made the pure translation by the vector whose
// address is on the stack.
constexpr uint32_t kMatrixFamily = 0xC9830, kTranslation = 0xC9A6E;
// The object scripts: a group of one thread at the program's own script,
// no entries, at the thrown blocks' priority.
constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kNewGroup = 0xCF7BE, kGroupPriority = 6;
constexpr uint32_t kObjectScriptOffset = 0xC80;
// The runner's ops and their sub-ops: the control family's end of the
// group, the address family's address of the script's data, the matrix
// family's identity and product (the crate's script gave them their ops),
// and two families of their own: the effects (the release of the particles
// of a range) and the node indexes (a node flag set of the group's
// members), with their case tables in code order.
constexpr uint32_t kOpTable = 0x9606E8;
constexpr uint8_t kControlOp = 1, kEndGroup = 0, kAddressOp = 7, kScriptData = 3, kMatrixOp = 9,
                  kIdentity = 5, kProduct = 6;
constexpr uint8_t kEffectsOp = 30, kReleaseRange = 8, kNodeIndexOp = 31, kNodeFlags = 3;
constexpr uint32_t kEffectsFamily = 0x94310, kEffectsCases = 0x945B4;
constexpr uint32_t kEffectsBodies[] = {0x94331, 0x9437F, 0x94421, 0x94458, 0x9448F,
                                       0x944C4, 0x94500, 0x94535, 0x94545, 0x94563};
constexpr uint32_t kNodeIndexFamily = 0x9A0F0, kNodeIndexCases = 0x9A33C;
constexpr uint32_t kNodeIndexBodies[] = {0x9A113, 0x9A113, 0x9A113, 0x9A213, 0x9A2BB};
// A particle byte no particle of the round carries.
constexpr uint32_t kNoParticles = 0xF0;
// The thread's slot that holds the script's matrix.
constexpr uint8_t kMatrixSlot = 2;

// The program family's start by name, last in its priority.
constexpr uint32_t kStartByName = 0xC568B;

// The shape lists no other set of the round uses (the fighters' are 0 and
// 2, the floor's probe list 1, the crate's 6 and 7), and the category the
// sets here share.
constexpr uint32_t kSolidList = 3, kTestedList = 4, kInteriorList = 5;
constexpr uint32_t kCategory = 0x100;
constexpr int32_t kSetCategory = 48;
// The six faces of a box, every one a wall.
constexpr uint32_t kAllFaces = 0x0FC00000;
// The builders' floats are in the image's units of distance (tenths).
constexpr float kUnit = 0.1f;
// Outline colours (red, green, blue, alpha from the high byte down).
constexpr uint32_t kOutlines[][2] = {
    {kSolidList, 0xFF8040C8}, {kTestedList, 0x40FF40C8}, {kInteriorList, 0x4080FFC8}};

// The player's tracks and bank slots, its bank slot table's field.
constexpr uint32_t kTracks = 2, kBankSlots = 4, kBakesRoot = 0x20, kRestarted = 0x80;
constexpr uint32_t kAnd = 0xC5D5B;  // the 32-bit integer family's A &= B
constexpr int32_t kSlotTable = 52;
// The ModelNodes a pose copy carries over.
constexpr uint32_t kCopiedNodes = 3;
// An eighth of a turn in a 16-bit angle.
constexpr uint32_t kEighthTurn = 0x2000;

// The spot light's slot of the match record (its light fade slots are
// 0..3; the round's fade uses the first).
constexpr uint32_t kSpotSlot = 3;
constexpr uint32_t kMatchRecordField = match_setup::kMatchRecord - match_setup::kBlock;
constexpr uint32_t kSideZero = match_setup::kActorTable - match_setup::kBlock;
constexpr uint32_t kFigure = a::kActorForms + a::kFormModel;

// The lamp: a post left of the floor's middle whose node takes the lights
// of each draw (flag 0x10000), with a shade on top, and a light set of
// specular lights.
constexpr char kLampResource[] = "lamp01";
constexpr uint32_t kTakesLights = 0x10000;
// A block whose mesh is skinned: two bones, one whole weight and two
// halves.
constexpr char kSkinResource[] = "skin01";
// The lamp's model: one colour input, lit by the diffuse lights with the
// ambient light (0x04) and by the specular ones (0x08).
constexpr uint32_t kLitModel = 0x1 | 0x4 | 0x8;
// The instance flag that has its model entry leave one node out, the
// instance's word naming that node, and the lamp's shade (its second part).
constexpr uint32_t kOneNodeApart = 0x800, kApartNode = 268, kShade = 1;
constexpr uint16_t kDirectional = 1, kPoint = 2, kDiffuse = 0x4, kSpecular = 0x8;

// The program's data past its code: the point the contact queries measure
// from.
constexpr uint32_t kDataOffset = 0xC00, kProgramSize = 0xD00;
constexpr int32_t kMatrixOffset = 16;  // a 3x4 matrix after the point
constexpr uint32_t kStackRegister = 23;
constexpr uint32_t kSharedDwords = 16, kStackDwords = 32;

uint32_t Word(float f) {
  return std::bit_cast<uint32_t>(f);
}

void Floats(ScriptImage& img, std::initializer_list<float> values) {
  for (float f : values) img.Word(Word(f / kUnit));
}

// A new shape set of `shapes` in `list`, in the sets' category.
void NewSet(ScriptImage& img, const Operand& set, uint32_t shapes, uint32_t list) {
  img.Op(kShapeFamily, kNewSet, Imm(shapes), Imm(list));
  img.Op(kWordFamily, kAssign, set, R(kResultRegister));
  img.Op(kInt32Family, kOr, Disp(set, kSetCategory), Imm(kCategory));
}

// Shape `shape` of `set` tested against the sets of `list` in the category.
void Test(ScriptImage& img, const Operand& set, uint32_t shape, uint32_t list) {
  PushWord(img, kCategory);  // include
  PushWord(img, 0);          // exclude
  PushWord(img, list);
  img.Op(kShapeFamily, kTestShape, set, Imm(shape));
}

// A new entry of `id` whose kind body gives it `data` (not r19, which the
// new entry takes), linked for the frame's entry walk.
void Entry(ScriptImage& img, const Operand& entry, uint32_t id, uint32_t kind,
           const Operand& data) {
  img.Op(kEntryFamily, kNewEntry, Imm(id));
  img.Word(kEntryList | kEntryPriority << 16);
  img.Op(kWordFamily, kAssign, entry, R(kResultRegister));
  img.Op(kEntryFamily, kind, entry, data);
  img.Op(kEntryFamily, kLink, entry);
  img.Word(kLayer | kLinkPriority << 16);
}

// The second figure of the first fighter's model, its pose and its player.
void Motions(ScriptImage& img, const Operand& actor, const Operand& figure,
             const Operand& fighter_player, const Operand& scratch) {
  const Operand mine = R(8), player = R(9);
  const Label first = img.NewLabel(), second = img.NewLabel(), made = img.NewLabel();
  Compare(img, At(actor, a::kActorCharacter), kFighterIdentities[0]);
  Branch(img, first, second);
  for (const auto& [label, identity] :
       {std::pair{first, kFighterIdentities[0]}, std::pair{second, kFighterIdentities[1]}}) {
    img.Bind(label);
    img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
    img.String(FighterResource(identity));
    Jump(img, made);
  }
  img.Bind(made);
  img.Op(kWordFamily, kAssign, mine, R(kResultRegister));
  img.Op(kModelFamily, kPoseCopy, mine, figure);
  img.Word(kCopiedNodes);
  img.Op(kModelFamily, kOffsetRotation, mine, Imm(kEighthTurn));

  img.Op(kMotionFamily, kNewPlayer, mine);
  img.Word(kTracks | kBankSlots << 16);
  img.Op(kWordFamily, kAssign, player, R(kResultRegister));
  // The fighter's remap tables and its bank in the first slot.
  for (uint32_t field : {game::motion::kTrackRemap, game::motion::kTrackMirrorRemap})
    img.Op(kWordFamily, kAssign, Disp(player, static_cast<int32_t>(field)),
           Disp(fighter_player, static_cast<int32_t>(field)));
  img.Op(kWordFamily, kAssign, scratch, Disp(fighter_player, kSlotTable));
  img.Op(kWordFamily, kAssign, scratch, Disp(scratch, 0));
  img.Op(kWordFamily, kAssign, R(10), Disp(player, kSlotTable));
  img.Op(kWordFamily, kAssign, Disp(R(10), 0), scratch);

  // The fighter's first track carried over, then a walk started from the
  // fighter's banks and played a frame.
  img.Op(kMotionFamily, kCopyTracks, fighter_player, player);
  Halves(img, {1, 0, 21, 0});
  img.Op(kMotionFamily, kPrintTrack, player);
  // The walk's start restarts the track (the copy took the fighter's
  // restarted flag, cleared here): with the track baking its root
  // (flag 0x20) and the first channel the root's, the root's pose goes into
  // the track's offset.
  img.Op(kInt32Family, kAnd, Disp(player, game::motion::kTrackFlags), Imm(~kRestarted));
  img.Op(kInt32Family, kOr, Disp(player, game::motion::kTrackFlags), Imm(kBakesRoot));
  img.Op(kWordFamily, kAssign, R(10), Disp(player, game::motion::kTrackChannels));
  img.Op(kInt32Family, kOr, Disp(R(10), game::motion::kChannelFlags),
         Imm(game::motion::kRootChannel));
  PushWord(img, kMotionWalk);
  img.Op(kMotionFamily, kStartFromOther, fighter_player, player);
  img.Word(Word(0.0f));
  img.Op(kMotionFamily, kUpdateTrack, player);
  img.Op(kMotionFamily, kPrintTrack, player);
  img.Op(kMotionFamily, kHoldsMotion, Imm(kMotionAttack), player);
  img.Op(kMotionFamily, kMirrorToggle, player);
  img.Op(kMotionFamily, kSlotOfMotion, Imm(kMotionGuard), player);
  PushWord(img, kMotionHit);
  img.Op(kMotionFamily, kSlotInOther, fighter_player, player);
  img.Op(kMotionFamily, kFreePlayer, player);
  img.Op(kModelFamily, kReleaseInstance, mine);

  // The fighter's own motion timed by its event keys: a ramp from the
  // motion's time to its next key, and the frame against a count.
  img.Op(kWordFamily, kAssign, Global(kActorRegister), actor);
  ActorCommand(img, kMotionTiming, kRampToNextKey, 0, 0);
  ActorCommand(img, kMotionTiming, kFrameAgainst, 10, 0);
}

// The stage's render setting through an entry of its own; a spot light in
// the match record's last light slot; the lamp and its lights.
void Lights(ScriptImage& img) {
  const Operand stage = R(11), lamp = R(15), lamp_entry = R(16), light_entry = R(17),
                setting_entry = R(18);
  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(kSecondStageResource);
  img.Op(kWordFamily, kAssign, stage, R(kResultRegister));
  img.Op(kModelFamily, kLightSetCount, stage);
  img.Op(kModelFamily, kReleaseInstance, stage);

  img.Op(kLightFamily, kPurgeSettings, Imm(0));
  img.Op(kLightFamily, kSettingByName, Imm(0));
  img.String(kSecondStageResource);
  img.Op(kWordFamily, kAssign, stage, R(kResultRegister));
  Entry(img, setting_entry, kSettingEntryId, kSettingKind, stage);

  img.Op(kLightFamily, kSpotInSlot, At(Block(match_setup::kBlock), kMatchRecordField),
         Imm(kSpotSlot));

  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(kLampResource);
  img.Op(kWordFamily, kAssign, lamp, R(kResultRegister));
  DrawModelEntry(img, lamp, lamp_entry);
  // The lamp's entry draws its tree with one node apart, the shade, which
  // is left out.
  img.Op(kInt32Family, kOr, At(lamp, game::model::kInstanceFlags), Imm(kOneNodeApart));
  img.Op(kWordFamily, kAssign, At(lamp, kApartNode), Imm(kShade));
  img.Op(kLightFamily, kLightSetByName, Imm(0), Imm(0));
  img.String(kLampResource);
  img.Op(kWordFamily, kAssign, stage, R(kResultRegister));
  Entry(img, light_entry, kLightEntryId, kLightKind, stage);
  // The lamp's camera view becomes the effects' camera.
  img.Op(kModelFamily, kEffectCamera, lamp, Imm(0));
  // A second entry with the same lights: each frame its handler finds them
  // listed already by the first and lists them anew. Each light entry drops
  // a reference to the lights when it is destroyed, so the second takes one
  // of its own first (the count is the low half of the word, and the set is
  // new, at no count); with one between them, the first entry's end would
  // destroy the lights under the second.
  img.Op(kWordFamily, kAdd, At(stage, game::scene::kRefs), Imm(1));
  Entry(img, R(3), kLightEntryId, kLightKind, stage);

  // A view of the first light item for a second stage instance, given back
  // with the instance.
  const Label none = img.NewLabel(), some = img.NewLabel();
  img.Op(kLightFamily, kSceneItem, Imm(0), Imm(0));
  img.Op(kWordFamily, kAssign, R(2), R(kResultRegister));
  img.Op(kWordFamily, kAssign, R(kTestRegister), R(2));
  Branch(img, none, some);
  img.Bind(some);
  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(kSecondStageResource);
  img.Op(kWordFamily, kAssign, stage, R(kResultRegister));
  img.Op(kLightFamily, kItemView, stage, R(2));
  Halves(img, {0, 0});
  img.Op(kModelFamily, kReleaseInstance, stage);
  img.Bind(none);

  // The skinned block: an instance binds its bones' weights to its node,
  // and its release gives the bones back.
  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(kSkinResource);
  img.Op(kWordFamily, kAssign, stage, R(kResultRegister));
  img.Op(kModelFamily, kReleaseInstance, stage);
}

// Three sets about the figure's hips (node 0): a box interior and a solid
// box, each alone in its list, and the tested set of a sphere and a bare
// line (a capsule of no radius) up through the hips.
void Shapes(ScriptImage& img, const Operand& figure) {
  const Operand interior = R(12), solid = R(13), tested = R(14);
  NewSet(img, interior, 1, kInteriorList);
  img.Op(kShapeFamily, kInteriorOnNode, interior, figure);
  Halves(img, {0, 0});
  Floats(img, {-0.6f, -0.6f, -0.6f, 0.6f, 1.2f, 0.6f});
  img.Word(kAllFaces);
  NewSet(img, solid, 1, kSolidList);
  img.Op(kShapeFamily, kSolidBoxOnNode, solid, figure);
  Halves(img, {0, 0});
  Floats(img, {-0.3f, -0.3f, -0.3f, 0.3f, 0.3f, 0.3f});
  img.Word(kAllFaces);
  NewSet(img, tested, 2, kTestedList);
  img.Op(kShapeFamily, kSphereOnNode, tested, figure);
  Halves(img, {0, 0});
  Floats(img, {0.0f, 0.4f, 0.0f, 0.25f});
  img.Op(kShapeFamily, kCapsuleOnNode, tested, figure);
  Halves(img, {1, 0});
  Floats(img, {0.0f, -1.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f});
  img.Op(kShapeFamily, kBindSet, tested, figure);
  for (const Operand& set : {interior, solid, tested}) img.Op(kShapeFamily, kSwitchOn, set);
}

// Every frame: both tested shapes against both boxes, the contacts read
// from the point in the program's data, the outlines drawn.
void ShapeFrame(ScriptImage& img, const Operand& point) {
  const Operand interior = R(12), solid = R(13), tested = R(14);
  (void)interior;
  (void)solid;
  for (uint32_t list : {kInteriorList, kSolidList}) {
    Test(img, tested, 0, list);
    img.Op(kShapeFamily, kDeepest, Imm(list));
    img.Op(kShapeFamily, kContactOutput, Disp(point, 0), Imm(list));
    Test(img, tested, 1, list);
    img.Op(kShapeFamily, kContactOutput, Disp(point, 0), Imm(list));
    img.Op(kShapeFamily, kNearestContact, Disp(point, 0), Imm(list));
  }
  for (const auto& [list, colour] : kOutlines) {
    PushWord(img, colour);
    PushWord(img, list);
    img.Op(kShapeFamily, kDrawSets, Imm(kCategory), Imm(0));
  }
}

// The group's script: the matrix in its data made the identity and
// multiplied by itself, the particles of an unused range released, the
// node flags of the group's members (it has none) set, and the group's end.
void WriteObjectScript() {
  namespace fs = floatscript;
  fs::Program p(kAssembly + kObjectScriptOffset);
  p.One(kAddressOp, kScriptData, fs::Slot(kMatrixSlot));
  const uint32_t data = p.Here();
  p.Word(0);
  p.One(kMatrixOp, kIdentity, fs::Slot(kMatrixSlot));
  p.Pair(kMatrixOp, kProduct, fs::Slot(kMatrixSlot), fs::Slot(kMatrixSlot));
  p.More(fs::Slot(kMatrixSlot));
  p.Bare(kEffectsOp, kReleaseRange);
  p.Word(kNoParticles);
  p.Word(kNoParticles);
  p.Pair(kNodeIndexOp, kNodeFlags, fs::Inline(0), fs::Inline(0));
  p.Word(0);
  p.Word(0);
  p.Bare(kControlOp, kEndGroup);
  guest::Write32(data, p.Here() - data);
  for (int i = 0; i < 12; ++i) p.Float(i % 5 == 0 ? 1.0f : 0.0f);
  if (p.Here() > kAssembly + kProgramSize)
    throw std::runtime_error("the model checks' object script runs past the program");
}

}  // namespace

void StartModelChecks(ScriptImage& img, uint32_t priority) {
  if (!Chosen().model_checks) return;
  // The lamp and the skinned model are in the second stage's scene file
  // alone: on another stage the program would ask the disc for files it
  // does not hold.
  OnStage(img, kSecondStageScene, [&] {
    img.Op(kProgramFamily, kStartByName, Imm(priority), Imm(0));
    img.String(kModelChecksProgram);
  });
}

Bytes ModelChecksScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, kSharedDwords, kStackDwords);
  ClearSharedArea(img);
  const Operand actor = R(5), figure = R(6), fighter_player = R(7), point = R(10);
  img.Op(kWordFamily, kAssign, actor, At(Block(match_setup::kBlock), kSideZero));
  img.Op(kWordFamily, kAssign, figure, At(actor, kFigure));
  img.Op(kWordFamily, kAssign, fighter_player, At(actor, a::kActorMotionPlayer));
  Motions(img, actor, figure, fighter_player, R(11));
  Lights(img);
  Shapes(img, figure);
  img.Op(kObjectScriptFamily, kNewGroup);
  img.Word(kObjectScriptOffset);
  img.Word(0);
  img.Word(0);
  img.Word(kGroupPriority);
  // The matrix in the program's data made the translation by its point.
  ImageAddress(img, point, kDataOffset);
  img.Op(kWordFamily, kAdd, R(kStackRegister), Imm(static_cast<uint32_t>(-4)));
  img.Op(kWordFamily, kAssign, At(R(kStackRegister), 0), point);
  img.Op(kMatrixFamily, kTranslation, Disp(point, kMatrixOffset), Disp(point, kMatrixOffset));
  OnExit(img, [&] {
    for (const auto& [set, list] : {std::pair{R(12), kInteriorList}, std::pair{R(13), kSolidList},
                                    std::pair{R(14), kTestedList}})
      img.Op(kShapeFamily, kFreeSet, set, Imm(list));
    for (uint32_t k : {3u, 16u, 17u}) img.Op(kEntryFamily, kDestroyEntry, R(k));
    // The setting entry's end gives its setting back, which its handler
    // kept as the current one: the purge ends it and clears that, so no
    // later draw applies the freed setting.
    img.Op(kLightFamily, kPurgeSettings, Imm(0));
  });
  const Label frame = img.Here();
  ImageAddress(img, point, kDataOffset);
  ShapeFrame(img, point);
  // The fighter's track state printed (once it plays a motion).
  img.Op(kMotionFamily, kPrintTrack, fighter_player);
  img.Imm16(kCoreFamily, kWait, 1);
  Jump(img, frame);
  CheckCodeEndsBefore(img, kDataOffset, "the model checks' code");
  img.MoveTo(kDataOffset);
  Floats(img, {0.0f, 0.1f, 0.0f});
  img.MoveTo(kDataOffset + kMatrixOffset);
  for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
    img.Word(Word(f));
  img.Finish();
  WriteObjectScript();
  return AssembledProgram(kProgramSize);
}

void AddModelChecks(Banks& banks, const std::string& file) {
  if (!Chosen().model_checks) return;
  constexpr uint32_t kLampColour = 0xFFD0D0D8, kShadeColour = 0xFF30C030;
  std::vector<fixtures::ModelPart> parts = {
      {.parent = -1,
       .translation = {-0.4f, 0, -1.0f},
       .flags = kTakesLights,
       .mesh = fixtures::Box({0.15f, 0.7f, 0.15f}, {0, 0.7f, 0}, kLampColour),
       .colour = kLampColour,
       .model_flags = kLitModel},
      {.parent = 0,
       .translation = {0, 1.4f, 0},
       .mesh = fixtures::Box({0.3f, 0.1f, 0.3f}, {0, 0.1f, 0}, kShadeColour),
       .colour = kShadeColour}};
  fixtures::ModelExtras extras;
  extras.lights = {
      {.flags = kDirectional | kSpecular, .colour = 0xFFFFFFFF, .position = {0, 6.0f, 6.0f}},
      {.flags = kPoint | kDiffuse | kSpecular,
       .colour = 0xFF60FF60,
       .position = {-0.4f, 2.0f, -0.5f},
       .parameters = {Word(0.5f), Word(10.0f), 1}}};
  // Both lights' second colour byte pulses from a quarter to full once a
  // second (the property takes the value in 255ths).
  std::vector<uint8_t> stream = {0x11};
  for (float v : {0.25f, 1.0f}) {
    const uint32_t w = Word(v);
    for (int b = 0; b < 4; ++b) stream.push_back(static_cast<uint8_t>(w >> 8 * b));
  }
  stream.push_back(60);
  const fixtures::PartAnimation pulse{
      .end = 60, .loop = true, .tracks = {{.channel = kSecondColourByte, .stream = stream}}};
  extras.light_animations = {pulse, pulse};
  // A camera over the floor's near edge, for the effects.
  extras.camera = fixtures::ModelCamera{.eye = {0, 3.0f, 7.0f}, .target = {0, 1.0f, 0}};
  AddModel(banks, file, kLampResource, std::move(parts), extras);
  AddModel(banks, file, kSkinResource,
           {{.parent = -1,
             .mesh = fixtures::Box({0.2f, 0.2f, 0.2f}, {0, 0.2f, 0}, kShadeColour),
             .skin = {{1.0f}, {0.5f, 0.5f}}}});

  // The image's tables the checks' paths read.
  WriteRankedTable(kLightProperties, kLightPropertyMethod,
                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11});
  for (uint32_t i = 0; i < std::size(kTimingCaseList); ++i)
    guest::Write32(kTimingCases + 4 * i, kTimingCaseList[i]);
  guest::Write32(kOpTable + 4 * kEffectsOp, kEffectsFamily);
  guest::Write32(kOpTable + 4 * kNodeIndexOp, kNodeIndexFamily);
  for (uint32_t i = 0; i < std::size(kEffectsBodies); ++i)
    guest::Write32(kEffectsCases + 4 * i, kEffectsBodies[i]);
  for (uint32_t i = 0; i < std::size(kNodeIndexBodies); ++i)
    guest::Write32(kNodeIndexCases + 4 * i, kNodeIndexBodies[i]);
}

void AddModelChecksProgram(DiscFiles& files) {
  if (Chosen().model_checks) files[kModelChecksProgram] = ModelChecksScript();
}

}  // namespace title
