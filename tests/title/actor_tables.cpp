// The fighters' tables of the actor code that the game leaves to its image.
//
// The direction tables: which case of the ground, down, lying and
// roll routines each stick direction runs. The game leaves them to its
// image; the title chooses, here, with the direction bits as the actor's
// input gives them: 1 forward, 2 back (the two a fighter's side exchanges),
// 4 up, 8 down.
//
//   ground (direction - 1, ten entries): forward walks forward, back walks
//     back (the back moves forget the move before), down crouches, down
//     with forward or back the low steps; up and the rest propose nothing
//     (up is the jump the routine takes after the table);
//   down and lying (eight entries): forward, back, up and down each their
//     own get-up, the rest the default one;
//   roll (six entries): forward, back and up their rolls, up with a side
//     the move the routine proposes past the table, both sides nothing.
#include <initializer_list>
#include <utility>
#include <vector>

#include "tests/title/choices.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using input::kBack;
using input::kDown;
using input::kForward;
using input::kUp;

void WriteTable(uint32_t table, uint32_t entries, uint32_t fallback,
                std::initializer_list<std::pair<uint32_t, uint32_t>> cases) {
  std::vector<uint32_t> bodies(entries, fallback);
  for (const auto& [d, body] : cases) bodies.at(d - 1) = body;
  for (uint32_t i = 0; i < entries; ++i) Put32(table + 4 * i, bodies[i]);
}

}  // namespace

void WriteActorTables() {
  // The actor commands' placements and headings, in the order of their code.
  const uint32_t placements[11] = {0xD5DDB, 0xD5E0F, 0xD5E46, 0xD5E7D, 0xD5F97, 0xD5FDF,
                                   0xD6037, 0xD6072, 0xD60C9, 0xD6109, 0xD6141};
  for (uint32_t i = 0; i < 11; ++i) Put32(0xD7E50 + 4 * i, placements[i]);
  const uint32_t headings[12] = {0xD621C, 0xD6238, 0xD6256, 0xD6267, 0xD626F, 0xD6298,
                                 0xD62B4, 0xD62EA, 0xD6336, 0xD63B3, 0xD63CE, 0xD63DE};
  for (uint32_t i = 0; i < 12; ++i) Put32(0xD7E7C + 4 * i, headings[i]);
  // The hit strength's modes (set, add, scaled set, and a fourth that stores
  // the hit sound by strength), then its four hit-sound classes; every
  // attack's sound goes by its strength.
  const uint32_t strength[8] = {0x36AC5, 0x36ACB, 0x36AF1, 0x36BA3,
                                0x36B8D, 0x36B98, 0x36BA3, 0x36BAE};
  for (uint32_t i = 0; i < 8; ++i) Put32(0x36BD0 + 4 * i, strength[i]);
  PutBytes(0x36BF0, Bytes(33, 2));
  // An attack's effect by its kind -1..7: none for -1 (an attack that names
  // no effect), the six spawning bodies for kinds 0..5, none for 6 and 7.
  const uint32_t effects[9] = {0x37042, 0x36DD8, 0x36E46, 0x36EB4, 0x36F22,
                               0x36F90, 0x36FF5, 0x37042, 0x37042};
  for (uint32_t i = 0; i < 9; ++i) Put32(0x37110 + 4 * i, effects[i]);
  // A placement's offsets count in hundredths of a unit (times this and the
  // image's unit of distance, a tenth).
  PutFloat(0x14A364, 0.1f);
  // The ground routine's close range: an opponent's attack nearer than this
  // draws the guard moves from a fighter that holds its guard (the walk
  // brings the fighters to about a unit apart).
  PutFloat(0x14195C, 1.5f);

  // Visibility: an actor shows by its own port's option word, actor i by
  // port i's (the case bodies read ports 0 to 3 in their order).
  WriteRankedTable(0x5A0D4, 0x5A030, {0, 1, 2, 3});

  // Ground: walk forward, walk back, crouch, low step forward, low step back,
  // nothing.
  WriteTable(0x3A63C, 10, 0x3A5B6,
             {{kForward, 0x3A550},
              {kBack, 0x3A55C},
              {kDown, 0x3A57E},
              {kDown | kForward, 0x3A58A},
              {kDown | kBack, 0x3A596}});
  // Down and lying: four get-ups by direction, the default one otherwise.
  WriteTable(0x3A038, 8, 0x39FA9,
             {{kForward, 0x39F65}, {kBack, 0x39F76}, {kUp, 0x39F87}, {kDown, 0x39F98}});
  WriteTable(0x3A058, 8, 0x3A026,
             {{kForward, 0x39FE2}, {kBack, 0x39FF3}, {kUp, 0x3A004}, {kDown, 0x3A015}});
  // Roll: forward, back, up; up with a side the routine's own default move.
  WriteTable(0x3A2D4, 6, 0x3A276,
             {{kForward, 0x3A24C},
              {kBack, 0x3A258},
              {kUp, 0x3A264},
              {kUp | kForward, 0x3A270},
              {kUp | kBack, 0x3A270}});
}

}  // namespace title
