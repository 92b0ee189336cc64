#include "tests/title/crate_calls.h"

#include <bit>
#include <initializer_list>
#include <iterator>

#include "game/effects/glow_ribbon.h"
#include "game/match_setup/setup_block.h"
#include "game/object_scripts/object_scripts.h"
#include "runtime/cpu/guest_memory.h"
#include "tests/harness/float_script_builder.h"
#include "tests/title/choices.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using scriptbuild::Emitted;
using scriptbuild::Imm;
using scriptbuild::Operand;
using scriptbuild::R;
using scriptbuild::ScriptImage;

// The object-script command family and its call forms: the posted call
// (target, object), and the calls with one, two or three operands, which
// hand their values to the routine in the call words W2..W4.
constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kPosted = 0xCF1D1, kOneOperand = 0xCF217,
                   kThreeOperands = 0xCF2A4;

// The routines the script calls, by their number from kFirstCrateCall on.
enum CrateCall : uint32_t {
  kPlainEvent,
  kPartEvent,
  kPartValueEvent,
  kTwoPartEvent,
  kValuesEvent,
  kPartValuesEvent,
  kPartValueFloatEvent,
  kOpponentPartEvent,
  kFivePartEvent,
  kPositionEvent,
  kColourEvent,
  kDirectionEvent,
  kPositionValuesEvent,
  kDirectionValuesEvent,
  kModelNodeEvent,
  kActorPartEvent,
  kSparkEvent,
  kTwoActorSparks,
  kOneSpark,
  kGlowAtPart,
  kGlowAtModelNode,
  kLightning,
  kNodeTrail,
  kBoltRing,
  kCrateCallCount
};
constexpr uint32_t kCrateCallRoutines[] = {0x90020, 0x90040, 0x90090, 0x900F0, 0x90160, 0x901B0,
                                           0x90220, 0x905D0, 0x90640, 0x908D0, 0x90940, 0x91E30,
                                           0x91FD0, 0x92060, 0x92150, 0x92210, 0x906D0, 0x91540,
                                           0x912E0, 0x90A30, 0x91870, 0x911A0, 0x91F00, 0x90F20};
static_assert(std::size(kCrateCallRoutines) == kCrateCallCount);
// The table ends where the effect order tables begin.
constexpr uint32_t kEffectOrderTables = 0x960664;
static_assert(game::object_scripts::kCallTable + 4 * (kFirstCrateCall + kCrateCallCount) <=
              kEffectOrderTables);

// The event code the calls post: no group of the title waits for it, so
// each signal walks the receiving groups and changes nothing.
constexpr uint16_t kCode = 90;
// Parts of a fighter's figure: its head, its torso and its right arm.
constexpr uint32_t kHead = 1, kTorso = 2, kRightArm = 4;

constexpr uint32_t F(float value) {
  return std::bit_cast<uint32_t>(value);
}

class Calls {
 public:
  explicit Calls(uint32_t at) : img_(ScriptTables(), kAssembly) { img_.MoveTo(at - kAssembly); }
  uint32_t Here() const { return img_.Cursor(); }

  // Routine `call` with the first fighter as its object and no target.
  void Posted(CrateCall call, std::initializer_list<uint32_t> words) {
    Finish(img_.Op(kObjectScriptFamily, kPosted, Imm(0), R(kActorSlot)), call, words);
  }
  void One(CrateCall call, const Operand& x, std::initializer_list<uint32_t> words) {
    Finish(img_.Op(kObjectScriptFamily, kOneOperand, x), call, words);
  }
  // The third operand is a header word of its own, its code in byte 3.
  void Three(CrateCall call, const Operand& a, const Operand& b, uint8_t third_register,
             std::initializer_list<uint32_t> words) {
    const Emitted e = img_.Op(kObjectScriptFamily, kThreeOperands, a, b);
    img_.Word(uint32_t{third_register} << 24);
    Finish(e, call, words);
  }

