/*
 * Orders the stages reachable from a root and gives their results registers, four for each half.
 * CollectStages gathers the stages, sorts them by depth and notes what each one reads. OrderStages
 * turns this into bit masks and searches for the order with the lowest OrderCost, then
 * WriteRegisters puts the register codes into the operands and the plan. Orders run from the root
 * towards its sources, while registers are given out from the far end back. OrderCost stores
 * registers in the stages themselves, so it must run on the chosen order just before
 * WriteRegisters.
 */
#include "game/shading/schedule.h"

#include <algorithm>
#include <bit>

#include "game/shading/nodes.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

namespace game::shading {

// Adds up the complete orders costed over all searches; nothing here resets it.
uint64_t g_orders_evaluated = 0;

namespace {

// The stages a stage reads: colour operands A..D, then alpha operands A..D.
template <class F>
void ForEachRead(uint32_t stage, F&& f) {
  // A source read by several operands is passed on once for each of them, so callers must weed out
  // repeats.
  const StageNode s{stage};
  for (int h : {kColour, kAlpha}) {
    for (int i = 0; i < 4; ++i) {
      const Operand o = s.operand(h, i);
      if (o.kind() == kStageOutput) f(static_cast<uint32_t>(o.source()));
    }
  }
}

int IndexOf(const uint32_t* list, int n, uint32_t node) {
  for (int i = 0; i < n; ++i) {
    if (list[i] == node) return i;
  }
  return -1;
}

// Longest operand path from the root to each stage.
void Depths(const uint32_t* list, int n, int* depths, uint32_t node, int depth) {
  const int i = IndexOf(list, n, node);
  // The start value of -1 lets the first visit through, and a stage is walked again only when
  // reached by a longer path. If the root reads A and B, and B reads A, A first gets 1 and then 2.
  // The graph must have no cycle, or the recursion would not end.
  if (i < 0 || depths[i] >= depth) return;
  depths[i] = depth;
  const StageNode s{node};
  for (int k = 0; k < 4; ++k) {
    for (int h : {kColour, kAlpha}) {
      const Operand o = s.operand(h, k);
      if (o.kind() == kStageOutput) Depths(list, n, depths, o.source(), depth + 1);
    }
  }
}

// Stages are bits in 32-bit masks: masks holds what a stage reads directly, closure what it
// reaches through any number of reads. Run extends order in place, and best keeps the cheapest
// complete one.
struct Search {
  int n;
  uint32_t masks[kMaxStages];
  uint32_t closure[kMaxStages];
  uint32_t nodes[kMaxStages];
  uint8_t order[kMaxStages];
  uint8_t best[kMaxStages];
  int best_cost;

  void Evaluate() {
    ++g_orders_evaluated;
    uint32_t placed[kMaxStages];
    for (int k = 0; k < n; ++k) placed[k] = nodes[order[k]];
    const int cost = OrderCost(placed, n);
    // The strict comparison keeps the first of several equally cheap orders.
    if (cost < best_cost) {
      best_cost = cost;
      std::copy(order, order + n, best);
    }
  }

  // Keeps the candidates that no other candidate reaches, so a stage is placed only after its
  // readers. With candidates 1 and 2, and 2 in the closure of 1, only 1 is ready.
  uint32_t Ready(uint32_t candidates) const {
    uint32_t needed = 0;
    for (uint32_t c = candidates; c != 0; c &= c - 1) needed |= closure[std::countr_zero(c)];
    return candidates & ~needed;
  }

