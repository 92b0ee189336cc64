// The node move (the second attack button with forward): the character
// program gives four of the figure's nodes a description of their own and
// puts them into a fixed pose, after which every frame's runner steps them
// by the secondary step instead of a program:
//   - the left arm swings with the fighter's movement (inertia and a damped
//     velocity), a little jitter and a downward push, within a turn range
//     about its rest angle and a maximum tilt, and is pushed round by the
//     push's x (the push-driven turn);
//   - the right leg's direction is kept as angles, its rest angle comes
//     from the torso, the hips and the torso spread it, and it takes a
//     target tilt from the left arm and its own orientation; its tip, well
//     below the floor, keeps it in floor contact;
//   - the left leg follows the right leg in the reference mode;
//   - a marker node runs the simple mode: its position offset follows a
//     damped direction.
// The head's program starts as the spark move starts it, with every start
// option, and the instance's states are marked for re-initialisation; a few
// setters and the option mask commands fill the states' fields.
#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "game/actors/actor_record.h"
#include "tests/title/fighter_effects.h"
#include "tests/title/script_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;

constexpr uint32_t kNodeProgramFamily = 0xCE4D0;
constexpr uint32_t kFixedPose = 0xCE55F, kRefresh = 0xCE5DF, kFirstLinks = 0xCE61A,
                   kSecondLinks = 0xCE684, kOptionCommands = 0xCE6F1, kStartProgram = 0xCEA6E,
                   kControllerSwitch = 0xCECC0, kMarkStates = 0xCEB09, kFloatSetter = 0xCEBA8,
                   kVectorWriter = 0xCEBE9, kShortSetter = 0xCEC32, kWordSetter = 0xCEC77;
// The register that holds the instance (the program start's, shared).
constexpr uint8_t kInstanceRegister = 16;

// The figure's nodes (fighters.cpp): the torso, the left arm, the legs and
// a marker node that hangs from the hips without a mesh.
constexpr int16_t kHips = 0, kTorso = 1, kLeftArm = 3, kLeftLeg = 5, kRightLeg = 6, kMarker = 7;

// NodeDescription flag bits.
constexpr uint32_t kAngleKind = 0x1, kFixedAngles = 0x2, kInertia = 0x10, kVelocityMode = 0x20,
                   kFloorTest = 0x40, kSpread = 0x200, kAxisPush = 0x2000, kReference = 0x20000,
                   kSimple = 0x1000000, kSimpleDamp = 0x2000000, kPushTurn = 0x4000000;

struct Description {
  uint32_t flags;
  float vertical, inertia, goal, jitter, gain;
  int16_t push_turn, max_tilt, low_turn, high_turn, rest;
  uint8_t node_a, node_b;
  float angle0, angle1;
};
static_assert(sizeof(Description) == 44);

const Description kArm{.flags = kInertia | kVelocityMode | kFloorTest | kAxisPush | kPushTurn,
                       .vertical = 0.3f,
                       .inertia = 2.0f,
                       .goal = 0.2f,
                       .jitter = 1.0f,
                       .gain = 0.5f,
                       .push_turn = 30,
                       .max_tilt = 60,
                       .low_turn = -45,
                       .high_turn = 45,
                       .rest = -90};
const Description kLeg{.flags = kAngleKind | kFloorTest | kSpread,
                       .vertical = 0.2f,
                       .inertia = 1.0f,
                       .goal = 0.3f,
                       .gain = 0.5f,
                       .max_tilt = 90,
                       .low_turn = -60,
                       .high_turn = 60,
                       .rest = kTorso,
                       .node_a = kHips,
                       .node_b = kTorso,
                       .angle0 = 10.0f,
                       .angle1 = 20.0f};
const Description kFollower{.flags = kReference | kFixedAngles,
                            .inertia = 1.0f,
                            .goal = 0.2f,
                            .max_tilt = 45,
                            .rest = -90,
                            .node_a = kRightLeg,
                            .angle0 = 190.0f,
                            .angle1 = 0.0f};
const Description kMarkerNode{.flags = kSimple | kSimpleDamp,
                              .inertia = 1.0f,
                              .goal = 0.3f,
                              .jitter = 0.5f,
                              .gain = 0.5f,
                              .rest = kHips};

