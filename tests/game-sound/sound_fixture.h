// The game's sound layer over recording fakes of the sound library (placed
// at its guest addresses), a GameHeap in scratch memory, a fake file loader
// that serves banks the test builds, and the image tables the routines read,
// written in the order the routines list their cases.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/sound/requests.h"
#include "game/sound/sound_layer.h"
#include "game/sound/voices.h"
#include "tests/harness/guest_test.h"

namespace sound_test {

// The scene's object-event hook and the file loader, called by name; their
// stand-ins record under these addresses.
constexpr uint32_t kObjectEventHook = 0x171A0;  // (routine or 0)
constexpr uint32_t kLoadFile = 0x77720;         // (name) -> GameHeap block or 0

struct Call {
  uint32_t address;
  std::vector<uint32_t> args;
};

struct World {
  std::vector<Call> calls;
  std::map<uint32_t, bool> playing;  // buffer -> playing
  std::set<uint32_t> released;
  std::map<uint32_t, std::vector<uint8_t>> formats;  // buffer -> its format record
  std::map<std::string, uint32_t> files;             // loader: path -> the file's bytes (0x1000)
  std::vector<std::string> loaded_paths;
  uint32_t next_buffer = 0x7000000;
  uint32_t create_status = 0;
};
World& W();

// Calls made to one fake address, in order.
std::vector<std::vector<uint32_t>> CallsTo(uint32_t address);

// A wave bank in guest memory: entries of 24 bytes, alignment `align`.
struct Entry {
  uint32_t format, offset, length, loop_start = 0, loop_length = 0;
};
void BuildBank(uint32_t at, const std::vector<Entry>& entries, uint32_t align, uint32_t flags = 0,
               uint32_t data_offset = 0x800);
uint32_t BankFileSize(const std::vector<Entry>& entries, uint32_t align);

class SoundTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  // A bank file the loader serves under `path`: each load copies it into a
  // GameHeap block of its own. Returns where the file's bytes are kept.
  uint32_t ServeBank(const std::string& path, const std::vector<Entry>& entries,
                     uint32_t align = 2048);
  // Registers every fake; tests call this again after replacing one.
  static void RegisterFakes();
  uint32_t Init(uint32_t stream = 100, uint32_t effects = 100) {
    return CallCdecl(sub_000C2B90, {1, stream, effects});
  }
};

}  // namespace sound_test
