#include "runtime/kernel/rtl/format_guest.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/guest_strings.h"

namespace kernel {

namespace {

constexpr uint64_t kMaxFormat = 4096;
constexpr uint64_t kMaxText = 256;
constexpr size_t kPieceBuffer = 512;

bool IsSpecChar(char c) {
  return std::string_view("-+ #0123456789.lhI").find(c) != std::string_view::npos;
}

// The host's printf gives size letters its own meaning (and undefined
// behaviour before a floating-point conversion), so they never reach it.
std::string WithoutSizeLetters(const std::string& spec, bool floating) {
  std::string out;
  for (size_t i = 0; i < spec.size(); ++i) {
    const char c = spec[i];
    if (c == 'I') {
      // A console-style I64 / I32 size prefix: an integer conversion keeps
      // the digits (they become a field width, as on the console), a floating
      // conversion drops the whole prefix.
      if (floating && (spec.compare(i + 1, 2, "64") == 0 || spec.compare(i + 1, 2, "32") == 0)) {
        i += 2;
      }
      continue;
    }
    if (c == 'h' || c == 'l') continue;
    out += c;
  }
  return out;
}

// The host's printf builds a field of any width or precision in full before
// it is cut at the piece buffer, so "%.999999999f" from the guest would cost
// seconds and a gigabyte. No field past this size changes the piece's first
// kPieceBuffer characters (a double's exact decimal digits end well before).
constexpr unsigned long kMaxField = 4096;

std::string CappedFields(const std::string& spec) {
  std::string out;
  size_t i = 0;
  while (i < spec.size()) {
    if (!std::isdigit(static_cast<unsigned char>(spec[i]))) {
      out += spec[i++];
      continue;
    }
    while (i < spec.size() && spec[i] == '0') out += spec[i++];  // flags, or leading zeros
    size_t end = i;
    while (end < spec.size() && std::isdigit(static_cast<unsigned char>(spec[end]))) ++end;
    const bool too_big =
        end - i > 4 || (end > i && std::stoul(spec.substr(i, end - i)) > kMaxField);
    out += too_big ? std::to_string(kMaxField) : spec.substr(i, end - i);
    i = end;
  }
  return out;
}

void AppendFormatted(std::string& out, const std::string& host_format, auto value) {
  char buffer[kPieceBuffer];
  const int n = std::snprintf(buffer, sizeof buffer, CappedFields(host_format).c_str(), value);
  if (n <= 0) return;
  out.append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

}  // namespace

std::string FormatGuest(uint32_t format, uint32_t args, bool trim) {
  const std::string fmt = ReadCString(format, kMaxFormat);
  std::string out;
  uint32_t arg = args;
  size_t i = 0;
  while (i < fmt.size()) {
    const char c = fmt[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    std::string spec = "%";
    while (i < fmt.size() && IsSpecChar(fmt[i])) spec += fmt[i++];
    if (i >= fmt.size()) break;  // an unfinished conversion produces nothing
    const char conv = fmt[i++];
    switch (conv) {
      case '%':
        out += '%';
        break;
      case 's': {
        // Flags, width and precision apply to a text as to a number: the
        // game pads its columns with "%-7s" and cuts names with "%.3s".
        const std::string text = ReadCString(guest::Read32(arg), kMaxText);
        if (spec.size() == 1)
          out += text;
        else
          AppendFormatted(out, WithoutSizeLetters(spec, false) + 's', text.c_str());
        arg += 4;
        break;
      }
      case 'e':
      case 'f':
      case 'g':
        AppendFormatted(out, WithoutSizeLetters(spec, true) + conv, guest::ReadF64(arg));
        arg += 8;
        break;
      case 'd':
      case 'i':
      case 'c':
        AppendFormatted(out, WithoutSizeLetters(spec, false) + conv,
                        static_cast<int>(guest::Read32(arg)));
        arg += 4;
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'p':
        AppendFormatted(out, WithoutSizeLetters(spec, false) + (conv == 'p' ? 'x' : conv),
                        static_cast<unsigned>(guest::Read32(arg)));
        arg += 4;
        break;
      default:
        // Not a conversion the console libraries use: show it as written
        // (never act on it, "%n" included) and step over one slot.
        out += spec;
        out += conv;
        arg += 4;
        break;
    }
  }
  if (trim) {
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
  }
  return out;
}

}  // namespace kernel
