/*
 * Puts a guest context's registers and stack into the error log in two forms: a filtered list of
 * words that fall in the translated code range, and a raw dump in rows. Both walk upwards from esp
 * and ask whether each word is committed before reading it, so the report stops at the first
 * uncommitted word.
 */
#include <cstdio>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/support.h"
#include "runtime/kernel/memory.h"

namespace kernel {

namespace {

// The register line, then the stack words that look like return addresses
// into translated code, each handed to `line` as one text.
template <class Line>
void EachLine(X86Context& ctx, int words, Line line) {
  char text[128];
  std::snprintf(text, sizeof text,
                "  eax %08X ecx %08X edx %08X ebx %08X esp %08X ebp %08X esi %08X edi %08X",
                ctx.eax, ctx.ecx, ctx.edx, ctx.ebx, ctx.esp, ctx.ebp, ctx.esi, ctx.edi);
  line(text);
  // The register line needs no guest memory, so it is already out when no window exists.
  if (!g_base) return;
  for (int i = 0; i < words; ++i) {
    const uint32_t address = ctx.esp + 4 * static_cast<uint32_t>(i);
    if (!mem::IsRangeCommitted(address, 4)) break;
    const uint32_t word = guest::Read32(address);
    // Only the value is tested, so stale words or data in this range are listed too.
    if (word >= X86CodeBase && word < X86CodeEnd) {
      std::snprintf(text, sizeof text, "  [esp+%03X] %08X", 4 * i, word);
      line(text);
    }
  }
}

}  // namespace

void LogGuestStack(X86Context& ctx, int words) {
  EachLine(ctx, words, [](const char* text) { logx::Write(logx::kError, "%s", text); });
}

void LogGuestStackTop(const X86Context& ctx, int words) {
  constexpr int kPerLine = 8;
  if (!g_base) return;
  for (int first = 0; first < words; first += kPerLine) {
    const uint32_t at = ctx.esp + 4 * static_cast<uint32_t>(first);
    // A full row takes 17 + 8 * 9 = 89 characters, which fits.
    char text[128];
    int length = std::snprintf(text, sizeof text, "  stack %08X:", at);
    int listed = 0;
    for (int i = first; i < words && i < first + kPerLine; ++i, ++listed) {
      const uint32_t address = ctx.esp + 4 * static_cast<uint32_t>(i);
      if (!mem::IsRangeCommitted(address, 4)) break;
      length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), " %08X",
                              guest::Read32(address));
    }
    if (listed > 0) logx::Write(logx::kError, "%s", text);
    // A short row means an uncommitted word or the end of the request; 20 words end with a row of
    // four.
    if (listed < kPerLine) return;
  }
}

}  // namespace kernel
