// The chain cases of the node programs: whole groups of ModelNodes posed from
// tables of pose records over time, nodes 90..102 or a range the instruction
// names, and a sequencer that plays a list of blends with random choices.
//
// Pose table (the state's targetNode): record sets of thirteen 48-byte
// NodePoseRecords; record k of set s is at table + 624 s + 48 k.
#include "game/maths/constants.h"
#include "game/model/model_instance.h"
#include "game/nodeprog/interpreter.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(000ABDF0);  // (limit, step, value) -> 1 when reached
GUEST_DECLARE(000AC4B0);  // (node, record): the record's pose
// Expects n to be the steps still to go: fractions of 1/3, 1/2 and 1/1 on successive calls cover
// equal shares of the distance.
GUEST_DECLARE(000AC510);  // (node, record, n): 1/n of the way

namespace game::nodeprog {
namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;

constexpr uint32_t kSkipList = 0x961330;  // ascending i16 node indices in 90..102
constexpr uint32_t kGroupFirst = 90, kGroupSize = 13;
constexpr uint32_t kSetSize = 624, kRecordSize = 48;
// kChainOn also makes Records leave the listed nodes to the sequencer.
constexpr uint32_t kChainOn = 0x80000, kChainEase = 0x400000, kChainRandomSet = 0x1000000;
constexpr uint32_t kEntrySize = 16;

// Timing of the blends: progress, limit, step (the direction floats), and of
// the sequencer (the velocity floats, with its set selector).
constexpr uint32_t kProgress = kDirection, kLimit = kDirection + 4, kStep = kDirection + 8;
constexpr uint32_t kSeqProgress = kVelocity, kSeqLimit = kVelocity + 4, kSeqStep = kVelocity + 8,
                   kSeqSelector = kVelocity + 12;

// Blends groups of nodes toward pose records, one step per call. Records and Range share one timer
// and the sequencer has its own, so both can run on one state; while kChainOn is set, Records
// poses the unlisted nodes of 90..102 and Sequencer the listed ones. A negative progress means
// idle. Everything that lasts between calls lives in the guest state, not in this object.
class Chain {
 public:
  explicit Chain(ProgramRun& run) : run_(run), ctx_(run.ctx), s_(run.state) {}

  void Records() {
    const uint32_t table = guest::Read32(s_ + kTargetNode);
    if (table == 0 || !(F(kProgress) >= Zero())) return;
    const bool reached = Accumulate(kLimit, kStep, kProgress);
    // Taken after the timer has advanced, unlike in Sequencer, which reads the remainder first.
    const Real n = F(kLimit) - F(kProgress);
    const uint32_t set = Short16(kLinks + 4);
    const bool skip = guest::Read32(s_ + kFlags) & kChainOn;
    uint32_t list = kSkipList;
    for (uint32_t k = 0; k < kGroupSize; ++k) {
      if (skip && Listed(list, kGroupFirst + k)) continue;
      Pose(kGroupFirst + k, Record(table, set, k), reached, n);
    }
    // Marks the blend finished, so later calls return at once until something sets the progress to
    // zero or more.
    if (reached) guest::WriteF32(s_ + kProgress, -1.0f);
  }

  void Range() {
    const uint32_t table = guest::Read32(s_ + kTargetNode);
    if (table == 0 || !(F(kProgress) >= Zero())) return;
    const bool reached = Accumulate(kLimit, kStep, kProgress);
    const Real n = F(kLimit) - F(kProgress);
    const uint32_t set = Short16(kLinks + 6);
    const int32_t first = run_.target();
    // Records are numbered from the start of the range, not by node index. A count above 13 runs
    // on into the next set, since 13 x 48 = 624.
    for (uint32_t k = 0; k < run_.mode(); ++k)
      Pose(first + static_cast<int32_t>(k), Record(table, set, k), reached, n);
    if (reached) guest::WriteF32(s_ + kProgress, -1.0f);
  }