// The states' fields the setters fill: the right leg takes a target tilt
// from the two reference nodes (mode bits 0x30 and 0x400, quadratic
// falloff, gain 2); the arm's axis push has a gain.
constexpr uint16_t kLegModeBits = 0x30 | 0x400 | 0x1 | 0xC;
constexpr uint32_t kTargetTiltOption = 0x40;
constexpr float kAxisPushGain = 0.2f;
constexpr uint32_t kSwingOff = 0x10000, kSwingHoldOff = 0x20000, kClampedIntegrator = 0x20;
constexpr uint16_t kOwnNode = 0x100, kSwitchOnly = 0x10;

// The shapes bound to the nodes, by the title's kind numbers (the link
// builder's cases in their order): a capsule along the node, a sphere at
// the node, a sphere at the node's length, a sphere at a local centre, a
// cube, a box between two corners, a capsule from the node.
enum LinkKind : uint8_t {
  kCapsuleAlong = 1,
  kSphereAtNode,
  kSphereAtLength,
  kBoxAround = 5,
  kCapsuleFrom = 7,
  kSphereAtCentre = 18,
  kBoxBetween = 34,
};
constexpr uint32_t kOtherEnd = 0x100, kFixedEnd = 0x200, kOwnAngle = 0x10000;
constexpr uint32_t kLinkKindCases = 0xAEADB, kLinkCases = 0xAEAC0;
constexpr uint32_t kLinkCaseBodies[] = {0xAE71E, 0xAE7C3, 0xAE7E3, 0xAE80C,
                                        0xAE849, 0xAE890, 0xAE8FD};
struct LinkKindCase {
  uint8_t kind, rank;
};
constexpr LinkKindCase kLinkKinds[] = {
    {kCapsuleAlong, 0}, {kSphereAtNode, 1}, {kSphereAtLength, 2}, {kSphereAtCentre, 3},
    {kBoxAround, 4},    {kBoxBetween, 5},   {kCapsuleFrom, 6}};

// A link item: its word, node, other node, size (hundredths) and length
// (tenths), and for the kinds that carry them, a centre or two corners.
struct LinkItem {
  uint32_t word;
  int16_t node, other;
  float size, length;
  std::vector<float> extra;
};

// The first set: the left arm's capsule (its contacts keep their own
// turn), spheres on the legs and the arm, a box between corners on the
// left leg, a cube on the torso, capsules from the arm to the right leg
// and from the right leg to a fixed end.
const LinkItem kFirstSet[] = {
    {kCapsuleAlong | kOwnAngle, kLeftArm, 0, 10.0f, 3.0f, {}},
    {kSphereAtCentre, kRightLeg, 0, 8.0f, 0.0f, {0.0f, -2.0f, 0.0f, 0.0f}},
    {kBoxBetween, kLeftLeg, 0, 0.0f, 0.0f, {-1, -1, -1, 1, 1, 1, 1, 0}},
    {kSphereAtNode, kRightLeg, 0, 10.0f, 0.0f, {}},
    {kSphereAtLength, kLeftArm, 0, 10.0f, 0.0f, {}},
    {kBoxAround, kTorso, 0, 20.0f, 0.0f, {}},
    {kCapsuleFrom | kOtherEnd, kLeftArm, kRightLeg, 6.0f, 0.0f, {}},
    {kCapsuleAlong | kFixedEnd, kRightLeg, 0, 6.0f, 0.0f, {}},
    {kCapsuleAlong | kOtherEnd, kLeftLeg, kRightLeg, 6.0f, 0.0f, {}},
    {kCapsuleFrom | kFixedEnd, kLeftLeg, 0, 6.0f, 0.0f, {}},
    {kCapsuleFrom, kTorso, 0, 6.0f, 2.0f, {}},
};
// The second set: a sphere on the head.
const LinkItem kSecondSet[] = {{kSphereAtNode, 2, 0, 12.0f, 0.0f, {}}};

uint32_t InlineLinks(ScriptImage& img, std::span<const LinkItem> items) {
  const uint32_t at = img.Cursor() - kAssembly;
  for (const LinkItem& i : items) {
    img.Word(i.word);
    img.Word(static_cast<uint16_t>(i.node) | uint32_t{static_cast<uint16_t>(i.other)} << 16);
    img.Word(std::bit_cast<uint32_t>(i.size));
    img.Word(std::bit_cast<uint32_t>(i.length));
    for (float f : i.extra) img.Word(std::bit_cast<uint32_t>(f));
  }
  img.Word(0);
  img.Word(0xFFFFu);  // node -1: the list's end
  return at;
}

