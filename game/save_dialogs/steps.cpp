/*
 * Gives the step groups their common operations on guest memory and on storage unit 0. State,
 * timer and retries live in the flow record and the message id in a separate guest word, so Steps
 * objects built over the same addresses continue each other's work. Buffers are reached through
 * global words that Allocate fills and Release empties. BuildBlock needs both of its buffers
 * allocated beforehand.
 */
#include "game/save_dialogs/steps.h"

#include <cstring>

#include "game/heap/game_heap.h"
#include "game/match_setup/save_image.h"
#include "game/render_device/locals.h"
#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_storage/save_storage.h"
#include "runtime/cpu/guest_call.h"

namespace game::save_dialogs {

// The first word is cleared beforehand, so a query that writes nothing gives 0. The second output
// word is not used.
uint32_t FreeBlocks(X86Context& ctx, uint32_t unit) {
  render_device::Locals out(ctx, 8);
  guest::Write32(out.at(), 0);
  guest::Call(ctx, sub_000344A0, {unit, out.at(), out.at(4)});
  return guest::Read32(out.at());
}

void Steps::Show(uint32_t id, uint32_t flags) {
  guest::Call(ctx_, sub_000BA990, {0, id, flags});
}

bool Steps::UnitMissing() {
  return UnitCall(unit::kMissing, {0}) != 0;
}

void Steps::PollWait() {
  UnitCall(unit::kPoll, {0});
  UnitCall(unit::kWaitPending, {0});
}

uint32_t Steps::UnitCall(X86Function routine, std::initializer_list<uint32_t> args) {
  return guest::Call(ctx_, routine, args);
}

uint32_t Steps::Status() {
  return UnitCall(unit::kStatus, {0});
}

uint32_t Steps::SaveSize() {
  return UnitCall(unit::kValue, {0});
}

// The global is overwritten even when the heap answers 0, so a block it already holds must be
// released first or its address is lost.
uint32_t Steps::Allocate(uint32_t global, uint32_t size) {
  const uint32_t block = guest::Call(ctx_, sub_00079FF0, {heap::kGameHeap, size});
  guest::Write32(global, block);
  if (block != 0) guest::Fill(block, 0, size);
  return block;
}

// The global is cleared before the free, so a repeated call finds 0 and does nothing.
void Steps::Release(uint32_t global) {
  const uint32_t block = guest::Read32(global);
  if (block == 0) return;
  guest::Write32(global, 0);
  guest::Call(ctx_, sub_00079FA0, {heap::kGameHeap, block});
}

// `work` must hold kSaveImageBytes and `buffer` must hold `size`. The sum is written last, over
// the bytes before its own offset, because the copy fills the whole buffer, including the sum's
// place.
void Steps::BuildBlock(uint32_t buffer, uint32_t work, uint32_t size) {
  guest::Fill(buffer, 0, size);
  guest::Call(ctx_, sub_0003BB20);
  std::memmove(guest::Host(work), guest::Host(kSaveImage), kSaveImageBytes);
  std::memmove(guest::Host(buffer), guest::Host(work), size);
  // The stored sum is the one the game's checksum routine gives.
  const uint32_t at = SumOffset(size);
  guest::Write32(buffer + at, guest::Call(ctx_, sub_000BA4D0, {buffer, at}));
}

void Steps::Stamp() {
  const uint32_t unit_record = UnitCall(unit::kRecord, {0});
  guest::Write32(kUnitStamp, guest::Read32(unit_record + 0x24));
}

int32_t Steps::State() const {
  return static_cast<int32_t>(guest::Read32(rec_ + record::kState));
}
void Steps::SetState(uint32_t state) {
  guest::Write32(rec_ + record::kState, state);
}
int16_t Steps::Timer() const {
  return static_cast<int16_t>(guest::Read16(rec_ + record::kTimer));
}
void Steps::SetTimer(int16_t t) {
  guest::Write16(rec_ + record::kTimer, static_cast<uint16_t>(t));
}
// From 120 the 120th call answers true. A timer at 0 answers true without being lowered further.
bool Steps::CountDown() {
  if (Timer() == 0) return true;
  SetTimer(Timer() - 1);
  return Timer() < 1;
}
int32_t Steps::Retries() const {
  return static_cast<int32_t>(guest::Read32(rec_ + record::kRetries));
}
void Steps::SetRetries(int32_t n) {
  guest::Write32(rec_ + record::kRetries, static_cast<uint32_t>(n));
}
void Steps::SetMessage(uint32_t id) {
  guest::Write32(message_, id);
}
uint32_t Steps::Message() const {
  return guest::Read32(message_);
}
void Steps::SetLoaderSaving() {
  guest::Write32(kLoaderFlags, guest::Read32(kLoaderFlags) | kLoaderSaving);
}

}  // namespace game::save_dialogs
