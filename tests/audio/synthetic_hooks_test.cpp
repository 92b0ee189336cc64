// The hooks under synthetic ids. No guest address reaches them in this
// title, but each must still answer its row: pop its arguments, refuse an
// object without a voice and do what the row says.
#include <bit>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "runtime/kernel/memory.h"
#include "runtime/kernel/running_image.h"
#include "tests/audio/sound_test.h"

// Calls each hook directly with a hand-built guest stack and checks its answer, its stack balance
// and its effect on the voice. Most of the work is one table: a row names a hook, its arguments,
// the expected eax and a check, and a loop makes a fresh buffer or stream for each row that needs
// one, calls the hook, runs the check and calls again with an object that has no voice. The loop
// counts the distinct hooks, so the table must keep up with the declarations. Separate tests cover
// held voices, the effects image and refused zeroing.
#define SYNTHETIC(ID) extern "C" void sub_##ID(X86Context& ctx, uint8_t* base)
// There are 52 ids in this list. All but FFFF0057 have a row in the table below, and the count at
// the end of that test depends on it.
SYNTHETIC(FFFF0004);
SYNTHETIC(FFFF0005);
SYNTHETIC(FFFF0006);
SYNTHETIC(FFFF0007);
SYNTHETIC(FFFF0008);
SYNTHETIC(FFFF0009);
SYNTHETIC(FFFF000A);
SYNTHETIC(FFFF000B);
SYNTHETIC(FFFF000C);
SYNTHETIC(FFFF000D);
SYNTHETIC(FFFF000E);
SYNTHETIC(FFFF000F);
SYNTHETIC(FFFF0028);
SYNTHETIC(FFFF0029);
SYNTHETIC(FFFF002A);
SYNTHETIC(FFFF002B);
SYNTHETIC(FFFF002C);
SYNTHETIC(FFFF002D);
SYNTHETIC(FFFF002E);
SYNTHETIC(FFFF002F);
SYNTHETIC(FFFF0030);
SYNTHETIC(FFFF0031);
SYNTHETIC(FFFF0032);
SYNTHETIC(FFFF0033);
SYNTHETIC(FFFF0034);
SYNTHETIC(FFFF0035);
SYNTHETIC(FFFF0036);
SYNTHETIC(FFFF0037);
SYNTHETIC(FFFF0038);
SYNTHETIC(FFFF0039);
SYNTHETIC(FFFF003A);
SYNTHETIC(FFFF003B);
SYNTHETIC(FFFF003C);
SYNTHETIC(FFFF003D);
SYNTHETIC(FFFF003E);
SYNTHETIC(FFFF003F);
SYNTHETIC(FFFF0040);
SYNTHETIC(FFFF0041);
SYNTHETIC(FFFF0042);
SYNTHETIC(FFFF0043);
SYNTHETIC(FFFF0044);
SYNTHETIC(FFFF0045);
SYNTHETIC(FFFF0046);
SYNTHETIC(FFFF0047);
SYNTHETIC(FFFF0048);
SYNTHETIC(FFFF0049);
SYNTHETIC(FFFF004A);
SYNTHETIC(FFFF004B);
SYNTHETIC(FFFF004C);
SYNTHETIC(FFFF004D);
SYNTHETIC(FFFF004E);
SYNTHETIC(FFFF0057);