  void Sequencer() {
    guest::Ref<uint32_t> flags = Flags(s_);
    if (!(flags & kChainOn)) return;
    const uint32_t table = guest::Read32(s_ + kTargetNode);
    // Easing bypasses the blend list and its timer completely.
    if (flags & kChainEase) {
      if (table != 0) Ease(table, Short16(kShorts + 4));
      return;
    }
    const uint32_t list = guest::Read32(s_ + kUserWord);
    const int16_t position = static_cast<int16_t>(guest::Read16(s_ + kShorts + 2));
    const int16_t length = static_cast<int16_t>(guest::Read16(s_ + kLinks + 8));
    if (table == 0 || list == 0 || length == 0 || position >= length) return;
    if (F(kSeqProgress) < Zero()) return;
    const Real n = F(kSeqLimit) - F(kSeqProgress);
    int32_t set;
    // A negative selector keeps the set of the last finished blend, which is stored below only
    // when a blend is reached, so it holds steady during this one.
    if (F(kSeqSelector) < Zero()) {
      set = static_cast<int16_t>(guest::Read16(s_ + kLinks + 2));
    } else {
      set = crt::TruncateToSigned(ctx_, F(kSeqSelector).value());
      if ((flags & kChainRandomSet) && Fld(ctx_, list + kEntrySize * position) > Zero())
        set += static_cast<int16_t>(guest::Read16(s_ + kLinks));
    }
    // Wraps the random offset around sixteen sets: 14 + 3 = 17 becomes set 1. One subtraction is
    // enough only for sums up to 31.
    if (set > 15) set -= 16;
    const bool reached = Accumulate(kSeqLimit, kSeqStep, kSeqProgress);
    uint32_t walk = kSkipList;
    for (uint32_t k = 0; k < kGroupSize; ++k)
      if (Listed(walk, kGroupFirst + k))
        Pose(kGroupFirst + k, Record(table, static_cast<uint32_t>(set), k), reached, n);
    if (!reached) return;
    const int16_t next = static_cast<int16_t>(position + 1);
    guest::Write16(s_ + kShorts + 2, static_cast<uint16_t>(next));
    guest::Write16(s_ + kLinks + 2, static_cast<uint16_t>(set));
    if (next < length) {
      // Drawn once per entry, as 0..3, because the set is worked out again on every call and must
      // not change in the middle of a blend.
      guest::Write16(s_ + kLinks, static_cast<uint16_t>(run_.Draw() & 3));
      guest::Call(ctx_, sub_0006DFB0, {s_ + kSeqProgress, list + kEntrySize * next});
      // Must follow the call above, which is handed this same address.
      guest::WriteF32(s_ + kSeqProgress, 0.0f);
    } else {
      // The zero length and the negative progress each stop further runs. Clearing kChainOn as
      // well gives the listed nodes back to Records.
      guest::Write16(s_ + kLinks + 8, 0);
      guest::WriteF32(s_ + kSeqProgress, -1.0f);
      if (guest::Read16(s_ + kLinks + 6) != 0) flags &= ~kChainOn;
    }
  }

 private:
  Real F(uint32_t offset) const { return Fld(ctx_, s_ + offset); }
  Real Zero() const { return Fld(ctx_, maths::kZero); }
  uint32_t Short16(uint32_t offset) const {
    return static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(s_ + offset)));
  }
  static uint32_t Record(uint32_t table, uint32_t set, uint32_t k) {
    return table + kSetSize * set + kRecordSize * k;
  }
  bool Accumulate(uint32_t limit, uint32_t step, uint32_t progress) {
    return guest::Call(ctx_, sub_000ABDF0,
                       {guest::Read32(s_ + limit), guest::Read32(s_ + step), s_ + progress}) != 0;
  }
  // Whether the skip list's current entry is `node`; it then moves on.
  static bool Listed(uint32_t& list, uint32_t node) {
    if (static_cast<int16_t>(guest::Read16(list)) != static_cast<int32_t>(node)) return false;
    list += 2;
    return true;
  }
  void Pose(int32_t node, uint32_t record, bool reached, Real n) {
    if (!HasNode(run_.instance, static_cast<uint32_t>(node))) return;
    const uint32_t at = NodeAt(run_.nodes, node);
    // The last step sets the record's pose outright, so the blend ends exactly on it and n, which
    // may be zero by then, is not used.
    if (reached) {
      guest::Call(ctx_, sub_000AC4B0, {at, record});
    } else {
      guest::Call(ctx_, sub_000AC510, {at, record, guest::F(n.f32())});
    }
  }
  // A quarter of the way toward set `set`, for the listed nodes only.
  void Ease(uint32_t table, uint32_t set) {
    const Real quarter(ctx_, 0.25f);
    uint32_t list = kSkipList;
    for (uint32_t k = 0; k < kGroupSize; ++k) {
      // Listed comes first so that the list advances even when the instance lacks the node.
      if (!Listed(list, kGroupFirst + k) || !HasNode(run_.instance, kGroupFirst + k)) continue;
      const uint32_t node = NodeAt(run_.nodes, kGroupFirst + k), r = Record(table, set, k);
      struct Field {
        uint32_t node, record, count;
      };
      // Record layout: four direction floats at +0, position at +16, scale at +32.
      const Field fields[] = {{model::kModelNodeDirection, 0, 4},
                              {model::kModelNodeScale, 32, 3},
                              {model::kModelNodePosition, 16, 3}};
      for (const Field& f : fields)
        for (uint32_t c = 0; c < f.count; ++c) {
          const Real v = Fld(ctx_, node + f.node + 4 * c);
          // Each call leaves three quarters of the distance: from 0 toward 8 the value goes to 2,
          // then 3.5. There is no end test; easing goes on while the flags stay set.
          Fstp(node + f.node + 4 * c, v + (Fld(ctx_, r + f.record + 4 * c) - v) * quarter);
        }
      guest::At<uint32_t>(node + model::kModelNodeFlags) |= model::kNodeChanged;
    }
  }

  ProgramRun& run_;
  X86Context& ctx_;
  uint32_t s_;
};

}  // namespace

// The interpreter offers a case to each group in turn and traps if all return false, so a new
// chain case needs its own entry here.
bool RunChainCase(ProgramRun& run, int c) {
  switch (c) {
    case kChainRecords:
      Chain(run).Records();
      break;
    case kChainRange:
      Chain(run).Range();
      break;
    case kChainSequencer:
      Chain(run).Sequencer();
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace game::nodeprog
