#include "tests/title/node_directions.h"

#include <bit>
#include <iterator>
#include <stdexcept>

#include "game/actors/actor_record.h"
#include "game/effects/glow_ribbon.h"
#include "game/match_setup/setup_block.h"
#include "game/model/model_instance.h"
#include "game/object_scripts/object_scripts.h"
#include "runtime/cpu/guest_memory.h"
#include "tests/harness/float_script_builder.h"
#include "tests/title/choices.h"
#include "tests/title/crate_calls.h"
#include "tests/title/model_entry.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace fs = floatscript;

constexpr char kPivotResource[] = "pivot01";
// The pivot's nodes: the root, and the bar that stands on it.
constexpr uint32_t kRootNode = 0, kBarNode = 1;
constexpr uint32_t kBarColour = 0xFFF0E040;
// The bar's controller: active, an expression (kind 0) whose template names
// no function (so the expression's default function gives its value) and
// no inputs, its value for property 30, which the title's property setter
// takes and does nothing with.
constexpr uint32_t kActive = 0x80000000, kIgnoredProperty = 30;

// The node-program commands' controller switch: operand B the instance,
// then the node and the option bits as halves. 0x100 takes the node's own
// scene node (not its parent's), 0x10 switches rather than frees, 0x1
// switches on.
constexpr uint32_t kNodeProgramFamily = 0xCE4D0, kControllerSwitch = 0xCECC0;
constexpr uint32_t kOwnNode = 0x100, kSwitchOnly = 0x10, kOn = 0x1;

// The object-script family: a group with empty entries (start, extra
// threads, entries, priority), a word of one of its threads, an entry's
// attached instance.
constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kNewGroup = 0xCF7BE, kThreadWord = 0xCF77C,
                   kEntryInstance = 0xCF992;
constexpr uint32_t kGroupPriority = 6;
// The group's flags (bit 0: its objects are not handed back at its end)
// and state (241 leaves at once).
constexpr uint32_t kGroupFlags = 0, kKeepObjects = 1, kGroupState = 4, kLeaveAtOnce = 241;

// The runner's op table and the ops the title gives the float families
// (crate_script.cpp; the node-index family's op as model_checks.cpp gives
// it), with the sub-ops used here.
constexpr uint32_t kOpTable = 0x9606E8;
constexpr uint8_t kControl = 1, kAddress = 7, kVector = 8, kMatrix = 9, kAnimator = 10, kNode = 12,
                  kPose = 13, kNodeIndex = 31;
constexpr uint8_t kYield = 2, kJump = 12;
constexpr uint8_t kScriptData = 3, kSetVector = 2;
constexpr uint8_t kIdentity = 5, kAxisFollows = 13;
constexpr uint8_t kRandomLaunch = 19, kConeLaunch = 21;
constexpr uint8_t kNodeFlags = 0;
constexpr uint8_t kNewOverride = 3, kRefreshModel = 6;
constexpr uint8_t kNodeAlong = 4;
constexpr uint32_t kNodeIndexFamily = 0x9A0F0, kNodeIndexCases = 0x9A33C;
constexpr uint32_t kNodeIndexBodies[] = {0x9A113, 0x9A113, 0x9A113, 0x9A213, 0x9A2BB};
// The matrix axis that follows the direction: 1 is the y axis, the bar's.
constexpr uint32_t kYAxis = 1;
// A model node whose bind matrix applies, changed since its last rebuild.
constexpr uint32_t kBindChanged = 0x1E0;

// The thread's words: the bar's bind matrix (the round's program puts its
// address there), the direction the bar leans along, the cone's axis, a
// word set once the lightning has been called, the first fighter's figure,
// and the first fighter where the object-script calls read it.
constexpr uint8_t kMatrixSlot = 2, kLean = 4, kConeAxis = 8, kCalled = 12, kFigure = 13;
// The integer family's word assignment and bit test (whose result the
// control family's conditional jumps test).
constexpr uint8_t kInteger = 3, kAssignWord = 1, kBitTest = 3;
constexpr uint8_t kJumpIfZero = 13, kJumpIfNotZero = 14;
// The set-up block (the eighth fixed block) and its actor table.
constexpr uint32_t kSetUpBlock = 36;
constexpr int32_t kActors = match_setup::kActorTable - match_setup::kBlock;

