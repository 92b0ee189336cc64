// The cloud ribbons read back from the push block they write: the strips'
// headers and vertices, their colours and texture steps, and when a cloud is
// not drawn. The texture binding, the set-ups and the current view are
// recording fakes; every sample direction is the segment's own axis.
#include <cstring>

#include "game/effects/cloud_ribbons.h"
#include "tests/game-body-effects/clouds_fixture.h"

// Draws ribbons into the push buffer and decodes the words found there. SetUp supplies the
// constants, the camera and three part matrices, and finds the address where blocks are written.
// StrandCloud and Bolt run the real creators and then overwrite samples or points, so each vertex
// can be worked out by hand. DrawStrand and DrawBolt clear the block's start and call a draw
// routine directly, after which Words and Vertices decode the result. The handler tests go through
// a cloud's entry instead, to check passes, flags and set-up calls.
GUEST_DECLARE(000A93C0);  // edi = strand, (view direction)
GUEST_DECLARE(000A8800);  // eax = bolt, (view direction)
GUEST_DECLARE(000AADD0);  // strand cloud draw (entry, pass)
GUEST_DECLARE(000AA8C0);  // bolt cloud draw (entry, pass)
GUEST_DECLARE(000EF990);  // stdcall (words) -> push block
GUEST_DECLARE(000EF9B0);  // stdcall (end)
GUEST_DECLARE(000AA270);  // start a bolt
GUEST_DECLARE(000AA9C0);  // strand cloud handler

namespace {
// SetUp fills this in, and the sub_000135D0 fake returns it as the current view.
uint32_t g_view = 0;
}

extern "C" void sub_0009D8C0(X86Context& ctx, uint8_t*) {
  const uint32_t out = guest::Arg(ctx, 0);
  guest::WriteF32(out, 0.0f);
  guest::WriteF32(out + 4, 1.0f);
  guest::WriteF32(out + 8, 0.0f);
  guest::Return(ctx);
}
extern "C" void sub_0008FB50(X86Context& ctx, uint8_t*) {
  body_test::Calls().push_back("texture(" + body_test::Hex(guest::Arg(ctx, 0)) + "," +
                               std::to_string(guest::Arg(ctx, 1)) + ")");
  guest::Return(ctx);
}
extern "C" void sub_000A8640(X86Context& ctx, uint8_t*) {
  body_test::Calls().push_back("strand set-up");
  guest::Return(ctx);
}
extern "C" void sub_000A8320(X86Context& ctx, uint8_t*) {
  body_test::Calls().push_back("bolt set-up(" + std::to_string(guest::Arg(ctx, 0)) + ")");
  guest::Return(ctx);
}
extern "C" void sub_000135D0(X86Context& ctx, uint8_t*) {
  ctx.eax = g_view;
  guest::Return(ctx);
}

namespace body_test {
namespace {

namespace sc = game::effects::strand_cloud;
namespace bc = game::effects::bolt_cloud;
namespace cr = game::effects::cloud_ribbons;

// Mirrors one vertex in the push block: six 4-byte members, 24 bytes with no padding. Vertices()
// copies raw words over it, so neither order nor size may change.
struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

class RibbonsTest : public CloudsTest {
 protected:
  void SetUp() override {
    CloudsTest::SetUp();
    // The texture step is the distance times 3, capped at 5.
    WriteFloats(cr::kUStep, {3.0f});
    WriteFloats(cr::kUStepLimit, {5.0f});
    WriteFloats(cr::kAlphaFactor, {255.0f});
    WriteFloats(0x1419E0, {1.0f});  // angle scale
    WriteFloats(0x140BFC, {0.0f});  // axis lift
    // The camera looks down -z: eye - target = (0, 0, 1).
    const uint32_t eye = Alloc(32), target = Alloc(32);
    WriteFloats(eye + 12, {0, 0, 5});
    WriteFloats(target + 12, {0, 0, 0});
    g_view = Alloc(64);
    // The view holds pointers at +36 and +40, and each pointed-to record keeps its position at
    // +12.
    guest::Write32(g_view + 36, eye);
    guest::Write32(g_view + 40, target);
    view_dir_ = Alloc(12);
    WriteFloats(view_dir_, {0, 0, 1});
    // Where the push blocks go.
    push_ = CallStdcall(sub_000EF990, {8});
    // Ending the block at its own start adds no words, so the next block begins at push_ again.
    CallStdcall(sub_000EF9B0, {push_});

    owner_ = Owner(3, 0x5000);
    // The model of the owner's form 0, which the cloud spirals round.
    guest::Write32(owner_ + 216, 0x7700);
    for (uint32_t p = 1; p <= 3; ++p) {
      // Parts 1, 2 and 3 stand at x = 0, 10 and 20, so a segment is 10 long and runs along x.
      PartMatrices()[p] = Matrix(10.0f * static_cast<float>(p - 1), 0, 0);
      guest::Write32(PartMatrices()[p] + 4, 0);  // second column (0, 1, 0)
      WriteFloats(PartMatrices()[p] + 20, {1.0f});
    }
    parts_ = Alloc(16);
    uint32_t i = 0;
    for (const uint16_t v : {3, 1, 2, 3, 0}) guest::Write16(parts_ + 2 * i++, v);
  }

