// The character program: the round start runs one per fighting object, and
// the memory its program names in register 20 of bank 0 (its shared area)
// becomes the object's ActorRecord. Its one thread sets the fighter up and
// then runs its frame as the actor step commands lay it out:
//
//   r5 := the ActorRecord (bank-0 r20)
//   on the ring: wait for the figure's mark, then end
//   in a round, the program's threads stand still while the game is paused
//   wait until the file cache reads no request (the fighters' files)
//   r7 := the identity's model, r9 := its motion bank (by identity)
//   r11 := the model's draw entry
//   the model's node-program states; r8 := a motion player on the model,
//   the bank in its first slot
//   form 0 := the model, the player, hurt and body shapes, the rate divisor
//   attack shapes; an exit handler releases the actor when the program is
//   told to finish; reset the actor (a fresh start)
//   frame: r19 := the other present actor; link it as the opponent
//          aim, input and commands; the state machine; the move's
//          motion and steps (fighter_moves.cpp); motion
//          refresh the model and show it; pair contact and situation
//          wait a frame; frame
#include <bit>
#include <string>

#include "game/actors/actor_record.h"
#include "game/actors/forms.h"
#include "game/match_setup/setup_block.h"
#include "game/model/model_instance.h"
#include "game/model/motion/motion.h"
#include "game/pads/pad_words.h"
#include "game/script/script.h"
#include "tests/title/actor_commands.h"
#include "tests/title/choices.h"
#include "tests/title/continue_offer.h"
#include "tests/title/debug_reports.h"
#include "tests/title/fighter_effects.h"
#include "tests/title/fighter_moves.h"
#include "tests/title/fighters.h"
#include "tests/title/model_entry.h"
#include "tests/title/round_extras.h"
#include "tests/title/round_script.h"
#include "tests/title/script_tables.h"
#include "tests/title/text_menu_script.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;

// The actor step commands, by their case bodies.
constexpr uint32_t kReset = 0xD3B8F, kAimInput = 0xD3BC7, kStateMachine = 0xD3BFF;
constexpr uint32_t kMotion = 0xD3C37, kModelRefresh = 0xD3C6F, kPairContact = 0xD3CA7;
constexpr uint32_t kOtherActor = 0xD3D7B, kLinkOpponent = 0xD3DF7, kRelease = 0xD3D17;
// The model step's second word: 0 refreshes the model, any other shows it
// (or keeps it hidden by the port's options and the actor's state).
constexpr uint32_t kShow = 1;
// Model, motion and shape commands.
constexpr uint32_t kNewPlayer = 0xCCB72, kLoadBank = 0xCCBED;  // motion family
// The shape family's new set, from a list record: the actor's release
// gives the body set back to list record 0 and the others to record 2.
constexpr uint32_t kNewShapeSet = 0xCD3A3, kBodyShapeList = 0, kFighterShapeList = 2;
// The node-program family: a NodeProgramState for every node of the model,
// which the aim step gives its targets.
constexpr uint32_t kNodeProgramFamily = 0xCE4D0, kNewNodeStates = 0xCE4FF;

// The actor family: the actor register, the root placement and its case at
// the scene's reference point, and the start offset in hundredths.
constexpr uint32_t kActorRegister = 14, kPlaceRoot = 0xD5D72;
constexpr uint8_t kAtReference = 0;
constexpr int16_t kStartOffset = 120;
// The actor family's root turn, its case that turns by its first value, and
// half a turn in that value's sixteenths of a 16-bit angle.
constexpr uint32_t kTurnRoot = 0xD61DA;
constexpr uint8_t kTurnBy = 10;
constexpr int16_t kHalfTurn = 0x8000 / 16;

