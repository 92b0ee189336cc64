// The viewer's file browser: a page of text listing the current directory,
// with a cursor over its rows, a parent line, and an action category that
// decides what a chosen file is handed to. The record bounds every copy: a
// name, depth or path that does not fit is not taken, rather than cut.
#include <string>

#include "game/maths/guest_floats.h"
#include "game/render_device/locals.h"
#include "game/scene/viewer/browser.h"
#include "game/scene/viewer/viewer.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/crt/power.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::scene::viewer;
using maths::Fld;
using x87::Real;

namespace {

// Draws one page of a directory and applies the pad to it on each update, with its state kept in
// the browser record. While the busy word is set, the whole update goes to the action of the
// current category instead. Otherwise the path is rebuilt from the stored components, the listing
// is walked once to print rows and act on the one under the cursor, and the cursor and category
// move last. Choosing a directory stores one more component for the next update to list; choosing
// a file joins the full path into the record and sets busy.
constexpr uint32_t kActions = 0x960848, kCategoryNames = 0x960824, kCategoryNameSize = 12;
constexpr uint32_t kSeparator = 0x148E44, kScrollGain = 0x148E48, kExponent = 0x148A38;
constexpr uint32_t kCategoryFormat = 0x148E50, kPathFormat = 0x148E2C, kRootLine = 0x148E1C,
                   kParentLine = 0x148E24, kDirectoryFormat = 0x148E14, kFileFormat = 0x148E0C;
constexpr uint32_t kTitleColour = 0xFFFF00FF, kCursorColour = 0xFF4040FF, kRowColour = 0xFFFFFFFF;
using namespace game::scene::viewer::buttons;
// Three names of 12 bytes from 0x960824 end at 0x960848, exactly where the action addresses begin,
// so a fourth category would not fit the tables in place.
constexpr uint32_t kCategories = 3;

int32_t Get(uint32_t b, uint32_t offset) {
  return static_cast<int32_t>(guest::Read32(b + offset));
}
void Put(uint32_t b, uint32_t offset, int32_t v) {
  guest::Write32(b + offset, static_cast<uint32_t>(v));
}

// Components count from 1, so depth 2 reads the slots at +24 and +48 and puts a separator after
// both; depth 0 gives an empty path. The cap at 23 keeps the last slot, at +552, from running into
// the depth word at +576.
std::string Path(uint32_t b) {
  const std::string separator = kernel::ReadCString(kSeparator, kPathSize);
  std::string path;
  const int32_t depth = Get(b, kBrowserDepth);
  for (int32_t i = 1; i <= depth && i <= static_cast<int32_t>(kMaxDepth); ++i) {
    path += kernel::ReadCString(b + kComponentSize * static_cast<uint32_t>(i), kComponentSize);
    path += separator;
  }
  return path;
}

// The scroll, curved like the camera's pad responses.
void Scroll(X86Context& ctx, uint32_t b) {
  // The power routine takes its base and then its exponent from the x87 stack; popping the result
  // leaves that stack balanced.
  const auto step = [&](uint32_t input) {
    const Real u = Fld(ctx, input);
    x87::Push(ctx, u.value());
    x87::Push(ctx, guest::ReadF64(kExponent));
    guest::Call(ctx, sub_000E3584);
    return Real(ctx, guest::ReadF64(kScrollGain)) * Real(ctx, x87::Pop(ctx));
  };
  const uint32_t scroll = b + kBrowserScroll;
  if (Fld(ctx, kPadDistanceUp).value() > 0)
    maths::Fstp(scroll, Fld(ctx, scroll) + step(kPadDistanceUp));
  if (Fld(ctx, kPadDistanceDown).value() > 0) {
    maths::Fstp(scroll, Fld(ctx, scroll) - step(kPadDistanceDown));
  }
}

void ColourPrint(X86Context& ctx, uint32_t colour, uint32_t format, uint32_t value = 0) {
  guest::Call(ctx, sub_00075FB0, {colour, format, value});
}

// Steps past either end land on the opposite end: with last 4, 5 gives 0 and -1 gives 4.
int32_t Wrap(int32_t v, int32_t last) {
  if (v < 0) return last;
  if (v > last) return 0;
  return v;
}

}  // namespace