  // A strand cloud started (its tables built), capacity `cap`, half width 0.5.
  uint32_t StrandCloud(int16_t cap) {
    const uint32_t c =
        CallCdecl(sub_000AB160, {owner_, Holder(), 3, 1, static_cast<uint32_t>(cap)});
    // These fields have to be in place before the Tick below, which starts the cloud with them.
    guest::Write32(c + sc::kFlags, 0x40004);
    guest::Write32(c + sc::kPartList, parts_);
    WriteFloats(c + sc::kHalfWidth, {0.5f});
    WriteFloats(c + sc::kAlphaScale, {0.8f});
    guest::Write32(c + sc::kTextureIndex, 2);
    // SetSamples writes through the strand's table pointers, so the tables must exist before any
    // test calls it.
    Tick();
    return c;
  }
  static uint32_t FirstStrand(uint32_t c) {
    return guest::Read32(guest::Read32(c + sc::kStrandList + ob::kNodePrevious));
  }
  // Sample i on segment 0 at distance d, radius 0.
  static void SetSamples(uint32_t s, const std::vector<float>& distances, int16_t newest) {
    // Samples go in by ring index, not by age; newest says where the ring ends. The count must not
    // exceed the capacity given to StrandCloud, because nothing here checks it.
    for (uint32_t i = 0; i < distances.size(); ++i) {
      guest::Write16(guest::Read32(s + sc::kSampleSegments) + 2 * i, 0);
      WriteFloats(guest::Read32(s + sc::kSampleDistances) + 4 * i, {distances[i]});
      WriteFloats(guest::Read32(s + sc::kSampleRadii) + 4 * i, {0.0f});
      WriteFloats(guest::Read32(s + sc::kSampleAngles) + 4 * i, {0.0f});
    }
    guest::Write16(s + sc::kSamplesInUse, static_cast<uint16_t>(distances.size()));
    guest::Write16(s + sc::kNewest, static_cast<uint16_t>(newest));
  }
  uint32_t Holder() {
    const uint32_t h = Alloc(8);
    // The texture fake logs this word as BEEF00, which shows that the draw reached it through the
    // holder.
    guest::Write32(h + 4, 0xBEEF00);
    return h;
  }
  void DrawStrand(uint32_t s) {
    // A zero first word is how Words() recognises that nothing was drawn, so an earlier block has
    // to be wiped.
    guest::Fill(push_, 0, 64);
    CallCdecl(sub_000A93C0, {view_dir_}, {.edi = s});
  }
  // The block's words, or none when nothing was written.
  std::vector<uint32_t> Words() const {
    std::vector<uint32_t> out;
    if (guest::Read32(push_) == 0) return out;
    // The third word carries the vertex word count in units of 0x40000. Two samples make four
    // vertices, 24 words; with three words before them and two after, the block has 29.
    const uint32_t n = (guest::Read32(push_ + 8) - 0x40001818) / 0x40000;
    for (uint32_t i = 0; i < n + 5; ++i) out.push_back(guest::Read32(push_ + 4 * i));
    return out;
  }
  std::vector<Vertex> Vertices() const {
    const std::vector<uint32_t> w = Words();
    std::vector<Vertex> out(w.empty() ? 0 : (w.size() - 5) / 6);
    // Vertices start at the fourth word. For 29 words the size above is (29 - 5) / 6 = 4.
    if (!out.empty()) std::memcpy(out.data(), &w[3], out.size() * sizeof(Vertex));
    return out;
  }