// Form 0's record in the ActorRecord.
constexpr uint32_t kForm0 = a::kActorForms;
// The fighters' meters: full strength, and a damage limit that one punch
// passes (the title's rounds end at the first clean hit).
constexpr uint32_t kFullStrength = 100, kDamageLimit = 10;
// Form 0's values, which the form switch gives the actor: its weight (what
// a hit's push is divided by), its time step, and the weights of the hits
// it deals and takes (256ths); the figures the actor's own reset uses.
constexpr uint32_t kFormValueWords[4] = {520, 256, 256, 256};
// A motion player's slot table.
constexpr int32_t kPlayerSlots = 52;
constexpr uint32_t kPlayerTracks = 4, kPlayerBankSlots = 4;
// The form's rate divisor: a drain rate of 256 / 16 + 1 a frame.
constexpr uint32_t kRateDivisor = 16;
// The attack set holds the twenty slots the attack binding and refresh walk
// (free until a move binds them); the probe reads the body set's first five.
constexpr uint32_t kAttackShapeCount = 20, kHurtShapeCount = 5, kBodyShapeCount = 5;

// The ActorRecord fills the shared area; the game clears its first 2092
// bytes and keeps more after them.
constexpr uint32_t kSharedDwords = 1024, kStackDwords = 64;

Bytes Image(const ScriptImage& img) {
  return AssembledProgram(img.Cursor() - kAssembly);
}

// r7 := the model and r9 := the motion bank of the resource, then on to `done`.
void LoadFighter(ScriptImage& img, const std::string& resource, Label done) {
  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(resource);
  img.Op(kWordFamily, kAssign, R(7), R(kResultRegister));
  // The figure's root is placed and turned in the world's own axes: x, y
  // and z in order, turns about y.
  img.Op(kInt32Family, kOr, At(R(7), game::model::kInstanceFlags), Imm(game::model::kYawAxes));
  img.Op(kMotionFamily, kLoadBank, Imm(0), R(9));
  img.String(resource);
  Jump(img, done);
}

// The places an attack hurts: spheres on the hips, the torso and the head,
// switched on. Builders take their floats in the image's units of
// distance (tenths).
void HurtShapes(ScriptImage& img, const Operand& set, const Operand& model) {
  constexpr uint32_t kSphereOnNode = 0xCD4D2, kSwitchOn = 0xCD85A;
  constexpr float kUnit = 0.1f;
  struct Sphere {
    int16_t node;
    float y, radius;
  };
  constexpr Sphere kSpheres[] = {{0, 0.0f, 0.2f}, {1, 0.25f, 0.3f}, {2, 0.1f, 0.15f}};
  int16_t k = 0;
  for (const Sphere& sphere : kSpheres) {
    img.Op(kShapeFamily, kSphereOnNode, set, model);
    Halves(img, {k++, sphere.node});
    for (float f : {0.0f, sphere.y / kUnit, 0.0f, sphere.radius / kUnit})
      img.Word(std::bit_cast<uint32_t>(f));
  }
  img.Op(kShapeFamily, kSwitchOn, set);
}

// Every move's table, in the shared area after the ActorRecord: no sound
// for a move or a hit on it (-1), the first hit sound for both sounds of a
// reaction, no values.
void MoveTable(ScriptImage& img, const Operand& actor) {
  constexpr int32_t kTableOffset = 3584;
  constexpr int32_t kReactionSounds[] = {24, 28}, kValues[] = {32, 36, 40};
  const Operand table = R(13);
  img.Op(kWordFamily, kAssign, table, actor);
  img.Op(kWordFamily, kAdd, table, Imm(kTableOffset));
  for (int32_t word = 0; word < 64; word += 4) {
    uint32_t value = static_cast<uint32_t>(-1);
    for (int32_t w : kReactionSounds) value = w == word ? 0 : value;
    for (int32_t w : kValues) value = w == word ? 0 : value;
    img.Op(kWordFamily, kAssign, Disp(table, word), Imm(value));
  }
  img.Op(kWordFamily, kAssign, At(actor, a::kActorMoveTable), table);
}

