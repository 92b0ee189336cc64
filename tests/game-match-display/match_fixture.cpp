/*
 * Builds the guest memory that the match display tests run on and turns what the display produced
 * back into values a test can compare. SetUp places two combatants and a match record and
 * publishes their addresses where the game code looks for them, so it must come before the other
 * helpers. Records then get elements and recognisable track words, and the meters get their
 * constants. Results come back by three ways: the sprite list of a layer, the decoded command
 * stream, and g_drains, which the drain routine defined here fills. NewFrame empties the sprites
 * and the stream between frames but leaves g_drains alone.
 */
#include "tests/game-match-display/match_fixture.h"

#include <cstdio>

#include "game/actors/actor_record.h"
#include "game/match_setup/setup_block.h"
#include "game/overlay/overlay.h"

namespace match_test {

std::vector<std::pair<uint32_t, uint32_t>> g_drains;

}  // namespace match_test

// Takes its two cdecl arguments from the guest stack and just notes them. No health changes, so
// repeated requests in a test do not influence each other.
extern "C" void sub_0004EF50(X86Context& ctx, uint8_t*) {
  match_test::g_drains.emplace_back(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

namespace match_test {

// The base set-up runs first because Take and the guest memory come from it. The drain list is
// global and would otherwise carry requests over from an earlier test.
void MatchTest::SetUp() {
  FrontendTest::SetUp();
  g_drains.clear();
  a_ = Take(2048);
  b_ = Take(2048);
  guest::Write32(match_setup::kActorTable, a_);
  guest::Write32(match_setup::kActorTable + 4, b_);
  match_record_ = Take(64);
  guest::Write32(match_setup::kMatchRecord, match_record_);
}

// The record is not queued as a task and its element slots are still zero, so call FillElements
// before running meters or counters on it.
uint32_t MatchTest::Record() {
  const uint32_t r = Take(kRecordSize);
  guest::Write32(r + kActorA, a_);
  guest::Write32(r + kActorB, b_);
  return r;
}

// The counters show the sum of the two chain words: 100 and 50 count as 150 hits.
void MatchTest::Hits(uint32_t actor, int16_t a, int16_t b) {
  guest::Write16(actor + game::actors::kActorChain, static_cast<uint16_t>(a));
  guest::Write16(actor + game::actors::kActorChain2, static_cast<uint16_t>(b));
}

// Every slot gets an element of its own, so a write to the wrong bar or digit cannot pass for the
// right one.
void MatchTest::FillElements(uint32_t record) {
  for (uint32_t side : {0u, kBarsB})
    for (uint32_t f : {kCurrentBar, kCatchUpBar, kTrailingBar})
      guest::Write32(record + side + f, Element());
  for (uint32_t side : {0u, gauge::kSideB}) {
    for (uint32_t f : {gauge::kBar, gauge::kFirst, gauge::kSecond})
      guest::Write32(record + side + f, Element());
    // Steps through the track words from the first constant to the last, so it relies on them
    // lying in one run. Each word holds kTrackBase plus its own offset, and a cursor read back
    // from an element therefore tells which track was started.
    for (uint32_t f = gauge::kFirstLevel1; f <= gauge::kBarState33; f += 4)
      guest::Write32(record + side + f, kTrackBase + side + f);
  }
  for (uint32_t block : {kComboA, kComboB}) {
    for (uint32_t f : {combo::kLabel, combo::kUnits, combo::kTens})
      guest::Write32(record + block + f, Element());
    for (uint32_t f = combo::kHideTrack; f <= combo::kLabelTrack; f += 4)
      guest::Write32(record + block + f, kTrackBase + block + f);
  }
}

void MatchTest::WriteMeterConstants() {
  WriteFloats(0x140EB8, {0.1f});  // K1
  WriteFloats(0x141AA0, {30.0f});
  WriteFloats(0x1429F4, {100.0f});
  WriteFloats(0x1429F8, {100.0f});
  // Gauges: s = amount / 8192, width = 0.1 x s x 1280 (or -1280 for B),
  // so a full level is 120 wide.
  WriteFloats(0x142A04, {1.0f / 8192});
  WriteFloats(0x142A00, {1.0f / 8192});
  // Used when a gauge is measured over two levels: 15359 / 16384 of 128 is just under 120 and is
  // cut to 119.
  WriteFloats(0x142A08, {1.0f / 16384});
  WriteFloats(0x142690, {1280.0f});
  WriteFloats(0x1429FC, {-1280.0f});
  WriteFloats(0x13FD18, {1.0f});
  guest::WriteF64(0x13FD38, 1.0);
}

std::vector<Sprite> MatchTest::Sprites(uint32_t layer) {
  using namespace game::overlay;
  std::vector<Sprite> out;
  // The first word of a sprite is the address of the next one, and 0 ends the layer.
  for (uint32_t at = guest::Read32(kLayerHeads + 4 * layer); at != 0; at = guest::Read32(at)) {
    out.push_back({guest::Read16(at + sprite::kTextureId), guest::Read8(at + sprite::kPage),
                   guest::Read8(at + sprite::kTexture), guest::Read8(at + sprite::kPalette),
                   static_cast<int16_t>(guest::Read16(at + sprite::kX)),
                   static_cast<int16_t>(guest::Read16(at + sprite::kY)),
                   static_cast<int16_t>(guest::Read16(at + sprite::kWidth)),
                   static_cast<int16_t>(guest::Read16(at + sprite::kHeight)),
                   guest::Read32(at + sprite::kColour)});
  }
  return out;
}

namespace {

// Stream operands are stored high byte first: the bytes 01 2C read as 300.
uint32_t Big(uint32_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | guest::Read8(at + static_cast<uint32_t>(i));
  return v;
}

std::string Format(const char* f, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
  char s[64];
  std::snprintf(s, sizeof s, f, a, b, c);
  return s;
}

}  // namespace

// Walks the records from the start of the list up to its cursor. Each case must advance by the
// full length of its record, or the bytes that follow would be read as opcodes.
std::vector<std::string> MatchTest::Stream() const {
  std::vector<std::string> out;
  const uint32_t end = Cursor(list_);
  for (uint32_t at = list_start_; at < end;) {
    const uint32_t op = guest::Read8(at);
    switch (op) {
      case 139:
        // The cast to 16 bits and back extends the sign, so FFFF prints as -1.
        out.push_back(Format("pos %d,%d", static_cast<int16_t>(Big(at + 1, 2)),
                             static_cast<int16_t>(Big(at + 3, 2))));
        at += 5;
        break;
      case 131:
        out.push_back(Format("size %u,%u,%u", guest::Read8(at + 1), guest::Read8(at + 2),
                             guest::Read8(at + 3)));
        at += 4;
        break;
      case 132:
        out.push_back(Format("char %u,%u", guest::Read8(at + 1), guest::Read8(at + 2)));
        at += 3;
        break;
      case 135:
        out.push_back(Format("colour %08X", Big(at + 1, 4)));
        at += 5;
        break;
      case 129:
        out.push_back(Format("text %X", Big(at + 1, 4)));
        at += 5;
        break;
      case 157: {
        std::string s;
        uint32_t p = at + 1;
        while (guest::Read8(p) != 0) s += static_cast<char>(guest::Read8(p++));
        out.push_back("inline " + s);
        // Steps over the zero byte that ends the text.
        at = p + 1;
        break;
      }
      case 130: {
        const uint32_t n = guest::Read8(at + 1);
        std::string s;
        for (uint32_t i = 0; i < n; ++i) s += static_cast<char>(guest::Read8(at + 2 + i));
        out.push_back("number " + s);
        // Opcode, count, the digits and one more byte: three digits take 6 bytes.
        at += 2 + n + 1;
        break;
      }
      case 133:
      case 142:
        out.push_back(Format("op %u %u", op, guest::Read8(at + 1)));
        at += 2;
        break;
      case 144:
      case 145:
        out.push_back(Format("op %u %d", op, Big(at + 1, 4)));
        at += 5;
        break;
      default:
        // The length of an unknown record cannot be told, so decoding stops here with the opcode
        // as the last entry.
        out.push_back(Format("unknown %u", op));
        return out;
    }
  }
  return out;
}

// Resets the pool's bookkeeping and both ends of the eight layer lists together, since a head left
// behind would lead into sprites that are about to be overwritten. The old bytes stay in place.
void MatchTest::NewFrame() {
  using namespace game::overlay;
  guest::Write32(kPoolTop, guest::Read32(kPoolBase));
  guest::Write32(kPoolUsed, 0);
  guest::Write32(kPoolCount, 0);
  for (uint32_t l = 0; l < 8; ++l) {
    guest::Write32(kLayerHeads + 4 * l, 0);
    guest::Write32(kLayerTails + 4 * l, 0);
  }
  guest::Write32(list_ + stream::kCursor, list_start_);
}

}  // namespace match_test
