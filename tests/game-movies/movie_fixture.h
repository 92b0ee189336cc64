// A synthetic movie: a decoder that hands out scripted frames with chosen
// time stamps and an audio packet with each, a sound clock the test sets,
// and recording fakes of the stream, the pads and the frame routines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/movies/movies.h"
#include "tests/harness/guest_test.h"

namespace movies_test {

struct World {
  std::vector<uint64_t> frame_times;  // the movie's frames; then the end
  size_t next_frame = 0;
  int32_t open_result = 0;       // the decoder creation's status
  uint64_t clock = 0;            // the sound clock, 100 ns units
  uint64_t clock_step = 0;       // added after every reading
  std::vector<uint32_t> pauses;  // stream pause arguments in turn
  uint32_t submitted = 0, discontinuities = 0, stream_releases = 0, decoder_releases = 0;
  std::vector<uint32_t> pressed;  // the pressed word for each pad update; then the last
  uint32_t pad_updates = 0, whole_frames = 0, entry_walks = 0;
  std::vector<uint32_t> state_words;  // the player's state word at each pad update
  std::vector<std::vector<uint32_t>> sound_requests;
  std::vector<uint32_t> setup_messages;
  std::string opened_name;
};
World& W();

constexpr uint32_t kWidth = 64, kHeight = 32;

class MovieTest : public harness::GuestTest {
 protected:
  void SetUp() override;
  // Writes a movie table entry.
  void Entry(uint32_t index, const std::string& name, int16_t pre_roll, uint32_t parity = 0);
  // Prepares the player and opens entry `index`; 1 when opened.
  uint32_t Open(uint32_t index);

 private:
  static void RegisterDecoder();
  static void RegisterSound();
  static void Method(uint32_t table, uint32_t slot, X86Function fn);
};

}  // namespace movies_test
