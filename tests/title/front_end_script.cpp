// Thread 1 of the front end keeps its ScreenRecord in the shared area, past
// the ControlBlock that the core family's waits count in:
//
//   clear the shared area
//   r5 := shared area + 128                      the ScreenRecord
//   create the screen's elements into it
//   title start (r5)
//   intro:  legend (r5); intro step (r5) -> r21; wait a frame
//           while r21 != 0: intro
//   start:  legend (r5); start wait (r5) -> r21; wait a frame
//           when r21 = -1: leave; while r21 != 0: start
//   menu:   legend (r5); main menu (r5) -> r21; wait a frame
//           when r21 = 0: leave; when r21 = 1 (the options opened): the
//           drum leaves, then options; else menu
//   options: legend (r5); options (r5) -> r21; wait a frame
//           while r21 != 0: options; then menu
//   (the unlocks page and the music panel, when the menu answers 4 or 2,
//   run the same way through their own steps, the drum gone from under them
//   too; each brings it back when it closes)
//   leave the front end, tell every task the screens are gone, end
//   (each loop from the start wait on first leaves so when the set-up has
//   ended the mode under it: the leave word is -1)
//
// Without a press the start wait runs until its idle limit, which chooses
// the attract sequence (main-loop mode 4) and answers -1: the front end
// leaves for it. The main menu answers 0 once
// the set-up has begun a match (it has then chosen the match's main-loop
// mode) or the held-button route chose another program.
#include "tests/title/front_end_script.h"

#include <cstring>

#include "game/modes/modes.h"
#include "tests/harness/script_builder.h"
#include "tests/title/records_script.h"
#include "tests/title/script_tables.h"
#include "tests/title/viewer_options.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kUiFamily = 0xD1C10;
constexpr uint32_t kTitleStart = 0xD262A, kIntroStep = 0xD266C, kStartWait = 0xD26AE;
constexpr uint32_t kMainMenu = 0xD26F0, kLegend = 0xD27F8, kLeave = 0xD283A;
constexpr uint32_t kOptions = 0xD2732;
constexpr int32_t kOptionsOpened = 1;  // the main menu's result when entry 10 opened them
constexpr uint32_t kUnlocks = 0xD27B6;
constexpr int32_t kUnlocksOpened = 4;  // ... and when entry 9 opened the unlocks page
constexpr int32_t kIdleLimit = -1;     // the start wait's result when the title idled out
constexpr uint32_t kScreensGone = 1;   // the message every task is told at the end
constexpr uint32_t kScreenRecordOffset = 128;
// The ScreenRecord runs to the records page's last cell, +1796.
constexpr uint32_t kSharedDwords = 512, kStackDwords = 64;
// The game's first option record, whose first 16-bit field is the debug
// level.
constexpr uint32_t kOptionsA = 0x9BFA20;
// The music panel's step, and the main menu's result when entry 8 opened
// it; the unlock bits of entries 7 and 8 (a byte; 1 is entry 8).
constexpr uint32_t kMusic = 0xD2774;
constexpr int32_t kMusicOpened = 2;
constexpr uint32_t kUnlockBits = 0x9BFB0C, kMusicUnlocked = 1;

// The screen's elements: their descriptors and the track that holds them
// still, as data past the code at fixed offsets of the program.
constexpr uint32_t kDataOffset = 0x1800;      // past the code, with room for it to grow
constexpr uint32_t kHoldTrack = kDataOffset;  // stop the walk
constexpr uint32_t kEntryDescriptor = kDataOffset + 0x10;  // hidden text
constexpr uint32_t kLabelDescriptor = kDataOffset + 0x40;  // hidden bar sprite
constexpr uint32_t kEmptyDescriptor = kDataOffset + 0x90;  // draws nothing
constexpr uint32_t kRecordsData = kDataOffset + 0xA0;      // the records page's
constexpr uint32_t kLeaveDrumTrack = kRecordsData + kRecordsElementDataSize;
constexpr uint32_t kLeaveDrumTrackSize = 32;
constexpr uint32_t kDataSize = 0xA0 + kRecordsElementDataSize + kLeaveDrumTrackSize;
constexpr uint32_t kTextKind = 1, kSpriteKind = 3, kEmptyKind = 6;
constexpr uint32_t kHidden = 0x10000;
constexpr uint32_t kLogoTexture = 111, kLabelLayer = 4;

// ScreenRecord fields the front end's routines read.
constexpr uint32_t kEntryTexts = 0, kPanels = 44, kTitleElements = 76, kEntryLabels = 92;
constexpr uint32_t kChosenTrack = 136, kCentreTrack = 140, kOtherTrack = 144;
// The options screen's: the menu's title and rows, the pages' 23 item slots,
// the value arrows, the records views' 18 items, the help lines, the
// controller panel, and the tracks of a used item and of a leave item.
constexpr uint32_t kOptionsMenuItems = 172, kOptionsMenuItemCount = 7;
constexpr uint32_t kPageItems = 212, kPageItemCount = 23;
constexpr uint32_t kArrows = 304, kViewItems = 384, kViewItemCount = 18;
constexpr uint32_t kHelpLines = 456, kControllerPanel = 464;
constexpr uint32_t kUsedTrack = 468, kLeaveTrack = 472;
constexpr uint32_t kDrumEntries = 11;