GUEST_FUNCTION(0009FB60) {
  const uint32_t b = guest::Arg(ctx, 0);
  if (guest::Read32(b + kBrowserBusy) != 0) {
    const uint32_t category = guest::Read32(b + kBrowserCategory);
    guest::CallAddress(ctx, guest::Read32(kActions + 4 * category), {b});
    return guest::Return(ctx);
  }
  guest::Call(ctx, sub_00075E60, {320, 48});
  ColourPrint(ctx, kTitleColour, kCategoryFormat,
              kCategoryNames + kCategoryNameSize * guest::Read32(b + kBrowserCategory));
  Scroll(ctx, b);
  guest::Call(ctx, sub_00075E60, {30, crt::TruncateToInt(ctx, guest::ReadF32(b + kBrowserScroll))});

  // Built once, before any input is applied, so the rows and a chosen file both belong to the
  // directory shown even if the depth changes below.
  const std::string path = Path(b);
  const game::render_device::Locals p(ctx, kPathSize);
  guest::Fill(p.at(), 0, kPathSize);
  // Copying at most 119 bytes over the zeroed buffer keeps the terminating zero in place.
  guest::WriteBytes(p.at(), path.data(), std::min<size_t>(path.size(), kPathSize - 1));
  guest::Call(ctx, sub_00075ED0, {kPathFormat, p.at()});
  if (!game::scene::viewer::ListingStart(ctx, p.at())) return guest::Return(ctx);

  const uint32_t pressed = guest::Read32(kPadPressed);
  // Bit 0 of the second byte is bit 8 of the pressed word.
  const bool confirm = (guest::Read8(kPadPressed + 1) & 1) != 0;
  const auto colour = [&](int32_t row) {
    return Get(b, kBrowserCursor) == row ? kCursorColour : kRowColour;
  };
  if (Get(b, kBrowserDepth) == 0) {
    ColourPrint(ctx, colour(0), kRootLine);
  } else {
    ColourPrint(ctx, colour(0), kParentLine);
    if (confirm && Get(b, kBrowserCursor) == 0) Put(b, kBrowserDepth, Get(b, kBrowserDepth) - 1);
    // Confirm and back together never climb above the root.
    if ((pressed & kBack) && Get(b, kBrowserDepth) > 0) {
      Put(b, kBrowserDepth, Get(b, kBrowserDepth) - 1);
      // Entry rows start at 1, so a cursor of 0 also stops the loop below from choosing an entry
      // in the same update.
      Put(b, kBrowserCursor, 0);
    }
  }

  const std::string separator = kernel::ReadCString(kSeparator, kPathSize);
  int32_t row = 0;
  while (const uint32_t entry = game::scene::viewer::ListingNext(ctx)) {
    ++row;
    const uint32_t name_at = guest::Read32(entry + kListingName);
    const std::string name = kernel::ReadCString(name_at, 256);
    const bool chosen = confirm && Get(b, kBrowserCursor) == row;
    if (guest::Read32(entry + kListingKind) == kListingDirectory) {
      ColourPrint(ctx, colour(row), kDirectoryFormat, name_at);
      const int32_t depth = Get(b, kBrowserDepth);
      // A name needs a spare byte in its 24-byte slot, a free slot, and room in the path together
      // with its separator. When one of these fails the press has no effect.
      const bool fits = name.size() < kComponentSize && depth < static_cast<int32_t>(kMaxDepth) &&
                        path.size() + name.size() + separator.size() < kPathSize;
      if (chosen && fits) {
        Put(b, kBrowserCursor, 0);
        Put(b, kBrowserDepth, depth + 1);
        const uint32_t slot = b + kComponentSize * static_cast<uint32_t>(depth + 1);
        // The name is written without its terminator, so the cleared slot supplies it and removes
        // the rest of a longer earlier name.
        guest::Fill(slot, 0, kComponentSize);
        guest::WriteBytes(slot, name.data(), name.size());
      }
    } else {
      ColourPrint(ctx, colour(row), kFileFormat, name_at);
      // The joined path needs its zero within 120 bytes: a path of 100 takes a name of 19
      // characters, but not one of 20.
      if (chosen && path.size() + name.size() < kPathSize) {
        guest::Call(ctx, sub_0009DAF0, {b + kBrowserChosen, p.at(), name_at});
        guest::Write32(b + kBrowserBusy, 1);
      }
    }
  }

  Put(b, kBrowserLastRow, row);
  int32_t cursor = Get(b, kBrowserCursor);
  if (pressed & kUp) --cursor;
  if (pressed & kDown) ++cursor;
  // Row 0 is the root or parent line, so an empty listing holds the cursor at 0.
  Put(b, kBrowserCursor, Wrap(cursor, row));
  int32_t category = Get(b, kBrowserCategory);
  if (pressed & kLess) --category;
  if (pressed & kMore) ++category;
  Put(b, kBrowserCategory, Wrap(category, kCategories - 1));
  game::scene::viewer::ListingEnd(ctx);
  guest::Return(ctx);
}

// Leaving the first loop skips its increment, so the second string starts on top of the first
// one's zero. No length is checked: the caller must provide room for both strings and one zero, as
// the browser does by testing their sizes first.
GUEST_FUNCTION(0009DAF0) {
  const uint32_t dst = guest::Arg(ctx, 0), a = guest::Arg(ctx, 1), b = guest::Arg(ctx, 2);
  uint32_t at = dst;
  for (uint32_t from = a;; ++at, ++from) {
    const uint8_t c = guest::Read8(from);
    guest::Write8(at, c);
    if (c == 0) break;
  }
  for (uint32_t from = b;; ++at, ++from) {
    const uint8_t c = guest::Read8(from);
    guest::Write8(at, c);
    if (c == 0) break;
  }
  ctx.eax = dst;
  guest::Return(ctx);
}
