// The resource cache on a GameHeap in scratch memory, with the game's type
// suffixes and the file layer's loaders standing in over the mounted game.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/resources/resource_cache.h"
#include "tests/game-resources/package_fixture.h"
#include "tests/harness/stand_ins.h"

namespace testing_resources {

namespace rc = game::resources;

// The file services' routines and the motion preparation the cache calls by
// name; their stand-ins record under these addresses.
constexpr uint32_t kReplaceExtension = 0x77980;  // eax name, edx destination, ecx suffix or 0
constexpr uint32_t kFileLoad = 0x77720;          // (name) -> block or 0
constexpr uint32_t kFileLoadAligned = 0x77770;
constexpr uint32_t kFileLoadTopAligned = 0x777C0;
constexpr uint32_t kFileLoadTop = 0x77810;
constexpr uint32_t kFilePrecheck = 0x774B0;   // (name) -> -1 when known missing, else 0
constexpr uint32_t kMotionPrepare = 0x73020;  // (block)
namespace rec = game::resources::cache_record;

struct LoadCall {
  uint32_t loader;
  std::string path;
  bool operator==(const LoadCall&) const = default;
};

class CacheTest : public PackageTest {
 protected:
  static constexpr uint32_t kHeapBytes = 0x28000;

  void SetUp() override {
    PackageTest::SetUp();
    CallCdecl(sub_00079F50, {game::heap::kGameHeap, Scratch() + 0x20000, kHeapBytes});
    const char* suffixes[5] = {".dat", ".mot", ".ptl", ".txg", ".seq"};
    // Suffix t belongs to type bit 1 << t: .dat is 1, .mot 2, .ptl 4, .txg 8 and .seq 16.
    for (int t = 0; t < 5; ++t) WriteString(rc::kTypeSuffix[t], suffixes[t]);
    WriteString(rc::kMainEntryName, "main");
    WriteString(rc::kCompanionSuffix, ".rel");
    WriteString(rc::kPartSuffix[0], ".pt0");
    WriteString(rc::kPartSuffix[2], ".pt2");
    // The two lists are function statics and outlive a test, so what the last one recorded must
    // go.
    Loads().clear();
    Prepared().clear();
    FakeFileWrappers();
    harness::StandIn(kReplaceExtension, [](X86Context& ctx, uint8_t*) {
      // The cut is at the first dot of the whole path, a directory's included; without a dot the
      // name stays whole. "p/x" with ".pt0" gives "p/x.pt0", and ecx 0 leaves the bare name.
      std::string text = kernel::ReadCString(ctx.eax, 255);
      text = text.substr(0, text.find('.'));
      if (ctx.ecx) text += kernel::ReadCString(ctx.ecx, 32);
      WriteString(ctx.edx, text);
      guest::Return(ctx);
    });
    harness::StandIn(kFileLoad, FakeLoad<kFileLoad, false, false>);
    harness::StandIn(kFileLoadTop, FakeLoad<kFileLoadTop, true, false>);
    harness::StandIn(kFileLoadAligned, FakeLoad<kFileLoadAligned, false, true>);
    harness::StandIn(kFileLoadTopAligned, FakeLoad<kFileLoadTopAligned, true, true>);
    harness::StandIn(kFilePrecheck, [](X86Context& ctx, uint8_t*) {
      ctx.eax = 0;
      guest::Return(ctx);
    });
    harness::StandIn(kMotionPrepare, [](X86Context& ctx, uint8_t*) {
      Prepared().push_back(guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    // Room for 200 records. The block count is taken after this, so blocks the cache itself holds
    // belong to the baseline.
    pool_ = CallCdecl(sub_00074C50, {200});
    used_at_start_ = UsedBlocks();
  }

  static std::vector<LoadCall>& Loads() {
    static std::vector<LoadCall> s_loads;
    return s_loads;
  }
  static std::vector<uint32_t>& Prepared() {
    static std::vector<uint32_t> s_blocks;
    return s_blocks;
  }

  // The file layer's loaders: the file's bytes in a new GameHeap block, at
  // its first 128-byte boundary for the aligned forms.
  template <uint32_t kLoader, bool kTop, bool kAligned>
  static void FakeLoad(X86Context& ctx, uint8_t*) {
    const uint32_t name = guest::Arg(ctx, 0);
    // Noted before the file is opened, so a failed load counts as well.
    Loads().push_back({kLoader, kernel::ReadCString(name, 255)});
    const uint32_t path = DiscPath(name);
    uint32_t result = 0;
    const uint32_t handle = guest::Call(ctx, sub_000DDED0, {path, 0x80000000, 1, 0, 3, 0x80, 0}, {},
                                        guest::Convention::kStdcall);
    if (handle != xapi::kInvalidHandle) {
      const uint32_t size =
          guest::Call(ctx, sub_000DF269, {handle, 0}, {}, guest::Convention::kStdcall);
      // The aligned form adds 127, the most that rounding the start up can skip. The plain form
      // rounds up to 32 and adds 32 more: 40 bytes give (40 + 63) & ~31 = 96.
      const uint32_t bytes = kAligned ? size + 127 : (size + 63) & ~31u;
      const uint32_t block =
          guest::Call(ctx, kTop ? sub_0007A060 : sub_00079FF0, {game::heap::kGameHeap, bytes});
      if (block != 0) {
        // The read routine needs a guest address to write to, so 16 bytes of the guest stack are
        // borrowed and handed back after the call.
        ctx.esp -= 16;
        const uint32_t done = ctx.esp;
        const uint32_t at = kAligned ? (block + 127) & ~127u : block;
        guest::Call(ctx, sub_000DEDFB, {handle, at, size, done, 0}, {},
                    guest::Convention::kStdcall);
        ctx.esp += 16;
        // The block's start is returned, not the aligned address, so a caller has to round it up
        // again to find the bytes.
        result = block;
      }
      // Reached also when the heap had no room, so the handle is closed either way and the result
      // stays 0.
      guest::Call(ctx, sub_000DDC5A, {handle}, {}, guest::Convention::kStdcall);
    }
    ctx.eax = result;
    guest::Return(ctx);
  }

  uint32_t Load(const std::string& name, uint32_t flags) {
    return CallCdecl(sub_00075220, {Text(name), flags});
  }
  uint32_t UsedBlocks() { return CallCdecl(sub_0007A200, {game::heap::kGameHeap}); }
  int16_t Count() { return static_cast<int16_t>(guest::Read16(rc::cache::kCount)); }
  static std::string RecordName(uint32_t record) {
    return kernel::ReadCString(record + rec::kName, 16);
  }

  uint32_t pool_ = 0;
  uint32_t used_at_start_ = 0;
};

}  // namespace testing_resources
