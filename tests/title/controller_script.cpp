// The controller settings' script program (started by the options menu's
// controller entry). Its one thread keeps the PortMenuRecord in the shared
// area, past the ControlBlock the core family's waits count in:
//
//   clear the shared area
//   r5 := shared area + 128                      the PortMenuRecord
//   create the page's elements into it
//   reset (r5)
//   frame:  step (r5) -> r21; wait a frame
//           while r21 != 0: frame
//   UI page 1 (the options menu comes back), end

#include "tests/harness/script_builder.h"
#include "tests/title/menus.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kUiFamily = 0xD1C10;
constexpr uint32_t kReset = 0xD2CC6, kStep = 0xD2D12, kPageOne = 0xD2D96;
constexpr uint32_t kSharedDwords = 256, kStackDwords = 64;
constexpr uint32_t kRecordOffset = 128;

// PortMenuRecord: the title and both columns' rows (+0..+100), the labels
// and marks (+104..+212), both ports' value arrows and help lines
// (+216..+244), the port indicators, and the tracks of a used item and of
// the leave item.
constexpr uint32_t kTextElements = 0, kTextElementCount = 62;
constexpr uint32_t kIndicators = 248, kUsedTrack = 256, kLeaveTrack = 260;

// Element data past the code: the hold track, a hidden text, an empty one.
constexpr uint32_t kDataOffset = 0x1000;
constexpr uint32_t kHoldTrack = kDataOffset;
constexpr uint32_t kTextDescriptor = kDataOffset + 0x10, kEmptyDescriptor = kDataOffset + 0x40;
constexpr uint32_t kDataSize = 0x50;
constexpr uint32_t kTextKind = 1, kEmptyKind = 6, kHidden = 0x10000;

}  // namespace

Bytes ControllerScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  WriteHoldTrack(img, kHoldTrack);
  img.MoveTo(kTextDescriptor);
  for (uint32_t w : {kTextKind, kHidden, 0u, 0u, 20u, 20u, 0u, 0xFFFFFFFFu, 0u}) img.Word(w);
  img.String("");
  img.MoveTo(kEmptyDescriptor);
  img.Word(kEmptyKind);
  img.Word(0);

  img.MoveTo(0);
  img.Header(1, kSharedDwords, kStackDwords);
  ClearSharedArea(img);
  const Operand record = R(5), result = R(6), track = R(7);
  img.Op(kWordFamily, kAssign, record, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAdd, record, Imm(kRecordOffset));
  for (uint32_t i = 0; i < kTextElementCount; ++i)
    CreateElement(img, At(record, kTextElements + 4 * i), kTextDescriptor, kHoldTrack);
  for (uint32_t p = 0; p < 2; ++p)
    CreateElement(img, At(record, kIndicators + 4 * p), kEmptyDescriptor);
  for (uint32_t field : {kUsedTrack, kLeaveTrack}) {
    ImageAddress(img, track, kHoldTrack);
    img.Op(kWordFamily, kAssign, At(record, field), track);
  }
  img.Op(kUiFamily, kReset, record, result);

  const Label frame = img.Here(), done = img.NewLabel();
  img.Op(kUiFamily, kStep, record, result);
  img.Imm16(kCoreFamily, kWait, 1);
  Branch(img, done, frame);

  img.Bind(done);
  img.Op(kUiFamily, kPageOne, result, result);
  img.Op(kThreadFamily, kEndThread);
  img.Finish();
  CheckCodeEndsBefore(img, kDataOffset, "the controller program's code");
  return AssembledProgram(kDataOffset + kDataSize);
}

}  // namespace title
