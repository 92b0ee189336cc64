// Host virtual memory: reservations, shared sections mapped at fixed places,
// commit and decommit. The guest address space is built from these alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/native.h"

namespace platform {

// Reserves size bytes with no access at exactly `at` (or anywhere when `at`
// is null, i.e. the system chooses). Returns null on failure.
void* Reserve(void* at, size_t size);
void Release(void* at, size_t size);

// An anonymous shared memory section; returns its descriptor or
// kNoDescriptor.
Descriptor CreateSection(size_t size);
// Maps the section read-write at exactly `at`, over part of a reservation.
bool MapSection(Descriptor section, void* at, size_t size);

// Makes pages readable and writable (zero on first touch).
bool Commit(void* at, size_t size);
// Drops the pages' contents and makes them inaccessible again.
bool Decommit(void* at, size_t size);

}  // namespace platform
