/*
 * Prepares guest memory so that the front end's routines can run in a test, and offers helpers to
 * build elements and read results back. Setup clears state shared through the process, makes the
 * pool and display list, writes the case tables the routines branch through, and builds a script
 * environment. Descriptors and tracks come from a bump allocator that setup must start first. Make
 * feeds such a descriptor to the real creator; Priority and Sounds read the task ring and the
 * request slots.
 */
#include "tests/game-frontend/frontend_fixture.h"

#include "game/match_setup/setup_block.h"
#include "game/movies/movies.h"
#include "game/sound/requests.h"

namespace frontend_test {

void FrontendTest::SetUp() {
  OverlayTest::SetUp();
  // The image range lives as long as the process: what an earlier test left
  // in the sound requests and the front end's words would steer this one.
  game::sound::ClearRequests();
  guest::Fill(game::sound::kEnableMask, 0, 4);
  for (uint32_t word :
       {frontend::kMainMode, frontend::kSubMode, frontend::kLeaveWord, frontend::kUiPage,
        frontend::kBroadcastParameter, frontend::kRememberedEntry, frontend::kOptionsA,
        frontend::kUnlockWord, frontend::kPadRepeat, frontend::kPadHeld, frontend::kPadPressed})
    guest::Write32(word, 0);
  for (uint32_t byte : {frontend::kLoaderFlags, frontend::kOptionBits, frontend::kUnlockBits})
    guest::Write8(byte, 0);
  guest::Write16(frontend::kPauseWord, 0);
  guest::Write8(game::movies::kPlayer + game::movies::player::kName, 0);
  // Clears from the start of the block through the first four bytes of the match record.
  guest::Fill(match_setup::kBlock, 0, match_setup::kMatchRecord + 4 - match_setup::kBlock);
  CallCdecl(sub_0007BE30);
  MakePool();
  list_ = MakeList(0x4000);
  list_start_ = Cursor(list_);
  next_ = Scratch() + 0x90000;

  // Creation kinds 1..127, handler states 0..241, drawing kinds 1..64.
  WriteTable(0x8B0E8, {0x8AF22, 0x8AF5D, 0x8AFA1, 0x8B035, 0x8B0B3, 0x8B0E0});
  // Kinds keep their option bits 0x10 and 0x20: the low four bits choose.
  for (uint32_t k = 1; k <= 127; ++k)
    guest::Write8(0x8B0FF + k,
                  static_cast<uint8_t>((k & 15) >= 1 && (k & 15) <= 6 ? (k & 15) - 1 : 5));
  WriteTable(0x8ADA8, {0x8ACEB, 0x8ACF5, 0x8AD85, 0x8AD8B, 0x8ADA3});
  // States 0 to 241 all get the default case 4 first; the four real cases then overwrite theirs,
  // so this order matters.
  guest::Fill(0x8ADBC, 4, 242);
  guest::Write8(0x8ADBC + 0, 0);
  guest::Write8(0x8ADBC + 1, 1);
  guest::Write8(0x8ADBC + 240, 2);
  guest::Write8(0x8ADBC + 241, 3);
  WriteTable(0x898B0, {0x896A0, 0x896F7, 0x89755, 0x89868, 0x898AF});
  // Kind 0x12 has low bits 2 and gets case 1, like kind 2. Message elements, kind 5, share the
  // last case with the empty kinds.
  for (uint32_t k = 1; k <= 64; ++k)
    guest::Write8(0x898C3 + k,
                  static_cast<uint8_t>((k & 15) >= 1 && (k & 15) <= 4 ? (k & 15) - 1 : 4));
  // The sprite setters' axis letters: x, y, z in order, anything else nothing.
  WriteTable(game::overlay::kAxisCases, {0xB3200, 0xB3208, 0xB3210, 0xB3218});
  // Capital Z is later treated like z, while capital X and Y keep case 3.
  for (uint32_t c = 'X'; c <= 'z'; ++c) guest::Write8(game::overlay::kAxisBytes + c - 'X', 3);
  guest::Write8(game::overlay::kAxisBytes + 'x' - 'X', 0);
  guest::Write8(game::overlay::kAxisBytes + 'y' - 'X', 1);
  guest::Write8(game::overlay::kAxisBytes + 'z' - 'X', 2);
  guest::Write8(game::overlay::kAxisBytes + 'Z' - 'X', 2);
  WriteFloats(game::overlay::kZero, {0.0f});

  // The creating script: environment +16 -> bank 0, whose register 23 is
  // the script image's base.
  const uint32_t bank = Take(96);
  guest::Write32(bank + 92, kImageBase);
  environment_ = Take(32);
  guest::Write32(environment_ + 16, bank);
}

// Advances in steps of 16 bytes, so Take(4) uses 16, but zeroes just the bytes asked for.
uint32_t FrontendTest::Take(uint32_t bytes) {
  const uint32_t at = next_;
  next_ += (bytes + 15) & ~15u;
  guest::Fill(at, 0, bytes);
  return at;
}

uint32_t FrontendTest::Words(std::initializer_list<uint32_t> words) {
  return Words(std::vector<uint32_t>(words));
}

uint32_t FrontendTest::Words(const std::vector<uint32_t>& words) {
  const uint32_t at = Take(4 * static_cast<uint32_t>(words.size()));
  for (size_t i = 0; i < words.size(); ++i)
    guest::Write32(at + 4 * static_cast<uint32_t>(i), words[i]);
  return at;
}

// The second word is 0, so extra starts at +8. Anything beyond 38 extra words would be cut off by
// the resize.
uint32_t FrontendTest::Make(uint32_t flags, std::initializer_list<uint32_t> extra, uint32_t head) {
  std::vector<uint32_t> d = {flags, 0};
  d.insert(d.end(), extra.begin(), extra.end());
  d.resize(40, 0);
  return CallCdecl(sub_0008AEB0, {Words(d), environment_, Slot(), head});
}

// Stops at the sentinel or at a node without a handler. It returns data addresses, which compare
// directly with what Make returns.
std::vector<uint32_t> FrontendTest::Priority(int32_t p) {
  std::vector<uint32_t> out;
  const uint32_t s = tasks::Sentinel(p);
  for (uint32_t n = tasks::Next(s); n != s && tasks::Handler(n) != 0; n = tasks::Next(n))
    out.push_back(tasks::DataOf(n));
  return out;
}

std::vector<std::pair<uint32_t, int32_t>> FrontendTest::Sounds() {
  std::vector<std::pair<uint32_t, int32_t>> out;
  // Results come in slot order. An id of 0 marks a free slot, and the parameter is signed, so
  // 0xFFFF reads as -1.
  for (uint32_t i = 0; i < game::sound::kRequestSlots; ++i) {
    const uint32_t slot = game::sound::RequestSlot(i);
    if (guest::Read16(slot) != 0)
      out.emplace_back(guest::Read16(slot), static_cast<int16_t>(guest::Read16(slot + 2)));
  }
  return out;
}

}  // namespace frontend_test
