// The flows' world: the scripted unit, the real GameHeap, the image tables
// the flows and their step groups switch on, a recorder of every message
// shown (frame by frame) and a frame whose pad word a test scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/steps.h"
#include "tests/game-save-dialogs/storage_fake.h"

namespace save_dialogs_test {

// What the fakes of the message screen and the frame saw.
struct FrameLog {
  // The messages (id, flags) of each frame; the last one is still open.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> frames{{}};
  int layer_setups = 0, mode_starts = 0, layer_teardowns = 0, loader_steps = 0;
  // The pad word of frame n (from 0).
  std::function<uint32_t(int)> pad = [](int) { return 0u; };
  int Frames() const { return static_cast<int>(frames.size()) - 1; }

  static FrameLog& Get() {
    static FrameLog s;
    return s;
  }
};

// The launches the storage-management button asked for.
struct Launch {
  uint32_t path, words[4];
};
std::vector<Launch>& Launches();

class FlowTest : public SaveDialogsTest {
 protected:
  void SetUp() override;
  // The switches of the flows, their groups and the wrappers, every step to
  // the body its name says.
  static void WriteImageTables();

  // The GameHeap over `bytes` of scratch memory.
  void InitHeap(uint32_t bytes);
  uint32_t FreeHeap();
  // A record for a step group, zeroed, its message word at +0x24.
  uint32_t NewRecord();
  uint32_t Message(uint32_t rec) { return rec + game::save_dialogs::record::kMessage; }

  // The unit holds the SaveImage of `seed` in a sealed block.
  void StoreSave(uint8_t seed);
  void FillImage(uint8_t seed);
  std::vector<uint8_t> Image();
  void RemoveUnit() {
    unit().present = 0;
    unit().missing = 1;
  }

  // The ids shown in frame `n` (first message first).
  std::vector<uint32_t> Shown(int n);
  std::vector<uint32_t> AllShown();
  // The first id of every frame as runs: (id or 0 for none, frames).
  std::vector<std::pair<uint32_t, int>> Runs();
  FrameLog& log() { return FrameLog::Get(); }
  void ClearLog() { FrameLog::Get() = FrameLog{}; }
};

}  // namespace save_dialogs_test
