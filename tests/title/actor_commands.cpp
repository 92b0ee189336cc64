// The actor commands a fighter's character program works through in a title
// built with --actor-commands, by the frames counted from the start of its
// frame loop (the round is under way and both fighters stand). Until frame
// 400 both fighters are held 0.9 apart and every new punch takes a launch
// flag of its own (Launches); the schedule then counts from frame 400:
//
//   20  the field family's setters, timings, queued move, reaction
//       selector, node bindings and gauge gain; the actor family's motion
//       timing, sounds, transitions, messages, gauge damage, full-gauge
//       branch and turning; the step family's attacker query; capsule and
//       box shapes in a set of their own; an object record reset and
//       released; three lights of the fixed kinds put in fade slots of the
//       match record and taken out again; the node values restarted; the
//       binding family's no-op clear; round results; copied input
//   22..27  the move flags that pick each small state routine for the next
//           frame's state machine (bit 12, bit 9, bit 10, bit 5, air, down)
//   28  the move flags cleared and the state forced to its end
//   30..44  the debug pages 1 to 15 of both actors, one a frame
//   46..49  a spent gauge, a landing contact, a contact measure
//   60  the node view tests on the head's node
//   90..99  the collision overlay's attack view, hurt and body shapes
//   100 the figure drawn see-through; 104 tinted as well; 108 with one
//       node's items apart; 112 plainly again
//   190..196  the demo picture loaded and released, the cameras of a named
//             resource and of the model, the scene's view entries destroyed
//
// The debug pages, the overlay bits and the draw flags are words that the
// diagnostic pause menu's pages and the model commands set in the game;
// here the character program sets them, so one run shows every page.
#include "tests/title/actor_commands.h"

#include <bit>
#include <functional>
#include <initializer_list>

#include "game/actors/actor_record.h"
#include "game/match_setup/setup_block.h"
#include "game/model/model_instance.h"
#include "tests/title/choices.h"
#include "tests/title/fighter_moves.h"
#include "tests/title/fighters.h"
#include "tests/title/script_tables.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;

// The frame count and scratch registers of the schedule. The character
// program's thread keeps its actor, figure, players, moves and node
// programs in r5..r18 and the command results in r19..r21, and the control
// program its actor in r2 and its guard state in r6..r11: r3 and r4 are free
// in both. The match record is wanted only while no scratch value is.
const Operand kCount = R(3), kScratch = R(4), kMatch = kScratch;
// The punches counted so far and the move of the frame before, for the
// launches: r2 and r6 are the character program's last free registers (r6
// holds the ring object's slot only on the ring, where no round is run).
const Operand kPunches = R(6), kLastMove = R(2);

constexpr uint32_t kFieldFamily = 0xD40E0;
constexpr uint32_t kBindingFamily = 0xCBA10, kNodeWalkFamily = 0xCBB20;
constexpr uint32_t kLightFamily = 0xCB320;
constexpr uint32_t kRoundResultFamily = 0xD38B0;
constexpr uint32_t kAndBits = 0xC5D5B;  // 32-bit integer family: A &= B

// A field command whose byte 2 is a number and byte 3 the actor's register.
void Field(ScriptImage& img, uint32_t body, const Operand& actor, int8_t number,
           std::initializer_list<int16_t> words = {}) {
  RawCommand(img, kFieldFamily, body, static_cast<uint8_t>(number),
             static_cast<uint8_t>(actor.number), words);
}

// An actor family command (it acts on the actor in bank-0 r14): byte 2 the
// case, byte 3 a flag, then 16-bit words.
void Actor(ScriptImage& img, uint32_t body, uint8_t selector, std::initializer_list<int16_t> words,
           uint8_t flag = 0) {
  RawCommand(img, kActorFamily, body, selector, flag, words);
}