namespace {

using dsound::Voice;
using soundtest::Format;
using soundtest::SoundTest;

// An address at which no voice was made. Device rows also pass it as their first word, to show
// that they do not look for a voice there.
constexpr uint32_t kNotAVoice = 0x12345670;
// The eax expected from the loop hook when the region does not fit in the buffer.
constexpr uint32_t kBadLoop = 0x88780032;

// Gives the bits of a float as an argument word, since floats travel on the guest stack
// unconverted: F(1) is 0x3F800000.
uint32_t F(float f) {
  return std::bit_cast<uint32_t>(f);
}

// What a row acts on: a fresh 16-bit mono buffer of 100 bytes, a fresh
// stream, or nothing (device-level rows).
enum class On { kBuffer, kStream, kDevice };

class SyntheticHooksTest : public SoundTest {
 protected:
  // Calls `fn` with any number of argument words; it must pop them all.
  uint32_t CallWords(X86Function fn, const std::vector<uint32_t>& args) {
    // Saved before anything is pushed, so the comparison below covers the return address as well
    // as the arguments.
    const uint32_t before = ctx().esp;
    // Pushed in reverse, so that args[0] ends up next to the return address, where a callee finds
    // its first argument.
    for (auto it = args.rbegin(); it != args.rend(); ++it) guest::Push(ctx(), *it);
    guest::Push(ctx(), guest::kReturnMarker);
    fn(ctx(), kernel::g_base);
    EXPECT_EQ(ctx().esp, before) << "the hook did not pop " << args.size() << " words";
    // Puts the stack back even after a mismatch, so a wrong pop count is reported once and does
    // not spread to later calls.
    ctx().esp = before;
    return ctx().eax;
  }
};

// One hook call and what must come of it. A hook may have several rows, told apart by the text
// after its id.
struct Row {
  const char* id;
  X86Function fn;
  // The full number of argument words, with the object counted in for buffer and stream rows.
  uint32_t words;
  On on;
  // The argument words after the object (or all of them for device rows),
  // given the test and the object.
  std::function<std::vector<uint32_t>(SyntheticHooksTest&, uint32_t)> args;
  uint32_t eax;
  // Runs after the first call, with the object's voice and the full argument list. Device rows get
  // a blank voice.
  std::function<void(SyntheticHooksTest&, Voice&, const std::vector<uint32_t>&)> check;
};

// Gives an empty list and not zero words, for the hooks that take no arguments at all.
std::vector<uint32_t> Zeros(SyntheticHooksTest&, uint32_t) {
  return {};
}
// For rows where eax and the popped stack are the whole answer.
void Nothing(SyntheticHooksTest&, Voice&, const std::vector<uint32_t>&) {}

TEST_F(SyntheticHooksTest, EveryHookAnswersItsRow) {
  // Guest records the rows point at.
  const uint32_t block3d = Alloc(64);
  // The position goes at +4, the minimum and maximum distance at +52 and the mode at +60. Row 002D
  // reads the same values back from the voice.
  WriteFloats(block3d + 4, {1.5f, -2.0f, 3.0f});
  WriteFloats(block3d + 52, {2.0f, 50.0f});
  guest::Write32(block3d + 60, 1);
  const uint32_t curve = Alloc(4 * 70);
  // Entry i is 1/(i+1), so entry 1 is 0.5. There are 70 entries because the hook keeps 64, and the
  // surplus shows the cut.
  for (uint32_t i = 0; i < 70; ++i) guest::WriteF32(curve + 4 * i, 1.0f / (i + 1));
  // Differs from the default 16-bit mono in both channels and bits, so a format change is visible
  // in each field.
  const uint32_t stereo8 = WriteFormat({1, 2, 22050, 2, 8});
  // Bin 5 stands in third place on purpose: a volume stored by list place would land at 2 and not
  // at 5.
  const uint32_t bins = WriteBins({{0, -100}, {1, -200}, {5, -300}});
  const uint32_t out = Alloc(16);
  // Larger than what either zeroing row clears, which leaves marked bytes behind the range to
  // check.
  const uint32_t zeroed = Alloc(128);

  auto words = [](std::vector<uint32_t> w) {
    // Captures the list by value, because the returned function is called long after this lambda
    // has ended.
    return [w](SyntheticHooksTest&, uint32_t) { return w; };
  };
  auto out_word = [&](uint32_t i) { return guest::Read32(out + 4 * i); };

  const std::
      vector<Row>
          rows =
              {
                  // Device-level rows: no object, eax 0.
                  {"0029", sub_FFFF0029, 0, On::kDevice, Zeros, 0, Nothing},
                  {"002A", sub_FFFF002A, 0, On::kDevice, Zeros, 0, Nothing},
                  {"0040", sub_FFFF0040, 1, On::kDevice, words({kNotAVoice}), 0, Nothing},
                  {"0041", sub_FFFF0041, 1, On::kDevice, words({kNotAVoice}), 0, Nothing},
                  {"0045", sub_FFFF0045, 1, On::kDevice, words({kNotAVoice}), 0, Nothing},
                  {"0042", sub_FFFF0042, 2, On::kDevice, words({kNotAVoice, 0}), 0, Nothing},
                  {"003F", sub_FFFF003F, 2, On::kDevice, words({kNotAVoice, 0}), 0, Nothing},
                  {"0046", sub_FFFF0046, 3, On::kDevice, words({kNotAVoice, 0, 0}), 0, Nothing},
                  {"0047", sub_FFFF0047, 3, On::kDevice, words({kNotAVoice, 0, 0}), 0, Nothing},
                  {"0049", sub_FFFF0049, 3, On::kDevice, words({kNotAVoice, 0, 0}), 0, Nothing},
                  {"004C", sub_FFFF004C, 3, On::kDevice, words({kNotAVoice, 0, 0}), 0, Nothing},
                  {"004D", sub_FFFF004D, 5, On::kDevice, words({kNotAVoice, 0, 0, 0, 0}), 0,
                   Nothing},
                  {"0048", sub_FFFF0048, 6, On::kDevice, words({kNotAVoice, 0, 0, 0, 0, 0}), 0,
                   Nothing},
                  {"0043", sub_FFFF0043, 5, On::kDevice, words({0, 0, 0, zeroed, 100}), 0,
                   [&](auto&, Voice&, auto&) {
                     for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(guest::Read8(zeroed + i), 0) << i;
                     // Byte 100 is the first one past the requested size and must keep its 0xAB
                     // fill.
                     EXPECT_EQ(guest::Read8(zeroed + 100), 0xAB);
                   }},
                  {"0044", sub_FFFF0044, 3, On::kDevice, words({0, zeroed, 0}), 0,
                   [&](auto&, Voice&, auto&) {
                     // This hook is given no size, yet it clears exactly 64 bytes: byte 63 is zero
                     // and byte 64 is untouched.
                     EXPECT_EQ(guest::Read8(zeroed + 63), 0);
                     EXPECT_EQ(guest::Read8(zeroed + 64), 0xAB);
                   }},
                  {"004B", sub_FFFF004B, 5, On::kDevice, words({0, F(1), F(2), F(3), 0}), 0,
                   [](auto&, Voice&, auto&) {
                     EXPECT_EQ(dsound::g_listener.x, 1.0f);
                     EXPECT_EQ(dsound::g_listener.z, 3.0f);
                   }},
                  {"004A", sub_FFFF004A, 8, On::kDevice,
                   words({0, F(0), F(0), F(-1), F(0), F(-1), F(0), 0}), 0,
                   [](auto&, Voice&, auto&) {
                     EXPECT_EQ(dsound::g_front.z, -1.0f);
                     EXPECT_EQ(dsound::g_top.y, -1.0f);
                     // The vectors are globals, so they are turned back to +z and +y here.
                     // Otherwise later rows would run with the listener the row has set.
                     dsound::g_front = {0, 0, 1};
                     dsound::g_top = {0, 1, 0};
                   }},
                  {"004E", sub_FFFF004E, 1, On::kDevice, words({0}), 0,
                   [](auto&, Voice&, auto&) {
                     // No voice is held at this point, so the row covers the answer and the stack.
                     // ReleaseOfHeldVoicesStartsThemTogether covers the effect.
                     for (const auto& [object, voice] : dsound::g_voices) EXPECT_EQ(voice.held, 0);
                   }},
                  {"0028", sub_FFFF0028, 2, On::kDevice,
                   [&](SyntheticHooksTest&, uint32_t) {
                     const uint32_t d = Alloc(20);
                     // The word at +8 of the description is the buffer's size in bytes, which the
                     // check finds again as data_bytes.
                     guest::Write32(d + 8, 64);
                     return std::vector<uint32_t>{d, out};
                   },
                   0,
                   [&](auto&, Voice&, auto&) {
                     // The voice table is shared state, so the lookups are made with its lock
                     // held.
                     std::lock_guard<std::recursive_mutex> lock(dsound::g_lock);
                     ASSERT_NE(dsound::Find(out_word(0)), nullptr);
                     EXPECT_EQ(dsound::Find(out_word(0))->data_bytes, 64u);
                   }},

                  // Buffer methods.
                  {"002B", sub_FFFF002B, 3, On::kBuffer, words({out, out + 4}), 0,
                   [&](auto&, Voice& v, auto&) {
                     // The loop sets position to 10.9 and the fraction is dropped: frame 10, byte
                     // 20. The second word is 532 % 100 = 32.
                     EXPECT_EQ(out_word(0), 20u);                // frame 10 of 2-byte frames
                     EXPECT_EQ(out_word(1), (20u + 512) % 100);  // 256 frames ahead, wrapped
                   }},
                  {"002C", sub_FFFF002C, 8, On::kBuffer,
                   words({250, 80, out, out + 4, out + 8, out + 12, 0}), 0,
                   [&](auto&, Voice& v, auto&) {
                     // Offset 250 wraps to 50 in a buffer of 100 bytes. The 80 bytes then split
                     // into 50 up to the end and 30 from the start, each given as an address and a
                     // length.
                     EXPECT_EQ(out_word(0), v.data + 50);
                     EXPECT_EQ(out_word(1), 50u);
                     EXPECT_EQ(out_word(2), v.data);
                     EXPECT_EQ(out_word(3), 30u);
                   }},
                  {"002D", sub_FFFF002D, 3, On::kBuffer, words({block3d, 0}), 0,
                   [](auto&, Voice& v, auto&) {
                     EXPECT_EQ(v.position_3d.y, -2.0f);
                     EXPECT_EQ(v.min_distance, 2.0f);
                     EXPECT_EQ(v.max_distance, 50.0f);
                     EXPECT_EQ(v.mode_3d, 1u);
                   }},
                  {"002E", sub_FFFF002E, 2, On::kBuffer, words({21}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.position, 10.0); }},
                  {"0030", sub_FFFF0030, 2, On::kBuffer, words({stereo8}), 0,
                   [](auto&, Voice& v, auto&) {
                     EXPECT_EQ(v.channels, 2);
                     EXPECT_EQ(v.bits_per_sample, 8);
                     // Stays 0 and does not take the format's 22050. The field holds a rate set
                     // through a frequency hook, as rows 0031 and 0007 do.
                     EXPECT_EQ(v.frequency, 0u);
                     EXPECT_EQ(v.block_tag[0], -1);
                   }},
                  {"0031", sub_FFFF0031, 2, On::kBuffer, words({44100}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.frequency, 44100u); }},
                  {"0032", sub_FFFF0032, 2, On::kBuffer, words({600}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_FLOAT_EQ(v.headroom_gain, 0.5011872f); }},
                  {"0032 above 9999", sub_FFFF0032, 2, On::kBuffer, words({10000}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.headroom_gain, 0.0f); }},
                  {"0032 most negative", sub_FFFF0032, 2, On::kBuffer, words({0x80000000u}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_GT(v.headroom_gain, 1.0e30f); }},
                  {"0034", sub_FFFF0034, 3, On::kBuffer, words({40, 0}), 0,
                   [](auto&, Voice& v, auto&) {
                     // A length of 0 means up to the end of the buffer: 100 - 40 = 60.
                     EXPECT_EQ(v.loop_start, 40u);
                     EXPECT_EQ(v.loop_bytes, 60u);
                   }},
                  {"0034 too long", sub_FFFF0034, 3, On::kBuffer, words({40, 61}), kBadLoop,
                   [](auto&, Voice& v, auto&) {
                     // 40 + 61 = 101 is one byte more than the buffer has. The refusal must leave
                     // the old loop, the whole buffer, as it was.
                     EXPECT_EQ(v.loop_start, 0u);
                     EXPECT_EQ(v.loop_bytes, 100u);
                   }},
                  {"0034 past the end", sub_FFFF0034, 3, On::kBuffer, words({101, 0}), kBadLoop,
                   Nothing},
                  {"0035", sub_FFFF0035, 3, On::kBuffer, words({F(80.0f), 0}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.max_distance, 80.0f); }},
                  {"0036", sub_FFFF0036, 3, On::kBuffer, words({F(4.0f), 0}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.min_distance, 4.0f); }},
                  {"0037", sub_FFFF0037, 2, On::kBuffer, words({bins}), 0,
                   [](auto&, Voice& v, auto&) {
                     // Sets volumes without choosing bins, so the count stays 0. The volume array
                     // is indexed by bin number, hence place 5 in a list of three.
                     EXPECT_EQ(v.bin_count, 0);
                     EXPECT_EQ(v.bin_volumes[5], -300);
                   }},
                  {"0038", sub_FFFF0038, 2, On::kBuffer, words({bins}), 0,
                   [](auto&, Voice& v, auto&) {
                     // This one replaces the list itself: bins is indexed by list place and gives
                     // the bin number, while bin_volumes goes by bin number.
                     EXPECT_EQ(v.bin_count, 3);
                     EXPECT_EQ(v.bins[2], 5);
                     EXPECT_EQ(v.bin_volumes[1], -200);
                   }},
                  {"0038 none", sub_FFFF0038, 2, On::kBuffer, words({0}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.bin_count, 0); }},
                  {"003A", sub_FFFF003A, 3, On::kBuffer, words({20, 0}), 0,
                   [](auto&, Voice& v, auto&) {
                     // Start 20 with length 0 plays the remaining 80 bytes. The loop takes the new
                     // length and the position goes back from 10.9 to 0.
                     EXPECT_EQ(v.play_start, 20u);
                     EXPECT_EQ(v.play_bytes, 80u);
                     EXPECT_EQ(v.loop_bytes, 80u);
                     EXPECT_EQ(v.position, 0.0);
                   }},
                  // Game memory in the physical window, always there.
                  {"003A as new data", sub_FFFF003A, 3, On::kBuffer, words({0x80010000, 32}), 0,
                   [](auto&, Voice& v, auto&) {
                     // Here the first word is far too large for an offset and is taken as the
                     // address of new data. The voice then owns no data of its own.
                     EXPECT_EQ(v.data, 0x80010000u);
                     EXPECT_EQ(v.owned_data, 0u);
                     EXPECT_EQ(v.play_bytes, 32u);
                   }},
                  {"003B", sub_FFFF003B, 5, On::kBuffer, words({F(5), F(6), F(7), 0}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.position_3d.z, 7.0f); }},
                  {"003C", sub_FFFF003C, 4, On::kBuffer, words({curve, 70, 0}), 0,
                   [](auto&, Voice& v, auto&) {
                     // Checked with ASSERT, since the next line indexes into the curve.
                     ASSERT_EQ(v.rolloff_curve.size(), 64u);
                     EXPECT_EQ(v.rolloff_curve[1], 0.5f);
                   }},
                  {"003C none", sub_FFFF003C, 4, On::kBuffer, words({0, 5, 0}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_TRUE(v.rolloff_curve.empty()); }},
                  {"002F", sub_FFFF002F, 2, On::kBuffer, words({0}), 0, Nothing},
                  {"0039", sub_FFFF0039, 2, On::kBuffer, words({0}), 0, Nothing},
                  {"0033", sub_FFFF0033, 3, On::kBuffer, words({0, 0}), 0, Nothing},
                  {"003D", sub_FFFF003D, 5, On::kBuffer, words({0, 0, 0, 0}), 0, Nothing},
                  {"003E", sub_FFFF003E, 5, On::kBuffer, words({0, 0, 0, 0}), 0, Nothing},

                  // Stream methods (the stream has one queued packet).
                  {"0004", sub_FFFF0004, 4, On::kStream, words({0, 0, 0}), 0,
                   [&](auto&, Voice& v, auto&) {
                     // The stream's one packet is flushed. Its status word lies at out + 12, which
                     // is out_word(3).
                     EXPECT_TRUE(v.packets.empty());
                     EXPECT_EQ(out_word(3), dsound::kPacketFlushed);
                   }},
                  {"0004 sparing an idle stream", sub_FFFF0004, 4, On::kStream, words({0, 0, 1}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.packets.size(), 1u); }},
                  {"0005", sub_FFFF0005, 2, On::kStream, words({0}), 0, Nothing},
                  {"0006", sub_FFFF0006, 2, On::kStream, words({stereo8}), 0,
                   [](auto&, Voice& v, auto&) {
                     // A format change on a stream also empties its queue, so no packet is left to
                     // be played in the wrong format.
                     EXPECT_TRUE(v.packets.empty());
                     EXPECT_EQ(v.channels, 2);
                   }},
                  {"0007", sub_FFFF0007, 2, On::kStream, words({32000}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.frequency, 32000u); }},
                  {"0008", sub_FFFF0008, 2, On::kStream, words({0}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.headroom_gain, 1.0f); }},
                  {"0009", sub_FFFF0009, 3, On::kStream, words({0, 0}), 0, Nothing},
                  {"000A", sub_FFFF000A, 3, On::kStream, words({F(9.0f), 0}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.max_distance, 9.0f); }},
                  {"000B", sub_FFFF000B, 3, On::kStream, words({F(3.0f), 0}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.min_distance, 3.0f); }},
                  {"000C", sub_FFFF000C, 2, On::kStream, words({bins}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.bin_volumes[0], -100); }},
                  {"000D", sub_FFFF000D, 2, On::kStream, words({bins}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.bin_count, 3); }},
                  {"000E", sub_FFFF000E, 5, On::kStream, words({F(1), F(0), F(0), 0}), 0,
                   [](auto&, Voice& v, auto&) { EXPECT_EQ(v.position_3d.x, 1.0f); }},
                  {"000F", sub_FFFF000F, 5, On::kStream, words({0, 0, 0, 0}), 0, Nothing},
              };

  // A set, so a hook with several rows, such as 0032, counts once.
  std::set<X86Function> covered;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("sub_FFFF") + row.id);
    covered.insert(row.fn);
    // Both areas are filled again for each row, so a value left by an earlier hook cannot satisfy
    // a later check.
    guest::Fill(zeroed, 0xAB, 128);
    guest::Fill(out, 0xEE, 16);
    uint32_t object = 0;
    if (row.on == On::kBuffer) {
      object = NewBuffer(0, 100);
      // The fraction makes the rows show whether a hook works in whole frames. It also gives the
      // rewinding row 003A something to undo.
      VoiceOf(object).position = 10.9;
    } else if (row.on == On::kStream) {
      object = NewStream(0, 1, 0);
      // Clears the packet's two result words, which share the last half of out. This must follow
      // the 0xEE fill above.
      WriteTable(out + 8, {0, 0});
      const uint32_t packet = Alloc(20);
      // 64 bytes of data at their own address, with completed size and status reported to out + 8
      // and out + 12.
      WriteTable(packet, {Alloc(64), 64, out + 8, out + 12, 0});
      EXPECT_EQ(CallStdcall(sub_000FD51A, {object, packet, 0}), 0u);
      // The row is picked by the text in its id, so renaming it would silently drop this
      // preparation.
      if (std::string(row.id).find("sparing") != std::string::npos) {
        VoiceOf(object).started = 0;  // nothing under way as far as the stream knows
      }
    }
    // Called after the object is made, because a row's function receives it and may allocate guest
    // records of its own.
    std::vector<uint32_t> args = row.args(*this, object);
    if (row.on != On::kDevice) args.insert(args.begin(), object);
    // Checks the table itself: a row whose list does not match its word count stops the test
    // before the hook runs on a wrong stack.
    ASSERT_EQ(args.size(), row.words);
    EXPECT_EQ(CallWords(row.fn, args), row.eax);
    if (row.on == On::kDevice) {
      // Only fills the parameter, as device rows act on no voice.
      Voice unused;
      row.check(*this, unused, args);
    } else {
      row.check(*this, VoiceOf(object), args);
      // Without a voice: refused, nothing popped wrongly.
      args[0] = kNotAVoice;
      // Runs after the check, so a second call cannot disturb the results. CallWords also makes
      // sure that the refusal pops every word.
      EXPECT_EQ(CallWords(row.fn, args), dsound::kNoVoice);
    }
  }
  // 51 distinct hooks in the table and FFFF0057, tested on its own below, make up the 52 declared
  // at the top.
  EXPECT_EQ(covered.size() + 1, 52u) << "every synthetic hook but the effects image has a row";
}

