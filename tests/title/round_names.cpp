/*
 * Builds sound and round file names from format strings, name pointers and kind tables that are
 * read from guest memory on each call. The public functions pick a format by the value in a kind
 * table or by a fixed address, then pass it to one small formatter. Nothing is cached, so the
 * tables must be in guest memory before a call, and a table value with no case here throws.
 */
#include "tests/title/round_names.h"

#include <stdexcept>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/guest_strings.h"

namespace title {

namespace {

// An array of 18 string addresses, four bytes apart, indexed by identity.
constexpr uint32_t kNames = 0x14D420, kNameCount = 18;
constexpr uint32_t kTwinKinds = 0x4FF8C, kFirstKinds = 0x4FE0C, kKindCount = 5;
constexpr uint32_t kDefaultSuffix = 0x142C6C;
constexpr uint32_t kSoundBankPath = 0x149EA8;

std::string Image(uint32_t address) {
  return kernel::ReadCString(address, 64);
}

// The image's formats use only %s, %d and %0Nd.
std::string Format(const std::string& format, std::initializer_list<std::string> texts,
                   std::initializer_list<int32_t> numbers) {
  // Arguments are taken in order, texts and numbers separately; extra ones are ignored, too few
  // throw. A format ending in % reads the string's terminator and reaches the last throw.
  std::string out;
  auto text = texts.begin();
  auto number = numbers.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    size_t width = 0;
    bool zeros = false;
    ++i;
    if (format[i] == '0') zeros = true, ++i;
    while (format[i] >= '1' && format[i] <= '9') width = width * 10 + (format[i++] - '0');
    std::string piece;
    if (format[i] == 's') {
      if (text == texts.end()) throw std::runtime_error("a format asks for a missing text");
      piece = *text++;
    } else if (format[i] == 'd') {
      if (number == numbers.end()) throw std::runtime_error("a format asks for a missing number");
      const int32_t n = *number++;
      // Widened first because the negation of the lowest int32_t does not fit in 32 bits.
      piece = std::to_string(n < 0 ? -static_cast<int64_t>(n) : n);
      if (piece.size() < width) piece.insert(0, width - piece.size(), zeros ? '0' : ' ');
      if (n < 0) piece.insert(0, "-");
    } else {
      throw std::runtime_error("a format the names do not use: " + format);
    }
    out += piece;
  }
  return out;
}

// The time part's two numbers: (c / 100 + b) % 100 and c % 100.
int32_t T1(int32_t b, int32_t c) {
  // Whole hundreds of c carry into b, and the sum wraps: b = 99, c = 250 gives (2 + 99) % 100 = 1.
  return (c / 100 + b) % 100;
}
int32_t T2(int32_t c) {
  return c % 100;
}

std::string NameOrNumber(int32_t a, uint32_t name_format, uint32_t number_format) {
  // 17 is the last identity with a name; 18 and -1 are both written as numbers.
  if (a >= 0 && a < static_cast<int32_t>(kNameCount))
    return Format(Image(name_format), {Image(guest::Read32(kNames + 4 * a))}, {});
  return Format(Image(number_format), {}, {a});
}

}  // namespace

std::string RoundFileName(uint32_t kind, int32_t id, int32_t number) {
  // Checked before the table read; the kind is unsigned, so a negative value passed in is refused
  // too.
  if (kind >= kKindCount) throw std::invalid_argument("the round names no such kind");
  const int32_t t1 = T1(number, 0), t2 = T2(0);
  std::string text;
  switch (guest::Read32(kTwinKinds + 4 * kind)) {
    case 0x4FE3A:
      text = Format(Image(0x142CD4), {}, {t1, t2});
      break;
    case 0x4FE5C:
      text = Format(Image(0x142CC0), {}, {t1, t2});
      break;
    case 0x4FE7E:
    case 0x4FEC8:
      text = NameOrNumber(id, 0x142CB0, 0x142C80) + Format(Image(0x142C74), {}, {t1, t2});
      break;
    case 0x4FE9F:
      text = (id != 0 ? Format(Image(0x142C90), {}, {id}) : Format(Image(0x142CA0), {}, {})) +
             Format(Image(0x142C74), {}, {t1, t2});
      break;
    default:
      throw std::runtime_error("the twin formatter's kind table names no body");
  }
  return text + Image(kDefaultSuffix);
}

std::string CharacterSoundName(int32_t value) {
  const int32_t b = 30, c = 0;
  const int32_t t1 = T1(b, c), t2 = T2(c);
  // The time part goes from the eighth character on; a shorter text ends at
  // its own terminator before it.
  auto timed = [&](std::string text) {
    // A ten-character text loses its last three before the time part; one of six returns without
    // it.
    if (text.size() < 7) return text;
    return text.substr(0, 7) + Format(Image(0x142C18), {}, {t1, t2});
  };
  switch (guest::Read32(kFirstKinds + 4 * 1)) {
    case 0x4FCE9:
      return Format(Image(0x142C5C), {}, {t1, t2});
    case 0x4FD0B:
      return Format(Image(0x142C4C), {}, {t1, t2});
    case 0x4FD2D:
    case 0x4FD77:
      return timed(NameOrNumber(value, 0x142C44, 0x142C24));
    case 0x4FD4E:
      return timed(value != 0 ? Format(Image(0x142C30), {}, {value})
                              : Format(Image(0x142C3C), {}, {}));
    default:
      throw std::runtime_error("the first formatter's kind table names no body");
  }
}

std::string SoundBankPath(const std::string& name) {
  return Format(Image(kSoundBankPath), {name}, {});
}

}  // namespace title