// Runs what `emit` emits when the register `count` holds `value`.
void AtCount(ScriptImage& img, const Operand& count, int32_t value,
             const std::function<void()>& emit) {
  const Label now = img.NewLabel(), later = img.NewLabel();
  Compare(img, count, value);
  Branch(img, now, later);
  img.Bind(now);
  emit();
  img.Bind(later);
}

// The schedule's frames count from this frame of the loop: the punches come
// first.
constexpr int32_t kScheduleStart = 400;

// Runs what `emit` emits in the frame the count reaches `frame` of the
// schedule.
void AtFrame(ScriptImage& img, int32_t frame, const std::function<void()>& emit) {
  AtCount(img, kCount, kScheduleStart + frame, emit);
}

// The field family: the script timings, the time step, the attack angle,
// the time window matched to the opponent (the opponent has none, so it
// stays), the queued move (none differs from the move), the reaction
// selector's forced reaction test (a full gauge of 15359 asks for it), a
// two-node attack binding between the right arm and the head, whether an
// attack shape stands on the right arm, and a gauge gain.
void FieldCommands(ScriptImage& img, const Operand& actor) {
  Field(img, 0xD44AE, actor, 0);                 // script timing +652
  Field(img, 0xD44E5, actor, -1);                // script timing +656: none
  img.Op(kFieldFamily, 0xD4658, actor, Imm(0));  // time step: the normal 256
  Field(img, 0xD42D0, actor, 0, {0, 0});         // attack angle and offset 0
  Field(img, 0xD4427, actor, 0);                 // window matched to the opponent
  img.Op(kFieldFamily, 0xD4105, actor, Imm(0));  // start the queued move
  img.Op(kWordFamily, kAssign, At(actor, a::kActorGauge), Imm(15359));
  Field(img, 0xD43F0, actor, -1);  // reaction selector, first case
  img.Op(kWordFamily, kAssign, At(actor, a::kActorGauge), Imm(0));
  constexpr int16_t kRightArm = 4, kHead = 2;
  // mode 0, node A, the vector's w (1: the image's own), the effect word,
  // node B, then the blend t.
  const float t = 0.5f;
  const uint32_t tb = std::bit_cast<uint32_t>(t);
  Field(img, 0xD4694, actor, 0,
        {kRightArm, 1, -1, -1, kHead, 0, static_cast<int16_t>(tb & 0xFFFF),
         static_cast<int16_t>(tb >> 16)});
  Field(img, 0xD4BDC, actor, kRightArm);  // an attack shape on the arm?
  Field(img, 0xD4BA5, actor, 0, {1, 0});  // gauge gain of 1
}

// The actor family's motion timing (ramps from the motion's time and between
// its event keys, the frame number compared), sounds (the move table's
// sound, the pending sound's translation, a broadcast sound number),
// transitions, the actor's message 21, the gauge damage on an opponent that
// takes it, and the full-gauge branch.
void ActorFamilyCommands(ScriptImage& img, const Operand& actor) {
  constexpr uint32_t kTiming = 0xD6F69, kSounds = 0xD734B, kTransitions = 0xD77F6;
  constexpr uint32_t kMessages = 0xD79C1, kGauge = 0xD6512, kFullGauge = 0xD6C7D;
  Actor(img, kTiming, 2, {10, 0});      // ramp over act+660 frames from the motion's time
  Actor(img, kTiming, 5, {10, 0});      // damped ramp between the next two keys
  Actor(img, kTiming, 10, {0, 0});      // frame number minus 0 into r21
  Actor(img, kSounds, 5, {0, 0});       // the move table's sound (none)
  Actor(img, kSounds, 10, {542, 0});    // a pending sound chosen at random (none)
  Actor(img, kSounds, 7, {0, 0});       // a broadcast sound number
  Actor(img, kTransitions, 3, {0, 0});  // a short transition and its broadcast
  Actor(img, kMessages, 2, {1, 0});
  Actor(img, 0xD5973, 0, {0, 0});  // turn towards the target at the rate it needs
  // The opponent takes damage from the gauge command (bit 3 of its byte
  // +2074).
  constexpr uint32_t kTakesGaugeDamage = 0x80000;
  img.Op(kWordFamily, kAssign, kScratch, At(actor, a::kActorOpponent));
  img.Op(kInt32Family, kOr, At(kScratch, a::kActorResetWord), Imm(kTakesGaugeDamage));
  Actor(img, kGauge, 3, {3, 0});
  img.Op(kInt32Family, kAndBits, At(kScratch, a::kActorResetWord), Imm(~kTakesGaugeDamage));
  const Label on = img.NewLabel();
  Actor(img, kFullGauge, 0, {});
  img.Target(on);
  img.Bind(on);
}