// Programs on marker nodes, where nothing they do shows: the interpreter's
// cases in the title's op numbering (case + 1) and its set-ups (ops with
// bit 6, and with bits 7 and 6, reach case 0 through the unwritten bytes).
constexpr uint8_t kCopyOp = 1 + 1, kLookOp = 2 + 1, kFloorOp = 3 + 1, kSwingOp = 4 + 1,
                  kSecondSwingOp = 5 + 1, kLookLimitedOp = 6 + 1, kWanderOp = 7 + 1,
                  kGoalOp = 8 + 1, kConeOp = 9 + 1, kPendulumOp = 10 + 1, kBlendOp = 11 + 1,
                  kScaleOp = 12 + 1, kRandomShortOp = 14 + 1, kRandomFloatOp = 15 + 1,
                  kRandomHoldOp = 16 + 1, kRandomDirectionOp = 17 + 1, kRangeOp = 21 + 1,
                  kHeightOp = 22 + 1, kDownwardHeightOp = 23 + 1, kFoldedXOp = 24 + 1,
                  kAngleXOp = 27 + 1, kLimitedYOp = 31 + 1, kAimOp = 33 + 1, kAimXYOp = 34 + 1,
                  kAimXYZOp = 36 + 1, kFoldSetUp = 0x41, kAnglesSetUp = 0x81, kAimSetUp = 0xC1;
constexpr int16_t kSwinging = 8, kResting = 9, kScaling = 10, kPosedFirst = 11, kLooking = 13;
constexpr uint8_t kPosedCount = 2;
struct Instruction {
  uint8_t op, mode;
  int16_t target;
  float a, b, c;
};
// An active node swings and poses two further markers from the pose table
// over ten steps, eases toward the goal and runs the set-ups.
constexpr Instruction kSwingingProgram[] = {
    {kSwingOp, 0, kSwinging, 0.0f, 0.1f, -1.0f}, {kRangeOp, kPosedCount, kPosedFirst, 0, 0, 0},
    {kGoalOp, 0, kSwinging, 1.0f, 0, 0},         {kFoldSetUp, 0, kSwinging, 1.0f, 0, 0},
    {kAimSetUp, 0, kSwinging, 1.0f, 0, 0},       {0, 0, 0, 0, 0, 0}};
// A node that is not active reads its swing back and blends toward the goal.
constexpr Instruction kRestingProgram[] = {{kSwingOp, 0, kResting, 0.0f, 0.1f, -1.0f},
                                           {kBlendOp, 0x2, kResting, 0, 0, 0},
                                           {0, 0, 0, 0, 0, 0}};
// A node that looks at the camera (through the torso's frame), keeps a
// point ahead of it above the floor, eases its height, aims from the
// torso's angles and takes its position from the set-ups' results; then
// the random, swing, wander, cone and pendulum cases.
constexpr Instruction kLookingProgram[] = {{kLookOp, 0, kTorso, 0, 0, 0},
                                           {kLookLimitedOp, 0, kTorso, 30.0f, 30.0f, 0},
                                           {kFloorOp, 0, kTorso, 0, 0, 0},
                                           {kHeightOp, 0, kTorso, 1.0f, 0.0f, 1.0f},
                                           {kDownwardHeightOp, 0, kTorso, 1.0f, 0.0f, 1.0f},
                                           {kAnglesSetUp, 0, kTorso, 1.0f, 0, 0},
                                           {kAimOp, 0x80 | 0x4, kTorso, 1.0f, 0, 0},
                                           {kAimOp, 0x10, kTorso, 1.0f, 0, 0},
                                           {kAngleXOp, 0, kTorso, 1.0f, 0, 0},
                                           {kLimitedYOp, 0, kTorso, 1.0f, 0.5f, 0},
                                           {kFoldSetUp, 0, kHips, 1.0f, 0, 0},
                                           {kFoldedXOp, 0, kHips, 1.0f, 1.0f, 1.0f},
                                           {kAimSetUp, 0, kLeftArm, 1.0f, 0, 0},
                                           {kAimXYOp, 0, kLeftArm, 0, 0, 0},
                                           {kAimXYZOp, 0, kLeftArm, 0, 0, 0},
                                           {kRandomShortOp, 0, 0, 0.0f, 4.0f, 0},
                                           {kRandomFloatOp, 0, 1, 0.0f, 1.0f, 0},
                                           {kRandomHoldOp, 0, kLooking, 10.0f, 20.0f, 2.0f},
                                           {kRandomDirectionOp, 0, kLooking, 10.0f, 20.0f, 0},
                                           {kSecondSwingOp, 0, kLooking, 0.5f, 0.1f, 2.0f},
                                           {kWanderOp, 0, kLooking, 0, 0, 2.0f},
                                           {kConeOp, 0x1E, kTorso, 30.0f, 10.0f, 0.1f},
                                           {kPendulumOp, 0, kLooking, 20.0f, 2.0f, 0.5f},
                                           {kCopyOp, 0, kLooking, 0, 0, 0},
                                           {0, 0, 0, 0, 0, 0}};
