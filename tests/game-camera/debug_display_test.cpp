// The camera's debug display into the real text list and primitive groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/camera/camera.h"
#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "game/text_list/text_list.h"
#include "runtime/kernel/memory.h"
#include "tests/game-camera/view_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(000272D0)

GUEST_DECLARE(0003CC30);

namespace {

using namespace camera;
namespace overlay = game::overlay;
namespace text = game::text_list;

class CameraDebugDisplay : public camera_test::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // The base goes in as 0, leaving the address to the allocation, and both variables are then
    // handed to the heap set-up. That set-up has to come before the first Alloc, which takes its
    // blocks from this heap.
    uint32_t base = 0, size = 0x100000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                         mem::PAGE_READWRITE);
    CallCdecl(sub_00079F50, {game::heap::kGameHeap, base, size});
    CallCdecl(sub_00075D80, {7, 64});
    const uint32_t pool = Alloc(overlay::kPoolBytes);
    guest::Write32(overlay::kPoolBase, pool);
    guest::Write32(overlay::kPoolTop, pool);
    // A fresh pool has used nothing, whatever an earlier test's pool had.
    guest::Write32(overlay::kPoolUsed, 0);
    guest::Write32(overlay::kPoolCount, 0);
    WriteTable(overlay::kPrimitiveSizeCases,
               {0xB4D8C, 0xB4D92, 0xB4D98, 0xB4D9E, 0xB4DA4, 0xB4DAA, 0xB4DAA});
    const uint32_t group = Alloc(overlay::kPrimitiveGroupBytes);
    guest::Fill(group, 0, overlay::kPrimitiveGroupBytes);
    guest::Write32(overlay::kPrimitiveGroup, group);
    // The marker's column letters: x, y, z in code order.
    WriteTable(0xBFF08, {0xBFEE0, 0xBFEE8, 0xBFEF0, 0xBFF00});
    // These bytes start at 0xBFEC0 + 'X' = 0xBFF18, straight after the four words written above,
    // and hold an index from 0 to 3 into them. The whole run first gets 3, the last word; the loop
    // below then gives x, y and z, in either case, 0, 1 and 2, so it has to run second.
    for (int letter = 'X'; letter <= 'z'; ++letter) guest::Write8(0xBFEC0 + letter, 3);
    for (int axis = 0; axis < 3; ++axis) {
      guest::Write8(0xBFEC0 + 'x' + axis, static_cast<uint8_t>(axis));
      guest::Write8(0xBFEC0 + 'X' + axis, static_cast<uint8_t>(axis));
    }
    // An arctangent table of the right size; its values do not matter here.
    guest::Write32(0x9C125C, Alloc(2 * 2049));
    // The expected lines in the tests are these formats filled in, so the two must change
    // together.
    WriteString(0x141A90, "nodes %d %d");
    WriteString(0x141A18, "flags %x");
    WriteString(0x141A0C, "fov %.2f");
    WriteString(0x1419F0, "%.1f %.1f %.1f %.1f");
    WriteString(0x141A6C, "eye to %.1f %.1f %.1f");
    WriteString(0x141A24, "target to %.1f %.1f %.1f");
    WriteString(0x141A48, "angles %.1f %.1f %.1f");
  }
  uint32_t Alloc(uint32_t n) { return CallCdecl(sub_00079FF0, {game::heap::kGameHeap, n}); }
  // Copies the text out of the list in guest memory, one string per entry. Each text must end in a
  // zero byte, and a count of zero or less gives no lines.
  static std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    const uint32_t array = guest::Read32(text::kArray);
    for (int32_t i = 0; i < static_cast<int32_t>(guest::Read32(text::kCount)); ++i) {
      const uint32_t at = array + text::kEntrySize * i + text::kTextOffset;
      lines.emplace_back(reinterpret_cast<const char*>(guest::Host(at)));
    }
    return lines;
  }
  static uint32_t PoolUsed() { return guest::Read32(overlay::kPoolUsed); }
};

TEST_F(CameraDebugDisplay, NoRecordPrintsNothingAndMakesNoView) {
  CallCdecl(sub_0003F1B0, {0});
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(CallCdecl(sub_000284C0, {0}), 0u);
}

TEST_F(CameraDebugDisplay, WithoutPathBitsOnlyTheNodesFlagsAndFovAndTheMarker) {
  const uint32_t r = NewRecord();
  WriteFloats(r + kAttachMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  guest::Write32(r + kFlags, 0x810);
  // 16384 of the 65536 units in a turn is a quarter turn: 16384 x 360 / 65536 = 90.
  guest::Write32(r + kFov, 16384);
  // One marker's worth of primitives, drawn directly.
  const uint32_t before = PoolUsed();
  // The direct call measures what one marker takes from the pool, so the display's own marker must
  // take the same again and bring the total to twice that.
  CallCdecl(sub_000B5590, {guest::F(0), r + kAttachMatrix, guest::F(5)});
  const uint32_t marker = PoolUsed() - before;
  // With a marker of size 0 the comparison below would hold even if nothing were drawn.
  ASSERT_GT(marker, 0u);
  CallCdecl(sub_0003CC30, {r, 0});
  EXPECT_EQ(PoolUsed() - before, 2 * marker);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"nodes -1 -1", "flags 810", "fov 90.00"}));
}

TEST_F(CameraDebugDisplay, PathBitsAddLinesAndValues) {
  const uint32_t r = NewRecord();
  WriteFloats(r + kAttachMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  WriteFloats(r + kEyeToPolar, {10, 20, 3});
  guest::Write32(r + kPathFlags, kEyeBlock | kTargetBlock);
  CallCdecl(sub_0003CC30, {r, 0});
  const auto lines = Lines();
  // The three lines printed without path bits, plus four for the two blocks.
  ASSERT_EQ(lines.size(), 7u);
  // From the polar triple 10, 20, 3 the first two values change sign and the third is printed as 3
  // x 5 = 15.
  EXPECT_EQ(lines[1], "eye to -10.0 -20.0 15.0");
  // rfind with position 0 matches only at the start of the line, so this checks the label and
  // leaves the numbers open.
  EXPECT_EQ(lines[2].rfind("angles ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("target to ", 0), 0u);
}

TEST_F(CameraDebugDisplay, MatrixPrint) {
  const uint32_t m = Put({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  CallCdecl(sub_0003C610, {m});
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"1.0 2.0 3.0 4.0", "5.0 6.0 7.0 8.0", "9.0 10.0 11.0 12.0"}));
}

TEST_F(CameraDebugDisplay, RecordPrintMakesTheViewAndPrintsItsMatrices) {
  const uint32_t r = NewRecord();
  CallCdecl(sub_0003F1B0, {r});
  EXPECT_NE(CallCdecl(sub_000284C0, {0}), 0u);
  // Record, rates, eye, target, the view's field of view, its matrix, a header,
  // the cached matrix and the field of view again.
  EXPECT_EQ(Lines().size(), 13u);
}

}  // namespace