// Capsule, solid box and box interior shapes on the right arm's node, in a
// set of three of their own.
void ShapeCommands(ScriptImage& img, const Operand& model) {
  constexpr uint32_t kNewShapeSet = 0xCD3A3, kCapsuleOnNode = 0xCD598, kBoxOnNode = 0xCD692,
                     kInteriorOnNode = 0xCD776;
  constexpr uint32_t kFighterShapeList = 2;
  img.Op(kShapeFamily, kNewShapeSet, Imm(3), Imm(kFighterShapeList));
  img.Op(kWordFamily, kAssign, kScratch, R(kResultRegister));
  auto floats = [&](std::initializer_list<float> values) {
    for (float f : values) img.Word(std::bit_cast<uint32_t>(f));
  };
  img.Op(kShapeFamily, kCapsuleOnNode, kScratch, model);
  Halves(img, {0, 4});
  floats({0, 0, 0, 0, -6, 0, 0, 1});
  for (int16_t k : {1, 2}) {
    img.Op(kShapeFamily, k == 1 ? kBoxOnNode : kInteriorOnNode, kScratch, model);
    Halves(img, {k, 4});
    floats({-1, -1, -1, 1, 1, 1});
    img.Word(0x3F);  // all six faces
  }
}

// An object record in the fighter's shared area (past the move table):
// reset, then released with nothing in its slots; then a port record there.
void ObjectRecordCommands(ScriptImage& img, const Operand& actor) {
  constexpr uint32_t kReset = 0xD52C3, kRelease = 0xD52FD;
  constexpr int32_t kRecordOffset = 3712;
  img.Op(kWordFamily, kAssign, kScratch, actor);
  img.Op(kWordFamily, kAdd, kScratch, Imm(kRecordOffset));
  img.Op(kObjectUpdateFamily, kReset, kScratch, Imm(0));
  img.Op(kObjectUpdateFamily, kRelease, kScratch);
  // The same room then serves as a port record that the port family
  // initialises for port 2 (it writes nothing outside the record).
  constexpr uint32_t kPortFamily = 0xD37E0, kInitialisePort = 0;
  img.Op(kPortFamily, kInitialisePort, kScratch, Imm(2));
}

// Three lights of the fixed kinds, each put in fade slot 0 of the match
// record (which makes its light entry) and the slot then emptied again,
// all in one frame, so no picture is lit by them.
void LightCommands(ScriptImage& img) {
  img.Op(kWordFamily, kAssign, kMatch, At(Block(match_setup::kBlock), 0x664));
  for (uint32_t body : {0xCB550u, 0xCB59Du, 0xCB60Cu}) {
    img.Op(kLightFamily, body, kMatch, Imm(0));
    img.Op(kLightFamily, 0xCB645, kMatch, Imm(0));
  }
}

// The model's node values restarted; the binding family's clear with a
// nonzero word (which clears nothing).
void BindingCommands(ScriptImage& img, const Operand& model) {
  img.Op(kNodeWalkFamily, 2, model, Imm(0));
  img.Op(kBindingFamily, 2, Imm(5));
}

