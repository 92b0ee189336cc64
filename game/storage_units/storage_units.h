// The StorageUnitTable: what the save-data dialogs know of the two storage
// units (status code, flag bits, queried sizes, operation record, open
// handle, data buffer and entry record), and the steps that run the
// save-data storage module on a unit and leave their outcome there.
//
// Every routine is cdecl with the unit (0 or 1) first and blocks until its
// step is done; the outcome is the unit's status code and flag bits, never
// a result of its own.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::storage_units {

// Per-unit words: address + stride × unit.
constexpr uint32_t kBlockSize = 0x9A7670;   // u32: query B, the unit's block size
constexpr uint32_t kQueryA = 0x9A7678;      // u32: query A
constexpr uint32_t kStatus = 0x9A7680;      // u32: status code
constexpr uint32_t kValue16 = 0x9A7688;     // u16 (stride 2): the 16-bit read
constexpr uint32_t kFlags = 0x9A768C;       // u32: flag bits
constexpr uint32_t kOpRecord = 0x9A7694;    // 20 bytes (stride 20): +4 the operation's handle
constexpr uint32_t kResetOnly = 0x9BB6C0;   // u32: cleared by the reset
constexpr uint32_t kOpenHandle = 0x9BB6C8;  // u32: -1 = none
constexpr uint32_t kBuffer = 0x9BB6D0;      // u32: address of the unit's data buffer
constexpr uint32_t kEntry = 0x9BB6D8;       // 108 bytes (stride 108): entry record
constexpr uint32_t kOpRecordBytes = 20, kEntryBytes = 108;

constexpr uint32_t kDataBuffers[2] = {0x9A76C0, 0x9B16C0};
constexpr uint32_t kDataBufferBytes = 0xA000;

// The storage module's search handle and the open sequence's parameter words.
constexpr uint32_t kSearchHandle = 0x9919E0;
constexpr uint32_t kOpenParameters = 0x9919D8;  // u32 per unit

// Flag bits.
constexpr uint32_t kPresent = 0x01, kOpen = 0x02, kInProgress = 0x04, kNoSpace = 0x08,
                   kUnitError = 0x10;

// Status codes.
namespace status {
constexpr uint32_t kOk = 0, kFailed = 1, kBusy = 2, kQueryAFailed = 3, kQueryBFailed = 4,
                   kReadFailed = 6, kNoBuffer = 7, kOpenQueryA = 8, kOpenQueryB4 = 9,
                   kOpenQueryB = 10, kAltQueryB4 = 11, kAltQueryB = 12, kPrepareQueryA = 13,
                   kPrepareQueryB4 = 14, kPrepareQueryB = 15, kOpenCase16 = 16, kNoRoom = 17,
                   kTooFewBlocks = 18, kNothingToPoll = 19, kNoTransferBuffer = 20,
                   kNoEntryOperation = 21, kCase26 = 26;
}

// Results of the storage module's steps.
constexpr int32_t kStepBusy = -1;

// The image's switch tables: a jump table and, behind it, the byte table
// the result selects its entry with (first byte for the lowest result).
constexpr uint32_t kOpenFileCases = 0xBF518, kOpenFileBytes = 0xBF530;  // results -15..0
constexpr uint32_t kReadCases = 0xBF904, kReadBytes = 0xBF918;          // results -15..0
constexpr uint32_t kSequenceCases = 0xBFCE0, kSequenceBytes = 0xBFCF8;  // results -13..0

inline guest::Ref<uint32_t> Word(uint32_t base, uint32_t unit) {
  return guest::At<uint32_t>(base + 4 * unit);
}
inline uint32_t OpRecord(uint32_t unit) {
  return kOpRecord + kOpRecordBytes * unit;
}
inline uint32_t EntryRecord(uint32_t unit) {
  return kEntry + kEntryBytes * unit;
}

}  // namespace game::storage_units

GUEST_DECLARE(000BF010);  // (close flag): reset of both units
GUEST_DECLARE(000BF0B0);  // (unit): presence refresh
GUEST_DECLARE(000BF0F0);  // (unit) -> 1 when absent
GUEST_DECLARE(000BF110);  // (unit) -> 1 when not open
GUEST_DECLARE(000BF130);  // (unit) -> 1 after the unit's error code
GUEST_DECLARE(000BF150);  // (unit) -> status
GUEST_DECLARE(000BF160);  // (unit, code) -> code
GUEST_DECLARE(000BF170);  // (unit) -> block size
GUEST_DECLARE(000BF180);  // (unit) -> entry record
GUEST_DECLARE(000BF190);  // (unit, selector) -> queried value
GUEST_DECLARE(000BF1AD);  // its retry loop, selector non-zero, as an entry
GUEST_DECLARE(000BF230);  // (unit) -> 16-bit value or 0xFFFF
GUEST_DECLARE(000BF2A0);  // (unit) -> last result: prepare
GUEST_DECLARE(000BF3B0);  // (unit) -> last result: two-pass step
GUEST_DECLARE(000BF440);  // (unit, word): open-file step
GUEST_DECLARE(000BF540);  // (unit, blocks needed): free-space check
GUEST_DECLARE(000BF610);  // (unit, word, blocks): starts an operation
GUEST_DECLARE(000BF6E0);  // (unit) -> poll result or 0
GUEST_DECLARE(000BF770);  // (unit, word): two-pass step
GUEST_DECLARE(000BF7F0);  // (unit, buffer, blocks, block offset, options) -> result, 26 or 0
GUEST_DECLARE(000BF930);  // (unit, buffer, blocks, block offset, options): write
GUEST_DECLARE(000BFA30);  // (unit): next entry
GUEST_DECLARE(000BFAA0);  // (unit): two-pass entry step
GUEST_DECLARE(000BFB30);  // (unit) -> selecting result: open sequence
GUEST_DECLARE(000BFD10);  // (unit): wait, then close
GUEST_DECLARE(000BFD90);  // (unit) -> probe result: refresh that closes a missing unit
GUEST_DECLARE(000BFDF0);  // (unit) -> 1 when absent, after a wait when asked
