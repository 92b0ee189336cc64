/*
 * Assembles script programs word by word in guest memory, together with the lookup tables needed
 * to decode them. Emitting an instruction asks the tables for an op byte and a sub-op, which
 * writes the matching table entries on first use, then writes a header and the operands' words at
 * the cursor. Jump targets start as zero words and are patched once the labels are bound, so
 * finishing comes last. The rest builds a bare environment for calling one family directly, or
 * starts a whole program and drives it through guest routines.
 */
#include "tests/harness/script_builder.h"

#include <stdexcept>

#include "game/heap/game_heap.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"

namespace scriptbuild {

namespace {

// The op byte indexes this table, one guest address per four-byte entry.
constexpr uint32_t kFamilyTable = 0x994360;
constexpr uint32_t kSpecialTable = 0xDBC7C;

// clang-format off
const FamilyLayout kLayouts[] = {
    {kThreadFamily, 9, 0xC554C, 0},      {kProgramFamily, 16, 0xC5950, 0},
    {kFlowFamily, 82, 0xC81A0, 0xC822C}, {kMoveFamily, 5, 0xC8390, 0},
    {kWordFamily, 39, 0xC8C2C, 0},       {kDebugLevelFamily, 2, 0, 0},
    // Integers of four widths, floats, vectors, matrices, heap, files,
    // resource cache, pads, sound and the text list.
    {0xC5990, 22, 0xC5FE4, 0},           {0xC6040, 23, 0xC66F4, 0},
    {0xC6750, 23, 0xC6E2C, 0},           {0xC6E90, 22, 0xC7534, 0},
    {0xC7590, 17, 0xC7AD0, 0},           {0xC8FE0, 28, 0xC97BC, 0},
    {0xC8CD0, 7, 0xC8FB8, 0},            {0xC9830, 10, 0xC9C78, 0},
    {0xC9CA0, 10, 0xC9F5C, 0},           {0xC9F90, 22, 0xCA578, 0},
    {0xCA5D0, 8, 0xCA7FC, 0},            {0xCACE0, 2, 0, 0},
    {0xCA820, 12, 0xCA930, 0},           {0xCA960, 15, 0xCABD8, 0},
    {0xCADA0, 7, 0xCB2C0, 0},
    // Model instances, and matrix columns and model nodes.
    {kModelFamily, 29, 0xCCAD8, 0},      {kMatrixColumnFamily, 7, 0xCF190, 0},
    // Node motion and shape collision.
    {kMotionFamily, 24, 0xCD314, 0},     {kShapeFamily, 25, 0xCDE38, 0},
    // Object scripts, effect banks, node programs, entry records, lights,
    // resource binding and node walks.
    {0xCF1B0, 27, 0xCFA98, 0},           {0xCFB20, 5, 0xCFCA0, 0},
    {0xCE4D0, 129, 0xCECFC, 0xCED5C},    {0xCBC50, 27, 0xCC2F4, 0},
    {0xCB320, 50, 0xCB97C, 0xCB9DC},     {0xCBA10, 3, 0, 0},
    {0xCBB20, 3, 0, 0},
    // Camera records, and the object scripts' view and effect commands.
    {0xD4C90, 20, 0xD5244, 0},           {0x9CDB0, 7, 0x9D184, 0},
    // Display-list writers and sprite items.
    {0xCFCC0, 31, 0xD04BC, 0},           {0xD0540, 26, 0xD0B10, 0},
    // Primitive builder, actor fields, match set-up, ports, round results
    // and slot data.
    {0xD0B80, 31, 0xD174C, 0},           {0xD40E0, 29, 0xD4C1C, 0},
    {0xD3460, 24, 0xD3778, 0},           {0xD37E0, 3, 0, 0},
    {0xD38B0, 10, 0xD3B3C, 0},           {0xD3EA0, 14, 0xD40A0, 0},
    // User-interface animation and the user-interface commands.
    {0xD17F0, 12, 0xD1BD8, 0},           {0xD1C10, 100, 0xD31E8, 0xD32B8},
    // The core control-flow family with the character tests.
    {kCoreFamily, 241, 0xDB7C8, 0xDB9D0},
    // The actor families: actor commands, actor steps, object updates and
    // actor values with the display record.
    {kActorFamily, 27, 0xD7D60, 0},      {kActorStepFamily, 13, 0xD3E68, 0},
    {kObjectUpdateFamily, 15, 0xD5778, 0}, {kActorValueFamily, 243, 0xCE36C, 0xCE3D4},
};
// clang-format on

// The special forms and, for the eight block forms, the block each names.
struct Form {
  uint32_t entry, block;
};
constexpr Form kForms[] = {{0xDBBD7, 0x9BFB40},
                           {0xDBBE6, pads::kPlayerStates},
                           {0xDBBF5, pads::kCombined},
                           {0xDBC04, 0x9BFAA0},
                           {0xDBC13, match_setup::kOptionsB},
                           {0xDBC22, match_setup::kOptionsA},
                           {0xDBC31, pads::pause::kRecord},
                           {0xDBC40, 0x9C18E0},
                           {kInline8Form, 0},
                           {kInline4Form, 0},
                           {kNoneForm, 0}};
constexpr uint32_t kFormCount = sizeof kForms / sizeof kForms[0];

// Codes 48..63 take the forms in a scrambled order, so that a resolver that
// assumed the code's own position would miss.
uint32_t FormOfCode(uint32_t i) {
  // Code 48 takes form 3, code 49 form 10 and code 50 form 6. Since 7 and 11 share no factor, the
  // first eleven codes reach every form once and the last five repeat the first five.
  return (i * 7 + 3) % kFormCount;
}

// Register numbers run over two banks: 5 is at bank + 20, while 27 is register 3 of bank 0, at
// bank0 + 12.
uint32_t RegisterAddress(uint32_t k, uint32_t bank, uint32_t bank0) {
  return k < 24 ? bank + 4 * k : bank0 + 4 * (k - 24);
}

}  // namespace

const FamilyLayout* FindLayout(uint32_t family) {
  for (const FamilyLayout& l : kLayouts) {
    if (l.family == family) return &l;
  }
  return nullptr;
}

Tables::Tables() {
  for (uint32_t i = 0; i < 16; ++i)
    guest::Write32(kSpecialTable + 4 * i, kForms[FormOfCode(i)].entry);
}

uint8_t Tables::Op(uint32_t family) {
  // try_emplace keeps the byte of a family seen before. New families get 0xF1, 0xEE, 0xEB and so
  // on; as 3 and 256 share no factor, a byte comes round again only after 256 families.
  auto [it, added] = ops_.try_emplace(family, next_op_);
  if (added) {
    guest::Write32(kFamilyTable + 4 * next_op_, family);
    next_op_ -= 3;
  }
  return it->second;
}

// Throws where the family has no jump table or the sub-op lies at or above its bound. The body is
// also remembered, so a later SubOp call for it returns this sub-op instead of taking another
// entry.
void Tables::Route(uint32_t family, uint8_t sub_op, uint32_t body) {
  const FamilyLayout* l = FindLayout(family);
  if (l == nullptr || l->jump_table == 0 || sub_op >= l->bound)
    throw std::logic_error("no table entry for this family and sub-op");
  uint32_t index = sub_op;
  // With a byte table the sub-op selects a byte and that byte selects the jump entry, so each call
  // takes the family's next jump slot, counting from 0.
  if (l->byte_table) {
    index = next_index_[family]++;
    guest::Write8(l->byte_table + sub_op, static_cast<uint8_t>(index));
  }
  guest::Write32(l->jump_table + 4 * index, body);
  sub_ops_[{family, body}] = sub_op;
}

uint8_t Tables::SubOp(uint32_t family, uint32_t body) {
  const FamilyLayout* l = FindLayout(family);
  if (l == nullptr) throw std::logic_error("the builder knows no layout for this family");
  // Without tables the body is the case number itself, so only its low byte counts and nothing is
  // written.
  if (l->jump_table == 0) return static_cast<uint8_t>(body);
  if (auto it = sub_ops_.find({family, body}); it != sub_ops_.end()) return it->second;
  // Sub-ops are handed out from the top of the table down, so that they
  // differ from each body's position in its routine.
  uint32_t used = 0;
  // Counts the bodies already recorded for this family. With a bound of 5, successive new bodies
  // get sub-ops 4, 3, 2, 1 and 0, and a sixth throws.
  for (const auto& [key, sub_op] : sub_ops_) used += key.first == family;
  if (used >= l->bound) throw std::logic_error("the family's table is full");
  const uint8_t sub_op = static_cast<uint8_t>(l->bound - 1 - used);
  Route(family, sub_op, body);
  return sub_op;
}

// Returns the lowest code when a form has two: kInline4Form, at position 9, is found at i = 4 (4 *
// 7 + 3 = 31, 31 % 11 = 9), giving code 52.
uint8_t Tables::Special(uint32_t form) const {
  for (uint32_t i = 0; i < 16; ++i) {
    if (kForms[FormOfCode(i)].entry == form) return static_cast<uint8_t>(48 + i);
  }
  throw std::logic_error("no such special form");
}

uint8_t Tables::SpecialBlock(uint32_t block) const {
  for (const Form& f : kForms) {
    // The inline and empty forms carry block 0, so a zero argument must not match them.
    if (f.block == block && block != 0) return Special(f.entry);
  }
  throw std::logic_error("no special form names this block");
}

Operand R(uint32_t k) {
  // Numbers 24 and up encode bank 0's registers: R(24) would silently be
  // Global(0), the program's own options, not a register of the thread.
  if (k >= 24)
    throw std::logic_error("a bank has 24 registers (0..23); use Global for bank 0's registers");
  return {.kind = Operand::Kind::kRegister, .number = k};
}
// k must stay below 24, because 24 + 24 = 48 is already the first special code.
Operand Global(uint32_t k) {
  return {.kind = Operand::Kind::kRegister, .number = 24 + k};
}
Operand Disp(const Operand& base, int32_t displacement) {
  // Copying the base keeps its register number or block address, so a displacement works over
  // both. Disp(R(2), -4) stores the word 0xFFFFFFFC.
  Operand o = base;
  o.kind = Operand::Kind::kDisplacement;
  o.displacement = displacement;
  o.words[0] = static_cast<uint32_t>(displacement);
  return o;
}
Operand Index(const Operand& base, int16_t displacement, uint16_t index_register) {
  Operand o = base;
  o.kind = Operand::Kind::kIndexed;
  o.displacement = displacement;
  o.index = index_register;
  // The displacement fills the high half and the index register the low half: Index(R(1), -2, 5)
  // stores 0xFFFE0005. The index register uses the same numbering as operands, with 24 and up
  // meaning bank 0.
  o.words[0] = static_cast<uint32_t>(static_cast<uint16_t>(displacement)) << 16 | index_register;
  return o;
}
Operand Imm(uint32_t value) {
  return {.kind = Operand::Kind::kInline4, .words = {value, 0}};
}
Operand Imm8(uint32_t low, uint32_t high) {
  return {.kind = Operand::Kind::kInline8, .words = {low, high}};
}
Operand Block(uint32_t block_address) {
  return {.kind = Operand::Kind::kBlock, .block = block_address};
}
Operand NoOperand() {
  return {.kind = Operand::Kind::kNone};
}

uint32_t Expected(const Operand& o, uint32_t words, uint32_t bank, uint32_t bank0) {
  using K = Operand::Kind;
  // This read happens for inline and empty operands too, so bank must be readable guest memory for
  // them as well.
  const uint32_t base =
      o.block != 0 ? o.block : guest::Read32(RegisterAddress(o.number, bank, bank0));
  switch (o.kind) {
    case K::kRegister:
      // A plain register resolves to its own address, whereas the displacement form starts from
      // its contents: with 0x5000 in register 2, Disp(R(2), -4) gives 0x4FFC.
      return RegisterAddress(o.number, bank, bank0);
    case K::kDisplacement:
      return base + static_cast<uint32_t>(o.displacement);
    case K::kIndexed:
      return base + static_cast<uint32_t>(o.displacement) +
             guest::Read32(RegisterAddress(o.index, bank, bank0));
    case K::kInline4:
    case K::kInline8:
      return words;
    case K::kBlock:
      return o.block;
    case K::kNone:
      return 0;
  }
  return 0;
}

// The low six bits name the register (0 to 47) or special form (48 to 63), and the top two bits
// the addressing form. Register 2 is 0x02 when plain, 0x42 with a displacement and 0x82 when
// indexed. A block address without a special form throws.
uint8_t ScriptImage::Code(const Operand& o) const {
  using K = Operand::Kind;
  const uint8_t base =
      o.block != 0 ? tables_.SpecialBlock(o.block) : static_cast<uint8_t>(o.number);
  switch (o.kind) {
    case K::kRegister:
      return base;
    case K::kDisplacement:
      return base | 0x40;
    case K::kIndexed:
      return base | 0x80;
    case K::kInline4:
      return tables_.Special(kInline4Form);
    case K::kInline8:
      return tables_.Special(kInline8Form);
    case K::kBlock:
      return base;
    case K::kNone:
      return tables_.Special(kNoneForm);
  }
  return 0;
}

uint32_t ScriptImage::Words(const Operand& o) {
  using K = Operand::Kind;
  // The cursor is returned even when the operand has no words of its own; it then points at
  // whatever is emitted next.
  const uint32_t first = at_;
  if (o.kind == K::kDisplacement || o.kind == K::kIndexed || o.kind == K::kInline4)
    Word(o.words[0]);
  if (o.kind == K::kInline8) {
    Word(o.words[0]);
    Word(o.words[1]);
  }
  return first;
}

// Moves the cursor to the header and leaves it on the first code word, 16 bytes further on, whose
// address is returned.
uint32_t ScriptImage::Header(uint32_t offset, uint32_t n, uint32_t e, uint32_t d) {
  at_ = image_ + offset;
  Word(n);
  Word(e);
  Word(d);
  Word(0);
  return at_;
}

Emitted ScriptImage::Instruction(uint32_t family, uint32_t body, uint8_t a, uint8_t b) {
  Emitted e;
  e.ip = Raw(tables_.Op(family), tables_.SubOp(family, body), a, b);
  // Correct only while no operand words follow; the overloads with operands set the end again
  // after writing theirs.
  e.end = at_;
  return e;
}

uint32_t ScriptImage::Raw(uint8_t op, uint8_t sub_op, uint8_t a, uint8_t b) {
  return Word(op | sub_op << 8 | a << 16 | uint32_t{b} << 24);
}

Emitted ScriptImage::Op(uint32_t family, uint32_t body) {
  return Instruction(family, body, 0, 0);
}

// A lone operand counts as B, with its code in byte 3 and byte 2 left zero.
Emitted ScriptImage::Op(uint32_t family, uint32_t body, const Operand& b) {
  Emitted e = Instruction(family, body, 0, Code(b));
  e.b = b;
  e.has_b = true;
  e.b_words = Words(b);
  e.end = at_;
  return e;
}

Emitted ScriptImage::Op(uint32_t family, uint32_t body, const Operand& a, const Operand& b) {
  // Byte 3 can hold B's code only when A is a plain register. R(5) with Imm(10) is a header with
  // codes 5 and 52, then 10. Disp(R(2), 8) with R(5) is a header with codes 0x42 and 0, then the
  // words 8 and 5. A block or empty A also takes this longer form, although it adds no words
  // itself.
  Emitted e = Instruction(family, body, Code(a), a.Plain() ? Code(b) : 0);
  e.a = a;
  e.b = b;
  e.has_a = e.has_b = true;
  if (a.Plain()) {
    e.b_words = Words(b);
  } else {
    e.a_words = Words(a);
    Word(Code(b));  // B's code in the low byte of the word after A's
    e.b_words = Words(b);
  }
  e.end = at_;
  return e;
}

Emitted ScriptImage::Imm16(uint32_t family, uint32_t body, uint16_t value) {
  // The low byte goes first, so 0x1234 puts 0x34 in byte 2 and 0x12 in byte 3 and reads back as a
  // little-endian half-word at ip + 2.
  return Instruction(family, body, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8));
}