// The fighters start 2.4 apart on the x axis about the scene's reference
// point, port 0's on the -x side. A figure faces its root's -x, so port 1's
// faces port 0's as it stands and port 0's is turned half a turn. The actor
// commands act on the actor in bank-0 r14.
void Place(ScriptImage& img, const Operand& actor) {
  img.Op(kWordFamily, kAssign, Global(kActorRegister), actor);
  const Label left = img.NewLabel(), right = img.NewLabel(), placed = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), At(actor, a::kActorPort));
  Branch(img, left, right);
  img.Bind(left);
  ActorCommand(img, kPlaceRoot, kAtReference, -kStartOffset, 0);
  ActorCommand(img, kTurnRoot, kTurnBy, kHalfTurn, 0);
  Jump(img, placed);
  img.Bind(right);
  ActorCommand(img, kPlaceRoot, kAtReference, kStartOffset, 0);
  img.Bind(placed);
}

// The ring selection screen makes an object for the fighter under a
// player's cursor (its port value 2; the round's are 0). The title's
// fighter shows nothing there: its object waits with no figure until the
// ring marks it as changing (bit 0x02 of its +296, when the cursor moves
// on), the ring announces a change of its port, or its program is told to
// finish; then it clears its port's slot of the actor table (there is
// nothing else to give back), which the next object and the round's
// programs wait on, and ends.
//
// The announcement (message 0x100 with code 23 and the port in the
// objects' message record) comes for every change of the port's item or
// variant, also one no cursor move marks: two frames later the ring gives
// back the port's resources, this program's record and image among them,
// so the program must be gone by then. Its message handler sends the
// thread to the leaving code, which runs at the thread's next turn, and
// keeps the thread's compare result.
void OnTheRing(ScriptImage& img, const Operand& actor) {
  constexpr int32_t kRingObject = 2;
  constexpr uint32_t kMarks = 296, kChanging = 0x02;
  constexpr uint32_t kAnd = 0xC5D5B;       // 32-bit integer family
  constexpr uint32_t kSubtract = 0xC8539;  // the word family's A -= B
  constexpr uint32_t kHalt = 0xC5387;      // the thread family's body that only ends the turn
  constexpr uint32_t kReason = 3, kHandlerEnable = 4, kHandlerAddress = 5, kMessage = 6;
  constexpr uint32_t kOnMessage = 0x100, kOnExit = 0x200, kProgramCounter = 22;
  constexpr uint32_t kMessageCode = 52, kMessagePort = 56;
  constexpr int32_t kPortChanged = 23;
  // Bank-0 registers no part of the runner uses while no timer is armed.
  const Operand record = Global(8), saved_test = Global(10);
  const Label on_ring = img.NewLabel(), in_a_round = img.NewLabel(), go_on = img.NewLabel();
  Compare(img, At(actor, a::kActorPortValue), kRingObject);
  Branch(img, on_ring, in_a_round);
  img.Bind(on_ring);
  const Operand slot = R(6);
  Jump(img, go_on);
  const Label leave = img.Here();
  const uint32_t leave_at = img.Cursor() - kAssembly;
  img.Op(kWordFamily, kAssign, slot, At(actor, a::kActorPort));
  img.Op(kWordFamily, kAdd, slot, slot);
  img.Op(kWordFamily, kAdd, slot, slot);
  img.Op(kWordFamily, kAdd, slot, Imm(match_setup::kActorTable));
  img.Op(kWordFamily, kAssign, Disp(slot, 0), Imm(0));
  img.Op(kThreadFamily, kEndThread);

  const uint32_t handler = img.Cursor() - kAssembly;
  const Label exiting = img.NewLabel(), message = img.NewLabel(), announced = img.NewLabel(),
              has_record = img.NewLabel(), changed = img.NewLabel(), told = img.NewLabel(),
              done = img.NewLabel();
  img.Op(kWordFamily, kAssign, saved_test, R(kTestRegister));
  Compare(img, Global(kReason), static_cast<int32_t>(kOnExit));
  Branch(img, exiting, message);
  img.Bind(exiting);
  Jump(img, leave);
  // Only the announcement's own message: the record keeps its code after
  // it, and other messages (the end of every frame's) reach the handler too.
  img.Bind(message);
  Compare(img, Global(kMessage), static_cast<int32_t>(kOnMessage));
  Branch(img, announced, done);
  img.Bind(announced);
  img.Op(kWordFamily, kAssign, record, Imm(match_setup::kMatchRecord));
  img.Op(kWordFamily, kAssign, record, Disp(record, 0));
  Compare(img, record, 0);
  Branch(img, done, has_record);
  img.Bind(has_record);
  Compare(img, At(record, kMessageCode), kPortChanged);
  Branch(img, changed, done);
  img.Bind(changed);
  img.Op(kWordFamily, kAssign, R(kTestRegister), At(record, kMessagePort));
  img.Op(kWordFamily, kSubtract, R(kTestRegister), At(actor, a::kActorPort));
  Branch(img, told, done);
  img.Bind(told);
  ImageAddress(img, R(kProgramCounter), leave_at);
  img.Bind(done);
  img.Op(kWordFamily, kAssign, R(kTestRegister), saved_test);
  img.Op(kThreadFamily, kHalt);

  img.Bind(go_on);
  ImageAddress(img, Global(kHandlerAddress), handler);
  img.Op(kWordFamily, kAssign, Global(kHandlerEnable), Imm(kOnMessage | kOnExit));
  const Label idle = img.Here(), waiting = img.NewLabel();
  img.Op(kWordFamily, kAssign, slot, At(actor, kMarks));
  img.Op(kInt32Family, kAnd, slot, Imm(kChanging));
  Compare(img, slot, static_cast<int32_t>(kChanging));
  Branch(img, leave, waiting);
  img.Bind(waiting);
  img.Imm16(kCoreFamily, kWait, 1);
  Jump(img, idle);
  img.Bind(in_a_round);
}

}  // namespace