// Two calls of the object scripts' call table, as the crate's calls number
// them from kFirstCrateCall on (their 20th and 22nd), posted with the first
// fighter as their object and an event code no group waits for: a glow and
// a lightning trail at its right arm.
constexpr uint32_t kGlowCall = kFirstCrateCall + 19, kGlowRoutine = 0x90A30;
constexpr uint32_t kLightningCall = kFirstCrateCall + 21, kLightningRoutine = 0x911A0;
constexpr uint32_t kPosted = 0xCF1D1;
constexpr uint16_t kNoOneWaits = 90;
constexpr uint32_t kRightArm = 4;
constexpr uint32_t F(float f) {
  return std::bit_cast<uint32_t>(f);
}
// The effect objects' flags: a depth test, no watch on the owner's move.
constexpr uint32_t kDepthTest = 0x1, kNoOwnerCheck = 0x4;
// The glow's words after its part: flags (drawn in a single colour), its
// sizes and offset, colours, widths, delay, life and fade, as the crate's.
constexpr uint32_t kGlowFlags = kDepthTest | kNoOwnerCheck |
                                game::effects::glow::kRecordsOcclusion |
                                game::effects::glow::kSingleColour;
constexpr uint32_t kGlow[] = {kRightArm, kGlowFlags, 12,          6,           F(0.0f),
                              F(-0.3f),  F(0.0f),    0xFFDC78C8u, 0xFFDC78C8u, F(0.25f),
                              F(0.0f),   0,          40,          10};
// The swept ribbon's record, as the effect-object move's but in the screen
// look (flag 0x10000): look flags, points, reference point, rows, samples a
// frame, taper, warm-up, life, fade, event code, then per point the part,
// its offset and colour (the fist and the elbow).
constexpr uint32_t kScreenLook = 0x10000, kRecordBase = 23;
constexpr uint32_t kRibbon[] = {kScreenLook, 2,       0,         8,       2,
                                F(1.0f),     2,       10,        6,       0,
                                kRightArm,   F(0.0f), F(-0.55f), F(0.0f), 0xFFFFC060u,
                                kRightArm,   F(0.0f), F(-0.25f), F(0.0f), 0xFF60A0FFu};
// The lightning's words: kind 0, flags, strands, points, steps, draw class,
// delay, life, fade, half width, stride and jitter, then the strand's part
// and offset. Its strides are short enough that the arm's walk and punches
// outrun them, so the strand grows.
constexpr uint32_t kLightning[] = {0,         kDepthTest | kNoOwnerCheck,
                                   1,         16,
                                   2,         0,
                                   0,         200,
                                   10,        F(0.02f),
                                   F(0.004f), F(0.002f),
                                   kRightArm, F(0.0f),
                                   F(-0.3f),  F(0.0f)};

// A word that will hold the offset from itself to a later address.
uint32_t Hole(fs::Program& p) {
  const uint32_t at = p.Here();
  p.Word(0);
  return at;
}
void Fill(uint32_t hole, uint32_t target) {
  guest::Write32(hole, target - hole);
}

// Call `number` of the table with `words`, at `at`; returns the address
// after it.
template <size_t N>
uint32_t PostedCall(uint32_t at, uint32_t number, const uint32_t (&words)[N]) {
  ScriptImage img(ScriptTables(), kAssembly);
  img.MoveTo(at - kAssembly);
  const Emitted e = img.Op(kObjectScriptFamily, kPosted, Imm(0), R(kActorSlot));
  guest::Write8(e.ip, kCrateCallOp);
  img.Word(kNoOneWaits | number << 16);
  for (uint32_t w : words) img.Word(w);
  return img.Cursor();
}

// The round program's registers for the round (cleared when its thread
// starts, so they are 0 in a title without the option).
const Operand kEntry = R(2), kGroup = R(3), kPivot = R(4);

