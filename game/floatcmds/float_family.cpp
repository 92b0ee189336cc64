// Operand lists of the float command families.
#include "game/floatcmds/float_family.h"

#include <iterator>
#include <mutex>
#include <set>

#include "game/floatcmds/operands.h"
#include "runtime/app/log.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::floatcmds {

// A failed resolve returns before count_ or end_ changes, so the list stays as it was. at_ holds
// six addresses; beyond that the address is not kept, yet end_ still advances.
bool OperandList::Add(uint32_t address, uint32_t end, bool valid) {
  if (!valid) return false;
  if (count_ < static_cast<int>(std::size(at_))) at_[count_++] = address;
  end_ = end;
  return true;
}

bool OperandList::Pair() {
  uint32_t a = 0, b = 0;
  const OperandEnd r = ResolvePair(c_.ctx, c_.bank, a, b, c_.ip);
  if (!r.valid) return false;
  Add(a, r.end, true);
  return Add(b, r.end, true);
}

bool OperandList::Single() {
  uint32_t x = 0;
  const OperandEnd r = ResolveOne(c_.ctx, c_.bank, x, c_.ip);
  return Add(x, r.end, r.valid);
}

// Reads from end_, so each call continues where the last operand stopped. On a fresh list end_ is
// still c.ip, the same place Single reads.
bool OperandList::Next() {
  uint32_t x = 0;
  const OperandEnd r = ResolveOne(c_.ctx, c_.bank, x, end_);
  return Add(x, r.end, r.valid);
}

bool OperandList::Next(int n) {
  for (int i = 0; i < n; ++i) {
    // Stops at the first bad operand; those resolved before it stay in the list. With n = 0
    // nothing is read and the result is true.
    if (!Next()) return false;
  }
  return true;
}

uint32_t ScriptAngle(X86Context& ctx, x87::Real v) {
  constexpr uint32_t kAngleFactor = 0x1419E0;
  return crt::TruncateToInt(ctx, (v * x87::Real(ctx, guest::ReadF32(kAngleFactor))).value());
}

bool OperandList::Usable() const {
  for (int i = 0; i < count_; ++i) {
    if (!floatcmds::Usable(at_[i])) return false;
  }
  return true;
}

uint32_t BadOperand(const Family& family, const Command& c) {
  static std::mutex s_lock;
  static std::set<uint64_t> s_seen;
  const uint32_t sub_op = c.SubOp();
  bool first;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    // The key puts the sub-op in the low 8 bits: family 0x92FE0 with sub-op 5 gives 0x92FE005. The
    // set is shared by all callers, hence the lock, which is released before logging.
    first = s_seen.insert(uint64_t{family.address} << 8 | sub_op).second;
  }
  if (first) {
    logx::Write(logx::kError,
                "float commands: %s commands (%08X) sub-op %u at %08X has an operand kind outside "
                "the format; the thread holds there",
                family.name, family.address, sub_op, c.ip);
  }
  return 0;
}

}  // namespace game::floatcmds
