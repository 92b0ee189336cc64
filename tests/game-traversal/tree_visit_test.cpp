// TreeVisit over one small tree holding every record kind, each callback form,
// and the reports for a bad form or selector.
#include <gmock/gmock.h>

#include <bit>
#include <map>

#include "game/debug/debug_print.h"
#include "game/traversal/tree_visit.h"
#include "tests/harness/guest_test.h"

namespace {

using namespace game::traversal;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Runs sub_000116F0 over linked records in guest memory and compares the callback's calls with
// expected lists. SetUp registers a host callback that appends its four argument words to s_calls,
// writes the case tables for form, value and selector, and then builds the records. Record files
// each address under a name, which the expectations use to say which record owns an object.
// s_calls grows over successive visits, so a test that looks at one visit alone clears it first.
constexpr uint32_t kCallback = 0x13A000;

struct Call {
  uint32_t a0, a1, a2, a3;
  bool operator==(const Call&) const = default;
};
std::vector<Call> s_calls;

class TreeVisit : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    s_calls.clear();
    RegisterGuest(kCallback, [](X86Context& ctx, uint8_t*) {
      // Four words are read whatever the form, so with a shorter form the last ones are just what
      // lies on the stack. Tests have to blank them before comparing.
      s_calls.push_back(
          {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3)});
      ctx.ebx = ctx.esi = ctx.edi = 0xBAD;  // a callback may use them freely
      guest::Return(ctx);
    });
    // Forms 0..5 name the six calling forms; 6..11 name them again. Values:
    // form 1 takes a double as a float, form 4 a word, the rest the root.
    WriteTable(kFormCases, {0x11220, 0x11226, 0x11230, 0x11238, 0x11241, 0x1124C, 0x11220, 0x11226,
                            0x11230, 0x11238, 0x11241, 0x1124C});
    WriteTable(kValueCases, {0x11715, 0x1171F, 0x11729, 0x1174A});
    // Byte n is the value case of form n: 0 for forms 1 and 7, 1 for form 4, 2 for form 10 and 3
    // for the rest.
    const uint8_t values[12] = {3, 0, 3, 3, 1, 3, 3, 0, 3, 3, 2, 3};
    guest::WriteBytes(kValueOfForm, values, sizeof values);
    WriteTable(kSelectorCases, {0x11761, 0x1177D, 0x11799, 0x117B7, 0x117D4, 0x117F1, 0x1180E,
                                0x1182C, 0x11849, 0x11867, 0x11890});
    WriteString(kAssertFile, "visit.c");
    WriteString(game::debug::kPrint2Format, "%s(%d)");
    BuildTree();
  }

  // Names must be unique. The address comes from the map's size, so a repeated name would not grow
  // the map and the next record would land on the same 0x100 bytes.
  uint32_t Record(const std::string& name,
                  std::initializer_list<std::pair<uint32_t, uint32_t>> fields) {
    const uint32_t at = Scratch() + 0x100 * static_cast<uint32_t>(records_.size() + 1);
    // Zeroing makes each link that is not listed null, which is what ends the walks.
    guest::Fill(at, 0, 0x100);
    for (const auto& [offset, value] : fields) guest::Write32(at + offset, value);
    records_[name] = at;
    return at;
  }
  // Objects are plain numbers: 0x1000 + kind * 0x10 + n.
  static constexpr uint32_t Obj(uint32_t kind, uint32_t n = 0) { return 0x1000 + kind * 0x10 + n; }

  // Records are made from the leaves up, since a parent's link field needs the child's address.
  // Object numbers show their kind: Obj(11, 1) is 0x1000 + 0xB0 + 1 = 0x10B1.
  void BuildTree() {
    const uint32_t l10b = Record("L10b", {{24, Obj(10, 1)}});
    const uint32_t r12 = Record("R12", {{24, Obj(12)}, {28, l10b}});
    Record("R7", {{72, Obj(7)}, {24, r12}, {28, 0}});
    Record("R2", {{132, Obj(2)}, {36, r12}});
    const uint32_t l11b = Record("L11b", {{100, Obj(11, 1)}});
    const uint32_t l11a = Record("L11a", {{100, Obj(11)}, {8, l11b}});
    const uint32_t s = Record("S", {{20, Obj(8)}, {8, l11a}});
    const uint32_t l9 = Record("L9", {{24, Obj(9)}});
    const uint32_t r3 = Record("R3", {{16, Obj(3)}, {8, s}, {12, l9}});
    const uint32_t l10 = Record("L10", {{24, Obj(10)}, {0, 0}});
    // This record hangs only from N1, whose 0x20 flag keeps it out of the full walk.
    const uint32_t hidden3 = Record("hidden3", {{16, Obj(3, 9)}});
    const uint32_t n3 = Record("N3", {{124, Obj(6, 3)}});
    const uint32_t n2 = Record("N2", {{124, Obj(6, 2)}, {16, n3}});
    // N3 hangs below N2 at offset 16, so this flag is what keeps N3 out of the expected calls.
    guest::Write16(n2 + 20, kSkipChildren);
    const uint32_t n1 = Record("N1", {{124, Obj(6, 1)}, {8, n2}, {24, hidden3}});
    guest::Write16(n1 + 20, 0x20);
    Record("N0", {{124, Obj(6)}, {24, r3}, {128, l10}, {16, n1}});
    Record("R5", {{28, Obj(5)}});
  }

  // value and high are the low and high words of one 8-byte argument. Just the double of form 1
  // needs both.
  void Visit(uint32_t root, uint32_t selector, uint32_t mask, uint32_t form, uint32_t value = 0,
             uint32_t high = 0) {
    CallCdecl(sub_000116F0, {root, selector, mask, kCallback, form, value, high});
  }
  // (object, owner, kind) triples of form 3.
  Call Seen(uint32_t object, const std::string& owner, uint32_t kind) {
    return {object, records_.at(owner), kind, 0};
  }
  // Form 3 passes three arguments, so the fourth word is zeroed to match the 0 that Seen puts
  // there.
  std::vector<Call> Triples() {
    std::vector<Call> out = s_calls;
    for (Call& c : out) c.a3 = 0;
    return out;
  }

  std::map<std::string, uint32_t> records_;
};