uint32_t ScriptImage::Word(uint32_t value) {
  guest::Write32(at_, value);
  at_ += 4;
  return at_ - 4;
}

uint32_t ScriptImage::Target(Label label) {
  // The zero holds the place until Finish; for kNoTarget no fixup is recorded and it stays zero.
  const uint32_t at = Word(0);
  if (label != kNoTarget) fixups_.emplace_back(at, label);
  return at;
}

uint32_t ScriptImage::String(const std::string& text) {
  const uint32_t at = at_;
  // Adding 4 before rounding down leaves room for at least one zero byte: 3 characters take 4
  // bytes, 4 take 8 and an empty string takes 4.
  const uint32_t bytes = (static_cast<uint32_t>(text.size()) + 4) & ~3u;
  guest::Fill(at, 0, bytes);
  guest::WriteBytes(at, text.data(), text.size());
  at_ += bytes;
  return at;
}

uint32_t ScriptImage::SwitchTable(std::initializer_list<Label> targets) {
  const uint32_t at = Word(static_cast<uint32_t>(targets.size()));
  for (Label l : targets) Target(l);
  return at;
}

Label ScriptImage::NewLabel() {
  // Zero stands in until Bind stores a guest address, so every label used as a target must be
  // bound before Finish.
  labels_.push_back(0);
  return static_cast<Label>(labels_.size() - 1);
}

