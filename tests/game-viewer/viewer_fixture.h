// The viewer on the real entry lists and GameHeap, a recording text list that
// formats each printed line with the guest's own formatter, and recording
// stand-ins for the neighbours the viewer calls.
#pragma once

#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/heap/free_list_pool.h"
#include "game/heap/game_heap.h"
#include "game/scene/viewer/viewer.h"
#include "game/text_list/text_list.h"
#include "runtime/hle/crt/printf.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/memory.h"
#include "tests/game-entries/entry_fixture.h"
#include "tests/harness/stand_ins.h"
#include "tests/harness/trace_text.h"

GUEST_DECLARE(0007A200);  // GameHeapCountUsed(heap)

namespace viewer_test {

using namespace game::scene::viewer;
using game::entries::Entry;

inline std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}
inline std::vector<std::string>& Lines() {
  static std::vector<std::string> s_lines;
  return s_lines;
}
using harness::Hex;
using harness::Seen;

// The line a text-list print makes of its format (stack argument `at`) and
// the values after it, formatted by the guest's own vsprintf.
inline std::string Format(X86Context& ctx, int at) {
  const uint32_t line = ctx.esp - 0x400;
  const uint32_t format = guest::Arg(ctx, at), first = ctx.esp + 8 + 4 * at;
  ctx.esp -= 0x500;
  guest::Call(ctx, sub_000E3B5E, {line, format, first});
  ctx.esp += 0x500;
  return kernel::ReadCString(line, 256);
}

class ViewerTest : public testing_entries::EntryListsTest {
 protected:
  static constexpr uint32_t kHeapBytes = 0x100000;

  void SetUp() override {
    EntryListsTest::SetUp();
    // The viewer draws in layers up to 30: the lists set up with layers 0..31.
    const uint32_t config = Scratch() + 0x80000;
    CallCdecl(sub_00027AC0, {config});
    WriteTable(config, {0x00031F3Fu, 0});
    CallCdecl(sub_00027AE0, {config});
    Calls().clear();
    Lines().clear();
    uint32_t base = 0, size = 0x200000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                         mem::PAGE_READWRITE);
    next_ = base + kHeapBytes;
    CallCdecl(sub_00079F50, {game::heap::kGameHeap, base, kHeapBytes});
    // Pads at rest: the buttons an earlier test held would move this one's
    // selection and tools.
    guest::Fill(kPad, 0, 0x140);
    WriteString(kSuffixFormat, "%c%d%c");
    WriteString(kMenuLineFormat, "%s%s");
    harness::StandIn(0x75E60, [](X86Context& ctx, uint8_t*) {
      Calls().push_back(Seen(ctx, "cursor", 2));
      guest::Return(ctx);
    });
    harness::StandIn(0x75ED0, [](X86Context& ctx, uint8_t*) {
      Lines().push_back(Format(ctx, 0));
      ctx.eax = 0;
      guest::Return(ctx);
    });
    harness::StandIn(0x75FB0, [](X86Context& ctx, uint8_t*) {
      Lines().push_back("[" + Hex(guest::Arg(ctx, 0)) + "]" + Format(ctx, 1));
      ctx.eax = 0;
      guest::Return(ctx);
    });
    RegisterGuest(kHeapRelease, [](X86Context& ctx, uint8_t*) {
      Calls().push_back(Seen(ctx, "heap release", 1));
      guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, guest::Arg(ctx, 0)});
      guest::Return(ctx);
    });
  }

  uint32_t Used() { return CallCdecl(sub_0007A200, {game::heap::kGameHeap}); }

  uint32_t Alloc(uint32_t bytes) {
    const uint32_t at = next_;
    guest::Fill(at, 0, bytes);
    next_ += (bytes + 15) & ~15u;
    return at;
  }
  uint32_t Text(const std::string& s) {
    const uint32_t at = Alloc(static_cast<uint32_t>(s.size()) + 1);
    WriteString(at, s);
    return at;
  }

  // A guest routine that records "<name>(first argument)".
  uint32_t Recorder(const std::string& name) {
    return Routine([name](X86Context&, uint32_t a, uint32_t) {
      Calls().push_back(name + "(" + Hex(a) + ")");
    });
  }

  static void Pad(uint32_t held, uint32_t pressed) {
    guest::Write32(kPadHeld, held);
    guest::Write32(kPadPressed, pressed);
  }

  uint32_t next_ = 0;
};

}  // namespace viewer_test
