#include "tests/title/crate_script.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <stdexcept>

#include "game/actors/actor_record.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/guest_memory.h"
#include "tests/harness/float_script_builder.h"
#include "tests/title/choices.h"
#include "tests/title/crate_calls.h"
#include "tests/title/crate_effect_commands.h"
#include "tests/title/script_tables.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

namespace fs = floatscript;
using scriptbuild::Imm;
using scriptbuild::Label;
using scriptbuild::Operand;
using scriptbuild::ScriptImage;

// The object-script runner's op table, and the op byte the title gives
// each float command family.
constexpr uint32_t kOpTable = 0x9606E8;
enum Op : uint8_t {
  kControl = 1,
  kEvent,
  kInteger,
  kHalf,
  kByte,
  kScalar,
  kAddress,
  kVector,
  kMatrix,
  kAnimator,
  kGroup,
  kNode,
  kPose
};

struct FamilyCases {
  Op op;
  uint32_t family, table;
  std::initializer_list<uint32_t> bodies;  // in sub-op order
};

// Each family's bodies in the order of their code; sub-op k names body k.
const FamilyCases kFamilies[] = {
    {kControl, 0x92880, 0x92D8C, {0x928A3, 0x928E6, 0x9292D, 0x92943, 0x9296E, 0x9298A,
                                  0x92A29, 0x92A84, 0x92A9D, 0x92AD4, 0x92AEF, 0x92B07,
                                  0x92B25, 0x92B41, 0x92B62, 0x92B87, 0x92BAC, 0x92BD1,
                                  0x92BF6, 0x92C1B, 0x92C56, 0x92CA3, 0x92CE5, 0x92D60}},
    {kEvent,
     0x92E00,
     0x92FAC,
     {0x92E27, 0x92E75, 0x92E94, 0x92EC4, 0x92EF0, 0x92F28, 0x92F45, 0x92FA3}},
    {kInteger, 0x92FE0, 0x93538, {0x93002, 0x9301E, 0x93056, 0x9308A, 0x930BE, 0x93107,
                                  0x93145, 0x93181, 0x931BD, 0x931F8, 0x93234, 0x93270,
                                  0x932AC, 0x932E8, 0x93324, 0x93360, 0x9339A, 0x933D4,
                                  0x93424, 0x93482, 0x934BE, 0x934F9}},
    {kHalf, 0x93590, 0x93A90, {0x935B2, 0x935CE, 0x93609, 0x9363F, 0x93675, 0x936BB, 0x936F9,
                               0x93734, 0x9376F, 0x937AE, 0x937EF, 0x9382A, 0x93865, 0x93888,
                               0x938C3, 0x938FE, 0x9393C, 0x9397A, 0x939E9, 0x93A57}},
    {kByte,
     0x93AE0,
     0x93D6C,
     {0x93B01, 0x93B1C, 0x93B54, 0x93B89, 0x93BBE, 0x93C03, 0x93C41, 0x93C7D, 0x93CB9, 0x93CF5,
      0x93D2F}},
    {kScalar,
     0x93DA0,
     0x94210,
     {0x93DC1, 0x93DDC, 0x93E18, 0x93E89, 0x93EC9, 0x93F09, 0x93F49, 0x93F89, 0x93FB9, 0x94019,
      0x94070, 0x940A9, 0x940FE, 0x9414F, 0x941A7, 0x941DA}},
    {kAddress, 0x94250, 0x942FC, {0x9426D, 0x94282, 0x942B3, 0x942D7}},
    {kVector, 0x94F90, 0x95524, {0x94FB0, 0x94FCA, 0x95003, 0x95036, 0x95077, 0x950B8, 0x950F9,
                                 0x9513C, 0x9517F, 0x951B4, 0x951E4, 0x9522A, 0x952A3, 0x952F7,
                                 0x95327, 0x9534D, 0x953A7, 0x953D8, 0x95483, 0x954C4, 0x954F4}},
    {kMatrix,
     0x95580,
     0x95930,
     {0x955A0, 0x955BA, 0x955EE, 0x95626, 0x95660, 0x956AA, 0x956D2, 0x95719, 0x9575C, 0x9579F,
      0x957D3, 0x95805, 0x95843, 0x958F5}},
    {kAnimator, 0x9A350, 0x9C8F8, {0x9A37D, 0x9A448, 0x9A71B, 0x9AB93, 0x9AB93, 0x9AD0D, 0x9AD0D,
                                   0x9AE8F, 0x9B1F6, 0x9B598, 0x9B61E, 0x9B69E, 0x9B71B, 0x9B799,
                                   0x9B799, 0x9B8EF, 0x9B965, 0x9B9AB, 0x9BBD4, 0x9BE03, 0x9C032,
                                   0x9C212, 0x9C464, 0x9C692, 0x9C692, 0x9C692, 0x9C855}},
    {kGroup, 0x9D5E0, 0x9D7AC, {0x9D602, 0x9D697, 0x9D6DD, 0x9D71C, 0x9D746}},
    {kPose, 0x95970, 0x96BC0, {0x95994, 0x95A06, 0x95AE7, 0x95B59, 0x95BB4, 0x95D49, 0x95F2D,
                               0x95F8D, 0x95FC8, 0x96003, 0x9608D, 0x960D7, 0x96172, 0x961DC,
                               0x96268, 0x96336, 0x96549, 0x969F9, 0x96A98, 0x96B45}},
};
// The node family picks a class by sub-op, then the class's body; several
// bodies serve a run of sub-ops (6..9, 10..13, 14..17, 18..21, 22 and 23).
constexpr uint32_t kNodeFamily = 0x96CF0, kNodeClasses = 0x9A0B8, kNodeBodies = 0x9A04C;
constexpr uint32_t kNodeBodyList[] = {0x96D1A, 0x96DC1, 0x96E30, 0x96EBA, 0x96F66, 0x96FFF, 0x97088,
                                      0x97206, 0x97321, 0x9749A, 0x97622, 0x9771B, 0x97AC1, 0x97B5A,
                                      0x97D02, 0x97E16, 0x97E86, 0x97F6D, 0x98981, 0x9943D, 0x99878,
                                      0x9991C, 0x99985, 0x99BA2, 0x99C75, 0x99CCE, 0x99E90};
