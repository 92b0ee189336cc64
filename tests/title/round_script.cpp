// The round's program, started by the round start at task priority 3. Its
// shared area holds the round's records: the RoundControlRecord (whose set-up
// also starts the round's light fade task), the slot data's companion object
// and the match display's data pointer. Its one thread:
//
//   clear the shared area
//   r5 := the RoundControlRecord (in the shared area)
//   told to finish from here on, the thread ends the object-script groups,
//   waits a frame, gives back what the round's end gives back and ends
//   the round lets the match's pause menu in (set-up flag 0x20)
//   (a title with a debug level: a versus round swaps in the diagnostic
//   pause menu, pause_script.h)
//   set the round's control up; it is the match record
//   start the camera's program (below); the companion object names it, and
//   the control record names the companion
//   wait until the file cache reads no request (the stage's and fighters')
//   r8 := the stage's model, r9 := its draw entry; its render setting made
//   current, r13 := a light entry for its light set (0 for none)
//   start the object scripts and their effects; load the hit effects and
//   register their bank
//   wait until both fighters have their figure
//   make the match display task and its health bar and gauge elements;
//   r10 := its record
//   the slot data starts (the control record its owner) and records
//   the round is on: the control's step is the round check
//   frame:  the round check -> r21; wait a frame
//           while the check has not ended the round: frame
//   the end-of-round kind of side 0's fighter; with no sequence to come,
//   end every effect; step := the sequence
//   ending: one step of the sequence; wait a frame
//           while the sequence word is not 0: ending
//   count the round against the side that lost it, decide the match
//   over: the end of the match (repeats itself until it answers 0); the
//         winner's entry, and wait while its name entry runs
//   else: count the next round
//   the slot data shuts down; release the stage, its light entry and the
//   crate script's spare debris set; stop the object scripts
//   side 0 lost no round of an undecided match: ask the set-up to move on
//   (request 3), to the next stage; else end the set-up (request 4). In a
//   title built to run to the end, a decided match moves the set-up on too,
//   to the next stage or the ending
//   tell every task the round is over (message 1; it ends the camera's
//   program too), end
//
// The camera's program lies in the same image, after the display's data.
// Its shared area holds the CameraRecord, so that the slot data keeps the
// camera with each snapshot (a companion's program memory goes with them)
// and a playback frames the fighters as the live round did. Its one thread:
//
//   clear the shared area; r6 := the CameraRecord; the match record's
//   camera is r6
//   initialise it; on the second stage fly the introduction's path camera
//   until its paths end (stage_camera.h)
//   reset it for the combatant camera; the view takes
//   the camera whole every frame, so that it keeps no state of its own
//   frame: the present combatants; r7 := the view entry's CameraView;
//          update the camera, apply it to the view; wait a frame; frame
#include "tests/title/round_script.h"

#include <functional>
#include <stdexcept>

#include "game/actors/actor_record.h"
#include "game/actors/forms.h"
#include "game/actors/round_record.h"
#include "game/camera/camera_record.h"
#include "game/frontend/match/match_hud.h"
#include "game/frontend/name_entry.h"
#include "game/frontend/ui_anim_task.h"
#include "game/match_setup/setup_block.h"
#include "game/slot_data/slot_data.h"
#include "tests/title/camera_checks.h"
#include "tests/title/choices.h"
#include "tests/title/continue_offer.h"
#include "tests/title/crate_calls.h"
#include "tests/title/crate_effect_commands.h"
#include "tests/title/crate_script.h"
#include "tests/title/match_panels.h"
#include "tests/title/model_checks.h"
#include "tests/title/model_entry.h"
#include "tests/title/node_directions.h"
#include "tests/title/pause_script.h"
#include "tests/title/phase_four.h"
#include "tests/title/round_extras.h"
#include "tests/title/round_status.h"
#include "tests/title/scene_nodes.h"
#include "tests/title/script_tables.h"
#include "tests/title/stage_animation.h"
#include "tests/title/stage_camera.h"
#include "tests/title/stage_lights.h"
#include "tests/title/stage_moving_parts.h"
#include "tests/title/stage_object.h"
#include "tests/title/stage_tracks.h"
#include "tests/title/two_object_scene.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace hud = frontend::match;

