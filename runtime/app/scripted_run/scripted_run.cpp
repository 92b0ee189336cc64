/*
 * Runs the test switches around each present. The environment is turned once into a Script, which
 * the hooks then consult by present number. BeforePresent arms the backend's read-back, and
 * AfterPresent collects that picture and writes it as a PNG, so both need the same number around
 * one present. AfterPresent also steps the scripted pads, calls the watch, and at the stop number
 * queues a quit event and holds its thread.
 */
#include "runtime/app/scripted_run/scripted_run.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/app/log.h"
#include "runtime/app/scripted_run/scripted_pads.h"
#include "runtime/gpu/backend/backend.h"

namespace app {

namespace {

// Atomic, so the watch can be set or removed on one thread while another presents.
std::atomic<PresentWatch> g_watch{nullptr};

struct Script {
  uint32_t stop_after = 0;         // 0: run until the window closes
  std::vector<uint32_t> captures;  // empty: no picture
  std::string capture_file;
  bool log_presents = false;
};

// Zero means both unset and refused, so callers need no separate error path. The whole text must
// parse: "12x" stops at the x and is logged and ignored.
uint32_t Number(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return 0;
  char* end = nullptr;
  const unsigned long n = std::strtoul(v, &end, 10);
  if (*end != '\0' || n == 0 || n > 0xFFFFFFFFul) {
    logx::Write(logx::kError, "scripted run: %s=\"%s\" is not a present number; ignored", name, v);
    return 0;
  }
  return static_cast<uint32_t>(n);
}

// The static is built on the first call, so each bad switch is logged once and later changes to
// the environment have no effect.
const Script& Read() {
  static const Script s_script = [] {
    Script s;
    s.stop_after = Number("TARNWICK_STOP_AFTER_PRESENTS");
    if (const char* presents = std::getenv("TARNWICK_CAPTURE_PRESENT"); presents && *presents) {
      s.captures = CapturePresents(presents);
      if (s.captures.empty())
        logx::Write(logx::kError,
                    "scripted run: TARNWICK_CAPTURE_PRESENT=\"%s\" names no present numbers; "
                    "ignored",
                    presents);
    }
    if (const char* file = std::getenv("TARNWICK_CAPTURE_FILE")) s.capture_file = file;
    s.log_presents = Number("TARNWICK_LOG_PRESENTS") != 0;
    // Emptying the list here keeps Captured false, so no read-back is armed for a picture that has
    // nowhere to go.
    if (!s.captures.empty() && s.capture_file.empty()) {
      logx::Write(logx::kError, "scripted run: TARNWICK_CAPTURE_FILE is not set; no capture");
      s.captures.clear();
    }
    return s;
  }();
  return s_script;
}

void WriteCapture(uint32_t number, gpu::Backend& backend, const std::string& file) {
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
  if (!backend.ReadCapture(pixels, width, height)) {
    logx::Write(logx::kError, "scripted run: present %u could not be read back", number);
    return;
  }
  // The window shows colour only: B, G, R, A becomes opaque R, G, B, A.
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    std::swap(pixels[i], pixels[i + 2]);
    pixels[i + 3] = 0xFF;
  }
  // The stride of width * 4 requires rows without padding between them.
  if (!stbi_write_png(file.c_str(), static_cast<int>(width), static_cast<int>(height), 4,
                      pixels.data(), static_cast<int>(width * 4))) {
    logx::Write(logx::kError, "scripted run: %s could not be written", file.c_str());
    return;
  }
  logx::Write(logx::kInfo, "scripted run: present %u (%ux%u) written to %s", number, width, height,
              file.c_str());
}

bool Captured(const Script& script, uint32_t number) {
  return std::find(script.captures.begin(), script.captures.end(), number) != script.captures.end();
}

}  // namespace

// One bad item discards the whole list: "60,120" gives {60, 120}, but "60,,120" and "60," give
// nothing. The digit test refuses the leading space or sign that strtoul would accept.
std::vector<uint32_t> CapturePresents(const std::string& text) {
  std::vector<uint32_t> presents;
  size_t at = 0;
  for (;;) {
    const size_t comma = text.find(',', at);
    const std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
    char* end = nullptr;
    const unsigned long n = std::strtoul(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || !std::isdigit(static_cast<unsigned char>(item[0])) ||
        n == 0 || n > 0xFFFFFFFFul)
      return {};
    presents.push_back(static_cast<uint32_t>(n));
    if (comma == std::string::npos) return presents;
    at = comma + 1;
  }
}

std::string CaptureFileOf(const std::string& file, uint32_t number, bool several) {
  if (!several) return file;
  const size_t slash = file.find_last_of("/\\");
  const size_t dot = file.find_last_of('.');
  // A dot counts only after the last slash: "shot.png" becomes "shot-60.png", while "out.v2/shot"
  // becomes "out.v2/shot-60".
  const size_t cut =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : file.size();
  return file.substr(0, cut) + "-" + std::to_string(number) + file.substr(cut);
}

bool LogsPresents() {
  return Read().log_presents;
}

void BeforePresent(uint32_t number, gpu::Backend& backend) {
  if (Captured(Read(), number)) backend.CaptureNextPresent();
}

void SetPresentWatch(PresentWatch watch) {
  g_watch = watch;
}

void AfterPresent(uint32_t number, gpu::Backend& backend) {
  StepScriptedPads(number);
  // One load serves both the test and the call, so a watch removed in between cannot leave a null
  // pointer to call.
  if (const PresentWatch watch = g_watch.load()) watch(number);
  const Script& script = Read();
  if (script.log_presents) logx::Write(logx::kInfo, "scripted run: present %u made", number);
  if (Captured(script, number))
    WriteCapture(number, backend,
                 CaptureFileOf(script.capture_file, number, script.captures.size() > 1));
  // Presents count from 1, so a stop_after of 0 never matches. The capture comes before this test,
  // so the last present can still be written.
  if (number != script.stop_after) return;
  logx::Write(logx::kInfo, "scripted run: %u presents made, ending", number);
  logx::Flush();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace app
