// The settings window, drawn inside the renderer's user-interface frame
// (under app::UiLock()).
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "runtime/app/enhancements.h"
#include "runtime/app/log.h"
#include "runtime/app/menu/menu.h"
#include "runtime/app/menu/menu_note.h"
#include "runtime/app/menu/modes.h"
#include "runtime/app/scripted_run/scripted_run.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"

namespace cfgmenu {

namespace {

constexpr float kWidth = 620;
// Compared with <=, so the note is gone at exactly 3 s.
constexpr int64_t kSavedNoteNs = 2'999'999'999;
constexpr uint32_t kScales[] = {1, 2, 4, 6, 8};
// These values are stored in display_mode and also pick the column of kModeNames, so the two
// orders must change together.
constexpr int kFullScreen = 0, kBorderless = 1, kWindowed = 2;

const ImVec4 kHeading(0.95f, 0.30f, 0.25f, 1.00f);
const ImVec4 kLanguageInUse(0.55f, 0.15f, 0.15f, 1.00f);
const ImVec4 kSavedNote(0.30f, 1.00f, 0.30f, 1.00f);
const ImVec4 kFailedNote(1.00f, 0.35f, 0.30f, 1.00f);
const ImVec4 kDimmed(0.50f, 0.50f, 0.50f, 1.00f);  // as the style's disabled text

// The row is picked by the bool `en`: false gives row 0, Spanish, and true gives row 1, English.
// Tr() takes its texts the other way round, English first.
const char* const kModeNames[2][3] = {
    {"Pantalla completa", "Sin bordes (recomendado)", "Ventana"},
    {"Fullscreen", "Borderless (recommended)", "Windowed"},
};
// Column i stands for the language setting i + 1, so French in column 3 is stored as 4.
const char* const kGameLangNames[2][6] = {
    {"Ingles", "Japones", "Aleman", "Frances", "Espanol", "Italiano"},
    {"English", "Japanese", "German", "French", "Spanish", "Italian"},
};

// Built at the first drawn frame and then kept; while the list is empty, each menu frame tries
// again.
std::vector<Mode> s_modes;
// 0x0 means the desktop size has not been read yet.
std::pair<uint32_t, uint32_t> s_desk{0, 0};
bool s_dirty = false;
enum class SaveResult { kNone, kSaved, kFailed };
SaveResult s_save = SaveResult::kNone;
Clock::time_point s_saved_at;

const char* Tr(bool en, const char* english, const char* spanish) {
  return en ? english : spanish;
}

void Section(const char* heading) {
  ImGui::Spacing();
  ImGui::TextColored(kHeading, "%s", heading);
  ImGui::Separator();
  ImGui::Spacing();
}

// The sizes are written straight into ImGui's global style and stay there after the frame. The
// colours go on ImGui's stack instead, and Draw() has to pop exactly as many as are pushed here.
void PushStyle() {
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(18, 14);
  style.WindowRounding = 10;
  style.WindowBorderSize = 1;
  style.FrameRounding = 5;
  style.FrameBorderSize = 0;
  style.ItemSpacing = ImVec2(12, 9);
  style.ScrollbarRounding = 6;
  style.GrabRounding = 4;
  const std::pair<ImGuiCol, ImVec4> colours[] = {
      {ImGuiCol_WindowBg, {0.07f, 0.06f, 0.07f, 0.97f}},
      {ImGuiCol_Border, {0.55f, 0.08f, 0.08f, 0.90f}},
      {ImGuiCol_Text, {0.92f, 0.90f, 0.90f, 1.00f}},
      {ImGuiCol_FrameBg, {0.16f, 0.13f, 0.14f, 1.00f}},
      {ImGuiCol_FrameBgHovered, {0.24f, 0.16f, 0.17f, 1.00f}},
      {ImGuiCol_FrameBgActive, {0.30f, 0.17f, 0.18f, 1.00f}},
      {ImGuiCol_Button, {0.30f, 0.10f, 0.10f, 1.00f}},
      {ImGuiCol_ButtonHovered, {0.45f, 0.13f, 0.13f, 1.00f}},
      {ImGuiCol_ButtonActive, {1.00f, 0.25f, 0.25f, 1.00f}},
      {ImGuiCol_Header, {0.35f, 0.10f, 0.10f, 1.00f}},
      {ImGuiCol_HeaderHovered, {0.48f, 0.13f, 0.13f, 1.00f}},
      {ImGuiCol_HeaderActive, {1.00f, 0.25f, 0.25f, 1.00f}},
      {ImGuiCol_CheckMark, {0.82f, 0.12f, 0.12f, 1.00f}},
      {ImGuiCol_SliderGrab, {0.82f, 0.12f, 0.12f, 1.00f}},
      {ImGuiCol_SliderGrabActive, {1.00f, 0.25f, 0.25f, 1.00f}},
      {ImGuiCol_Separator, {0.45f, 0.10f, 0.10f, 0.70f}},
      // The lists that drop down from the choices cover what lies under
      // them: the library's own popup background lets it show through.
      {ImGuiCol_PopupBg, {0.10f, 0.08f, 0.09f, 1.00f}},
  };
  for (const auto& [id, colour] : colours) ImGui::PushStyleColor(id, colour);
}
// Must equal the number of rows in PushStyle()'s colour table: too few pops leave colours on the
// stack each frame, too many take off ones that were never pushed.
constexpr int kPushedColours = 17;

void Banner(app::Settings& s, bool en) {
  ImGui::TextColored(kHeading, "TARNWICK");
  ImGui::SameLine();
  ImGui::TextDisabled("%s", Tr(en, "- Settings (F1)", "- Configuracion (F1)"));
  ImGui::SameLine(ImGui::GetWindowWidth() - 170);
  // The button of the language in use is marked and does nothing; the
  // other switches from the next frame.
  for (const bool english : {false, true}) {
    // Worked out from the language read at the start of the frame, so the push and the pop below
    // agree even when a click changes the setting between them.
    const bool in_use = english == en;
    if (in_use) ImGui::PushStyleColor(ImGuiCol_Button, kLanguageInUse);
    // Button() comes first in the condition because the call also draws the button; with the test
    // the other way round the language in use would have none.
    if (ImGui::Button(english ? "EN" : "ES", ImVec2(35, 0)) && !in_use) {
      s.menu_language = english ? "en" : "es";
      s_dirty = true;
    }
    if (in_use) ImGui::PopStyleColor();
    if (!english) ImGui::SameLine();
  }
}

void DisplaySection(app::Settings& s, bool en) {
  Section(Tr(en, "DISPLAY", "PANTALLA"));
  ImGui::TextUnformatted(Tr(en, "Display mode", "Modo de pantalla"));
  ImGui::SetNextItemWidth(-1);
  // A stored mode outside 0 to 2 is shown as borderless, and the setting itself is left alone
  // until the player picks a row.
  const int mode = s.display_mode >= 0 && s.display_mode <= 2 ? s.display_mode : kBorderless;
  if (ImGui::BeginCombo("##mode", kModeNames[en][mode])) {
    for (int i = 0; i < 3; ++i) {
      if (ImGui::Selectable(kModeNames[en][i], i == mode)) {
        s.display_mode = i;
        app::ApplyDisplay();
      }
    }
    ImGui::EndCombo();
  }

  ImGui::TextUnformatted(Tr(en, "Resolution", "Resolucion"));
  ImGui::SetNextItemWidth(-1);
  char automatic[96];
  std::snprintf(automatic, sizeof automatic,
                Tr(en, "Automatic (desktop %ux%u)", "Automatico (escritorio %ux%u)"), s_desk.first,
                s_desk.second);
  // Both sides must be non-zero to count as a choice: 1280x0 is shown as automatic.
  const bool set = s.width != 0 && s.height != 0;
  const std::string preview = set ? ModeLabel(s.width, s.height) : automatic;
  if (ImGui::BeginCombo("##res", preview.c_str())) {
    if (ImGui::Selectable(automatic, !set)) {
      // Zero for both sides is how the automatic resolution is stored.
      s.width = s.height = 0;
      app::ApplyDisplay();
    }
    for (const Mode& m : s_modes) {
      // Full screen offers only the modes marked native. A size chosen earlier in another mode may
      // thus be missing from the list while the preview still names it.
      if (s.display_mode == kFullScreen && !m.native) continue;
      const std::string label = ModeLabel(m.width, m.height);
      if (ImGui::Selectable(label.c_str(), m.width == s.width && m.height == s.height)) {
        s.width = m.width;
        s.height = m.height;
        app::ApplyDisplay();
      }
    }
    ImGui::EndCombo();
  }
  // The hint speaks of the mode chosen: a window has no monitor to fill.
  if (s.display_mode == kWindowed) {
    ImGui::TextDisabled("%s", Tr(en, "In 'Windowed' the window takes the chosen resolution;",
                                 "En 'Ventana' la ventana toma la resolucion elegida;"));
    ImGui::TextDisabled("%s", Tr(en, "drag its edges to resize it.",
                                 "arrastra sus bordes para cambiar su tamano."));
  } else {
    ImGui::TextDisabled("%s", Tr(en, "In 'Borderless' the image is centered on the monitor;",
                                 "En 'Sin bordes' la imagen se centra en el monitor;"));
    ImGui::TextDisabled("%s", Tr(en, "4:3 resolutions render with black pillarboxes.",
                                 "las resoluciones 4:3 se ven con barras negras laterales."));
  }
}

void GraphicsSection(app::Settings& s, bool en) {
  Section(Tr(en, "GRAPHICS", "IMAGEN"));
  ImGui::TextUnformatted(Tr(en, "Internal resolution (quality)", "Resolucion interna (calidad)"));
  ImGui::SetNextItemWidth(-1);
  // The label is made from the stored scale itself, so a value that is not in kScales still shows,
  // with no row marked.
  if (ImGui::BeginCombo("##scale", ScaleLabel(s.render_scale, en).c_str())) {
    for (uint32_t scale : kScales) {
      if (ImGui::Selectable(ScaleLabel(scale, en).c_str(), scale == s.render_scale)) {
        s.render_scale = scale;
        s_dirty = true;
      }
    }
    ImGui::EndCombo();
  }

  Section(Tr(en, "GRAPHICS ENHANCEMENTS", "MEJORAS GRAFICAS"));
  // The checkbox edits the record in place and returns true only on the frame it is toggled. That
  // change is saved at once and separately: it neither waits for the Save button nor sets s_dirty.
  enhancements::Record& record = enhancements::Edit();
  if (ImGui::Checkbox(
          Tr(en, "Edge smoothing (Anti-Aliasing)", "Suavizado de bordes (Anti-Aliasing)"),
          &record.anti_aliasing))
    enhancements::Save();
}

void LanguageSection(app::Settings& s, bool en) {
  Section(Tr(en, "GAME LANGUAGE", "IDIOMA DEL JUEGO"));
  ImGui::TextUnformatted(Tr(en, "Game language (Europe / PAL, requires restart)",
                            "Idioma del juego (Europa / PAL, requiere reiniciar)"));
  ImGui::SetNextItemWidth(-1);
  // Settings 2 to 6 map to columns 1 to 5; 1 and every value out of range fall to column 0,
  // English. A stored 4 gives column 3, French, and picking that row stores 3 + 1 = 4 again.
  const int current = s.language >= 2 && s.language <= 6 ? s.language - 1 : 0;
  if (ImGui::BeginCombo("##gamelang", kGameLangNames[en][current])) {
    for (int i = 0; i < 6; ++i) {
      if (ImGui::Selectable(kGameLangNames[en][i], i == current)) {
        s.language = i + 1;
        s_dirty = true;
      }
    }
    ImGui::EndCombo();
  }
}

void Footer(bool en) {
  ImGui::Spacing();
  ImGui::Spacing();
  if (ImGui::Button(Tr(en, "Save", "Guardar"), ImVec2(150, 0)))
    RecordSave(app::Save(), Clock::now());
  ImGui::SameLine();
  // The rest of this frame is still drawn after Close(); Draw() finds the menu closed at its next
  // call.
  if (ImGui::Button(Tr(en, "Close", "Cerrar"), ImVec2(110, 0))) Close();
  // Asked for after the Save button has been handled, so the result of a click shows in the same
  // frame.
  const Note note = SaveNote(en, Clock::now());
  if (note.text) ImGui::TextColored(note.colour, "%s", note.text);
}

}  // namespace

// Each save, good or bad, restarts the time its note is shown. Only a good one clears the unsaved
// mark.
void RecordSave(bool saved, Clock::time_point when) {
  s_save = saved ? SaveResult::kSaved : SaveResult::kFailed;
  s_saved_at = when;
  if (saved) s_dirty = false;
}

void MarkDirty() {
  s_dirty = true;
}

// The order of the tests is the priority: a recent failure, then unsaved changes, then a recent
// success. After a good save at 10 s, a change at 11 s replaces "Saved" with "Unsaved changes" at
// once. After a failed save at 10 s the failure stays until just before 13 s, and then the unsaved
// note takes over if changes remain.
Note SaveNote(bool en, Clock::time_point now) {
  // kNone has to be ruled out first, as s_saved_at holds no real time before the first save. The
  // raw tick count is compared with nanoseconds, so Clock must tick in nanoseconds.
  const bool recent = s_save != SaveResult::kNone && (now - s_saved_at).count() <= kSavedNoteNs;
  // A failed save says so, and the changes stay marked unsaved. Without a
  // log file (the folder cannot be written) there is no log to point to.
  if (recent && s_save == SaveResult::kFailed && logx::FileOpen())
    return {Tr(en, "Could not save settings.toml (see the log).",
               "No se pudo guardar settings.toml (ver el registro)."),
            kFailedNote};
  if (recent && s_save == SaveResult::kFailed)
    return {Tr(en, "Could not save settings.toml: the program's folder cannot be written.",
               "No se pudo guardar settings.toml: no se puede escribir en la carpeta del "
               "programa."),
            kFailedNote};
  if (s_dirty)
    return {Tr(en, "Unsaved changes: click Save.", "Cambios sin guardar: pulsa Guardar."), kDimmed};
  if (recent) return {Tr(en, "Saved to settings.toml", "Guardado en settings.toml"), kSavedNote};
  return {nullptr, {}};
}

void Draw(double) {
  if (!Open()) return;
  if (s_modes.empty()) s_modes = BuildModes(MonitorSizes());
  // TakeDeskCapture() stands first so that its once-per-opening signal is always taken. The second
  // test repeats the reading in later frames for as long as the size is 0x0.
  if (TakeDeskCapture() || (s_desk.first == 0 && s_desk.second == 0)) s_desk = app::Desktop();

  app::Settings& s = app::Get();
  const bool en = s.menu_language == "en";
  const ImGuiIO& io = ImGui::GetIO();
  if (app::LogsPresents()) {
    static uint32_t s_frames = 0;
    logx::Write(logx::kInfo, "scripted run: menu frame %u: pointer %.0f,%.0f, left button %s",
                ++s_frames, io.MousePos.x, io.MousePos.y, io.MouseDown[0] ? "down" : "up");
  }
  // The pivot of 0.5, 0.5 puts the window's own centre on the middle of the display. Set on every
  // frame, it also keeps the window from being dragged away.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // A height of 0 lets ImGui fit the window to its contents, which vary with the language and the
  // hint.
  ImGui::SetNextWindowSize(ImVec2(kWidth, 0), ImGuiCond_Always);
  PushStyle();
  const ImGuiWindowFlags flags =
      ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  // The title changes with the language but the window stays the same one:
  // a window of a new name would start hidden, and a click just after the
  // switch would land on no window.
  const std::string title =
      std::string(Tr(en, "Tarnwick  -  Settings", "Tarnwick  -  Configuracion")) + "###settings";
  // ImGui takes the window's identity from "###settings" alone, so the words before it may change
  // freely.
  if (ImGui::Begin(title.c_str(), nullptr, flags)) {
    Banner(s, en);
    DisplaySection(s, en);
    GraphicsSection(s, en);
    LanguageSection(s, en);
    Footer(en);
  }
  // ImGui requires End() after each Begin(), even one that returned false, so it stands outside
  // the condition.
  ImGui::End();
  ImGui::PopStyleColor(kPushedColours);
}

}  // namespace cfgmenu