// The round-result family: the control's set-up, the round's step (the
// check, the freeze or the end-of-round sequence, by the control's step
// word), the decision of the match, the next round's count, the count of
// the round, the end of the match and the end-of-round kind.
constexpr uint32_t kRoundFamily = 0xD38B0, kRoundSetUp = 0xD38CF, kRoundStep = 0xD3907,
                   kDecideMatch = 0xD3945, kNextRound = 0xD3983, kCountRound = 0xD39FF,
                   kEndOfMatch = 0xD3A7B, kEndOfRoundKind = 0xD3ABF;
constexpr uint32_t kUiFamily = 0xD1C10, kMatchDisplay = 0xD1E25;
// The slot-data family: start (owner, value), shutdown, begin recording.
constexpr uint32_t kSlotDataFamily = 0xD3EA0, kSlotDataStart = 0xD3EBF, kSlotDataShutdown = 0xD3EF7,
                   kBeginRecording = 0xD3F0A;
// The object scripts' start and stop (the effect system with them), and
// the effect bank family's resource load and the registration of the bank
// its data names.
constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kObjectScriptStart = 0xCF454,
                   kObjectScriptStop = 0xCF464;
constexpr uint32_t kEffectBankFamily = 0xCFB20, kLoadEffects = 0xCFB3F, kRegisterEffects = 0xCFBEA;
// The actor-field family's end of every effect: the event 1001 to every
// task, which ends the tasked effects and the object-script groups (their
// records then go back to the object scripts' pools in their next frame).
constexpr uint32_t kFieldFamily = 0xD40E0, kEndEveryEffect = 0xD4564;
constexpr uint32_t kCameraFamily = 0xD4C90, kCameraInit = 0xD4CB0, kCameraReset = 0xD4D1C,
                   kCombatants = 0xD4D55, kCameraUpdate = 0xD4D8E, kCameraApply = 0xD4DC7,
                   kViewEntry = 0xD5210;
// The program family's start of a program whose header lies in this
// program's own image (last in its priority).
constexpr uint32_t kStartFromImage = 0xC55D9;
// The model family's release of an instance and its chained copies (0: none).
constexpr uint32_t kReleaseInstance = 0xCC4C0;
// The entry-record family's unlink from the layered order list.
constexpr uint32_t kEntryFamily = 0xCBC50, kUnlinkEntry = 0xCC27F;
// The set-up's requests: its phase machine moves the match on once the
// round's tasks are gone (3), or the set-up ends (4); and the message every
// task is told when the round is over.
constexpr uint32_t kMoveOn = 3, kEndSetUp = 4, kRoundOver = 1;
// The set-up family's winner's entry, for the rankings of best times, and
// the word that names the port whose result is being named.
constexpr uint32_t kWinnersEntry = 0xD3567, kBestTimes = 0;
constexpr uint32_t kEntrySubject = frontend::name_entry::kSubject - match_setup::kBlock;

// Words read through the set-up block (a block operand reaches guest words
// by their offset from it): the match record, both sides' fighters, and
// the slot-data sequence word (0 once the end-of-round sequence is over).
constexpr uint32_t kSetupBlock = match_setup::kBlock;
constexpr uint32_t kMatchRecordField = match_setup::kMatchRecord - kSetupBlock;
constexpr uint32_t kSideZero = match_setup::kActorTable - kSetupBlock, kSideOne = kSideZero + 4;
constexpr uint32_t kSequenceWord = slot_data::kState + slot_data::state::kValue - kSetupBlock;
// The match record's camera record, and the companion object the slot data
// keeps with its snapshots.
constexpr int32_t kMatchCompanion = slot_data::kOwnerCompanion, kMatchCamera = 48;
// An ActorRecord's form 0 figure (its model instance), 0 until its program
// has made it.
constexpr uint32_t kFigure = game::actors::kActorForms + game::actors::kFormModel;
// The control record's step word: the round check, then the sequence.
constexpr uint32_t kCheckStep = 3, kSequenceStep = 5;
constexpr int32_t kRoundEnded = 5;
// The shared area: the control record (its light fade slots end at +328),
// the companion object (its fields end at +176; only its program is set),
// the display's data pointer.
constexpr uint32_t kControlRecord = 0, kCompanion = 512, kDisplayPointer = 1024;
constexpr uint32_t kStageObject = 1280;  // the second stage's crate and its part
constexpr uint32_t kSharedDwords = 512, kStackDwords = 64;
// The round counts (a set-up value other than 0); the display is the match
// kind (0), linked after the others of its priority; the combatant camera.
constexpr uint32_t kCountedRound = 1, kMatchKind = 0, kAtTail = 0, kCombatantCamera = 3;
// A title built with match panels shows every meter (match_panels.h).
constexpr uint32_t kEveryMeter = 1;
// The round's task priority, which the camera's program shares (after it).
constexpr uint32_t kRoundPriority = 3;

