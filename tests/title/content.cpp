// The title's authored content: the start-up loader's banks and cached
// files, the front end's textures and its script program.
#include "tests/fixtures/bank_writer.h"
#include "tests/title/front_end_script.h"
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
  files["font.bnk"] = Bank({{"readme", fixtures::Pattern(64, 3), {}}});
  files["front.bnk"] = Bank({{"logo.txg", TextureGroup({LogoTexture()}), {}},
                             {"legend.txg", TextureGroup({LegendTexture()}), {}}});
  files["menu.bnk"] = Bank({{"readme", fixtures::Pattern(64, 4), {}}});
  files["voice.bin"] = fixtures::Pattern(4096, 5);
  files["stage.bnk"] = Bank({{"readme", fixtures::Pattern(64, 6), {}}});
  // The standard sound banks (named by the sound layer's formats) and the
  // sound processor's effects image.
  files["tmb3000.sbk"] = WaveBank({Tone(660, 120), Tone(880, 120)});
  files["char_003001.sbk"] = WaveBank({Tone(440, 200)});
  files["char_003000.sbk"] = WaveBank({Tone(330, 200)});
  files["dsp.img"] = fixtures::Pattern(2048, 7);
  // The overlay's default font.
  files["font.txg"] = TextureGroup({FontTexture()});
  // The front end.
  files["title.seq"] = FrontEndScript();
}

}  // namespace title