void ScriptImage::Bind(Label label) {
  labels_.at(label) = at_;
}

void ScriptImage::Finish() {
  // Labels hold guest addresses, but target words hold offsets from the image base, even for a
  // header placed further in. The fixups are kept, so a second call writes them all again.
  for (const auto& [at, label] : fixups_) guest::Write32(at, labels_.at(label) - image_);
}

namespace {
constexpr uint32_t kEnvBytes = 64;
uint32_t TotalDwords(uint32_t n, uint32_t e, uint32_t d) {
  // One bank of 24 registers for each of the n threads plus bank 0, then e shared dwords, then d
  // stack dwords per thread. For n = 1, e = 0, d = 16 that is 48 + 0 + 16 = 64.
  return 24 * (n + 1) + e + n * d;
}
}  // namespace

uint32_t BareEnvironment::Bank0() const {
  return guest::Read32(env + 16);
}
uint32_t BareEnvironment::Bank(uint32_t i) const {
  return Bank0() + 96 * i;
}
uint32_t BareEnvironment::Reg(uint32_t bank_number, uint32_t k) const {
  return guest::Read32(Bank(bank_number) + 4 * k);
}
void BareEnvironment::SetReg(uint32_t bank_number, uint32_t k, uint32_t value) const {
  guest::Write32(Bank(bank_number) + 4 * k, value);
}