// The display's elements: descriptors and the track that holds an element
// still, as data past the code at fixed offsets of the program.
constexpr uint32_t kDataOffset = 0xF40;
constexpr uint32_t kHoldTrack = kDataOffset;
constexpr uint32_t kEmptyDescriptor = kDataOffset + 0x10;
constexpr uint32_t kBarDescriptors = kDataOffset + 0x20, kBarDescriptorSize = 0x44;
constexpr uint32_t kDataSize = 0x20 + 3 * kBarDescriptorSize;
constexpr uint32_t kSpriteKind = 3, kEmptyKind = 6;
constexpr uint32_t kBarLayer = 4, kBarTop = 24, kBarHeight = 12;

// The camera's program, after the data: its shared area is the
// CameraRecord (at least 404 bytes).
constexpr uint32_t kCameraProgram = 0x1040, kCameraProgramEnd = 0x1200;
constexpr uint32_t kCameraSharedDwords = 128, kCameraStackDwords = 16;
static_assert(kDataOffset + kDataSize <= kCameraProgram);

// The MatchHudRecord's health bar fields, drawn in this order (the current
// health last, on top): per side the trailing, catch-up and current bars.
struct Bar {
  uint32_t field;
  uint32_t descriptor;
};
constexpr Bar kBars[] = {{hud::kTrailingBar, 0},
                         {hud::kCatchUpBar, 1},
                         {hud::kCurrentBar, 2},
                         {hud::kBarsB + hud::kTrailingBar, 0},
                         {hud::kBarsB + hud::kCatchUpBar, 1},
                         {hud::kBarsB + hud::kCurrentBar, 2}};
// Element colours are red, green, blue, alpha from the high byte down (a
// fade track writes its alpha into the low byte): opaque red, orange and
// yellow.
constexpr uint32_t kBarColours[3] = {0xA01818FF, 0xE07020FF, 0xF0C828FF};
// The health bars' cache value before the first sizing: a present
// combatant's health is never -1 (an absent one's bars are cleared before
// the cache is read).
constexpr uint32_t kNotSized = 0xFFFFFFFF;
// The gauges draw nothing in the title (their bar has no length: the
// image's gauge scales are 0); their bar and indicator elements, and the
// values they restart them with (all the track that holds them still).
constexpr uint32_t kGaugeElements[] = {hud::gauge::kBar, hud::gauge::kFirst, hud::gauge::kSecond};
constexpr uint32_t kGaugeValues[] = {
    hud::gauge::kFirstLevel1,  hud::gauge::kFirstFull,  hud::gauge::kFirstSpecial,
    hud::gauge::kSecondLevel1, hud::gauge::kSecondFull, hud::gauge::kSecondState33,
    hud::gauge::kFirstLevel0,  hud::gauge::kBarLevel0,  hud::gauge::kBarLevel1,
    hud::gauge::kBarFull,      hud::gauge::kBarState33};

void WriteElementData(ScriptImage& img) {
  WriteHoldTrack(img, kHoldTrack);
  img.MoveTo(kEmptyDescriptor);
  img.Word(kEmptyKind);
  img.Word(0);
  for (uint32_t i = 0; i < 3; ++i) {
    img.MoveTo(kBarDescriptors + i * kBarDescriptorSize);
    // Kind and flags, texture 0 (a flat colour), layer, three picture bytes,
    // x and y in 16.16, width (the bars size it) and height, colour, scale
    // 1.0, three texture rectangle values, display flags.
    for (uint32_t w : {kSpriteKind, 0u, 0u, kBarLayer, 0u, 0u, 0u, 0u, kBarTop << 16, 0u,
                       kBarHeight, kBarColours[i], 0x3F800000u, 0u, 0u, 0u, 0u})
      img.Word(w);
  }
}

