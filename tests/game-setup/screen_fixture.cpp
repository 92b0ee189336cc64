/*
 * Puts the shared game memory into a known state before each test and gives the tests short ways
 * to write ports, pads and the random seed. SetUp must run before a derived fixture writes its own
 * data, because it clears the ranges that data lives in. The helpers keep no state of their own:
 * they read and write guest memory directly, so a pad press or a requested sound stays until a
 * test replaces or clears it.
 */
#include "tests/game-setup/screen_fixture.h"

#include "game/files/loader_flags.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/random/lcg_random.h"
#include "game/sound/requests.h"
#include "game/tasks/broadcast.h"

using namespace match_setup;

namespace setup_screens_test {

void ScreenTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  // The image range lives as long as the process: the set-up block, the
  // game options, the remembered picks, the mode, pause and pad words and
  // the sound requests start each test as a fresh process has them.
  guest::Fill(match_setup::kBlock, 0, match_setup::kBlockEnd - match_setup::kBlock);
  // One fill from the start of A to the end of B, so whatever lies between the two is cleared too.
  guest::Fill(match_setup::kOptionsA, 0,
              match_setup::kOptionsB + match_setup::kOptionsBSize - match_setup::kOptionsA);
  guest::Fill(text_screen::kRememberedB, 0,
              0x9A5F58 - text_screen::kRememberedB);  // and the ring menus
  guest::Write8(game::files::kLoaderFlags, 0);        // front-end bits
  guest::Fill(0x9BFB70, 0, tasks::broadcast::kParameter + 4 - 0x9BFB70);
  guest::Fill(match_setup::kPauseWord, 0, 0x9C1210 - match_setup::kPauseWord);
  game::sound::ClearRequests();
  // The selector holds the address of the seed, not a value. Pointing it at kSeed is what makes
  // Seed control the following draws.
  guest::Write32(random_numbers::kSeedSelector, kSeed);
  Seed(1);
  SetWord(kPortCount, 2);
}

void ScreenTest::Seed(uint32_t value) {
  guest::Write32(kSeed, value);
}

void ScreenTest::Halves(uint32_t address, std::initializer_list<int16_t> values) {
  // The explicit vector selects the other overload; passing the list on directly would call this
  // one again.
  Halves(address, std::vector<int16_t>(values));
}

void ScreenTest::Halves(uint32_t address, const std::vector<int16_t>& values) {
  for (size_t i = 0; i < values.size(); ++i)
    guest::Write16(address + 2 * static_cast<uint32_t>(i), static_cast<uint16_t>(values[i]));
}

std::vector<int16_t> ScreenTest::ReadHalves(uint32_t address, uint32_t count) {
  std::vector<int16_t> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(Half(address + 2 * i));
  return out;
}

void ScreenTest::SetState(uint32_t p, int16_t state) {
  SetHalf(Port(p) + port::kState, state);
}

// Replaces the whole flags word, so setting only the active flag also removes an earlier
// confirmation.
void ScreenTest::SetFlags(uint32_t p, uint16_t flags) {
  guest::Write16(Port(p) + port::kFlags, flags);
}

std::vector<std::pair<int, int>> ScreenTest::MenuSounds() {
  std::vector<std::pair<int, int>> out;
  for (uint32_t i = 0; i < game::sound::kRequestSlots; ++i) {
    const uint32_t slot = game::sound::RequestSlot(i);
    // Scans the slots in slot order and skips other sounds, so the pairs come out in the order of
    // their slots. The parameter is read as signed, the delay as unsigned.
    if (guest::Read16(slot) == kMenuSound)
      out.emplace_back(static_cast<int16_t>(guest::Read16(slot + 2)), guest::Read16(slot + 6));
  }
  return out;
}

void ScreenTest::ClearSounds() {
  for (uint32_t i = 0; i < game::sound::kRequestSlots; ++i)
    guest::Write16(game::sound::RequestSlot(i), 0);
  // The count goes to 0 along with the slots, so that new requests and the emptied slots agree.
  guest::Write32(game::sound::kRequestCount, 0);
}

void ScreenTest::Pad(uint32_t g, uint32_t repeat, uint32_t pressed, uint32_t held) {
  const uint32_t at = kPadStates + kPadStateSize * g;
  guest::Write32(at + pad::kRepeat, repeat);
  guest::Write32(at + pad::kPressed, pressed);
  guest::Write32(at + pad::kHeld, held);
}

std::vector<uint32_t> ScreenTest::Draws(uint32_t seed, int count) {
  std::vector<uint32_t> out;
  for (int i = 0; i < count; ++i) {
    // Unsigned arithmetic wraps at 32 bits, as the generator needs. Seed 1 gives 2745024, whose
    // upper half is 41, the first value. The seed is a copy, so predicting draws does not use them
    // up in guest memory.
    seed = seed * 214013u + 2531011u;
    out.push_back(seed >> 16);
  }
  return out;
}

}  // namespace setup_screens_test