// The small state routines by the move flags (the state machine reads them
// in the next frame), then the state's forced end.
void StateRoutines(ScriptImage& img, const Operand& actor) {
  constexpr uint32_t kFlags[] = {0x1000, 0x200, 0x400, 0x20, 0x6000000, 0x30000};
  int32_t frame = 22;
  for (uint32_t flags : kFlags)
    AtFrame(img, frame++,
            [&] { img.Op(kWordFamily, kAssign, At(actor, a::kActorMoveFlags), Imm(flags)); });
  AtFrame(img, 28, [&] {
    img.Op(kWordFamily, kAssign, At(actor, a::kActorMoveFlags), Imm(0));
    Field(img, 0xD43B7, actor, -1);
  });
}

// A negative pending gauge, which the next frame's gauge update spends; a
// frame airborne (status bit 19), whose pair step takes the landing
// contact; and a frame whose contact step measures the pair (the actor's
// contact word +2008 set and status bit 14: the step's reach test).
void MeterAndLanding(ScriptImage& img, const Operand& actor) {
  constexpr uint32_t kAirborne = 0x80000;
  AtFrame(img, 46, [&] {
    img.Op(kWordFamily, kAssign, At(actor, a::kActorState), Imm(16));
    img.Op(kWordFamily, kAssign, At(actor, a::kActorPendingGauge), Imm(static_cast<uint32_t>(-5)));
  });
  AtFrame(img, 47, [&] {
    img.Op(kWordFamily, kAssign, At(actor, a::kActorState), Imm(0));
    img.Op(kInt32Family, kOr, At(actor, a::kActorStatus), Imm(kAirborne));
  });
  AtFrame(img, 48,
          [&] { img.Op(kInt32Family, kAndBits, At(actor, a::kActorStatus), Imm(~kAirborne)); });
}

// The last frames: the demo's picture loaded and released through the
// user-interface commands and their broadcast; the binding family's camera
// of a named resource and the model's own, then the scene's view entries
// destroyed (nothing of the scene is drawn after it).
void TheEnd(ScriptImage& img, const Operand& model) {
  constexpr uint32_t kUiFamily = 0xD1C10, kLoadPicture = 0xD2B88, kRecordBroadcast = 0xD2BBE,
                     kReleasePicture = 0xD2C84;
  AtFrame(img, 190, [&] { img.Op(kUiFamily, kLoadPicture, Imm(0)); });
  AtFrame(img, 191, [&] { img.Op(kUiFamily, kReleasePicture, Imm(0), Imm(0)); });
  AtFrame(img, 192, [&] {
    img.Op(kWordFamily, kAssign, kScratch, R(5));
    img.Op(kWordFamily, kAdd, kScratch, Imm(3712));
    img.Op(kUiFamily, kRecordBroadcast, kScratch, Imm(0));
  });
  AtFrame(img, 194, [&] {
    img.Op(kModelFamily, 0xCC9AC, model, Imm(0));
    img.Op(kBindingFamily, 0, Imm(0));
    img.String(FighterResource(kFighterIdentities[0]));
  });
  AtFrame(img, 196, [&] { img.Op(kBindingFamily, 2, Imm(0)); });
}