 private:
  // The runner reaches the family through its own op byte; then the event
  // code and the routine's number, and the routine's words.
  void Finish(const Emitted& e, CrateCall call, std::initializer_list<uint32_t> words) {
    guest::Write8(e.ip, kCrateCallOp);
    img_.Word(kCode | (kFirstCrateCall + call) << 16);
    for (uint32_t w : words) img_.Word(w);
  }
  ScriptImage img_;
};

}  // namespace

uint32_t WriteCrateCalls(uint32_t at) {
  Calls c(at);
  // The object events, with parts, values, positions and directions.
  c.Posted(kPlainEvent, {});
  c.Posted(kPartEvent, {kHead});
  c.Posted(kPartValueEvent, {kRightArm, 7});
  c.Posted(kTwoPartEvent, {kHead, kRightArm});
  c.Posted(kValuesEvent, {1, 2, 3});
  c.Posted(kPartValuesEvent, {kRightArm, 5, 6});
  c.Posted(kPartValueFloatEvent, {kTorso, 9, F(0.5f)});
  c.Posted(kOpponentPartEvent, {kRightArm, kHead});
  c.Posted(kFivePartEvent, {kRightArm, 1, 2, 3, 4});
  c.Posted(kPositionEvent, {kRightArm, 1, F(0.0f), F(1.0f), F(0.0f)});
  // The colour event's short kind, then kind 4 with a direction.
  c.Posted(kColourEvent, {kRightArm, 0xFF000000u, 0, 3, 4, F(1.0f)});
  c.Posted(kColourEvent, {kRightArm, 0x80000000u, 4, 3, 4, F(1.0f), kTorso, 0, 1024});
  c.Posted(kDirectionEvent, {kRightArm, kTorso, 0, 1024, 5});
  c.Posted(kPositionValuesEvent, {kRightArm, 1, 2, 3, F(0.0f), F(1.0f), F(0.0f)});
  c.Posted(kDirectionValuesEvent, {kRightArm, kTorso, 0, 1024, 1, 2, 3});
  c.Three(kModelNodeEvent, Imm(0), R(kActorSlot), kInstanceSlot, {kTorso, 2, 3});
  c.Three(kActorPartEvent, Imm(0), R(kActorSlot), kPartSlot, {1, 2, 3});

  // Sparks of the hit effects' bank at the right arm: the event's spark,
  // the two-actor sparks (facing the second fighter, then aimed by the
  // figure's root) and the lone spark in each of its kinds.
  c.Posted(kSparkEvent, {kRightArm, 20, 0});
  c.Three(kTwoActorSparks, R(kActorSlot), R(kOpponentSlot), kPartSlot, {0, kRightArm, 0, 0});
  c.Three(kTwoActorSparks, R(kActorSlot), R(kOpponentSlot), kPartSlot,
          {1, kRightArm, 1, 7, 0, 1024, 20, 0});
  for (std::initializer_list<uint32_t> words : {std::initializer_list<uint32_t>{0, kRightArm},
                                                {1, kRightArm, 0, 1024, 20},
                                                {2, kRightArm, 0, 1024, F(1.0f), 3}})
    c.Three(kOneSpark, Imm(0), R(kOpponentSlot), kActorSlot, words);

  // A pale gold glow at the right arm (length and steps as the fighters'
  // own glow, but thinner, and hidden where the scene drawn before covers
  // it), live 40 frames, fading over 10; the same at the torso's model
  // node, owned by no actor.
  constexpr uint32_t kGlowFlags = 9 | game::effects::glow::kRecordsOcclusion;
  constexpr uint32_t kGlow[] = {kGlowFlags, 12,          6,           F(0.0f),  F(-0.3f),
                                F(0.0f),    0xFFDC78C8u, 0xFFDC78C8u, F(0.25f), F(0.0f),
                                0,          40,          10};
  c.Posted(kGlowAtPart, {kRightArm, kGlow[0], kGlow[1], kGlow[2], kGlow[3], kGlow[4], kGlow[5],
                         kGlow[6], kGlow[7], kGlow[8], kGlow[9], kGlow[10], kGlow[11], kGlow[12]});
  c.One(kGlowAtModelNode, R(kInstanceSlot),
        {kTorso, kGlow[0], kGlow[1], kGlow[2], kGlow[3], kGlow[4], kGlow[5], kGlow[6], kGlow[7],
         kGlow[8], kGlow[9], kGlow[10], kGlow[11], kGlow[12]});
  // A lightning trail of one strand along the right arm, its words inline:
  // flags, strands, points, steps, draw class, delay, life, fade, its three
  // shape floats, then the strand's part and offset.
  c.Posted(kLightning, {0, 9, 1, 16, 2, 0, 0, 40, 10, F(0.64f), F(2.0f), F(1.2f), kRightArm,
                        F(0.0f), F(-0.3f), F(0.0f)});
  // A node trail of the hit effects' trail sparks from the right arm: bank
  // and template, no warm-up, 40 frames, no event, its spacing and offset.
  c.Posted(kNodeTrail, {1, kRightArm, 0, kHitEffectBank, kNodeTrailTemplate, 0, 40, 0, F(1.4f),
                        F(0.0f), F(-0.3f), F(0.0f)});
  // Six bolt clouds in a ring round the right arm, 0.2 to 0.5 away on the
  // floor, their bolts aimed 30 degrees up inside a 10 to 40 degree cone,
  // bursts and bolts as the fighters' bolt cloud.
  c.Posted(kBoltRing, {0, kRightArm, 6, F(30.0f), F(0.2f), F(0.5f), F(10.0f), F(40.0f), 0, 3, 2, 8,
                       3, 3, 6, F(0.02f), F(0.1f), F(30.0f), F(0.3f)});
  return c.Here();
}

