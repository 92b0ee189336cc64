// The overlay frame: the start-up, the default list's entry, the view slots
// and the pass entry, on the real entry lists, GameHeap, task manager, sprite
// layers, list player and sprite drawing. The camera views, the scene draw,
// the primitive group's two routines and the font resource are recording
// stand-ins; frames are drawn as the frame begin draws them (the topmost
// layer's walk) and rewound as it rewinds the overlay.
#include <gmock/gmock.h>

#include "game/entries/entry_lists.h"
#include "game/files/load_queue.h"
#include "game/heap/engine_heap.h"
#include "game/pools/fixed_pool.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "game/tasks/tasks.h"
#include "tests/game-overlay/drawing_fixture.h"

namespace overlay_test {

// What the stand-ins below are told to refuse.
uint32_t g_refused_heap_size = 0;
// Zero refuses nothing. SetUp clears these switches, and tests clear them again before they draw.
uint32_t g_refused_entry_id = 0;
bool g_refuse_views = false;
uint32_t g_font = 0;  // the font resource's texture bundle
// The eye and target positions (record +4..+12) the last view was made with.
float g_eye[3] = {}, g_target[3] = {};

namespace {

using game::entries::Entry;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
namespace entries = game::entries;
namespace view = game::render_device::view;

constexpr uint32_t kCallbacks = 0x14C7C8, kCallbackGroup = 0x14C81C;
constexpr uint32_t kReleaseView = 0x13A000, kOtherRelease = 0x13A004;
constexpr uint32_t kTopLayer = 63;

// For entries whose text is not just a name and the leading arguments, which is all that Record
// can write.
void Recorded(const std::string& text) {
  Calls().push_back(text);
}
// Same form as a one-argument entry from Record, so CallsOf and the view parsing treat both alike.
std::string Hex(const char* name, uint32_t v) {
  char text[64];
  std::snprintf(text, sizeof text, "%s(%X)", name, v);
  return text;
}

// Runs the start-up and whole frames. A test usually calls StartUp, places sprites or list bytes,
// draws a frame and compares the logs; Rewind has to come between two frames. The heap, the entry
// lists and the task manager are real, so creation and release can be followed through them.
class Frame : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    g_refused_heap_size = g_refused_entry_id = 0;
    g_refuse_views = false;
    // A larger GameHeap, from which the start-up takes its own frame pool.
    CallCdecl(sub_00079F50, {kGameHeap, Scratch(), 0xC0000});
    // The base fixture has already made a pool. Forgetting it makes the start-up create its own,
    // and lets the tests see when it could not.
    guest::Write32(kPoolBase, 0);
    guest::Write32(kPoolTop, 0);
    SetUpEntryLists();
    CallCdecl(sub_0007BE30);
    guest::Write32(kFadeRecord, 0);
    WriteTable(kFadeStateCases, {0xC075F, 0xC07AB, 0xC07BF, 0xC07B9, 0xC07CE});
    for (uint32_t s = 0; s <= 241; ++s) guest::Write8(kFadeStateBytes + s, s < 2 ? s : 4);
    WriteListOpTables();
    WriteString(kFontName, "font");
    g_font = MakeBundle(1, 1, 5, 128, 128);
    using game::render_device::display::kParams;
    // The screen size at +4 and +6 and a second size at +14 and +16 both start as 640 x 480, a
    // scale of 1. The byte at +24, when set, keeps the current viewport.
    guest::Write16(kParams + 4, 640);
    guest::Write16(kParams + 6, 480);
    guest::Write16(kParams + 14, 640);
    guest::Write16(kParams + 16, 480);
    guest::Write8(kParams + 24, 0);
    // Each draw with the x of the transform uploaded for it.
    Lefts().clear();
    // Must come after the base SetUp, whose own draw recorder this replaces. It keeps no vertices
    // but pairs each draw with the latest upload, and so relies on the transform being uploaded
    // before the draw.
    RegisterGuest(kDrawUserMemory, [](X86Context& ctx, uint8_t*) {
      Draws().push_back({guest::Arg(ctx, 0), {}});
      Lefts().push_back(g_uploaded[3]);
      guest::Return(ctx, 16);
    });
    RegisterGuest(0x6F2C0, [](X86Context& ctx, uint8_t*) {
      Recorded("fog off");
      guest::Return(ctx);
    });
    RegisterGuest(0x6F290, [](X86Context& ctx, uint8_t*) {
      Recorded("fog on");
      guest::Return(ctx);
    });
    RegisterGuest(game::kEmptyRoutine, [](X86Context& ctx, uint8_t*) { guest::Return(ctx); });
    // Overlay entries name this address as their cleanup handler, so it really frees; the released
    // block goes back to the GameHeap.
    RegisterGuest(kFreeToHeap, [](X86Context& ctx, uint8_t*) {
      guest::Call(ctx, sub_00079FA0, {kGameHeap, guest::Arg(ctx, 0)});
      guest::Return(ctx);
    });
    RegisterGuest(kReleaseView, [](X86Context& ctx, uint8_t*) {
      Recorded(Hex("release view", guest::Arg(ctx, 0)));
      guest::Return(ctx);
    });
    RegisterGuest(kOtherRelease, [](X86Context& ctx, uint8_t*) { guest::Return(ctx); });
  }