// The punches launch: each new attack takes the attack flag of a launch of
// its own (bits 19, 24, 21, 26, 22 and 19, by the punch's number; the
// computer guards the first), and the
// defender, while its opponent attacks, takes hits by the air table (its
// move flags bit 8), whose reactions launch by those flags. Neither fighter
// is knocked out by them (a damage limit of 1000).
void Launches(ScriptImage& img, const Operand& actor) {
  const Operand punches = kPunches, last_move = kLastMove, scratch = kScratch;
  constexpr uint32_t kLaunchBits[] = {0x80000, 0x1000000, 0x200000, 0x4000000, 0x400000, 0x80000};
  constexpr uint32_t kAirTable = 0x100;
  AtCount(img, kCount, 20,
          [&] { img.Op(kWordFamily, kAssign, At(actor, a::kActorDamageLimit), Imm(1000)); });
  // Until the schedule starts both fighters stand 0.9 apart about the
  // reference point, whatever their moves and launches do.
  constexpr uint32_t kThreeWay = 0xD9AFC, kPlaceRoot = 0xD5D72;
  constexpr uint8_t kAtReference = 0;
  constexpr int16_t kHalfApart = 45;
  const Label pin = img.NewLabel(), free = img.NewLabel(), port0 = img.NewLabel(),
              other = img.NewLabel();
  Compare(img, kCount, kScheduleStart);
  img.Op(kCoreFamily, kThreeWay);
  img.Target(free);
  img.Target(free);
  img.Target(pin);
  img.Bind(pin);
  Compare(img, At(actor, a::kActorPort), 0);
  Branch(img, port0, other);
  img.Bind(port0);
  RawCommand(img, kActorFamily, kPlaceRoot, kAtReference, 0, {-kHalfApart, 0});
  Jump(img, free);
  img.Bind(other);
  RawCommand(img, kActorFamily, kPlaceRoot, kAtReference, 0, {kHalfApart, 0});
  img.Bind(free);
  const Label attacking = img.NewLabel(), done = img.NewLabel(), new_attack = img.NewLabel();
  Compare(img, At(actor, a::kActorMove), kAttackMove);
  Branch(img, attacking, done);
  img.Bind(attacking);
  img.Op(kWordFamily, kAssign, R(kTestRegister), last_move);
  img.Op(kWordFamily, kAdd, R(kTestRegister), Imm(static_cast<uint32_t>(-kAttackMove)));
  Branch(img, done, new_attack);
  img.Bind(new_attack);
  img.Op(kWordFamily, kAdd, punches, Imm(1));
  // The attack flags keep what earlier punches added: only this punch's
  // launch flag stays (the air table takes the first it finds).
  uint32_t all_launches = 0;
  for (uint32_t bits : kLaunchBits) all_launches |= bits;
  img.Op(kInt32Family, kAndBits, At(actor, a::kActorAttack), Imm(~all_launches));
  for (uint32_t i = 0; i < 6; ++i)
    AtCount(img, punches, static_cast<int32_t>(i + 1),
            [&] { img.Op(kInt32Family, kOr, At(actor, a::kActorAttack), Imm(kLaunchBits[i])); });
  img.Bind(done);
  img.Op(kWordFamily, kAssign, last_move, At(actor, a::kActorMove));
  // The defender's side.
  const Label opponent_attacks = img.NewLabel(), no_attack = img.NewLabel();
  img.Op(kWordFamily, kAssign, scratch, At(actor, a::kActorOpponent));
  Compare(img, scratch, 0);
  Branch(img, no_attack, opponent_attacks);
  img.Bind(opponent_attacks);
  const Label air = img.NewLabel();
  Compare(img, At(scratch, a::kActorMove), kAttackMove);
  Branch(img, air, no_attack);
  img.Bind(air);
  img.Op(kInt32Family, kOr, At(actor, a::kActorMoveFlags), Imm(kAirTable));
  img.Bind(no_attack);
}

// The debug pages of actors 0 and 1 (GameOptions A +36, +38) and the
// collision overlay's views of every port (+28..+34).
void DebugPages(ScriptImage& img, const Operand& actor) {
  const Operand pages = At(Block(match_setup::kOptionsA), 36);
  for (int32_t page = 1; page <= 15; ++page)
    AtFrame(img, 29 + page, [&] {
      const uint32_t both = static_cast<uint32_t>(page) * 0x10001u;
      img.Op(kWordFamily, kAssign, pages, Imm(both));
    });
  AtFrame(img, 45, [&] { img.Op(kWordFamily, kAssign, pages, Imm(0)); });
  // The overlay shows the attack view (with its disc, which the game hands
  // no matrix) and the hurt and body shapes of every port.
  const Operand overlays[] = {At(Block(match_setup::kOptionsA), 28),
                              At(Block(match_setup::kOptionsA), 32)};
  AtFrame(img, 90, [&] {
    for (const Operand& o : overlays) img.Op(kWordFamily, kAssign, o, Imm(0x70007));
  });
  AtFrame(img, 99, [&] {
    for (const Operand& o : overlays) img.Op(kWordFamily, kAssign, o, Imm(0));
  });
  constexpr uint32_t kDebugPages = 0xD3D43, kOverlay = 0xD3E2F;
  img.Op(kActorStepFamily, kDebugPages, actor, Imm(0));
  img.Op(kActorStepFamily, kOverlay, actor, Imm(0));
}

