// The image tables of the light routines, written in the routines' order:
// ranked tables get distinct addresses inside each routine, ascending by
// body, and the spare entries the routine's end.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runtime/cpu/guest_memory.h"

namespace lights_test {

inline void WriteEntries(uint32_t table, std::initializer_list<uint32_t> entries) {
  for (uint32_t e : entries) {
    guest::Write32(table, e);
    table += 4;
  }
}

// Type tables by type 0..3 (ambient, directional, point, spot) whose bodies
// lie in the order directional, point, spot, ambient.
inline void WriteTypeTable(uint32_t table, uint32_t routine) {
  WriteEntries(table, {routine + 0x40, routine + 0x10, routine + 0x20, routine + 0x30});
}

// Property ids 9..22: eleven bodies, then three entries at the routine's end.
inline void WritePropertyTable() {
  constexpr uint32_t kBase = 0x19240, kEnd = 0x19340;
  for (uint32_t i = 0; i < 14; ++i)
    guest::Write32(0x1934C + 4 * i, i < 11 ? kBase + 0x10 * i : kEnd);
}

inline void WriteLightTables() {
  WriteTypeTable(0x1A5FC, 0x1A4C0);
  WriteTypeTable(0x1A254, 0x19FC0);
  WritePropertyTable();
}

}  // namespace lights_test