TEST_F(SyntheticHooksTest, ReleaseOfHeldVoicesStartsThemTogether) {
  const uint32_t a = BufferOf(std::vector<int16_t>(100, 1000), Format{});
  const uint32_t b = BufferOf(std::vector<int16_t>(100, 1000), Format{});
  // Flag 4 starts a voice held: it counts as playing but stays at frame 0 until the release.
  Play(a, 4);
  Play(b, 4);
  Render(10);
  EXPECT_EQ(VoiceOf(a).position, 0.0);
  EXPECT_EQ(CallWords(sub_FFFF004E, {0}), 0u);
  Render(10);
  // Both voices move the full 10 frames of the same render, so neither got a head start.
  EXPECT_EQ(VoiceOf(a).position, 10.0);
  EXPECT_EQ(VoiceOf(b).position, 10.0);
}

TEST_F(SyntheticHooksTest, EffectsImageByNameFromASectionOrAMissingFile) {
  MapImage();
  const uint32_t image = 0x500000;
  guest::Fill(image, 0, 0x900);
  // The count is read from +0x818 of the image, so the section has to be longer than that. It is
  // 0x860 bytes.
  guest::Write32(image + 0x818, 2);  // two effects, no A or B counts
  xbe::Image exe;
  exe.sections.push_back({"FXIMAGE", 0, image, 0x860, 0, 0});
  // Points at a local, so it has to be cleared before the test returns.
  kernel::g_image = &exe;
  const uint32_t name = Alloc(16);
  WriteString(name, "FXIMAGE");
  const uint32_t out = Alloc(8);
  // The third argument selects the source: 1 looks the name up among the image's sections, 0 takes
  // it as a file path.
  EXPECT_EQ(CallWords(sub_FFFF0057, {name, 0, 1, out}), 0u);
  // The hook writes the address of a description to out, and the first word there is the number of
  // effects. Hence the double read.
  EXPECT_EQ(guest::Read32(guest::Read32(out)), 2u);

  WriteString(name, "d:\\none.bin");
  EXPECT_EQ(CallWords(sub_FFFF0057, {name, 0, 0, out + 4}), 0u);
  // A missing file is no error to the caller: eax is 0 and a description is still handed out, with
  // no effects in it.
  EXPECT_EQ(guest::Read32(guest::Read32(out + 4)), 0u);
  // Ends the global's hold on exe. The checks above are EXPECTs, so a failed one still reaches
  // this line.
  kernel::g_image = nullptr;
}

}  // namespace

namespace {

TEST_F(SyntheticHooksTest, ZeroingPastTheGuestWindowIsRefused) {
  // 0x20 bytes from 0xFFFFFFF0 would run 0x10 past the end of the 32-bit range. The call still
  // answers 0, so the refusal shows only in the log.
  EXPECT_EQ(CallWords(sub_FFFF0043, {0, 0, 0, 0xFFFFFFF0, 0x20}), 0u);
  // The fixed 64 bytes of this hook cross the same end. It runs second, so the one logged line
  // carries the size of the first call, 20 in hex.
  EXPECT_EQ(CallWords(sub_FFFF0044, {0, 0xFFFFFFF0, 0}), 0u);
  const std::string log = harness::LogText();
  const size_t at = log.find("dsound zeroing: guest range FFFFFFF0+20");
  // Must be an ASSERT: npos + 1 wraps to 0, and the search below would then start over from the
  // beginning of the log.
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.find("dsound zeroing", at + 1), std::string::npos) << "one line per kind";
}

}  // namespace
