// The frame pool, the texture registry, the overlay flags and the teardown.
// The teardown's neighbours are recording stand-ins here, and the heap's
// release records what it frees before freeing it.
#include <gmock/gmock.h>

#include <string>

#include "game/display_record/display_record.h"
#include "tests/game-overlay/overlay_fixture.h"

namespace {
std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}
// Upper-case digits without prefix or leading zeros, so 0xB000 gives "B000". The expected entries
// below are spelled the same way.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}
}  // namespace

extern "C" void sub_00079FA0(X86Context& ctx, uint8_t* base) {
  Calls().push_back("free " + Hex(guest::Arg(ctx, 1)));
  __imp__sub_00079FA0(ctx, base);
}
// Logs its first argument and returns at once. Without guest::Return the calling routine could not
// carry on with its next step.
extern "C" void sub_000C04A0(X86Context& ctx, uint8_t*) {
  Calls().push_back("entries " + Hex(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}
extern "C" void sub_000C0680(X86Context& ctx, uint8_t*) {
  Calls().push_back("fade flags " + Hex(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}
extern "C" void sub_000C0710(X86Context& ctx, uint8_t*) {
  Calls().push_back("fade run");
  guest::Return(ctx);
}

namespace overlay_test {
namespace {

using testing::ElementsAre;

// What a removal answers for an absent id: -1, seen as the unsigned value CallCdecl gives back.
constexpr uint32_t kInvalid = 0xFFFFFFFF;

using FramePool = OverlayTest;

// The second argument says whether the allocation is counted. 0x100 bytes counted and 0x10
// uncounted leave 0x110 used but a count of 1.
TEST_F(FramePool, AnAllocationMayEndExactlyAtThePoolsEnd) {
  MakePool();
  const uint32_t pool = guest::Read32(kPoolBase);
  EXPECT_EQ(CallCdecl(sub_000B2FC0, {0x100, 1}), pool);
  EXPECT_EQ(CallCdecl(sub_000B2FC0, {0x10, 0}), pool + 0x100) << "no alignment";
  EXPECT_EQ(guest::Read32(kPoolCount), 1u) << "only counted allocations count";
  EXPECT_EQ(guest::Read32(kPoolUsed), 0x110u);

  // kPoolBytes - 0x110 bytes are left, so this asks for one byte too many. The same request less
  // one byte then fills the pool to its last byte.
  EXPECT_EQ(CallCdecl(sub_000B2FC0, {kPoolBytes - 0x110 + 1, 1}), 0u);
  EXPECT_EQ(guest::Read32(kPoolTop), pool + 0x110) << "a refusal takes nothing";
  EXPECT_EQ(CallCdecl(sub_000B2FC0, {kPoolBytes - 0x110, 1}), pool + 0x110);
  EXPECT_EQ(guest::Read32(kPoolUsed), kPoolBytes);
  EXPECT_EQ(CallCdecl(sub_000B2FC0, {1, 1}), 0u);
  // Added to the top in 32 bits, 0xFFFFFFFF would give top - 1, which looks as if it lay inside
  // the pool.
  EXPECT_EQ(CallCdecl(sub_000B2FC0, {0xFFFFFFFF, 1}), 0u) << "no size wraps the check";
  EXPECT_EQ(guest::Read32(kPoolCount), 2u);
}

// MakePool is not called, so the pool's base and top are still the zeros the base fixture wrote.
TEST_F(FramePool, WithoutItsBlockThePoolGivesNothing) {
  EXPECT_EQ(CallCdecl(sub_000B2FC0, {16, 1}), 0u);
  EXPECT_EQ(guest::Read32(kPoolTop), 0u);
  EXPECT_EQ(guest::Read32(kPoolCount), 0u);
}

// A registry of two places, so that two different ids fill it. The wrappers turn the unsigned
// results into signed ones, which lets the tests write -1 for a refused argument.
class Registry : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    // The pattern makes the zeros seen later the work of the initialisation and not what the base
    // fixture left behind.
    guest::Fill(kRegistry, 0x55, 76);
    CallCdecl(sub_000B2DB0, {kRegistry, 2});
  }
  // Answers -1 for a zero value or id, 0 when added, 1 when full and 2 when the id is already
  // there.
  int32_t Add(uint32_t value, uint32_t id) {
    return static_cast<int32_t>(CallCdecl(sub_000B2E20, {value, id}));
  }
  // Unlike Add, a present id is overwritten and answers 0, the same as a new one. 1 still means
  // full.
  int32_t Put(uint32_t value, uint32_t id) {
    return static_cast<int32_t>(CallCdecl(sub_000B2EA0, {value, id}));
  }
  // Zero stands both for an absent id and for a removed one. It cannot be mistaken for a stored
  // value, since the registry refuses to add zero.
  uint32_t Get(uint32_t id) { return CallCdecl(sub_000B2F80, {id}); }
  uint32_t Count() const { return guest::Read16(kRegistry + registry::kCount); }
};

TEST_F(Registry, InitialisationEmptiesTheRegistryAndTheSpriteLayers) {
  EXPECT_EQ(guest::Read16(kRegistry + registry::kCapacity), 2u);
  EXPECT_EQ(Count(), 0u);
  EXPECT_NE(guest::Read32(kRegistry + registry::kValues), 0u);
  EXPECT_NE(guest::Read32(kRegistry + registry::kIds), 0u);
  EXPECT_EQ(ReadBytes(kLayerHeads, 64), Bytes(64, 0));
}

TEST_F(Registry, AddingReportsInvalidFullPresentAndAdded) {
  EXPECT_EQ(Add(0, 5), -1);
  EXPECT_EQ(Add(0x1000, 0), -1);
  // The low 16 bits of 0x10000 are 0, and id 0 is refused.
  EXPECT_EQ(Add(0x1000, 0x10000), -1) << "ids are 16-bit";
  EXPECT_EQ(Add(0x1000, 5), 0);
  EXPECT_EQ(Add(0x2000, 5), 2);
  EXPECT_EQ(Get(5), 0x1000u) << "a present id keeps its value";
  // Cut to 16 bits the id is 7. With 5 and 7 held, the registry is now full.
  EXPECT_EQ(Add(0x3000, 0x10007), 0);
  EXPECT_EQ(Get(7), 0x3000u);
  // Id 5 is present, yet the answer is 1 and not 2, so a caller cannot read 1 as proof that the id
  // is absent.
  EXPECT_EQ(Add(0x4000, 5), 1) << "full is told before the search";
  EXPECT_EQ(Count(), 2u);
}

TEST_F(Registry, AddOrReplaceReplacesTheFirstMatchOrAppends) {
  EXPECT_EQ(Put(0, 5), -1);
  EXPECT_EQ(Put(0x1000, 5), 0);
  EXPECT_EQ(Put(0x2000, 5), 0);
  EXPECT_EQ(Get(5), 0x2000u);
  EXPECT_EQ(Put(0x3000, 6), 0);
  // Here the search comes before the check for room, the reverse of Add. Id 9 below has no match
  // and so meets the full registry.
  EXPECT_EQ(Put(0x4000, 6), 0) << "a present id is replaced in a full registry";
  EXPECT_EQ(Put(0x5000, 9), 1);
  EXPECT_EQ(Get(6), 0x4000u);
  EXPECT_EQ(Get(9), 0u);
}

TEST_F(Registry, TheSecondEntrySearchesOnFromTheIndexInEax) {
  Put(0x1000, 5);
  Put(0x2000, 6);
  // This entry point takes its starting index in EAX. Id 6 sits at index 1, so the search still
  // meets it.
  EXPECT_EQ(CallCdecl(sub_000B2ECD, {0x3000, 6}, {.eax = 1}), 0u);
  EXPECT_EQ(Get(6), 0x3000u);
  // Past the match the id counts as absent, and the registry is full.
  EXPECT_EQ(CallCdecl(sub_000B2ECD, {0x4000, 5}, {.eax = 1}), 1u);
  EXPECT_EQ(Get(5), 0x1000u);
}

// Removal zeroes the value but leaves the id and the count as they were. Add therefore finds the
// id present and stores nothing; Put is what brings it back to life.
TEST_F(Registry, ARemovedIdReadsZeroYetStaysPresentUntilReplaced) {
  Add(0x1000, 5);
  EXPECT_EQ(CallCdecl(sub_000B2F30, {5}), 0u);
  EXPECT_EQ(Get(5), 0u);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Add(0x2000, 5), 2);
  EXPECT_EQ(Put(0x2000, 5), 0);
  EXPECT_EQ(Get(5), 0x2000u);
  EXPECT_EQ(CallCdecl(sub_000B2F30, {6}), kInvalid);
  EXPECT_EQ(Get(0), 0u);
}

TEST_F(Registry, ARegistryWithoutHeapRoomTakesNothing) {
  // At most 0x2000 of the heap's 0x80000 bytes remain, while 0x1000 values of four bytes need
  // 0x4000. The initialisation then records a capacity of 0, and both ways of adding answer full.
  Alloc(0x7E000);  // the heap is nearly used up
  CallCdecl(sub_000B2DB0, {kRegistry, 0x1000});
  EXPECT_EQ(guest::Read16(kRegistry + registry::kCapacity), 0u);
  EXPECT_EQ(Add(0x1000, 5), 1);
  EXPECT_EQ(Put(0x1000, 5), 1);
}

class OverlayFlags : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Calls().clear();
  }
};

TEST_F(OverlayFlags, TheLowSixBitsAreKeptAndReturned) {
  guest::Write32(kOverlayFlags, 0x35);
  // 0x100 joined with the kept 0x35 gives 0x135. The next call passes 0x0A in the low six bits,
  // which is dropped in favour of 0x35.
  EXPECT_EQ(CallCdecl(sub_000B5750, {0x100}), 0x35u);
  EXPECT_EQ(guest::Read32(kOverlayFlags), 0x135u);
  EXPECT_EQ(CallCdecl(sub_000B5750, {0xFFFFFF00 | 0x0A}), 0x35u);
  EXPECT_EQ(guest::Read32(kOverlayFlags), 0xFFFFFF35u);
}

TEST_F(OverlayFlags, BuffersAreFreedAndOverlayModeLeftUnlessBit8KeepsThem) {
  const uint32_t a = Alloc(64), b = Alloc(64);
  guest::Write32(kOverlayBuffers, a);
  guest::Write32(kOverlayBuffers + 4, b);
  // 0x13F is 0x3F with bit 8 set: the routine answers 1 and releases nothing.
  guest::Write32(kOverlayFlags, 0x13F);
  EXPECT_EQ(CallCdecl(sub_000B57F0), 1u);
  EXPECT_EQ(guest::Read32(kOverlayBuffers), a);
  EXPECT_TRUE(Calls().empty());

  guest::Write32(kOverlayFlags, 0x3F);
  // An empty buffer word is passed over, so the log holds just the release of b. The flags go from
  // 0x3F to 0x0F, which clears bits 4 and 5.
  guest::Write32(kOverlayBuffers, 0);
  EXPECT_EQ(CallCdecl(sub_000B57F0), 0u);
  EXPECT_THAT(Calls(), ElementsAre("free " + Hex(b)));
  EXPECT_EQ(guest::Read32(kOverlayBuffers + 4), 0u);
  EXPECT_EQ(guest::Read32(kOverlayFlags), 0x0Fu);
}

// Builds a state in which each thing the teardown gives back is nonzero: a pool in use, a registry
// with an entry, marked overlay and view words and one overlay buffer. The log is cleared last, so
// that it starts with the teardown itself.
class Teardown : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    MakePool();
    CallCdecl(sub_000B2DB0, {kRegistry, 4});
    CallCdecl(sub_000B2E20, {0x1234, 0x8000});
    CallCdecl(sub_000B2FC0, {100, 1});
    // Each word holds its own address, a nonzero mark, and the loop includes kStreamCurrent
    // itself.
    for (uint32_t a = kOverlayWordsFirst; a <= kStreamCurrent; a += 4) guest::Write32(a, a);
    for (uint32_t i = 0; i < 4; ++i) guest::Write32(kViewSlots + 4 * i, 0x1000 + i);
    buffer_ = Alloc(64);
    guest::Write32(kOverlayBuffers, buffer_);
    Calls().clear();
  }
  uint32_t buffer_ = 0;
};

