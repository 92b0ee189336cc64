/*
 * Brings the guest up in one ordered pass: guest memory, the parsed executable, its sections,
 * kernel data, imports, drives, launch data, and last the first thread. Later steps lean on
 * earlier ones: the import table is read from the loaded sections, and both it and the launch data
 * look up kernel data addresses. A failing step returns at once and leaves what was already set up
 * in place.
 */
#include "runtime/kernel/boot/boot.h"

#include <algorithm>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/boot/launch_data.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/files/title_drives.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/running_image.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/xbe/image.h"

namespace kernel {

std::atomic<bool> g_relaunching{false};

namespace {

constexpr uint32_t kImportByOrdinal = 0x80000000;

// Never deleted, so g_image stays valid for guest threads that are still running while the process
// tears down its statics.
xbe::Image& TheImage() {
  static xbe::Image* s_image = new xbe::Image;  // lives until the process ends
  return *s_image;
}

// The header is copied first because the address of the section headers is then read back from
// guest memory. Each preloaded section gets a reference count of 1, so the guest sees it as
// already loaded.
void LoadSections(const xbe::Image& image) {
  const auto& file = image.bytes;
  guest::WriteBytes(image.base, file.data(), std::min<size_t>(file.size(), image.header_size));
  const uint32_t headers = guest::Read32(image.base + xbe::kSectionHeadersField);
  for (size_t i = 0; i < image.sections.size(); ++i) {
    const xbe::Section& s = image.sections[i];
    if (!s.preload()) continue;  // left to the section-loading exports
    guest::WriteBytes(s.virtual_address, file.data() + s.raw_address,
                      std::min(s.virtual_size, s.raw_size));
    guest::Write32(
        headers + xbe::kSectionHeaderSize * static_cast<uint32_t>(i) + xbe::kSectionRefCountOffset,
        1);
  }
}

// Walks a zero-terminated table and overwrites each ordinal with an address: 0x80000031 loses its
// top bit and becomes export 49. It can run only once per load, as the entries are no ordinals
// afterwards.
void ResolveImports(uint32_t table) {
  unsigned missing = 0;
  for (uint32_t entry = table; guest::Read32(entry) != 0; entry += 4) {
    const uint32_t ordinal = guest::Read32(entry) & ~kImportByOrdinal;
    if (!HasExport(ordinal)) {
      logx::Write(logx::kWarning, "boot: kernel import %u (%s) has no implementation", ordinal,
                  ExportName(ordinal));
      ++missing;
    }
    // A data export is imported as the address of the data itself, a function as its thunk. A
    // missing export gets an address too, so the boot goes on after the warning.
    const uint32_t data = DataAddress(ordinal);
    guest::Write32(entry, data ? data : dispatch::KernelThunkAddress(ordinal));
  }
  logx::Write(logx::kTrace, "boot: kernel imports resolved, %u missing", missing);
}

}  // namespace

uint32_t FirstThreadStackSize(const xbe::Image& image) {
  return image.stack_size > kMinimumStack ? image.stack_size : kMinimumStack;
}

// Rounds the template plus its zero fill up to 16 bytes, then adds 4: 100 raw bytes and 20 of fill
// give 135, cut to 128, so 132. An image without a TLS directory needs none.
uint32_t FirstThreadTlsSize(const xbe::Image& image) {
  if (image.tls_address == 0) return 0;
  const uint64_t raw = static_cast<uint64_t>(image.tls.raw_data_end) - image.tls.raw_data_start +
                       image.tls.zero_fill_size + 15;
  return static_cast<uint32_t>((raw & ~15ull) | 4);
}

bool Boot(std::vector<unsigned char> xbe, const std::string& name, const std::string& game,
          const std::string& hdd) {
  if (!mem::Init()) return false;
  g_base = mem::Base();

  xbe::Image& image = TheImage();
  std::string error;
  if (!image.Parse(std::move(xbe), error)) {
    logx::Write(logx::kError, "boot: %s: %s", name.c_str(), error.c_str());
    return false;
  }
  g_image = &image;
  if (image.entry != X86EntryPoint) {
    logx::Write(logx::kError,
                "boot: %s entry %08X does not match the recompiled entry %08X, wrong executable",
                name.c_str(), image.entry, X86EntryPoint);
    return false;
  }
  logx::Write(logx::kTrace, "boot: title %08X, entry %08X, %zu sections", image.title_id,
              image.entry, image.sections.size());
  for (const xbe::Library& lib : image.libraries)
    logx::Write(logx::kTrace, "boot: library %-8s %u.%u.%u", lib.name.c_str(), lib.major, lib.minor,
                lib.build);

  mem::ReserveImage(image.base, image.image_size);
  LoadSections(image);
  if (app::kGame.on_boot) app::kGame.on_boot();

  if (!InitKernelData()) return false;
  dispatch::Init();
  ResolveImports(image.kernel_thunk);
  MountDefaults(game, hdd);
  LinkTitleDrives(image.title_id);

  // Set before the takeover, which also derives display.bin's folder from this path.
  g_launch_file = hdd + "/launch.bin";
  TakeOverLaunchData();

  // Comes last, since guest code may run as soon as the thread starts and expects its imports,
  // drives and launch data to be ready.
  auto thread = CreateThread(FirstThreadStackSize(image), FirstThreadTlsSize(image), 0, image.entry,
                             0, false);
  if (!thread || !StartThread(thread)) {
    logx::Write(logx::kError, "boot: the first guest thread could not be started");
    return false;
  }
  return true;
}

}  // namespace kernel
