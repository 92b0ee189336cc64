// The round's program, started by the round start at task priority 3. Its
// shared area holds the round's records: the RoundControlRecord (whose set-up
// also starts the round's light fade task), the CameraRecord and the match
// display's data pointer. Its one thread:
//
//   r5 := the RoundControlRecord, r6 := the CameraRecord (in the shared area)
//   set the round's control up; it is the match record, with the camera's
//   make the match display task
//   the camera: initialise it and reset it for the combatant camera; the
//   view follows it a quarter of the way each frame, jumping there first
//   wait until the file cache reads no request (the stage's file)
//   r8 := the stage's model, r9 := its draw entry
//   frame: the present combatants; r7 := the view entry's CameraView
//          update the camera, apply it to the view
//          wait a frame; frame
#include "tests/title/round_script.h"

#include "tests/title/choices.h"
#include "tests/title/model_entry.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

// The round-result family's control set-up, the user-interface family's
// match display, the camera family's commands.
constexpr uint32_t kRoundFamily = 0xD38B0, kRoundSetUp = 0xD38CF;
constexpr uint32_t kUiFamily = 0xD1C10, kMatchDisplay = 0xD1E25;
constexpr uint32_t kCameraFamily = 0xD4C90, kCameraInit = 0xD4CB0, kCameraReset = 0xD4D1C,
                   kCombatants = 0xD4D55, kCameraUpdate = 0xD4D8E, kCameraApply = 0xD4DC7,
                   kViewEntry = 0xD5210;

// The set-up block's word that names the match record, and the record's
// camera record.
constexpr uint32_t kSetupBlock = 0x9C18E0;
constexpr int32_t kMatchRecordField = 0x9C1F44 - 0x9C18E0, kMatchCamera = 48;
// The shared area: the control record (its light fade slots end at +328),
// the camera record (at least 404 bytes), the display's data pointer.
constexpr uint32_t kControlRecord = 0, kCameraRecord = 512, kDisplayPointer = 1024;
constexpr uint32_t kSharedDwords = 512, kStackDwords = 64;
// The round counts (a set-up value other than 0); the display is the match
// kind (0), linked after the others of its priority; the combatant camera.
constexpr uint32_t kCountedRound = 1, kMatchKind = 0, kAtTail = 0, kCombatantCamera = 3;

// The camera record's flags (snap to the camera once) and follow rate.
constexpr int32_t kCameraFlags = 0, kCameraFollowRate = 84;
constexpr uint32_t kSnapOnce = 0x10, kQuarter = 0x3E800000;  // 0.25f

constexpr uint32_t kNewInstance = 0xCC382;  // model family, inline name

}  // namespace

Bytes RoundScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, kSharedDwords, kStackDwords);
  const Operand control = R(5), camera = R(6), view = R(7);
  img.Op(kWordFamily, kAssign, control, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAdd, control, Imm(kControlRecord));
  img.Op(kWordFamily, kAssign, camera, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAdd, camera, Imm(kCameraRecord));

  img.Op(kRoundFamily, kRoundSetUp, control, Imm(kCountedRound));
  // The control record is the match's record too: the actors, the camera
  // family and the display find it through the set-up block, and its
  // camera record at +48.
  img.Op(kWordFamily, kAssign, Disp(control, kMatchCamera), camera);
  img.Op(kWordFamily, kAssign, Disp(Block(kSetupBlock), kMatchRecordField), control);
  img.Op(kUiFamily, kMatchDisplay, Disp(Global(kSharedAreaRegister), kDisplayPointer),
         Imm(kMatchKind));
  img.Word(kAtTail);
  img.Op(kCameraFamily, kCameraInit, camera, Imm(0));
  img.Op(kCameraFamily, kCameraReset, camera, Imm(kCombatantCamera));
  // The view glides a quarter of the way to the camera every frame, after a
  // jump onto it in the first.
  img.Op(kWordFamily, kAssign, Disp(camera, kCameraFollowRate), Imm(kQuarter));
  img.Op(kWordFamily, kAssign, Disp(camera, kCameraFlags), Imm(kSnapOnce));

  // The round start asks the file cache for the stage's file and starts
  // this program in the same frame: the stage is taken once it is read.
  WaitForFiles(img);
  const Operand stage = R(8), stage_entry = R(9);
  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(kStageResource);
  img.Op(kWordFamily, kAssign, stage, R(kResultRegister));
  DrawModelEntry(img, stage, stage_entry);

  const Label frame = img.Here();
  img.Op(kCameraFamily, kCombatants, camera, Imm(0));
  img.Op(kCameraFamily, kViewEntry, Imm(0));
  img.Op(kWordFamily, kAssign, view, R(kResultRegister));
  img.Op(kCameraFamily, kCameraUpdate, camera, view);
  img.Op(kCameraFamily, kCameraApply, camera, view);
  img.Imm16(kCoreFamily, kWait, 1);
  Jump(img, frame);
  img.Finish();
  return AssembledProgram(img.Cursor() - kAssembly);
}

}  // namespace title
