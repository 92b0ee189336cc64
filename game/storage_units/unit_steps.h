// What every step of the table shares: the retry rule, the two-pass rule and
// the query step.
#pragma once

#include <cstdint>
#include <functional>

#include "game/storage_units/storage_units.h"

namespace game::storage_units {

// How many tries a step gets while it answers busy.
constexpr uint32_t kTries = 0x7FFFFFFF;

// Between two tries of a busy step: the storage module may be waiting on
// another thread, so the game thread gives up the processor.
void YieldBetweenTries(X86Context& ctx);

// Tries `step` while it answers busy (status 2 meanwhile, the guest thread
// yielded between tries), at most 0x7FFFFFFF times; the last result.
int32_t Retry(X86Context& ctx, uint32_t unit, const std::function<int32_t()>& step);

// The confirmation pass that ends the two-pass steps, under the retry rule.
int32_t Confirm(X86Context& ctx, uint32_t unit);

// `first` under the retry rule; when it succeeds, status 0 and the
// confirmation pass. The result of the pass that ended the step.
int32_t TwoPass(X86Context& ctx, uint32_t unit, const std::function<int32_t()>& first);

// The status a step's last result leaves: 0 for 0, busy (2) as the retry
// left it, 1 for anything else.
void Settle(uint32_t unit, int32_t result);

// The query step: selector non-zero asks query A, 0 query B (the block
// size), into the unit's word for it; the step's result.
int32_t Query(X86Context& ctx, uint32_t unit, uint32_t selector);
inline uint32_t QueryWord(uint32_t unit, uint32_t selector) {
  return selector != 0 ? kQueryA + 4 * unit : kBlockSize + 4 * unit;
}

// A storage module step, cdecl.
int32_t Step(X86Context& ctx, X86Function routine, std::initializer_list<uint32_t> args);

}  // namespace game::storage_units