Bytes FighterScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, kSharedDwords, kStackDwords);
  const Operand actor = R(5), model = R(7), player = R(8), bank = R(9), slots = R(10);
  img.Op(kWordFamily, kAssign, actor, Global(kSharedAreaRegister));
  OnTheRing(img, actor);
  // A paused round stands still: the fighter neither reads its pad nor
  // steps its state, motion or model until the pause word is clear again
  // (the pause menus and the pages they open read the same pads). Only in
  // a round: the ring's figure waits for its mark whatever the word says.
  img.Op(kInt32Family, kOr, Global(game::script::kOptions), Imm(game::script::kStopWhilePaused));

  // The round start asks the file cache for the fighters' files and starts
  // this program in the same frame: the figure is taken once no request is
  // still being read.
  WaitForFiles(img);

  // The identity picks the figure: the first of the title's fighters, or
  // the second for every other identity.
  const Label first = img.NewLabel(), second = img.NewLabel(), loaded = img.NewLabel();
  Compare(img, At(actor, a::kActorCharacter), kFighterIdentities[0]);
  Branch(img, first, second);
  img.Bind(first);
  LoadFighter(img, FighterResource(kFighterIdentities[0]), loaded);
  img.Bind(second);
  LoadFighter(img, FighterResource(kFighterIdentities[1]), loaded);
  img.Bind(loaded);
  DrawModelEntry(img, model, R(11));

  img.Op(kNodeProgramFamily, kNewNodeStates, model);
  img.Op(kMotionFamily, kNewPlayer, model);
  img.Word(kPlayerTracks | kPlayerBankSlots << 16);
  img.Op(kWordFamily, kAssign, player, R(kResultRegister));
  img.Op(kWordFamily, kAssign, slots, Disp(player, kPlayerSlots));
  img.Op(kWordFamily, kAssign, Disp(slots, 0), bank);
  // The lookup of a part's world matrix (the effects at a node read it)
  // remaps the part through its first track's table. The game's figures,
  // skeletons of 90 channels and more, have the player's preset tables; the
  // title's figure is smaller and carries an empty table on both sides (no
  // entries: every part is its own node).
  const uint32_t empty_remap = Room(4);
  for (uint32_t field : {game::motion::kTrackRemap, game::motion::kTrackMirrorRemap})
    img.Op(kWordFamily, kAssign, Disp(player, static_cast<int32_t>(field)), Imm(empty_remap));

  auto new_set = [&](const Operand& field, uint32_t shapes, uint32_t list = kFighterShapeList) {
    img.Op(kShapeFamily, kNewShapeSet, Imm(shapes), Imm(list));
    img.Op(kWordFamily, kAssign, field, R(kResultRegister));
  };
  img.Op(kWordFamily, kAssign, At(actor, kForm0 + a::kFormModel), model);
  img.Op(kWordFamily, kAssign, At(actor, kForm0 + a::kFormMotion), player);
  img.Op(kWordFamily, kAssign, At(actor, kForm0 + a::kFormRate), Imm(kRateDivisor));
  for (uint32_t i = 0; i < 4; ++i)
    img.Op(kWordFamily, kAssign, At(actor, kForm0 + a::kFormValues + 4 * i),
           Imm(kFormValueWords[i]));
  new_set(At(actor, kForm0 + a::kFormHurt), kHurtShapeCount);
  new_set(At(actor, kForm0 + a::kFormBody), kBodyShapeCount, kBodyShapeList);
  new_set(At(actor, a::kActorAttackShapes), kAttackShapeCount);
  HurtShapes(img, At(actor, kForm0 + a::kFormHurt), model);
  MoveTable(img, actor);
  // When the round is over the program is told to finish: the actor's
  // release gives back its forms' figures (and with each its draw entry),
  // motion players and shape sets, and clears its slot of the actor table,
  // which the next round's programs wait on.
  OnExit(img, [&] { img.Op(kActorStepFamily, kRelease, actor); });
  img.Op(kWordFamily, kAssign, At(actor, a::kActorStrength), Imm(kFullStrength));
  img.Op(kWordFamily, kAssign, At(actor, a::kActorDamageLimit), Imm(kDamageLimit));
  img.Op(kActorStepFamily, kReset, actor, Imm(0));
  Place(img, actor);
  TextMenuPages(img, actor);
  RegisterUnknownEffectBank(img);
  const Operand shown = R(14), held = R(15);
  img.Op(kWordFamily, kAssign, shown, Imm(static_cast<uint32_t>(-1)));
  img.Op(kWordFamily, kAssign, held, Imm(0));
  InitialiseNodePrograms(img);
  if (Chosen().actor_commands) ActorCommandsStart(img);
  if (Chosen().round_extras) FighterExtrasStart(img);

  const Label frame = img.Here();
  img.Op(kActorStepFamily, kOtherActor, actor, Imm(1));
  img.Op(kActorStepFamily, kLinkOpponent, actor, R(kResultRegister));
  img.Op(kActorStepFamily, kAimInput, actor, Imm(0));
  if (Chosen().round_extras) FighterExtrasBefore(img, actor);
  img.Op(kActorStepFamily, kStateMachine, actor, Imm(0));
  FighterMoves(img, actor, shown, held);
  if (Chosen().actor_commands) ActorCommandsFrame(img, actor, model);
  if (Chosen().round_extras) FighterExtrasAfter(img, actor);
  img.Op(kActorStepFamily, kMotion, actor, Imm(0));
  img.Op(kActorStepFamily, kModelRefresh, actor, Imm(0));
  img.Op(kActorStepFamily, kModelRefresh, actor, Imm(kShow));
  img.Op(kActorStepFamily, kPairContact, actor, Imm(0));
  if (Chosen().round_extras) FighterExtrasEnd(img, actor);
  img.Imm16(kCoreFamily, kWait, 1);
  Jump(img, frame);
  img.Finish();
  return Image(img);
}

