// Ordering a graph's stages and giving their results output registers.
//
// The combiner has four output registers for colour and four for alpha. The
// stages reachable from the root are sorted by their longest path from the
// root; every order that respects the dependencies is searched (chains are
// followed without branching) for the one that needs the fewest registers,
// and only orders within four registers in total are taken.
//
// RegisterPlan (16 bytes): registers 0..7, each a colour byte and an alpha
// byte. Registers 0..3 hold constants (colour byte: components taken, 3 full;
// alpha byte 1 once taken); register 4 + m is stage output register m (colour
// byte 3, alpha byte 1 once occupied).
//
// ScheduleEntry (40 bytes): +0 StageNode, +4 depth-order index, +5 number of
// dependencies, +8 up to eight ScheduleEntry addresses of the stages it reads.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::shading {

constexpr int kMaxStages = 32;
constexpr uint32_t kScheduleEntryBytes = 40;
constexpr uint32_t kOutputColourCodes = 0x14C634;  // by source colour register
constexpr uint32_t kOutputAlphaCodes = 0x14C644;   // colour operand reading an alpha result
constexpr uint32_t kAlphaOperandCodes = 0x14C654;  // alpha operand, by source alpha register

// Orders evaluated by every search so far (the search's cost, for
// measurements).
extern uint64_t g_orders_evaluated;

struct ScheduleEntry {
  uint32_t node = 0;
  uint8_t index = 0;
  uint8_t count = 0;
  uint8_t deps[8] = {};  // indexes of the entries it reads
};

struct Stages {
  int n = 0;
  bool overflow = false;  // more stages are reachable than the working storage holds
  std::array<ScheduleEntry, kMaxStages> entries{};
};

// Breadth-first from the root, then a stable sort by depth; the root stays at 0.
Stages CollectStages(uint32_t root);

// Searches the orders; on success writes order[0..n-1] (the root first, the
// stage that runs first last), the stages' output registers, their marks in
// the plan at guest `plan`, and the register codes of every operand that
// reads a stage. Returns false when no order fits four registers.
bool OrderStages(const Stages& stages, std::array<uint32_t, kMaxStages>& order, uint32_t plan);

// The registers the given order needs (colour plus alpha); writes the output
// registers of the stages it walks.
int OrderCost(const uint32_t* nodes, int n);

// Gives each stage of `order` (0..n-1) the plan marks and its readers their
// register codes.
void WriteRegisters(const uint32_t* order, int n, uint32_t plan);

// Both of the above as the compiler uses them: falls back to the root alone
// when the graph is too large or no order fits (logged once a run for each).
// Returns the number of stages ordered.
int ScheduleGraph(uint32_t root, std::array<uint32_t, kMaxStages>& order, uint32_t plan);

}  // namespace game::shading

GUEST_DECLARE(00021EA0);  // CollectStages(root, entries) -> n
GUEST_DECLARE(000221D0);  // OrderStages(n, entries, order, plan)
