// Elements: creation by descriptor kind, the handler's messages, end path,
// pause and visibility rules, and what each kind draws.
#include <gmock/gmock.h>

#include "game/overlay/overlay.h"
#include "tests/game-frontend/frontend_fixture.h"

namespace frontend_test {
namespace {

using testing::ElementsAre;
namespace sprite = game::overlay::sprite;

// Drawing is judged by the display list: an element that draws moves the list's cursor, and one
// that does not leaves it where it was.
class Elements : public FrontendTest {
 protected:
  // A text element at rest on a track that only waits, so that ticks draw it.
  uint32_t RestingText(uint32_t flags = kText) {
    // The extra words are x 1 and y 2 in 16.16, width 8, height 12, spacing 2, white and display
    // flags 0. The number kind reads the same leading fields, so passing kNumber works as well.
    const uint32_t task = Make(flags, {0x10000, 0x20000, 8, 12, 2, 0xFFFFFFFF, 0});
    Point(task, Track({1, 1000}));
    // This first tick changes the state and writes nothing to the list, so the next tick's records
    // start at a known place.
    Tick(task);  // state 0 -> 1
    return task;
  }
  Bytes Written() const { return ReadBytes(list_start_, Cursor(list_) - list_start_); }
  // Compares with the start of the list, so it answers for one element only while no other has
  // drawn. Tests with several elements keep their own cursor positions.
  bool Drew() const { return Cursor(list_) != list_start_; }
};

TEST_F(Elements, CreationCopiesTheFieldsOfEachDescriptorKind) {
  // One descriptor with the task fields it must produce. Fields not named in a case are not
  // checked, apart from the common ones in the loop below.
  struct Case {
    const char* name;
    std::vector<uint32_t> descriptor;                   // from +0
    std::vector<std::pair<uint32_t, uint32_t>> fields;  // task field, value
    uint32_t text_offset;                               // 0: the text field stays 0
  };
  // Word 16 holds the display flags, and the eight words appended below are the coordinates. The
  // 100 + i pattern shows a shifted copy at once.
  std::vector<uint32_t> sprite_words = {kSprite,    0x20000, 0x1234,  2,      7,      8,
                                        9,          0x50000, 0x60000, 0xFFFE, 0x0010, 0xC0C0C0FF,
                                        0x3F800000, 1,       2,       3,      0x1000};
  std::vector<uint32_t> sprite_plain = sprite_words;
  // The descriptors differ in the display flags alone: 0x1000 has the coordinates copied, while
  // 0x40 leaves those fields 0 although the words are present.
  sprite_plain[16] = 0x40;
  for (uint32_t i = 0; i < 8; ++i) {
    sprite_words.push_back(100 + i);
    sprite_plain.push_back(100 + i);
  }
  std::vector<uint32_t> shape_words = {kShape, 0,          0x10, 1, 2, 3,         4,
                                       5,      0xAABBCCDD, 6,    7, 8, 0xFFFF8001};
  std::vector<uint32_t> shape_plain = shape_words;
  // For a shape the id decides: 0x10 takes the coordinates and 0x0F, one below, does not.
  shape_plain[2] = 0x0F;
  for (uint32_t i = 0; i < 8; ++i) {
    shape_words.push_back(200 + i);
    shape_plain.push_back(200 + i);
  }
  // Several words are narrowed on the way in. Text width 0x108 becomes 8 and spacing 0x102 becomes
  // 2, sprite width 0xFFFE is sign-extended to 0xFFFFFFFE, and shape display flags 0xFFFF8001
  // become 0x8001. The first two descriptor words are joined into the task's flags.
  const std::vector<Case> cases = {
      {"text",
       {kText, 0x100, 0x10000, 0x20000, 0x108, 0x10C, 0x102, 0x11223344, 0x45},
       {{field::kFlags, kText | 0x100},
        {field::kX, 0x10000},
        {field::kY, 0x20000},
        {field::kWidth, 8},
        {field::kHeight, 12},
        {field::kSpacing, 2},
        {field::kColour, 0x11223344},
        {field::kDisplayFlags, 0x45}},
       36},
      {"number",
       {kNumber, 0, 1, 2, 3, 4, 5, 6, 7, 1234, 0x13},
       {{field::kX, 1}, {field::kColour, 6}, {field::kValue, 1234}, {field::kDigitFlags, 0x13}},
       0},
      {"sprite with coordinates",
       sprite_words,
       {{field::kFlags, kSprite | 0x20000},
        {field::kTextureId, 0x1234},
        {field::kLayer, 2},
        {field::kX, 0x50000},
        {field::kY, 0x60000},
        {field::kWidth, 0xFFFFFFFE},
        {field::kHeight, 0x10},
        {field::kColour, 0xC0C0C0FF},
        {field::kScale, 0x3F800000},
        {field::kRect1, 1},
        {field::kRect3, 3},
        {field::kDisplayFlags, 0x1000},
        {field::kCoords, 100},
        {field::kCoords + 28, 107}},
       0},
      {"sprite without coordinates",
       sprite_plain,
       {{field::kCoords, 0}, {field::kCoords + 28, 0}},
       0},
      {"shape with coordinates",
       shape_words,
       {{field::kShapeId, 0x10},
        {field::kShapeData, 1},
        {field::kShapeData + 8, 3},
        {field::kSpin, 4},
        {field::kSpin2, 5},
        {field::kColour, 0xAABBCCDD},
        {field::kShapeArg1, 6},
        {field::kShapeArg2, 7},
        {field::kRect3, 8},
        {field::kDisplayFlags, 0x8001},
        {field::kCoords, 200},
        {field::kCoords + 28, 207}},
       0},
      {"shape without coordinates", shape_plain, {{field::kCoords, 0}}, 0},
      {"message",
       {kMessage, 0, 77, 1, 2, 3, 4},
       {{field::kValue, 77}, {field::kMessageValues, 1}, {field::kMessageValues + 12, 4}},
       0},
      {"kind 0",
       {0, 0x100, 5, 6, 7, 8},
       {{field::kFlags, 0x100}, {field::kX, 0}, {field::kValue, 0}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> d = c.descriptor;
    // Padding to 40 words gives the creator zeros after a short descriptor, so a field read past
    // the listed words is predictable.
    d.resize(40, 0);
    const uint32_t descriptor = Words(d);
    const uint32_t slot = Slot();
    const uint32_t task = CallCdecl(sub_0008AEB0, {descriptor, environment_, slot, 0});
    ASSERT_NE(task, 0u);
    EXPECT_EQ(Get(task, field::kEnvironment), environment_);
    EXPECT_EQ(Get(task, field::kSlot), slot);
    // A new element has no track and is in state 0; it needs a track and a first tick before it
    // can play or draw.
    EXPECT_EQ(Get(task, field::kTrackCursor), 0u);
    EXPECT_EQ(Get(task, field::kState), 0u);
    for (const auto& [f, v] : c.fields) {
      // The texture and shape ids are 16 bits wide, and a 32-bit read would mix in the field that
      // follows.
      const uint32_t got =
          f == field::kTextureId || f == field::kShapeId ? guest::Read16(task + f) : Get(task, f);
      EXPECT_EQ(got, v) << "field +" << f;
    }
    // The string is not copied: the field points 36 bytes into the descriptor, right after its
    // nine words. The descriptor must therefore stay in memory as long as the element.
    EXPECT_EQ(Get(task, field::kText), c.text_offset ? descriptor + c.text_offset : 0u);
  }
}

TEST_F(Elements, TheHeadFlagPutsTheTaskFirstInPriorityTwenty) {
  const uint32_t a = Make(kText);
  const uint32_t b = Make(kText);
  // Made last with head 1, it still comes before a and b, which keep their order of creation.
  const uint32_t first = Make(kText, {}, 1);
  EXPECT_THAT(Priority(20), ElementsAre(first, a, b));
  EXPECT_EQ(tasks::Handler(tasks::NodeOf(a)), kHandler);
}

TEST_F(Elements, ACreationKindNamingNoBodyIsCalledThroughItsTableEntry) {
  constexpr uint32_t kStranger = 0x8C0F0;
  static int s_calls;
  // The lambda captures nothing and reaches the counter as a static, so a repeated run in the same
  // process would start from the old value without this reset.
  s_calls = 0;
  RegisterGuest(kStranger, [](X86Context& ctx, uint8_t*) {
    ++s_calls;
    guest::Return(ctx);
  });
  // Entry 6 follows the six the fixture wrote, at 0x8B0E8 + 24 = 0x8B100. Those four bytes are
  // also the case bytes of kinds 1 to 4, so those kinds cannot be made after this line; kind 9 has
  // its byte at 0x8B108.
  WriteTable(0x8B0E8 + 4 * 6, {kStranger});
  guest::Write8(0x8B0FF + 9, 6);
  EXPECT_NE(Make(9), 0u);
  EXPECT_EQ(s_calls, 1);
}

TEST_F(Elements, HandlerMessages) {
  struct Case {
    uint32_t message, result, state;
  };
  // Messages without bits 0, 30 or 31 return 0 and change nothing. Bit 0 wins over bit 30, as
  // 0x40000001 gives state 240, and bit 30 wins over bit 31, as 0xC0000000 gives 248. Bit 31 alone
  // puts the element back to state 1.
  const Case cases[] = {{8, 0, 1},          {0x100, 0, 1},        {0x10000, 0, 1},
                        {1, 1, 240},        {0x100001, 1, 240},   {0x40000000, 1, 248},
                        {0x80000000, 1, 1}, {0xC0000000, 1, 248}, {0x40000001, 1, 240}};
  for (const Case& c : cases) {
    const uint32_t task = RestingText();
    // A resting element is already in state 1, so without this change the result of 0x80000000
    // could not be told from doing nothing.
    if (c.result) Set(task, field::kState, 5);
    // The whole task data is compared, so an ignored message may not touch any field, not just the
    // state.
    const Bytes before = ReadBytes(task, kDataSize);
    EXPECT_EQ(CallCdecl(sub_0008AC80, {task, c.message}), c.result) << std::hex << c.message;
    if (c.result == 0) {
      EXPECT_EQ(ReadBytes(task, kDataSize), before) << std::hex << c.message;
    } else {
      EXPECT_EQ(Get(task, field::kState), c.state) << std::hex << c.message;
    }
  }
}

TEST_F(Elements, TheEndTickClearsTheSlotWordEvenWhenReusedAndDeletesTheTask) {
  const uint32_t task = RestingText();
  const uint32_t slot = Get(task, field::kSlot);
  guest::Write32(slot, 0xABCD);  // the script already put something else there
  // Message 1 merely sets state 240. The slot is cleared and the task unlinked by the next tick,
  // which is why the task is still listed in between.
  CallCdecl(sub_0008AC80, {task, 1});
  EXPECT_EQ(Priority(20).size(), 1u) << "only asked to end";
  Tick(task);
  // The word is zeroed without a look at its contents, so whatever a script stored there before
  // the end tick is lost.
  EXPECT_EQ(guest::Read32(slot), 0u);
  EXPECT_EQ(Get(task, field::kState), kStateDeleted);
  EXPECT_TRUE(Priority(20).empty());
  EXPECT_FALSE(Drew());
}

TEST_F(Elements, AnEndRequestedByBitThirtyOutsideTheStateTableIsLeftAlone) {
  const uint32_t task = RestingText();
  // This sets state 248, past the last state 241 that the handler's table covers. The tick then
  // finds no case for it: the task stays in the ring and draws nothing.
  CallCdecl(sub_0008AC80, {task, 0x40000000});
  Tick(task);
  EXPECT_EQ(Get(task, field::kState), kStateEndAlt);
  EXPECT_EQ(Priority(20).size(), 1u);
  EXPECT_FALSE(Drew());
}

TEST_F(Elements, ATaskWithoutATrackIsNeitherPlayedNorDrawn) {
  const uint32_t task = Make(kText, {0, 0, 8, 12, 2, 0xFFFFFFFF});
  // Playing would count this wait down, so an unchanged 5 after two ticks shows that the player
  // was not run. The first tick only brings the element to the running state.
  Set(task, field::kWait, 5);
  Tick(task);
  Tick(task);
  EXPECT_EQ(Get(task, field::kState), kStateRunning);
  EXPECT_EQ(Get(task, field::kWait), 5u);
  EXPECT_FALSE(Drew());
}

TEST_F(Elements, WhilePausedOnlyFlaggedTasksPlayButEveryShownTaskDraws) {
  const uint32_t plain = RestingText();
  const uint32_t flagged = RestingText(kText | flag::kPlaysWhilePaused);
  Set(plain, field::kWait, 5);
  Set(flagged, field::kWait, 5);
  guest::Write16(frontend::kPauseWord, 1);
  Tick(plain);
  // Taken between the two ticks so that the growth of the list can be credited to one element at a
  // time.
  const uint32_t after_one = Cursor(list_);
  Tick(flagged);
  // The unflagged element's wait stands still during the pause, yet the list has grown: drawing
  // does not depend on the track having advanced.
  EXPECT_EQ(Get(plain, field::kWait), 5u);
  EXPECT_EQ(Get(flagged, field::kWait), 4u);
  EXPECT_GT(after_one, list_start_);
  EXPECT_GT(Cursor(list_), after_one);
}

TEST_F(Elements, VisibilityAndSizeRules) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint8_t options;
    uint32_t width, height;
    float spin, spin2;
    bool drawn;
  };
  // Flag 0x10 asks for option 4 and flag 0x20 for option 0x10. With both flags 0x10 decides,
  // unless 0x200 lifts it and leaves the decision to 0x20. Flag 0x10000 hides whatever the options
  // say. A zero width or height stops drawing unless both spins are nonzero, so a single spin of 1
  // is not enough.
  const Case cases[] = {
      {"plain", 0, 0, 8, 12, 0, 0, true},
      {"0x10 without option 4", 0x10, 0x10, 8, 12, 0, 0, false},
      {"0x10 with option 4", 0x10, 0x04, 8, 12, 0, 0, true},
      {"0x10 lifted by 0x200", 0x210, 0, 8, 12, 0, 0, true},
      {"0x10 lifted by 0x200 but 0x20 rules", 0x230, 0x04, 8, 12, 0, 0, false},
      {"0x20 without option 0x10", 0x20, 0x04, 8, 12, 0, 0, false},
      {"0x20 with option 0x10", 0x20, 0x10, 8, 12, 0, 0, true},
      {"0x10 rules before 0x20", 0x30, 0x04, 8, 12, 0, 0, true},
      {"hidden", 0x10000, 0xFF, 8, 12, 0, 0, false},
      {"hidden with 0x200", 0x10200, 0xFF, 8, 12, 0, 0, false},
      {"no width", 0, 0, 0, 12, 0, 0, false},
      {"no height", 0, 0, 8, 0, 1, 0, false},
      {"no size but both spins set", 0, 0, 0, 0, 1, -2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t task = RestingText(kText | c.flags);
    guest::Write8(frontend::kOptionBits, c.options);
    Set(task, field::kWidth, c.width);
    Set(task, field::kHeight, c.height);
    guest::WriteF32(task + field::kSpin, c.spin);
    guest::WriteF32(task + field::kSpin2, c.spin2);
    // All cases write to the same list, so the comparison has to start from where the previous
    // case stopped.
    const uint32_t before = Cursor(list_);
    Tick(task);
    EXPECT_EQ(Cursor(list_) != before, c.drawn);
  }
}

TEST_F(Elements, TextAndNumberRecords) {
  const uint32_t text = RestingText();
  // 18.5 in 16.16: the record carries the whole part 0x0012. The y below is -2 and goes out as
  // 0xFFFE.
  Set(text, field::kX, 0x00120000 + 0x8000);
  Set(text, field::kY, 0xFFFE0000);
  // Width and spacing take one byte each in the record: 0x108 becomes 0x08, and -3 becomes 0xFD.
  Set(text, field::kWidth, 0x108);
  Set(text, field::kSpacing, 0xFFFFFFFD);
  Set(text, field::kColour, 0x11223344);
  Set(text, field::kDisplayFlags, 0x0000F00F);
  Set(text, field::kText, 0x00961340);
  Tick(text);
  // Values wider than a byte are written high byte first. The display flags appear twice, as they
  // are after 145 and inverted after 144, so 0x0000F00F ends as 0xFFFF0FF0.
  EXPECT_EQ(Written(), (Bytes{139, 0x00, 0x12, 0xFF, 0xFE,  //
                              131, 0x08, 12,   0xFD,        //
                              135, 0x11, 0x22, 0x33, 0x44,  //
                              145, 0x00, 0x00, 0xF0, 0x0F,  //
                              129, 0x00, 0x96, 0x13, 0x40,  //
                              144, 0xFF, 0xFF, 0x0F, 0xF0}));

  const uint32_t number = RestingText(kNumber);
  Set(number, field::kValue, 7);
  // With digit flags 0x13 the value 7 is written as the count 3, the characters 007 and a zero
  // byte.
  Set(number, field::kDigitFlags, 0x13);
  Set(number, field::kDisplayFlags, 0);
  // The text element has already written to this list, so the number's bytes are read from here
  // on.
  const uint32_t start = Cursor(list_);
  Tick(number);
  EXPECT_EQ(ReadBytes(start, Cursor(list_) - start), (Bytes{139, 0x00, 0x01, 0x00, 0x02,     //
                                                            131, 8,    12,   2,              //
                                                            135, 0xFF, 0xFF, 0xFF, 0xFF,     //
                                                            145, 0,    0,    0,    0,        //
                                                            130, 3,    '0',  '0',  '7',  0,  //
                                                            144, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Elements, ASpriteTakesItsFieldsAndTruncatesItsPositionTowardZero) {
  const uint32_t task = Make(kSprite | flag::kCentredSprite);
  Point(task, Track({1, 1000}));
  Tick(task);
  guest::Write16(task + field::kTextureId, 105);
  Set(task, field::kLayer, 5);
  guest::Write8(task + field::kPage, 1);
  guest::Write8(task + field::kTexture, 2);
  guest::Write8(task + field::kPalette, 3);
  guest::Write8(task + field::kBlend, 4);
  // Truncation gives -1 for -1.5, where an arithmetic shift right by 16 would give -2. The
  // positive 2.5 gives 2 either way, so it takes the negative value to tell them apart.
  Set(task, field::kX, static_cast<uint32_t>(-0x18000));  // -1.5
  Set(task, field::kY, 0x28000);                          // 2.5
  Set(task, field::kWidth, 64);
  Set(task, field::kHeight, 32);
  Set(task, field::kDepth, 9);
  Set(task, field::kColour, 0x80808080);
  guest::WriteF32(task + field::kScale, 2.0f);
  Set(task, field::kDisplayFlags, 0x4000);
  Tick(task);
  // Layer lists are found by a four-byte word per layer, and layer 5 was set above. Being the
  // first sprite there, this one is the head.
  const uint32_t item = guest::Read32(game::overlay::kLayerHeads + 4 * 5);
  ASSERT_NE(item, 0u);
  EXPECT_EQ(guest::Read32(game::overlay::kSpriteCurrent), 0u) << "closed";
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(item + sprite::kX)), -1);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(item + sprite::kY)), 2);
  // The three texture-rectangle values add their rotation flags.
  EXPECT_EQ(guest::Read16(item + sprite::kFlags), sprite::kCentred | 0x0E00 | 0x4000);
  EXPECT_EQ(guest::Read16(item + sprite::kTextureId), 105);
  EXPECT_EQ(guest::Read8(item + sprite::kPage), 1);
  EXPECT_EQ(guest::Read8(item + sprite::kTexture), 2);
  EXPECT_EQ(guest::Read8(item + sprite::kPalette), 3);
  EXPECT_EQ(guest::Read8(item + sprite::kBlend), 4);
  EXPECT_EQ(guest::Read16(item + sprite::kWidth), 64);
  EXPECT_EQ(guest::Read16(item + sprite::kHeight), 32);
  EXPECT_EQ(guest::Read16(item + sprite::kZ), 9);
  EXPECT_EQ(guest::Read32(item + sprite::kColour), 0x80808080u);
  EXPECT_EQ(guest::ReadF32(item + sprite::kScale), 2.0f);

  // The same element is drawn again with one flag less, so the centred bit must be the sole
  // difference in the item's flags.
  ClearBits(task, field::kFlags, flag::kCentredSprite);
  Tick(task);
  // New sprites are linked at the end of their layer, so the second one is found through the tail
  // while the head is still the first.
  const uint32_t plain = guest::Read32(game::overlay::kLayerTails + 4 * 5);
  EXPECT_NE(plain, item);
  EXPECT_EQ(guest::Read16(plain + sprite::kFlags), 0x0E00 | 0x4000);
}

}  // namespace
}  // namespace frontend_test