// Each record reports its own object before those below it. From N0 the attached R3 and all under
// it come first, then the list at offset 128, then the child N1 and its sibling N2.
TEST_F(TreeVisit, EachSelectorWalksItsStructureDepthFirst) {
  struct Case {
    uint32_t selector;
    std::string root;
    std::vector<std::tuple<uint32_t, std::string, uint32_t>> seen;
  };
  const std::tuple<uint32_t, std::string, uint32_t> k11[] = {{Obj(11), "L11a", 11},
                                                             {Obj(11, 1), "L11b", 11}};
  const Case cases[] = {
      {2,
       "N0",
       {{Obj(6), "N0", 6},
        {Obj(3), "R3", 3},
        {Obj(8), "S", 8},
        k11[0],
        k11[1],
        {Obj(9), "L9", 9},
        {Obj(10), "L10", 10},
        {Obj(6, 1), "N1", 6},
        {Obj(6, 2), "N2", 6}}},
      {3, "R3", {{Obj(3), "R3", 3}, {Obj(8), "S", 8}, k11[0], k11[1], {Obj(9), "L9", 9}}},
      {4, "S", {{Obj(8), "S", 8}, k11[0], k11[1]}},
      {5, "L9", {{Obj(9), "L9", 9}}},
      {6, "L11a", {k11[0], k11[1]}},
      {7, "R7", {{Obj(7), "R7", 7}, {Obj(12), "R12", 12}, {Obj(10, 1), "L10b", 10}}},
      {8, "R2", {{Obj(2), "R2", 2}, {Obj(12), "R12", 12}, {Obj(10, 1), "L10b", 10}}},
      {9, "L10", {{Obj(10), "L10", 10}}},
      {10, "R12", {{Obj(12), "R12", 12}, {Obj(10, 1), "L10b", 10}}},
      {11, "R5", {{Obj(5), "R5", 5}}},
  };
  for (const Case& c : cases) {
    s_calls.clear();
    // Kind k is bit k - 1 of the mask, so 0xFFF lets through kinds 1 to 12.
    Visit(records_.at(c.root), c.selector, 0xFFF, 3);
    std::vector<Call> expected;
    for (const auto& [object, owner, kind] : c.seen) expected.push_back(Seen(object, owner, kind));
    EXPECT_EQ(Triples(), expected) << "selector " << c.selector;
  }
}

TEST_F(TreeVisit, TheMaskChoosesKindsButEveryLinkIsStillFollowed) {
  Visit(records_.at("N0"), 2, 0, 3);
  EXPECT_TRUE(s_calls.empty());
  // Only kind 11 is chosen, yet it lies under N0, R3 and S, whose kinds are masked out. The walk
  // must pass through them without calling back.
  Visit(records_.at("N0"), 2, 1u << (11 - 1), 3);
  EXPECT_THAT(Triples(), ElementsAre(Seen(Obj(11), "L11a", 11), Seen(Obj(11, 1), "L11b", 11)));
  s_calls.clear();
  // 0x10 is bit 4, the bit of kind 5, so the one object under R5 is masked out.
  Visit(records_.at("R5"), 11, 0xFFF & ~0x10u, 3);
  EXPECT_TRUE(s_calls.empty());
}

TEST_F(TreeVisit, EitherFlagOfTheAttachedWalkSkipsIt) {
  const uint32_t n1 = records_.at("N1");
  for (uint16_t flags : {uint16_t{0}, uint16_t{0x20}, uint16_t{0x4000}}) {
    guest::Write16(n1 + 20, flags);
    s_calls.clear();
    // The mask keeps kind 3 alone, and hidden3 is the single kind-3 record reachable from N1. The
    // count is therefore 1 when the attached walk runs and 0 when it is skipped.
    Visit(n1, 2, 1u << (3 - 1), 3);
    EXPECT_EQ(s_calls.size(), flags == 0 ? 1u : 0u) << flags;
  }
}

