/*
 * Builds a fresh guest environment for each test by running the engine's own heap, pool and task
 * set-up routines on newly reserved memory, then writing the few constants they need. Test records
 * come from a separate scratch area handed out in sequence, so they do not disturb the free-block
 * counts that tests compare. Tests call the helpers only after SetUp, which resets the scratch
 * position and the call record.
 */
#include "tests/game-body-effects/body_fixture.h"

#include <cstdio>
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(000272D0)

namespace body_test {

namespace {

uint32_t s_next = 0;

void Nothing(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}

}  // namespace

std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}

std::string Hex(uint32_t v) {
  char text[12];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

void BodyTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  Calls().clear();
  // The event position and direction (the contact vector) outlive a test.
  guest::Fill(0x9C0AA0, 0, 32);
  s_next = Scratch();
  // The first 4 MB go to the engine heap and the next 1 MB, from base + 0x400000, to the game
  // heap.
  uint32_t base = 0, size = 0x600000;
  mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                       mem::PAGE_READWRITE);
  CallCdecl(sub_00033C70, {base, base + 0x400000, 4});
  const uint32_t arena = CallCdecl(sub_00033CE0, {base + 0x100, base + 0x400000});
  guest::Write32(game::engine_heap::kMainArena, arena);
  CallCdecl(sub_0001C290, {0x3F0000, 0});
  guest::Write32(game::pools::kPoolList, 0);
  CallCdecl(sub_00079F50, {game::heap::kGameHeap, base + 0x400000, 0x100000});
  CallCdecl(sub_0007BE30);

  harness::StandIn(0x272D0, &Nothing);
  const uint32_t config = Alloc(8);
  guest::Write8(config, 63);
  guest::Write8(config + 1, 50);
  guest::Write8(config + 2, 3);
  CallCdecl(sub_00027AE0, {config});

  WriteFloats(ob::kUnit, {1.0f});
  WriteFloats(ob::kHalf, {0.5f});
  WriteFloats(maths::kZero, {0.0f});
  Event(0, 0);
  Pause(false);
}

uint32_t BodyTest::Alloc(uint32_t bytes) {
  const uint32_t at = s_next;
  guest::Fill(at, 0, bytes);
  // Rounds up to 16 bytes, so an owner's 2200 bytes advance the position by 2208.
  s_next += (bytes + 15) & ~15u;
  return at;
}

uint32_t BodyTest::Owner(uint32_t group, uint32_t model) {
  const uint32_t a = Alloc(2200);
  guest::Write32(a + game::actors::kActorInputPort, group);
  guest::Write32(a + game::actors::kActorInstance, model);
  return a;
}

uint32_t BodyTest::Matrix(float x, float y, float z) {
  const uint32_t m = Alloc(48);
  WriteFloats(m, {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z});
  return m;
}

void BodyTest::MoveMatrix(uint32_t m, float x, float y, float z) {
  WriteFloats(m + 12, {x});
  WriteFloats(m + 28, {y});
  WriteFloats(m + 44, {z});
}

uint32_t BodyTest::FreeBlocks(uint32_t pool_word) {
  uint32_t n = 0;
  // The pool word points to the pool, whose first word is the list head; each block's first word
  // links to the next.
  for (uint32_t b = guest::Read32(guest::Read32(pool_word)); b != 0; b = guest::Read32(b)) ++n;
  return n;
}

}  // namespace body_test
