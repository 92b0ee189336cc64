// Tasks of the game pick the body for their state word through a byte
// table (one byte per state) and a jump table of the image. The game lists
// each task's bodies; which state selects which body is the title's choice,
// made by one rule for every task: states 0 and 1 take the first two bodies
// (start, then run), 240 and 241 the leaving bodies, and every other state
// the body that does nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace title {

struct StateTable {
  const char* task;
  uint32_t jump_table, byte_table;
  std::initializer_list<uint32_t> bodies;                       // in the order the game lists them
  std::initializer_list<std::pair<uint32_t, uint32_t>> states;  // state -> body
  uint32_t idle_body;                                           // every other state
  uint32_t last_state = 241;
};

void WriteStateTable(const StateTable& table);

}  // namespace title

namespace title {

// A jump table whose case bodies the game names only by their order inside
// the routine that owns it (its code runs from `routine` up to the table):
// entry i is given the body of rank `ranks[i]`, each rank one distinct
// address inside the routine, in ascending order.
void WriteRankedTable(uint32_t table, uint32_t routine, std::initializer_list<uint32_t> ranks);

}  // namespace title

namespace title {

// A task whose blocks are known by their order in its handler: the jump
// table holds the `count` blocks in order and the state bytes (0..241) pick
// them, by the same rule as WriteStateTable.
void WriteRankedStates(uint32_t jump_table, uint32_t routine, uint32_t count, uint32_t byte_table,
                       std::initializer_list<std::pair<uint32_t, uint32_t>> states,
                       uint32_t idle_rank);

}  // namespace title
