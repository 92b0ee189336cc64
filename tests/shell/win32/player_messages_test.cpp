// What a player on Windows meets before the game, where the program has no
// console: the usage and --help in a box as well, and the README of the
// player's folder. Run under wine from the build folder, whose README.md is
// the one the player's folder gets.
#include <gmock/gmock.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/start/start.h"
#include "runtime/platform/win32/wide.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

BOOL CALLBACK AddText(HWND child, LPARAM data) {
  wchar_t text[4096] = {};
  GetWindowTextW(child, text, static_cast<int>(std::size(text)));
  *reinterpret_cast<std::wstring*>(data) += text + std::wstring(L"\n");
  return TRUE;
}

// Waits for the program's box (a dialog captioned with the short title),
// reads the texts in it and presses its button.
std::wstring AnswerBox() {
  const std::wstring caption = platform::Widen(app::kGame.short_title);
  for (int waited = 0; waited < 30000; waited += 20) {
    if (HWND box = FindWindowW(L"#32770", caption.c_str())) {
      std::wstring texts;
      EnumChildWindows(box, &AddText, reinterpret_cast<LPARAM>(&texts));
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return texts;
    }
    Sleep(20);
  }
  return L"";
}

// Starts the program with `args` and returns its status and the text of
// the box it showed (empty when none came).
std::pair<int, std::wstring> StartWithBox(std::vector<std::string> args) {
  _putenv("TARNWICK_MESSAGE_ANSWER=");
  args.insert(args.begin(), "tarnwick");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::wstring box;
  std::thread watcher([&] { box = AnswerBox(); });
  const int status = app::Start(static_cast<int>(args.size()), argv.data());
  watcher.join();
  return {status, box};
}

TEST(PlayerMessages, AWrongCommandLineAndHelpAreShownInABox) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const wchar_t* first;  // the box's first line
  };
  const Case cases[] = {
      {{"--instanse", "2"}, 2, L"tarnwick: unknown argument '--instanse'\n"},
      {{"--help"}, 0, L"Usage: tarnwick [--instance N]\n"},
  };
  for (const Case& c : cases) {
    const auto [status, box] = StartWithBox(c.args);
    EXPECT_EQ(status, c.status) << c.args[0];
    EXPECT_NE(box.find(c.first), std::wstring::npos) << c.args[0];
    EXPECT_NE(box.find(L"  --instance N  run as instance N (0 to 8)"), std::wstring::npos)
        << c.args[0];
  }
}

TEST(PlayerMessages, TheFoldersReadmeIsThePlayersWithWindowsLineEnds) {
  std::ifstream file("README.md", std::ios::binary);
  ASSERT_TRUE(file) << "no README.md in the build folder";
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a line without CR before byte " << at;
  // The renderer this build starts with when settings.toml names none.
  EXPECT_THAT(text, HasSubstr(std::string("`\"") + app::kDefaultRenderer +
                              "\"` (Direct3D 12, the "
                              "default)"));
  EXPECT_THAT(text, HasSubstr("--instance 2"));
  EXPECT_THAT(text, Not(HasSubstr("Linux")));
  EXPECT_THAT(text, Not(HasSubstr("bash ")));
}

}  // namespace
