// What the overlay tests share: the game image mapped, a GameHeap over
// scratch memory, lists made as the game makes them, and byte reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "tests/harness/guest_test.h"

namespace overlay_test {

using namespace game::overlay;
using game::heap::kGameHeap;

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(uint32_t at, uint32_t n) {
  Bytes b(n);
  guest::ReadBytes(at, b.data(), n);
  return b;
}

class OverlayTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    // The image range lives as long as the process: the overlay's words
    // (registry, layer lists, font slots, frame pool, current items, view
    // slots, font pages) named an earlier test's heap; start them as a fresh
    // process has them.
    guest::Fill(kRegistry, 0, kFontPagesLoaded + 4 - kRegistry);
    guest::Write32(kDisplaySuppress, 0);
    CallCdecl(sub_00079F50, {kGameHeap, Scratch(), 0x80000});
  }

  uint32_t Alloc(uint32_t size) { return CallCdecl(sub_00079FF0, {kGameHeap, size}); }

  // A list record from the heap, made current with a buffer of `size` bytes.
  uint32_t MakeList(uint32_t size) {
    const uint32_t list = Alloc(kStreamBytes);
    CallCdecl(sub_000B3950, {size}, {.esi = list});
    return list;
  }
  static uint32_t Cursor(uint32_t list) { return guest::Read32(list + stream::kCursor); }

  // A frame pool of its full size from the heap.
  void MakePool() {
    const uint32_t pool = Alloc(kPoolBytes);
    guest::Write32(kPoolBase, pool);
    guest::Write32(kPoolTop, pool);
  }

  // Text in scratch memory above the heap.
  uint32_t Text(const std::string& s) {
    WriteString(text_, s);
    const uint32_t at = text_;
    text_ += static_cast<uint32_t>(s.size()) + 1;
    return at;
  }

 private:
  uint32_t text_ = Scratch() + 0xC0000;
};

}  // namespace overlay_test