// The model entry's draw modes: see-through, tinted, one node's items apart.
void DrawModes(ScriptImage& img, const Operand& model) {
  const Operand flags = At(model, game::model::kInstanceFlags);
  constexpr uint32_t kApart = 0x800, kTinted = 0x1000, kSeeThrough = 0x2000;
  AtFrame(img, 100, [&] { img.Op(kInt32Family, kOr, flags, Imm(kSeeThrough)); });
  AtFrame(img, 104, [&] { img.Op(kInt32Family, kOr, flags, Imm(kTinted)); });
  AtFrame(img, 108, [&] {
    img.Op(kInt32Family, kAndBits, flags, Imm(~(kTinted | kSeeThrough)));
    img.Op(kInt32Family, kOr, flags, Imm(kApart));
  });
  AtFrame(img, 112, [&] { img.Op(kInt32Family, kAndBits, flags, Imm(~kApart)); });
}

// The node view tests on the head's node, with sectors of no width (a node
// in front is outside them): every answer shows the node. The tests measure
// against the view that a stage object's update publishes each frame, and
// only the second stage has an object; on any other stage no view has been
// published and the tests would read through an empty one.
void NodeViews(ScriptImage& img, const Operand& model) {
  constexpr int16_t kHead = 2;
  img.Op(kObjectUpdateFamily, 0xD54C1, model, Imm(kHead));
  img.Op(kObjectUpdateFamily, 0xD5501, model, Imm(kHead));
  img.Op(kObjectUpdateFamily, 0xD5541, model, Imm(kHead));
  Halves(img, {0, 0});
  img.Op(kObjectUpdateFamily, 0xD5588, model, Imm(kHead));
  Halves(img, {0, 0});
  img.Op(kObjectUpdateFamily, 0xD55CF, model, Imm(kHead));
  Halves(img, {0, 0});
}

// The round record's draw and the play time taken back, on the match
// record.
void RoundResultCommands(ScriptImage& img) {
  img.Op(kWordFamily, kAssign, kMatch, At(Block(match_setup::kBlock), 0x664));
  img.Op(kRoundResultFamily, 0xD39C1, kMatch, Imm(0));
  img.Op(kRoundResultFamily, 0xD3AFD, kMatch, Imm(0));
}

// The core family's copied input: the opponent's control record (the
// computer's) hands its input through the opponent's button assignment.
// The family writes the result into the program's control block, which for
// a character program is the ActorRecord's first words: its input port word
// is kept across it.
void CopiedInput(ScriptImage& img, const Operand& actor) {
  constexpr uint32_t kCopiedInput = 0xDB710;
  img.Op(kWordFamily, kAssign, kScratch, At(actor, a::kActorInputPort));
  RawCommand(img, kCoreFamily, kCopiedInput, 0, 0, {});
  img.Op(kWordFamily, kAssign, At(actor, a::kActorInputPort), kScratch);
}

void PutTable(uint32_t at, std::initializer_list<uint32_t> bodies) {
  uint32_t i = 0;
  for (uint32_t body : bodies) Put32(at + 4 * i++, body);
}

}  // namespace

