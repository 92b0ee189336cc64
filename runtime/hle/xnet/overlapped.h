// Overlapped (asynchronous) receives and sends. A receive that finds nothing
// waits in g_pending until the pump thread sees its socket readable, or the
// game asks for the result; the game learns of the completion through the
// record's status and its event.
#pragma once

#include <cstdint>

#include "runtime/hle/xnet/socket_table.h"

namespace xnet {

// 0, or kFailed with t_error set (997 when the receive now waits). Without
// an overlapped record the call blocks as the socket's mode asks.
uint32_t RecvOverlapped(uint32_t id, uint32_t list, uint32_t count, uint32_t received,
                        uint32_t flags, uint32_t source, uint32_t source_length,
                        uint32_t overlapped);
uint32_t SendOverlapped(uint32_t id, uint32_t list, uint32_t count, uint32_t sent,
                        uint32_t destination, uint32_t overlapped);

// Tries to finish a pending receive; true when it completed (its record and
// event are then set). The caller holds g_lock.
bool TryComplete(PendingRecv& pending);

// The result of an overlapped operation: 1 when it completed successfully,
// 0 with t_error set otherwise (996 while it still waits). With `wait` set it
// waits for the receive to complete.
uint32_t OverlappedResult(uint32_t overlapped, uint32_t transferred, bool wait, uint32_t flags);

// Completes every pending receive of the socket as aborted (995).
void CancelReceives(uint32_t id);

// The pump thread's body; never returns.
[[noreturn]] void Pump();

}  // namespace xnet