  // The engine heap in scratch memory above the GameHeap, and the entry
  // lists with lists 0..63 and layers 0..62 under the topmost layer 63.
  void SetUpEntryLists() {
    // The GameHeap ends at 0xC0000 in scratch memory, the configuration record lies at 0xCFF00 and
    // the engine heap starts at 0xD0000, so none of them overlap.
    const uint32_t table = Scratch() + 0xD0000;
    CallCdecl(sub_00033C70, {table, table + 0x20000, 4});
    const uint32_t arena = CallCdecl(sub_00033CE0, {table + 0x100, table + 0x10100});
    // The arena has to be published before the pools and entry lists are set up below, since they
    // are built on the engine heap.
    guest::Write32(game::engine_heap::kMainArena, arena);
    CallCdecl(sub_0001C290, {0x10000, 0});
    guest::Write32(game::pools::kPoolList, 0);
    // The camera's release is the first callback and is logged; the other three do nothing.
    WriteTable(kCallbacks, {kReleaseView, kOtherRelease, kOtherRelease, kOtherRelease});
    WriteTable(kCallbackGroup, {0, 4, kCallbacks});
    WriteTable(entries::kDefaultConfig, {0x00033E3Fu, 0});
    WriteTable(entries::kRelinkCases, {0x28100, 0x28140, 0x28180, 0x281C0});
    const uint32_t config = Scratch() + 0xCFF00;
    CallCdecl(sub_00027AC0, {config});
    CallCdecl(sub_00027AE0, {config});
  }

  void StartUp(uint32_t flags = 0) {
    CallCdecl(sub_000BA2B0, {256, flags});
    // Drops what the start-up itself logged, so later expectations list just the calls of the
    // frame. Tests of the start-up call the routine directly instead.
    Calls().clear();
  }
  static uint32_t Slot(uint32_t i) { return guest::Read32(kViewSlots + 4 * i); }
  static uint32_t SlotView(uint32_t i) { return guest::Read32(Slot(i) + kSlotView); }
  static uint32_t SlotState(uint32_t i) { return guest::Read32(Slot(i) + kSlotState); }
  // Bit 0 of the flags hides a slot; this clears the whole word.
  static void Show(uint32_t i) { guest::Write32(SlotState(i) + slot_state::kFlags, 0); }
  uint32_t ListEntry() { return CallCdecl(sub_00028490, {kDisplayEntryId, 40}); }