  uint32_t push_ = 0, view_dir_ = 0, owner_ = 0, parts_ = 0;
};

TEST_F(RibbonsTest, StrandBlockHasTheStripHeaderAndTwoVerticesASample) {
  const uint32_t s = FirstStrand(StrandCloud(8));
  // One sample makes no segment, so the draw must write nothing at all.
  SetSamples(s, {0}, 0);
  DrawStrand(s);
  EXPECT_TRUE(Words().empty());
  SetSamples(s, {0, 1}, 1);
  DrawStrand(s);
  const std::vector<uint32_t> w = Words();
  ASSERT_EQ(w.size(), 29u);
  EXPECT_EQ(w[0], 0x000417FCu);
  EXPECT_EQ(w[1], 6u);
  EXPECT_EQ(w[2], 0x40001818u + 24 * 0x40000);
  EXPECT_EQ(w[27], 0x000417FCu);
  EXPECT_EQ(w[28], 0u);
  const std::vector<Vertex> v = Vertices();
  // Side = tangent × view = (1, 0, 0) × (0, 0, 1) = (0, -1, 0).
  EXPECT_EQ((std::vector<float>{v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y}),
            (std::vector<float>{0, -0.5f, 0, 0.5f, 1, -0.5f}));
  EXPECT_EQ((std::vector<float>{v[0].v, v[1].v}), (std::vector<float>{0, 1}));
}

TEST_F(RibbonsTest, FullRingStartsAfterTheNewestSample) {
  const uint32_t s = FirstStrand(StrandCloud(4));
  // All four places are in use and the newest is 1, so the oldest is at 2 and the strip runs 2, 3,
  // 0, 1.
  SetSamples(s, {0, 1, 2, 3}, 1);
  DrawStrand(s);
  std::vector<float> xs;
  for (size_t i = 0; i < Vertices().size(); i += 2) xs.push_back(Vertices()[i].x);
  EXPECT_EQ(xs, (std::vector<float>{2, 3, 0, 1}));
  SetSamples(s, {0, 1, 2}, 2);  // not full: from index 0
  DrawStrand(s);
  EXPECT_EQ(Vertices()[0].x, 0.0f);
}

TEST_F(RibbonsTest, StrandAlphaRampsUpToTheMiddleAndClearsAtTheNewest) {
  const uint32_t c = StrandCloud(8);
  const uint32_t s = FirstStrand(c);
  WriteFloats(s + sc::kAlpha, {0.5f});
  SetSamples(s, {0, 1, 2, 3, 4, 5}, 5);
  DrawStrand(s);
  std::vector<uint32_t> alpha;
  for (size_t i = 0; i < Vertices().size(); i += 2) {
    EXPECT_EQ(Vertices()[i].colour & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Vertices()[i + 1].colour, Vertices()[i].colour);
    alpha.push_back(Vertices()[i].colour >> 24);
  }
  // The peak is 0.5 · 0.8 · 255 = 102. The ramp rises by 0.4 of that per sample: 40.8 and 81.6 are
  // cut to 40 and 81, and the fourth sample is held at 102. The newest sample is 0 whatever the
  // ramp says.
  EXPECT_EQ(alpha, (std::vector<uint32_t>{0, 40, 81, 102, 102, 0}));
}

TEST_F(RibbonsTest, TextureStepsOnEveryPairClampedToItsLimit) {
  const uint32_t c = StrandCloud(8);
  WriteFloats(c + sc::kUBase, {0.25f});
  const uint32_t s = FirstStrand(c);
  struct Case {
    float apart;
    std::vector<float> u;
  };
  // One apart gives a step of 3 and so 3.25 above the base of 0.25. Four apart would give 12,
  // which is capped at 5 and yields 5.25. The coordinate goes back to the base at every second
  // sample instead of growing.
  for (const Case& k :
       {Case{1, {0.25f, 3.25f, 0.25f, 3.25f}}, Case{4, {0.25f, 5.25f, 0.25f, 5.25f}}}) {
    SetSamples(s, {0, k.apart, 2 * k.apart, 3 * k.apart}, 3);
    DrawStrand(s);
    std::vector<float> u;
    for (size_t i = 0; i < Vertices().size(); i += 2) u.push_back(Vertices()[i].u);
    EXPECT_EQ(u, k.u) << k.apart;
  }
}

TEST_F(RibbonsTest, StrandCloudHiddenByAChangedModelOrTheOwnersLock) {
  struct Case {
    uint32_t flags, model;
    uint8_t locks;
    bool drawn;
  };
  // With 0x40004 a model other than the recorded one hides the cloud; adding 0x20000 lifts that.
  // Lock value 2 hides it even when the models agree, while value 1 does not.
  for (const Case& k : {Case{0x40004, 0x5000, 0, true}, Case{0x40004, 0x5001, 0, false},
                        Case{0x60004, 0x5001, 0, true}, Case{0x60004, 0x5000, 2, false},
                        Case{0x60004, 0x5000, 1, true}}) {
    const uint32_t c = StrandCloud(8);
    // Fixed at 0x5000 so that a case doesn't depend on the model the previous one left in the
    // owner.
    guest::Write32(c + sc::kModel, 0x5000);
    guest::Write32(c + sc::kFlags, k.flags);
    guest::Write32(owner_ + game::actors::kActorInstance, k.model);
    guest::Write8(owner_ + game::actors::kActorLocks, k.locks);
    Calls().clear();
    CallCdecl(sub_000AADD0, {guest::Read32(c + sc::kEntry), 1});
    EXPECT_TRUE(Calls().empty());
    CallCdecl(sub_000AADD0, {guest::Read32(c + sc::kEntry), 2});
    EXPECT_EQ(!Calls().empty(), k.drawn) << std::hex << k.flags << " " << k.model;
    if (k.drawn) {
      EXPECT_EQ(Calls(), (std::vector<std::string>{"texture(BEEF00,2)", "strand set-up"}));
    }
    // Message 1 and a Tick end this cloud before the next case makes its own.
    CallCdecl(sub_000AA9C0, {c, 1});
    Tick();
  }
}

TEST_F(RibbonsTest, LongStripGoesOutInSeveralBlocksRepeatingTheSeam) {
  const uint32_t c = StrandCloud(200);
  const uint32_t s = FirstStrand(c);
  std::vector<float> d;
  // 171 · 0.05 = 8.55 stays below the 10 between the first two parts, so all samples lie on
  // segment 0.
  for (int i = 0; i < 172; ++i) d.push_back(0.05f * static_cast<float>(i));
  SetSamples(s, d, 171);
  DrawStrand(s);
  // The last block: the first block's last point (169) again, then 170, 171.
  const std::vector<Vertex> v = Vertices();
  // The first block takes samples 0 to 169. The second repeats 169 so the strip has no gap, and
  // three samples make six vertices.
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].x, 0.05f * 169);
  EXPECT_EQ(v[4].x, 0.05f * 171);
  EXPECT_EQ(v[4].colour, 0x00FFFFFFu);
  EXPECT_THAT(harness::LogText(), testing::HasSubstr("several blocks"));
}