// R5 is both the root and the owner of its object, so form 5 shows r5 twice, as owner and as
// value.
TEST_F(TreeVisit, EachCallbackFormGetsItsArguments) {
  const uint32_t r5 = records_.at("R5");
  // 2.5 is exact in both double and float, so the narrowed argument can be compared bit for bit.
  const uint64_t half = std::bit_cast<uint64_t>(2.5);
  struct Case {
    uint32_t form;
    Call expected;
    uint32_t args;
  };
  const uint32_t f = std::bit_cast<uint32_t>(2.5f);
  for (const Case& c : {Case{0, {Obj(5)}, 1}, Case{1, {Obj(5), f}, 2}, Case{2, {Obj(5), r5}, 2},
                        Case{3, {Obj(5), r5, 5}, 3}, Case{4, {Obj(5), r5, 77}, 3},
                        Case{5, {Obj(5), r5, 5, r5}, 4}, Case{10, {Obj(5), r5, 77}, 3}}) {
    s_calls.clear();
    const bool is_double = c.form == 1;
    Visit(r5, 11, 0x10, c.form, is_double ? static_cast<uint32_t>(half) : 77,
          is_double ? static_cast<uint32_t>(half >> 32) : 0);
    ASSERT_EQ(s_calls.size(), 1u) << c.form;
    Call got = s_calls[0];
    uint32_t* words[] = {&got.a0, &got.a1, &got.a2, &got.a3};
    for (uint32_t i = c.args; i < 4; ++i) *words[i] = 0;  // beyond the form's arguments
    EXPECT_EQ(got, c.expected) << "form " << c.form;
  }
}

TEST_F(TreeVisit, FormTwelveIsReportedAndTheVisitGoesOn) {
  const uint32_t r5 = records_.at("R5");
  Visit(r5, 11, 0x10, 12);
  EXPECT_THAT(harness::LogText(), HasSubstr("debug output: visit.c(831)"));
  // VisitDispatch turns down form 12 itself: nothing is called.
  EXPECT_TRUE(s_calls.empty());
}

TEST_F(TreeVisit, SelectorsOutsideTheTableAreReportedAndWalkNothing) {
  const size_t start = harness::LogText().size();  // the log is the process's
  // 1 and 13 lie on either side of the selectors, and 12 is reported in the same way as they are.
  for (uint32_t selector : {1u, 13u, 12u}) {
    Visit(records_.at("N0"), selector, 0xFFF, 3);
  }
  EXPECT_TRUE(s_calls.empty());
  const std::string log = harness::LogText().substr(start);
  size_t count = 0;
  // Each report carries the number 867 in parentheses, so counting that text gives one hit per
  // selector.
  for (size_t at = log.find("(867)"); at != std::string::npos; at = log.find("(867)", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u);
}

TEST_F(TreeVisit, ANullRootDoesNothingAndRegistersAreKept) {
  ctx().ebx = 0x11;
  ctx().esi = 0x22;
  ctx().edi = 0x33;
  Visit(0, 2, 0xFFF, 3);
  Visit(records_.at("N0"), 2, 0xFFF, 3);
  // All nine calls come from the second visit, as the null root adds none.
  EXPECT_EQ(s_calls.size(), 9u);
  // The callback sets these three registers to 0xBAD on each call, so the old values survive only
  // if the visit saves and restores them.
  EXPECT_EQ(ctx().ebx, 0x11u);
  EXPECT_EQ(ctx().esi, 0x22u);
  EXPECT_EQ(ctx().edi, 0x33u);
}

// At this level the form is in eax and the value is passed by address, so the callback gets the
// word stored there, 9. Form 1 hands that word on unchanged. The mask 1u << 6 keeps kind 7 alone,
// so R7 adds one call to the two of each earlier walk, five in all.
TEST_F(TreeVisit, TheWalksCanBeEnteredWithTheirRegisterArguments) {
  const uint32_t value = Scratch() + 0x80000;
  guest::Write32(value, 9);
  CallCdecl(sub_00011290, {kCallback, value}, {.eax = 5, .ecx = 0xFFF, .edx = records_.at("L11a")});
  CallCdecl(sub_00011330, {0xFFF, kCallback, value}, {.eax = 1, .ecx = records_.at("R12")});
  CallCdecl(sub_000113F0, {records_.at("R7"), 1u << 6, kCallback, value}, {.eax = 0});
  ASSERT_EQ(s_calls.size(), 5u);
  EXPECT_EQ(s_calls[0], (Call{Obj(11), records_.at("L11a"), 11, 9}));  // form 5
  EXPECT_EQ(s_calls[1], (Call{Obj(11, 1), records_.at("L11b"), 11, 9}));
  EXPECT_EQ(s_calls[2].a0, Obj(12));  // form 1: (object, value)
  EXPECT_EQ(s_calls[2].a1, 9u);
  EXPECT_EQ(s_calls[3].a0, Obj(10, 1));
  EXPECT_EQ(s_calls[3].a1, 9u);
  EXPECT_EQ(s_calls[4].a0, Obj(7));  // form 0: (object)
}

}  // namespace
