// launch.bin and display.bin as a successor takes them over at start-up.
//
// Input: u16 length L of launch.bin (0xFFFF: no launch.bin), L bytes of it,
// then display.bin (absent when nothing is left).
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/boot/launch_data.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/memory.h"

namespace {

namespace fs = std::filesystem;

// The setup runs once: the launch file is pointed into the scratch folder before anything is taken
// over, and the address returned is the 4-byte slot that each run clears.
uint32_t Slot() {
  static const uint32_t s_slot = [] {
    fuzz::EnsureGuest();
    kernel::g_launch_file = (fuzz::ScratchDir() / "launch.bin").string();
    return kernel::RegisterData(kernel::kLaunchDataPageOrdinal, "LaunchDataPage", 4);
  }();
  return s_slot;
}

void Le32(fuzz::Bytes& out, uint32_t v) {
  fuzz::Put32(out, v);
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  // The lengths are given apart from the contents, so a header can claim more than follows it:
  // display(16, 4, 0, "short", "") promises 16 bytes of pixels and brings 5. In the file `marked`
  // comes before the name's length, unlike in the parameters.
  auto display = [](uint32_t length, uint32_t name_length, uint32_t marked,
                    const std::string& pixels, const std::string& name) {
    Bytes d;
    PutText(d, "DPSP");
    for (uint32_t v : {0x12340000u, 0x12u, 0x34u, length, marked, name_length}) Le32(d, v);
    PutText(d, pixels);
    PutText(d, name);
    return d;
  };
  auto seed = [](const std::string& launch, const Bytes& display, bool no_launch = false) {
    Bytes s;
    // An empty launch string still makes an empty launch.bin; only 0xFFFF leaves the file out.
    Put16(s, no_launch ? 0xFFFF : static_cast<uint16_t>(launch.size()));
    PutText(s, launch);
    s.insert(s.end(), display.begin(), display.end());
    return s;
  };
  std::string page(100, '\0');
  for (int i = 0; i < 100; ++i) page[i] = static_cast<char>(i + 1);
  return {
      seed(page, {}),
      seed(std::string(4096, 'p'), display(8, 5, 1, "pixels!!", "title")),
      seed(std::string(4097, 'x'), display(8, 0, 0, "pixels!!", "")),
      seed("", display(8, 0, 0, "pixels!!", "")),
      seed(page, display(16, 4, 0, "short", "")),
      seed(page, display(0, 0, 0, "", "")),
      seed(page, display(4, 2000, 0, "abcd", "name")),
      seed("", display(4, 0, 0, "abcd", ""), true),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t slot = Slot();
  const fs::path launch = kernel::g_launch_file;
  const fs::path display = launch.parent_path() / "display.bin";
  fuzz::Reader in(data, size);
  const auto launch_length = in.Take<uint16_t>();
  // When no file is written here none is left over either, as the last run checked that both were
  // gone. A length past the input's end is cut to what is left.
  if (launch_length != 0xFFFF) {
    const std::string_view bytes = in.TakeBytes(launch_length);
    fuzz::WriteFile(launch, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  const std::string_view rest = in.Rest();
  if (!rest.empty()) {
    fuzz::WriteFile(display, reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
  }

  // Forget what the last run took over: its memory was freed, and a run that keeps nothing must
  // not find the old addresses.
  guest::Write32(slot, 0);
  kernel::SetSavedDataAddress(0);
  kernel::KeptPicture().clear();
  kernel::TakeOverLaunchData();

  // Both files are gone afterwards, whatever they held.
  FUZZ_CHECK(!fs::exists(launch) && !fs::exists(display));
  if (const uint32_t page = kernel::LaunchDataPage()) {
    FUZZ_CHECK(page % kernel::kLaunchPageSize == 0);
    mem::FreeContiguous(page);
  }
  if (const uint32_t surface = kernel::SavedDataAddress()) {
    // The page was freed above, but only its address is compared here, not its contents.
    FUZZ_CHECK(kernel::LaunchDataPage() != 0);  // a kept display only with launch data
    mem::FreeContiguous(surface);
  }
  FUZZ_CHECK(kernel::KeptPicture().size() <= 1040);
  return 0;
}
