// Motion banks as the disc holds them. The input's first two bytes choose
// the track's flags and the first channel's flags; the rest is the bank. It
// is copied into a GameHeap block and prepared; then every motion id it
// covers is started on a track of a ten-node instance and played for 120
// frames. Preparation must refuse tables outside the block, so nothing is
// read or written outside guest memory the test owns, and the heap must stay
// whole.
#include <algorithm>
#include <bit>

#include "fuzz/fuzz_support.h"
#include "game/heap/game_heap.h"
#include "game/model/model_instance.h"
#include "game/model/motion/motion.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"
#include "tests/fixtures/motion_bank_writer.h"

using namespace game::motion;
namespace model = game::model;

namespace {

constexpr uint32_t kWindow = 0x200000;
// The stack grows down from 0x40000, where the instance begins; the heap takes the rest from
// 0x80000, 0x180000 bytes.
constexpr uint32_t kStackTop = 0x40000, kInstanceAt = 0x40000, kHeapAt = 0x80000;
constexpr uint32_t kHeapBytes = kWindow - kHeapAt;
constexpr uint32_t kNodes = 10;
constexpr int kFrames = 120;
// A sixth of the heap, so the bank's allocation, which must not fail, has room.
constexpr size_t kLargestBank = 0x40000;

void WriteFloats(uint32_t at, std::initializer_list<float> values) {
  for (float v : values) guest::WriteF32(at, v), at += 4;
}

struct Guest {
  X86Context ctx{};
  uint32_t window = 0, inst = 0;
};

// Builds once what the runs share; a nonzero window marks it done. The nodes' contents are left to
// ResetInstance.
Guest& Setup() {
  static Guest s_guest;
  if (s_guest.window != 0) return s_guest;
  s_guest.window = fuzz::GuestWindow(kWindow);
  s_guest.ctx.esp = s_guest.window + kStackTop - 64;
  s_guest.ctx.fpu_control = 0x27F;
  // The constants below go to fixed addresses outside the window, so the image range is reserved
  // first.
  mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
  WriteFloats(kZero, {0});
  WriteFloats(kUnit, {1});
  // This factor is 32768/pi and the next its inverse, so a quarter turn of 1.5708 radians becomes
  // 16384 and comes back.
  WriteFloats(kRollToShort, {10430.378f});
  WriteFloats(kShortToRoll, {9.58738e-5f});
  WriteFloats(kShortestInterval, {1e-4f});
  WriteFloats(kNeutralDirection, {1, 0, 0, 0});
  WriteFloats(kPose, {0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0});
  dispatch::Init();
  // A ten-node instance: every other node on a scene node.
  const uint32_t inst = s_guest.window + kInstanceAt;
  // Header, nodes and node map lie back to back; ResetInstance clears exactly the nodes and so
  // leaves the map's count alone.
  const uint32_t nodes = inst + model::kInstanceHeaderSize;
  const uint32_t map = nodes + kNodes * model::kModelNodeSize;
  guest::Write16(map, kNodes);
  guest::Write32(inst + model::kInstanceNodeMap, map);
  guest::Write32(inst + model::kInstanceNodeCount, kNodes);
  guest::Write32(inst + model::kInstanceNodes, nodes);
  s_guest.inst = inst;
  return s_guest;
}

// Puts the nodes and the instance's two matrices back to their starting values, so an input plays
// the same whatever ran before it.
void ResetInstance(uint32_t inst) {
  const uint32_t nodes = inst + model::kInstanceHeaderSize;
  guest::Fill(nodes, 0, kNodes * model::kModelNodeSize);
  for (uint32_t i = 0; i < kNodes; ++i) {
    const uint32_t node = nodes + i * model::kModelNodeSize;
    guest::WriteBytes(node + model::kModelNodePosition, guest::Host(kPose), 48);
    if (i % 2 == 0) guest::Write32(node + model::kModelNodeScene, 0x1000 + i);
  }
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  guest::WriteBytes(inst + model::kInstanceOffset, identity, sizeof identity);
  guest::WriteBytes(inst + model::kInstancePose, identity, sizeof identity);
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  using fixtures::MotionCurveSpec;
  using fixtures::MotionSpec;
  const MotionCurveSpec pos{0x2000001, 0, {0, 0.5f, 1}, {{0, 0, 0, 0}, {1, 2, 3, 0}, {0, 1, 0, 0}}};
  const MotionCurveSpec dir{0x2000004, 2, {0, 1}, {{1, 0, 0, 0}, {0, 1, 0, 1}}};
  const MotionCurveSpec scale{0x4000002, 4, {0, 1}, {{1, 1, 1, 0}, {2, 2, 2, 0}}};
  const MotionCurveSpec events{0x2000000, -1, {0.25f, 0.5f}, {{}, {}}};
  std::vector<Bytes> seeds;
  auto seed = [&](uint8_t track_flags, uint8_t channel_flags, const Bytes& bank) {
    Bytes s = {track_flags, channel_flags};
    s.insert(s.end(), bank.begin(), bank.end());
    seeds.push_back(s);
  };
  seed(0x08, 0x00, fixtures::WriteMotionBank(0, {MotionSpec{0.25f, 1.0f, {events, pos, dir}}}));
  seed(0x2C, 0x01,
       fixtures::WriteMotionBank(
           3, {std::nullopt, MotionSpec{0, 0.5f, {pos, scale}}, MotionSpec{0.1f, 2.0f, {dir}}}));
  seed(0x04, 0x90, fixtures::WriteMotionBank(-2, {MotionSpec{0, 0, {}}}));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Guest& g = Setup();
  X86Context& ctx = g.ctx;
  fuzz::Reader in(data, size);
  const uint32_t track_flags = in.Take<uint8_t>() & (kMirrored | kLooping | kBakeRoot | 0x200);
  const uint32_t channel_flags = in.Take<uint8_t>();
  const std::string_view bytes = in.TakeBytes(kLargestBank);

  const uint32_t heap = g.window + kHeapAt;
  // The heap is laid out anew over the same memory in each run, which is why the bank is never
  // freed here.
  guest::Call(ctx, sub_00079F50, {game::heap::kGameHeap, heap, kHeapBytes});
  ResetInstance(g.inst);
  // At least 12 bytes, zeroed below, so the header is whole even for a short input: 5 bytes get a
  // 12-byte block whose last 7 are zero.
  const uint32_t bank = guest::Call(
      ctx, sub_00079FF0,
      {game::heap::kGameHeap, static_cast<uint32_t>(std::max<size_t>(bytes.size(), 12))});
  FUZZ_CHECK(bank != 0);
  guest::Fill(bank, 0, 12);
  guest::WriteBytes(bank, bytes.data(), bytes.size());
  // The fuzzed bytes may have set this mark themselves. Clearing it lets the check after the call
  // show that preparation set it, whatever the bank held.
  guest::Write16(bank + kBankPrepared, 0);
  guest::Call(ctx, sub_00073020, {bank});
  FUZZ_CHECK(guest::Read16(bank + kBankPrepared) == 1);

  const uint32_t player = guest::Call(ctx, sub_00073D30, {g.inst, 1, 1});
  FUZZ_CHECK(player != 0);
  guest::Call(ctx, sub_00072C90, {player, 1, 0, bank});
  guest::Write32(player + kTrackFlags, Word(player + kTrackFlags) | track_flags);
  // The shift keeps the input off the low four bits, which come from kChannelInitial alone: 0x90
  // lands as 0x900.
  guest::Write32(Channel(player, 0), kChannelInitial | (channel_flags << 4));
  guest::WriteF32(Channel(player, 0) + kChannelFactorA, 2.0f);
  guest::WriteF32(Channel(player, 0) + kChannelFactorB, 0.5f);
  // Read after preparation, and held in 32 bits so that negative ids work: first -2 and count 1
  // plays id -2 alone. A count of zero or less plays nothing.
  const int32_t first = Half(bank + kBankFirstId), n = Half(bank + kBankCount);
  for (int32_t id = first; id < first + n; ++id) {
    // A negative result means the motion did not start, so there is nothing to play for this id.
    if (static_cast<int32_t>(
            guest::Call(ctx, sub_00074960, {player, static_cast<uint32_t>(id), 0})) < 0) {
      continue;
    }
    for (int frame = 0; frame < kFrames; ++frame) guest::Call(ctx, sub_000745C0, {player});
    FUZZ_CHECK(Word(player + kTrackChannels) == Channel(player, 0));
  }
  // The context is kept for the next run, so a call that left the stack unbalanced would shift
  // every later one.
  FUZZ_CHECK(ctx.esp == g.window + kStackTop - 64);
  guest::Call(ctx, sub_00072C70, {player});
  // The block's heap header sits right before the bank; a changed word here shows that something
  // wrote over it.
  const uint32_t header = bank - game::heap::kHeaderSize;
  FUZZ_CHECK(guest::Read32(header + 12) == 1);
  return 0;
}
