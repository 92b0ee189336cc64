/*
 * Plays the guest machine's decoder, sound library and pads with host functions, so that the movie
 * player runs its own code against scripted input. Guest calls arrive through method tables
 * written into guest memory, through registered addresses, or through the extern "C" routines
 * defined at the end. The handlers capture nothing and share one World: a test fills its script
 * fields, and the handlers use those up and record what the player did. SetUp has to clear that
 * World and register the handlers before a test opens a movie.
 */
#include "tests/game-movies/movie_fixture.h"

#include "game/heap/game_heap.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/args.h"
#include "tests/harness/stand_ins.h"

// Both addresses get their behaviour later, through harness::StandIn in RegisterDecoder and
// RegisterSound.
STAND_IN_ROUTINE(00107801)
STAND_IN_ROUTINE(00040E20)

namespace movies_test {

using namespace game::movies;

// Lives for the whole process, so whatever one test leaves in it stays until the next assignment
// of a fresh World.
World& W() {
  static World w;
  return w;
}

namespace {

// The first word of each object points to its method table. The blocks lie 0x100 apart, so a
// decoder slot offset of 0x100 or more would write over the stream object.
constexpr uint32_t kDecoderObject = 0x9D0000, kDecoderMethods = 0x9D0100;
constexpr uint32_t kStreamObject = 0x9D0200, kStreamMethods = 0x9D0300;
constexpr uint32_t kAudioBytes = 100;

// The callee removes the arguments here, so words must equal the number the guest pushed, object
// pointer included; a wrong count shifts the caller's stack.
void Stdcall(X86Context& ctx, uint32_t words, uint32_t result) {
  kernel::ReturnStdcall(ctx, words, result);
}

// Hands out one scripted frame for each call that brings a video descriptor. A call without one
// uses up no frame, yet still reports the end once the script has run out. The descriptors hold
// guest pointers, hence the double step: read the pointer, then write through it. Audio is filled
// only alongside video, so it must be valid whenever video is.
void Decode(X86Context& ctx, uint8_t*) {
  const kernel::Args a(ctx);
  const uint32_t video = a[1], audio = a[2];
  World& w = W();
  if (w.next_frame >= w.frame_times.size()) return Stdcall(ctx, 3, kDecodeEnd);
  if (video != 0) {
    guest::Write32(guest::Read32(video + 8), kWidth * kHeight * 2);
    guest::Write64(guest::Read32(video + 20), w.frame_times[w.next_frame++]);
    guest::Write32(guest::Read32(audio + 8), kAudioBytes);
    guest::Write32(guest::Read32(audio + 12), kSlotPending);
  }
  Stdcall(ctx, 3, kSlotPending);
}

}  // namespace

void MovieTest::RegisterDecoder() {
  harness::StandIn(0x107801, [](X86Context& ctx, uint8_t*) {
    const kernel::Args a(ctx);
    W().opened_name = reinterpret_cast<const char*>(guest::Host(a[0]));
    // A negative status leaves a null object behind: open_result -5 stores 0 and returns
    // 0xFFFFFFFB. The name above is recorded even then.
    guest::Write32(a[4], W().open_result < 0 ? 0 : kDecoderObject);
    Stdcall(ctx, 5, static_cast<uint32_t>(W().open_result));
  });
  guest::Write32(kDecoderObject, kDecoderMethods);
  Method(kDecoderMethods, method::kRelease, [](X86Context& ctx, uint8_t*) {
    ++W().decoder_releases;
    Stdcall(ctx, 1, 0);
  });
  Method(kDecoderMethods, method::kVideoDescription, [](X86Context& ctx, uint8_t*) {
    const uint32_t out = kernel::Args(ctx)[1];
    // The size has to agree with Decode, which reports 64 x 32 x 2 = 4096 bytes a frame.
    const uint32_t words[5] = {kWidth, kHeight, 16, 0, 0};
    for (uint32_t i = 0; i < 5; ++i) guest::Write32(out + 4 * i, words[i]);
    Stdcall(ctx, 2, 0);
  });
  // Reports success without touching the caller's description, as does the time description below.
  Method(kDecoderMethods, method::kAudioDescription,
         [](X86Context& ctx, uint8_t*) { Stdcall(ctx, 2, 0); });
  Method(kDecoderMethods, method::kTimeDescription,
         [](X86Context& ctx, uint8_t*) { Stdcall(ctx, 3, 0); });
  Method(kDecoderMethods, method::kDecode, Decode);
}

void MovieTest::RegisterSound() {
  using namespace sound_library;
  RegisterGuest(kCreateStream, [](X86Context& ctx, uint8_t*) {
    guest::Write32(kernel::Args(ctx)[1], kStreamObject);
    Stdcall(ctx, 2, 0);
  });
  guest::Write32(kStreamObject, kStreamMethods);
  Method(kStreamMethods, method::kRelease, [](X86Context& ctx, uint8_t*) {
    ++W().stream_releases;
    Stdcall(ctx, 1, 0);
  });
  Method(kStreamMethods, method::kSubmit, [](X86Context& ctx, uint8_t*) {
    ++W().submitted;
    Stdcall(ctx, 3, 0);
  });
  Method(kStreamMethods, method::kDiscontinuity, [](X86Context& ctx, uint8_t*) {
    ++W().discontinuities;
    Stdcall(ctx, 1, 0);
  });
  RegisterGuest(kStreamPause, [](X86Context& ctx, uint8_t*) {
    W().pauses.push_back(kernel::Args(ctx)[1]);
    Stdcall(ctx, 2, 0);
  });
  RegisterGuest(kStreamVolume, [](X86Context& ctx, uint8_t*) { Stdcall(ctx, 2, 0); });
  RegisterGuest(kWork, [](X86Context& ctx, uint8_t*) { Stdcall(ctx, 0, 0); });
  RegisterGuest(kClock, [](X86Context& ctx, uint8_t*) {
    // The reading is stored before the step is added: with clock 100 and step 10, successive
    // readings give 100, 110, 120. A step of 0 holds the clock still until the test moves it.
    guest::Write64(kernel::Args(ctx)[1], W().clock);
    W().clock += W().clock_step;
    Stdcall(ctx, 2, 0);
  });
  harness::StandIn(0x40E20, [](X86Context& ctx, uint8_t*) {
    W().setup_messages.push_back(guest::Arg(ctx, 0));
    // Unlike the handlers above, this leaves the argument on the stack for the caller to remove.
    guest::Return(ctx);
  });
}

// The slot is a byte offset into the table, not an index. Guest code calls through 32-bit words,
// so the host function goes in as a thunk address.
void MovieTest::Method(uint32_t table, uint32_t slot, X86Function fn) {
  guest::Write32(table + slot, dispatch::HostThunk(fn));
}

void MovieTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  W() = World{};
  CallCdecl(sub_00079F50, {game::heap::kGameHeap, Scratch(), 0x80000});
  CallCdecl(sub_0007BE30);
  RegisterDecoder();
  RegisterSound();
  CallCdecl(sub_000C4DA0, {}, {.ecx = kPlayer});
}

