// Message boxes as a player on a plain X desktop meets them: a private X
// server with no window manager, the program as a child process, the box
// found on the display by its title.
#include <gmock/gmock.h>

#include <csignal>
#include <cstring>

#include "tests/fixtures/scratch_folder.h"
#include "tests/shell/program_run.h"
#include "tests/shell/x_server.h"
// Last: Xlib's macros (None, Bool, Status) would otherwise rename the test
// library's own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using shelltest::ReadText;
using ::testing::HasSubstr;

constexpr char kMissingGame[] = "Put the game in the assets folder";
constexpr char kNoDisplay[] = "Tarnwick has no display to open its window on: ";

bool Titled(Display* display, Window window, const char* title) {
  char* name = nullptr;
  bool match = XFetchName(display, window, &name) && name && std::strcmp(name, title) == 0;
  if (name) XFree(name);
  if (match) return true;
  // Toolkits may set only the UTF-8 title.
  const Atom utf8_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, utf8_name, 0, 256, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    match = std::string(reinterpret_cast<char*>(data), count) == title;
    XFree(data);
  }
  return match;
}

bool AnyWindowTitled(Display* display, Window parent, const char* title, int depth = 0) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    found = Titled(display, children[i], title) ||
            (depth < 3 && AnyWindowTitled(display, children[i], title, depth + 1));
  }
  if (children) XFree(children);
  return found;
}

// Whether a window of that title is on the display now.
bool OnDisplay(const std::string& display_name, const char* title) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return false;
  const bool found = AnyWindowTitled(display, DefaultRootWindow(display), title);
  XCloseDisplay(display);
  return found;
}

class MessageBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.running());
    program_ = shelltest::InstallFixture(folder_ / "bin");
  }
  std::map<std::string, std::string> Desktop() const {
    return {{"DISPLAY", x_.display()},
            {"SDL_VIDEODRIVER", ""},
            {"WAYLAND_DISPLAY", ""},
            {"SDL_AUDIODRIVER", "dummy"},
            {"TARNWICK_MESSAGE_ANSWER", ""}};
  }
  std::string Log() const { return ReadText(folder_ / "bin" / "logs" / "tarnwick.log"); }

  shelltest::XServer x_;
  fixtures::ScratchFolder folder_;
  fs::path program_;
};

// The missing-game box is on the display, and a stop signal ends the
// program and the box, with status 1; the log names the signal and ends
// with the exit.
TEST_F(MessageBox, ShowsOnABareXServerAndAStopSignalEndsItWithStatusOne) {
  for (int signal : {SIGTERM, SIGINT}) {
    bool shown = false;
    const auto outcome = shelltest::RunProgramWhile(program_, {}, Desktop(), [&](pid_t pid) {
      shown = shelltest::WaitFor([&] { return OnDisplay(x_.display(), "Tarnwick"); }, 30);
      ::kill(pid, signal);
    });
    EXPECT_TRUE(shown) << signal;
    EXPECT_EQ(outcome.status, 1) << signal << outcome.errors;
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr(kMissingGame));
    EXPECT_THAT(log, HasSubstr("] Stopped by signal " + std::to_string(signal) + "\n"));
    EXPECT_THAT(log, testing::EndsWith("] Exit (1)\n"));
    // The box went with the program.
    EXPECT_TRUE(shelltest::WaitFor([&] { return !OnDisplay(x_.display(), "Tarnwick"); }, 10));
  }
}

// No box can be shown (the display named cannot be reached, or there is
// no display at all): the text, which then says there is no display, is in
// the log and on standard error with a line saying why no box came, and
// the status stays 1.
TEST_F(MessageBox, WithoutABoxTheTextGoesToTheLogAndStandardError) {
  struct Case {
    const char* display;  // empty: none
    const char* driver;
    const char* why;
  };
  const std::string unreachable = ":" + std::to_string(9000 + (::getpid() % 900));
  for (const Case& c : {Case{unreachable.c_str(), "x11", "the desktop's display could not show it"},
                        Case{"", "", "there is no desktop display"}}) {
    auto env = Desktop();
    env["DISPLAY"] = c.display;
    env["SDL_VIDEODRIVER"] = c.driver;
    const auto outcome = shelltest::RunProgram(program_, {}, env);
    EXPECT_EQ(outcome.status, 1) << c.why;
    EXPECT_THAT(outcome.errors, HasSubstr(kNoDisplay)) << c.why;
    EXPECT_THAT(outcome.errors, HasSubstr(std::string("no message box could be shown: ") + c.why));
    EXPECT_THAT(Log(), HasSubstr(std::string("no message box could be shown: ") + c.why));
    EXPECT_THAT(Log(), HasSubstr(kNoDisplay));
  }
}

}  // namespace
