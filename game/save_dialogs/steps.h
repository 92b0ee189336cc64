// What the step groups of the save-data flows share: the flow record, the
// group results, and the small moves every step makes (messages, the unit
// check, the group buffers, building a block).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/files/loader_flags.h"
#include "runtime/cpu/context.h"

namespace game::save_dialogs {

// SaveFlowRecord (56 bytes).
namespace record {
constexpr uint32_t kState = 0, kMode = 4, kTimer = 8, kRetries = 0x18, kNoSave = 0x20,
                   kMessage = 0x24;
}  // namespace record
constexpr uint32_t kRecordBytes = 56;

// States of every flow.
constexpr uint32_t kClosingState = 0xF0;

// Results of a step group.
namespace result {
constexpr uint32_t kWorking = 0, kMissing = 1, kShow = 2, kLoadFailed = 14, kFailed = 16;
constexpr uint32_t kRestart = 0xFFFFFFFF, kDone = 0xFFFFFFFE;
}  // namespace result

constexpr uint32_t kLoaderFlags = game::files::kLoaderFlags;
constexpr uint32_t kLoaderSaving = 4;
constexpr uint32_t kQuickNotices = 0x10;
constexpr uint32_t kOverwriteConfirmed = 0x8;
constexpr uint32_t kTransferTries = 600;
constexpr uint32_t kSaveImage = 0x9C1FA0;

// The free block count of `unit` (the word the free-space query leaves).
uint32_t FreeBlocks(X86Context& ctx, uint32_t unit);

class Steps {
 public:
  Steps(X86Context& ctx, uint32_t rec, uint32_t message)
      : ctx_(ctx), rec_(rec), message_(message) {}

  void Show(uint32_t id, uint32_t flags = 8);
  void ShowPair(uint32_t id) {
    Show(id);
    Show(22, 0);
  }
  bool UnitMissing();
  void PollWait();
  uint32_t UnitCall(X86Function routine, std::initializer_list<uint32_t> args);
  uint32_t Status();
  uint32_t SaveSize();

  // The group buffer held in `global`, `size` bytes, zero-filled; 0 when
  // the heap has no room.
  uint32_t Allocate(uint32_t global, uint32_t size);
  // Frees the buffer `global` holds, if it holds one, and clears it.
  void Release(uint32_t global);

  // Snapshots the SaveImage into `work` and seals `size` bytes of it into
  // `buffer`.
  void BuildBlock(uint32_t buffer, uint32_t work, uint32_t size);
  void Stamp();

  int32_t State() const;
  void SetState(uint32_t state);
  void AddState(int32_t n) { SetState(State() + n); }
  int16_t Timer() const;
  void SetTimer(int16_t t);
  // Counts a notice down; true once it has ended.
  bool CountDown();
  int32_t Retries() const;
  void SetRetries(int32_t n);
  void SetMessage(uint32_t id);
  uint32_t Message() const;

  void SetLoaderSaving();

  X86Context& ctx() { return ctx_; }
  uint32_t record() const { return rec_; }
  uint32_t message_word() const { return message_; }

 private:
  X86Context& ctx_;
  uint32_t rec_, message_;
};

}  // namespace game::save_dialogs

// What the flows and the error screens share.
namespace game::save_dialogs {

constexpr uint32_t kFreeState = 0xF1;

// True when the pad word confirms.
bool Confirmed();
// Shows the selector of a question (`yes_id` while the answer is 1, the
// next id while it is 0) and takes the pad's answer into the record.
void Select(Steps& s, uint32_t yes_id);

void ClearLoaderSaving();
// The closing step's wait for an operation the unit still has pending.
void SettlePending(Steps& s);

// A frame-loop flow's frames: each runs the loader step and the pad update,
// one step of the flow, then draws and presents a whole frame. `step`
// answers false once the flow has freed its record, which ends the loop.
void BeginFrame(X86Context& ctx);
void EndFrame(X86Context& ctx);
template <class Step>
void RunFrames(X86Context& ctx, Step&& step) {
  for (bool going = true; going;) {
    BeginFrame(ctx);
    going = step();
    EndFrame(ctx);
  }
}

}  // namespace game::save_dialogs
