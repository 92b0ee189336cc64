// Crash report names, and keys as the game's hook receives them.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "runtime/app/crash/crash.h"
#include "runtime/app/crash/crash_reason.h"
#include "runtime/app/crash/host_frames.h"
#include "runtime/app/game_info/messages.h"
#include "runtime/app/window/window.h"
#include "runtime/platform/crash_signals.h"
#include "tests/fixtures/scratch_folder.h"

namespace crashtest {
// A function of the program with a C++ name, for the host stack's lines.
[[gnu::noinline]] int Marked(int x) {
  // The empty asm tells the compiler that x is read and changed here, so it cannot work the result
  // out beforehand. Together with noinline this keeps a real function whose address the stack test
  // can take.
  asm volatile("" : "+r"(x));
  return x * 3 + 1;
}
}  // namespace crashtest

namespace {

// Both reports are made for the same second, so the second has to find another name. Each call
// hands back an open descriptor, negative on failure, and fills in the path it chose.
TEST(CrashReport, NamedByTheLocalTimeAndNeverReplacingAnEarlierOne) {
  const platform::LocalTime t{2025, 3, 3, 9, 5, 7};
  // One-digit parts are padded to two, so hour 9, minute 5, second 7 reads 09.05.07.
  EXPECT_EQ(app::CrashReportName(t), "Tarnwick.2025.03.03_09.05.07.dmp");
  fixtures::ScratchFolder folder;
  std::filesystem::path first, second;
  const int a = app::CreateCrashReport(folder.path(), t, first);
  ASSERT_GE(a, 0);
  ASSERT_EQ(write(a, "first", 5), 5);
  close(a);
  const int b = app::CreateCrashReport(folder.path(), t, second);
  ASSERT_GE(b, 0);
  close(b);
  EXPECT_EQ(first.filename(), "Tarnwick.2025.03.03_09.05.07.dmp");
  EXPECT_EQ(second.filename(), "Tarnwick.2025.03.03_09.05.07-2.dmp");
  // The five bytes of "first" are still there, so making the second report neither truncated nor
  // replaced the earlier file.
  EXPECT_EQ(std::filesystem::file_size(first), 5u);
}

// SIGSEGV and SIGBUS share one code, so the code alone does not tell the two apart; the other
// three signals have a code each.
TEST(CrashReport, ExceptionCodesBySignal) {
  EXPECT_EQ(platform::ExceptionCode(SIGSEGV), 0xC0000005u);
  EXPECT_EQ(platform::ExceptionCode(SIGBUS), 0xC0000005u);
  EXPECT_EQ(platform::ExceptionCode(SIGILL), 0xC000001Du);
  EXPECT_EQ(platform::ExceptionCode(SIGFPE), 0xC0000094u);
  EXPECT_EQ(platform::ExceptionCode(SIGTRAP), 0x80000003u);
}

// The reason is the trap path's own line that names what was missing, read
// from the lines the thread logged last (newest first).
TEST(CrashReport, TheTrapReasonIsTheLineThatNamesWhatWasMissing) {
  constexpr char kCall[] =
      "indirect call to 000F17F0 has no recompiled function (return address 00012345, esp "
      "00FFF000)";
  constexpr char kExport[] = "kernel export 400 (?) is not implemented, return address 00012345";
  constexpr char kNullCall[] =
      "indirect call to 00000000 has no recompiled function (return address 0001A2B3, esp "
      "00FFF000)";
  // The recent lines stand newest first, as TrapReason takes them. In the first case the thread
  // logged the line with the addresses, then the hint, then the trap line, so the search has to go
  // on past the trap line to older ones.
  struct Case {
    std::vector<const char*> recent;
    const char* reason;  // null: no trap among them
  };
  // The trap line itself is the reason when no line names something missing: the int3 case must
  // not pick up the older d3d complaint. The "later" case shows that the trap need not be the
  // newest line. An exception line is no trap, and an empty list has none.
  const Case cases[] = {
      {{"guest trap at 00012345: indirect call to unknown code",
        "add 0xF17F0 to [functions] in the image's config/*.toml and rebuild", kCall},
       kCall},
      {{"guest trap at 00012345: unimplemented kernel export", kExport, "earlier"}, kExport},
      // No routine lives at 0: neither the missing routine nor the hint.
      {{"guest trap at 0001A2B3: indirect call to unknown code",
        "add 0x0 to [functions] in the image's config/*.toml and rebuild", kNullCall},
       "a call through a null pointer (return address 0001A2B3)"},
      {{"guest trap at 00020000: int3", "d3d: an earlier complaint"},
       "guest trap at 00020000: int3"},
      {{"later", "guest trap at 00020000: divide error"}, "guest trap at 00020000: divide error"},
      {{"exception C0000005 at 0x1 on guest thread 10"}, nullptr},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    char reason[200] = "untouched";
    // The size of the buffer goes along with it. When no trap is found only the return value is
    // checked, not what the buffer holds then.
    const bool found =
        app::TrapReason(c.recent.data(), static_cast<int>(c.recent.size()), reason, sizeof reason);
    EXPECT_EQ(found, c.reason != nullptr) << (c.reason ? c.reason : "none");
    if (c.reason) {
      EXPECT_STREQ(reason, c.reason);
    }
  }
}

// The room counts the closing zero: with 12, "crashtest::" is 11 characters and the zero takes the
// last place. A name that does not demangle is copied as it stands, so a stack line still shows
// something.
TEST(CrashReport, HostFunctionsAreNamedAsAPersonReadsThem) {
  const struct {
    const char* name;
    size_t room;
    const char* readable;
  } cases[] = {
      {"_ZN5guest4CallER10X86ContextPFvS1_PhESt16initializer_listIjERKNS_9RegistersENS_"
       "10ConventionEj",
       200,
       "guest::Call(X86Context&, void (*)(X86Context&, unsigned char*), "
       "std::initializer_list<unsigned int>, guest::Registers const&, guest::Convention, unsigned "
       "int)"},
      {"_ZN3app12_GLOBAL__N_16ReportERKN8platform5CrashE.cold", 200,
       "app::(anonymous namespace)::Report(platform::Crash const&) [clone .cold]"},
      {"x86_icall", 200, "x86_icall"},                // a C name stays as it is
      {"_Z_not_a_name", 200, "_Z_not_a_name"},        // and so does what does not demangle
      {"_ZN9crashtest6MarkedEi", 12, "crashtest::"},  // cut to the room
  };
  for (const auto& c : cases) {
    char out[200];
    app::ReadableName(c.name, out, c.room);
    EXPECT_STREQ(out, c.readable);
  }

  fixtures::ScratchFolder folder;
  const std::filesystem::path path = folder.path() / "stack.txt";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // The innermost frame as it is, a return address one byte back, and an
  // address in no function of the program.
  char* inside = reinterpret_cast<char*>(&crashtest::Marked) + 1;
  // Frames 0 and 1 hold the same address, one byte into Marked. Frame 0 is looked up as it is,
  // frame 1 one byte back, which is the function's first byte and so still inside it. With the
  // bare start address the lookup for frame 1 would fall before the function.
  void* frames[] = {inside, inside, reinterpret_cast<void*>(16)};
  app::WriteHostStack(fd, frames, 3);
  ::close(fd);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  char address[20];
  // Sixteen upper-case digits with leading zeros, as the stack lines print an address; with the
  // closing zero that is 17 of the 20 bytes.
  std::snprintf(address, sizeof address, "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(inside)));
  // The step back serves only to find the function: frame 1 still prints the address it was given
  // and the offset +0x1. An address in no function gets a question mark and no offset.
  EXPECT_EQ(text.str(), std::string("  #0  ") + address + "  crashtest::Marked(int)+0x1\n" +
                            "  #1  " + address + "  crashtest::Marked(int)+0x1\n" +
                            "  #2  0000000000000010  ?\n");
}

// SDL names a letter key by its lower-case character, while the game's hook expects the upper-case
// one. Left and right Shift give one code, as do left and right Ctrl, and Caps Lock gives 0.
TEST(VirtualKey, KeysAsAKeyDownReportsThem) {
  namespace vk = app::msg::vk;
  const std::pair<SDL_Keycode, uint32_t> cases[] = {
      {SDLK_a, 'A'},      {SDLK_z, 'Z'},          {SDLK_2, '2'},       {SDLK_F1, vk::kF1},
      {SDLK_F3, vk::kF3}, {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10}, {SDLK_LCTRL, 0x11},
      {SDLK_RCTRL, 0x11}, {SDLK_RETURN, 0x0D},    {SDLK_ESCAPE, 0x1B}, {SDLK_UP, 0x26},
      {SDLK_SPACE, 0x20}, {SDLK_BACKSPACE, 0x08}, {SDLK_CAPSLOCK, 0},
  };
  for (auto [key, code] : cases) EXPECT_EQ(app::VirtualKey(key), code) << SDL_GetKeyName(key);
}

}  // namespace
