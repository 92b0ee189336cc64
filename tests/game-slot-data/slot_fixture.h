// Two port objects, an owner and a companion object built in GameHeap blocks
// over the real task manager, with the game image's slot-data tables and
// recording fakes of the shape, sound, model and pad routines a restore
// calls, all writing into one call trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/slot_data/slot_data.h"
#include "tests/harness/guest_test.h"

namespace slot_test {

// "name a0 a1" per call of a fake, in hex.
extern std::vector<std::string> g_trace;
std::vector<std::string> Matching(const std::string& prefix);

// One live block a snapshot keeps, with its usable size.
struct Live {
  uint32_t address;
  uint32_t size;
};

// A port object's blocks.
struct PortBlocks {
  uint32_t object, program, memory, instances[4], companions[4], extra, shapes[2];
};

class SlotTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  uint32_t Alloc(uint32_t size);
  uint32_t UsedBlocks();
  // Fills every kept live block with bytes derived from `seed`.
  void Scribble(uint8_t seed);
  // Every kept live block's bytes, in a fixed order.
  std::vector<uint8_t> Bytes(const Live& block) const;
  std::vector<Live> KeptBlocks() const;

  // The module started with the owner, its task made.
  void Start(uint32_t value = 0);
  // One frame of the slot-data task (message 0).
  void Frame();
  uint32_t Task();
  static int32_t StateWord(uint32_t offset);
  static int16_t FrameOf(uint32_t r);
  uint16_t Filter(uint32_t port, uint16_t word);

  PortBlocks ports_[2]{};
  uint32_t owner_ = 0, other_ = 0, other_program_ = 0;
  std::vector<Live> other_blocks_;  // companion: program memory, arrays, blocks
};

}  // namespace slot_test