constexpr uint8_t kNodeClassOf[44] = {0,  1,  2,  3,  4,  5,  6,  6,  6,  6,  7,  7,  7,  7,  8,
                                      8,  8,  8,  9,  9,  9,  9,  10, 10, 11, 11, 11, 11, 12, 13,
                                      14, 15, 16, 17, 18, 18, 19, 20, 21, 22, 23, 24, 25, 26};

// Sub-ops the script uses, by family.
enum ControlSub : uint8_t {
  kEndGroup = 0,
  kYield = 2,
  kWaitFrames = 4,
  kStop = 6,
  kFrameScript = 9,
  kJump = 12,
  kJumpIfZero = 13,
  kJumpIfNotZero = 14
};
enum EventSub : uint8_t { kText = 0, kCountAnimators = 3 };
enum IntegerSub : uint8_t { kAssignWord = 1, kBitTest = 3, kAddWord = 6 };
constexpr uint8_t kAssignNarrow = 1;
enum ScalarSub : uint8_t { kSum = 3 };
enum AddressSub : uint8_t { kScriptData = 3 };
enum VectorSub : uint8_t { kSetVector = 2, kProduct = 5, kScaleDown = 6, kRandomDirection = 14 };
enum MatrixSub : uint8_t {
  kSetColumn = 2,
  kCopyColumn = 3,
  kColumn = 4,
  kIdentity = 5,
  kMoveColumn = 11
};
enum AnimatorSub : uint8_t {
  kIntegerRamp = 9,
  kFloatRamp = 10,
  kBallistic = 22,
  kScaledNodeRamp = 25,
  kVectorRamp = 26
};
enum GroupSub : uint8_t { kCreateFromSet = 0, kAttach = 2, kCopyWords = 4 };
constexpr uint8_t kNodeFlags = 0;                    // node family
constexpr uint8_t kInstanceFlags = 0, kRebuild = 1;  // pose family
// Taking the block for the group cleared its instance's flags: its node
// matrices are rebuilt by a walk of its tree again.
constexpr uint32_t kRebuildByWalk = 0x20;
// A model node whose bind matrix applies, changed since its last rebuild.
constexpr uint32_t kBindChanged = 0x1E0;

