#include "tests/title/live_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace wholerun {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Generous: beyond the program's own time limit, a wait can only mean the
// run is stuck.
constexpr auto kLongest = std::chrono::seconds(960);
constexpr auto kPoll = std::chrono::milliseconds(10);
constexpr char kPresentLine[] = "scripted run: present ";
constexpr char kMenuLine[] = "scripted run: menu frame ";
// Frames after a click before the menu's layout has settled: the content
// changes in the next, the window's size and place follow one and two later.
constexpr int kSettleFrames = 3;

}  // namespace

LiveRun::LiveRun(const fixtures::ScratchFolder& folder, const Options& options) : folder_(folder) {
  Options live = options;
  // xdotool reaches the window through the X server.
  live.environment += " SDL_VIDEODRIVER=x11 TARNWICK_LOG_PRESENTS=1";
  fs::remove(folder / "display.txt");
  fs::remove(folder / "status.txt");
  // The X server's address and key, for xdotool beside the program.
  const std::string command = Command(
      folder, live,
      "sh -c 'echo \"DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY\" > display.txt; exec ./tarnwick'",
      result_);
  if (command.empty()) return;
  fixtures::Shell("(" + command + "; echo $? > " + (folder / "status.txt").string() + ") &");
  started_ = true;
  const auto give_up = Clock::now() + kLongest;
  while ((display_ = fixtures::ReadFile(folder / "display.txt")).empty() && !Ended() &&
         Clock::now() < give_up)
    std::this_thread::sleep_for(kPoll);
  while (!display_.empty() && display_.back() == '\n') display_.pop_back();
  // The window shows once the game has started; the search waits until it
  // can take the focus.
  const fs::path found = folder / "window.txt";
  if (!display_.empty() &&
      fixtures::Shell(display_ +
                      " timeout 600 xdotool search --sync --onlyvisible --name '^Tarnwick$' > " +
                      found.string()) == 0) {
    std::istringstream(fixtures::ReadFile(found)) >> window_;
  }
  if (window_.empty()) {
    ADD_FAILURE() << "the program's window did not show";
    return;
  }
  Focus(true);
}

LiveRun::~LiveRun() {
  if (started_ && !finished_) Finish();
}

bool LiveRun::Ended() const {
  return fs::exists(folder_ / "status.txt") && !fixtures::ReadFile(folder_ / "status.txt").empty();
}

void LiveRun::ReadLog() {
  std::ifstream in(folder_ / "logs" / "tarnwick.log");
  in.seekg(static_cast<std::streamoff>(log_.size()));
  std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only whole lines: the rest is read again next time.
  more.resize(more.rfind('\n') == std::string::npos ? 0 : more.rfind('\n') + 1);
  for (size_t at = more.find(kPresentLine); at != std::string::npos;
       at = more.find(kPresentLine, at + 1)) {
    int number = 0;
    if (std::sscanf(more.c_str() + at + sizeof kPresentLine - 1, "%d made", &number) == 1)
      present_ = std::max(present_, number);
  }
  for (size_t at = more.find(kMenuLine); at != std::string::npos;
       at = more.find(kMenuLine, at + 1)) {
    MenuFrame f{};
    char button[8] = {};
    if (std::sscanf(more.c_str() + at + sizeof kMenuLine - 1, "%d: pointer %d,%d, left button %7s",
                    &f.number, &f.x, &f.y, button) == 4) {
      f.down = std::string(button) == "down";
      menu_.push_back(f);
    }
  }
  log_ += more;
}

template <typename Wanted>
int LiveRun::WaitForMenu(int after, Wanted wanted, const char* what) {
  const auto give_up = Clock::now() + kLongest;
  size_t seen = 0;
  while (started_ && Clock::now() < give_up) {
    ReadLog();
    for (; seen < menu_.size(); ++seen)
      if (menu_[seen].number > after && wanted(menu_[seen])) return menu_[seen].number;
    if (Ended()) break;
    std::this_thread::sleep_for(kPoll);
  }
  ADD_FAILURE() << "the run ended before the menu " << what << "; its last frame: "
                << (menu_.empty() ? std::string("none")
                                  : std::to_string(menu_.back().number) + " at " +
                                        std::to_string(menu_.back().x) + "," +
                                        std::to_string(menu_.back().y));
  return 0;
}