// The match display, once both fighters are in the actor table (its record
// takes them when it starts), and its elements.
void MatchDisplay(ScriptImage& img, const Operand& record, const Operand& track) {
  const Operand pointer = Disp(Global(kSharedAreaRegister), kDisplayPointer);
  img.Op(kUiFamily, kMatchDisplay, pointer, Imm(Chosen().match_panels ? kEveryMeter : kMatchKind));
  img.Word(kAtTail);
  img.Op(kWordFamily, kAssign, record, pointer);
  // The bars draw, so they hold still on a track.
  for (const Bar& bar : kBars)
    CreateElement(img, At(record, bar.field), kBarDescriptors + bar.descriptor * kBarDescriptorSize,
                  kHoldTrack);
  // The current bar is sized whenever the health differs from the one it
  // was last sized for. The record starts cleared, and an undamaged
  // fighter's health is 0: without a value no health takes, the full bar
  // would wait for the first damage.
  for (uint32_t side : {0u, hud::kBarsB})
    img.Op(kWordFamily, kAssign, At(record, side + hud::kCachedHealth), Imm(kNotSized));
  for (uint32_t side : {0u, hud::gauge::kSideB})
    for (uint32_t field : kGaugeElements)
      CreateElement(img, At(record, side + field), kEmptyDescriptor);
  ImageAddress(img, track, kHoldTrack);
  for (uint32_t side : {0u, hud::gauge::kSideB})
    for (uint32_t field : kGaugeValues)
      img.Op(kWordFamily, kAssign, At(record, side + field), track);
}

// The camera's program: the match record takes its camera record, which
// frames the present combatants every frame; the view takes it whole.
void CameraProgram(ScriptImage& img) {
  img.Header(kCameraProgram, 1, kCameraSharedDwords, kCameraStackDwords);
  ClearSharedArea(img);
  const Operand record = R(6), view = R(7), match = R(5);
  img.Op(kWordFamily, kAssign, record, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAssign, match, At(Block(kSetupBlock), kMatchRecordField));
  img.Op(kWordFamily, kAssign, Disp(match, kMatchCamera), record);
  img.Op(kCameraFamily, kCameraInit, record, Imm(0));
  StageIntroduction(img, record, view);
  img.Op(kCameraFamily, kCameraReset, record, Imm(kCombatantCamera));
  // A view that glided toward the camera would carry its own state, which
  // no snapshot keeps: a playback would then frame its first frames from
  // wherever the live round's view had got to.
  img.Op(kWordFamily, kAssign, At(record, camera::kFlags), Imm(camera::kSnapAlways));
  const Label frame = img.Here();
  img.Op(kCameraFamily, kCombatants, record, Imm(0));
  img.Op(kCameraFamily, kViewEntry, Imm(0));
  img.Op(kWordFamily, kAssign, view, R(kResultRegister));
  img.Op(kCameraFamily, kCameraUpdate, record, view);
  MovingPartsCamera(img, record);
  if (Chosen().camera_checks) CameraChecks(img, record, view);
  img.Op(kCameraFamily, kCameraApply, record, view);
  img.Imm16(kCoreFamily, kWait, 1);
  Jump(img, frame);
  if (img.Cursor() > kAssembly + kCameraProgramEnd)
    throw std::runtime_error("the camera's program runs past its room");
}

// The winner's result enters the rankings: a result that earns a place in
// the best times starts the name entry, which names the result's port in
// the subject word until its page closes; the round waits for it. The
// entry's page takes the screen's top, where the health bars lie: the
// round hides them while its name entry runs (the match is decided, so
// they have nothing left to show).
void WinnersEntry(ScriptImage& img, const Operand& display) {
  img.Op(kSetupFamily, kWinnersEntry, Imm(kBestTimes));
  const Label done = img.NewLabel(), naming = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), At(Block(kSetupBlock), kEntrySubject));
  Branch(img, done, naming);
  img.Bind(naming);
  const Operand bar = R(kResultRegister);
  for (const Bar& b : kBars) {
    img.Op(kWordFamily, kAssign, bar, At(display, b.field));
    img.Op(kInt32Family, kOr, At(bar, frontend::ui_anim::field::kFlags),
           Imm(frontend::ui_anim::flag::kHidden));
  }
  const Label wait = img.Here();
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kWordFamily, kAssign, R(kTestRegister), At(Block(kSetupBlock), kEntrySubject));
  Branch(img, done, wait);
  img.Bind(done);
}

