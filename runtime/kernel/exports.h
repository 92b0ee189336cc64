// The kernel export registry: a handler (or a data block) per ordinal.
// Handlers register during static initialisation; data exports get guest
// addresses in the first megabyte of physical memory, in registration order.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace kernel {

constexpr uint32_t kExportCount = 400;
constexpr uint32_t kDataStart = 0x80001000;

struct Export {
  const char* name = nullptr;
  X86Function handler = nullptr;
  uint32_t data = 0;
};

extern Export g_exports[kExportCount];
extern uint32_t g_kdata_next;

// Returns true so that it can initialise a registration flag.
bool RegisterExport(uint32_t ordinal, const char* name, X86Function handler);
uint32_t RegisterData(uint32_t ordinal, const char* name, uint32_t size);
uint32_t DataAddress(uint32_t ordinal);
const char* ExportName(uint32_t ordinal);
bool HasExport(uint32_t ordinal);

// The console kernel's name of an ordinal (1..366), "?" otherwise.
const char* OrdinalName(uint32_t ordinal);

}  // namespace kernel