  // Places one stage and then tries each possible continuation. The candidates are passed by
  // value, so branches do not disturb each other; order is shared, but each branch overwrites the
  // positions from its own onwards.
  void Run(int position, int stage, uint32_t candidates) {
    order[position++] = static_cast<uint8_t>(stage);
    candidates &= ~(1u << stage);
    for (;;) {
      if (position == n) {
        Evaluate();
        return;
      }
      candidates |= masks[stage];
      const uint32_t ready = Ready(candidates);
      const uint32_t mine = masks[stage] & ready;
      // When the stage just placed reads a single stage and that one is ready, no other ready
      // stage is tried here. This cuts down the search and goes round the loop instead of
      // recursing.
      if (std::popcount(masks[stage]) == 1 && mine != 0) {
        // A chain: its next link is the only choice.
        stage = std::countr_zero(mine);
        order[position++] = static_cast<uint8_t>(stage);
        candidates = ready & ~mine;
        continue;
      }
      // Only the ready stages are handed down. Those left out are reached by one of them, so they
      // come back through masks once their reader is placed.
      for (uint32_t r = ready; r != 0; r &= r - 1) Run(position, std::countr_zero(r), ready);
      return;
    }
  }
};

}  // namespace

Stages CollectStages(uint32_t root) {
  Stages st;
  uint32_t list[kMaxStages];
  int n = 1;
  list[0] = root;
  // The list is also the work queue: n grows while w walks it, until no new stage turns up.
  for (int w = 0; w < n; ++w) {
    ForEachRead(list[w], [&](uint32_t source) {
      if (IndexOf(list, n, source) >= 0) return;
      if (n == kMaxStages) {
        // The walk goes on without adding stages, so the result is then incomplete and the flag
        // must be checked before it is used as a whole graph.
        st.overflow = true;
        return;
      }
      list[n++] = source;
    });
  }
  int depths[kMaxStages];
  std::fill(depths, depths + n, -1);
  Depths(list, n, depths, root, 0);
  int sorted[kMaxStages];
  for (int i = 0; i < n; ++i) sorted[i] = i;
  // The root alone has depth 0 and so stays at index 0, where the search starts. A source is
  // deeper than its reader and always gets the higher index; stages of equal depth keep the order
  // in which they were found.
  std::stable_sort(sorted, sorted + n, [&](int a, int b) { return depths[a] < depths[b]; });
  uint32_t nodes[kMaxStages];
  for (int i = 0; i < n; ++i) nodes[i] = list[sorted[i]];
  for (int w = n - 1; w >= 0; --w) {
    ScheduleEntry& e = st.entries[w];
    e.node = nodes[w];
    e.index = static_cast<uint8_t>(w);
    e.count = 0;
    ForEachRead(nodes[w], [&](uint32_t source) {
      // Sources can only stand after their reader, so the search starts at w and the result is
      // relative to it: at w = 2, a find at 1 means entry 3. A source that did not fit in the list
      // is skipped.
      const int at = IndexOf(nodes + w, n - w, source);
      if (at < 0) return;
      const auto dep = static_cast<uint8_t>(w + at);
      // Repeats are left out, so the eight operands of a stage give at most eight entries.
      if (std::find(e.deps, e.deps + e.count, dep) == e.deps + e.count) e.deps[e.count++] = dep;
    });
  }
  st.n = n;
  return st;
}

// Gives out registers for one order and returns how many it needed. Each counter holds the reads
// still to come of the value in that register, and 0 means the register is free. The walk goes
// from the last stage to the first, so sources get their registers before their readers.
int OrderCost(const uint32_t* nodes, int n) {
  int colour[4] = {}, alpha[4] = {};
  int lowest_colour = 4, lowest_alpha = 4;
  // A source that found no register holds no counter.
  const auto release = [](int* counters, uint8_t reg) {
    if (reg < 4) --counters[reg];
  };
  for (int k = n - 1; k >= 0; --k) {
    const StageNode s{nodes[k]};
    // Operands are released before the stage gets its own registers, so a result can take over the
    // register of a source it reads for the last time.
    for (int i = 0; i < 4; ++i) {
      const Operand o = s.operand(kColour, i);
      if (o.kind() != kStageOutput) continue;
      const StageNode src{o.source()};
      // A colour operand can read either half of its source, and its code tells which; alpha
      // operands below always read the alpha half.
      if (o.code() == kColourChannel) {
        release(colour, src.reg(kColour));
      } else {
        release(alpha, src.reg(kAlpha));
      }
    }
    for (int i = 0; i < 4; ++i) {
      const Operand o = s.operand(kAlpha, i);
      if (o.kind() == kStageOutput) release(alpha, StageNode{o.source()}.reg(kAlpha));
    }
    for (int h : {kColour, kAlpha}) {
      const uint32_t uses = s.uses(h);
      if (uses == 0) continue;
      int* counters = h == kColour ? colour : alpha;
      int& lowest = h == kColour ? lowest_colour : lowest_alpha;
      // Registers are tried from 3 down, so the lowest one used shows how many were needed.
      for (int r = 3; r >= 0; --r) {
        if (counters[r] != 0) continue;
        counters[r] = static_cast<uint8_t>(uses);
        s.reg(h) = static_cast<uint8_t>(r);
        lowest = std::min(lowest, r);
        break;
      }
    }
  }
  // This is 4 - lowest for each half, added up. Colour in registers 3 and 2 and alpha in 3 alone
  // give 8 - 2 - 3 = 3.
  return 8 - lowest_colour - lowest_alpha;
}

// Needs the registers OrderCost has stored in these same stages. A half without a register is
// skipped, and its operands keep the codes they have.
void WriteRegisters(const uint32_t* order, int n, uint32_t plan) {
  // A source without a register leaves its readers' codes unset.
  const auto code = [](uint32_t table, uint8_t reg) -> uint8_t {
    return reg < 4 ? guest::Read8(table + 4 * reg) : kNone;
  };
  for (int k = 0; k < n; ++k) {
    const StageNode s{order[k]};
    if (const uint8_t m = s.reg(kColour); m != kNone) {
      // The plan has a pair of bytes for each register, colour first and alpha second. Register 2
      // has its colour byte at +12 and its alpha byte at +13.
      guest::Write8(plan + 2 * (4 + m), 3);
      for (int i = 0; i < 4; ++i) {
        const Operand o = s.operand(kColour, i);
        if (o.kind() != kStageOutput) continue;
        const StageNode src{o.source()};
        o.reg() = o.code() == kColourChannel ? code(kOutputColourCodes, src.reg(kColour))
                                             : code(kOutputAlphaCodes, src.reg(kAlpha));
      }
    }
    if (const uint8_t m = s.reg(kAlpha); m != kNone) {
      guest::Write8(plan + 2 * (4 + m) + 1, 1);
      for (int i = 0; i < 4; ++i) {
        const Operand o = s.operand(kAlpha, i);
        if (o.kind() != kStageOutput) continue;
        o.reg() = code(kAlphaOperandCodes, StageNode{o.source()}.reg(kAlpha));
      }
    }
  }
}

bool OrderStages(const Stages& stages, std::array<uint32_t, kMaxStages>& order, uint32_t plan) {
  // The masks must start at zero, since the dependency bits are added to them with OR.
  Search search{};
  search.n = stages.n;
  for (int i = 0; i < stages.n; ++i) {
    const ScheduleEntry& e = stages.entries[i];
    search.nodes[i] = e.node;
    for (int d = 0; d < e.count; ++d) search.masks[i] |= 1u << e.deps[d];
    search.closure[i] = search.masks[i];
  }
  // Merges the reach of each stage read into its reader until nothing grows. If 0 reads 1 and 1
  // reads 2, the closure of 0 goes from 1 alone to 1 and 2.
  for (bool changed = true; changed;) {
    changed = false;
    for (int k = 0; k < stages.n; ++k) {
      for (int l = 0; l < stages.n; ++l) {
        if ((search.closure[l] >> k & 1) == 0) continue;
        const uint32_t merged = search.closure[l] | search.closure[k];
        if (merged != search.closure[l]) {
          search.closure[l] = merged;
          changed = true;
        }
      }
    }
  }
  // Starting at 5 accepts only orders of cost 4 or less, both halves together: two colour and two
  // alpha registers pass, three and two do not.
  search.best_cost = 5;
  search.Run(0, 0, 0);
  // On failure neither order nor plan has been written, but the stages hold registers from the
  // orders that were tried.
  if (search.best_cost == 5) return false;
  for (int k = 0; k < stages.n; ++k) order[k] = search.nodes[search.best[k]];
  // The search leaves the registers of the last order it tried; the stages
  // must carry those of the order that is emitted.
  OrderCost(order.data(), stages.n);
  WriteRegisters(order.data(), stages.n, plan);
  return true;
}

// Returns how many entries of order are filled, which is at least 1.
int ScheduleGraph(uint32_t root, std::array<uint32_t, kMaxStages>& order, uint32_t plan) {
  const Stages stages = CollectStages(root);
  if (!stages.overflow && OrderStages(stages, order, plan)) return stages.n;
  // Each kind of graph the combiner cannot run is reported once a run.
  static bool s_overflow_reported = false, s_no_order_reported = false;
  // The two causes have separate flags, so a report of one does not silence the other.
  bool& reported = stages.overflow ? s_overflow_reported : s_no_order_reported;
  if (!reported) {
    reported = true;
    if (stages.overflow) {
      logx::Write(logx::kError, "shading graph %08X: more than %d stages; the root alone is kept",
                  root, kMaxStages);
    } else {
      logx::Write(logx::kError,
                  "shading graph %08X: no stage order fits four registers (%d stages); the root "
                  "alone is kept",
                  root, stages.n);
    }
  }
  order[0] = root;
  // The root needs a register of its own here, since no search has settled on one.
  OrderCost(order.data(), 1);
  WriteRegisters(order.data(), 1, plan);
  return 1;
}

}  // namespace game::shading