namespace {

namespace fs = floatscript;

// The view and effect commands' cases by sub-op (the billboard's sub-op is
// the one the fighters' programs use; the glow's case serves two sub-ops,
// 3 the one with the glow's offset), and the shape commands'.
constexpr uint32_t kViewFamily = 0x9CDB0, kShapeFamily = 0x9C970;
enum ViewSub : uint8_t {
  kViewMatrix,
  kViewPoints,
  kGlowAtSlot,
  kGlowAtSlotOffset,
  kBoltAtSlot,
  kEndEntry,
  kBillboard
};
constexpr uint32_t kViewCases[] = {0x9CDD3, 0x9CE56, 0x9CF0A, 0x9CF0A, 0x9D021, 0x9D158, 0x9D118};
enum ShapeSub : uint8_t { kAttachSphere, kContact, kObjectStep, kHitTest };
constexpr uint32_t kShapeCaseTable = 0x9CDA0;
constexpr uint32_t kShapeCases[] = {0x9C993, 0x9CA6F, 0x9CB7C, 0x9CBBC};
// Selector of the set-up block (the eighth fixed block), and the thread
// slots the block's commands use: the view matrix's address, a vector, a
// second vector (the flight sets its own vector there afterwards), the two
// fighters, the landings the flight counts, and the image base and its copy.
constexpr uint32_t kSetUpBlock = 36;
constexpr uint8_t kViewMatrixSlot = 14, kVectorSlot = 16, kSecondVectorSlot = 4,
                  kFirstFighterSlot = 12, kSecondFighterSlot = 13, kLandingsSlot = 9,
                  kBaseSlot = 23, kBaseKeptSlot = 20;
constexpr uint8_t kIntegerOp = 3, kAssignWord = 1;

}  // namespace