// Told to finish before its round's end (a message with bit 0: a demo
// match that a button ends, a set-up that ends mid-round), the round's
// program must still give back what it holds: the mode's end releases the
// stage's model to the resource cache, so a draw entry left linked would
// draw it from freed memory. It does not finish at once (option bit 3):
// its message handler sends the thread to the tidying code, which ends the
// object-script groups (`end_groups`), waits until they have ended in
// their own frames (their pools go back with the object scripts), sets
// `told_flag` and goes to `release`, the round's own release, which ends
// the thread when the flag is set. The handler keeps the thread's compare
// result, since it also runs at every frame's end (message 8), between a
// compare and its branch.
void TidyWhenToldToFinish(ScriptImage& img, const std::function<void()>& end_groups, Label release,
                          const Operand& told_flag) {
  constexpr uint32_t kOptions = 2, kHandlerEnable = 4, kHandlerAddress = 5, kMessage = 6;
  constexpr uint32_t kKeepsRunning = 0x8, kOnMessage = 0x100, kFinish = 0x1;
  // A bank-0 register no part of the runner uses while no timer is armed.
  constexpr uint32_t kSavedTest = 8;
  constexpr uint32_t kHalt = 0xC5387;  // the thread family's body that only ends the turn
  constexpr uint32_t kAnd = 0xC5D5B;   // the 32-bit family's A := A & B
  constexpr uint32_t kProgramCounter = 22;
  const Label go_on = img.NewLabel(), told = img.NewLabel(), not_told = img.NewLabel();
  Jump(img, go_on);
  const uint32_t tidy = img.Cursor() - kAssembly;
  end_groups();
  // A wait the message cut short may leave its countdown at 1: the first
  // wait then goes on at once, the second waits a frame.
  img.Imm16(kCoreFamily, kWait, 1);
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kWordFamily, kAssign, told_flag, Imm(1));
  Jump(img, release);
  const uint32_t handler = img.Cursor() - kAssembly;
  img.Op(kWordFamily, kAssign, Global(kSavedTest), R(kTestRegister));
  img.Op(kWordFamily, kAssign, R(kTestRegister), Global(kMessage));
  img.Op(kInt32Family, kAnd, R(kTestRegister), Imm(kFinish));
  Branch(img, not_told, told);
  img.Bind(told);
  ImageAddress(img, R(kProgramCounter), tidy);
  img.Bind(not_told);
  img.Op(kWordFamily, kAssign, R(kTestRegister), Global(kSavedTest));
  img.Op(kThreadFamily, kHalt);
  img.Bind(go_on);
  ImageAddress(img, Global(kHandlerAddress), handler);
  img.Op(kWordFamily, kAssign, Global(kHandlerEnable), Imm(kOnMessage));
  img.Op(kInt32Family, kOr, Global(kOptions), Imm(kKeepsRunning));
}

}  // namespace

