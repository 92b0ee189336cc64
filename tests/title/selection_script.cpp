// The selection program has one thread. Its SelectionScreenRecord lies in
// the shared area, past the ControlBlock the core family's waits count in:
//
//   clear the shared area
//   r5 := shared area + 128                      the SelectionScreenRecord
//   in the ring mode: the ring screen (ring_script.cpp), with its view
//   record after r5's
//   set up (r5)
//   frame:  step (r5) -> r21; r7 := r21; draw (r5); r21 := r7; wait a frame
//           r21 > 0: frame (still choosing)
//           r21 = 0: ask the set-up to go on (request 3), end the thread
//           r21 < 0: cancelled: end the set-up (request 4), end the thread
//
// The set-up's phase machine runs on the request only once few enough
// tasks are left, so the thread ends right after asking: the program is
// then torn down on its next frame.
#include "tests/title/selection_script.h"

#include "tests/harness/script_builder.h"
#include "tests/title/choices.h"
#include "tests/title/ring_script.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kScreenSetUp = 0xD367F, kScreenStep = 0xD36BD, kScreenDraw = 0xD36FB;
constexpr uint32_t kThreeWay = 0xD9AFC;  // core family

constexpr uint32_t kSharedDwords = 256, kStackDwords = 64;
constexpr uint32_t kRecordOffset = 128;  // 424 bytes, inside the shared area

// Set-up requests: 3 runs the phase machine, 4 ends the set-up.
constexpr uint32_t kGoOn = 3, kEndSetUp = 4;

// In the title's ring mode the ring screen runs instead; its element data
// lies past the code.
constexpr uint32_t kSetupMode = 0x9C18F0, kRingDataOffset = 0x3000;

}  // namespace

Bytes SelectionScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  const uint32_t ring_data = WriteRingElementData(img, kRingDataOffset);
  img.MoveTo(0);
  img.Header(1, kSharedDwords, kStackDwords);
  ClearSharedArea(img);
  const Operand record = R(5), unused = R(6), result = R(7);
  img.Op(kWordFamily, kAssign, record, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAdd, record, Imm(kRecordOffset));
  const Label ring = img.NewLabel(), columns = img.NewLabel();
  img.Op(kWordFamily, kAssign, result, Imm(kSetupMode));
  Compare(img, Disp(result, 0), static_cast<int32_t>(kRingMode));
  Branch(img, ring, columns);
  img.Bind(columns);
  img.Op(kSetupFamily, kScreenSetUp, record, unused);

  const Label frame = img.Here(), done = img.NewLabel(), cancelled = img.NewLabel();
  img.Op(kSetupFamily, kScreenStep, record, unused);
  img.Op(kWordFamily, kAssign, result, R(kTestRegister));
  // Drawing answers 1 in r21: the step's answer is kept across it.
  img.Op(kSetupFamily, kScreenDraw, record, unused);
  img.Op(kWordFamily, kAssign, R(kTestRegister), result);
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kCoreFamily, kThreeWay);
  img.Target(frame);
  img.Target(done);
  img.Target(cancelled);

  img.Bind(done);
  img.Op(kSetupFamily, kPostRequest, Imm(kGoOn));
  img.Op(kThreadFamily, kEndThread);

  img.Bind(cancelled);
  img.Op(kSetupFamily, kPostRequest, Imm(kEndSetUp));
  img.Op(kThreadFamily, kEndThread);

  RingScreen(img, ring, record, unused, kGoOn, kEndSetUp);
  img.Finish();
  CheckCodeEndsBefore(img, kRingDataOffset, "the selection program's code");
  return AssembledProgram(kRingDataOffset + ring_data);
}

}  // namespace title