// A node's scale, timed by its first parameter.
constexpr Instruction kScalingProgram[] = {{kScaleOp, 0x10, kScaling, 1.0f, 1.0f, 1.0f},
                                           {0, 0, 0, 0, 0, 0}};
constexpr float kScaleSteps = 5.0f;
// The range's timing in the state's direction floats: progress, limit, step.
constexpr float kRangeTiming[] = {0.0f, 10.0f, 1.0f, 0.0f};
constexpr uint8_t kStartActive = 0x1;

uint32_t InlineProgram(ScriptImage& img, std::span<const Instruction> program) {
  const uint32_t at = img.Cursor() - kAssembly;
  for (const Instruction& i : program) {
    img.Word(i.op | uint32_t{i.mode} << 8 | uint32_t{static_cast<uint16_t>(i.target)} << 16);
    for (float f : {i.a, i.b, i.c}) img.Word(std::bit_cast<uint32_t>(f));
  }
  return at;
}

// Two pose records (orientation, position, scale): the rest pose.
uint32_t InlinePoseTable(ScriptImage& img) {
  const uint32_t at = img.Cursor() - kAssembly;
  for (uint8_t k = 0; k < kPosedCount; ++k)
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f})
      img.Word(std::bit_cast<uint32_t>(f));
  return at;
}

uint32_t InlineFloats(ScriptImage& img, std::span<const float> floats) {
  const uint32_t at = img.Cursor() - kAssembly;
  for (float f : floats) img.Word(std::bit_cast<uint32_t>(f));
  return at;
}

// Puts the words of `d` into the program, returning its offset.
uint32_t Inline(ScriptImage& img, const Description& d) {
  uint32_t words[sizeof(Description) / 4];
  std::memcpy(words, &d, sizeof words);
  const uint32_t at = img.Cursor() - kAssembly;
  for (uint32_t w : words) img.Word(w);
  return at;
}

void Command(ScriptImage& img, uint32_t body, uint8_t byte2,
             std::initializer_list<uint32_t> words) {
  RawCommand(img, kNodeProgramFamily, body, byte2, kInstanceRegister, {});
  for (uint32_t w : words) img.Word(w);
}

// The two axis-letter switches (a matrix column, the fallback axis of a
// normalisation): each routine's byte table, from 'X' to 'z', picks one of
// four entries, whose rank in the routine's code is the case: x, y, z,
// none.
void WriteAxisLetters(uint32_t letters, uint32_t cases, uint32_t code) {
  for (uint32_t k = 0; k < 4; ++k) Put32(cases + 4 * k, code + 8 * k);
  Bytes table('z' - 'X' + 1, 3);
  for (uint8_t axis = 0; axis < 3; ++axis) {
    table['X' + axis - 'X'] = axis;
    table['x' + axis - 'X'] = axis;
  }
  PutBytes(letters + 'X', table);
}

}  // namespace