// The control program of the fighter without a pad (the computer's side):
// every frame it hands its fighter an input word in the control record,
// which the actor reads once it has one, and takes as the fighter's own
// input bits (a computer's input is not mapped through a port's button
// assignment, nor mirrored). The program starts from the button mask of the
// fighter's pad port, which no pad plays: an idle pad. The program's start
// puts the actor in its thread's r2; its shared area is the control record.
//
// The computer guards the opponent's first attack: from the frame the
// opponent's move is the attack until that move ends, it adds the guard,
// the powered button, back and the guard request; after that it only
// stands. The guard and the powered button with back make the ground
// routine propose its guard move, and the request guards while the
// opponent's attack is under way.
Bytes ControlScript() {
  constexpr uint32_t kControlDwords = 16, kActorRegister = 2;
  constexpr int32_t kInputWord = 20;
  // A port's state is 64 bytes (a shift of 6); its held word is the
  // button mask.
  constexpr uint32_t kPortStates = pads::kPlayerStates, kPortStateShift = 6,
                     kButtonMask = pads::word::kHeld;
  static_assert(pads::kPortStateSize == 1u << kPortStateShift);
  // The guard with the powered button and back, and the guard request that
  // a pad's input derives from the guard bit (a computer's input gives it
  // itself).
  constexpr uint32_t kGuardButtons =
      input::kGuard | input::kPowered | input::kBack | input::kGuardRequest;
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, Chosen().actor_commands ? kRecorderControlDwords : kControlDwords, kStackDwords);
  // The shared area comes from the GameHeap as the block's last user left
  // it: the input word and the wait's countdown (+24) would start from
  // whatever lay there, and a countdown left positive holds the first wait,
  // and so the fighter's input, for that many frames.
  ClearSharedArea(img);
  const Operand state = R(6), opponent = R(7), guarding = R(8), guarded = R(9);
  const Operand input = Disp(Global(kSharedAreaRegister), kInputWord);
  img.Op(kWordFamily, kAssign, guarding, Imm(0));
  img.Op(kWordFamily, kAssign, guarded, Imm(0));
  if (Chosen().continue_offer) ComputerAttackStart(img);
  // The start runs the program's first steps before it names the actor:
  // the program reads it after each frame's wait.
  const Label frame = img.Here();
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kWordFamily, kAssign, state, At(R(kActorRegister), a::kActorInputPort));
  for (uint32_t i = 0; i < kPortStateShift; ++i) img.Op(kWordFamily, kAdd, state, state);
  img.Op(kWordFamily, kAdd, state, Imm(kPortStates + kButtonMask));
  img.Op(kWordFamily, kAssign, input, Disp(state, 0));

  const Label linked = img.NewLabel(), watching = img.NewLabel(), not_attacking = img.NewLabel(),
              guard = img.NewLabel(), attack_over = img.NewLabel();
  img.Op(kWordFamily, kAssign, opponent, At(R(kActorRegister), a::kActorOpponent));
  Compare(img, opponent, 0);
  Branch(img, frame, linked);
  img.Bind(linked);
  if (Chosen().continue_offer) ComputerAttackFrame(img, input, R(kActorRegister));
  if (Chosen().actor_commands) ControlBlockCommands(img, R(kActorRegister));
  Compare(img, guarded, 0);
  Branch(img, watching, frame);  // the first attack is over: no more guards
  img.Bind(watching);
  Compare(img, At(opponent, a::kActorMove), kAttackMove);
  Branch(img, guard, not_attacking);
  img.Bind(guard);
  img.Op(kWordFamily, kAssign, guarding, Imm(1));
  img.Op(kInt32Family, kOr, input, Imm(kGuardButtons));
  Jump(img, frame);
  img.Bind(not_attacking);
  Compare(img, guarding, 1);
  Branch(img, attack_over, frame);
  img.Bind(attack_over);
  img.Op(kWordFamily, kAssign, guarded, Imm(1));
  Jump(img, frame);
  img.Finish();
  return Image(img);
}

}  // namespace title