// The thread's words: the spare debris set (the round's program puts it
// there), the script's matrix, the pad word, a vector and its product,
// ramped words, the frame count of the per-frame script; slot 21 is the
// thread's group and slot 22 the result the jumps test.
constexpr uint8_t kSetSlot = 0, kMatrixSlot = 2, kPadSlot = 3, kVectorSlot = 4, kProductSlot = 8,
                  kLandings = 9, kFloatSlot = 10, kSumSlot = 11, kHalfSlot = 12, kByteSlot = 13,
                  kRampSlot = 14, kFrames = 15, kGroupSlot = 21, kResultSlot = 22;
// Selector of the pad ports' block (the second fixed block).
constexpr uint32_t kPadBlock = 30, kHeldWord = 36, kButtonB = 0x200;
// Selector of the set-up block (the eighth fixed block).
constexpr uint32_t kSetUpBlock = 36;
constexpr uint32_t kThrowPriority = 6;
// Frames the thrown block's group lives.
constexpr uint32_t kBlockFrames = 40;

// The object-script family calls of the round's program: a group with
// empty entries, a word of one of its threads, the chained copies of a set
// given draw entries.
constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kNewGroup = 0xCF7BE, kThreadWord = 0xCF77C,
                   kSetUpChain = 0xCF4BB;
constexpr uint32_t kCopies = 0xCCA5D;
constexpr uint32_t kGroupPriority = 6;
constexpr uint32_t kEnded = 240, kGroupState = 4;

// A word that will hold the offset from itself to a later address.
uint32_t Hole(fs::Program& p) {
  const uint32_t at = p.Here();
  p.Word(0);
  return at;
}
void Fill(uint32_t hole, uint32_t target) {
  guest::Write32(hole, target - hole);
}
// A jump (any of the control family's relative jumps) to `target`.
void JumpTo(fs::Program& p, uint8_t sub_op, uint32_t target) {
  p.Bare(kControl, sub_op);
  Fill(Hole(p), target);
}

// A group of one block of the spare set (none when the copy is taken),
// whose thread gets the set too. Returns the hole for its script.
uint32_t ThrowBlock(fs::Program& p) {
  p.One(kGroup, kCreateFromSet, fs::Slot(kSetSlot));
  const uint32_t script = Hole(p);
  p.Word(0);  // no further threads
  p.Word(1);  // one object
  p.Word(kThrowPriority);
  p.Pair(kInteger, kBitTest, fs::Slot(kResultSlot), fs::Slot(kResultSlot));
  p.Bare(kControl, kJumpIfZero);
  const uint32_t none = Hole(p);
  p.Pair(kGroup, kCopyWords, fs::Slot(kResultSlot), fs::Slot(kSetSlot));
  p.Word(0 | kSetSlot << 8 | 1 << 16);
  Fill(none, p.Here());
  return script;
}

}  // namespace

void CrateScript(ScriptImage& img, const Operand& object, const Operand& group,
                 const Operand& set) {
  using scriptbuild::kModelFamily;
  using scriptbuild::kWordFamily;
  const Label none = img.NewLabel(), some = img.NewLabel();
  img.Op(kWordFamily, kAssign, group, Imm(0));
  img.Op(kWordFamily, kAssign, scriptbuild::R(kTestRegister), object);
  Branch(img, none, some);
  img.Bind(some);
  // The spare set: an owner and one chained copy, which gets its draw
  // entry (no flags set or cleared).
  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(kDebrisResource);
  img.Op(kWordFamily, kAssign, set, scriptbuild::R(kResultRegister));
  PushWord(img, 0);
  img.Op(kModelFamily, kCopies, set, Imm(1));
  img.Op(kObjectScriptFamily, kSetUpChain, set, Imm(static_cast<uint32_t>(-1)));
  img.Word(0);
  img.Word(0);
  // The group: one thread at the object script, no entries.
  img.Op(kObjectScriptFamily, kNewGroup);
  img.Word(kCrateScriptOffset);
  img.Word(0);
  img.Word(0);
  img.Word(kGroupPriority);
  img.Op(kWordFamily, kAssign, group, scriptbuild::R(kResultRegister));
  img.Op(kObjectScriptFamily, kThreadWord, group, set);
  img.Word(0);
  img.Word(kSetSlot);
  img.Bind(none);
}