// The drum leaves while a page opened from the main menu is up: each of its
// elements fades out over the page's first frames and then hides, so no
// entry or bar shows under the page. The routines that bring the drum back
// lay it out again, clear the hidden flag and fade it in from there.
constexpr uint32_t kTrackFadeAlpha = 0x8000, kTrackWait = 1, kTrackSetFlags = 0x10000;
constexpr uint32_t kDrumFadeFrames = 10;

void WriteLeaveDrumTrack(ScriptImage& img) {
  img.MoveTo(kLeaveDrumTrack);
  for (uint32_t w : {kTrackFadeAlpha, kDrumFadeFrames, 0u, kTrackWait, kDrumFadeFrames,
                     kTrackSetFlags, kHidden, kTrackStop})
    img.Word(w);
}

// Sends every entry's text and bar on the leaving track.
void LeaveDrum(ScriptImage& img, const Operand& screen) {
  for (uint32_t i = 0; i < kDrumEntries; ++i) {
    ResumeElementOnTrack(img, At(screen, kEntryTexts + 4 * i), kLeaveDrumTrack);
    ResumeElementOnTrack(img, At(screen, kEntryLabels + 4 * i), kLeaveDrumTrack);
  }
}

void WriteElementData(ScriptImage& img) {
  WriteHoldTrack(img, kHoldTrack);
  img.MoveTo(kEntryDescriptor);
  for (uint32_t w : {kTextKind, kHidden, 0u, 0u, 20u, 20u, 0u, 0xFFFFFFFFu, 0u}) img.Word(w);
  img.String("");
  img.MoveTo(kLabelDescriptor);
  const float one = 1.0f;
  uint32_t one_bits;
  std::memcpy(&one_bits, &one, 4);
  for (uint32_t w : {kSpriteKind, kHidden, kLogoTexture, kLabelLayer, 0u, 0u, 0u, 200u << 16, 0u,
                     240u, 20u, 0xFFFFFFFFu, one_bits, 0u, 0u, 0u, 0u})
    img.Word(w);
  img.MoveTo(kEmptyDescriptor);
  img.Word(kEmptyKind);
  img.Word(0);
  WriteRecordsElementData(img, kRecordsData);
  WriteLeaveDrumTrack(img);
}

// Every element the title screen and the main menu use, each kept in its
// ScreenRecord field; the entries and their bars hold still on their
// track until the menu moves them.
void CreateElements(ScriptImage& img, const Operand& screen, const Operand& track) {
  for (uint32_t i = 0; i < kDrumEntries; ++i) {
    CreateElement(img, At(screen, kEntryTexts + 4 * i), kEntryDescriptor, kHoldTrack);
    CreateElement(img, At(screen, kEntryLabels + 4 * i), kLabelDescriptor, kHoldTrack);
  }
  for (uint32_t i = 0; i < 8; ++i)
    CreateElement(img, At(screen, kPanels + 4 * i), kEmptyDescriptor);
  for (uint32_t i = 0; i < 4; ++i)
    CreateElement(img, At(screen, kTitleElements + 4 * i), kEmptyDescriptor);
  const auto items = [&](uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      CreateElement(img, At(screen, first + 4 * i), kEntryDescriptor, kHoldTrack);
  };
  items(kOptionsMenuItems, kOptionsMenuItemCount);
  items(kPageItems, kPageItemCount);
  items(kArrows, 2);
  items(kViewItems, kViewItemCount);
  items(kHelpLines, 2);
  CreateElement(img, At(screen, kControllerPanel), kEmptyDescriptor);
  CreateRecordsElements(img, screen, kRecordsData, kHoldTrack);
  // The tracks the menus hand out are addresses.
  for (uint32_t field : {kChosenTrack, kCentreTrack, kOtherTrack, kUsedTrack, kLeaveTrack}) {
    ImageAddress(img, track, kHoldTrack);
    img.Op(kWordFamily, kAssign, At(screen, field), track);
  }
}

}  // namespace