// The name sits at the very start of the entry, so the entry's address also serves as the address
// of its name.
void MovieTest::Entry(uint32_t index, const std::string& name, int16_t pre_roll, uint32_t parity) {
  WriteString(MovieEntry(index), name);
  guest::Write16(MovieEntry(index) + kEntryPreRoll, static_cast<uint16_t>(pre_roll));
  guest::Write32(MovieEntry(index) + kEntryParity, parity);
}

uint32_t MovieTest::Open(uint32_t index) {
  CallCdecl(sub_000C4AA0);
  return CallCdecl(sub_000C4B30, {MovieEntry(index)});
}

}  // namespace movies_test

// The frame routines and the pads, recorded.
namespace {
void Record(X86Context& ctx, uint32_t& counter) {
  ++counter;
  guest::Return(ctx);
}
}  // namespace

extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  auto& w = movies_test::W();
  // Counts from 0 before the increment, so the first update takes pressed[0]. Past the end the
  // last word repeats: {0, 0x10} gives 0, 0x10, 0x10 and so on, which acts as a held button.
  const uint32_t i = w.pad_updates++;
  w.state_words.push_back(guest::Read32(game::movies::kStateWord));
  const uint32_t pressed =
      w.pressed.empty() ? 0 : w.pressed[std::min<size_t>(i, w.pressed.size() - 1)];
  guest::Write32(game::movies::kPressed, pressed);
  guest::Return(ctx);
}
extern "C" void sub_00079220(X86Context& ctx, uint8_t*) {
  Record(ctx, movies_test::W().whole_frames);
}
extern "C" void sub_000274B0(X86Context& ctx, uint8_t*) {
  Record(ctx, movies_test::W().entry_walks);
}
// The overlay's start-up for the blocking player's frames draws nothing here.
extern "C" void sub_000BA2B0(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}
extern "C" void sub_000C2CF0(X86Context& ctx, uint8_t*) {
  movies_test::W().sound_requests.push_back(
      {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3)});
  // The caller sees 1 as the result of every request.
  ctx.eax = 1;
  guest::Return(ctx);
}
// Disc paths are the disc layer's business: names pass unchanged.
extern "C" void sub_00034A20(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}
extern "C" void sub_00079440(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}
extern "C" void sub_000791B0(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}
extern "C" void sub_00079480(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}
extern "C" void sub_000B5AF0(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}