void EndCrateScript(ScriptImage& img, const Operand& group) {
  const Label none = img.NewLabel(), some = img.NewLabel();
  img.Op(scriptbuild::kWordFamily, kAssign, scriptbuild::R(kTestRegister), group);
  Branch(img, none, some);
  img.Bind(some);
  img.Op(scriptbuild::kWordFamily, kAssign, At(group, kGroupState), Imm(kEnded));
  img.Bind(none);
}

void WriteCrateObjectScript() {
  fs::Program p(kAssembly + kCrateScriptOffset);
  p.Bare(kEvent, kText);
  for (const char* w : {"crat", "e\0\0\0"}) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(w[i])) << 8 * i;
    p.Word(v);
  }
  p.Bare(kControl, kFrameScript);
  const uint32_t frame_script = Hole(p);
  // The matrix in the script's data: identity, then its translation from a
  // vector (0, 1, 2) multiplied by itself and halved, copied back onto
  // itself.
  p.One(kAddress, kScriptData, fs::Slot(kMatrixSlot));
  const uint32_t data = Hole(p);
  p.One(kMatrix, kIdentity, fs::Slot(kMatrixSlot));
  p.One(kVector, kSetVector, fs::Slot(kVectorSlot));
  for (float f : {0.0f, 1.0f, 2.0f}) p.Float(f);
  p.Pair(kVector, kProduct, fs::Slot(kProductSlot), fs::Slot(kVectorSlot));
  p.More(fs::Slot(kVectorSlot));
  p.Pair(kVector, kScaleDown, fs::Slot(kProductSlot), fs::Slot(kProductSlot));
  p.More(fs::InlineF(2.0f));
  p.Pair(kMatrix, kSetColumn, fs::Slot(kMatrixSlot), fs::Slot(kProductSlot));
  p.Word(3);
  p.Pair(kMatrix, kCopyColumn, fs::Slot(kMatrixSlot), fs::Slot(kMatrixSlot));
  p.Word(3);
  p.Pair(kMatrix, kMoveColumn, fs::Slot(kMatrixSlot), fs::Slot(kMatrixSlot));
  p.Word(3);
  p.Word(3);
  p.Pair(kScalar, kSum, fs::Slot(kSumSlot), fs::Slot(kVectorSlot + 1));
  p.More(fs::Slot(kVectorSlot + 2));
  p.Pair(kHalf, kAssignNarrow, fs::Slot(kHalfSlot), fs::Inline(7));
  p.Pair(kByte, kAssignNarrow, fs::Slot(kByteSlot), fs::Inline(3));
  // Value animators on the thread's own words over 30 frames: a count, a
  // float and the vector.
  p.Pair(kAnimator, kIntegerRamp, fs::Inline(30), fs::Slot(kRampSlot));
  p.Float(30.0f);
  p.Pair(kAnimator, kFloatRamp, fs::Inline(30), fs::Slot(kFloatSlot));
  p.Float(1.0f);
  p.Pair(kAnimator, kVectorRamp, fs::Inline(30), fs::Slot(kVectorSlot));
  for (float f : {3.0f, 2.0f, 1.0f}) p.Float(f);
  p.Bare(kEvent, kCountAnimators);
  // The group has no entry to attach to: refused.
  p.Pair(kGroup, kAttach, fs::Slot(kGroupSlot), fs::Slot(kSetSlot));
  p.Word(0);

  // Port 0's held buttons, every frame, until B is among them.
  const uint32_t poll = p.Here();
  p.Pair(kInteger, kAssignWord, fs::Slot(kPadSlot), fs::Ptr(kHeldWord, kPadBlock));
  p.Pair(kInteger, kBitTest, fs::Slot(kPadSlot), fs::Inline(kButtonB));
  p.Bare(kControl, kJumpIfNotZero);
  const uint32_t to_throw = Hole(p);
  p.Bare(kControl, kYield);
  JumpTo(p, kJump, poll);
  // A block thrown, and the watch goes on a second later.
  Fill(to_throw, p.Here());
  const uint32_t block_script = ThrowBlock(p);
  p.Bare(kControl, kWaitFrames);
  p.Word(60);
  // Then B again makes the calls of the object scripts' routines, and the
  // watch for the throw goes on a second later.
  const uint32_t poll_calls = p.Here();
  p.Pair(kInteger, kAssignWord, fs::Slot(kPadSlot), fs::Ptr(kHeldWord, kPadBlock));
  p.Pair(kInteger, kBitTest, fs::Slot(kPadSlot), fs::Inline(kButtonB));
  p.Bare(kControl, kJumpIfNotZero);
  Fill(Hole(p), kAssembly + kCrateCallsOffset);
  p.Bare(kControl, kYield);
  JumpTo(p, kJump, poll_calls);

  // The per-frame script counts the frames.
  Fill(frame_script, p.Here());
  p.Pair(kInteger, kAddWord, fs::Slot(kFrames), fs::Inline(1));
  p.Bare(kControl, kStop);

  // The thrown block's script: up and to the side from where the block
  // lies, under gravity, onto the floor, where it bounces at half its speed
  // and counts its landings; 40 frames later its group ends, and the
  // block goes back to its set.
  const uint32_t flight = p.Here();
  Fill(block_script, flight);
  p.Bare(kControl, kFrameScript);
  const uint32_t block_frame = Hole(p);
  p.One(kPose, kInstanceFlags, fs::Inline(static_cast<uint32_t>(-1)));
  p.Word(kRebuildByWalk);
  p.Word(0);
  p.One(kVector, kSetVector, fs::Slot(kVectorSlot));
  for (float f : {0.4f, 1.0f, 0.2f}) p.Float(f);
  p.Pair(kAnimator, kBallistic, fs::Inline(120), fs::Inline(static_cast<uint32_t>(-1)));
  p.Word(0);                   // the block's first node
  p.More(fs::InlineF(0.25f));  // speed from
  p.More(fs::InlineF(0.3f));   // to
  p.More(fs::InlineF(0.0f));   // no acceleration
  p.More(fs::Slot(kVectorSlot));
  p.More(fs::InlineF(0.0f));  // the floor
  p.More(fs::InlineF(0.0f));  // right on it
  p.Float(0.012f);            // gravity
  p.Float(0.5f);              // bounce
  const uint32_t landing = Hole(p);
  // Its second node turns a little, toward a direction drawn at random.
  p.One(kVector, kRandomDirection, fs::Slot(kProductSlot));
  p.Pair(kAnimator, kScaledNodeRamp, fs::Inline(60), fs::Inline(static_cast<uint32_t>(-1)));
  p.More(fs::Inline(1));
  p.More(fs::Slot(kProductSlot));
  p.Bare(kControl, kWaitFrames);
  p.Word(kBlockFrames);
  p.Bare(kControl, kEndGroup);
  Fill(landing, p.Here());
  p.Pair(kInteger, kAddWord, fs::Slot(kLandings), fs::Inline(1));
  p.Bare(kControl, kStop);
  // Every frame the block's first node takes its moved bind matrix, and the
  // block's node matrices are rebuilt from it.
  Fill(block_frame, p.Here());
  p.One(kNode, kNodeFlags, fs::Inline(static_cast<uint32_t>(-1)));
  p.Word(0);
  p.Word(kBindChanged);
  p.Word(0);
  p.One(kPose, kRebuild, fs::Inline(static_cast<uint32_t>(-1)));
  p.Word(0);
  p.Bare(kControl, kStop);

  // The script's data: room for its matrix.
  Fill(data, p.Here());
  for (int i = 0; i < 12; ++i) p.Word(0);
  if (p.Here() > kAssembly + kCrateScriptEnd)
    throw std::runtime_error("the crate's object script runs past its room");

  // The calls: the fighters from the set-up block's actor table, the first
  // one's model instance and its right arm's part number into the slots the
  // calls read.
  fs::Program calls(kAssembly + kCrateCallsOffset);
  // The script matrix's translation read back as a vector.
  calls.Pair(kMatrix, kColumn, fs::Slot(kActorSlot), fs::Slot(kMatrixSlot));
  calls.Word(0);
  calls.Word(3);
  constexpr int32_t kActors = match_setup::kActorTable - match_setup::kBlock;
  calls.Pair(kInteger, kAssignWord, fs::Slot(kActorSlot), fs::Ptr(kActors, kSetUpBlock));
  calls.Pair(kInteger, kAssignWord, fs::Slot(kOpponentSlot), fs::Ptr(kActors + 4, kSetUpBlock));
  calls.Pair(kInteger, kAssignWord, fs::Slot(kInstanceSlot),
             fs::Ptr(game::actors::kActorInstance, kActorSlot));
  calls.Pair(kInteger, kAssignWord, fs::Slot(kPartSlot), fs::Inline(4));
  calls = fs::Program(WriteCrateCalls(calls.Here()));
  // With the extras, a jump to the effect commands, which come back.
  if (Chosen().effect_extras) {
    fs::Program effects(kAssembly + kCrateEffectCommandsOffset);
    JumpTo(calls, kJump, effects.Here());
    effects = fs::Program(WriteCrateEffectCommands(effects.Here()));
    JumpTo(effects, kJump, calls.Here());
    if (effects.Here() > kAssembly + kCrateEffectCommandsEnd)
      throw std::runtime_error("the crate's effect commands run past their room");
  }
  // And a second block, whose script uses the view and shape commands
  // before its flight.
  const uint32_t second_script = ThrowBlock(calls);
  calls.Bare(kControl, kWaitFrames);
  calls.Word(60);
  JumpTo(calls, kJump, poll);
  Fill(second_script, calls.Here());
  calls = fs::Program(WriteBlockViewCommands(calls.Here()));
  JumpTo(calls, kJump, flight);
  if (calls.Here() > kAssembly + kCrateCallsEnd)
    throw std::runtime_error("the crate's object-script calls run past their room");
}