void WriteActorCommandTables() {
  // The debug pages 1 to 15, in the order of their bodies.
  PutTable(0x5A3FC, {0x5A2A2, 0x5A2DA, 0x5A2E7, 0x5A2FC, 0x5A309, 0x5A326, 0x5A333, 0x5A381,
                     0x5A39D, 0x5A3AA, 0x5A3B7, 0x5A3C4, 0x5A3D1, 0x5A3E2, 0x5A3EF});
  // The flag page's printers of the six flag words, in their order.
  PutTable(0x377B4, {0x375D6, 0x37624, 0x37672, 0x376C2, 0x37712, 0x37762});
  // The input ring page's direction characters by the direction bits (1
  // forward, 2 back, 4 up, 8 down): none, 6, 4, 8, 2, 9, 3, 7, 1 and X for
  // both sides at once.
  WriteRankedTable(0x537B4, 0x53680, {0, 1, 2, 9, 3, 5, 7, 9, 4, 6, 8});
  // The actor family's nested tables, each in the order of its cases: motion
  // timing, sounds (the last case twice), transitions, gauges.
  PutTable(0xD7F64, {0xD6F91, 0xD6FB0, 0xD7035, 0xD71BE, 0xD70DA, 0xD7083, 0xD717D, 0xD7143,
                     0xD7206, 0xD7248, 0xD7276});
  PutTable(0xD7FA4, {0xD739D, 0xD73EE, 0xD7562, 0xD7577, 0xD7589, 0xD759E, 0xD765A, 0xD7620,
                     0xD76F4, 0xD7774, 0xD77BC, 0xD77BC});
  PutTable(0xD7FD4, {0xD782D, 0xD7844, 0xD78DE, 0xD7913, 0xD7950});
  PutTable(0xD7EC0, {0xD652F, 0xD65C4, 0xD6645, 0xD6715});
  // The reaction selector's cases for selectors -1 to 5, and the sound code
  // translation's for codes 538 to 543 (the random choice twice).
  PutTable(0x38C7C, {0x38BC6, 0x38BE6, 0x38BF6, 0x38C06, 0x38C16, 0x38C26, 0x38C50});
  PutTable(0x37450, {0x37401, 0x37408, 0x37410, 0x37418, 0x37420, 0x37420});
  // The level lookup's keys: 1, 2, 4 and 8 the first four pairs, 32, 64,
  // 128 and 256 the last four, every other key none.
  PutTable(0xD82F8, {0xD81A4, 0xD81C6, 0xD82F0, 0xD81E8, 0xD82F0, 0xD82F0, 0xD82F0, 0xD820A});
  PutTable(0xD8318, {0xD8266, 0xD8284, 0xD82A2, 0xD82D2, 0xD82F0});
  for (uint32_t key = 32; key <= 256; ++key)
    PutBytes(0xD830C + key, Bytes{static_cast<uint8_t>(key == 32    ? 0
                                                       : key == 64  ? 1
                                                       : key == 128 ? 2
                                                       : key == 256 ? 3
                                                                    : 4)});
  // The behaviour step's nine states.
  PutTable(0xD95BC,
           {0xD84CE, 0xD8533, 0xD8C01, 0xD8A71, 0xD90F0, 0xD8995, 0xD9007, 0xD9438, 0xD94CF});
  // A motion time in frames (the move log and the timing's frame numbers).
  PutFloat(0x1417FC, 60.0f);
  // The rotation about an axis by its letter (the collision overlay's
  // indicator) reads the tables every title has (rotation_tables.cpp).
}