void WriteObjectScript() {
  fs::Program p(kAssembly + kNodeDirectionsScript);
  const auto set = [&p](uint8_t slot, float x, float y, float z) {
    p.One(kVector, kSetVector, fs::Slot(slot));
    for (float f : {x, y, z}) p.Float(f);
  };
  p.One(kMatrix, kIdentity, fs::Slot(kMatrixSlot));
  // Halfway between up and right: the bar leans 45 degrees to the right.
  set(kLean, 0.70710678f, 0.70710678f, 0.0f);
  set(kConeAxis, 0.0f, 1.0f, 0.0f);
  // An item override taken from its pool onto the group's list, bound to
  // no item (its five first words 0).
  p.Bare(kPose, kNewOverride);
  for (int i = 0; i < 5; ++i) p.Word(0);
  // The root launched for a frame along a direction drawn from two angle
  // ranges, then along one drawn within a cone about the axis; at no speed
  // and no acceleration, so it stays where it is.
  p.Pair(kAnimator, kRandomLaunch, fs::Inline(1), fs::Inline(0));
  p.Word(kRootNode);
  for (int i = 0; i < 3; ++i) p.More(fs::InlineF(0.0f));
  for (float f : {0.0f, 90.0f, 0.0f, 360.0f}) p.Float(f);
  p.Pair(kAnimator, kConeLaunch, fs::Inline(1), fs::Inline(0));
  p.Word(kRootNode);
  for (int i = 0; i < 3; ++i) p.More(fs::InlineF(0.0f));
  p.More(fs::Slot(kConeAxis));
  for (float f : {0.0f, 45.0f}) p.Float(f);
  // Every frame: the bar's bind matrix turned so that its y axis follows
  // the lean, by the matrix family and by the node-index family; its node
  // marked; the pivot refreshed.
  const uint32_t frame = p.Here();
  p.Pair(kMatrix, kAxisFollows, fs::Slot(kMatrixSlot), fs::Slot(kLean));
  p.Word(kYAxis);
  p.Pair(kNodeIndex, kNodeAlong, fs::Inline(0), fs::Slot(kLean));
  p.Word(kBarNode);
  p.Word(kYAxis);
  p.One(kNode, kNodeFlags, fs::Inline(0));
  p.Word(kBarNode);
  p.Word(kBindChanged);
  p.Word(0);
  p.One(kPose, kRefreshModel, fs::Inline(0));
  p.Word(0);
  // Once, as soon as the first fighter has its figure: a glow and a
  // lightning trail at its right arm.
  p.Pair(kInteger, kBitTest, fs::Slot(kCalled), fs::Slot(kCalled));
  p.Bare(kControl, kJumpIfNotZero);
  const uint32_t called = Hole(p);
  p.Pair(kInteger, kAssignWord, fs::Slot(kActorSlot), fs::Ptr(kActors, kSetUpBlock));
  p.Pair(kInteger, kBitTest, fs::Slot(kActorSlot), fs::Slot(kActorSlot));
  p.Bare(kControl, kJumpIfZero);
  const uint32_t no_actor = Hole(p);
  p.Pair(kInteger, kAssignWord, fs::Slot(kFigure),
         fs::Ptr(game::actors::kActorInstance, kActorSlot));
  p.Pair(kInteger, kBitTest, fs::Slot(kFigure), fs::Slot(kFigure));
  p.Bare(kControl, kJumpIfZero);
  const uint32_t no_figure = Hole(p);
  p = fs::Program(PostedCall(p.Here(), kGlowCall, kGlow));
  p = fs::Program(PostedCall(p.Here(), kLightningCall, kLightning));
  // And a swept ribbon in the screen look, from its record in the script's
  // data: the call finds a record at the thread's word 23 plus an offset.
  p.One(kAddress, kScriptData, fs::Slot(kRecordBase));
  const uint32_t ribbon = Hole(p);
  p = fs::Program(PostedCall(p.Here(), kEffectObjectCall, {0u, 0u}));
  p.Pair(kInteger, kAssignWord, fs::Slot(kCalled), fs::Inline(1));
  const uint32_t idle = p.Here();
  for (uint32_t hole : {called, no_actor, no_figure}) Fill(hole, idle);
  p.Bare(kControl, kYield);
  p.Bare(kControl, kJump);
  Fill(Hole(p), frame);
  // The script's data: the ribbon's record.
  Fill(ribbon, p.Here());
  for (uint32_t w : kRibbon) p.Word(w);
  if (p.Here() > kAssembly + kNodeDirectionsEnd)
    throw std::runtime_error("the node directions' object script runs past its room");
}

// The controller of the pivot's bar, switched (option bits as given).
void SwitchController(ScriptImage& img, uint32_t options) {
  img.Op(kNodeProgramFamily, kControllerSwitch, kPivot);
  img.Word(kBarNode | options << 16);
}

}  // namespace

