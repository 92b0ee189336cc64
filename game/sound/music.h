// Streamed music: the SoundRequestQueue that game code posts into and the
// SoundStreams that the service thread feeds once per vertical blank from
// the streaming wave bank on the disc.
//
// SoundRequestRecord (12 bytes): +0 0 (anything else starts and stops
// nothing), +4 track (entry index, taken modulo the bank's entry count), +8
// code: 0 play once, 1 loop, 2 stop every stream.
//
// SoundStream (96 bytes, run-time heap): +0 file source, +4 sound library
// stream, +8 header copy, +12 bank data block in it, +16 the track's entry
// in it, +20 packet buffers (2 packets), +24 and +36 StreamPacket 0 and 1
// {+0 status, +4 phase (1 read next, 0 submit next), +8 bytes to submit},
// +48 loop head buffer, +52 end of the first pass, +56 bytes taken, +60 file
// offset of the next read, +64 bytes still to read, +68 slot after which the
// loop head is submitted (-1 none), +72 packet size, +76 progress output,
// +80 hold word, +84 finished, +88 loop flag, +92 track.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::sound {

constexpr uint32_t kQueueRecords = 0x9BF100;
constexpr uint32_t kQueueCount = 0x9BF400;
constexpr uint32_t kQueueCapacity = 64;
constexpr uint32_t kRecordSize = 12;
constexpr uint32_t kStreamHandle = 0x99FC18;    // the shared file handle, -1 = not open
constexpr uint32_t kStreamFileName = 0x99EBB0;  // word: address of the bank's name
constexpr uint32_t kStreamList = 0x9BF408;
constexpr uint32_t kStreamCount = 0x9BF404;
constexpr uint32_t kMaxStreams = 4;
constexpr uint32_t kLoopTooShortMessage = 0x14A3B8;

namespace stream {
constexpr uint32_t kSource = 0, kStream = 4, kHeader = 8, kBlock = 12, kEntry = 16, kPackets = 20,
                   kSlots = 24, kLoopHead = 48, kPassEnd = 52, kTaken = 56, kNextRead = 60,
                   kToRead = 64, kSpliceSlot = 68, kPacketSize = 72, kProgress = 76, kHold = 80,
                   kFinished = 84, kLooping = 88, kTrack = 92;
constexpr uint32_t kSize = 96;
constexpr uint32_t kSlotSize = 12;
constexpr uint32_t kSlotStatus = 0, kSlotPhase = 4, kSlotBytes = 8;
}  // namespace stream

namespace status {
constexpr uint32_t kCannotOpen = 0x80000000;
constexpr uint32_t kOutOfMemory = 0x8007000E;
constexpr uint32_t kFail = 0x80004005;
constexpr uint32_t kPending = 0x8000000A;
}  // namespace status

}  // namespace game::sound

GUEST_DECLARE(000C1FE0);  // (track) -> 1: music start request
GUEST_DECLARE(000C1FF8);  // (track) -> 1: its posting part, as an entry
GUEST_DECLARE(000C20B0);  // () -> 1: posts the stop record
GUEST_DECLARE(000DCF70);  // (record): appends a copy to the queue
GUEST_DECLARE(000DD420);  // (): drains the queue
GUEST_DECLARE(000DD550);  // () -> 0: the vertical-blank service
GUEST_DECLARE(000DD0A0);  // (file name, record) -> status: starts a stream
GUEST_DECLARE(000DD560);  // ecx this -> this: constructs a SoundStream
GUEST_DECLARE(000DD5F0);  // ecx this; (handle, header, entry, loop head, packet, progress,
                          // track, loop) -> status
GUEST_DECLARE(000DD5A0);  // ecx this: releases what a SoundStream holds
GUEST_DECLARE(000DDA10);  // ecx this -> 0, or 0x80004005: services one stream
GUEST_DECLARE(000DD790);  // ecx this; (slot out) -> 1 with a slot, 0
GUEST_DECLARE(000DD7E0);  // ecx this; (slot) -> 0: reads one packet slot
GUEST_DECLARE(000DD950);  // ecx this; (slot): submits one packet slot
GUEST_DECLARE(000DD3D0);  // (record) -> 0: destroys every stream
GUEST_DECLARE(000DD3EA);  // its destroy loop, as an entry
GUEST_DECLARE(000DCFD0);  // (handle, buffer, size, offset, overlapped or 0) -> status
GUEST_DECLARE(000EAA80);  // registers the handle's closing for exit
GUEST_DECLARE(000EAAA0);  // closes the shared handle
GUEST_DECLARE(000EAA40);  // ebp the start's frame: frees the SoundStream under construction
GUEST_DECLARE(000EAA4B);  // the stream start's exception frame handler
