// The data of the game's debug reports (debug_reports.h).
#include "tests/title/debug_reports.h"

#include "game/effects/particle_draw.h"
#include "tests/title/script_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace scriptbuild;

// The texts the reports print: the debug print's fixed format (a text and
// a line), the effect loader's text and the particle drawer's format for
// the mode. The draw list's text shares its address with the system
// library's seed pointer (start_up_tables.cpp), which stays as it is.
void WriteReportTexts() {
  static bool s_written = false;
  if (s_written) return;
  s_written = true;
  PutString(0x140EC0, "%s(%d)");
  PutString(0x140DEC, "effect banks");
  PutString(0x140E50, "particle blend mode unknown");
}

constexpr uint32_t kEffectBankFamily = 0xCFB20, kRegisterBank = 0xCFBA6;
constexpr uint32_t kUnusedBank = 63, kUnknownFormat = 1;
constexpr uint32_t kReportedBlendMode = 2;
constexpr uint32_t kBlendBits = 3u << game::effects::draw_flags::kBlendShift;
constexpr uint32_t kHead = 2, kReportedPassType = 0x20000000;

}  // namespace

void RegisterUnknownEffectBank(ScriptImage& img) {
  if (!Chosen().debug_reports) return;
  WriteReportTexts();
  // The data record {templates, texture sets, remap}: a template block of
  // an unknown format, no texture sets, no remap.
  static const uint32_t s_record = [] {
    const uint32_t record = Room(12), templates = Room(16), sets = Room(4);
    Put32(templates, kUnknownFormat);
    Put32(sets, 0);
    Put32(record, templates);
    Put32(record + 4, sets);
    Put32(record + 8, 0);
    return record;
  }();
  img.Op(kEffectBankFamily, kRegisterBank, Imm(kUnusedBank), Imm(s_record));
}

uint32_t ReportedBlend(uint32_t flags) {
  if (!Chosen().debug_reports) return flags;
  WriteReportTexts();
  return (flags & ~kBlendBits) | kReportedBlendMode << game::effects::draw_flags::kBlendShift;
}

void ReportedPass(std::vector<fixtures::ModelPart>& figure) {
  if (!Chosen().debug_reports) return;
  WriteReportTexts();
  figure[kHead].model_flags |= kReportedPassType;
}

}  // namespace title
