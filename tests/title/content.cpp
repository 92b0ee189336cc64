// The title's authored content: the start-up loader's banks and cached
// files, the front end's textures and its script program.
#include <vector>

#include "tests/fixtures/bank_writer.h"
#include "tests/title/choices.h"
#include "tests/title/extra_script_families.h"
#include "tests/title/front_end_script.h"
#include "tests/title/name_entry.h"
#include "tests/title/round_script.h"
#include "tests/title/selection_script.h"
#include "tests/title/textures.h"
#include "tests/title/title.h"
#include "tests/title/wave_banks.h"

namespace title {

namespace {

// Bank members of every bank the start-up loader reads; their contents
// matter only to what later loads them by name.
Bytes Bank(std::vector<fixtures::BankMember> members) {
  return fixtures::WriteBank(members);
}

}  // namespace

void AddContent(DiscFiles& files) {
  // Read whole through the request queue, then released again.
  files["common.bnk"] = Bank({{"effects.txg", TextureGroup({EffectsTexture()}), {}}});
  files["system.bnk"] = Bank({{"readme", fixtures::Pattern(64, 1), {}}});
  files["sound.bnk"] = Bank({{"readme", fixtures::Pattern(64, 2), {}}});
  // Kept in the loaded-file cache for the whole game.
  files["font.bnk"] = Bank({{"readme", fixtures::Pattern(64, 3), {}},
                            {"select.txg", TextureGroup({LegendTexture()}), {}}});
  files["front.bnk"] = Bank({{"logo.txg", TextureGroup({LogoTexture()}), {}},
                             {"legend.txg", TextureGroup({LegendTexture()}), {}},
                             {"ring.txg", TextureGroup({LogoTexture()}), {}},
                             {"demo.txg", TextureGroup({LegendTexture()}), {}}});
  files["menu.bnk"] =
      Bank({{"readme", fixtures::Pattern(64, 4), {}}, {"entry.txg", NameEntryGlyphs(), {}}});
  files["voice.bin"] = fixtures::Pattern(4096, 5);
  files["stage.bnk"] = Bank({{"readme", fixtures::Pattern(64, 6), {}}});
  // The standard sound banks (named by the sound layer's formats) and the
  // sound processor's effects image.
  // The common bank holds the front end's sounds up to code 15: cursor
  // steps and choices play its entry 6.
  std::vector<Wave> common;
  for (uint32_t i = 0; i < 16; ++i) common.push_back(Tone(440 + 40 * i, 80));
  files["tmb3000.sbk"] = WaveBank(common);
  // The any-number bank (kind 1) holds the match's sounds up to code 47:
  // the end of a round plays its entries 39 and 40.
  std::vector<Wave> match;
  for (uint32_t i = 0; i < 48; ++i) match.push_back(Tone(440 + 20 * i, 120));
  files["char_003001.sbk"] = WaveBank(match);
  files["char_003000.sbk"] = WaveBank({Tone(330, 200)});
  files["dsp.img"] = fixtures::Pattern(2048, 7);
  // The streamed music: every track number picks one of its two entries.
  files["music.sbk"] = WaveBank({Tone(220, 400), Tone(330, 400)});
  // The overlay's default font.
  files["font.txg"] = TextureGroup({FontTexture()});
  // The front end.
  files["title.seq"] = FrontEndScript();
  files["select.seq"] = SelectionScript();
  // The round.
  files["round.seq"] = RoundScript();
  // The ranking name entry, which the winner's entry starts.
  files["entry.seq"] = NameEntryScript();
  files[kFighterProgram] = FighterScript();
  files[kControlProgram] = ControlScript();
  if (Chosen().effect_extras) files[kEndingProgram] = EndingProgram();
}

}  // namespace title
