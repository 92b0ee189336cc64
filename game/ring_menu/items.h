// Small writers of the animated items' fields, so every ring-menu routine
// places, shows and hides an item the same way. Screen positions are whole
// pixels in the upper half of a 16.16 word and wrap at 65536.
#pragma once

#include <cstdint>

#include "game/frontend/ui_anim_task.h"
#include "runtime/cpu/guest_memory.h"

namespace ring_menu {

// The items are the front end's animated elements.
namespace ui = ::frontend::ui_anim;

inline void Hide(uint32_t it) {
  guest::Write32(it + ui::field::kFlags, guest::Read32(it + ui::field::kFlags) | ui::flag::kHidden);
}
inline void Show(uint32_t it) {
  guest::Write32(it + ui::field::kFlags,
                 guest::Read32(it + ui::field::kFlags) & ~ui::flag::kHidden);
}
inline bool Hidden(uint32_t it) {
  return (guest::Read32(it + ui::field::kFlags) & ui::flag::kHidden) != 0;
}
inline void SetScreenX(uint32_t it, int32_t x) {
  guest::Write32(it + ui::field::kX, static_cast<uint32_t>(x) << 16);
}
inline void SetScreenY(uint32_t it, int32_t y) {
  guest::Write32(it + ui::field::kY, static_cast<uint32_t>(y) << 16);
}
inline void Request(uint32_t it, uint32_t bits) {
  guest::Write32(it + ui::field::kChannels, guest::Read32(it + ui::field::kChannels) | bits);
}
inline int32_t Size100(uint32_t it) {
  return static_cast<int32_t>(guest::Read32(it + ui::field::kWidth));
}
inline void SetSize100(uint32_t it, int32_t v) {
  guest::Write32(it + ui::field::kWidth, static_cast<uint32_t>(v));
}
inline void NegateFloat(uint32_t address) {
  guest::Write32(address, guest::Read32(address) ^ 0x80000000u);
}

}  // namespace ring_menu