uint32_t BareEnvironment::Bytes(uint32_t n, uint32_t e, uint32_t d) {
  return kEnvBytes + 4 * TotalDwords(n, e, d);
}

// The block follows the 64 bytes set aside for the environment: first the banks of 96 bytes each,
// then the e dwords, then the stacks. Words 4, 5 and 6 point at these three parts in that order.
// Only the banks are cleared; the e dwords and the stacks keep what memory held, so a test that
// reads them must write them first.
BareEnvironment BareEnvironment::Make(uint32_t at, uint32_t n, uint32_t e, uint32_t d,
                                      uint32_t image) {
  const uint32_t block = at + kEnvBytes;
  const uint32_t words[9] = {
      TotalDwords(n, e, d),         n + 1, e,    d, block, block + 96 * (n + 1),
      block + 96 * (n + 1) + 4 * e, 0,     image};
  for (uint32_t i = 0; i < 9; ++i) guest::Write32(at + 4 * i, words[i]);
  guest::Fill(block, 0, 96 * (n + 1));
  // Register 23 of each bank gets the upper end of its own stack area, with bank 1 highest. For n
  // = 2 and d = 16, bank 1 starts 128 bytes above the stack base and bank 2 starts 64 above it.
  for (uint32_t i = 1; i <= n; ++i)
    guest::Write32(block + 96 * i + 92, words[6] + 4 * d * (n + 1 - i));
  guest::Write32(block + 44, 256);
  // Registers 15 to 22 of bank 0 mirror the first eight environment words, and register 23 holds
  // the image address. This must follow the clearing of the banks.
  for (uint32_t k = 0; k < 8; ++k) guest::Write32(block + 60 + 4 * k, words[k]);
  guest::Write32(block + 92, image);
  return {at};
}

