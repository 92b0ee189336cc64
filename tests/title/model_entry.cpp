#include "tests/title/model_entry.h"

#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

// The entry-record family: a new entry (id, list, priority), the model
// kind (its handler draws a ModelInstance), the link by layer and priority.
constexpr uint32_t kEntryFamily = 0xCBC50, kNewEntry = 0xCBC72, kModelKind = 0xCBDF5,
                   kLink = 0xCBF87;
constexpr uint32_t kDestroyEntry = 0xCBD7E;
// The model family's pooled entry: the entry's +44 becomes the instance.
constexpr uint32_t kHoldInstance = 0xCC9EB;
// The instance's root SceneNode and its owning entry.
constexpr int32_t kInstanceRoot = 48, kInstanceEntry = 44;
// A model entry: the id models carry, made in list 30 at priority 0 like
// the models an object script sets up; drawn in layer 20 (a layer of the
// scene's view entry) at the priority of those models.
constexpr uint32_t kModelEntryId = 0x8000, kEntryList = 30, kEntryPriority = 0;
constexpr uint32_t kDrawLayer = 20, kDrawPriority = 240;

}  // namespace

void DrawModelEntry(ScriptImage& img, const Operand& model, const Operand& entry) {
  img.Op(kEntryFamily, kNewEntry, Imm(kModelEntryId));
  img.Word(kEntryList | kEntryPriority << 16);
  img.Op(kWordFamily, kAssign, entry, R(kResultRegister));
  img.Op(kEntryFamily, kModelKind, entry, Disp(model, kInstanceRoot));
  img.Op(kWordFamily, kAssign, Disp(model, kInstanceEntry), entry);
  img.Op(kModelFamily, kHoldInstance, entry, model);
  img.Op(kEntryFamily, kLink, entry);
  img.Word(kDrawLayer | kDrawPriority << 16);
}

void DestroyModelEntry(ScriptImage& img, const Operand& entry) {
  img.Op(kEntryFamily, kDestroyEntry, entry);
}

}  // namespace title