void NodeMoveStart(ScriptImage& img, const Operand& actor) {
  const Label past = img.NewLabel();
  Jump(img, past);
  const uint32_t arm = Inline(img, kArm), leg = Inline(img, kLeg),
                 follower = Inline(img, kFollower), marker = Inline(img, kMarkerNode);
  const uint32_t first_set = InlineLinks(img, kFirstSet), second_set = InlineLinks(img, kSecondSet);
  // An angle pair for the vector writer (tilt, turn, 0, roll).
  constexpr float kAngles[] = {30.0f, 45.0f, 0.0f, 0.0f};
  const uint32_t angles = InlineFloats(img, kAngles);
  const uint32_t swinging = InlineProgram(img, kSwingingProgram),
                 resting = InlineProgram(img, kRestingProgram),
                 scaling = InlineProgram(img, kScalingProgram),
                 looking = InlineProgram(img, kLookingProgram), poses = InlinePoseTable(img),
                 timing = InlineFloats(img, kRangeTiming);
  img.Bind(past);

  img.Op(kWordFamily, kAssign, R(kInstanceRegister), At(actor, a::kActorInstance));
  // The states learn their parents' scene nodes first.
  Command(img, kRefresh, 0, {});
  Command(img, kFixedPose, 0, {static_cast<uint32_t>(kLeftArm), arm});
  Command(img, kFixedPose, 0, {static_cast<uint32_t>(kRightLeg), leg});
  Command(img, kFixedPose, 0, {static_cast<uint32_t>(kLeftLeg), follower});
  Command(img, kFixedPose, 0, {static_cast<uint32_t>(kMarker), marker});
  // The link sets, after the refresh (which forgets the sets): the first
  // with its states' collision flag and a header bit, the second without.
  Command(img, kFirstLinks, 1, {first_set});
  Command(img, kSecondLinks, 0, {second_set});

  // The head's program, with every start option.
  StartNodePrograms(img, actor, 0x1F);
  // The marks read the next command's byte 2: 0 marks the states with a
  // pose to re-anchor, 9 (not 0) marks them for re-initialisation.
  RawCommand(img, kNodeProgramFamily, kMarkStates, 0, kInstanceRegister, {});
  Command(img, kFloatSetter, 0,
          {static_cast<uint32_t>(kLeftArm), std::bit_cast<uint32_t>(kAxisPushGain)});
  RawCommand(img, kNodeProgramFamily, kMarkStates, 0, kInstanceRegister, {});
  Command(img, kShortSetter, 9, {static_cast<uint32_t>(kRightLeg) | uint32_t{kLegModeBits} << 16});
  Command(img, kOptionCommands, 5, {static_cast<uint32_t>(kRightLeg), kTargetTiltOption});
  Command(img, kWordSetter, 0, {static_cast<uint32_t>(kLeftArm), 0});
  // The marker's velocity from angles (the vector writer's fourth case).
  Command(img, kVectorWriter, 3, {static_cast<uint32_t>(kMarker), angles});
  // The marker nodes' programs: the swinging node's pose table (the word
  // setter's first store), the range's record set (the fourth link) and
  // timing (the vector writer's first case); the scaling node's steps.
  Command(img, kStartProgram, kStartActive, {static_cast<uint32_t>(kSwinging), swinging});
  Command(img, kStartProgram, 0, {static_cast<uint32_t>(kResting), resting});
  Command(img, kStartProgram, kStartActive, {static_cast<uint32_t>(kScaling), scaling});
  Command(img, kStartProgram, kStartActive, {static_cast<uint32_t>(kLooking), looking});
  Command(img, kWordSetter, 1, {static_cast<uint32_t>(kSwinging), poses});
  Command(img, kShortSetter, 6, {static_cast<uint32_t>(kSwinging)});
  Command(img, kVectorWriter, 0, {static_cast<uint32_t>(kSwinging), timing});
  Command(img, kFloatSetter, 0,
          {static_cast<uint32_t>(kScaling), std::bit_cast<uint32_t>(kScaleSteps)});
  // The flag and option commands: the resting node's swing is switched
  // off (it takes its tail as it does while the node is not active), a
  // flag the swinging node lacks is cleared, the arm's integrator is
  // clamped and the right leg loses an option it lacks.
  Command(img, kOptionCommands, 3, {static_cast<uint32_t>(kResting), kSwingOff});
  Command(img, kOptionCommands, 4, {static_cast<uint32_t>(kSwinging), kSwingHoldOff});
  Command(img, kOptionCommands, 5, {static_cast<uint32_t>(kLeftArm), kClampedIntegrator});
  Command(img, kOptionCommands, 6, {static_cast<uint32_t>(kRightLeg), kClampedIntegrator});
  // The controller switch on a marker node, whose scene node has no
  // controller: it does nothing.
  Command(img, kControllerSwitch, 0,
          {static_cast<uint16_t>(kLooking) | uint32_t{kOwnNode | kSwitchOnly} << 16});
  // The option mask: set, bits added, the swing freeze taken away.
  RawCommand(img, kNodeProgramFamily, kOptionCommands, 0, 0, {});
  img.Word(0);
  RawCommand(img, kNodeProgramFamily, kOptionCommands, 1, 0, {});
  img.Word(0);
  RawCommand(img, kNodeProgramFamily, kOptionCommands, 2, 0, {});
  img.Word(2);
  MarkNodeProgramsStarted(img);
}