  // A sprite of 8 x 8 at (x, 10) in a layer, or in the pass record's list.
  uint32_t Sprite(uint32_t layer, int32_t x) {
    return Place(CallCdecl(sub_000B3010, {layer, 0}), x);
  }
  uint32_t PassSprite(int32_t x) { return Place(CallCdecl(sub_000B4B20, {0}), x); }
  uint32_t Place(uint32_t item, int32_t x) {
    // A sprite that could not be allocated is handed on as 0 without being touched, which the
    // tests with a missing frame pool rely on.
    if (item == 0) return 0;
    CallCdecl(sub_000B31B0, {item, static_cast<uint32_t>(x), 10});
    CallCdecl(sub_000B31D0, {item, 8, 8});
    return item;
  }
  // The default list's bytes, closed by 0.
  static void SetList(const Bytes& bytes) {
    const uint32_t start = guest::Read32(guest::Read32(kStreamCurrent) + stream::kStart);
    guest::WriteBytes(start, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Op 0 ends the list, so older bytes beyond the new ones are not played.
    guest::Write8(start + static_cast<uint32_t>(bytes.size()), 0);
  }
  // An immediate sprite of 8 x 8 at (x, 10).
  static Bytes ListSprite(uint8_t x) {
    // Operands are stored high byte first, so x is the pair 0, x and is limited to 0 to 255 here.
    return {156, 0, 0, 0, x, 0, 10, 0xFF, 0, 0, 0xFF, 0, 8, 0, 8, 0, 0, 0};
  }

  // One frame as the frame begin draws it, then the entry walk.
  void DrawFrame() {
    // The first call draws the topmost layer; the second walks the entries and destroys those that
    // are done, such as a drawn pass.
    CallCdecl(sub_00027460);
    CallCdecl(sub_000274B0);
  }
  // What the frame begin rewinds between frames.
  void Rewind() {
    guest::Write32(kPoolTop, guest::Read32(kPoolBase));
    guest::Fill(kLayerHeads, 0, 64);
    const uint32_t list = guest::Read32(kStreamCurrent);
    guest::Write32(list + stream::kCursor, guest::Read32(list + stream::kStart));
    // Rewinding the cursor alone would leave the last frame's ops in the list; a 0 at the start
    // makes it empty.
    guest::Write8(guest::Read32(list + stream::kStart), 0);
    guest::Write32(kPassRecord, 0);
  }
  // The x of each draw's placement, in order.
  static std::vector<float>& Lefts() {
    static std::vector<float> s_lefts;
    return s_lefts;
  }
  // The views the sprites were drawn through, in order.
  static std::vector<uint32_t> ViewsDrawnThrough() {
    std::vector<uint32_t> out;
    // The text "view matrix(" is 12 characters long, so the view's address starts there, and the
    // conversion stops at the closing bracket.
    for (const std::string& c : CallsOf("view matrix("))
      out.push_back(static_cast<uint32_t>(std::stoul(c.substr(12), nullptr, 16)));
    return out;
  }
};

TEST_F(Frame, StartUpMakesTheSlotsTheListTheGroupTheFontAndTheFade) {
  CallCdecl(sub_000BA2B0, {256, 0});
  // Slot 0 alone visible; the others wait over the other quarters.
  const int16_t offsets[4][2] = {{0, 0}, {320, 0}, {0, 240}, {320, 240}};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Entry e{Slot(i)};
    ASSERT_NE(e.at, 0u);
    EXPECT_EQ(guest::Read32(SlotState(i) + slot_state::kFlags), i == 0 ? 0u : 1u);
    // Ids count from 1 while the slot table counts from 0, so slot 3 answers to id 4.
    EXPECT_EQ(guest::Read32(SlotState(i) + slot_state::kId), i + 1);
    EXPECT_EQ(static_cast<int16_t>(guest::Read16(SlotState(i) + slot_state::kX)), offsets[i][0]);
    EXPECT_EQ(static_cast<int16_t>(guest::Read16(SlotState(i) + slot_state::kY)), offsets[i][1]);
    EXPECT_EQ(e.id(), kOverlayEntryId);
    EXPECT_EQ(e.layer(), kTopLayer);
    EXPECT_EQ(e.order_priority(), 18);
    EXPECT_EQ(e.order_handler(), 0xBA120u);
    EXPECT_EQ(e.owner_data(), uint64_t{1} << 60);
    EXPECT_EQ(e.release_tag(), guest::Read8(entries::kBuiltinTags + 1));
    EXPECT_EQ(e.cleanup_flag(), 224);
    EXPECT_EQ(e.cleanup_handler(), kFreeToHeap);
    // An orthographic camera over the whole screen, recorded in the view table.
    EXPECT_EQ(guest::Read8(SlotView(i) + view::kKind), 3);
    EXPECT_EQ(guest::ReadF32(SlotView(i) + view::kRight), 640.0f);
    EXPECT_EQ(guest::ReadF32(SlotView(i) + view::kBottom), 480.0f);
    EXPECT_EQ(guest::Read32(kViewTable + 4 * i), SlotView(i));
  }
  EXPECT_EQ(guest::Read16(kViewTableCount), 4);
  // Each camera stands in front of the screen plane and looks at its origin,
  // so that the look-at's right axis is +x and sprites land where placed.
  EXPECT_THAT(g_eye, ElementsAre(0.0f, 0.0f, 128.0f));
  EXPECT_THAT(g_target, ElementsAre(0.0f, 0.0f, 0.0f));
  // The default list in its entry on layer 60.
  const Entry list{ListEntry()};
  ASSERT_NE(list.at, 0u);
  EXPECT_EQ(list.cleanup_argument(), guest::Read32(kStreamCurrent));
  EXPECT_EQ(guest::Read32(list.cleanup_argument() + stream::kSize), kDefaultListBytes);
  EXPECT_EQ(list.cleanup_flag(), 227);
  EXPECT_EQ(list.cleanup_handler(), 0xB3A10u);
  EXPECT_EQ(list.layer(), kDisplayLayer);
  EXPECT_EQ(list.order_priority(), 247);
  EXPECT_EQ(list.order_handler(), 0xB9FC0u);
  // The pool, the group, the font in slot 0 and under id 0x8000, the fade.
  EXPECT_NE(guest::Read32(kPoolBase), 0u);
  // Start-up leaves the frame pool empty, with nothing of its own that the first rewind would
  // destroy.
  EXPECT_EQ(guest::Read32(kPoolTop), guest::Read32(kPoolBase));
  EXPECT_THAT(CallsOf("group("), ElementsAre("group(1)"));
  EXPECT_THAT(CallsOf("load"), ElementsAre("load font 800"));
  EXPECT_EQ(guest::Read32(kFontSlotTextures), g_font);
  // The first four bytes are slot 0's: 16 columns and 8 rows of a 128-texel page give cells of 8 x
  // 16. The other four belong to slot 1, which has no texture.
  EXPECT_THAT(ReadBytes(kFontSlotMetrics, 8), ElementsAre(8, 16, 16, 0, 0x80, 0x80, 0, 0));
  EXPECT_EQ(guest::Read32(kFontSlotSpacing), kFontSpacing);
  EXPECT_EQ(guest::Read32(kFontSlotTextures + 4), 0u);
  EXPECT_EQ(CallCdecl(sub_000B2F80, {kFontTextureId}), g_font);
  const uint32_t fade = guest::Read32(kFadeRecord);
  ASSERT_NE(fade, 0u);
  EXPECT_EQ(guest::Read32(fade), 1u) << "ran once";
  EXPECT_THAT(CallsOf("page font"), IsEmpty());
}