void ControlBlockCommands(ScriptImage& img, const Operand& actor) {
  // The core family's control block and recorder bodies; byte 2 and byte 3
  // of each are its a and b.
  constexpr uint32_t kReset = 0xDB4C2, kTables = 0xDB4A7, kRecorderBuffer = 0xDB574,
                     kRecord = 0xDB5EB, kPlay = 0xDB509, kFullness = 0xDB694, kBehaviour = 0xDB488,
                     kInputStep = 0xDB76F;
  constexpr uint8_t kAllocate = 1, kFree = 2, kRecordStep = 0, kRecordEnd = 1, kRecordMask = 2;
  constexpr uint32_t kRecorderBytes = 64, kReactionPath = 0x8000;
  auto core = [&](uint32_t body, uint8_t a, uint8_t b) {
    RawCommand(img, kCoreFamily, body, a, b, {});
  };
  img.Op(kWordFamily, kAdd, kCount, Imm(1));
  AtFrame(img, 1, [&] {
    // The core family's bodies act on the actor in bank-0 r14.
    img.Op(kWordFamily, kAssign, Global(14), actor);
    core(kReset, 0, 0);
    core(kTables, 0, 0);
    img.Op(kWordFamily, kAssign, kScratch, Imm(kRecorderBytes));
    core(kRecorderBuffer, kAllocate, static_cast<uint8_t>(kScratch.number));
  });
  for (int32_t frame = 2; frame <= 11; ++frame)
    AtFrame(img, frame, [&] { core(kRecord, 0, kRecordStep); });
  AtFrame(img, 12, [&] {
    core(kRecord, 0, kRecordMask);
    core(kRecord, 0, kRecordEnd);
    for (uint8_t mode : {0, 1, 2}) core(kFullness, 0, mode);
  });
  // The behaviour step on its reaction path (move flags bit 15, a reaction
  // value at +688), twice: the second time the block's bit 7 is set and the
  // step draws its chance through the level lookup.
  constexpr uint32_t kReactionValue = 688;
  for (int32_t frame : {14, 15})
    AtFrame(img, frame, [&] {
      img.Op(kInt32Family, kOr, At(actor, a::kActorMoveFlags), Imm(kReactionPath));
      img.Op(kWordFamily, kAssign, At(actor, kReactionValue), Imm(256));
      core(kBehaviour, 0, 0);
      img.Op(kWordFamily, kAssign, actor, Global(14));
      img.Op(kInt32Family, kAndBits, At(actor, a::kActorMoveFlags), Imm(~kReactionPath));
      img.Op(kWordFamily, kAssign, At(actor, kReactionValue), Imm(0));
    });
  AtFrame(img, 16, [&] {
    core(kInputStep, 0, 0);
    core(kInputStep, 0, 1);
    // The distance between the two figures against 1.0; the actor value
    // family's do-nothing body.
    img.Op(kCoreFamily, 0xDB206, Imm(std::bit_cast<uint32_t>(1.0f)));
    RawCommand(img, kActorValueFamily, 0xCE361, 0, 0, {});
  });
  for (int32_t frame = 13; frame <= 24; ++frame) AtFrame(img, frame, [&] { core(kPlay, 0, 1); });
  AtFrame(img, 30, [&] {
    img.Op(kWordFamily, kAssign, kScratch, Imm(0));
    core(kRecorderBuffer, kFree, static_cast<uint8_t>(kScratch.number));
  });
}

void ActorCommandsStart(ScriptImage& img) {
  img.Op(kWordFamily, kAssign, kCount, Imm(0));
  for (const Operand& r : {kPunches, kLastMove}) img.Op(kWordFamily, kAssign, r, Imm(0));
}

void ActorCommandsFrame(ScriptImage& img, const Operand& actor, const Operand& model) {
  img.Op(kWordFamily, kAdd, kCount, Imm(1));
  AtFrame(img, 20, [&] {
    FieldCommands(img, actor);
    ActorFamilyCommands(img, actor);
    img.Op(kActorStepFamily, 0xD3DB9, actor, Imm(1));
    ShapeCommands(img, model);
    ObjectRecordCommands(img, actor);
    LightCommands(img);
    BindingCommands(img, model);
    RoundResultCommands(img);
    CopiedInput(img, actor);
  });
  StateRoutines(img, actor);
  MeterAndLanding(img, actor);
  Launches(img, actor);
  DebugPages(img, actor);
  DrawModes(img, model);
  AtFrame(img, 60, [&] { OnStage(img, kSecondStageScene, [&] { NodeViews(img, model); }); });
  TheEnd(img, model);
}

}  // namespace title
