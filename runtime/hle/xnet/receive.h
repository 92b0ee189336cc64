// The datagram receive path shared by every guest receive: one datagram into
// the guest's spans, what its source teaches, and the source written back.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/hle/xnet/socket_table.h"

namespace xnet {

// Datagrams that did not fit their spans, in this process.
extern std::atomic<uint32_t> g_cut_datagrams;

// Copies `size` bytes into the spans in order, each filled up to its length,
// until the bytes are used up or a span would get nothing. The bytes copied.
uint32_t Scatter(const uint8_t* data, uint32_t size, const std::vector<Span>& spans);

// Receives one datagram on the socket of `id` into `spans`. The bytes
// delivered, or -1 with `error` set to the guest code (a reset on a datagram
// socket reads as "would block"). The caller holds g_lock.
int Recv(uint32_t id, int socket, const std::vector<Span>& spans, uint32_t source,
         uint32_t source_length, int32_t& error);

// Receives one datagram, waiting in 50 ms steps with g_lock released while
// the game left the socket blocking. The bytes delivered, or -1 with t_error
// set.
int ReceiveWaiting(uint32_t id, const std::vector<Span>& spans, uint32_t source,
                   uint32_t source_length);

}  // namespace xnet
