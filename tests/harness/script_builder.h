// Builds script programs in guest memory for tests and benchmarks (no test
// framework here).
//
//   scriptbuild::Tables tables;                  // family, sub-op and special tables
//   scriptbuild::ScriptImage img(tables, image); // header at image + 0
//   img.Header(1, 0, 16);
//   img.Op(kWordFamily, 0xC85C7, R(20), Imm(3)); // r20 := 3
//   Label add = img.Here();
//   img.Op(kWordFamily, 0xC84EE, R(5), Imm(10)); // r5 += 10
//   img.Op(kFlowFamily, 0xC7F15); img.Target(add);
//   img.Finish();                                // patches the targets
//
// Instructions name their family and body by guest address; Tables picks an
// op byte and a sub-op for each on first use and writes the family table and
// the family's sub-op tables to match. Operands are built in every form the
// resolvers know; each emitted instruction remembers where its operands'
// words went, so a test can compute the address each operand must resolve to
// (Expected) without sharing the resolver's code.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/cpu/context.h"

namespace scriptbuild {

// Guest addresses of the command families this builder can lay out.
constexpr uint32_t kThreadFamily = 0xC5360;
constexpr uint32_t kProgramFamily = 0xC5570;
constexpr uint32_t kFlowFamily = 0xC7C30;
constexpr uint32_t kMoveFamily = 0xC8280;
constexpr uint32_t kWordFamily = 0xC83B0;
constexpr uint32_t kDebugLevelFamily = 0xCAC20;
constexpr uint32_t kModelFamily = 0xCC360;
constexpr uint32_t kMotionFamily = 0xCCB50;
constexpr uint32_t kMatrixColumnFamily = 0xCEE10;
constexpr uint32_t kShapeFamily = 0xCD380;
constexpr uint32_t kCoreFamily = 0xD9A80;
constexpr uint32_t kActorFamily = 0xD57C0;
constexpr uint32_t kActorStepFamily = 0xD3B70;
constexpr uint32_t kObjectUpdateFamily = 0xD52A0;
constexpr uint32_t kActorValueFamily = 0xCDEA0;

// Where a family finds its bodies: a jump table indexed by the sub-op or by a
// byte table, or none (the sub-op is the case itself).
struct FamilyLayout {
  uint32_t family;
  uint32_t bound;       // sub-ops below it have a table entry
  uint32_t jump_table;  // 0: no tables
  uint32_t byte_table;  // 0: the sub-op indexes the jump table
};
// The layout of a family, or null when the builder does not know it. A new
// family is one more line in script_builder.cpp.
const FamilyLayout* FindLayout(uint32_t family);

// The special operand forms, by the code address of their form.
constexpr uint32_t kInline8Form = 0xDBC4F, kInline4Form = 0xDBC64, kNoneForm = 0xDBC75;

class Tables {
 public:
  // Writes the special-operand table; the image range must be committed.
  Tables();

  // The op byte of a family (assigned on first use; written to the family table).
  uint8_t Op(uint32_t family);
  // A sub-op whose entry names `body` (for a family without tables, body is the sub-op).
  uint8_t SubOp(uint32_t family, uint32_t body);
  // Points sub-op `sub_op` of the family at `body` (any address).
  void Route(uint32_t family, uint8_t sub_op, uint32_t body);
  // The code (48..63) of a special form.
  uint8_t Special(uint32_t form) const;
  // The special code whose form is the block at guest address `block`.
  uint8_t SpecialBlock(uint32_t block) const;

 private:
  std::map<uint32_t, uint8_t> ops_;
  std::map<std::pair<uint32_t, uint32_t>, uint8_t> sub_ops_;
  std::map<uint32_t, uint32_t> next_index_;  // byte-table families: next jump slot
  uint8_t next_op_ = 0xF1;
};

// One operand of an instruction, in any form of the resolvers.
struct Operand {
  enum class Kind { kRegister, kDisplacement, kIndexed, kInline4, kInline8, kBlock, kNone };
  Kind kind = Kind::kRegister;
  uint32_t number = 0;  // register 0..47 (the base of a displacement or index form)
  uint32_t block = 0;   // kBlock, or a block base: the block's guest address
  int32_t displacement = 0;
  uint16_t index = 0;  // the index register number of kIndexed
  uint32_t words[2] = {0, 0};

