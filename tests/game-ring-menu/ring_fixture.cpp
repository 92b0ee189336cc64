/*
 * Puts guest memory into a known ring menu state before each test and stands recorders in for
 * three guest routines. SetUp clears the recorders and the guest ranges that outlive a test,
 * divides the scratch block between the records, items, sine table and sprite pool, and then
 * writes the starting values. SetEntries and SetPort change parts of that state, so they come
 * after SetUp. The replaced routines store what they were called with in the globals, which a test
 * reads after its guest call.
 */
#include "tests/game-ring-menu/ring_fixture.h"

#include "game/angles/angle_tables.h"
#include "game/match_setup/neighbours.h"
#include "game/overlay/overlay.h"
#include "game/pads/pad_words.h"
#include "game/sound/requests.h"
#include "game/tasks/broadcast.h"
#include "runtime/cpu/guest_function.h"

namespace ring_test {

std::deque<uint32_t> g_random;
uint32_t g_random_calls = 0;
std::vector<Broadcast> g_broadcasts;
std::vector<uint32_t> g_selection_steps;

namespace {

// The last word is at 4 * 81 = 324.
constexpr uint32_t kViewWords = 82;  // item words +0..+324

}  // namespace

void RingTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  g_random.clear();
  g_random_calls = 0;
  g_broadcasts.clear();
  g_selection_steps.clear();
  game::sound::ClearRequests();
  const uint32_t scratch = Scratch();
  // Tests rely on this zero fill: an item target that was never written reads 0.0, and the layout
  // flags start clear.
  guest::Fill(scratch, 0, 0x100000);
  guest::Fill(match_setup::kBlock, 0, match_setup::kBlockEnd - match_setup::kBlock);
  // One fill runs from table 1 to the end of table 4, including whatever lies between them.
  guest::Fill(kRingTable1, 0, kRingTable4 + kSlotBytes * kEntries - kRingTable1);
  // The pad states, the combined pad words and the front end's bits (a cancel) outlive a test.
  guest::Fill(match_setup::kPadStates, 0, pads::combined::kReleased - match_setup::kPadStates);
  guest::Write8(kFrontEndBits, 0);
  // So do the ring menus' remembered choices and results, the overlay's
  // layer lists, the mode words (display suppression among them) and the
  // game options.
  guest::Fill(0x9A58A0, 0, 0x9A5F58 - 0x9A58A0);
  guest::Fill(game::overlay::kRegistry, 0,
              game::overlay::kFontPagesLoaded + 4 - game::overlay::kRegistry);
  guest::Fill(0x9BFB70, 0, tasks::broadcast::kParameter + 4 - 0x9BFB70);
  guest::Fill(match_setup::kOptionsA, 0,
              match_setup::kOptionsB + match_setup::kOptionsBSize - match_setup::kOptionsA);
  state_ = scratch;
  view_ = scratch + 0x400;
  uint32_t it = scratch + 0x1000;
  // 82 items of 332 bytes take 0x6A58 bytes, so they end at scratch + 0x7A58, below the sine table
  // at + 0x10000.
  for (uint32_t w = 0; w < kViewWords; ++w, it += ui::kDataSize) guest::Write32(view_ + 4 * w, it);
  sines_ = scratch + 0x10000;
  guest::Write32(angles::kSineTablePointer, sines_);
  pool_ = scratch + 0x40000;
  guest::Write32(game::overlay::kPoolBase, pool_);
  guest::Write32(game::overlay::kPoolTop, pool_);

  guest::Write32(state_ + state::kPages, image::kPageArray);
  guest::Write32(state_ + state::kEntryArray, image::kEntryArray);
  guest::Write32(state_ + state::kPageCount, 11);
  guest::Write32(state_ + state::kEntryCount, kEntries);
  SetInt(state_ + state::kDrivingPort, -1);
  for (uint32_t p = 0; p < kPorts; ++p)
    for (uint32_t n = 0; n < state::kPicksPerPort; ++n) {
      // Zero would name entry 0, a real choice, so unused picks are set to -1.
      SetInt(state_ + state::kPickEntries + state::kPickRow * p + 4 * n, -1);
      SetInt(state_ + state::kPickToggles + state::kPickRow * p + 4 * n, -1);
    }
  // Zero would make port 0 the owner of both sides.
  SetInt(view_ + view::kSidePort, -1);
  SetInt(view_ + view::kSidePort + 4, -1);
  // Identities equal to the index, the random entry first.
  for (uint32_t e = 0; e < kEntries; ++e) guest::Write32(image::kEntryArray + 4 * e, e);
  for (uint32_t i = 0; i < 11; ++i) guest::Write32(image::kPageArray + 4 * i, i);
  guest::Write32(match_setup::kPortCount, 2);
  guest::Write32(match_setup::kMode, 3);
  guest::Write32(match_setup::kMatchRecord, 0);
}

// Fills from entry 0 upwards and leaves the remaining entries as they are. The list must not be
// longer than kEntries.
void RingTest::SetEntries(std::initializer_list<uint32_t> codes) {
  uint32_t e = 0;
  for (uint32_t c : codes) guest::Write32(image::kEntryArray + 4 * e++, c);
}

// Leaving out the toggle writes 0, so a later call also resets a toggle set before. Picks and side
// owners are not touched.
void RingTest::SetPort(uint32_t p, uint32_t participation, int32_t hold, int32_t cursor,
                       uint32_t toggle) const {
  guest::Write32(PortWord(state_, state::kParticipation, p), participation);
  SetInt(PortWord(state_, state::kHold, p), hold);
  SetInt(PortWord(state_, state::kCursor, p), cursor);
  guest::Write32(PortWord(state_, state::kToggle, p), toggle);
}

// The result follows the order of the slots, and requests for other sounds are skipped.
std::vector<Sound> RingTest::MenuSounds() {
  std::vector<Sound> out;
  for (uint32_t i = 0; i < game::sound::kRequestSlots; ++i) {
    const uint32_t slot = game::sound::RequestSlot(i);
    if (guest::Read16(slot) == match_setup::kMenuSound)
      out.push_back({guest::Read16(slot + 2), guest::Read16(slot + 6)});
  }
  return out;
}

}  // namespace ring_test

// The set-up's per-port selection step, recorded.
extern "C" void sub_0005C8F0(X86Context& ctx, uint8_t*) {
  ring_test::g_selection_steps.push_back(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// LcgRandom, scripted.
extern "C" void sub_0001D8D0(X86Context& ctx, uint8_t*) {
  // Counted before the script is consulted, so calls made after it has run out are included.
  ++ring_test::g_random_calls;
  ctx.eax = 0;
  if (!ring_test::g_random.empty()) {
    ctx.eax = ring_test::g_random.front();
    ring_test::g_random.pop_front();
  }
  guest::Return(ctx);
}

// The task broadcast, recorded.
extern "C" void sub_0007BF50(X86Context& ctx, uint8_t*) {
  // The kind is a global word, not an argument, so it has to be read during the call, before a
  // later broadcast can change it.
  ring_test::g_broadcasts.push_back(
      {guest::Arg(ctx, 0), guest::Read32(tasks::broadcast::kParameter)});
  ctx.eax = 0xFFFFFFFF;
  guest::Return(ctx);
}
