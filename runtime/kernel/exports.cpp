/*
 * Keeps a table, indexed by ordinal, of export handlers, names and guest data addresses.
 * Registration fills it, handing out data blocks from a rising address, and the lookups treat an
 * ordinal past the end as absent.
 */
#include "runtime/kernel/exports.h"

#include <mutex>

namespace kernel {

Export g_exports[kExportCount];
uint32_t g_kdata_next = kDataStart;

namespace {
// A function-local static is built on first use, so registration from another file's static
// initialiser finds it ready.
std::mutex& DataLock() {
  static std::mutex s_lock;
  return s_lock;
}
uint32_t RoundUp16(uint32_t v) {
  // 20 becomes 32, and 32 stays 32.
  return (v + 15) & ~15u;
}
}  // namespace

bool RegisterExport(uint32_t ordinal, const char* name, X86Function handler) {
  g_exports[ordinal].name = name;
  g_exports[ordinal].handler = handler;
  return true;
}

uint32_t RegisterData(uint32_t ordinal, const char* name, uint32_t size) {
  std::lock_guard<std::mutex> lock(DataLock());
  Export& e = g_exports[ordinal];
  // Registering again returns the first address, whatever size is asked for.
  if (e.data == 0) {
    e.name = name;
    e.data = RoundUp16(g_kdata_next);
    g_kdata_next = e.data + RoundUp16(size);
  }
  return e.data;
}

uint32_t DataAddress(uint32_t ordinal) {
  return ordinal < kExportCount ? g_exports[ordinal].data : 0;
}

const char* ExportName(uint32_t ordinal) {
  if (ordinal < kExportCount && g_exports[ordinal].name) return g_exports[ordinal].name;
  return OrdinalName(ordinal);
}

bool HasExport(uint32_t ordinal) {
  return ordinal < kExportCount && (g_exports[ordinal].handler || g_exports[ordinal].data);
}

}  // namespace kernel
