/*
 * Reports the end of a file request to the guest, through its status block, an event and a queued
 * routine.
 */
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/files/file_status.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace kernel {

void WriteStatusBlock(uint32_t address, uint32_t status, uint32_t information) {
  if (address == 0) return;
  guest::Write32(address, status);
  guest::Write32(address + 4, information);
}

void Complete(uint32_t event, uint32_t routine, uint32_t context, uint32_t status_block) {
  if (event != 0) {
    // A handle with no object behind it is skipped, and the routine below is still queued.
    if (std::shared_ptr<Object> object = FromHandle(event)) SetEvent(*object);
  }
  if (routine != 0) {
    if (Thread* self = Current()) QueueApc(*self, routine, context, status_block, 0);
  }
}

}  // namespace kernel
