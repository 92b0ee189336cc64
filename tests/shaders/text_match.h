// Text assertions for generated shaders.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace shaders_test {

inline bool Has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

inline size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Position of `piece`, failing the test when it is missing.
inline size_t At(const std::string& text, const std::string& piece) {
  size_t at = text.find(piece);
  EXPECT_NE(at, std::string::npos) << "missing: " << piece;
  return at;
}

}  // namespace shaders_test
