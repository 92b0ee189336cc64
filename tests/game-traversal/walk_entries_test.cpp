// The walks start one another through their guest entries, each with the
// record it walks in the registers or on the stack that entry takes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/traversal/tree_visit.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"

// Puts a logging wrapper in front of nine walk routines and checks the order in which they start
// one another. Each wrapper notes its address and the record it was given, then runs the real
// body, so nested walks pass through the wrappers as well. The visits use mask 0 and a null
// callback, which leaves the sequence in s_entered as the only result. That list is cleared before
// each new visit.
STAND_IN_ROUTINE(00011650)
STAND_IN_ROUTINE(00011590)
STAND_IN_ROUTINE(000113F0)
STAND_IN_ROUTINE(00011380)
STAND_IN_ROUTINE(00011330)
STAND_IN_ROUTINE(00011540)
STAND_IN_ROUTINE(00011290)
STAND_IN_ROUTINE(000112E0)
STAND_IN_ROUTINE(000114F0)

namespace {

using namespace game::traversal;

// (entry, record walked), in the order the entries ran.
std::vector<std::pair<uint32_t, uint32_t>> s_entered;

// Names the place where a routine expects its record: the first stack argument, ecx or edx.
enum class Takes { kStack, kEcx, kEdx };
template <uint32_t kAddress, X86Function kBody, Takes kTakes>
void Entered(X86Context& ctx, uint8_t* base) {
  // The record is read before the body runs, because the body is free to change the registers.
  const uint32_t record = kTakes == Takes::kStack ? guest::Arg(ctx, 0)
                          : kTakes == Takes::kEcx ? ctx.ecx
                                                  : ctx.edx;
  // Logging ahead of the body puts a walk before the walks it starts, so the list reads from the
  // top down.
  s_entered.emplace_back(kAddress, record);
  kBody(ctx, base);
}

class WalkEntries : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    s_entered.clear();
    // Every form leads to the same case and every value to case 3, since no callback is made and
    // the form has no bearing on the order.
    WriteTable(kFormCases, {0x11238, 0x11238, 0x11238, 0x11238, 0x11238, 0x11238, 0x11238, 0x11238,
                            0x11238, 0x11238, 0x11238, 0x11238});
    WriteTable(kValueCases, {0x11715, 0x1171F, 0x11729, 0x1174A});
    const uint8_t values[12] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    guest::WriteBytes(kValueOfForm, values, sizeof values);
    WriteTable(kSelectorCases, {0x11761, 0x1177D, 0x11799, 0x117B7, 0x117D4, 0x117F1, 0x1180E,
                                0x1182C, 0x11849, 0x11867, 0x11890});
    // The last template argument must match the routine's own convention, or the log would show an
    // unrelated word in place of the record.
    harness::StandIn(0x11650, Entered<0x11650, __imp__sub_00011650, Takes::kStack>);
    harness::StandIn(0x11590, Entered<0x11590, __imp__sub_00011590, Takes::kStack>);
    harness::StandIn(0x113F0, Entered<0x113F0, __imp__sub_000113F0, Takes::kStack>);
    harness::StandIn(0x11380, Entered<0x11380, __imp__sub_00011380, Takes::kEcx>);
    harness::StandIn(0x11330, Entered<0x11330, __imp__sub_00011330, Takes::kEcx>);
    harness::StandIn(0x11540, Entered<0x11540, __imp__sub_00011540, Takes::kEcx>);
    harness::StandIn(0x11290, Entered<0x11290, __imp__sub_00011290, Takes::kEdx>);
    harness::StandIn(0x112E0, Entered<0x112E0, __imp__sub_000112E0, Takes::kEdx>);
    harness::StandIn(0x114F0, Entered<0x114F0, __imp__sub_000114F0, Takes::kEdx>);
  }

  uint32_t Record(std::initializer_list<std::pair<uint32_t, uint32_t>> fields) {
    // The counter is raised first, so records begin at Scratch() + 0x100.
    const uint32_t at = Scratch() + 0x100 * ++records_;
    guest::Fill(at, 0, 0x100);
    for (const auto& [offset, value] : fields) guest::Write32(at + offset, value);
    return at;
  }
  void Visit(uint32_t root, uint32_t selector) {
    CallCdecl(sub_000116F0, {root, selector, 0, 0, 3, 0, 0});
  }

  uint32_t records_ = 0;
};

// A scene node with an attached record (its kind-8 record with a kind-11
// list, and a kind-9 list), a controller list and one child; a kind-7
// record with a kind-12 record; a kind-2 record with the same.
TEST_F(WalkEntries, EachWalkStartsItsSubWalksThroughTheirEntries) {
  // Declarators are evaluated from left to right, so l11 already has its address when s links to
  // it. Reordering them would break the links.
  const uint32_t l11 = Record({}), s = Record({{8, l11}}), l9 = Record({});
  const uint32_t r3 = Record({{8, s}, {12, l9}}), l10 = Record({});
  const uint32_t child = Record({}), node = Record({{24, r3}, {128, l10}, {16, child}});
  const uint32_t r12 = Record({{28, l10}}), r7 = Record({{24, r12}}), r2 = Record({{36, r12}});

  Visit(node, 2);
  // The child has no links, yet 0x11590 and 0x112E0 are still entered with 0. Those two starts
  // happen without a null check in the caller, so the entered walks have to accept a null record.
  const std::vector<std::pair<uint32_t, uint32_t>> scene = {
      {0x11650, node}, {0x11590, r3},    {0x11540, s}, {0x11290, l11}, {0x114F0, l9},
      {0x112E0, l10},  {0x11650, child}, {0x11590, 0}, {0x112E0, 0}};
  EXPECT_EQ(s_entered, scene);

  s_entered.clear();
  Visit(r7, 7);
  // The list ends with 0x11330 entered on a null record, which starts nothing further.
  const std::vector<std::pair<uint32_t, uint32_t>> kind7 = {
      {0x113F0, r7}, {0x11330, r12}, {0x112E0, l10}, {0x11330, 0}};
  EXPECT_EQ(s_entered, kind7);

  s_entered.clear();
  Visit(r2, 8);
  // Only the first entry differs from the kind-7 order, because both records lead to the same
  // kind-12 record.
  const std::vector<std::pair<uint32_t, uint32_t>> kind2 = {
      {0x11380, r2}, {0x11330, r12}, {0x112E0, l10}, {0x11330, 0}};
  EXPECT_EQ(s_entered, kind2);
}

}  // namespace