TEST_F(Teardown, GivesEverythingBackInOrder) {
  // The three addresses must be read before the call, because the teardown zeroes the words that
  // hold them.
  const uint32_t pool = guest::Read32(kPoolBase);
  const uint32_t values = guest::Read32(kRegistry + registry::kValues);
  const uint32_t ids = guest::Read32(kRegistry + registry::kIds);
  guest::Write32(kOverlayFlags, 0x3F);
  CallCdecl(sub_000B5AF0);
  // The second overlay buffer word is zero, so one release closes the list. ElementsAre also fails
  // on an extra or a swapped call.
  EXPECT_THAT(Calls(), ElementsAre("free " + Hex(pool), "free " + Hex(values), "free " + Hex(ids),
                                   "entries B000", "entries 4000", "fade flags 2", "fade run",
                                   "free " + Hex(buffer_)));
  for (uint32_t word : {kPoolBase, kPoolTop, kPoolUsed, kPoolCount})
    EXPECT_EQ(guest::Read32(word), 0u);
  EXPECT_EQ(ReadBytes(kRegistry, 12), Bytes(12, 0));
  EXPECT_EQ(ReadBytes(kOverlayWordsFirst, 32), Bytes(32, 0));
  EXPECT_EQ(ReadBytes(kViewSlots, 16), Bytes(16, 0));
  EXPECT_EQ(guest::Read32(kOverlayBuffers), 0u);
  EXPECT_EQ(guest::Read32(kOverlayFlags), 0x0Fu);
  EXPECT_EQ(CallCdecl(sub_000B2FC0, {16, 1}), 0u) << "the pool gives nothing after the teardown";
}

TEST_F(Teardown, Bit8KeepsTheOverlayBuffersAndOverlayMode) {
  guest::Write32(kOverlayFlags, 0x130);
  CallCdecl(sub_000B5AF0);
  // With the buffers kept, no release follows the fade; the last entry shows it.
  EXPECT_EQ(Calls().back(), "fade run");
  EXPECT_EQ(guest::Read32(kOverlayBuffers), buffer_);
  EXPECT_EQ(guest::Read32(kOverlayFlags), 0x130u);
}

}  // namespace
}  // namespace overlay_test
