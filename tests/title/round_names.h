// The names the game builds for a round's files and a character's sound
// bank, spelled here the way its two text formatters spell them from the
// image this builder has written: the kind tables, the formats and the
// eighteen identity names. The content then lands under whatever names the
// title's tables make.
#pragma once

#include <cstdint>
#include <string>

namespace title {

// The round loader's name for (kind, id, number): the twin formatter with
// its default suffix.
std::string RoundFileName(uint32_t kind, int32_t id, int32_t number);

// The sound layer's character bank name for the name value `value`: the
// first formatter's kind 1 with the number 30, without a suffix.
std::string CharacterSoundName(int32_t value);

// The sound layer's file name of a bank: its path format with the name.
std::string SoundBankPath(const std::string& name);

}  // namespace title