void WriteCrateScriptTables() {
  for (const FamilyCases& f : kFamilies) {
    Put32(kOpTable + 4 * f.op, f.family);
    uint32_t k = 0;
    for (uint32_t body : f.bodies) Put32(f.table + 4 * k++, body);
  }
  Put32(kOpTable + 4 * kNode, kNodeFamily);
  for (uint32_t i = 0; i < std::size(kNodeBodyList); ++i)
    Put32(kNodeBodies + 4 * i, kNodeBodyList[i]);
  PutBytes(kNodeClasses, Bytes(std::begin(kNodeClassOf), std::end(kNodeClassOf)));
  // Fixed blocks of the float operands, kind 29 onward, in their bodies'
  // order.
  constexpr uint32_t kBlockCases = 0x925AC;
  constexpr uint32_t kBlockBodies[] = {0x92553, 0x9255E, 0x92569, 0x92574,
                                       0x9257F, 0x9258A, 0x92595, 0x925A0};
  for (uint32_t i = 0; i < std::size(kBlockBodies); ++i)
    Put32(kBlockCases + 4 * i, kBlockBodies[i]);
  // The runner's states: 0 starts, 1 runs, 240 ends (objects handed back),
  // 241 leaves at once through the exit scripts; every other does nothing.
  WriteStateTable({"object-script runner",
                   0x94E80,
                   0x94E94,
                   {0x94D86, 0x94D8D, 0x94E2B, 0x94E39, 0x94E78},
                   {{0, 0x94D86}, {1, 0x94D8D}, {240, 0x94E2B}, {241, 0x94E39}},
                   0x94E78});
  // The animators' steps, kind 0 onward, in their bodies' order.
  constexpr uint32_t kAnimatorSteps = 0x94C94;
  constexpr uint32_t kStepBodies[] = {0x94953, 0x94994, 0x949A8, 0x949BE, 0x949E1,
                                      0x94A00, 0x94A77, 0x94AD6, 0x94B40, 0x94B9F};
  for (uint32_t i = 0; i < std::size(kStepBodies); ++i)
    Put32(kAnimatorSteps + 4 * i, kStepBodies[i]);
  // A group's object starts with its nodes in the default pose: no offset,
  // unit scale, facing along x, no turn.
  WriteCrateCallTables();
  constexpr uint32_t kNodeTemplate = 0x9606A8;
  const float node[16] = {0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 16; ++i) PutFloat(kNodeTemplate + 4 * i, node[i]);
}

}  // namespace title
