// The pause menus and option screens over the real pause step, installer,
// menu routines, task manager, GameHeap, text list and display-list writers,
// with the image's tables written by the test and recording fakes for the
// sound, volume, preset, vibration, display-record and mode-word calls and
// for the routines of other subsystems.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "runtime/cpu/guest_function.h"
#include "tests/harness/guest_test.h"

namespace pause_test {

// "name a0 a1 ..." per recorded call, arguments in hex.
extern std::vector<std::string> g_trace;
extern uint32_t g_missing_pads;
// The data of the option page whose menu procedure ran last.
extern uint32_t g_page;
std::vector<std::string> Matching(const std::string& prefix);
// The menu-sound parameters requested so far.
std::vector<uint32_t> Sounds();

constexpr uint32_t kPadRecord = pads::kCombined;
constexpr uint32_t kPauseWord = pads::pause::kWord, kPauseState = pads::pause::kState,
                   kStepMask = pads::pause::kAdvance;
constexpr uint32_t kHandler = pads::pause::kHandler, kBlock = pads::pause::kBlock;
constexpr uint32_t kPageWord = 0x9BFB9C;

class PauseTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  // Installs a pause handler through the real installer; its block.
  uint32_t Install(int32_t mode);
  // One frame: the pads given, the text list and display list emptied, the
  // pause step, then the task pass of every priority. The pause step's eax.
  int32_t Frame(uint32_t pressed = 0, uint32_t held = 0, uint32_t repeat = 0);
  // Pad words of one port for the next frame; port 0 gets Frame's words
  // unless it was given its own.
  void Port(uint32_t port, uint32_t pressed, uint32_t held = 0, uint32_t repeat = 0);
  void Combined(uint32_t pressed, uint32_t held, uint32_t repeat);

  // Text list lines of the last frame.
  static std::vector<std::string> Lines();
  // The display-list records of the last frame, one string each
  // ("135 FF8020FF", "129 <text>", "156 0 12 87 160 72 94 0", ...).
  static std::vector<std::string> Ops();
  static void ClearOutput();

  static void Table(uint32_t address, std::initializer_list<uint32_t> entries);
  // A byte table: every value `other`, then the listed values at their index.
  static void Bytes(uint32_t address, uint32_t count, uint8_t other,
                    std::initializer_list<std::pair<uint32_t, uint8_t>> at);
  static int16_t Half(uint32_t a) { return static_cast<int16_t>(guest::Read16(a)); }
  uint32_t FreeSize();
  static void WriteTables();

  uint32_t list_ = 0;
  uint32_t ports_set_ = 0;
};

}  // namespace pause_test
