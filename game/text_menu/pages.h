// What the text menu pages share beyond the state: the opening sequence
// (arm, collect, list lookup, insert) and the text list prints.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "game/text_menu/text_menu.h"

namespace text_menu {

// Room for one formatted line on the guest stack.
constexpr uint32_t kLineBytes = 512;

// A line a page formats: its format and values (words as pushed), or none.
struct Line {
  uint32_t format = 0;
  std::vector<uint32_t> values;
};
using LineFor = std::function<std::optional<Line>()>;

// Where a page was entered: at its head, or at a second entry inside it,
// from which it runs the rest of the page (its list insert and edit loop)
// with the arguments it finds in the page's ebp frame.
enum class Entry { kHead, kTail };

// Page argument i as the page's own frame holds it (ebp + 8 + 4 i).
inline uint32_t FrameArg(const X86Context& ctx, int i) {
  return guest::Read32(ctx.ebp + 8 + 4 * static_cast<uint32_t>(i));
}
// Leaves a second entry through the page's epilogue: esp = ebp, pop ebp, ret.
void LeaveFrame(X86Context& ctx);

// Arms the state, then in collect mode appends the collect line, in list
// mode formats the list line of a listed key (and drops it, as the game
// does); otherwise inserts the key. Result: the key's list position when the
// page goes on interactively, else nothing.
std::optional<int32_t> OpenPage(X86Context& ctx, uint32_t key, const LineFor& collect,
                                const LineFor& list);
// OpenPage at the head; at the second entry only the insert.
std::optional<int32_t> EnterPage(X86Context& ctx, Entry entry, uint32_t key, const LineFor& collect,
                                 const LineFor& list);

// Prints one text list line with the format and values.
void Print(X86Context& ctx, uint32_t format, std::vector<uint32_t> values = {});

// The edit loop every interactive page runs: close test, page begin, the
// page's input and drawing, page end, one whole frame; on closing the delay
// counter is set so that the next page cannot be closed at once.
void EditLoop(X86Context& ctx, const std::function<void()>& input,
              const std::function<void()>& draw);

// The common input of the field pages: with the modifier held the repeat
// left/right step the selected value; without it pressed left/right move the
// selection (with wrap) and pressed restore puts the start values back.
struct FieldInput {
  std::function<void(int direction)> step;  // -1 or +1 on the selected field
  std::function<void()> restore;
};
void ReadFieldInput(int32_t& selected, int32_t fields, const FieldInput& input);

}  // namespace text_menu