  bool Plain() const { return kind == Kind::kRegister; }
};
Operand R(uint32_t k);       // register k (0..23) of the calling bank; throws past 23
Operand Global(uint32_t k);  // register k of bank 0
Operand Disp(const Operand& base, int32_t displacement);
Operand Index(const Operand& base, int16_t displacement, uint16_t index_register);
Operand Imm(uint32_t value);
Operand Imm8(uint32_t low, uint32_t high);
Operand Block(uint32_t block_address);
Operand NoOperand();

using Label = int;
constexpr Label kNoTarget = -1;

// An emitted instruction: where it is, its operands and where their words are.
struct Emitted {
  uint32_t ip = 0;
  uint32_t end = 0;  // the operand end
  Operand a, b;
  uint32_t a_words = 0, b_words = 0;  // address of each operand's first word
  bool has_a = false, has_b = false;
};

// The address an operand must resolve to, reading the registers it names
// from the banks as they are now.
uint32_t Expected(const Operand& o, uint32_t words, uint32_t bank, uint32_t bank0);

class ScriptImage {
 public:
  ScriptImage(Tables& tables, uint32_t image) : tables_(tables), image_(image), at_(image) {}

  uint32_t image() const { return image_; }
  uint32_t Cursor() const { return at_; }
  // Writes a header (n, e, d) at image + offset; code follows it.
  uint32_t Header(uint32_t offset, uint32_t n, uint32_t e, uint32_t d);
  uint32_t Header(uint32_t n, uint32_t e, uint32_t d) { return Header(0, n, e, d); }
  // Continues writing at image + offset.
  void MoveTo(uint32_t offset) { at_ = image_ + offset; }

  Emitted Op(uint32_t family, uint32_t body);
  Emitted Op(uint32_t family, uint32_t body, const Operand& b);
  Emitted Op(uint32_t family, uint32_t body, const Operand& a, const Operand& b);
  // Bytes 2 and 3 hold a 16-bit number.
  Emitted Imm16(uint32_t family, uint32_t body, uint16_t value);
  // A header word as given (op, sub-op, A and B codes).
  uint32_t Raw(uint8_t op, uint8_t sub_op, uint8_t a = 0, uint8_t b = 0);

  uint32_t Word(uint32_t value);
  // A word that will hold the label's offset from the image base.
  uint32_t Target(Label label);
  // The string, zero-terminated and padded to whole words.
  uint32_t String(const std::string& text);
  // A signed count k, then k targets (kNoTarget writes 0).
  uint32_t SwitchTable(std::initializer_list<Label> targets);

  Label NewLabel();
  void Bind(Label label);
  Label Here() {
    const Label l = NewLabel();
    Bind(l);
    return l;
  }
  uint32_t AddressOf(Label label) const { return labels_.at(label); }
  // Writes every target word.
  void Finish();

 private:
  uint8_t Code(const Operand& o) const;
  uint32_t Words(const Operand& o);
  Emitted Instruction(uint32_t family, uint32_t body, uint8_t a, uint8_t b);

  Tables& tables_;
  uint32_t image_, at_;
  std::vector<uint32_t> labels_;
  std::vector<std::pair<uint32_t, Label>> fixups_;
};

// A program's environment without a task: its nine words and bank block at
// `at` (banks cleared, stacks set, bank 0 as the loader leaves it), for
// calling one family directly with (env, bank, ip).
struct BareEnvironment {
  uint32_t env = 0;
  uint32_t Bank0() const;
  uint32_t Bank(uint32_t i) const;
  uint32_t Reg(uint32_t bank_number, uint32_t k) const;
  void SetReg(uint32_t bank_number, uint32_t k, uint32_t value) const;

  // Bytes `Make` needs at `at`.
  static uint32_t Bytes(uint32_t n, uint32_t e, uint32_t d);
  static BareEnvironment Make(uint32_t at, uint32_t n, uint32_t e, uint32_t d, uint32_t image);
};

// Calls a family as the runner does: family(env, bank, ip).
uint32_t CallFamily(X86Context& ctx, uint32_t family, uint32_t env, uint32_t bank, uint32_t ip);

// A GameHeap of 1 MiB over fresh guest memory and an initialised task ring,
// for programs run outside a test fixture (benchmarks); answers the address
// of 1 MiB of committed memory for the program's image.
uint32_t PrepareRunner(X86Context& ctx);

// The runner: a program started from an image, and its frames and messages.
uint32_t StartProgram(X86Context& ctx, uint32_t image, uint32_t offset, uint32_t priority = 10,
                      uint32_t word = 0);
uint32_t RunFrame(X86Context& ctx, uint32_t task_data);
uint32_t SendMessage(X86Context& ctx, uint32_t task_data, uint32_t message);

}  // namespace scriptbuild
