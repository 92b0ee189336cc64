/*
 * Writes two-level dispatch tables: a byte per state holds an index into a jump table of body
 * addresses. The bodies are given either as listed addresses or as ranks turned into addresses
 * inside the owning routine.
 */
#include "tests/title/state_tables.h"

#include <stdexcept>
#include <string>

#include "tests/title/title.h"

namespace title {

namespace {

uint8_t IndexOf(const StateTable& t, uint32_t body) {
  uint8_t i = 0;
  for (uint32_t b : t.bodies) {
    if (b == body) return i;
    ++i;
  }
  throw std::runtime_error(std::string(t.task) + ": a state names a body the task does not list");
}

}  // namespace

void WriteStateTable(const StateTable& t) {
  uint32_t i = 0;
  for (uint32_t body : t.bodies) Put32(t.jump_table + 4 * i++, body);
  // Idle fills every state first, so the pairs only override it; at() throws for a state past
  // last_state.
  Bytes states(t.last_state + 1, IndexOf(t, t.idle_body));
  for (const auto& [state, body] : t.states) states.at(state) = IndexOf(t, body);
  PutBytes(t.byte_table, states);
}

}  // namespace title

namespace title {

void WriteRankedTable(uint32_t table, uint32_t routine, std::initializer_list<uint32_t> ranks) {
  constexpr uint32_t kFirstBody = 0x10;
  uint32_t i = 0;
  for (uint32_t rank : ranks) {
    // Rank 3 in a routine at 0x1A4C0 gives 0x1A4D3, so distinct ranks get distinct, ascending
    // addresses.
    const uint32_t body = routine + kFirstBody + rank;
    if (body >= table) throw std::runtime_error("a ranked case body lies past its routine");
    Put32(table + 4 * i++, body);
  }
}

}  // namespace title

namespace title {

void WriteRankedStates(uint32_t jump_table, uint32_t routine, uint32_t count, uint32_t byte_table,
                       std::initializer_list<std::pair<uint32_t, uint32_t>> states,
                       uint32_t idle_rank) {
  constexpr uint32_t kLastState = 241;
  // Moving the routine up by i with rank 0 gives block i the address rank i would have.
  for (uint32_t i = 0; i < count; ++i) WriteRankedTable(jump_table + 4 * i, routine + i, {0});
  Bytes bytes(kLastState + 1, static_cast<uint8_t>(idle_rank));
  for (const auto& [state, rank] : states) bytes.at(state) = static_cast<uint8_t>(rank);
  PutBytes(byte_table, bytes);
}

}  // namespace title
