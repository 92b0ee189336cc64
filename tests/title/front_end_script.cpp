// Thread 1 of the front end keeps its ScreenRecord in the shared area, past
// the ControlBlock that the core family's waits count in:
//
//   r5 := shared area + 128                      the ScreenRecord
//   title start (r5)
//   intro:  legend (r5); intro step (r5) -> r21; wait a frame
//           while r21 != 0: intro
//   start:  legend (r5); start wait (r5) -> r21; wait a frame
//           while r21 != 0: start
//   menu:   legend (r5); main menu (r5) -> r21; wait a frame
//           while r21 != 0: menu
//   leave the front end
//
// Without a press the start wait runs until its idle limit and then keeps
// answering -1, so the title screen stays up. The main menu answers 0 once
// the set-up has begun a match (it has then chosen the match's main-loop
// mode) or the held-button route chose another program.
#include "tests/title/front_end_script.h"

#include <stdexcept>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/script_builder.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kUiFamily = 0xD1C10;
constexpr uint32_t kTitleStart = 0xD262A, kIntroStep = 0xD266C, kStartWait = 0xD26AE;
constexpr uint32_t kMainMenu = 0xD26F0, kLegend = 0xD27F8, kLeave = 0xD283A;
constexpr uint32_t kAssign = 0xC85C7, kAdd = 0xC84EE;         // word family: A := B, A += B
constexpr uint32_t kBranchOnZero = 0xD9AC9, kWait = 0xDA2F2;  // core family
constexpr uint32_t kSharedArea = 20;                          // bank-0 register
constexpr uint32_t kScreenRecordOffset = 128;
constexpr uint32_t kSharedDwords = 256, kStackDwords = 64;

// Guest memory to assemble programs in before they become file bytes.
constexpr uint32_t kAssembly = 0x20000000, kAssemblySize = 0x10000;

Tables& ScriptTables() {
  static Tables s_tables;
  return s_tables;
}

}  // namespace

Bytes FrontEndScript() {
  if (!mem::IsCommitted(kAssembly) && !mem::ReserveImage(kAssembly, kAssemblySize))
    throw std::runtime_error("no guest memory to assemble scripts in");
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, kSharedDwords, kStackDwords);
  const Operand screen = R(5), result = R(6);
  img.Op(kWordFamily, kAssign, screen, Global(kSharedArea));
  img.Op(kWordFamily, kAdd, screen, Imm(kScreenRecordOffset));
  img.Op(kUiFamily, kTitleStart, screen, result);

  const Label intro = img.Here(), start = img.NewLabel();
  img.Op(kUiFamily, kLegend, screen, result);
  img.Op(kUiFamily, kIntroStep, screen, result);
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kCoreFamily, kBranchOnZero);
  img.Target(start);
  img.Target(intro);

  img.Bind(start);
  const Label again = img.Here(), menu = img.NewLabel(), leave = img.NewLabel();
  img.Op(kUiFamily, kLegend, screen, result);
  img.Op(kUiFamily, kStartWait, screen, result);
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kCoreFamily, kBranchOnZero);
  img.Target(menu);
  img.Target(again);

  img.Bind(menu);
  const Label step = img.Here();
  img.Op(kUiFamily, kLegend, screen, result);
  img.Op(kUiFamily, kMainMenu, screen, result);
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kCoreFamily, kBranchOnZero);
  img.Target(leave);
  img.Target(step);

  img.Bind(leave);
  img.Op(kUiFamily, kLeave, screen, result);
  img.Finish();
  const uint32_t size = img.Cursor() - kAssembly;
  return Bytes(guest::Host(kAssembly), guest::Host(kAssembly) + size);
}

}  // namespace title
