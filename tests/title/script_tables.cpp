/*
 * Emits the command sequences that script programs have in common, such as comparisons, branches,
 * waits, exit handlers and screen elements, into a script image laid out in guest memory at
 * kAssembly. PrepareAssembly has to come before an image is built there, and AssembledProgram
 * copies the bytes out once the image is finished. The helpers run while a program is assembled,
 * whereas the commands they emit act when the script runs. Compare leaves its result in
 * kTestRegister for the Branch after it, so nothing that changes that register may be emitted
 * between them.
 */
#include "tests/title/script_tables.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/match_setup/setup_block.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"

namespace title {

scriptbuild::Tables& ScriptTables() {
  static scriptbuild::Tables s_tables;
  return s_tables;
}

// Memory that is already committed is kept, so one program after another can be assembled in the
// same place.
void PrepareAssembly() {
  if (!mem::IsCommitted(kAssembly) && !mem::ReserveImage(kAssembly, kAssemblySize))
    throw std::runtime_error("no guest memory to assemble scripts in");
}

// `size` is the caller's fixed program size, not the length of the emitted code. The result is a
// copy, so it outlives the next use of the assembly memory.
Bytes AssembledProgram(uint32_t size) {
  if (size > kAssemblySize)
    throw std::runtime_error("a script program outgrew its assembly memory");
  return Bytes(guest::Host(kAssembly), guest::Host(kAssembly) + size);
}

// Call this while the cursor still stands at the end of the code, before moving it to the data.
// Code may end exactly where the data starts: with data at 0x300, a cursor at +0x300 passes and
// one at +0x304 throws.
void CheckCodeEndsBefore(const scriptbuild::ScriptImage& img, uint32_t data_offset,
                         const char* code) {
  if (img.Cursor() > kAssembly + data_offset) {
    char where[80];
    std::snprintf(where, sizeof where, " (it ends at +0x%X, its data starts at +0x%X)",
                  img.Cursor() - kAssembly, data_offset);
    throw std::runtime_error(std::string(code) + " runs into its element data" + where);
  }
}

scriptbuild::Operand At(const scriptbuild::Operand& base, uint32_t offset) {
  return scriptbuild::Disp(base, static_cast<int32_t>(offset));
}

// Subtracts by adding the negated constant, so the test register ends at zero exactly when the two
// are equal: 5 against 5 gives 0, 3 against 5 gives 0xFFFFFFFE.
void Compare(scriptbuild::ScriptImage& img, const scriptbuild::Operand& value, int32_t constant) {
  img.Op(scriptbuild::kWordFamily, kAssign, scriptbuild::R(kTestRegister), value);
  img.Op(scriptbuild::kWordFamily, kAdd, scriptbuild::R(kTestRegister),
         scriptbuild::Imm(static_cast<uint32_t>(-constant)));
}

void ImageAddress(scriptbuild::ScriptImage& img, const scriptbuild::Operand& target,
                  uint32_t offset) {
  img.Op(scriptbuild::kWordFamily, kAssign, target, scriptbuild::Global(kImageBaseRegister));
  img.Op(scriptbuild::kWordFamily, kAdd, target, scriptbuild::Imm(offset));
}

// Neither way falls through: even the command right after the branch needs a label bound to it.
// The zero target comes first.
void Branch(scriptbuild::ScriptImage& img, scriptbuild::Label if_zero,
            scriptbuild::Label otherwise) {
  img.Op(scriptbuild::kCoreFamily, kBranchOnZero);
  img.Target(if_zero);
  img.Target(otherwise);
}

// With both targets the same, the tested value does not matter.
void Jump(scriptbuild::ScriptImage& img, scriptbuild::Label target) {
  Branch(img, target, target);
}

// The first value of each pair takes the low half, and an odd count is padded with a zero: {1, -2,
// 3} becomes 0xFFFE0001, 0x00000003. Going through uint16_t keeps a negative value's sign bits out
// of its neighbour.
void Halves(scriptbuild::ScriptImage& img, std::initializer_list<int16_t> values) {
  std::vector<uint16_t> v(values.begin(), values.end());
  if (v.size() % 2) v.push_back(0);
  for (size_t i = 0; i < v.size(); i += 2) img.Word(v[i] | static_cast<uint32_t>(v[i + 1]) << 16);
}

void RawCommand(scriptbuild::ScriptImage& img, uint32_t family, uint32_t body, uint8_t byte2,
                uint8_t byte3, std::initializer_list<int16_t> values) {
  scriptbuild::Tables& tables = ScriptTables();
  img.Raw(tables.Op(family), tables.SubOp(family, body), byte2, byte3);
  Halves(img, values);
}

// The stack grows downwards: the register is lowered first, or the store would overwrite the word
// now on top.
void PushWord(scriptbuild::ScriptImage& img, uint32_t value) {
  constexpr uint32_t kStackRegister = 23;
  img.Op(scriptbuild::kWordFamily, kAdd, scriptbuild::R(kStackRegister),
         scriptbuild::Imm(static_cast<uint32_t>(-4)));
  img.Op(scriptbuild::kWordFamily, kAssign, At(scriptbuild::R(kStackRegister), 0),
         scriptbuild::Imm(value));
}

void ClearSharedArea(scriptbuild::ScriptImage& img) {
  constexpr uint32_t kClearSharedArea = 0xC551E;  // thread family
  img.Op(scriptbuild::kThreadFamily, kClearSharedArea);
}

// The handler's commands are emitted in line and jumped over, then their address is registered.
// The thread's end is added here, so `handler` need not emit it.
void OnExit(scriptbuild::ScriptImage& img, const std::function<void()>& handler) {
  // Bank 0's handler registers: the enable bits (the exit handler's bit)
  // and the handler's address.
  constexpr uint32_t kHandlerEnable = 4, kHandlerAddress = 5, kOnExit = 0x200;
  const scriptbuild::Label go_on = img.NewLabel();
  Jump(img, go_on);
  const uint32_t at = img.Cursor() - kAssembly;
  handler();
  img.Op(scriptbuild::kThreadFamily, kEndThread);
  img.Bind(go_on);
  // The address is set before the enable bit, so the handler is not enabled without one. The
  // enable word is assigned whole, which replaces bits set earlier.
  ImageAddress(img, scriptbuild::Global(kHandlerAddress), at);
  img.Op(scriptbuild::kWordFamily, kAssign, scriptbuild::Global(kHandlerEnable),
         scriptbuild::Imm(kOnExit));
}

namespace {
// The element family: create from a descriptor, restart on a track, clear
// flags, end.
constexpr uint32_t kUiAnimFamily = 0xD17F0, kCreateElement = 0xD180F, kRestartTrack = 0xD1865,
                   kEndTask = 0xD18EE, kClearFlags = 0xD1A7C;
constexpr uint32_t kFlagsField = 0;         // the selector of the element's flags, +4
constexpr uint32_t kTrackStopped = 0x8000;  // the flag a stop word sets
}  // namespace

// Leaves the cursor just after the track, not back at the code.
void WriteHoldTrack(scriptbuild::ScriptImage& img, uint32_t offset) {
  img.MoveTo(offset);
  img.Word(kTrackStop);
}

void CreateElement(scriptbuild::ScriptImage& img, const scriptbuild::Operand& slot,
                   uint32_t descriptor, uint32_t hold_track) {
  img.Op(kUiAnimFamily, kCreateElement, slot, scriptbuild::Imm(0));
  img.Word(descriptor);
  // Zero stands for no hold track, so a track cannot lie at offset 0.
  if (hold_track == 0) return;
  img.Op(kUiAnimFamily, kRestartTrack, slot, scriptbuild::Imm(0));
  img.Word(hold_track);
}

void ResumeElementOnTrack(scriptbuild::ScriptImage& img, const scriptbuild::Operand& slot,
                          uint32_t track) {
  img.Op(kUiAnimFamily, kRestartTrack, slot, scriptbuild::Imm(0));
  img.Word(track);
  // The stop word of a hold track has set this flag, so it is cleared as well as the track being
  // changed.
  img.Op(kUiAnimFamily, kClearFlags, slot, scriptbuild::Imm(kTrackStopped));
  img.Word(kFlagsField);
}

void EndElement(scriptbuild::ScriptImage& img, const scriptbuild::Operand& slot) {
  img.Op(kUiAnimFamily, kEndTask, slot);
}

void WaitForFiles(scriptbuild::ScriptImage& img) {
  // The file family: the number of file cache requests still being read,
  // and the release of every request in the queue.
  constexpr uint32_t kFileFamily = 0xC9F90, kPendingLoads = 0xCA4AC, kReleaseRequests = 0xCA4C5;
  const scriptbuild::Label ready = img.NewLabel(), reading = img.NewLabel();
  const scriptbuild::Label wait = img.Here();
  img.Op(kFileFamily, kPendingLoads);
  Branch(img, ready, reading);
  img.Bind(reading);
  img.Imm16(scriptbuild::kCoreFamily, kWait, 1);
  Jump(img, wait);
  // Reached only once the count is zero, since the release takes every request.
  img.Bind(ready);
  // The round's loader asks for its files and never collects them: a
  // finished request stays in the queue, and a later request for the same
  // name (the same stage two matches on, after its file has left the
  // cache) would be answered from it without the file being read again.
  img.Op(kFileFamily, kReleaseRequests);
}

// Both bodies are emitted whatever the stage; the script chooses between them when it runs.
// Overwrites the test register.
void OnStage(scriptbuild::ScriptImage& img, int32_t scene, const std::function<void()>& body,
             const std::function<void()>& otherwise) {
  constexpr uint32_t kScene = match_setup::kSceneSelection - match_setup::kBlock;
  const scriptbuild::Label here = img.NewLabel(), elsewhere = img.NewLabel(), done = img.NewLabel();
  Compare(img, At(scriptbuild::Block(match_setup::kBlock), kScene), scene);
  Branch(img, here, elsewhere);
  img.Bind(here);
  body();
  // Without an `otherwise`, both labels fall at the same place and no jump is needed.
  if (otherwise) Jump(img, done);
  img.Bind(elsewhere);
  if (otherwise) otherwise();
  img.Bind(done);
}

}  // namespace title