Bytes FrontEndScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  WriteElementData(img);
  img.MoveTo(0);
  img.Header(1, kSharedDwords, kStackDwords);
  ClearSharedArea(img);
  // r8 keeps the main menu's answer while the drum leaves.
  const Operand screen = R(5), result = R(6), track = R(7), opened = R(8);
  img.Op(kWordFamily, kAssign, screen, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAdd, screen, Imm(kScreenRecordOffset));
  CreateElements(img, screen, track);
  img.Op(kUiFamily, kTitleStart, screen, result);

  const Label intro = img.Here(), start = img.NewLabel();
  img.Op(kUiFamily, kLegend, screen, result);
  img.Op(kUiFamily, kIntroStep, screen, result);
  img.Imm16(kCoreFamily, kWait, 1);
  Branch(img, start, intro);

  img.Bind(start);
  const Label again = img.Here(), menu = img.NewLabel(), leave = img.NewLabel(),
              waiting = img.NewLabel();
  // The set-up can end the mode under the screens: a port's press in a mode
  // whose join reaction quits ends the set-up, which sets the leave word, and
  // the mode's files go with the mode. Each loop of the screens looks at the
  // word first and leaves with the mode, as the loop of the screens itself
  // does, instead of running on into the next mode from released files.
  const auto leave_with_the_mode = [&] {
    const Label stay = img.NewLabel();
    Compare(img, At(Block(kOptionsA), game::modes::kLeaveWord - kOptionsA), -1);
    Branch(img, leave, stay);
    img.Bind(stay);
  };
  leave_with_the_mode();
  img.Op(kUiFamily, kLegend, screen, result);
  img.Op(kUiFamily, kStartWait, screen, result);
  img.Imm16(kCoreFamily, kWait, 1);
  Branch(img, menu, waiting);
  // The idle limit (-1) has chosen the attract sequence: leave for it.
  img.Bind(waiting);
  Compare(img, R(kTestRegister), kIdleLimit);
  Branch(img, leave, again);

  img.Bind(menu);
  const Label step = img.Here(), chosen = img.NewLabel(), options = img.NewLabel(),
              other = img.NewLabel(), unlocks = img.NewLabel();
  leave_with_the_mode();
  // A run of its own may ask for the debug level, which the main menu's
  // held-button route needs: the game starts it at 0 and a loaded save
  // clears it again, so the menu sets it on every frame.
  if (Chosen().debug_level != 0)
    img.Op(kInt32Family, kOr, Block(kOptionsA), Imm(static_cast<uint16_t>(Chosen().debug_level)));
  if (Chosen().music_unlocked)
    img.Op(kInt32Family, kOr, At(Block(kOptionsA), kUnlockBits - kOptionsA), Imm(kMusicUnlocked));
  if (Chosen().viewer_options)
    img.Op(kInt32Family, kOr, At(Block(kOptionsA), kViewerMarksOption - kOptionsA),
           Imm(kViewerMarksBit));
  img.Op(kUiFamily, kLegend, screen, result);
  img.Op(kUiFamily, kMainMenu, screen, result);
  img.Imm16(kCoreFamily, kWait, 1);
  Branch(img, leave, chosen);
  // A page opened from the menu: the drum leaves, then that page runs.
  img.Bind(chosen);
  const Label drum_leaves = img.NewLabel(), music = img.NewLabel();
  img.Op(kWordFamily, kAssign, opened, R(kTestRegister));
  const auto when_opened = [&](int32_t answer, Label then, Label otherwise) {
    Compare(img, opened, answer);
    Branch(img, then, otherwise);
  };
  const Label not_options = img.NewLabel(), not_unlocks = img.NewLabel();
  when_opened(kOptionsOpened, drum_leaves, not_options);
  img.Bind(not_options);
  when_opened(kUnlocksOpened, drum_leaves, not_unlocks);
  img.Bind(not_unlocks);
  when_opened(kMusicOpened, drum_leaves, step);
  img.Bind(drum_leaves);
  LeaveDrum(img, screen);
  when_opened(kOptionsOpened, options, other);
  img.Bind(other);
  when_opened(kUnlocksOpened, unlocks, music);

  img.Bind(music);
  leave_with_the_mode();
  img.Op(kUiFamily, kLegend, screen, result);
  img.Op(kUiFamily, kMusic, screen, result);
  img.Imm16(kCoreFamily, kWait, 1);
  Branch(img, step, music);

  img.Bind(unlocks);
  leave_with_the_mode();
  img.Op(kUiFamily, kLegend, screen, result);
  img.Op(kUiFamily, kUnlocks, screen, result);
  img.Imm16(kCoreFamily, kWait, 1);
  Branch(img, step, unlocks);

  img.Bind(options);
  leave_with_the_mode();
  img.Op(kUiFamily, kLegend, screen, result);
  img.Op(kUiFamily, kOptions, screen, result);
  img.Imm16(kCoreFamily, kWait, 1);
  Branch(img, step, options);

  img.Bind(leave);
  img.Op(kUiFamily, kLeave, screen, result);
  // The mode ends after this frame. As the front end's own loop does at its
  // end, every task is told (message 1) that the screens are gone: the
  // elements end, and so does this program, which would otherwise live on
  // into the match.
  img.Op(kProgramFamily, kBroadcast, Imm(kScreensGone));
  img.Op(kThreadFamily, kEndThread);
  img.Finish();
  CheckCodeEndsBefore(img, kDataOffset, "the front end's code");
  return AssembledProgram(kDataOffset + kDataSize);
}

}  // namespace title
