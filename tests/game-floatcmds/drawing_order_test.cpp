// The control family's drawing-order link, with the order-list link replaced
// by a recording fake.
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "tests/game-floatcmds/float_fixture.h"

GUEST_DECLARE(00092880);

namespace {
struct Link {
  uint32_t record, handler, layer, priority;
  bool operator==(const Link&) const = default;
};
std::vector<Link> g_links;
}  // namespace

extern "C" void sub_00027710(X86Context& ctx, uint8_t*) {
  g_links.push_back(
      {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3)});
  guest::Return(ctx);
}

namespace floatcmds_test {
namespace {

class DrawingOrder : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    Cases(0x92D8C + 4 * 22, {0x92CE5});
    g_links.clear();
    // Three attachments, each an instance whose +44 is its entry record.
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t e = data_ + 0x100 * k, instance = e + 0x20;
      guest::Write32(group_ + 52 + 4 * k, e);
      guest::Write32(e + 4, instance);
      guest::Write32(instance + 44, Record(k));
    }
    guest::Write32(group_ + 84, 3);
  }
  uint32_t Record(uint32_t k) const { return data_ + 0x80 + 0x100 * k; }
  uint32_t Link(int32_t k) {
    Program p(code_);
    const uint32_t ip = p.One(1, 22, Inline(static_cast<uint32_t>(k)));
    p.Word(0x00050307);  // layer 7 in byte 0, priority 5 in byte 2; bytes 1, 3 unread
    EXPECT_EQ(Run(sub_00092880, ip), ip + 12);
    return ip;
  }
};

TEST_F(DrawingOrder, NegativeNumberLinksEveryAttachment) {
  Link(-1);
  ASSERT_EQ(g_links.size(), 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(g_links[k], (::Link{Record(k), 0x6DB70, 7, 5})) << k;
  }
}

TEST_F(DrawingOrder, OneAttachmentOrNoneWhenTheNumberNamesNothing) {
  Link(1);
  ASSERT_EQ(g_links.size(), 1u);
  EXPECT_EQ(g_links[0].record, Record(1));
  g_links.clear();
  Link(3);  // at the attachment count
  guest::Write32(group_ + 52 + 4 * 2, 0);
  Link(2);  // a null attachment
  EXPECT_TRUE(g_links.empty());
}

}  // namespace
}  // namespace floatcmds_test
