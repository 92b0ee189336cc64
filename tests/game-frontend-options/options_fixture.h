// The option pages over guest memory: the game image's selector tables in
// each routine's case order, elements as plain 332-byte blocks, screen and
// controller-settings records whose element slots are all filled, and the
// sound and file neighbours replaced by recorders (options_fakes.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/frontend/options/option_records.h"
#include "game/frontend/ui_anim_task.h"
#include "tests/harness/guest_test.h"

namespace options_test {

using namespace frontend::options;
namespace field = frontend::ui_anim::field;

// What the replaced neighbours saw.
struct Calls {
  std::vector<std::vector<int32_t>> sounds;  // SoundEffectControl (id, parameter, a, b)
  std::vector<int32_t> volume_a, volume_b;
  std::vector<std::vector<int32_t>> bank_loads;  // (number, slot)
  std::vector<uint32_t> opens, releases_of_containers;
  int bank_releases = 0;
  int32_t open_result = 5;  // container handle the open returns
  int32_t bank_result = 4;  // result of a bank load
  bool bank_counts = true;  // a load grows 0x9BD038
};
Calls& Recorded();

// Writes 32-bit words (a jump table of the image) from `address` on.
void Table(uint32_t address, std::initializer_list<uint32_t> words);
// The value stepper's bounds of `item`: low up to high - 1.
void Bounds(uint32_t table, uint32_t item, uint16_t low, uint16_t high);

class OptionsTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  uint32_t Take(uint32_t bytes);
  uint32_t Element();
  // A ScreenRecord with every element slot of the option and records pages
  // filled, page `page`, cursor row `row`.
  uint32_t Screen(uint32_t page = 1, uint32_t row = 1);
  // A PortMenuRecord on page 2 with its 26 rows, arrows and help lines.
  uint32_t PortMenu(uint32_t row0 = 2, uint32_t row1 = 2);
  static uint32_t At(uint32_t record, uint32_t offset) { return guest::Read32(record + offset); }
  static uint32_t F(uint32_t element, uint32_t f) { return guest::Read32(element + f); }
  static bool Hidden(uint32_t element) { return (F(element, field::kFlags) & 0x10000) != 0; }
  static std::string Text(uint32_t address);
  static void SetShownTo(uint32_t element) {
    guest::Write32(element + field::kFlags, F(element, field::kFlags) & ~0x10000u);
  }
  static void SetHiddenTo(uint32_t element) {
    guest::Write32(element + field::kFlags, F(element, field::kFlags) | 0x10000u);
  }
  static void WriteBytesOf(uint32_t address, const std::string& text) {
    guest::WriteBytes(address, text.c_str(), text.size() + 1);
  }

 private:
  uint32_t next_ = 0;
};

}  // namespace options_test