Bytes RoundScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  WriteElementData(img);
  img.MoveTo(0);
  img.Header(1, kSharedDwords, kStackDwords);
  ClearSharedArea(img);
  // Not 0 once the match is decided (the thread's bank starts cleared). A
  // register of its own: the crate's group is kept in 16.
  const Operand decided = R(18);
  img.Op(kWordFamily, kAssign, decided, Imm(0));
  const Operand control = R(5), companion = R(6), display = R(10), track = R(11);
  img.Op(kWordFamily, kAssign, control, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAdd, control, Imm(kControlRecord));
  const Operand stage = R(8), stage_entry = R(9), light_entry = R(13), stage_object = R(15),
                crate_group = R(16), spare_set = R(17);
  // Not 0 while the slot data records (its shutdown frees its blocks, so
  // it may run only once).
  const Operand recording = R(7);
  // What the round holds once the stage is up: its draw entry, its light
  // entry, the crate, the object scripts and their effects. The round's end
  // gives it back, once.
  // Not 0 once the program has been told to finish (a bank-0 register the
  // runner leaves alone while no timer is armed).
  const Operand finishing = Global(9);
  const auto release_the_stage = [&] {
    const Label released = img.NewLabel(), held = img.NewLabel(), shut = img.NewLabel(),
                not_recording = img.NewLabel();
    img.Op(kWordFamily, kAssign, R(kTestRegister), recording);
    Branch(img, shut, not_recording);
    img.Bind(not_recording);
    img.Op(kSlotDataFamily, kSlotDataShutdown);
    img.Op(kWordFamily, kAssign, recording, Imm(0));
    img.Bind(shut);
    img.Op(kWordFamily, kAssign, R(kTestRegister), stage_entry);
    Branch(img, released, held);
    img.Bind(held);
    // At the round's end the stage's entry is destroyed; a program told to
    // finish only takes it out of the drawing order, since the stage's
    // instance stays among the live ones (with this entry as its owner) for
    // whatever looks at them next, as the mode-nine viewer does.
    const Label destroy = img.NewLabel(), unlink = img.NewLabel(), entry_done = img.NewLabel();
    img.Op(kWordFamily, kAssign, R(kTestRegister), finishing);
    Branch(img, destroy, unlink);
    img.Bind(unlink);
    img.Op(kEntryFamily, kUnlinkEntry, stage_entry);
    Jump(img, entry_done);
    img.Bind(destroy);
    DestroyModelEntry(img, stage_entry);
    img.Bind(entry_done);
    DestroyStageLights(img, light_entry);
    ReleaseStageObject(img, stage_object);
    img.Op(kObjectScriptFamily, kObjectScriptStop);
    ReleaseNodeDirections(img);
    // The crate script's spare debris set: its blocks' draw entries go with
    // it (a thrown block's entry stays linked once its group has ended).
    img.Op(kModelFamily, kReleaseInstance, spare_set);
    img.Op(kWordFamily, kAssign, spare_set, Imm(0));
    img.Op(kWordFamily, kAssign, stage_entry, Imm(0));
    img.Bind(released);
  };
  const Label release = img.NewLabel();
  TidyWhenToldToFinish(
      img,
      [&] {
        EndCrateScript(img, crate_group);
        img.Op(kWordFamily, kAssign, crate_group, Imm(0));
        EndNodeDirections(img);
      },
      release, finishing);
  // A round may be paused: the set-up's pause step then hands the frame to
  // the match's pause menu (the round start has just written the flags).
  img.Op(kInt32Family, kOr, At(Block(kSetupBlock), 0), Imm(match_setup::flag::kPauseMenu));
  DiagnosticPauseInVersus(img);

  img.Op(kRoundFamily, kRoundSetUp, control, Imm(kCountedRound));
  // The control record is the match's record too: the actors, the camera
  // family and the display find it through the set-up block, and its
  // camera record at +48 (which the camera's program fills in).
  img.Op(kWordFamily, kAssign, At(Block(kSetupBlock), kMatchRecordField), control);
  // The control record is the slot data's owner; its companion object
  // names the camera's program, whose memory each snapshot keeps.
  img.Op(kProgramFamily, kStartFromImage, Imm(kRoundPriority), Imm(0));
  img.Word(kCameraProgram);
  img.Op(kWordFamily, kAssign, companion, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAdd, companion, Imm(kCompanion));
  img.Op(kWordFamily, kAssign, At(companion, slot_data::other::kProgram), R(kResultRegister));
  img.Op(kWordFamily, kAssign, Disp(control, kMatchCompanion), companion);

  // The round start asks the file cache for the stage's and the fighters'
  // files, starts this program and makes both fighters in the same frame:
  // the stage is taken once the files are read.
  WaitForFiles(img);
  // The stage's model by the name its scene file gives it (choices.h).
  const auto new_stage = [&](const char* name) {
    img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
    img.String(name);
  };
  OnStage(
      img, kSecondStageScene, [&] { new_stage(kSecondStageResource); },
      [&] { new_stage(kStageResource); });
  img.Op(kWordFamily, kAssign, stage, R(kResultRegister));
  DrawModelEntry(img, stage, stage_entry);
  StageSettings(img, stage, light_entry, R(14));
  StageAnimationSetUp(img, stage, R(14));
  if (Chosen().stage_tracks) StageTracksSetUp(img, stage, R(14));
  StageObject(img, stage, stage_object, R(14), kStageObject);
  // The effects of the round: the hit effects' bank, from the fighters'
  // common file, loaded and registered under the number its data names.
  img.Op(kObjectScriptFamily, kObjectScriptStart);
  img.Op(kEffectBankFamily, kLoadEffects, Imm(0));
  img.String(kHitEffects);
  img.Op(kEffectBankFamily, kRegisterEffects, R(kResultRegister));
  CrateScript(img, stage_object, crate_group, spare_set);
  NodeDirections(img);

  // Both fighters' programs make their figure once the files are read; a
  // later stage's files are already in the cache, so this program may get
  // here before the fighters are in the actor table (the last stage's
  // fighters left it when they were released). The match display's record
  // takes the fighters when it starts, and the slot data's records take
  // their sizes from the fighters' blocks when recording begins: both wait
  // until both sides' fighters are in the table with their figure.
  for (const int32_t side : {kSideZero, kSideOne}) {
    const Label wait = img.Here(), in_table = img.NewLabel(), ready = img.NewLabel(),
                not_yet = img.NewLabel();
    img.Op(kWordFamily, kAssign, R(12), At(Block(kSetupBlock), side));
    img.Op(kWordFamily, kAssign, R(kTestRegister), R(12));
    Branch(img, not_yet, in_table);
    img.Bind(in_table);
    img.Op(kWordFamily, kAssign, R(kTestRegister), At(R(12), kFigure));
    Branch(img, not_yet, ready);
    img.Bind(not_yet);
    img.Imm16(kCoreFamily, kWait, 1);
    Jump(img, wait);
    img.Bind(ready);
  }
  StartModelChecks(img, kRoundPriority);
  StartSceneNodes(img, kRoundPriority);
  OpenRoundStatus(img);
  if (Chosen().round_extras) RoundExtras(img, stage, stage_object, companion);
  MatchDisplay(img, display, track);
  const MatchPanels panels = NewMatchPanels(img);
  if (Chosen().match_panels) {
    Jump(img, panels.set_up);
    img.Bind(panels.set_up_done);
  }
  // The slot data records the round as it is played (the control record
  // is its owner: its timer goes back with a replay), so that the end of
  // the round can play the finish again.
  img.Op(kSlotDataFamily, kSlotDataStart, control, Imm(0));
  img.Op(kSlotDataFamily, kBeginRecording);
  img.Op(kWordFamily, kAssign, recording, Imm(1));

  // The round: the check counts the time down and ends the round at a
  // knock-out or when the time is up (it answers 5 then).
  img.Op(kWordFamily, kAssign, At(control, game::actors::round::kStep), Imm(kCheckStep));
  const Label frame = img.Here(), ended = img.NewLabel();
  const Label at_phase_four = img.NewLabel();
  if (Chosen().match_panels) {
    Jump(img, panels.frame);
    img.Bind(panels.frame_done);
  }
  StageObjectFrame(img, stage_object, R(14));
  StageAnimationFrame(img, stage);
  LeaveAtPhaseFour(img, at_phase_four);
  img.Op(kRoundFamily, kRoundStep, control, Imm(0));
  img.Op(kWordFamily, kAdd, R(kTestRegister), Imm(static_cast<uint32_t>(-kRoundEnded)));
  img.Imm16(kCoreFamily, kWait, 1);
  Branch(img, ended, frame);

  // The end of the round: its kind chooses the sequence's last effect; the
  // sequence fades the screen, tells every task and plays its two sounds.
  img.Bind(ended);
  EndCrateScript(img, crate_group);
  img.Op(kWordFamily, kAssign, crate_group, Imm(0));
  EndNodeDirections(img);
  img.Op(kRoundFamily, kEndOfRoundKind, control, At(Block(kSetupBlock), kSideZero));
  // Stopping the object scripts gives their pools back to the heap, so
  // nothing taken from them may still run then: an effect would hand its
  // records back into a pool that is gone. The end-of-round sequence ends
  // every effect; a round that ends without one (a time-out, a ring-out, a
  // knock-out under the pause menu, where the effects do not end by
  // themselves) ends them here, and they go in their own frames while the
  // sequence's loop waits its frame.
  const Label no_sequence = img.NewLabel(), with_sequence = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), At(Block(kSetupBlock), kSequenceWord));
  Branch(img, no_sequence, with_sequence);
  img.Bind(no_sequence);
  img.Op(kFieldFamily, kEndEveryEffect, Imm(0));
  img.Bind(with_sequence);
  img.Op(kWordFamily, kAssign, At(control, game::actors::round::kStep), Imm(kSequenceStep));
  const Label ending = img.Here(), settled = img.NewLabel();
  img.Op(kRoundFamily, kRoundStep, control, Imm(0));
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kWordFamily, kAssign, R(kTestRegister), At(Block(kSetupBlock), kSequenceWord));
  Branch(img, settled, ending);

  // The round counts against the side that lost it, and the match is
  // decided: the end of the match once a side has lost it, else the next
  // round's count. Either way the set-up's phase machine takes it on.
  img.Bind(settled);
  img.Op(kRoundFamily, kCountRound, control, Imm(0));
  img.Op(kRoundFamily, kDecideMatch, control, Imm(0));
  const Label next_round = img.NewLabel(), over = img.NewLabel(), leave = img.NewLabel();
  Branch(img, next_round, over);
  img.Bind(over);
  img.Op(kRoundFamily, kEndOfMatch, control, Imm(0));
  // The continue offer's matches are the computer's to win: no initials.
  if (!Chosen().continue_offer) WinnersEntry(img, display);
  img.Op(kWordFamily, kAssign, decided, Imm(1));
  Jump(img, leave);
  img.Bind(next_round);
  img.Op(kRoundFamily, kNextRound, control, Imm(0));
  if (Chosen().setup_paths) {
    // Left mid-round at phase 4, the round ends its object-script groups
    // and every effect as its end does (no end-of-round sequence ends them
    // here), and gives them a frame to end in before the release stops
    // their runner (its pools go with it).
    Jump(img, release);
    img.Bind(at_phase_four);
    EndCrateScript(img, crate_group);
    img.Op(kWordFamily, kAssign, crate_group, Imm(0));
    EndNodeDirections(img);
    img.Op(kFieldFamily, kEndEveryEffect, Imm(0));
    img.Imm16(kCoreFamily, kWait, 1);
    img.Imm16(kCoreFamily, kWait, 1);
  } else {
    img.Bind(at_phase_four);
  }
  img.Bind(leave);
  img.Bind(release);
  release_the_stage();
  const Label carry_on = img.NewLabel(), told_to_finish = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), finishing);
  Branch(img, carry_on, told_to_finish);
  img.Bind(told_to_finish);
  img.Op(kThreadFamily, kEndThread);
  img.Bind(carry_on);

  // A title round is a stage: when side 0 lost none of its rounds the
  // set-up moves on (its phase machine takes the next stage, or, once a
  // won match has finished the port's run of opponents, the ending), else
  // the set-up ends and the front end comes back. Unless the title runs to
  // the end, a decided match ends the set-up too.
  const Label won = img.NewLabel(), lost = img.NewLabel(), told = img.NewLabel();
  TwoObjectScene(img);
  if (Chosen().continue_offer) {
    ContinueOffer(img, decided, control);
    Jump(img, told);
  }
  if (!Chosen().run_to_the_end) {
    const Label undecided = img.NewLabel();
    img.Op(kWordFamily, kAssign, R(kTestRegister), decided);
    Branch(img, undecided, lost);
    img.Bind(undecided);
  }
  const Operand side_zero = R(12);
  img.Op(kWordFamily, kAssign, side_zero, At(Block(kSetupBlock), kSideZero));
  // The round results count a lost round in the side's +36.
  img.Op(kWordFamily, kAssign, R(kTestRegister), At(side_zero, game::actors::kActorWins));
  Branch(img, won, lost);
  img.Bind(won);
  img.Op(kSetupFamily, kPostRequest, Imm(kMoveOn));
  Jump(img, told);
  img.Bind(lost);
  img.Op(kSetupFamily, kPostRequest, Imm(kEndSetUp));
  img.Bind(told);
  img.Op(kProgramFamily, kBroadcast, Imm(kRoundOver));
  img.Op(kThreadFamily, kEndThread);
  CheckCodeEndsBefore(img, kDataOffset, "the round's code");
  CameraProgram(img);
  if (Chosen().match_panels) MatchPanelsCode(img, panels, display, stage);
  img.Finish();
  WriteCrateObjectScript();
  // Each option's code lies after the crate's calls, each in a room of its
  // own (effect commands, match panels, camera checks, stage tracks, node
  // directions, round extras, set-up paths, in that order), so the image
  // ends after the last one in use.
  const uint32_t end = Chosen().setup_paths       ? kTwoObjectSceneEnd
                       : Chosen().round_extras    ? kRoundExtrasEnd
                       : Chosen().node_directions ? kNodeDirectionsEnd
                       : Chosen().stage_tracks    ? kStageTracksEnd
                       : Chosen().camera_checks   ? kCameraChecksEnd
                       : Chosen().match_panels    ? kMatchPanelsEnd
                       : Chosen().effect_extras   ? kCrateEffectCommandsEnd
                                                  : kCrateCallsEnd;
  return AssembledProgram(end);
}

}  // namespace title