uint32_t CallFamily(X86Context& ctx, uint32_t family, uint32_t env, uint32_t bank, uint32_t ip) {
  return guest::CallAddress(ctx, family, {env, bank, ip});
}

uint32_t PrepareRunner(X86Context& ctx) {
  constexpr uint32_t kHeapBytes = 0x100000;
  // One allocation serves both uses: the lower half becomes the heap and the upper half is
  // returned for the program image.
  uint32_t memory = 0, size = 2 * kHeapBytes;
  mem::AllocateVirtual(memory, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
  guest::Call(ctx, sub_00079F50, {game::heap::kGameHeap, memory, kHeapBytes});
  guest::Call(ctx, sub_0007BE30);  // TaskRingInit
  return memory + kHeapBytes;
}

uint32_t StartProgram(X86Context& ctx, uint32_t image, uint32_t offset, uint32_t priority,
                      uint32_t word) {
  return guest::CallAddress(ctx, 0xDC420, {image, offset, priority, word});
}

uint32_t RunFrame(X86Context& ctx, uint32_t task_data) {
  return guest::CallAddress(ctx, 0xDC380, {task_data, 0});
}

// Enters the same guest routine as RunFrame, which passes 0 in this place, so message 0 is the
// same call as running a frame.
uint32_t SendMessage(X86Context& ctx, uint32_t task_data, uint32_t message) {
  return guest::CallAddress(ctx, 0xDC380, {task_data, message});
}

}  // namespace scriptbuild