using namespace game::shading;

namespace {

// Reads entries back from guest memory, where dependencies are addresses of other entries;
// subtracting the table's start and dividing by the entry size gives the index. The number of
// stages and each dependency count are capped to fit the arrays.
Stages ReadEntries(uint32_t n, uint32_t at) {
  Stages st;
  st.n = static_cast<int>(std::min<uint32_t>(n, kMaxStages));
  for (int i = 0; i < st.n; ++i) {
    const uint32_t e = at + kScheduleEntryBytes * i;
    ScheduleEntry& s = st.entries[i];
    s.node = guest::Read32(e);
    s.index = guest::Read8(e + 4);
    s.count = std::min<uint8_t>(guest::Read8(e + 5), 8);
    for (int d = 0; d < s.count; ++d) {
      s.deps[d] = static_cast<uint8_t>((guest::Read32(e + 8 + 4 * d) - at) / kScheduleEntryBytes);
    }
  }
  return st;
}

}  // namespace

GUEST_FUNCTION(00021EA0) {
  const uint32_t entries = guest::Arg(ctx, 1);
  const Stages st = CollectStages(guest::Arg(ctx, 0));
  for (int i = 0; i < st.n; ++i) {
    const uint32_t e = entries + kScheduleEntryBytes * i;
    const ScheduleEntry& s = st.entries[i];
    guest::Write32(e, s.node);
    guest::Write8(e + 4, s.index);
    guest::Write8(e + 5, s.count);
    for (int d = 0; d < s.count; ++d) {
      // Stores each dependency as the guest address of its entry, the form ReadEntries turns back
      // into an index. The third one goes to +16 of the entry.
      guest::Write32(e + 8 + 4 * d, entries + kScheduleEntryBytes * s.deps[d]);
    }
  }
  ctx.eax = static_cast<uint32_t>(st.n);
  guest::Return(ctx);
}

GUEST_FUNCTION(000221D0) {
  const Stages st = ReadEntries(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  std::array<uint32_t, kMaxStages> order{};
  const uint32_t out = guest::Arg(ctx, 2);
  // Without an order that fits, all output slots get the node of entry 0, so the n words written
  // below are still stage addresses.
  if (!OrderStages(st, order, guest::Arg(ctx, 3))) order.fill(st.entries[0].node);
  for (int k = 0; k < st.n; ++k) guest::Write32(out + 4 * k, order[k]);
  guest::Return(ctx);
}