class BoltRibbonsTest : public RibbonsTest {
 protected:
  // A bolt with its points at (0, 0, 0), (1, 0, 0) ... placed.
  uint32_t Bolt(int placed, float alpha) {
    cloud_ = CallCdecl(sub_000AB280, {0, Owner(), Holder(), 0, 0});
    // The start call below is given this parameter block, so the point count and half width must
    // be set first. Eight points is also the most that placed may ask for.
    guest::Write16(cloud_ + bc::kParameters + bc::kPointCount, 8);
    WriteFloats(cloud_ + bc::kParameters + bc::kHalfWidth, {0.5f});
    const uint32_t b = CallCdecl(sub_000AA270, {cloud_, 0, cloud_ + bc::kParameters});
    // Following the previous links from the list head visits the points from the root outwards, so
    // point i lands at x = i.
    uint32_t node = guest::Read32(b + bc::kPointList + ob::kNodePrevious);
    for (int i = 0; i < placed; ++i) {
      WriteFloats(node + bc::kPointPosition, {static_cast<float>(i), 0, 0});
      node = guest::Read32(node + ob::kNodePrevious);
    }
    // The drawn length comes from this count, not from the eight points in the list.
    guest::Write16(b + bc::kPlaced, static_cast<uint16_t>(placed));
    WriteFloats(b + bc::kAlpha, {alpha});
    return b;
  }
  void DrawBolt(uint32_t b) {
    guest::Fill(push_, 0, 64);
    CallCdecl(sub_000A8800, {view_dir_}, {.eax = b});
  }
  uint32_t cloud_ = 0;
};

