#include "tests/title/fighter_script_families.h"

#include <bit>

#include "tests/title/script_tables.h"

namespace title {

namespace {

using scriptbuild::Imm;
using scriptbuild::Operand;
using scriptbuild::R;

// The families and the bodies the chain uses.
constexpr uint32_t kHeapFamily = 0xC9CA0, kHeapTake = 0xC9CC2, kHeapFill = 0xC9E43,
                   kHeapFree = 0xC9DB6;
constexpr uint32_t kMatrixFamily = 0xC9830, kMatrixCopy = 0xC9949, kIdentity = 0xC9AB2;
constexpr uint32_t kVectorFamily = 0xC8FE0, kVectorCopy = 0xC90E1;
constexpr uint32_t kFloatFamily = 0xC7590, kToInteger = 0xC760A, kFloatAdd = 0xC768E,
                   kFloatMultiply = 0xC770C;
constexpr uint32_t kInt8Family = 0xC6040, kMove8 = 0xC6588;
constexpr uint32_t kInt16Family = 0xC6750, kMove16 = 0xC680D;
constexpr uint32_t kInt64Family = 0xC6E90, kMove64 = 0xC6F48;
constexpr uint32_t kCacheFamily = 0xCA5D0, kDefaultLoadFlags = 0xCA7C9;

// The block: two matrices, a vector, then the integers of each width.
constexpr uint32_t kBlockSize = 128, kFirstMatrix = 0, kSecondMatrix = 48, kVector = 96,
                   kHalf = 112, kByte = 116, kWide = 120;
// Words of the identity matrix: its first and second diagonal entries.
constexpr uint32_t kDiagonal0 = 0, kDiagonal1 = 20;

}  // namespace

void HoldThroughScriptFamilies(scriptbuild::ScriptImage& img, const Operand& held, int32_t frames) {
  using scriptbuild::kWordFamily;
  const Operand block = R(16), count = R(17);
  img.Op(kHeapFamily, kHeapTake, Imm(kBlockSize));
  img.Op(kWordFamily, kAssign, block, R(kResultRegister));
  PushWord(img, kBlockSize);
  img.Op(kHeapFamily, kHeapFill, block, Imm(0));
  // Identity, copied to the second matrix; its first row copied as a
  // vector. Matrices and vectors are named by their own place.
  img.Op(kMatrixFamily, kIdentity, At(block, kFirstMatrix));
  img.Op(kMatrixFamily, kMatrixCopy, At(block, kSecondMatrix), At(block, kFirstMatrix));
  img.Op(kVectorFamily, kVectorCopy, At(block, kVector), At(block, kSecondMatrix));
  // (1 + 1) × frames / 2, from the diagonal's ones.
  img.Op(kFloatFamily, kFloatAdd, At(block, kFirstMatrix + kDiagonal0),
         At(block, kSecondMatrix + kDiagonal1));
  img.Op(kFloatFamily, kFloatMultiply, At(block, kDiagonal0),
         Imm(std::bit_cast<uint32_t>(static_cast<float>(frames) / 2.0f)));
  img.Op(kFloatFamily, kToInteger, count, At(block, kDiagonal0));
  // Through the 16- and 8-bit words (the block's zeros around them), and a
  // 64-bit copy of the two.
  img.Op(kInt16Family, kMove16, At(block, kHalf), count);
  img.Op(kInt8Family, kMove8, At(block, kByte), At(block, kHalf));
  img.Op(kInt64Family, kMove64, At(block, kWide), At(block, kHalf));
  img.Op(kWordFamily, kAssign, held, At(block, kWide + kByte - kHalf));
  // The cache's default load flags, read by setting them and put back.
  img.Op(kCacheFamily, kDefaultLoadFlags, Imm(0));
  img.Op(kCacheFamily, kDefaultLoadFlags, R(kResultRegister));
  img.Op(kHeapFamily, kHeapFree, block);
}

}  // namespace title