TEST_F(Frame, TheStartUpFlagsChooseTheFonts) {
  const struct {
    uint32_t flags;
    // Bit 0 leaves the font resource out and bit 0x20 adds the page font. 0x31 has both bits, so
    // it loads just the page font.
    bool font, page_font;
  } cases[] = {{0, true, false}, {1, false, false}, {0x20, true, true}, {0x31, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Calls().clear();
    // The previous round left its list current, and this start-up has to begin without one.
    guest::Write32(kStreamCurrent, 0);
    CallCdecl(sub_000BA2B0, {256, c.flags});
    EXPECT_EQ(CallsOf("load").size(), c.font ? 1u : 0u);
    // The 0 is expected even after a round that loaded the font, so the start-up also empties the
    // slot.
    EXPECT_EQ(guest::Read32(kFontSlotTextures), c.font ? g_font : 0u);
    EXPECT_EQ(CallsOf("page font").size(), c.page_font ? 1u : 0u);
  }
}

TEST_F(Frame, TheDefaultListDrawsInPhase2LayersUnderTheListThenOver) {
  StartUp();
  // Placing each sprite at 20 times its layer makes the recorded x show the layer: layer 3 sits at
  // 60 and is drawn at 160.
  for (uint32_t layer = 0; layer < 8; ++layer) Sprite(layer, static_cast<int32_t>(20 * layer));
  // At 90 the list's sprite is drawn at 190, between layer 4 at 180 and layer 5 at 200, which
  // gives its place in the order.
  SetList(ListSprite(90));
  // The entry is drawn directly here, without a slot that would make its view current first.
  guest::Write32(view::kCurrent, SlotView(0));
  const uint32_t entry = ListEntry();
  CallCdecl(sub_000B9FC0, {entry, 0});
  CallCdecl(sub_000B9FC0, {entry, 1});
  EXPECT_THAT(Draws(), IsEmpty());
  CallCdecl(sub_000B9FC0, {entry, 2});
  ASSERT_EQ(Draws().size(), 9u);
  const std::vector<float> lefts = Lefts();
  EXPECT_THAT(lefts, ElementsAre(100, 120, 140, 160, 180, 190, 200, 220, 240))
      << "layers 0-4, the list, layers 5-7, through the view's translation of 100";
  EXPECT_EQ(CallsOf("caches reset").size(), 1u);
  EXPECT_EQ(guest::Read32(kRenderWord) & 0xF0, 0u);
  // Entered at its layer loop the draw ignores the phase.
  Lefts().clear();
  // Phase 0 drew nothing through the normal entry point, so equal results show that the check lies
  // before this address.
  CallCdecl(sub_000B9FFD, {entry, 0});
  EXPECT_EQ(Lefts(), lefts);
  // The loader's direct draw finds the entry by its id.
  Lefts().clear();
  CallCdecl(sub_00076DA0);
  EXPECT_EQ(Lefts(), lefts);
}

TEST_F(Frame, AListOpThatTheTableEndsStopsThePlayer) {
  StartUp();
  // Op 5 normally takes the skip case. As an end case it stops the player before op 141, so the
  // cursor stays at 0; with the skip case restored the same bytes move it to 1.
  guest::Write8(kListOpBytes + 5, kEndCase);
  SetList({5, 141, 1, 0});
  const uint32_t list = guest::Read32(kStreamCurrent);
  CallCdecl(sub_000B9F60, {}, {.eax = ListEntry()});
  EXPECT_EQ(guest::ReadF32(list + stream::kCursorY), 0.0f);
  guest::Write8(kListOpBytes + 5, kSkipCase);
  CallCdecl(sub_000B9F60, {}, {.eax = ListEntry()});
  EXPECT_EQ(guest::ReadF32(list + stream::kCursorY), 1.0f);
}

TEST_F(Frame, OnlySlot0DrawsUntilTheListShowsAnotherSlot) {
  StartUp();
  Sprite(2, 0);
  DrawFrame();
  EXPECT_THAT(CallsOf("apply"), ElementsAre(Hex("apply", SlotView(0))));
  EXPECT_THAT(ViewsDrawnThrough(), ElementsAre(SlotView(0)));
  EXPECT_THAT(CallsOf("scene"), ElementsAre("scene"));
  // The group's first byte is 1 while slot 0 draws and must be 0 again after the frame.
  EXPECT_THAT(CallsOf("group layers"), ElementsAre(Hex("group layers", Slot(0)) + " bits 1"));
  EXPECT_EQ(guest::Read8(guest::Read32(kPrimitiveGroup)), 0);

  // Op 151 with id 4 clears slot 3's hidden bit while slot 0 plays the
  // list, so slot 3 draws in the same frame.
  Rewind();
  Calls().clear();
  Draws().clear();
  Sprite(2, 0);
  // The id is 0, 0, 0, 4 and the mask 0xFFFFFFFE, which drops bit 0, the hidden flag.
  Bytes bytes = {151, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFE};
  for (uint8_t b : ListSprite(40)) bytes.push_back(b);
  SetList(bytes);
  DrawFrame();
  EXPECT_THAT(CallsOf("apply"), ElementsAre(Hex("apply", SlotView(0)), Hex("apply", SlotView(3))));
  // Two sprites per slot, one from layer 2 and one from the list: slot 3 plays the list again
  // after slot 0. Slots 1 and 2 stay hidden and add nothing.
  EXPECT_THAT(ViewsDrawnThrough(), ElementsAre(SlotView(0), SlotView(0), SlotView(3), SlotView(3)));
  EXPECT_EQ(Draws().size(), 4u);
  EXPECT_EQ(CallsOf("scene").size(), 2u);
}

// The id a pass asks for, counted from 1, against the slot indices it should draw in, counted from
// 0.
struct PassCase {
  const char* name;
  uint32_t slot_id;
  std::vector<uint32_t> slots;
};
// Found by the test library through the type's namespace, so a failing case prints its name
// instead of raw bytes.
void PrintTo(const PassCase& c, std::ostream* os) {
  *os << c.name;
}
class Pass : public Frame, public testing::WithParamInterface<PassCase> {};

TEST_P(Pass, DrawsItsFirstSpriteInTheSlotsItNamesThenGoes) {
  StartUp();
  // Slots 0 and 1 are now visible, while 2 and 3 remain hidden. The case for all slots still
  // expects four views, so a pass pays no heed to the hidden flag.
  Show(1);
  const uint32_t entry = CallCdecl(sub_000B6C00, {kTopLayer, 30, 0, GetParam().slot_id});
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(CallCdecl(sub_000B6C00, {kTopLayer, 30, 0, 1}), 0u) << "one pass at a time";
  // Two sprites are queued to show that the second is left undrawn. The slots' layers are empty,
  // so whatever is drawn comes from the pass.
  PassSprite(0);
  PassSprite(50);
  CallCdecl(sub_00027460);
  std::vector<uint32_t> views;
  for (const uint32_t i : GetParam().slots) views.push_back(SlotView(i));
  EXPECT_EQ(ViewsDrawnThrough(), views) << "the slots' own layers hold no sprite";
  EXPECT_EQ(Draws().size(), views.size()) << "its first sprite only";
  EXPECT_EQ(CallsOf("fog off").size(), views.size());
  EXPECT_EQ(CallsOf("fog on").size(), views.size());
  if (!views.empty()) {
    // Slot 1 was the last one applied when the pass began. Its view has to be current again, or
    // what follows would use the pass's last view.
    EXPECT_EQ(Calls().back(), Hex("view update", SlotView(1))) << "the saved view put back";
  }
  // The entry walk destroys it; its release frees the record.
  CallCdecl(sub_000274B0);
  // With the record back at 0 a new pass may be created, and the next draw must find nothing of
  // the old one.
  EXPECT_EQ(guest::Read32(kPassRecord), 0u);
  Draws().clear();
  CallCdecl(sub_00027460);
  EXPECT_THAT(Draws(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Slots, Pass,
                         testing::Values(PassCase{"Slot2", 2, {1}},
                                         PassCase{"EverySlot", pass::kEverySlot, {0, 1, 2, 3}},
                                         PassCase{"NoSuchSlot", 9, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Frame, AnEmptyPassDrawsNoSpriteAndStillGoes) {
  StartUp();
  // No sprite is queued, yet the pass switches the fog off once for slot 0 and is destroyed by the
  // entry walk like a full one.
  CallCdecl(sub_000B6C00, {kTopLayer, 30, 0, 1});
  DrawFrame();
  EXPECT_THAT(Draws(), IsEmpty());
  EXPECT_EQ(CallsOf("fog off").size(), 1u);
  EXPECT_EQ(guest::Read32(kPassRecord), 0u);
}

TEST_F(Frame, ApplyingAViewSetsItsViewportItsProjectionAndItsMatrix) {
  using game::render_device::kViewportCache;
  using game::render_device::display::kParams;
  StartUp();
  // The screen doubles after the start-up, so the views still have their edges in 640 x 480 units.
  guest::Write16(kParams + 4, 1280);
  guest::Write16(kParams + 6, 960);
  const uint32_t v = SlotView(3);
  guest::WriteF32(v + view::kLeft, 320);
  guest::WriteF32(v + view::kTop, 240);
  EXPECT_EQ(CallCdecl(sub_000B6960, {v}), 1u);
  // Everything is doubled: the corner 320, 240 becomes 640, 480, and the remaining 320 x 240
  // becomes 640 x 480. As little-endian words, 640 is 0x80, 2 and 480 is 0xE0, 1.
  EXPECT_THAT(ReadBytes(kViewportCache, 16),
              ElementsAre(0x80, 2, 0, 0, 0xE0, 1, 0, 0, 0x80, 2, 0, 0, 0xE0, 1, 0, 0));
  EXPECT_THAT(Calls(), ElementsAre("projection(1)", Hex("view update", v)));
  // An unknown kind uploads no projection; a kept viewport stays.
  Calls().clear();
  guest::Write8(v + view::kKind, 9);
  guest::Write8(kParams + 24, 1);
  // A left edge of 0 would move the viewport to x 0, so the 640 still found in the cache shows
  // that it was kept.
  guest::WriteF32(v + view::kLeft, 0);
  EXPECT_EQ(CallCdecl(sub_000B6960, {v}), 1u);
  EXPECT_EQ(guest::Read32(kViewportCache), 640u);
  EXPECT_THAT(Calls(), ElementsAre(Hex("view update", v)));
  Calls().clear();
  EXPECT_EQ(CallCdecl(sub_000B6960, {0}), 0u);
  EXPECT_THAT(Calls(), IsEmpty());
}

enum Refused { kHeap, kEntry, kView };
// The three flags tell which pieces must still exist after the start-up with that one refusal.
struct NoRoomCase {
  const char* name;
  Refused what;
  uint32_t value;
  const char* line;
  bool list, slots, pool;
};
void PrintTo(const NoRoomCase& c, std::ostream* os) {
  *os << c.name;
}
class NoRoom : public Frame, public testing::WithParamInterface<NoRoomCase> {};

TEST_P(NoRoom, ThePieceIsLeftOutWithALogLine) {
  const NoRoomCase& c = GetParam();
  if (c.what == kHeap) g_refused_heap_size = c.value;
  if (c.what == kEntry) g_refused_entry_id = c.value;
  g_refuse_views = c.what == kView;
  // Called directly because StartUp would clear the log and with it the releases counted below.
  CallCdecl(sub_000BA2B0, {256, 0});
  EXPECT_THAT(harness::LogText(), HasSubstr(c.line));
  EXPECT_EQ(guest::Read32(kStreamCurrent) != 0, c.list);
  EXPECT_EQ(ListEntry() != 0, c.list);
  EXPECT_EQ(guest::Read32(kPoolBase) != 0, c.pool);
  // The four slots stand or fall together in these cases, since the refusal applies to each of
  // them.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Slot(i) != 0, c.slots);
  EXPECT_EQ(CallCdecl(sub_000284C0, {kOverlayEntryId}) != 0, c.slots) << "no half-made slot";
  // The state is refused after the camera and the entry exist, so destroying the entry must also
  // release its camera, once for each of the four slots.
  if (c.what == kHeap && c.value == kSlotStateBytes) {
    EXPECT_EQ(CallsOf("release view").size(), 4u) << "each camera released with its entry";
  }
  // A frame draws what is there.
  g_refused_heap_size = g_refused_entry_id = 0;
  // Refusals are lifted before drawing, so that missing output comes from what the start-up left
  // out and not from a new refusal.
  g_refuse_views = false;
  Sprite(0, 0);
  DrawFrame();
  // The sprite needs the pool to be allocated from, a slot to be seen through and the list's entry
  // to be drawn by. With one of them missing, nothing is drawn.
  EXPECT_EQ(Draws().size(), c.list && c.slots && c.pool ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, NoRoom,
    testing::Values(
        NoRoomCase{"FramePool", kHeap, kPoolBytes, "no room for the frame pool", true, true, false},
        NoRoomCase{"List", kHeap, kStreamBytes, "no room for the default list", false, true, true},
        NoRoomCase{"ListEntry", kEntry, kDisplayEntryId, "no room for the default list's entry",
                   false, true, true},
        NoRoomCase{"SlotState", kHeap, kSlotStateBytes, "no room for a view slot's state", true,
                   false, true},
        NoRoomCase{"SlotEntry", kEntry, kOverlayEntryId, "no room for a view slot's entry", true,
                   false, true},
        NoRoomCase{"SlotCamera", kView, 0, "no room for a view slot's camera", true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Frame, APassWithoutRoomIsLeftOutWithALogLine) {
  StartUp();
  // The record is refused first and the entry second. In the second case the record already exists
  // and has to be given up again, which the 0 in the record word confirms.
  g_refused_heap_size = kPassRecordBytes;
  EXPECT_EQ(CallCdecl(sub_000B6C00, {kTopLayer, 30, 0, 1}), 0u);
  EXPECT_THAT(harness::LogText(), HasSubstr("no room for a pass record"));
  g_refused_heap_size = 0;
  // A pass entry is created under the same id as the default list's entry, so refusing that id
  // after the start-up hits the pass.
  g_refused_entry_id = kDisplayEntryId;
  EXPECT_EQ(CallCdecl(sub_000B6C00, {kTopLayer, 30, 0, 1}), 0u);
  EXPECT_THAT(harness::LogText(), HasSubstr("no room for a pass entry"));
  EXPECT_EQ(guest::Read32(kPassRecord), 0u);
  uint32_t linked = 0;
  // Walks the topmost layer's chain to make sure that no half-made pass entry is left linked
  // there.
  for (Entry e{entries::Slot(entries::kLayerHeads, kTopLayer)}; e.at != 0;
       e = Entry{e.next_in_layer()})
    ++linked;
  EXPECT_EQ(linked, 4u) << "the four slots alone";
}

}  // namespace
}  // namespace overlay_test

using overlay_test::Recorded;

// The GameHeap and EntryCreate, refusing what a test names.
extern "C" void sub_00079FF0(X86Context& ctx, uint8_t* base) {
  // The size is the second argument, after the heap. Zero is tested first because it means that no
  // refusal is set.
  if (overlay_test::g_refused_heap_size != 0 &&
      guest::Arg(ctx, 1) == overlay_test::g_refused_heap_size) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  // The context is passed on untouched, so the real routine finds its arguments and return address
  // as the caller left them.
  __imp__sub_00079FF0(ctx, base);
}
extern "C" void sub_00027E60(X86Context& ctx, uint8_t* base) {
  // Here the id is the first argument. Returning 0 is how the real routine's callers learn that
  // there is no entry.
  if (overlay_test::g_refused_entry_id != 0 &&
      guest::Arg(ctx, 0) == overlay_test::g_refused_entry_id) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  __imp__sub_00027E60(ctx, base);
}

// A camera view from its data record: the viewport rectangle and the kind.
extern "C" void sub_00013600(X86Context& ctx, uint8_t*) {
  namespace view = game::render_device::view;
  const uint32_t data = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (!overlay_test::g_refuse_views) {
    // Goes straight to the real allocation, past the refusing one above, so a refused heap size
    // cannot hit the camera by accident.
    const uint32_t v = guest::Call(ctx, __imp__sub_00079FF0, {game::heap::kGameHeap, 144});
    guest::Fill(v, 0, 144);
    for (uint32_t i = 0; i < 4; ++i) {
      // The cast to a signed 16-bit value comes before the conversion to float, so an edge left of
      // or above the screen stays negative.
      const auto edge = static_cast<int16_t>(guest::Read16(data + 8 + 2 * i));
      guest::WriteF32(v + view::kLeft + 4 * i, edge);
    }
    guest::Write8(v + view::kKind, guest::Read8(data + 6));
    for (uint32_t k = 0; k < 3; ++k) {
      // The data record holds addresses of the eye and target records, whose positions start 4
      // bytes in. The globals keep the last view's values alone.
      overlay_test::g_eye[k] = guest::ReadF32(guest::Read32(data + 24) + 4 + 4 * k);
      overlay_test::g_target[k] = guest::ReadF32(guest::Read32(data + 28) + 4 + 4 * k);
    }
    // Near and far are moved as raw words, which keeps their float bits exact.
    guest::Write32(v + view::kNear, guest::Read32(data + 40));
    guest::Write32(v + view::kFar, guest::Read32(data + 44));
    ctx.eax = v;
  }
  guest::Return(ctx);
}
extern "C" void sub_000143F0(X86Context& ctx, uint8_t*) {
  Recorded(overlay_test::Hex("apply", guest::Arg(ctx, 0)));
  guest::Write32(game::render_device::view::kCurrent, guest::Arg(ctx, 0));
  ctx.eax = guest::Arg(ctx, 0) != 0 ? 1 : 0;
  guest::Return(ctx);
}
extern "C" void sub_00014330(X86Context& ctx, uint8_t*) {
  // Logs the view without making it current, which lets a test tell an update from an apply.
  Recorded(overlay_test::Hex("view update", guest::Arg(ctx, 0)));
  guest::Return(ctx);
}
extern "C" void sub_00013320(X86Context& ctx, uint8_t*) {
  Recorded("scene");
  guest::Return(ctx);
}
extern "C" void sub_0001F860(X86Context& ctx, uint8_t*) {
  Recorded("caches reset");
  guest::Return(ctx);
}
extern "C" void sub_000352E0(X86Context& ctx, uint8_t*) {
  // Logs the second argument, so a call seen as "projection(1)" had 1 there.
  Recorded(overlay_test::Hex("projection", guest::Arg(ctx, 1)));
  guest::Return(ctx);
}
extern "C" void sub_000759B0(X86Context& ctx, uint8_t*) {
  char name[16] = {};
  // At most 15 characters are read into a cleared buffer of 16, so the text is terminated even if
  // the guest name is longer.
  guest::ReadBytes(guest::Arg(ctx, 0), name, sizeof name - 1);
  char flags[16];
  std::snprintf(flags, sizeof flags, " %X", guest::Arg(ctx, 1));
  Recorded(std::string("load ") + name + flags);
  ctx.eax = overlay_test::g_font;
  guest::Return(ctx);
}
extern "C" void sub_000B5770(X86Context& ctx, uint8_t*) {
  Recorded("page font");
  guest::Return(ctx);
}

// The primitive group's creation and layer draw, in place of the overlay's
// own: the frame only needs the group record and the order of the calls.
extern "C" void sub_000B85B0(X86Context& ctx, uint8_t*) {
  overlay_test::Recorded(overlay_test::Hex("group", guest::Arg(ctx, 0)));
  const uint32_t group = guest::Call(ctx, __imp__sub_00079FF0, {game::heap::kGameHeap, 20});
  guest::Fill(group, 0, 20);
  guest::Write32(game::overlay::kPrimitiveGroup, group);
  guest::Return(ctx);
}
extern "C" void sub_000B8670(X86Context& ctx, uint8_t*) {
  // The bits are read at the moment of the call, because the frame clears them once the slot has
  // been drawn.
  const uint32_t bits = guest::Read8(guest::Read32(game::overlay::kPrimitiveGroup));
  overlay_test::Recorded(overlay_test::Hex("group layers", guest::Arg(ctx, 0)) + " bits " +
                         std::to_string(bits));
  guest::Return(ctx);
}
