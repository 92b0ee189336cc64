/*
 * Gives the cloud tests control over two inputs, random words and part matrices, by defining the
 * guest routines that supply them. A test fills the queue or the map, the routines read from them,
 * and SetUp empties both so nothing carries over. SetUp also writes the state tables and constants
 * used by the cloud code.
 */
#include "tests/game-body-effects/clouds_fixture.h"

extern "C" void sub_0001D8D0(X86Context& ctx, uint8_t*) {
  auto& words = body_test::RandomWords();
  // Used whenever the queue is empty, so a test queues words only where the value matters.
  ctx.eax = 32768;
  if (!words.empty()) {
    ctx.eax = words.front();
    words.pop_front();
  }
  guest::Return(ctx);
}

extern "C" void sub_0009DA70(X86Context& ctx, uint8_t*) {
  body_test::Calls().push_back("part(" + body_test::Hex(guest::Arg(ctx, 0)) + "," +
                               body_test::Hex(guest::Arg(ctx, 1)) + "," +
                               std::to_string(guest::Arg(ctx, 2)) + ")");
  // An index without an entry yields 0, and the lookup adds that entry to the map.
  ctx.eax = body_test::PartMatrices()[guest::Arg(ctx, 2)];
  guest::Return(ctx);
}

namespace body_test {

std::deque<uint32_t>& RandomWords() {
  static std::deque<uint32_t> s_words;
  return s_words;
}

std::map<uint32_t, uint32_t>& PartMatrices() {
  static std::map<uint32_t, uint32_t> s_matrices;
  return s_matrices;
}

void CloudsTest::SetUp() {
  BodyTest::SetUp();
  RandomWords().clear();
  PartMatrices().clear();
  CallCdecl(sub_0008F8F0);
  // The strand cloud's and its strands' state tables in case order.
  WriteTable(0xAACC0, {0xAAAA2, 0xAAB09, 0xAAC53, 0xAACA3, 0xAACAA, 0xAACB6});
  // States 0 to 2 map to themselves, 240 to 3 and 241 to 4; the rest share the last entry, 5.
  StateBytes(0xAACD8, [](uint32_t s) { return s <= 2 ? s : s >= 240 ? s - 237 : 5; });
  WriteTable(0xA92B4, {0xA8F13, 0xA8F19, 0xA9273, 0xA928B, 0xA92A7, 0xA92AC});
  StateBytes(0xA92CC, [](uint32_t s) { return s <= 2 ? s : s >= 240 ? s - 237 : 5; });
  namespace sc = game::effects::strand_cloud;
  WriteFloats(sc::kRandomScale, {1.0f / 32768});
  WriteFloats(sc::kAngleRange, {0.0f});
  WriteFloats(sc::kAngleOffset, {0.0f});
  WriteFloats(sc::kShortSegment, {0.001f});
  WriteFloats(sc::kJitterConstant, {1.0f});
  WriteFloats(sc::kSpiralQ1, {1.0f});
  WriteFloats(sc::kSpiralQ2, {1.0f});
  namespace bc = game::effects::bolt_cloud;
  WriteFloats(bc::kAngleScale, {1.0f});
  WriteFloats(bc::kBranchShrink, {0.5f});
}

uint32_t CloudsTest::HeapBlocksUsed() {
  return CallCdecl(sub_0007A200, {game::heap::kGameHeap});
}

}  // namespace body_test
