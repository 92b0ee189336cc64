// The host object behind a guest handle or a guest dispatcher structure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kernel {

enum ObjectKind : uint8_t {
  kEvent = 0,
  kSemaphore = 1,
  kMutant = 2,
  kTimer = 3,
  kThreadObject = 4,
  kFileObject = 5,
  kSymbolicLink = 6,
  kPlaceholder = 9,  // a guest thread block the runtime did not create
};

// Shared by handles, guest-structure bindings, timers and waiters; the name
// table holds it only weakly. The signal fields (state, owner, recursion,
// abandoned) are guarded by the dispatch lock (waits/dispatcher.h).
class Object {
 public:
  Object() = default;
  explicit Object(uint8_t kind) : kind(kind) {}
  virtual ~Object() = default;

  uint8_t kind = kEvent;
  uint32_t address = 0;  // bound guest structure, 0 when none
  // Events and timers 0/1; semaphores the count; mutants 1 free, 0 owned;
  // threads 0 running, 1 ended.
  int32_t state = 0;
  int32_t limit = 0;  // semaphore maximum; 0 means none
  bool manual_reset = false;
  // Mutants: the owner's thread-block address (1 for a caller without a
  // thread object), 0 when free; how often the owner acquired it; whether
  // its owner ended while holding it (reported to the next acquirer).
  uint32_t owner = 0;
  int32_t recursion = 0;
  bool abandoned = false;
  std::string name;
};

}  // namespace kernel