void WriteSecondaryMotionTables() {
  // The option commands' second-level cases in their order, and the word
  // setter's and the vector writer's stores.
  constexpr uint32_t kOptionCases = 0xCEDE0;
  constexpr uint32_t kOptionBodies[] = {0xCE732, 0xCE74B, 0xCE764, 0xCE77D,
                                        0xCE79A, 0xCE7B7, 0xCE7D4, 0xCE7E4};
  for (uint32_t k = 0; k < std::size(kOptionBodies); ++k)
    Put32(kOptionCases + 4 * k, kOptionBodies[k]);
  constexpr uint32_t kWordStores = 0xABA28;
  constexpr uint32_t kWordStoreBodies[] = {0xAB9FA, 0xABA02, 0xABA0A, 0xABA12};
  for (uint32_t k = 0; k < std::size(kWordStoreBodies); ++k)
    Put32(kWordStores + 4 * k, kWordStoreBodies[k]);
  constexpr uint32_t kVectorCases = 0xAC068;
  constexpr uint32_t kVectorBodies[] = {0xABFDE, 0xABFF2, 0xAC006, 0xAC020, 0xAC03A,
                                        0xAC04E, 0xAC065, 0xAC065, 0xAC065, 0xAC065};
  for (uint32_t k = 0; k < std::size(kVectorBodies); ++k)
    Put32(kVectorCases + 4 * k, kVectorBodies[k]);

  for (uint32_t k = 0; k < std::size(kLinkCaseBodies); ++k)
    Put32(kLinkCases + 4 * k, kLinkCaseBodies[k]);
  // Kinds 1 to 34 (kind 0 would be the case table's last byte); a kind
  // the title does not use takes the last case.
  Bytes kinds(34, 6);
  for (const LinkKindCase& c : kLinkKinds) kinds[c.kind - 1] = c.rank;
  PutBytes(kLinkKindCases + 1, kinds);

  WriteAxisLetters(0xBFEC0, 0xBFF08, 0xBFEE0);
  WriteAxisLetters(0xC02B0, 0xC02F8, 0xC02C0);

  // The secondary step's constants: the turn range's lower bound, the
  // floor stage's thresholds and tilt, the limits' falloff and gains, the
  // settle threshold, the look cases' elevation limits. The limits'
  // reference threshold, push-turn easing and decay and the second tilt
  // gain are other routines' constants too, and keep the image's zero.
  PutFloat(0x148A30, -180.0f);
  PutDouble(0x148EB0, 0.05);
  PutDouble(0x148EA0, 1.0);
  PutDouble(0x148DA0, 10.0);
  PutFloat(0x148EA8, 20.0f);
  PutFloat(0x148EC0, 1.0f / 90.0f);
  PutFloat(0x148EBC, 0.5f);
  PutFloat(0x148EB8, 0.5f);
  PutDouble(0x148EF0, 0.01);
  PutFloat(0x148EE0, -45.0f);
  PutFloat(0x148EE4, 45.0f);
  // The shared goal (straight down) and the jitter scales per axis.
  for (uint32_t c = 0; c < 4; ++c) PutFloat(0x960E80 + 4 * c, c == 1 ? -1.0f : 0.0f);
  for (uint32_t c = 0; c < 3; ++c) PutFloat(0x9A74E8 + 4 * c, c == 1 ? 0.0f : 0.05f);
}

}  // namespace title
