// Appending one record to the current display list: the frame every writer
// shares. A record is only written when writing is allowed and the record
// with its closing 0 fits inside the list's buffer; a list that does not
// take it stays as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_memory.h"

namespace game::overlay {

// Record bytes in stream order; multi-byte operands big-endian unless a
// writer says otherwise.
class Record {
 public:
  explicit Record(uint8_t op) { bytes_.push_back(op); }
  Record& U8(uint32_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Record& U16(uint32_t v) { return U8(v >> 8).U8(v); }
  Record& U32(uint32_t v) { return U16(v >> 16).U16(v); }
  Record& Native32(uint32_t v) { return U8(v).U8(v >> 8).U8(v >> 16).U8(v >> 24); }
  // Reserves n bytes at the end of the record without writing them.
  Record& Reserve(uint32_t n) {
    reserved_ = n;
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()) + reserved_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t reserved_ = 0;
};

// Where a record of `length` bytes goes in the current list, or 0 when the
// list takes nothing now: suppressed, no list, no cursor, or no room for the
// record and its closing 0.
inline uint32_t CursorFor(uint32_t length) {
  if (guest::Read32(kDisplaySuppress) != 0) return 0;
  const uint32_t list = guest::Read32(kStreamCurrent);
  if (list == 0) return 0;
  const uint32_t cursor = guest::Read32(list + stream::kCursor);
  if (cursor == 0) return 0;
  const uint64_t end =
      uint64_t{guest::Read32(list + stream::kBuffer)} + guest::Read32(list + stream::kSize);
  if (cursor + uint64_t{length} + 1 > end) return 0;
  return cursor;
}

// Stores the bytes at the cursor (reserved bytes keep what the buffer held),
// advances the cursor and closes the stream with an unadvanced 0.
inline void Commit(uint32_t cursor, const std::vector<uint8_t>& bytes, uint32_t length) {
  guest::WriteBytes(cursor, bytes.data(), bytes.size());
  const uint32_t list = guest::Read32(kStreamCurrent);
  guest::Write32(list + stream::kCursor, cursor + length);
  guest::Write8(cursor + length, 0);
}

inline void Append(const Record& record) {
  const uint32_t cursor = CursorFor(record.size());
  if (cursor != 0) Commit(cursor, record.bytes(), record.size());
}

}  // namespace game::overlay
