/*
 * Carries a text menu page from its entry to its closing. OpenPage and EnterPage yield a
 * visited-list position only when the page may go on, and EditLoop then alternates the page's
 * input and drawing callbacks with whole frames. The mode bits, visited list and delay counter
 * live in guest memory, so one page's closing affects the next.
 */
#include "game/text_menu/pages.h"

#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

namespace text_menu {

namespace {

void FormatAndDo(X86Context& ctx, const Line& line, bool append) {
  game::render_device::Locals room(ctx, kLineBytes);
  const uint32_t buffer = room.at();
  guest::Write8(buffer, 0);
  // CallWith pushes from the back, so the buffer ends up as the first stack argument.
  std::vector<uint32_t> args = {buffer, line.format};
  args.insert(args.end(), line.values.begin(), line.values.end());
  CallWith(ctx, sub_000E3B06, args);
  if (append) guest::Call(ctx, sub_00041C20, {buffer});
}

}  // namespace

std::optional<int32_t> OpenPage(X86Context& ctx, uint32_t key, const LineFor& collect,
                                const LineFor& list) {
  // Must come first: arming can set the delay to -10, which makes the collect append start afresh
  // and the insert wait ten frames.
  guest::Call(ctx, sub_00041B80);
  if (Collecting()) {
    // A kind without a collect line appends nothing.
    if (const std::optional<Line> line = collect()) FormatAndDo(ctx, *line, true);
    return std::nullopt;
  }
  const int32_t listed = static_cast<int32_t>(guest::Call(ctx, sub_00041C80, {key}));
  if (listed > 0) {
    if (const std::optional<Line> line = list()) FormatAndDo(ctx, *line, false);
  }
  // Only 0, list mode off, goes on; -1 (key not listed) ends here too.
  if (listed != 0) return std::nullopt;
  const int32_t position = static_cast<int32_t>(guest::Call(ctx, sub_00041CD0, {key}));
  if (position < 0) return std::nullopt;  // the visited list is full
  return position;
}

std::optional<int32_t> EnterPage(X86Context& ctx, Entry entry, uint32_t key, const LineFor& collect,
                                 const LineFor& list) {
  if (entry == Entry::kHead) return OpenPage(ctx, key, collect, list);
  const int32_t position = static_cast<int32_t>(guest::Call(ctx, sub_00041CD0, {key}));
  if (position < 0) return std::nullopt;
  return position;
}

void LeaveFrame(X86Context& ctx) {
  ctx.esp = ctx.ebp;
  ctx.ebp = guest::Pop(ctx);
  guest::Return(ctx);
}

void Print(X86Context& ctx, uint32_t format, std::vector<uint32_t> values) {
  values.insert(values.begin(), format);
  CallWith(ctx, sub_00075ED0, values);
}

void EditLoop(X86Context& ctx, const std::function<void()>& input,
              const std::function<void()>& draw) {
  // The test also counts the delay down, so call it once per frame.
  while (!CloseRequested()) {
    PageBegin(ctx);
    input();
    draw();
    PageEnd(ctx);
    RunWholeFrame(ctx);
  }
  // From 10, the next ten close tests fail and the eleventh can succeed.
  guest::Write32(kDelay, kDelayAfterClose);
}

void ReadFieldInput(int32_t& selected, int32_t fields, const FieldInput& input) {
  if ((guest::Read32(kHeld) & kModifier) != 0) {
    const uint32_t repeat = guest::Read32(kRepeat);
    if ((repeat & kLeft) != 0) {
      input.step(-1);
    } else if ((repeat & kRight) != 0) {
      input.step(+1);
    }
    return;
  }
  const uint32_t pressed = guest::Read32(kPressed);
  if ((pressed & kLeft) != 0) {
    // With 4 fields, left from 0 gives 3.
    selected = selected <= 0 ? fields - 1 : selected - 1;
  } else if ((pressed & kRight) != 0) {
    selected = selected >= fields - 1 ? 0 : selected + 1;
  } else if ((pressed & kRestore) != 0) {
    input.restore();
  }
}

}  // namespace text_menu