TEST_F(BoltRibbonsTest, BoltRunsFromItsRootWithTheTextureStepping) {
  DrawBolt(Bolt(1, 1.0f));
  EXPECT_TRUE(Words().empty());
  DrawBolt(Bolt(4, 1.0f));
  const std::vector<Vertex> v = Vertices();
  ASSERT_EQ(v.size(), 8u);
  std::vector<float> got;
  // Each vertex is reduced to x, y and u. The points are one apart, so u alternates between 0 and
  // 3, and both vertices of a pair share it.
  for (const Vertex& x : v) got.insert(got.end(), {x.x, x.y, x.u});
  EXPECT_EQ(got, (std::vector<float>{0, -0.5f, 0, 0, 0.5f, 0, 1, -0.5f, 3, 1, 0.5f, 3,
                                     2, -0.5f, 0, 2, 0.5f, 0, 3, -0.5f, 3, 3, 0.5f, 3}));
}

TEST_F(BoltRibbonsTest, ColourWordWithItsRedAndBlueSwapped) {
  guest::Write32(cr::kEffectColourWord, 0x00112233);
  DrawBolt(Bolt(3, 0.5f));
  const std::vector<Vertex> v = Vertices();
  ASSERT_EQ(v.size(), 6u);
  // 0x112233 becomes 0x332211, and the alpha is 0.5 · 255 = 127.5, cut to 0x7F. Unlike a strand, a
  // bolt starts at full alpha at its root; its last pair drops to 0.
  EXPECT_EQ(v[0].colour, 0x7F332211u);
  EXPECT_EQ(v[3].colour, 0x7F332211u);
  EXPECT_EQ(v[4].colour, 0x00332211u);
  EXPECT_EQ(v[5].colour, 0x00332211u);
}

TEST_F(BoltRibbonsTest, DrawHandlerSetsUpByTheCloudsFlagsInPassTwoOnly) {
  const uint32_t b = Bolt(2, 1.0f);
  // The set-up fake logs the flags it receives, so 3 must reappear as "bolt set-up(3)".
  guest::Write32(cloud_ + bc::kFlags, 3);
  Calls().clear();
  CallCdecl(sub_000AA8C0, {guest::Read32(cloud_ + bc::kEntry), 0});
  EXPECT_TRUE(Calls().empty());
  guest::Fill(push_, 0, 64);
  CallCdecl(sub_000AA8C0, {guest::Read32(cloud_ + bc::kEntry), 2});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"texture(BEEF00,0)", "bolt set-up(3)"}));
  // Two placed points give four vertices, so the handler really drew the bolt and didn't stop
  // after the set-up.
  EXPECT_EQ(Vertices().size(), 4u);
  (void)b;
}

}  // namespace
}  // namespace body_test