bool LiveRun::WaitForMenuFrames(int frames) {
  return WaitForMenu(
             frames - 1, [](const MenuFrame&) { return true; }, "drew its frames") != 0;
}

bool LiveRun::WaitForText(const fs::path& file, const std::string& text) {
  const auto give_up = Clock::now() + kLongest;
  while (started_ && Clock::now() < give_up) {
    if (fixtures::ReadFile(file).find(text) != std::string::npos) return true;
    if (Ended()) break;
    std::this_thread::sleep_for(kPoll);
  }
  // What the log says of the menu and of the file.
  ReadLog();
  std::string said;
  std::istringstream lines(log_);
  for (std::string line; std::getline(lines, line);)
    if (line.find("menu frame") != std::string::npos ||
        line.find("settings") != std::string::npos || line.find("error") != std::string::npos)
      said += line + "\n";
  ADD_FAILURE() << file << " never held " << text << "\n" << said;
  return false;
}

bool LiveRun::WaitForPresent(int number) {
  const auto give_up = Clock::now() + kLongest;
  while (started_ && Clock::now() < give_up) {
    ReadLog();
    if (present_ >= number) return true;
    if (Ended()) break;
    std::this_thread::sleep_for(kPoll);
  }
  ReadLog();
  if (present_ >= number) return true;
  ADD_FAILURE() << "the run ended before present " << number << ", at " << present_;
  return false;
}

bool LiveRun::Xdo(const std::string& arguments) {
  if (window_.empty()) return false;
  const int status = fixtures::Shell(display_ + " xdotool " + arguments);
  EXPECT_EQ(status, 0) << "xdotool " << arguments;
  return status == 0;
}

bool LiveRun::Hold(const std::string& key, int presents) {
  if (!Xdo("keydown " + key)) return false;
  ReadLog();  // counted from the present the key went down in
  const bool made = WaitForPresent(present_ + presents);
  Xdo("keyup " + key);
  return made;
}

void LiveRun::Tap(const std::string& key) {
  Xdo("key " + key);
}

bool LiveRun::Click(int x, int y) {
  // However slow the frames, the button goes down only once the menu sees
  // the pointer over it, and the click counts once the menu has seen the
  // button go down and up there.
  ReadLog();
  // A click may change the menu's layout (its language, the unsaved line),
  // which settles over the next frames: the next click waits for them.
  const int before = std::max(menu_.empty() ? 0 : menu_.back().number, settled_);
  if (!Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y)))
    return false;
  auto at = [x, y](const MenuFrame& f) { return f.x == x && f.y == y; };
  const int over = WaitForMenu(
      before, [&](const MenuFrame& f) { return at(f) && !f.down; }, "saw the pointer");
  if (over == 0 || !Xdo("click 1")) return false;
  const int down = WaitForMenu(
      over, [&](const MenuFrame& f) { return at(f) && f.down; }, "saw the button");
  const int up = down == 0
                     ? 0
                     : WaitForMenu(
                           down, [&](const MenuFrame& f) { return !f.down; }, "saw the button up");
  settled_ = up + kSettleFrames;
  return up != 0;
}

void LiveRun::Focus(bool on) {
  // With no window manager on the display, the focus goes where it is set:
  // to the window, or to the desktop (the root window).
  Xdo(on ? "windowfocus --sync " + window_ : "search --maxdepth 0 --name '' windowfocus --sync %1");
}

Result LiveRun::Finish() {
  finished_ = true;
  while (started_ && !Ended()) std::this_thread::sleep_for(kPoll);
  if (started_) result_.status = std::stoi(fixtures::ReadFile(folder_ / "status.txt"));
  Collect(folder_, result_);
  return result_;
}

}  // namespace wholerun