uint32_t WriteBlockViewCommands(uint32_t at) {
  for (uint8_t sub_op = 0; sub_op < std::size(kViewCases); ++sub_op)
    ScriptTables().Route(kViewFamily, sub_op, kViewCases[sub_op]);
  fs::Program p(at);
  // The commands leave their results in slots 22 and 23; the thread's
  // register 23 (its image base) is kept aside meanwhile.
  p.Pair(kIntegerOp, kAssignWord, fs::Slot(kBaseKeptSlot), fs::Slot(kBaseSlot));
  // The view matrix's address, then that matrix set as the view again.
  p.Pair(kViewOp, kViewMatrix, fs::Slot(kViewMatrixSlot), fs::Inline(2));
  p.Pair(kViewOp, kViewMatrix, fs::Slot(kViewMatrixSlot), fs::Inline(0));
  // The eye, the target and the direction between them.
  for (uint32_t which = 0; which < 3; ++which)
    p.Pair(kViewOp, kViewPoints, fs::Slot(kVectorSlot), fs::Inline(which));
  // A glow trailing the block's first node (drawn whatever covers it: its
  // anchor lies inside the block); its stop word is the landings count,
  // which starts at 0 (the thread's record may hold an earlier flight's).
  p.Pair(kIntegerOp, kAssignWord, fs::Slot(kLandingsSlot), fs::Inline(0));
  p.Pair(kViewOp, kGlowAtSlotOffset, fs::Inline(0), fs::Slot(kLandingsSlot));
  for (uint32_t w : {0u, 9u, 12u, 6u, 0x80C0FFE0u, 0x80C0FFE0u, F(0.2f), F(0.0f), 10u, F(0.0f),
                     F(0.0f), F(0.0f)})
    p.Word(w);
  // A bolt cloud at the block's first node, bolts as the fighters'.
  p.Pair(kViewOp, kBoltAtSlot, fs::Inline(0), fs::Slot(kVectorSlot));
  for (uint32_t w : {0u, 0u, 3u, 2u, 8u, 3u, 3u, 6u, F(0.02f), F(0.1f), F(30.0f), F(0.3f)})
    p.Word(w);
  // A sphere of radius 0.3 at the block's first node, and its contacts with
  // the first shape list's sets.
  p.One(kShapeOp, kAttachSphere, fs::Inline(0));
  p.Word(0);
  p.Float(0.3f);
  p.Pair(kShapeOp, kContact, fs::Slot(kVectorSlot), fs::Inline(0));
  for (uint32_t w : {0u, 0xFFFFFFFFu, 0u, 0u, 0u}) p.Word(w);
  // The fighters, and the first one's attack shapes tested on the second.
  constexpr int32_t kActors = match_setup::kActorTable - match_setup::kBlock;
  p.Pair(kIntegerOp, kAssignWord, fs::Slot(kFirstFighterSlot), fs::Ptr(kActors, kSetUpBlock));
  p.Pair(kIntegerOp, kAssignWord, fs::Slot(kSecondFighterSlot), fs::Ptr(kActors + 4, kSetUpBlock));
  p.Pair(kShapeOp, kHitTest, fs::Slot(kVectorSlot), fs::Slot(kSecondVectorSlot));
  p.More(fs::Slot(kFirstFighterSlot));
  p.More(fs::Slot(kSecondFighterSlot));
  p.Pair(kIntegerOp, kAssignWord, fs::Slot(kBaseSlot), fs::Slot(kBaseKeptSlot));
  return p.Here();
}

void WriteCrateCallTables() {
  for (uint32_t i = 0; i < kCrateCallCount; ++i)
    Put32(game::object_scripts::kCallTable + 4 * (kFirstCrateCall + i), kCrateCallRoutines[i]);
  constexpr uint32_t kOpTable = 0x9606E8;
  Put32(kOpTable + 4 * kCrateCallOp, kObjectScriptFamily);
  Put32(kOpTable + 4 * kViewOp, kViewFamily);
  Put32(kOpTable + 4 * kShapeOp, kShapeFamily);
  for (uint32_t i = 0; i < std::size(kShapeCases); ++i)
    Put32(kShapeCaseTable + 4 * i, kShapeCases[i]);
}

}  // namespace title