void AddNodeDirections(Banks& banks, const std::string& file) {
  if (!Chosen().node_directions) return;
  // Between the fighters, a little behind them.
  AddModel(banks, file, kPivotResource,
           {{.parent = -1, .translation = {0, 0, -0.6f}},
            {.parent = 0,
             .mesh = fixtures::Box({0.06f, 0.6f, 0.06f}, {0, 0.6f, 0}, kBarColour),
             .colour = kBarColour,
             .controllers = {{.control = kActive | kIgnoredProperty}}}});
  guest::Write32(game::object_scripts::kCallTable + 4 * kGlowCall, kGlowRoutine);
  guest::Write32(game::object_scripts::kCallTable + 4 * kLightningCall, kLightningRoutine);
  guest::Write32(kOpTable + 4 * kNodeIndex, kNodeIndexFamily);
  for (uint32_t i = 0; i < std::size(kNodeIndexBodies); ++i)
    guest::Write32(kNodeIndexCases + 4 * i, kNodeIndexBodies[i]);
}

void NodeDirections(ScriptImage& img) {
  if (!Chosen().node_directions) return;
  // The code lies past the program's other parts: there and back.
  const Label there = img.NewLabel(), back = img.NewLabel();
  Jump(img, there);
  img.Bind(back);
  const uint32_t resume = img.Cursor() - img.image();
  img.MoveTo(kNodeDirectionsOffset);
  img.Bind(there);
  const Label done = img.NewLabel(), pivot_made = img.NewLabel(), group_made = img.NewLabel();
  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(kPivotResource);
  img.Op(kWordFamily, kAssign, kPivot, R(kResultRegister));
  img.Op(kWordFamily, kAssign, R(kTestRegister), kPivot);
  Branch(img, done, pivot_made);
  img.Bind(pivot_made);
  DrawModelEntry(img, kPivot, kEntry);
  // Off, then on again, as the pivot was made.
  SwitchController(img, kOwnNode | kSwitchOnly);
  SwitchController(img, kOwnNode | kSwitchOnly | kOn);
  img.Op(kObjectScriptFamily, kNewGroup);
  for (uint32_t w : {kNodeDirectionsScript, 0u, 1u, kGroupPriority}) img.Word(w);
  img.Op(kWordFamily, kAssign, kGroup, R(kResultRegister));
  img.Op(kWordFamily, kAssign, R(kTestRegister), kGroup);
  Branch(img, done, group_made);
  img.Bind(group_made);
  // The pivot is the round's: the group's end leaves it be.
  img.Op(kInt32Family, kOr, At(kGroup, kGroupFlags), Imm(kKeepObjects));
  img.Op(kObjectScriptFamily, kEntryInstance, kGroup, kPivot);
  img.Word(0);
  const Operand bind = R(14);
  img.Op(kWordFamily, kAssign, bind, At(kPivot, game::model::kInstanceNodes));
  img.Op(kWordFamily, kAdd, bind,
         Imm(game::model::kModelNodeSize * kBarNode + game::model::kModelNodeBind));
  img.Op(kObjectScriptFamily, kThreadWord, kGroup, bind);
  img.Word(0);
  img.Word(kMatrixSlot);
  img.Bind(done);
  Jump(img, back);
  if (img.Cursor() > img.image() + kNodeDirectionsScript)
    throw std::runtime_error("the node directions run past their room");
  WriteObjectScript();
  img.MoveTo(resume);
}

void EndNodeDirections(ScriptImage& img) {
  if (!Chosen().node_directions) return;
  const Label none = img.NewLabel(), some = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), kGroup);
  Branch(img, none, some);
  img.Bind(some);
  img.Op(kWordFamily, kAssign, At(kGroup, kGroupState), Imm(kLeaveAtOnce));
  img.Op(kWordFamily, kAssign, kGroup, Imm(0));
  img.Bind(none);
}

void ReleaseNodeDirections(ScriptImage& img) {
  if (!Chosen().node_directions) return;
  const Label none = img.NewLabel(), some = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), kEntry);
  Branch(img, none, some);
  img.Bind(some);
  DestroyModelEntry(img, kEntry);
  img.Op(kWordFamily, kAssign, kEntry, Imm(0));
  img.Bind(none);
}

}  // namespace title
