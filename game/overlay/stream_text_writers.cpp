// The display-list writers that carry text: a number as decimal digits and a
// string copied into the list, followed by the record that draws the copy.
#include <string>

#include "game/overlay/stream_append.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;

namespace {

constexpr uint32_t kWidthMask = 15, kZeroFill = 0x10, kNinesOnOverflow = 0x20;

// The number's digits, taken as unsigned so that every value has a sound
// digit string.
std::string Digits(uint32_t number) {
  return std::to_string(number);
}

}  // namespace

// (number, flags): 130, the count, the digits and a closing 0.
GUEST_FUNCTION(000B3B40) {
  const uint32_t flags = guest::Arg(ctx, 1);
  const uint32_t width = flags & kWidthMask;
  std::string digits = Digits(guest::Arg(ctx, 0));
  if (width != 0) {
    if (digits.size() > width) {
      digits = (flags & kNinesOnOverflow) != 0 ? std::string(width, '9')
                                               : digits.substr(digits.size() - width);
    } else {
      digits.insert(0, width - digits.size(), (flags & kZeroFill) != 0 ? '0' : ' ');
    }
  }
  Record r(130);
  r.U8(static_cast<uint32_t>(digits.size()));
  for (char c : digits) r.U8(static_cast<uint8_t>(c));
  Append(r.U8(0));
  guest::Return(ctx);
}

// (string): 157 with a copy of the string, then 129 with the copy's address,
// so the caller's buffer may change before the list is drawn. Both records
// go in together or not at all.
GUEST_FUNCTION(000B3AB0) {
  const uint32_t text = guest::Arg(ctx, 0);
  Record copy(157);
  for (uint32_t at = text;; ++at) {
    const uint8_t c = guest::Read8(at);
    copy.U8(c);
    if (c == 0) break;
  }
  const uint32_t cursor = CursorFor(copy.size() + 5);
  if (cursor != 0) {
    Record both = copy;
    both.U8(129).U32(cursor + 1);
    Commit(cursor, both.bytes(), both.size());
  }
  guest::Return(ctx);
}
