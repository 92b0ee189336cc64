// The console's non-volatile settings, the video encoder and its saved-data
// address, and the file-cache size, answered from the program's own state.
#include <atomic>

#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/boot/launch_data.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/firmware/cache_size.h"

namespace kernel {

uint32_t g_cache_pages = 16;

namespace {

constexpr uint32_t kWholeBlock = 0xFFFF;
constexpr uint32_t kBlockSize = 256;
constexpr uint32_t kTypeDword = 4;
constexpr uint32_t kTypeBinary = 3;

// These counters limit the trace lines, so a title that polls a setting cannot flood the log.
std::atomic<uint32_t> g_query_traces{0};
std::atomic<uint32_t> g_save_traces{0};

uint32_t VideoFlags() {
  // Gives 0x00090000 with widescreen on and 0x00080000 without.
  return 0x00080000 | (app::Widescreen() ? 0x00010000 : 0);
}

// An index not listed here yields 0, and the query export still reports success for it.
uint32_t SettingValue(uint32_t index) {
  switch (index) {
    case 7:
      return static_cast<uint32_t>(app::Language());
    case 8:
      return VideoFlags();
    case 9:
      return 0x00010001;
    case 18:
      return 1;
    case 0x103:
      return 0x00400100;
    case 0x104:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

KERNEL_EXPORT(24, ExQueryNonVolatileSetting) {
  const Args a(ctx);
  const uint32_t index = a[0], type_out = a[1], buffer = a[2], length = a[3], result_out = a[4];
  const uint32_t value = SettingValue(index);
  // Cleared first, so whatever is not written below reads as zero: the other fields of the whole
  // block, or the bytes after a single value.
  if (buffer && length) guest::Fill(buffer, 0, length);
  if (index == kWholeBlock) {
    if (type_out) guest::Write32(type_out, kTypeBinary);
    // A shorter buffer gets zeros only, while the result length still says 256.
    if (buffer && length >= kBlockSize) {
      guest::Write32(buffer + 232, SettingValue(7));
      guest::Write32(buffer + 236, SettingValue(8));
      // This and the next literal repeat what SettingValue returns for 9 and 0x103, so a change to
      // either answer has to be made in both places.
      guest::Write32(buffer + 240, 0x00010001);
      guest::Write32(buffer + 88, 0x00400100);
      guest::Write32(buffer + 44, 1);
    }
    if (result_out) guest::Write32(result_out, kBlockSize);
  } else {
    if (type_out) guest::Write32(type_out, kTypeDword);
    // The value is written whole or not at all; a buffer under four bytes is just zeroed.
    if (buffer && length >= 4) guest::Write32(buffer, value);
    if (result_out) guest::Write32(result_out, 4);
    if (logx::FirstFew(g_query_traces, 32)) {
      logx::Write(logx::kTrace, "ExQueryNonVolatileSetting %X -> %X", index, value);
    }
  }
  ReturnStdcall(ctx, 5, 0);
}

KERNEL_EXPORT(29, ExSaveNonVolatileSetting) {
  const Args a(ctx);
  // Nothing is stored, so later queries keep giving the same answers, yet the guest is told that
  // the save succeeded.
  if (logx::FirstFew(g_save_traces, 16)) {
    logx::Write(logx::kTrace, "ExSaveNonVolatileSetting %X ignored", a[0]);
  }
  ReturnStdcall(ctx, 4, 0);
}

KERNEL_EXPORT(2, AvSendTVEncoderOption) {
  const Args a(ctx);
  if (a[3]) {
    // Option 6 answers 0x00480104, or 0x00490104 with widescreen on; other options answer 0.
    const uint32_t answer = a[1] == 6 ? 0x00480104 | (app::Widescreen() ? 0x00010000 : 0) : 0;
    guest::Write32(a[3], answer);
  }
  ReturnStdcall(ctx, 4, 0);
}

// The display surface kept across a relaunch.
KERNEL_EXPORT(1, AvGetSavedDataAddress) {
  ReturnStdcall(ctx, 0, SavedDataAddress());
}

KERNEL_EXPORT(4, AvSetSavedDataAddress) {
  SetSavedDataAddress(Args(ctx)[0]);
  ReturnStdcall(ctx, 1, 0);
}

KERNEL_EXPORT(35, FscGetCacheSize) {
  ReturnStdcall(ctx, 0, g_cache_pages);
}

KERNEL_EXPORT(37, FscSetCacheSize) {
  g_cache_pages = Args(ctx)[0];
  ReturnStdcall(ctx, 1, 0);
}

}  // namespace kernel
