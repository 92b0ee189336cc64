// The system-link entry points by synthetic id: the console socket library
// and network services as host replacements. Arguments and results are the
// guest's; a failing socket call returns -1 and leaves its error for the
// last-error entry point.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

#define XNET_ENTRY(ID) extern "C" void sub_##ID(X86Context& ctx, uint8_t* base)

// Network services and the socket library's start and end.
XNET_ENTRY(FFFF0061);  // network start-up (parameters) → 0
XNET_ENTRY(FFFF0056);  // socket library start-up (version, data record) → 0
XNET_ENTRY(FFFF0064);  // clean-up () → 0
XNET_ENTRY(FFFF0065);  // no effect (one argument) → 0
XNET_ENTRY(FFFF005C);  // link status () → 11
XNET_ENTRY(FFFF0050);  // last socket error () → code
XNET_ENTRY(FFFF005F);  // random bytes (buffer, count) → 0
XNET_ENTRY(FFFF0059);  // key creation (key id, key) → 0
XNET_ENTRY(FFFF0060);  // key registration (key id, key) → 0
XNET_ENTRY(FFFF0062);  // key removal (key id) → 0
XNET_ENTRY(FFFF005D);  // own address record (record) → 6
XNET_ENTRY(FFFF0063);  // address record to address (record, key id, address out) → 0 or 10022
XNET_ENTRY(FFFF005E);  // address to address record (address, record out, key id out) → 0
XNET_ENTRY(FFFF005A);  // name lookup (name, event, block out) → 0
XNET_ENTRY(FFFF005B);  // name lookup release (block) → 0

// Sockets.
XNET_ENTRY(FFFF007C);  // socket (family, type, protocol)
XNET_ENTRY(FFFF0068);  // closesocket (socket)
XNET_ENTRY(FFFF007B);  // shutdown (socket, how)
XNET_ENTRY(FFFF0073);  // ioctlsocket (socket, command, argument)
XNET_ENTRY(FFFF007A);  // setsockopt (socket, level, option, value, length)
XNET_ENTRY(FFFF0072);  // getsockopt (socket, level, option, value, length pointer)
XNET_ENTRY(FFFF0071);  // getsockname (socket, name, length pointer)
XNET_ENTRY(FFFF0067);  // bind (socket, name, length)
XNET_ENTRY(FFFF0069);  // connect (socket, name, length)
XNET_ENTRY(FFFF0074);  // listen (socket, backlog)
XNET_ENTRY(FFFF0066);  // accept (socket, address out, length pointer)

// Transfers.
XNET_ENTRY(FFFF0077);  // select (count, read set, write set, error set, time-out)
XNET_ENTRY(FFFF0076);  // recvfrom (socket, buffer, length, flags, source, length pointer)
XNET_ENTRY(FFFF0075);  // recv (socket, buffer, length, flags)
XNET_ENTRY(FFFF0078);  // send (socket, buffer, length, flags)
XNET_ENTRY(FFFF0079);  // sendto (socket, buffer, length, flags, destination, length)
// Overlapped receive with source (socket, list, count, received, flags,
// source, source length, overlapped, routine).
XNET_ENTRY(FFFF0053);
// Overlapped receive (socket, list, count, received, flags, overlapped, routine).
XNET_ENTRY(FFFF0052);
// Overlapped send with destination (socket, list, count, sent, flags,
// destination, destination length, overlapped, routine).
XNET_ENTRY(FFFF0055);
// Overlapped send (socket, list, count, sent, flags, overlapped, routine).
XNET_ENTRY(FFFF0054);
// Overlapped result (socket, overlapped, transferred out, wait, flags out) → 1 or 0.
XNET_ENTRY(FFFF0051);
XNET_ENTRY(FFFF004F);  // cancel overlapped receives (socket) → 0

#undef XNET_ENTRY
