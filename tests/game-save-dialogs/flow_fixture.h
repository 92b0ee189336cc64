// The top-level flows over the scripted unit: the real GameHeap, task
// manager, wrappers and step groups; fakes for the frame services (which
// script the pad word), the message screen (which records every message
// with its frame) and the neighbours' unit-operation and error-screen
// groups (which record where the flow entered them and then end it).
#pragma once

#include <cstdint>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/save_dialogs/flows.h"
#include "game/save_dialogs/save_block.h"
#include "tests/game-save-dialogs/storage_fake.h"

namespace save_dialogs_test {

struct ShownMessage {
  int frame;
  uint32_t id, flags;
  uint32_t dialog_flags;  // as the message was shown
};
// What the GameHeap holds: its used blocks and its largest free room.
struct HeapState {
  uint32_t used, largest;
  bool operator==(const HeapState&) const = default;
};
// Where a flow entered an error-screen group.
struct ErrorEntry {
  uint32_t step, message;
  int16_t timer;
};

struct FlowWorld {
  std::vector<ShownMessage> shown;
  std::vector<ErrorEntry> errors;
  int frame = 0;
  uint32_t pad = 0;
  int unit_operations = 0;
  static FlowWorld& Get();
};

class FlowTest : public SaveDialogsTest {
 protected:
  void SetUp() override;

  // A fresh unit holding the game's save, fresh fakes and dialog globals;
  // the heap is left as it is.
  void ResetWorld();

  FlowWorld& world() { return FlowWorld::Get(); }
  int Shown(uint32_t id) const;
  // The messages of one frame, in order.
  std::vector<uint32_t> ShownIn(int frame) const;
  int FirstFrameOf(uint32_t id) const;

  // Runs the task whose data `data` is, one run of every task a frame, until
  // it is gone; returns the frames it ran.
  int RunTask(uint32_t data, int limit = 5000);
  HeapState Heap();
  void FillImage(uint8_t seed);
  std::vector<uint8_t> Image();
  // After any flow: nothing held, the loader and dialog flags settled.
  void ExpectSettled(const HeapState& before);

  HeapState heap_{};
};

}  // namespace save_dialogs_test
